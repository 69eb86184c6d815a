// The rasterizer interface: the primitives the node rasterizer hands over and
// the object that draws them into the world surface.
#ifndef CORVANE_RASTERIZER_H
#define CORVANE_RASTERIZER_H

#include "cstypes.h"

struct bitmap_record;
struct world_view_state;

enum { _SHADELESS_BIT = 0x8000 }; // primitive flags: tinted shading (infravision)

const int MAXIMUM_VERTICES_PER_SCREEN_POLYGON = 16;

struct screen_point {
  int16 x, y;
};

// A clipped floor, ceiling, liquid surface or wall piece.
struct textured_polygon {
  uint16 flags;
  bitmap_record* texture;
  _fixed ambient_shade;
  void* shading_tables;
  int16 transfer_mode;
  int16 transfer_data;
  // Floors and ceilings: surface origin plus camera x and y, and the height
  // relative to the camera; walls: the texture origin in view space.
  int32 origin_x, origin_y, origin_z;
  // Walls: the wall's direction at 1024 per world unit, and z -1024.
  int16 vector_x, vector_y, vector_z;
  int16 vertex_count;
  screen_point vertices[MAXIMUM_VERTICES_PER_SCREEN_POLYGON];
  uint16 shape_descriptor; // the texture after animation (landscapes)
};

// A sprite on screen.
struct textured_rectangle {
  uint16 flags;
  bitmap_record* texture;
  int16 x0, y0, x1, y1; // x1 and y1 exclusive
  int16 clip_left, clip_right, clip_top, clip_bottom;
  int32 depth;
  _fixed ambient_shade;
  void* shading_tables;
  int16 transfer_mode;
  int16 transfer_data;
  bool flip_vertical, flip_horizontal;
  int16 xc; // centre column, for the folds
};

class RasterizerClass {
public:
  virtual ~RasterizerClass() = default;

  virtual void attach_view(world_view_state* view) { (void)view; }
  virtual void prepare_foreground() {}
  virtual void spare_hook() {}
  virtual void start_frame() {}
  virtual void finish_frame() {}
  virtual void draw_horizontal_polygon(textured_polygon& polygon) { (void)polygon; }
  virtual void draw_vertical_polygon(textured_polygon& polygon) { (void)polygon; }
  virtual void draw_rectangle(textured_rectangle& rectangle) { (void)rectangle; }

  bitmap_record* destination = nullptr; // the world surface, set by the frame driver
  world_view_state* view = nullptr;
};

#endif
