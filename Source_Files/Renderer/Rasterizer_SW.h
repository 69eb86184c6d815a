// The software rasterizer: floors, ceilings, landscapes, walls and sprites
// texture-mapped into the world surface at 8, 16 or 32 bits per pixel.  The
// surface must have the world's depth (set_world_pixel_format, shapes.h),
// whose shading tables the primitives carry.
#ifndef CORVANE_RASTERIZER_SW_H
#define CORVANE_RASTERIZER_SW_H

#include "Rasterizer.h"
#include "texture_mapper.h"

// The shading table of a set (of the world depth's tables) for a surface at
// depth (world units, at most 32767) in the given ambient light, brightened
// by the light the viewer carries.
void* select_shading_table(const world_view_state* view, void* tables, int32 depth, _fixed ambient);

// The most rows and columns a view may have.
const int16 MAXIMUM_SCRATCH_LINES = 2048;

class Rasterizer_SW_Class : public RasterizerClass {
public:
  void attach_view(world_view_state* new_view) override { view = new_view; }
  void draw_horizontal_polygon(textured_polygon& polygon) override;
  void draw_vertical_polygon(textured_polygon& polygon) override;
  void draw_rectangle(textured_rectangle& rectangle) override;
  // The destination's rows are checked once a frame; they must stay as they
  // are until the frame is finished.
  void start_frame() override;
  void finish_frame() override;

  uint16 static_noise() const { return static_noise_state; }

private:
  bool surface_ready(mapper_surface& surface) const;
  bool check_surface(mapper_surface& surface) const;
  void landscape_rows(const textured_polygon& polygon, const mapper_surface& surface, int16 first_row,
                      int16 row_count);
  void texture_rows(const textured_polygon& polygon, const mapper_surface& surface, int16 first_row,
                    int16 row_count);

  // The destination as checked at the start of the frame.
  struct checked_surface {
    const bitmap_record* record;
    const uint32* offsets;
    size_t offset_count;
    const uint8* base;
    size_t length;
    mapper_surface surface;
  };
  checked_surface checked{};

  // The static noise: the mapper's own, never the world's generators.
  uint16 static_noise_state = 6906;
};

#endif
