// The node rasterizer: the frame's sorted polygons, farthest first, each
// clipped through its windows into ceiling, wall and floor pieces and handed
// to the rasterizer, then its sprites.
#ifndef CORVANE_RENDERRASTERIZE_H
#define CORVANE_RENDERRASTERIZE_H

#include <vector>

#include "Rasterizer.h"
#include "RenderPlaceObjs.h"
#include "RenderSortPoly.h"
#include "RenderVisTree.h"
#include "cstypes.h"
#include "render.h"
#include "world.h"

struct polygon_data;

const int MAXIMUM_VERTICES_PER_CLIPPED_PIECE = 12;

// A vertex while clipping: view-space depth and lateral offset, the height
// over the camera (a floor's or ceiling's own height for all its vertices),
// and the window edges it lies on (_clip_left, _clip_right, _clip_up,
// _clip_down).
struct clip_vertex {
  int32 depth, lateral;
  int32 height;
  uint16 flags;
};

// Which coordinate an edge clips: lateral for left and right, height for top
// and bottom.
enum clip_coordinate { _clip_by_lateral, _clip_by_height };

// Clips a list of count vertices (a convex piece) against one window edge,
// keeping the part on the window's side; the vertices that fall outside are
// replaced by the two points where the edge crosses the piece, each on the
// edge (flag) and on the window edges both its neighbours share.  Returns the
// new count: the same when nothing was outside, 0 when everything was, or
// when the piece is dropped (a crossing that cannot be computed, or a result
// past 12 vertices: warned from warning_line).
int16 clip_vertex_list(clip_vertex* vertices, int16 count, const clip_vector& edge, uint16 flag,
                       clip_coordinate coordinate, long warning_line);
// Clips a wall's base line against a left or right window edge; false when
// it lies wholly outside or the crossing cannot be computed.
bool clip_wall_edge(clip_vertex& end0, clip_vertex& end1, const clip_vector& edge, uint16 flag);

// A floor, ceiling or liquid surface of a polygon, as drawn.
struct horizontal_surface {
  world_distance height;
  uint16 texture;
  int16 lightsource_index;
  int16 transfer_mode;
  world_point2d origin;
};

// One wall piece: heights relative to the camera, ends in view space.
struct vertical_surface {
  int16 lightsource_index;
  _fixed ambient_delta;
  world_distance length;
  int32 bottom, texture_top, ceiling; // over the camera
  wide_point2d p0, p1;                // (depth, lateral)
  world_distance texture_x0, texture_y0;
  uint16 texture;
  int16 transfer_mode;
};

class RenderRasterize {
public:
  // Draws the sorter's nodes, farthest first, through their windows (the
  // tree builder's), then each node's render objects (the placer's).  The
  // view, the sorter and the rasterizer must be set, and the placer when a
  // node has objects.
  void rasterize_sorted_nodes();

  void render_node_floor_or_ceiling(const clipping_window& window, const polygon_data* polygon,
                                    const horizontal_surface& surface);
  void render_node_side(const clipping_window& window, const vertical_surface& surface);
  // below_liquid: the side of a liquid surface the sprite is drawn for.
  void render_node_object(const render_object& object, bool below_liquid);

  world_view_state* view = nullptr;
  RenderSortPoly* RSPtr = nullptr;
  RenderPlaceObjs* RPOPtr = nullptr;
  RasterizerClass* RasPtr = nullptr;

private:
  const clipping_window& window_at(int32 index) const;
  void render_node_walls(const clipping_window& window, const polygon_data* polygon, const horizontal_surface& floor,
                         const horizontal_surface& ceiling);
  bool find_texture(uint16 texture, bitmap_record*& bitmap, void*& shading_tables) const;
  int16 screen_x(const clipping_window& window, const clip_vertex& v) const;
  int16 screen_y(const clipping_window& window, const clip_vertex& v) const;
};

#endif
