#include "sample_interface_shapes.h"

#include <functional>

#include "sample_shapes_art.h"

namespace scenario {

using namespace art;

namespace {

const int16 _interface_collection_type = 3;

enum interface_hue {
  H_ENERGY_ONE,
  H_ENERGY_TWO,
  H_ENERGY_THREE,
  H_OXYGEN,
  H_SENSOR,
  H_STEEL,
  H_BRASS,
  H_ALIEN_BLIP,
  H_FRIEND_BLIP,
  H_ENEMY_BLIP,
  H_COMPASS,
  H_PANEL,
  INTERFACE_HUE_COUNT
};

// Every pixel is drawn: the HUD copies these bitmaps whole, so a picture's
// background is the panel's dark colour.
canvas panel_canvas(int width, int height) { return canvas(width, height, ink(H_PANEL, 6)); }

std::vector<rgb> interface_hues()
{
  return {
      {60000, 9000, 7000},  {62000, 52000, 9000}, {40000, 14000, 58000}, {9000, 30000, 62000},
      {7000, 46000, 12000}, {44000, 46000, 50000}, {58000, 44000, 14000}, {64000, 12000, 12000},
      {20000, 64000, 20000}, {64000, 60000, 12000}, {14000, 52000, 60000},
      {6000, 6000, 6000},
  };
}

// The bars are as high as the HUD's bar rectangles and as wide; the cap is
// 8 pixels.
const int BAR_WIDTH = 180, BAR_HEIGHT = 11, CAP_WIDTH = 8;

canvas bar_body(int hue, int shade)
{
  canvas c = panel_canvas(BAR_WIDTH, BAR_HEIGHT);
  fill_rect(c, 0, 0, BAR_WIDTH, BAR_HEIGHT, hue, shade);
  fill_rect(c, 0, 0, BAR_WIDTH, 2, hue, shade - 1); // a lit top edge
  fill_rect(c, 0, BAR_HEIGHT - 2, BAR_WIDTH, BAR_HEIGHT, hue, shade + 2);
  return c;
}

canvas bar_cap(int hue)
{
  canvas c = panel_canvas(CAP_WIDTH, BAR_HEIGHT);
  fill_rect(c, 0, 0, CAP_WIDTH, BAR_HEIGHT, hue, 1);
  fill_rect(c, CAP_WIDTH - 2, 0, CAP_WIDTH, BAR_HEIGHT, hue, 0);
  return c;
}

// The round sensor: rings and a cross on a dark disc.
canvas sensor_mount()
{
  const int side = SAMPLE_SENSOR_SIDE, m = side / 2;
  canvas c = panel_canvas(side, side);
  fill_ellipse(c, m, m, m, m, H_SENSOR, 7, false);
  for (int r = 20; r < m; r += 20)
    for (int a = 0; a < 256; ++a)
      c.put(m + wave(a) * r / 64, m + wave(a + 64) * r / 64, ink(H_SENSOR, 4));
  const uint8 outside = ink(H_PANEL, 6);
  for (int i = 0; i < side; ++i) {
    if (c.at(i, m) != outside)
      c.put(i, m, ink(H_SENSOR, 5));
    if (c.at(m, i) != outside)
      c.put(m, i, ink(H_SENSOR, 5));
  }
  return c;
}

// A blip of trail age k: smaller and darker with age (the sensor leaves a
// blip's zero pixels out, these have none).
canvas sensor_blip(int hue, int age)
{
  const int size = age < 2 ? 5 : 3;
  canvas c = panel_canvas(size, size);
  fill_rect(c, 0, 0, size, size, hue, age);
  return c;
}

// A compass quadrant over a quarter of the sensor (25 pixels square) with
// its arc toward its corner.
canvas compass_quadrant(bool left, bool top)
{
  canvas c = panel_canvas(25, 25);
  fill_rect(c, 0, 0, 25, 25, H_SENSOR, 7);
  for (int a = 0; a < 64; ++a) {
    const int x = wave(a) * 22 / 64, y = wave(a + 64) * 22 / 64;
    c.put(left ? 24 - x : x, top ? 24 - y : y, ink(H_COMPASS, 0));
  }
  fill_rect(c, left ? 0 : 21, top ? 0 : 21, left ? 4 : 25, top ? 4 : 25, H_COMPASS, 1);
  return c;
}

// A row of count rounds, each width x height; spent ones are dark outlines.
canvas ammunition_row(int count, int width, int height, bool full)
{
  canvas c = panel_canvas(count * width, height);
  for (int i = 0; i < count; ++i) {
    const int x0 = i * width, x1 = x0 + width - 1;
    if (full) {
      fill_rect(c, x0, 1, x1, height - 1, H_BRASS, 1);
      fill_rect(c, x0, 1, x1, 1 + height / 4, H_BRASS, 0);
    } else {
      fill_rect(c, x0, 1, x1, height - 1, H_STEEL, 7);
      fill_rect(c, x0 + 1, 2, x1 - 1, height - 2, H_STEEL, 6);
    }
  }
  return c;
}

// A side view of a gun: body, barrel and grip, barrel_length of its width.
canvas weapon_picture(int width, int height, int hue, int barrel_percent, bool outline_only = false)
{
  canvas c = panel_canvas(width, height);
  const int body_top = height / 4, body_bottom = height / 2 + 2;
  const int barrel_end = width * barrel_percent / 100;
  const int shade = outline_only ? 6 : 2;
  fill_rect(c, 0, body_top + 2, barrel_end, body_top + 6, hue, shade - 1);
  fill_rect(c, barrel_end - width / 3, body_top, width, body_bottom, hue, shade);
  fill_rect(c, width - width / 4, body_bottom, width - width / 8, height - 2, hue, shade + 1);
  if (outline_only)
    fill_rect(c, barrel_end - width / 3 + 2, body_top + 2, width - 2, body_bottom - 2, hue, 7);
  return c;
}

struct interface_frame {
  int16 frame;
  std::function<canvas()> draw;
};

std::vector<interface_frame> interface_frames()
{
  std::vector<interface_frame> frames = {
      {0, [] { return bar_body(H_ENERGY_ONE, 6); }}, {1, [] { return bar_body(H_ENERGY_ONE, 1); }},
      {2, [] { return bar_cap(H_ENERGY_ONE); }},     {3, [] { return bar_body(H_ENERGY_TWO, 1); }},
      {4, [] { return bar_cap(H_ENERGY_TWO); }},     {5, [] { return bar_body(H_ENERGY_THREE, 1); }},
      {6, [] { return bar_cap(H_ENERGY_THREE); }},   {7, [] { return bar_body(H_OXYGEN, 6); }},
      {8, [] { return bar_body(H_OXYGEN, 1); }},     {9, [] { return bar_cap(H_OXYGEN); }},
      {10, sensor_mount},                            {11, sensor_mount},
      {30, [] { return weapon_picture(58, 14, H_STEEL, 0); }},
      {31, [] { return ammunition_row(8, 5, 14, true); }},  {32, [] { return ammunition_row(8, 5, 14, false); }},
      {33, [] { return ammunition_row(13, 4, 10, true); }}, {34, [] { return ammunition_row(13, 4, 10, false); }},
      {35, [] { return weapon_picture(150, 50, H_ENERGY_ONE, 30); }},
      {36, [] { return weapon_picture(90, 50, H_SENSOR, 40); }},
      {37, [] { return weapon_picture(70, 40, H_STEEL, 45); }},
      {38, [] { return weapon_picture(70, 40, H_STEEL, 45); }},
      {39, [] { return weapon_picture(90, 50, H_OXYGEN, 40); }},
      {40, [] { return weapon_picture(110, 50, H_STEEL, 35); }},
      {41, [] { return weapon_picture(140, 55, H_ENERGY_TWO, 25); }},
      {42, [] { return weapon_picture(70, 40, H_STEEL, 45, true); }},
      {43, [] { return ammunition_row(7, 8, 12, true); }},  {44, [] { return ammunition_row(7, 8, 12, false); }},
      {45, [] { return ammunition_row(2, 12, 16, true); }}, {46, [] { return ammunition_row(2, 12, 16, false); }},
      {47, [] { return weapon_picture(110, 40, H_BRASS, 40); }},
      {48, [] { return weapon_picture(110, 55, H_BRASS, 40); }},
      {49, [] { return ammunition_row(2, 16, 49, true); }}, {50, [] { return ammunition_row(2, 16, 49, false); }},
      {51, [] { return compass_quadrant(true, true); }},    {52, [] { return compass_quadrant(false, true); }},
      {53, [] { return compass_quadrant(true, false); }},   {54, [] { return compass_quadrant(false, false); }},
      {55, [] { return weapon_picture(90, 50, H_ENEMY_BLIP, 30); }},
      {56, [] { return weapon_picture(110, 50, H_STEEL, 30); }},
      {57, [] { return ammunition_row(8, 5, 10, true); }},  {58, [] { return ammunition_row(8, 5, 10, false); }},
  };
  const int blip_hues[] = {H_ALIEN_BLIP, H_FRIEND_BLIP, H_ENEMY_BLIP};
  for (int kind = 0; kind < 3; ++kind)
    for (int age = 0; age < 6; ++age) {
      const int hue = blip_hues[kind];
      frames.push_back({int16(12 + 6 * kind + age), [hue, age] { return sensor_blip(hue, age); }});
    }
  return frames;
}

const int16 INTERFACE_FRAME_COUNT = 59;

} // namespace

shape_collection_description sample_interface_collection(bool eight_bit)
{
  shape_collection_description d;
  d.type = _interface_collection_type;
  d.pixels_to_world = 1;
  d.frames.resize(size_t(INTERFACE_FRAME_COUNT));
  d.bitmaps.resize(size_t(INTERFACE_FRAME_COUNT));
  for (const interface_frame& f : interface_frames()) {
    const canvas picture = f.draw();
    shape_bitmap& b = d.bitmaps[size_t(f.frame)];
    b.width = int16(picture.width);
    b.height = int16(picture.height);
    b.column_order = false;
    b.packed = false;
    b.transparent = false;
    b.pixels = picture.pixels;
  }
  // At 8 bits all collections share one palette, in which each hue's shades
  // must stay one run.  The other collections' 8-bit colours are multiples
  // of a sixth of full scale; the interface's never are, so that none of
  // theirs is taken for one of these and their runs stay whole.
  std::vector<shape_color> table = palette_table(interface_hues(), false);
  if (eight_bit)
    for (size_t j = 3; j < table.size(); ++j)
      for (uint16* component : {&table[j].red, &table[j].green, &table[j].blue})
        *component = uint16((*component & 0xFF00) | 0x80);
  d.color_tables.push_back(table);
  d.color_count = int16(table.size());
  for (int16 i = 0; i < INTERFACE_FRAME_COUNT; ++i)
    d.frames[size_t(i)].bitmap_index = i;
  shape_sequence panel;
  panel.name = "interface";
  panel.frames = {0};
  d.sequences.push_back(panel);
  return d;
}

} // namespace scenario
