// The overhead map's hooks drawing into the drawing surface.
#include <SDL.h>

#include <cmath>
#include <cstring>

#include "OverheadMapRenderer.h"
#include "map.h"

// Paints the map's shapes into the current drawing surface, cutting each 16-bit colour channel to
// its high byte, so 40000 becomes 156. Polygons and lines arrive as indexes and use the endpoints'
// transformed points, which must be computed beforehand; the other hooks are given screen points.
// A path is drawn across several calls that share the pixel value and the previous point.
uint32 overhead_map_pixel(SDL_Surface* surface, const rgb_color& color)
{
  return SDL_MapRGB(surface->format, uint8(color.red >> 8), uint8(color.green >> 8), uint8(color.blue >> 8));
}

void OverheadMap_SDL_Class::paint_polygon(int16 vertex_count, const int16* endpoint_indexes, const rgb_color& color)
{
  if (vertex_count <= 0)
    return;
  // The buffer is reused between calls and only grows, so it may hold more points than this
  // polygon has; the count is passed along with it.
  if (polygon_points.size() < size_t(vertex_count))
    polygon_points.resize(size_t(vertex_count));
  for (int16 v = 0; v < vertex_count; ++v)
    polygon_points[size_t(v)] = endpoint_data_at(endpoint_indexes[v])->transformed;
  fill_polygon(current_drawing_surface(), polygon_points.data(), vertex_count, overhead_map_pixel(current_drawing_surface(), color));
}

void OverheadMap_SDL_Class::paint_line(int16 line_index, const rgb_color& color, int16 pen_size)
{
  const line_data* line = line_data_at(line_index);
  draw_line(current_drawing_surface(), &endpoint_data_at(line->endpoint_indexes[0])->transformed,
            &endpoint_data_at(line->endpoint_indexes[1])->transformed, overhead_map_pixel(current_drawing_surface(), color),
            pen_size);
}

void OverheadMap_SDL_Class::paint_thing(const world_point2d& center, const rgb_color& color, int16 shape,
                                        int16 radius)
{
  const uint32 pixel = overhead_map_pixel(current_drawing_surface(), color);
  if (shape == _rectangle_thing) {
    // Radius 8 gives a square of side 12 that starts 6 pixels up and left of the centre; radius 1
    // gives a single pixel.
    const int16 half = int16(std::trunc(0.75 * radius));
    const int16 side = int16(std::trunc(1.5 * radius));
    // Radius 0 ends here, and a negative side would turn into a large one in the unsigned fields
    // below.
    if (side <= 0)
      return;
    SDL_Rect r = {Sint16(center.x - half), Sint16(center.y - half), Uint16(side), Uint16(side)};
    SDL_FillRect(current_drawing_surface(), &r, pixel);
  } else if (shape == _circle_thing) {
    // The circle is an octagon: radius 16 gives a = 12 and b = 4, so its corners lie at offsets
    // such as (-12, -4) and (-4, 12).
    const int16 a = int16(std::trunc(0.75 * radius));
    const int16 b = int16(std::trunc(0.3 * radius));
    const world_point2d corners[8] = {
        {int16(center.x - a), int16(center.y - b)}, {int16(center.x - a), int16(center.y + b)},
        {int16(center.x - b), int16(center.y + a)}, {int16(center.x + b), int16(center.y + a)},
        {int16(center.x + a), int16(center.y + b)}, {int16(center.x + a), int16(center.y - b)},
        {int16(center.x + b), int16(center.y - a)}, {int16(center.x - b), int16(center.y - a)},
    };
    // The modulo joins the last corner to the first.
    for (int i = 0; i < 8; ++i)
      draw_line(current_drawing_surface(), &corners[i], &corners[(i + 1) % 8], pixel, 2);
  }
}

void OverheadMap_SDL_Class::paint_player_arrow(const world_point2d& center, angle facing, const rgb_color& color,
                                               int16 shrink, int16 front, int16 rear, int16 rear_theta)
{
  world_point2d triangle[3] = {center, center, center};
  // At scale 4 shrink is 0 and the built-in tip is 16 away; at scale 1 it is 3, leaving 2, and 1
  // for the rear corners.
  move_point2d(triangle[0], world_distance(front >> shrink), facing);
  move_point2d(triangle[1], world_distance(rear >> shrink), angle((facing + rear_theta) & 511));
  // The mask also brings a negative angle into range: 100 - 179 = -79 becomes 433.
  move_point2d(triangle[2], world_distance(rear >> shrink), angle((facing - rear_theta) & 511));
  fill_polygon(current_drawing_surface(), triangle, 3, overhead_map_pixel(current_drawing_surface(), color));
}

void OverheadMap_SDL_Class::paint_annotation(const world_point2d& location, const rgb_color& color,
                                             const char* text, FontDescriptor& font, bool centered)
{
  int16 x = location.x;
  // Moves the start left by half the text's width, so location.x becomes its middle.
  if (centered)
    x = int16(x - text_pixel_width(text, font.info, uint16(font.style)) / 2);
  draw_text_string(current_drawing_surface(), text, strlen(text), x, location.y, overhead_map_pixel(current_drawing_surface(), color),
                   font.info, uint16(font.style));
}

void OverheadMap_SDL_Class::start_path_trace(const rgb_color& color)
{
  // Converted once here and reused for each step.
  path_pixel = overhead_map_pixel(current_drawing_surface(), color);
}

void OverheadMap_SDL_Class::paint_path_step(int16 step, const world_point2d& location)
{
  // The first step has no point to come from, so it only records its place.
  if (step > 0)
    draw_line(current_drawing_surface(), &previous_path_point, &location, path_pixel, 1);
  // Must follow the drawing, which still needs the old point.
  previous_path_point = location;
}
