// The frame driver: projection constants, view effects, the camera nudged off
// a vertex, transfer modes, weapons placed on screen, and what a terminal or
// the overhead map leave undrawn.
#include <gtest/gtest.h>

#include "Rasterizer.h"
#include "ViewControl.h"
#include "render.h"
#include "stage_maps.h"
#include "shapes.h"
#include "world_fixtures.h"

using namespace viewfx;

namespace {

// Checks the per-frame view calculations against tables of hand-worked numbers, one row per case.
// Most tests start from the zeroed view built here, with a reference width of twice the height,
// unit scales and -1 for the effect. prepare_view_frame then derives the projection constants,
// which the view effects and the edge calculations build on, so it has to run before them. The
// weapon placement and transfer mode tests need no prepared frame: they pass their inputs directly
// and look at the values written back.
world_view_state sized_view(int16 width, int16 height, float field_of_view)
{
  world_view_state view = world_view_state();
  view.field_of_view = view.target_field_of_view = field_of_view;
  view.screen_width = width;
  view.screen_height = height;
  view.reference_width = int16(2 * height);
  view.horizontal_scale = view.vertical_scale = 1;
  view.effect = -1;
  return view;
}

} // namespace

TEST(ViewProjection, ConstantsFollowTheFieldOfViewAndTheViewSize)
{
  // The expected numbers hold just for the setting in which the angle does not fix the horizontal
  // view, so the test stops here otherwise.
  ASSERT_FALSE(fov_fixes_horizontal());
  struct row {
    int16 width, height;
    float field_of_view;
    // Angles count 512 to a full turn. The expected cones lie one unit past the truncated angle:
    // 90 degrees is 128 units and gives 129, 80 degrees is 113.8 and gives 114.
    int16 cone, world_to_screen, vertical_cone;
  };
  // With the configured angle fixing a view twice as wide as high, a 320x160
  // view keeps the half angle of 40 degrees; a 320x240 one narrows it to 25.37.
  const row rows[] = {
      {320, 160, 80, 114, 191, 65},
      {320, 240, 80, 73, 337, 56},
      {160, 80, 90, 129, 80, 76},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.width << "x" << r.height << " at " << r.field_of_view);
    world_view_state view = sized_view(r.width, r.height, r.field_of_view);
    // A yaw other than zero shows that landscape_yaw is yaw minus cone and is not wrapped: 100 -
    // 114 stays -14.
    view.yaw = 100;
    prepare_view_frame(&view);
    EXPECT_EQ(r.width / 2, view.half_screen_width);
    EXPECT_EQ(r.height / 2, view.half_screen_height);
    EXPECT_EQ(r.cone, view.cone_angle);
    EXPECT_EQ(100 - r.cone, view.landscape_yaw);
    // The scale is half the width over the tangent of the half angle: 160 / tan(40) = 190.7,
    // rounded to 191.
    EXPECT_EQ(r.world_to_screen, view.world_to_screen_x);
    EXPECT_EQ(r.world_to_screen, view.world_to_screen_y);
    EXPECT_EQ(r.world_to_screen, view.normal_world_to_screen_x);
    EXPECT_EQ(r.vertical_cone, view.vertical_cone_angle);
    EXPECT_EQ(r.world_to_screen, view.left_edge.x);
    EXPECT_EQ(-r.width / 2, view.left_edge.y);
    EXPECT_EQ(-r.world_to_screen, view.right_edge.x);
  }
}

TEST(ViewProjection, AZeroFieldOfViewStillGivesFiniteConstants)
{
  // Half the width divided by the tangent of a zero angle has no finite value, so the angle cannot
  // be used as it stands.
  world_view_state view = sized_view(320, 160, 0);
  prepare_view_frame(&view);
  EXPECT_GT(view.world_to_screen_x, 0);
  EXPECT_EQ(view.world_to_screen_x, view.world_to_screen_y);
}

// The constants are kept from one frame to the next while nothing they come
// from changes: each input changed alone, and changed back, gives the
// constants of its own view (worked out with Python's math module).
TEST(ViewProjection, EachInputChangedAndBackGivesItsOwnConstants)
{
  struct row {
    const char* change;
    int16 width, height, reference_width, horizontal_scale, vertical_scale;
    float field_of_view;
    int16 cone, world_to_screen_x, world_to_screen_y, vertical_cone;
  };
  const row base = {"none", 320, 160, 320, 1, 1, 80, 114, 191, 191, 65};
  // The cones fit a half angle of asin(sin(40) * width / reference_width): 320 / 480 gives 25.37
  // degrees and 320 / 640 gives 18.75. A scale divides its own axis alone, and doubling the
  // vertical one widens the vertical cone from 65 to 114.
  const row changes[] = {
      {"field of view", 320, 160, 320, 1, 1, 90, 129, 160, 160, 76},
      {"view size", 320, 240, 480, 1, 1, 80, 73, 337, 337, 56},
      {"reference width", 320, 160, 640, 1, 1, 80, 54, 471, 471, 28},
      {"horizontal scale", 320, 160, 320, 2, 1, 80, 114, 95, 191, 65},
      {"vertical scale", 320, 160, 320, 1, 2, 80, 114, 191, 95, 114},
  };
  for (const row& change : changes) {
    // Going back to the base after each change exposes a constant left over from the changed view.
    for (const row* r : {&change, &base}) {
      SCOPED_TRACE(testing::Message() << change.change << (r == &base ? ", back" : ""));
      world_view_state view = sized_view(r->width, r->height, r->field_of_view);
      // Overrides the width sized_view derived from the height, so that it can vary while the view
      // size stays the same.
      view.reference_width = r->reference_width;
      view.horizontal_scale = r->horizontal_scale;
      view.vertical_scale = r->vertical_scale;
      prepare_view_frame(&view);
      EXPECT_EQ(r->cone, view.cone_angle);
      EXPECT_EQ(r->world_to_screen_x, view.world_to_screen_x);
      EXPECT_EQ(r->world_to_screen_x, view.normal_world_to_screen_x);
      EXPECT_EQ(r->world_to_screen_y, view.world_to_screen_y);
      EXPECT_EQ(r->world_to_screen_y, view.normal_world_to_screen_y);
      EXPECT_EQ(r->vertical_cone, view.vertical_cone_angle);
      EXPECT_EQ(r->height / 2, view.half_screen_height);
      EXPECT_EQ(-r->width / 2, view.right_edge.y);
    }
  }
}

TEST(ViewEffects, FoldsRelaxOverFifteenTicksAndTheJoltEndsAfterThirty)
{
  world_map_builder map;
  const int16 room = install_closed_room(map);
  world_view_state view = sized_view(320, 160, 80);
  view.origin_polygon_index = room;
  view.origin = point3d(512, 512, 512);
  prepare_view_frame(&view);
  // The unfolded constants, read before an effect touches the view. The rows share one view, so a
  // fold worked out from already folded values would miss the later expectations.
  const int32 n = view.normal_world_to_screen_x, m = view.normal_world_to_screen_y;
  struct row {
    int16 effect, phase;
    int32 x, y;
    int16 effect_after;
  };
  // With n = m = 191, a fold in begins at x = 191 + 764 = 955 and y = 191 - 159 = 32. A fold out
  // at tick 5 gives 191 + 254 = 445 and 191 - 53 = 138. The divisions truncate, so the order of
  // multiplying and dividing matters.
  const row rows[] = {
      {_render_effect_fold_in, 0, n + 4 * 15 * n / 15, m - 15 * m / 18, _render_effect_fold_in},
      {_render_effect_fold_in, 15, n, m, _render_effect_fold_in}, // the last tick still applies it
      {_render_effect_fold_in, 16, n, m, _render_effect_none},
      {_render_effect_fold_out, 0, n, m, _render_effect_fold_out},
      {_render_effect_fold_out, 5, n + 4 * 5 * n / 15, m - 5 * m / 18, _render_effect_fold_out},
      {_render_effect_camera_jolt, 30, n, m, _render_effect_camera_jolt},
      {_render_effect_camera_jolt, 31, n, m, _render_effect_none},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << "effect " << r.effect << " at tick " << r.phase);
    begin_view_effect(&view, r.effect);
    EXPECT_EQ(-1, view.effect_phase);
    // One tick before the phase wanted (a just-begun effect starts at 0).
    view.effect_phase = int16(r.phase == 0 ? -1 : r.phase - 1);
    view.ticks_elapsed = 1;
    update_view_effect(&view);
    // The effect is cleared one tick past its length, at 16 or 31, and the normal constants are
    // back in that same update.
    EXPECT_EQ(r.effect_after, view.effect);
    EXPECT_EQ(r.x, view.world_to_screen_x);
    EXPECT_EQ(r.y, view.world_to_screen_y);
  }
}

TEST(ViewEffects, TheJoltShakesTheCameraOnlyInsideItsPolygon)
{
  world_map_builder map;
  const int16 room = install_closed_room(map);
  world_view_state view = sized_view(320, 160, 80);
  view.origin_polygon_index = room;
  prepare_view_frame(&view);
  struct row {
    world_coord3d origin, moved;
  };
  // The room spans 0 to 1024, so x = 1000 + 42 = 1042 falls outside. The whole move is then
  // dropped, y and z included.
  const row rows[] = {
      {point3d(512, 512, 512), point3d(512 + 42, 512 + 42, 512 + 42)}, // a = 85 at the start
      {point3d(1000, 512, 512), point3d(1000, 512, 512)},              // would leave the room
  };
  for (const row& r : rows) {
    // The update writes the shaken position into the origin, so it is set afresh for each row.
    view.origin = r.origin;
    begin_view_effect(&view, _render_effect_camera_jolt);
    view.ticks_elapsed = 1;
    update_view_effect(&view);
    EXPECT_EQ(r.moved.x, view.origin.x);
    EXPECT_EQ(r.moved.y, view.origin.y);
    EXPECT_EQ(r.moved.z, view.origin.z);
  }
}

TEST(ViewCamera, ACameraOnAVertexMovesOneUnitIntoItsPolygon)
{
  world_map_builder map;
  const int16 room = install_closed_room(map);
  struct row {
    world_distance x, y, moved_x, moved_y;
  };
  // Both coordinates step towards the inside, so (1024, 0) becomes (1023, 1).
  const row rows[] = {
      {0, 0, 1, 1}, {1024, 0, 1023, 1}, {1024, 1024, 1023, 1023}, {0, 1024, 1, 1023},
      {512, 0, 512, 0}, // on an edge, not a vertex: stays
  };
  for (const row& r : rows) {
    world_view_state view = test_view(point3d(r.x, r.y, 512), room, 0);
    nudge_camera_off_vertex(&view);
    EXPECT_EQ(r.moved_x, view.origin.x) << r.x << "," << r.y;
    EXPECT_EQ(r.moved_y, view.origin.y) << r.x << "," << r.y;
  }
}

TEST(ViewCamera, EdgesFollowTheYawAndThePitch)
{
  // The expectations below read the sine and cosine tables directly, so these must be filled
  // first.
  build_trig_tables();
  world_view_state view = sized_view(320, 160, 80);
  view.yaw = 0;
  view.pitch = 32; // a sixteenth of a turn up
  prepare_view_frame(&view);
  update_view_edges(&view);
  // The shift is the vertical scale times the tangent of the pitch: 191 * tan(22.5 degrees) is
  // about 79 rows.
  EXPECT_EQ(int32(view.world_to_screen_y) * sine_table[32] / cosine_table[32], view.pitch_shift);
  // The left edge points at yaw minus cone, wrapped into the table: (512 - 114) & 511 = 398. The
  // right edge uses yaw plus cone, 114, and needs no wrapping.
  EXPECT_EQ(cosine_table[(512 - view.cone_angle) & 511], view.left_edge_direction.x);
  EXPECT_EQ(sine_table[(512 - view.cone_angle) & 511], view.left_edge_direction.y);
  EXPECT_EQ(cosine_table[view.cone_angle], view.right_edge_direction.x);
  EXPECT_EQ(-view.world_to_screen_y, view.top_edge.x);
  // 80 is half the view's height. The pitch shift pushes the top edge further out, to about -159,
  // and brings the bottom one close to the middle, about -1.
  EXPECT_EQ(-(80 + view.pitch_shift), view.top_edge.y);
  EXPECT_EQ(view.world_to_screen_y, view.bottom_edge.x);
  EXPECT_EQ(view.pitch_shift - 80, view.bottom_edge.y);
}

TEST(WeaponPlacement, EachModePlacesTheAxis)
{
  struct row {
    int16 mode;
    // A 16.16 fixed-point fraction of the way in: 0x10000 is 1 and 0x8000 is a half.
    _fixed position;
    bool flip;
    // The inputs are world units and the outputs pixels; at scale 160 the 1024 units span 160
    // pixels.
    int16 low, high, low_out, high_out;
  };
  // Scale 160 (the view's height), extent 320; a shape 1024 units wide.
  const row rows[] = {
      {0, 0x10000, false, -512, 512, 0, 160},      // fully slid in from the low edge
      {0, 0x8000, false, -512, 512, -80, 80},      // half way
      {1, 0x8000, false, -512, 512, 80, 240},      // centred on its origin
      {1, 0x8000, true, -256, 512, 80, 200},       // flipped: (-512, 256)
      {2, 0x10000, false, -512, 512, 160, 320},    // from the high edge
      {2, 0, false, -512, 512, 320, 480},          // not yet in
  };
  for (const row& r : rows) {
    int16 low = 0, high = 0;
    // Mode 1 puts the origin at position times extent, 0.5 * 320 = 160. The flipped shape reaches
    // from 160 - 80 = 80 to 160 + 40 = 200, because flipping swaps and negates its two ends.
    position_sprite_axis(160, 320, r.mode, r.position, r.flip, r.low, r.high, low, high);
    EXPECT_EQ(r.low_out, low) << "mode " << r.mode << " at " << r.position;
    EXPECT_EQ(r.high_out, high) << "mode " << r.mode << " at " << r.position;
  }
}

TEST(TransferModes, RectanglesTakeTheRasterizersModes)
{
  world_view_state view = sized_view(320, 160, 80);
  // The static rows below are stated for the static effect switched on.
  ASSERT_TRUE(static_effect_setting());
  struct row {
    int16 shading_mode, world_mode;
    _fixed phase;
    int16 mode, data;
  };
  // Transfer data is 16 bits wide, so 0x8000 is compared as a negative number. In mode 14 the data
  // is half the phase, 0x8000 giving 0x4000; mode 13 runs the other way, 0x8000 - 0x4000 / 2 =
  // 0x6000. For mode 12 the phase shifted right by 7 is the sine table index, here 64.
  const row rows[] = {
      {0, 2, 0, _tinted_transfer, 15},
      {0, 3, 0, _tinted_transfer, 24},
      {1, 3, 0, _textured_transfer, 0}, // infravision draws the invisible textured
      {0, 7, 0, _static_transfer, 0},
      {0, 8, 0, _static_transfer, int16(0x8000)},
      {0, 11, 0x1234, _static_transfer, 0x1234},
      {0, 12, 64 << 7, _static_transfer, int16(sine_table[64] * 24 + 0x8000)},
      {0, 14, 0x8000, _static_transfer, 0x4000},
      {0, 13, 0x4000, _static_transfer, 0x6000},
      {0, 0, 0, _textured_transfer, 0},
      {0, 9, 0, _textured_transfer, 0},
      {0, 15, 0, _textured_transfer, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << "world mode " << r.world_mode << " shading " << r.shading_mode);
    view.shading_mode = r.shading_mode;
    // A fresh rectangle for each row, since a fold changes x0 and x1 as well as the mode.
    textured_rectangle rectangle = textured_rectangle();
    rectangle.x0 = 100;
    rectangle.x1 = 201;
    rectangle.xc = 150;
    instantiate_rectangle_transfer_mode(&view, &rectangle, r.world_mode, r.phase);
    EXPECT_EQ(r.mode, rectangle.transfer_mode);
    EXPECT_EQ(r.data, rectangle.transfer_data);
    if (r.mode == _tinted_transfer) {
      EXPECT_EQ(global_shading_table(), rectangle.shading_tables);
    }
  }
}

TEST(TransferModes, AFoldNarrowsTheSpriteTowardsItsCentre)
{
  world_view_state view = sized_view(320, 160, 80);
  textured_rectangle rectangle = textured_rectangle();
  rectangle.x0 = 100;
  rectangle.x1 = 201;
  rectangle.xc = 150;
  instantiate_rectangle_transfer_mode(&view, &rectangle, 14, 0x8000); // half way out
  // The left side has 150 - 100 - 1 = 49 columns to give and the right 201 - 150 - 1 = 50. Half of
  // each moves the edges to 124 and 176, so the centre column stays covered.
  EXPECT_EQ(100 + (49 * 0x8000 >> 16), rectangle.x0);
  EXPECT_EQ(201 - (50 * 0x8000 >> 16), rectangle.x1);
}

TEST(TransferModes, SurfacesWobbleSlideAndWander)
{
  world_view_state view = sized_view(320, 160, 80);
  struct row {
    int16 world_mode;
    bool horizontal;
    uint32 tick;
    int32 dx, dy, dz;
    int16 mode;
  };
  // The wobble climbs one unit a tick from -16 to 16 at tick 32, then falls: tick 20 gives 4 and
  // tick 40 gives 8. Slides move 4 or 8 units a tick, and the mask wraps them at 1024: 1200 &
  // 0x3FC = 176.
  const row rows[] = {
      {4, true, 0, 0, 0, -16, _textured_transfer},    // the wave's bottom
      {4, true, 40, 0, 0, 8, _textured_transfer},     // past its top: 48 - 40
      {4, false, 20, 4, 0, 0, _textured_transfer},    // along a wall of vector (1024, 0)
      {15, true, 10, 40, 0, 0, _textured_transfer},
      {16, true, 10, 80, 0, 0, _textured_transfer},
      {17, true, 300, 0, (4 * 300) & 0x3FC, 0, _textured_transfer},
      {15, false, 10, 40, 0, 0, _textured_transfer},  // a wall slides along itself
      {17, false, 10, 0, 0, -40, _textured_transfer}, // and up
      {9, true, 0, 0, 0, 0, _big_landscaped_transfer},
      {10, true, 0, 0, 0, 0, _solid_transfer},
      {7, true, 0, 0, 0, 0, _static_transfer},
      {21, true, 0, 0, 0, 0, _textured_transfer},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << "world mode " << r.world_mode << " at tick " << r.tick);
    view.tick_count = r.tick;
    // Starting from a zeroed origin, the values read back are the displacement itself.
    textured_polygon polygon = textured_polygon();
    // Gives a wall its direction, along x, so a shift along the wall appears in origin_x.
    polygon.vector_x = 1024;
    instantiate_polygon_transfer_mode(&view, &polygon, r.world_mode, r.horizontal);
    EXPECT_EQ(r.mode, polygon.transfer_mode);
    EXPECT_EQ(r.dx, polygon.origin_x);
    EXPECT_EQ(r.dy, polygon.origin_y);
    EXPECT_EQ(r.dz, polygon.origin_z);
  }
}
