// The visibility tree: which polygons the camera can see and through which
// openings.  Rays go from the camera along the view's edges and toward every
// vertex of every polygon found visible; each ray path is a branch of a tree
// of nodes, one node per polygon per path, and the lines and vertices that
// narrow the view along a path become clip records of the nodes.
//
// Everything is kept in growable arrays and refers to other entries by
// index, so growing an array never leaves a link dangling.
#ifndef CORVANE_RENDERVISTREE_H
#define CORVANE_RENDERVISTREE_H

#include <vector>

#include "cstypes.h"
#include "render.h"
#include "world.h"

// Render flag bits (one word per map index, shared by the endpoint, line,
// side and polygon of that index).
enum : uint16 {
  _polygon_is_visible = 0x0001,
  _endpoint_has_been_visited = 0x0002,
  _side_is_visible = 0x0008,
  _line_has_clip_data = 0x0010,
  _endpoint_has_been_transformed = 0x0040
};

#define TEST_RENDER_FLAG(index, flag) ((render_flags[size_t(index)] & (flag)) != 0)
#define SET_RENDER_FLAG(index, flag) (render_flags[size_t(index)] = uint16(render_flags[size_t(index)] | (flag)))

// Clip flags: results of the ray walk and flags of the clip records.
enum : uint16 {
  _clip_left = 0x0001,
  _clip_right = 0x0002,
  _clip_up = 0x0004,   // a ceiling edge clips the top
  _clip_down = 0x0008, // a floor edge clips the bottom
  _split_ray = 0x8000  // the ray hit a vertex and goes on to both sides
};

const int MAXIMUM_CLIPPING_ENDPOINTS_PER_NODE = 4;
const int MAXIMUM_CLIPPING_LINES_PER_NODE = 6;
// Clip records are named by 16-bit indexes.
const size_t MAXIMUM_CLIP_RECORDS = 32767;

// An edge in view space through the camera: i is the depth component, j the
// lateral one (vertical edges) or the height (horizontal edges).
struct clip_vector {
  int32 i, j;
};

// One vertical clipping edge.
struct endpoint_clip {
  uint16 flags; // exactly one of _clip_left and _clip_right
  int16 x;      // screen column, 0..screen_width
  clip_vector vector; // the endpoint in view space; negated for _clip_right
};

// One opening under a ceiling edge and above a floor edge.
struct line_clip {
  uint16 flags;  // a subset of _clip_up | _clip_down; 0 when the line does not clip
  int16 x0, x1;  // columns covered, [x0, x1)
  clip_vector top_vector;    // (-depth, -height difference) of the ceiling edge
  clip_vector bottom_vector; // (depth, height difference) of the floor edge
  int16 top_y;    // first visible row below the ceiling edge
  int16 bottom_y; // row at which the floor edge begins
};

// A screen region through which a sorted polygon shows; kept in the tree
// builder's array, chained per polygon through next.
struct clipping_window {
  clip_vector left, right, top, bottom;
  int16 x0, x1; // x0 < x1
  int16 top_y, bottom_y;
  int32 next; // the polygon's next window, NONE at the end
};

// One polygon reached along one ray path.  Links are node indexes, NONE for
// none.
struct visibility_node {
  int16 polygon_index;
  int16 clipping_endpoint_count;
  int16 clipping_endpoints[MAXIMUM_CLIPPING_ENDPOINTS_PER_NODE]; // indexes of endpoint clips
  int16 clipping_line_count;
  int16 clipping_lines[MAXIMUM_CLIPPING_LINES_PER_NODE]; // indexes of line clips
  int32 parent;
  // The link that points at this node: the parent's children link, or the
  // previous sibling's siblings link.  NONE for the root.
  int32 reference_node;
  bool reference_is_sibling;
  int32 siblings; // the parent's next child
  int32 children; // the first child
  // A binary tree of all nodes keyed by polygon_index, rooted at the root
  // node; shared chains the further nodes of the same polygon.
  int32 greater, less, shared;
};

class RenderVisTree {
public:
  RenderVisTree();

  // Sizes the per-endpoint and per-line tables for a level.
  void resize(size_t endpoint_count, size_t line_count);

  // Builds the frame's tree from the view; the render flags must have been
  // cleared for the frame.
  void build_visibility_tree();

  // The steps of the build, open to tests.
  void cast_view_ray(const wide_point2d& direction, int16 clip_endpoint, int32 node_index, int16 bias);
  // polygon: in the polygon walked, out the next one or NONE.
  uint16 follow_ray_through_polygon(int16& polygon, const wide_point2d& direction, int16& clip_endpoint,
                                    int16& clip_line, int16 bias);
  uint16 ray_through_vertex(int16 polygon_index, int vertex, const wide_point2d& direction, uint16 clip_flags,
                            int16 bias, int16& next_polygon, int16& line, int16& side);
  void make_line_clip(int16 line_index, uint16 clip_flags);
  int16 make_endpoint_clip(int16 endpoint_index, uint16 clip_flags);
  void queue_visible_polygon(int16 polygon_index);
  // The node's child for the polygon, made (and put in the polygon-sort
  // tree) when it has none.
  int32 find_or_add_child(int32 node_index, int16 polygon_index);

  // The endpoint's position in the camera's frame (depth, lateral), without
  // storing it.
  wide_point2d view_point_of(int16 endpoint_index) const;

  world_view_state* view = nullptr;

  std::vector<visibility_node> nodes; // nodes[0] is the root
  std::vector<endpoint_clip> endpoint_clips; // 0 and 1: the view's left and right borders
  std::vector<line_clip> line_clips;         // 0: the view's top and bottom borders
  std::vector<clipping_window> clipping_windows;

  std::vector<int16> polygon_queue;
  size_t polygon_queue_size = 0;

  std::vector<int16> endpoint_columns;  // per endpoint, valid with _endpoint_has_been_transformed
  std::vector<int32> line_clip_indexes; // per line, valid with _line_has_clip_data

private:
  void transform_endpoint(int16 endpoint_index);
};

#endif
