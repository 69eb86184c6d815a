// A level's scene drawn by the renderer into a world surface of its own.
#include "render_scene.h"

#include <cstring>
#include <vector>

#include "FileHandler.h"
#include "map.h"
#include "map_geometry.h"
#include "player.h"
#include "render.h"
#include "shapes.h"
#include "trace_game.h"

namespace render_view {

namespace {

// The surface's pixels as red, green and blue bytes.
void surface_to_picture(const bitmap_record& surface, rgb_image& picture)
{
  picture.width = surface.width;
  picture.height = surface.height;
  picture.pixels.assign(size_t(surface.width) * size_t(surface.height) * 3, 0);
  const world_pixel_format& format = current_world_pixel_format();
  const color_table& palette = installed_world_colors();
  uint8* out = picture.pixels.data();
  for (int16 y = 0; y < surface.height; ++y) {
    // row_offsets holds byte offsets from the pixel base, whatever the depth.
    const uint8* row = surface.pixel_base() + surface.row_offsets[size_t(y)];
    for (int16 x = 0; x < surface.width; ++x, out += 3) {
      if (format.bit_depth == 8) {
        // At 8 bits the pixel is an index into the installed palette, whose components keep their
        // high byte.
        const rgb_entry& c = palette.colors[row[x]];
        out[0] = uint8(c.red >> 8);
        out[1] = uint8(c.green >> 8);
        out[2] = uint8(c.blue >> 8);
        continue;
      }
      uint32 pixel = 0;
      if (format.bit_depth == 16) {
        uint16 p16;
        std::memcpy(&p16, row + 2 * x, 2);
        pixel = p16;
      } else {
        std::memcpy(&pixel, row + 4 * x, 4);
      }
      out[0] = scaled_component(pixel, format.red_mask, format.red_shift);
      out[1] = scaled_component(pixel, format.green_mask, format.green_shift);
      out[2] = scaled_component(pixel, format.blue_mask, format.blue_shift);
    }
  }
}

} // namespace

// Stretches a component to 0..255, rounding to nearest: with a 5-bit mask 31 gives 255 and 16
// gives (4080 + 15) / 31 = 132. An empty mask gives 0 instead of dividing by zero.
uint8 scaled_component(uint32 pixel, uint32 mask, uint8 shift)
{
  const uint32 largest = mask >> shift;
  const uint32 value = (pixel & mask) >> shift;
  return largest ? uint8((value * 255 + largest / 2) / largest) : uint8(0);
}

scene_renderer::scene_renderer() = default;

// world_view must stop pointing at the member view before that member goes. It is put back only if
// start took it over.
scene_renderer::~scene_renderer()
{
  if (view_taken)
    world_view = kept_view;
  game.reset();
  if (shapes_read)
    forget_shapes_file();
}

bool scene_renderer::start(const scene& s, std::string& error)
{
  // Depth and size are refused before any of the engine's shared state is touched.
  if (s.depth != 8 && s.depth != 16 && s.depth != 32) {
    error = "the depth must be 8, 16 or 32";
    return false;
  }
  if (s.width < 16 || s.height < 16 || s.width > 1024 || s.height > 768) {
    error = "the view must be 16x16 to 1024x768";
    return false;
  }
  trace::start_trace_world();
  set_world_pixel_format(s.depth, s.depth);
  FileSpecifier shapes(s.shapes_path);
  // Set before the read, so that the destructor forgets the shapes file even when reading its
  // headers fails.
  shapes_read = true;
  if (!read_collection_headers(shapes)) {
    error = "cannot read the shapes file " + s.shapes_path;
    return false;
  }
  game.reset(new trace::scripted_game());
  trace::game_start start;
  start.map_path = s.map_path;
  start.level = s.level;
  start.game_options = _monsters_replenish; // monsters are placed
  if (!game->start(start, error))
    return false;
  // The world runs with no keys held before the view is set up, so the frame shows it after these
  // ticks.
  for (int16 t = 0; t < s.ticks; ++t)
    if (!game->tick({0}, error))
      return false;

  const world_point2d where = {s.camera.x, s.camera.y};
  // A polygon given by number wins; otherwise it is found from x and y alone, without the height.
  // The check below covers both cases.
  const int16 polygon = s.polygon != NONE ? s.polygon : locate_point_polygon(where);
  if (polygon == NONE || !polygon_data_at(polygon)) {
    error = "the camera is in no polygon";
    return false;
  }

  view = world_view_state();
  // Only the first start saves the old pointer. A second one would otherwise save this object's
  // own view as the one to restore.
  if (!view_taken) {
    kept_view = world_view;
    view_taken = true;
  }
  world_view = &view;
  view.field_of_view = view.target_field_of_view = s.field_of_view;
  view.screen_width = s.width;
  view.screen_height = s.height;
  view.reference_width = int16(2 * s.height);
  view.horizontal_scale = view.vertical_scale = 1;
  view.ticks_elapsed = 1;
  view.tick_count = uint32(dynamic_world->tick_count);
  view.origin_polygon_index = polygon;
  view.yaw = s.yaw;
  view.pitch = s.pitch;
  view.origin = s.camera;
  view.shading_mode = s.infravision ? 1 : 0;
  view.effect = -1;
  view.overhead_map_scale = 3;
  view.weapons_in_hand_shown = s.weapons_in_hand;

  surface = bitmap_record();
  // The size limits keep a row within int16: 1024 pixels of 4 bytes make 4096.
  const int16 bytes = int16(s.depth / 8);
  surface.width = s.width;
  surface.height = s.height;
  surface.bytes_per_row = int16(s.width * bytes);
  surface.bit_depth = s.depth;
  pixels.assign(size_t(surface.bytes_per_row) * size_t(s.height), 0);
  // The surface borrows the storage of pixels, so that vector must not be resized while the
  // surface is in use.
  surface.external_pixels = pixels.data();
  surface.external_length = int32(pixels.size());
  // One offset more than there are rows, the last being the end of the pixels: 640x480 at 16 bits
  // has rows of 1280 bytes and ends at 614400.
  for (int16 y = 0; y <= s.height; ++y)
    surface.row_offsets.push_back(uint32(y) * uint32(surface.bytes_per_row));

  if (s.effect != NONE)
    begin_view_effect(&view, s.effect);
  return true;
}

// Needs a start that succeeded, which sets up both the view and the surface. Each call draws into
// the same surface, so picture returns the latest frame.
void scene_renderer::draw_frame()
{
  prepare_view_frame(&view);
  draw_world_view(&view, &surface);
}

// The sum is normalized to keep yaw within one turn; the change shows from the next draw_frame.
void scene_renderer::turn(angle by) { view.yaw = angle(NORMALIZE_ANGLE(view.yaw + by)); }

void scene_renderer::picture(rgb_image& out) const { surface_to_picture(surface, out); }

bool render_scene(const scene& s, rgb_image& picture, std::string& error)
{
  scene_renderer renderer;
  if (!renderer.start(s, error))
    return false;
  // The bound is inclusive: 0 effect ticks draw one frame and 5 draw six, of which only the last
  // is kept.
  for (int16 frame = 0; frame <= s.effect_ticks; ++frame)
    renderer.draw_frame();
  // Copied out before the renderer's destructor ends the game and frees the surface's pixels.
  renderer.picture(picture);
  return true;
}

} // namespace render_view
