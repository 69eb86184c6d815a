// The software rasterizer: floors, ceilings, landscapes, walls and sprites
// texture-mapped into the world surface at 8, 16 or 32 bits per pixel.
#ifndef CORVANE_RASTERIZER_SW_H
#define CORVANE_RASTERIZER_SW_H

#include "Rasterizer.h"
#include "texture_mapper.h"

// How the shading tables of one pixel depth are laid out: tables per set,
// the bits of light that pick one, and the bytes of one table.
struct shading_table_layout {
  int16 count;
  int16 shift;
  int32 table_bytes;
};

// The layout at a bit depth; count 0 for a depth that has none.
shading_table_layout shading_layout_for_depth(int16 bit_depth);

// The shading table of a set for a surface at depth (world units, at most
// 32767) in the given ambient light, brightened by the light the viewer
// carries.
void* select_shading_table(const world_view_state* view, void* tables, int32 depth, _fixed ambient,
                           const shading_table_layout& layout);

// The channels of 16- and 32-bit surfaces when nobody says otherwise:
// 5-6-5 and 8-8-8.
pixel_channels default_pixel_channels(int16 bit_depth);

// The most rows and columns a view may have.
const int16 MAXIMUM_SCRATCH_LINES = 2048;

class Rasterizer_SW_Class : public RasterizerClass {
public:
  void attach_view(world_view_state* new_view) override { view = new_view; }
  void draw_horizontal_polygon(textured_polygon& polygon) override;
  void draw_vertical_polygon(textured_polygon& polygon) override;
  void draw_rectangle(textured_rectangle& rectangle) override;

  // The world surface's pixel channels, read by the tinted sprites; the screen
  // sets the one of its depth.
  pixel_channels channels16 = default_pixel_channels(16);
  pixel_channels channels32 = default_pixel_channels(32);

  uint16 static_noise() const { return static_noise_state; }

private:
  bool surface_ready(mapper_surface& surface) const;
  void landscape_rows(const textured_polygon& polygon, const mapper_surface& surface, int16 first_row,
                      int16 row_count);
  void texture_rows(const textured_polygon& polygon, const mapper_surface& surface, int16 first_row,
                    int16 row_count);

  // The static noise: the mapper's own, never the world's generators.
  uint16 static_noise_state = 6906;
};

#endif
