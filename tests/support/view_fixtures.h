// Views and maps for the tests of the visibility tree, the polygon sort and
// the object placement.
//
//   world_map_builder map;                 // tests/support/world_fixtures.h
//   int16 a = map.add_rectangle(0, 0, 1024, 1024);
//   map.install();
//   open_joined_lines();                   // joined lines become see-through
//   world_view_state view = test_view(point3d(500, 530, 512), a, 0);
//   start_test_frame(view);                // sized, linked, flags cleared
//   render_visibility_tree.build_visibility_tree();
//
// The view is 320x160 with a field of view of 90 degrees: half a width of
// 160 pixels at unit depth, so world_to_screen_x = world_to_screen_y = 160
// and a point at depth d and lateral offset l lands in column
// 160 * l / d + 160 (integer division); a height h above the camera lands in
// row 80 - 160 * h / d.  The cone angle is 65 (64 units of half angle plus
// one, as the screen sets it), the pitch 0.
#ifndef CORVANE_TESTS_RENDERER_VIEW_FIXTURES_H
#define CORVANE_TESTS_RENDERER_VIEW_FIXTURES_H

#include <set>
#include <vector>

#include "render.h"
#include "render_buffers.h"
#include "shapes.h"
#include "world.h"
#include "world_fixtures.h"

namespace viewfx {

const int16 SCREEN_WIDTH = 320;
const int16 SCREEN_HEIGHT = 160;
const int16 SCALE = 160;
const angle CONE = 65;

world_view_state test_view(world_coord3d origin, int16 polygon, angle yaw);

// The world map builder leaves every line opaque: a line with two owners
// that was not made solid becomes see-through, and every endpoint whose
// lines are all see-through is marked so.
void open_joined_lines();

// What the frame driver does before the stages run: the buffers sized for
// the map now in the world, the stages linked and given the view, the
// render flags and the automap bits cleared.
void start_test_frame(world_view_state& view);

// The three stages in order on the current frame.
void build_and_sort();
void build_sort_and_place();

std::set<int16> visible_polygons();
// The polygons of SortedNodes, farthest first.
std::vector<int16> sorted_polygons();
// The clipping windows chained from first, as (x0, x1, top y, bottom y).
struct window_rows {
  int16 x0, x1, top_y, bottom_y;
  bool operator==(const window_rows& o) const
  {
    return x0 == o.x0 && x1 == o.x1 && top_y == o.top_y && bottom_y == o.bottom_y;
  }
};
std::vector<window_rows> windows_from(int32 first);
// The windows of a polygon's sorted node; empty when it is not listed.
std::vector<window_rows> windows_of_polygon(int16 polygon);

// A collection for sprites: one sequence of one view and one frame per
// low-level shape given, each frame with a bitmap of its own unless its
// bitmap index says otherwise.  Installed in the slot for the fixture's
// lifetime.
struct sprite_collection {
  sprite_collection(int16 slot, const std::vector<low_level_shape_record>& frames);
  ~sprite_collection();
  // The shape of frame i (its own sequence i).
  shape_ref shape(int16 frame) const { return shape_ref((slot_ << 8) | frame); }

private:
  int16 slot_;
};

low_level_shape_record sprite_frame(int16 left, int16 right, int16 top, int16 bottom, uint16 flags = 0,
                                    int16 key_x = 0, int16 key_y = 0);

} // namespace viewfx

std::ostream& operator<<(std::ostream& out, const viewfx::window_rows& w);

#endif
