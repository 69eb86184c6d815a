// Object placement: every visible map object becomes a render object, a
// screen rectangle with its texture, shading and depth, hung on the sorted
// polygon in whose object list it is drawn and given the clipping windows
// it shows through.
#ifndef CORVANE_RENDERPLACEOBJS_H
#define CORVANE_RENDERPLACEOBJS_H

#include <vector>

#include "Rasterizer.h"
#include "RenderSortPoly.h"
#include "RenderVisTree.h"
#include "cstypes.h"
#include "render.h"

struct low_level_shape_record;

// One drawn sprite.  Links are indexes, NONE for none: node into the
// sorter's SortedNodes, clipping_windows into the tree builder's windows,
// next_object into the placer's RenderObjects.
struct render_object {
  int32 node;
  int32 clipping_windows; // NONE: not drawn
  int32 next_object;
  textured_rectangle rectangle;
  int16 liquid_surface_row; // 32767 when no liquid surface cuts the object
};

const int MAXIMUM_OBJECT_BASE_NODES = 6;
// Objects at this depth or nearer are not drawn.
const int32 MINIMUM_OBJECT_DISTANCE = 50;

// A point in view space: depth, lateral offset (positive to the right) and
// height above the camera.
struct view_point3d {
  int32 depth, lateral, height;
};

class RenderPlaceObjs {
public:
  RenderPlaceObjs();

  void place_visible_objects();

  // The steps, open to tests.  Base nodes are indexes into SortedNodes.
  int32 make_render_object(const view_point3d* origin, _fixed floor_intensity, _fixed ceiling_intensity,
                           int32* base_nodes, int* base_node_count, int16 object_index);
  static const low_level_shape_record* rescale_shape_extents(const low_level_shape_record* shape,
                                                              low_level_shape_record& copy, uint16 object_flags);
  int collect_base_nodes(int16 polygon_index, int16 object_index, int16 left, int16 right, int32* base_nodes);
  void make_object_clipping_windows(int32 chain, const int32* base_nodes, int count);
  void insert_render_object(int32 chain, const int32* base_nodes, int count);

  world_view_state* view = nullptr;
  RenderVisTree* RVPtr = nullptr;
  RenderSortPoly* RSPtr = nullptr;

  std::vector<render_object> RenderObjects;
};

// Object flags the placement reads besides invisibility.
const uint16 _object_is_not_cut_by_liquids = 0x0080;
const uint16 _object_is_tiny = 0x0100;
const uint16 _object_is_enlarged = 0x0200;

// Low-level shape flag: a parasite is drawn after its host.
const uint16 _SHAPE_PARASITE_AFTER_HOST_BIT = 0x2000;

#endif
