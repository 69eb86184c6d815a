/*
 * Encodes palette pictures as big-endian PICT and 'clut' resources and as the simpler picture and
 * colour-table records of a wad, and draws the sample pictures that feed them. The PICT encoders
 * share one path: the header, a pixel map, the rows passed one at a time to the packer, and an end
 * step that pads the data and goes back to fill in the size. The sample painters write palette
 * indexes into a blank picture, and the two resource lists at the end give the encoded results
 * their numbers. A malformed picture is refused with std::invalid_argument before its pixels are
 * read.
 */
#include "images_writer.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "wad_writer.h"

namespace scenario {

namespace {

// Big-endian values appended to a byte list.
struct be_bytes {
  std::vector<uint8> data;
  // The writers keep only the low bits they need, so callers may pass wider values: u16(0x12345)
  // appends 23 45.
  void u8(uint32 v) { data.push_back(uint8(v)); }
  void u16(uint32 v)
  {
    u8(v >> 8);
    u8(v);
  }
  void u32(uint32 v)
  {
    u16(v >> 16);
    u16(v);
  }
  void zeros(size_t n) { data.insert(data.end(), n, 0); }
  void append(const std::vector<uint8>& more) { data.insert(data.end(), more.begin(), more.end()); }
  // Overwrites two bytes already appended; at() throws std::out_of_range when they are not there,
  // so a placeholder has to be written first.
  void set_u16(size_t at, uint32 v)
  {
    data.at(at) = uint8(v >> 8);
    data.at(at + 1) = uint8(v);
  }
};

// Fixed point with 16 bits of fraction: the upper half, 0x0048, is 72 and the lower half is zero.
const uint32 RESOLUTION_72_DPI = 0x00480000;

void check(const indexed_picture& p)
{
  // The encoders rely on these tests: they subtract 1 from the palette size and index pixels and
  // palette without bounds checks. A picture of 3 by 2 must bring exactly 6 pixels.
  if (p.width < 1 || p.height < 1 || p.pixels.size() != size_t(p.width) * size_t(p.height) ||
      p.palette.empty() || p.palette.size() > 256)
    throw std::invalid_argument("a picture needs its pixels and 1 to 256 colours");
  for (uint8 index : p.pixels)
    if (index >= p.palette.size())
      throw std::invalid_argument("a pixel names a colour the palette lacks");
}

// PackBits: runs of two or more equal units repeat, the rest are copied in
// packets of up to 128 units. unit is 1 or 2 bytes.
std::vector<uint8> pack_bits(const std::vector<uint8>& row, size_t unit)
{
  // Works in whole units, so a 16-bit pixel is never split. The units A A B C C become FF A, 00 B,
  // FF C: a run of two is headed by 1 - 2 = -1, a literal of one by 1 - 1 = 0.
  std::vector<uint8> out;
  const size_t n = row.size() / unit;
  auto same = [&](size_t a, size_t b) { return std::equal(&row[a * unit], &row[a * unit] + unit, &row[b * unit]); };
  size_t i = 0;
  while (i < n) {
    size_t run = 1;
    // A run is stored as 1 - run in a signed byte, and 128 gives -127. A longer stretch is split:
    // 130 equal units become runs of 128 and 2.
    while (i + run < n && run < 128 && same(i, i + run))
      ++run;
    if (run >= 2) {
      out.push_back(uint8(int8(1 - int(run))));
      out.insert(out.end(), &row[i * unit], &row[i * unit] + unit);
      i += run;
      continue;
    }
    size_t literal = 1;
    // A literal ends in front of the next equal pair, which the next pass then takes as a run. The
    // last unit has no successor to compare with and joins the literal.
    while (i + literal < n && literal < 128 && !(i + literal + 1 < n && same(i + literal, i + literal + 1)))
      ++literal;
    out.push_back(uint8(literal - 1));
    out.insert(out.end(), &row[i * unit], &row[i * unit] + literal * unit);
    i += literal;
  }
  return out;
}

// A row as the pixel map stores it: rows of fewer than 8 bytes as they are,
// others packed in units of unit bytes after their length (one byte up to 250
// row bytes, two beyond).
void put_packed_row(be_bytes& out, const std::vector<uint8>& row, size_t unit, uint16 row_bytes)
{
  // The declared row bytes decide, not row.size(): a 32-bit row 2 pixels wide has 6 bytes of
  // planes but declares 8, and so is packed.
  if (row_bytes < 8) {
    out.append(row);
    return;
  }
  const std::vector<uint8> packed = pack_bits(row, unit);
  if (row_bytes > 250)
    out.u16(uint32(packed.size()));
  else
    out.u8(uint32(packed.size()));
  out.append(packed);
}

void put_rect(be_bytes& out, const indexed_picture& p)
{
  // Top and left are zero, and vertical comes before horizontal, so the height is written ahead of
  // the width.
  out.u16(0);
  out.u16(0);
  out.u16(uint32(p.height));
  out.u16(uint32(p.width));
}

// The picture's header up to its pixel opcode: the size (set at the end),
// the frame, version 2 and its header.
void begin_pict(be_bytes& out, const indexed_picture& p)
{
  out.u16(0);
  put_rect(out, p);
  out.u16(0x0011);
  out.u16(0x02FF);
  out.u16(0x0C00);
  out.u16(0xFFFE);
  out.u16(0);
  out.u32(RESOLUTION_72_DPI);
  out.u32(RESOLUTION_72_DPI);
  put_rect(out, p);
  out.u32(0);
}

// The pixel map after its row bytes and bounds.
void put_pixel_map(be_bytes& out, uint16 packing, uint16 pixel_type, uint16 pixel_size, uint16 components,
                   uint16 component_size)
{
  out.u16(0); // version
  out.u16(packing);
  out.u32(0); // pack size
  out.u32(RESOLUTION_72_DPI);
  out.u32(RESOLUTION_72_DPI);
  out.u16(pixel_type);
  out.u16(pixel_size);
  out.u16(components);
  out.u16(component_size);
  out.zeros(12); // plane bytes, table, reserved
}

// Source and destination rectangles, copy mode.
void put_transfer(be_bytes& out, const indexed_picture& p)
{
  put_rect(out, p);
  put_rect(out, p);
  out.u16(0);
}

// The pixel data rounded to even, the end opcode, the size at the front.
std::vector<uint8> end_pict(be_bytes& out, size_t pixel_data_start)
{
  // Counted from the start of the opcode's data, which is why the encoders note that position
  // right after writing the opcode. The pad has to come before the end opcode to keep that opcode
  // on an even offset.
  if ((out.data.size() - pixel_data_start) & 1)
    out.u8(0);
  out.u16(0x00FF);
  // The size counts its own two bytes, and only its low 16 bits are stored: 70000 bytes are
  // written as 4464.
  out.set_u16(0, uint32(out.data.size() & 0xFFFF));
  return out.data;
}

// Keeps the upper five bits of each component: 255, 128, 8 becomes 31, 16, 1, packed as 0x7E01.
// The top bit stays clear.
uint16 rgb555(const rgb8& c) { return uint16(((c.red >> 3) << 10) | ((c.green >> 3) << 5) | (c.blue >> 3)); }

} // namespace

std::vector<uint8> pict_8bit_bytes(const indexed_picture& p)
{
  check(p);
  be_bytes out;
  begin_pict(out, p);
  out.u16(0x0098);
  const size_t start = out.data.size();
  // An odd width gains a zero byte, so 5 pixels make rows of 6. The top bit added to the stored
  // value marks a pixel map and is no part of the length.
  const uint16 row_bytes = uint16(p.width + (p.width & 1));
  out.u16(0x8000u | row_bytes);
  put_rect(out, p);
  put_pixel_map(out, 0, 0, 8, 1, 8);
  out.u32(0); // seed
  out.u16(0); // flags: entries name their values
  out.u16(uint32(p.palette.size() - 1));
  for (size_t i = 0; i < p.palette.size(); ++i) {
    out.u16(uint32(i));
    // Components are 16 bits wide here, and 257 spreads a byte over the whole range: 128 becomes
    // 0x8080 and 255 becomes 0xFFFF.
    out.u16(p.palette[i].red * 257u);
    out.u16(p.palette[i].green * 257u);
    out.u16(p.palette[i].blue * 257u);
  }
  put_transfer(out, p);
  for (int16 y = 0; y < p.height; ++y) {
    std::vector<uint8> row(p.pixels.begin() + y * p.width, p.pixels.begin() + (y + 1) * p.width);
    row.resize(row_bytes, 0);
    put_packed_row(out, row, 1, row_bytes);
  }
  return end_pict(out, start);
}

namespace {

// The picture up to a direct pixel map's rows (opcode 0x009A, three
// components); the start of the opcode's data.
size_t begin_direct_pixel_map(be_bytes& out, const indexed_picture& p, uint16 row_bytes, uint16 packing,
                              uint16 pixel_size, uint16 component_size)
{
  // The check has to come first, because the callers look colours up through the pixels as soon as
  // this returns. No colour table is written: direct pixels carry their own colours.
  check(p);
  begin_pict(out, p);
  out.u16(0x009A);
  const size_t start = out.data.size();
  out.u32(0x000000FF); // base address
  out.u16(0x8000u | row_bytes);
  put_rect(out, p);
  put_pixel_map(out, packing, 16, pixel_size, 3, component_size);
  put_transfer(out, p);
  return start;
}

} // namespace

std::vector<uint8> pict_16bit_bytes(const indexed_picture& p)
{
  be_bytes out;
  // Two bytes a pixel keep the row even at any width. Up to 3 pixels (6 bytes) a row stays raw;
  // from 4 on it is packed in 2-byte units, so that repeats are found between whole pixels.
  const uint16 row_bytes = uint16(2 * p.width);
  const size_t start = begin_direct_pixel_map(out, p, row_bytes, 3, 16, 5);
  for (int16 y = 0; y < p.height; ++y) {
    std::vector<uint8> row;
    for (int16 x = 0; x < p.width; ++x) {
      const uint16 v = rgb555(p.palette[p.pixels[size_t(y) * p.width + x]]);
      row.push_back(uint8(v >> 8));
      row.push_back(uint8(v));
    }
    put_packed_row(out, row, 2, row_bytes);
  }
  return end_pict(out, start);
}

std::vector<uint8> pict_32bit_bytes(const indexed_picture& p)
{
  be_bytes out;
  const uint16 row_bytes = uint16(4 * p.width);
  const size_t start = begin_direct_pixel_map(out, p, row_bytes, 4, 32, 8);
  for (int16 y = 0; y < p.height; ++y) {
    std::vector<uint8> row;
    if (row_bytes < 8) {
      // Too short to pack: the pixels themselves, 0RGB.
      for (int16 x = 0; x < p.width; ++x) {
        const rgb8& c = p.palette[p.pixels[size_t(y) * p.width + x]];
        row.insert(row.end(), {0, c.red, c.green, c.blue});
      }
    } else {
      // One plane after another: the pixels (1,2,3) and (4,5,6) are laid out as 1 4 2 5 3 6. The
      // three planes are packed as a single row, so a run may cross from one into the next.
      for (uint8 rgb8::*component : {&rgb8::red, &rgb8::green, &rgb8::blue})
        for (int16 x = 0; x < p.width; ++x)
          row.push_back(p.palette[p.pixels[size_t(y) * p.width + x]].*component);
    }
    put_packed_row(out, row, 1, row_bytes);
  }
  return end_pict(out, start);
}

std::vector<uint8> clut_resource_bytes(const std::vector<rgb8>& palette)
{
  if (palette.empty() || palette.size() > 256)
    throw std::invalid_argument("a colour table holds 1 to 256 colours");
  be_bytes out;
  out.u32(0);
  out.u16(0);
  // The field holds the last index, not the count: 256 colours store 255. An empty palette would
  // wrap round here, hence the test above.
  out.u16(uint32(palette.size() - 1));
  for (size_t i = 0; i < palette.size(); ++i) {
    out.u16(uint32(i));
    out.u16(palette[i].red * 257u);
    out.u16(palette[i].green * 257u);
    out.u16(palette[i].blue * 257u);
  }
  return out.data;
}

std::vector<uint8> wad_pict_bytes(const indexed_picture& p, int16 depth)
{
  check(p);
  if (depth != 8 && depth != 16)
    throw std::invalid_argument("a wad picture is of depth 8 or 16");
  be_bytes out;
  // After 10 bytes of rectangle and depth the pixels follow unpacked and without row padding: 3 by
  // 2 takes 6 more bytes at depth 8 and 12 at depth 16. At depth 8 the record holds indexes only,
  // so the colours must travel separately.
  put_rect(out, p);
  out.u16(uint32(depth));
  for (int16 y = 0; y < p.height; ++y)
    for (int16 x = 0; x < p.width; ++x) {
      const uint8 index = p.pixels[size_t(y) * p.width + x];
      if (depth == 8)
        out.u8(index);
      else
        out.u16(rgb555(p.palette[index]));
    }
  return out.data;
}

std::vector<uint8> wad_clut_bytes(const std::vector<rgb8>& palette)
{
  if (palette.empty() || palette.size() > 256)
    throw std::invalid_argument("a colour table holds 1 to 256 colours");
  be_bytes out;
  // The length is fixed at 2 + 4 + 256 * 6 = 1542 bytes. Entries past the palette are black, and
  // only this first word tells how many are real: 95 for 96 colours.
  out.u16(uint32(palette.size() - 1));
  out.zeros(4);
  for (size_t i = 0; i < 256; ++i) {
    const rgb8 c = i < palette.size() ? palette[i] : rgb8{0, 0, 0};
    out.u16(c.red * 257u);
    out.u16(c.green * 257u);
    out.u16(c.blue * 257u);
  }
  return out.data;
}

// ---------------------------------------------------------------------------
// The sample's pictures

namespace {

// A palette of ramps between pairs of colours, 32 steps each.
std::vector<rgb8> ramp_palette(const std::vector<std::pair<rgb8, rgb8>>& ramps)
{
  std::vector<rgb8> palette;
  // Ramp k takes the indexes 32k to 32k + 31; the painters below count on this when they add 32 or
  // 64 to a shade. More than 8 ramps would pass the 256 colours the encoders accept.
  for (const auto& ramp : ramps)
    for (int i = 0; i < 32; ++i) {
      // Dividing by 31 makes step 31 exactly the second colour. The difference is signed, so a
      // ramp may also fall: from 250 to 120, step 1 gives 250 - 130 / 31 = 246.
      auto mix = [i](uint8 a, uint8 b) { return uint8(a + (int(b) - int(a)) * i / 31); };
      palette.push_back({mix(ramp.first.red, ramp.second.red), mix(ramp.first.green, ramp.second.green),
                         mix(ramp.first.blue, ramp.second.blue)});
    }
  return palette;
}

indexed_picture blank(int16 width, int16 height, std::vector<rgb8> palette)
{
  indexed_picture p;
  p.width = width;
  p.height = height;
  p.palette = std::move(palette);
  p.pixels.assign(size_t(width) * size_t(height), 0);
  return p;
}

uint8& at(indexed_picture& p, int x, int y) { return p.pixels[size_t(y) * p.width + x]; }

void fill_rect(indexed_picture& p, int left, int top, int right, int bottom, uint8 index)
{
  // Right and bottom are exclusive, and the loops are clipped to the picture because at() checks
  // nothing.
  for (int y = std::max(0, top); y < std::min<int>(p.height, bottom); ++y)
    for (int x = std::max(0, left); x < std::min<int>(p.width, right); ++x)
      at(p, x, y) = index;
}

// A raised frame: light above and left, dark below and right.
void bevel(indexed_picture& p, int left, int top, int right, int bottom, uint8 light, uint8 dark, uint8 inside)
{
  // Painted back to front, each rectangle covering part of the last. With 10, 10, 148, 150 the
  // inside fills columns 12 to 145 and the dark edge shows in 146 and 147.
  fill_rect(p, left, top, right, bottom, dark);
  fill_rect(p, left, top, right - 2, bottom - 2, light);
  fill_rect(p, left + 2, top + 2, right - 2, bottom - 2, inside);
}

// A sky of bands over a disc with rings, shaded by the picture's number.
indexed_picture planet_picture(int16 width, int16 height, int seed, const rgb8& sky, const rgb8& glow,
                               const rgb8& ground)
{
  // Three ramps: 0 to 31 from black to the sky colour, 32 to 63 from sky to glow, 64 to 95 for the
  // disc. Each branch below clamps its shade to 0..31 so that it can't stray into a neighbouring
  // ramp.
  indexed_picture p = blank(width, height, ramp_palette({{{0, 0, 0}, sky}, {sky, glow}, {{8, 8, 8}, ground}}));
  const double cx = width * (0.35 + 0.1 * (seed % 3)), cy = height * 0.55, r = std::min(width, height) * 0.3;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const double dx = x - cx, dy = y - cy, d = std::sqrt(dx * dx + dy * dy);
      int index;
      if (d < r) {
        // Brightest at the upper left. At the disc's centre this is 1 - 1 / 2.6, about 0.62, which
        // gives shade 19; near the lit rim it passes 1, and the clamp holds the shade at 31.
        const double light = 1.0 - (dx + dy + r) / (2.6 * r);
        index = 64 + std::clamp(int(light * 31 + ((x / 8 + y / 8 + seed) & 1)), 0, 31);
      } else if (std::fabs(d - 1.35 * r) < 3 + seed) {
        // The ring is brightest on its middle line and loses 6 steps a pixel, so at 3 pixels away
        // the index is 32 + 13 = 45.
        index = 32 + std::clamp(int(31 - std::fabs(d - 1.35 * r) * 6), 0, 31);
      } else {
        index = std::clamp(int(31.0 * y / height) + ((x * 7 + y * 13 + seed * 5) % 97 == 0 ? 8 : 0), 0, 31);
      }
      at(p, x, y) = uint8(index);
    }
  return p;
}

} // namespace

indexed_picture sample_intro_picture(int index)
{
  static const rgb8 skies[] = {{40, 60, 160}, {120, 40, 100}, {30, 110, 90}};
  static const rgb8 glows[] = {{250, 220, 120}, {255, 160, 60}, {180, 250, 220}};
  static const rgb8 grounds[] = {{200, 120, 80}, {140, 150, 200}, {220, 200, 90}};
  // Only the choice of colours is clamped; the unclamped number still goes on as the seed.
  const int i = std::clamp(index, 0, 2);
  return planet_picture(640, 480, index, skies[i], glows[i], grounds[i]);
}

indexed_picture sample_hud_panel()
{
  // Indexes 0 to 31 are metal and 32 to 63 green. The background is 8, with 2 more on the brush
  // strokes and 12 more in the top three rows.
  indexed_picture p = blank(640, 160, ramp_palette({{{10, 12, 20}, {90, 100, 130}}, {{0, 30, 0}, {60, 200, 80}}}));
  // A brushed metal background with the places of the HUD's parts framed:
  // the motion sensor, the weapon, the inventory, the energy and oxygen
  // bars and the player's name (the built-in interface rectangles, less
  // the 320 lines of the view above).
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x)
      at(p, x, y) = uint8(8 + ((x * 3 + y * 5) % 11 == 0 ? 2 : 0) + (y < 3 ? 12 : 0));
  bevel(p, 10, 10, 148, 150, 20, 3, 32);
  bevel(p, 200, 28, 388, 138, 20, 3, 2);
  bevel(p, 384, 28, 600, 138, 20, 3, 2);
  bevel(p, 178, 140, 364, 158, 20, 3, 1);
  bevel(p, 395, 140, 581, 158, 20, 3, 1);
  bevel(p, 296, 3, 477, 21, 20, 3, 1);
  // A disc of radius 62 round (79, 80), kept inside the first frame. Its rings cycle through the
  // greens 36 to 43: a squared distance of 1000 gives 36 + 5 = 41.
  for (int y = 12; y < 148; ++y)
    for (int x = 12; x < 146; ++x) {
      const int dx = x - 79, dy = y - 80;
      if (dx * dx + dy * dy < 62 * 62)
        at(p, x, y) = uint8(36 + ((dx * dx + dy * dy) / 200) % 8);
    }
  return p;
}

indexed_picture sample_chapter_picture(int level)
{
  // The shade repeats every four levels (40, 90, 140, 190), but the seed keeps growing, so level 4
  // has the colours of level 0 with a wider ring.
  const uint8 shade = uint8(40 + 50 * (level % 4));
  return planet_picture(640, 480, 3 + level, {shade, 30, 70}, {240, 240, 250}, {90, shade, 160});
}

indexed_picture sample_terminal_picture(int index)
{
  // A small schematic, and a larger one than a terminal's half holds.
  const int16 width = index == 0 ? 160 : 400, height = index == 0 ? 120 : 300;
  indexed_picture p = blank(width, height, ramp_palette({{{0, 20, 40}, {80, 200, 255}}}));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      at(p, x, y) = uint8((x % 20 == 0 || y % 20 == 0) ? 12 : 2);
  // Four framed boxes side by side: at width 400 they start at 50, 130, 210 and 290 and are 57
  // wide. Their insides are 16, 20, 24 and 28, all within the single 32-step ramp.
  for (int k = 0; k < 4; ++k)
    bevel(p, width / 8 + k * width / 5, height / 4, width / 8 + k * width / 5 + width / 7, height * 3 / 4, 31, 6,
          uint8(16 + 4 * k));
  return p;
}

std::vector<resource_plan> sample_images_resources()
{
  const uint32 pict = tag_code("PICT"), clut = tag_code("clut");
  std::vector<resource_plan> resources;
  for (int i = 0; i < SAMPLE_INTRO_PICTURE_COUNT; ++i) {
    const indexed_picture p = sample_intro_picture(i);
    resources.push_back({pict, int16(SAMPLE_INTRO_PICTURE + i), pict_8bit_bytes(p)});
    resources.push_back({clut, int16(SAMPLE_INTRO_PICTURE + i), clut_resource_bytes(p.palette)});
  }
  const indexed_picture panel = sample_hud_panel();
  resources.push_back({pict, SAMPLE_HUD_PANEL_PICTURE, pict_8bit_bytes(panel)});
  // Stored as picture 2700. Its pixels are direct colours, so only the 8-bit panel gets a colour
  // table.
  resources.push_back({pict, SAMPLE_HUD_PANEL_PICTURE + SAMPLE_16_BIT_IMAGES_OFFSET, pict_16bit_bytes(panel)});
  resources.push_back({clut, SAMPLE_HUD_PANEL_PICTURE, clut_resource_bytes(panel.palette)});
  return resources;
}

std::vector<resource_plan> sample_scenario_picture_resources(size_t level_count)
{
  const uint32 pict = tag_code("PICT"), clut = tag_code("clut");
  std::vector<resource_plan> resources;
  auto add = [&](int16 id, const indexed_picture& p, bool deep) {
    resources.push_back({pict, id, deep ? pict_32bit_bytes(p) : pict_8bit_bytes(p)});
    resources.push_back({clut, id, clut_resource_bytes(p.palette)});
  };
  // Even levels are stored at 8 bits and odd ones at 32. Numbers run up from 1500, so a level
  // index of 90 would reach the first end screen's 1590.
  for (size_t level = 0; level < level_count; ++level)
    add(int16(SAMPLE_CHAPTER_PICTURE + level), sample_chapter_picture(int(level)), level % 2 == 1);
  // The game's two end screens.
  add(SAMPLE_END_PICTURE, sample_chapter_picture(int(level_count)), true);
  add(SAMPLE_END_PICTURE + 1, sample_chapter_picture(int(level_count) + 1), false);
  for (int i = 0; i < 2; ++i)
    add(int16(SAMPLE_TERMINAL_PICTURE + i), sample_terminal_picture(i), i == 1);
  return resources;
}

} // namespace scenario
