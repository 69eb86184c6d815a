// The chase camera on small hand-made maps: its offsets from the eye, the
// spring, the trace that keeps it inside the map, and who may use it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ChaseCam.h"
#include "map.h"
#include "player.h"
#include "preferences.h"
#include "world_fixtures.h"

namespace {

struct camera_view {
  world_coord3d position;
  int16 polygon_index;
  angle yaw, pitch;
};

class ChaseCam : public ::testing::Test {
protected:
  void SetUp() override
  {
    kept = *get_chase_cam_settings();
    kept_player = current_player;
    viewer = player_data();
    current_player = &viewer;
    set_camera(0, 0, 0);
  }
  void TearDown() override
  {
    chase_cam_set_on(false);
    *get_chase_cam_settings() = kept;
    current_player = kept_player;
  }

  // The preference's offsets, flags, damping 0.5 and spring 0.
  void set_camera(int16 behind, int16 upward, int16 rightward, int16 flags = 0)
  {
    chase_cam_data* s = get_chase_cam_settings();
    s->behind = behind;
    s->upward = upward;
    s->rightward = rightward;
    s->flags = flags;
    s->damping = 0.5f;
    s->spring = 0.0f;
  }

  void place_eye(world_distance x, world_distance y, world_distance z, int16 polygon_index, angle facing = 0,
                 angle elevation = 0)
  {
    viewer.camera_location = point3d(x, y, z);
    viewer.camera_polygon_index = polygon_index;
    viewer.facing = facing;
    viewer.elevation = elevation;
  }

  // Switched on and placed afresh by one tick.
  camera_view placed()
  {
    EXPECT_TRUE(chase_cam_set_on(true));
    EXPECT_TRUE(chase_cam_request_reset());
    return ticked();
  }

  camera_view ticked()
  {
    chase_cam_tick();
    camera_view v = {{0, 0, 0}, NONE, 0, 0};
    EXPECT_TRUE(chase_cam_where(v.position, v.polygon_index, v.yaw, v.pitch));
    return v;
  }

  player_data viewer;
  player_data* kept_player = nullptr;
  chase_cam_data kept;
};

#define EXPECT_AT(px, py, pz, view)                                                                                \
  do {                                                                                                             \
    const camera_view seen_ = (view);                                                                              \
    EXPECT_EQ(px, seen_.position.x);                                                                               \
    EXPECT_EQ(py, seen_.position.y);                                                                               \
    EXPECT_EQ(pz, seen_.position.z);                                                                               \
  } while (0)

// One room, 0..2048 by 0..1024, floor 0 and ceiling 1024.
int16 one_room()
{
  world_map_builder map;
  const int16 room = map.add_rectangle(0, 0, 2048, 1024);
  map.install();
  return room;
}

} // namespace

TEST(ChaseCamSpring, AtRestAtZeroItFollowsAnIdealOfAHundred)
{
  // x = x0 + 2d(x1 - x0) - (d^2 + s)(x2 - x0), rounded half away from zero.
  int16 second = 0, first = 0;
  std::vector<int> seen;
  for (int i = 0; i < 8; ++i) {
    const int16 next = chase_cam_spring(0.5f, 0.0f, 100, first, second);
    second = first;
    first = next;
    seen.push_back(next);
  }
  EXPECT_EQ((std::vector<int>{25, 50, 69, 82, 90, 95, 98, 99}), seen);
}

TEST(ChaseCamSpring, RoundingAndTheEdgesOfSixteenBits)
{
  const struct {
    float damping, spring;
    int16 ideal, previous, second;
    int16 result;
  } cases[] = {
      {0.25f, 0.0f, 0, 5, 0, 3},       // 2.5
      {0.25f, 0.0f, 0, -5, 0, -3},     // -2.5
      {0.25f, 0.0f, 0, 3, 0, 2},       // 1.5
      {0.25f, 0.0f, 0, 1, 0, 1},       // 0.5
      {0.25f, 0.0f, 0, -1, 0, -1},     // -0.5
      {0.0f, 0.0f, 1234, -900, 77, 1234},
      {0.5f, 0.25f, 0, 0, 100, -50},   // spring pulls back past the ideal
      // From a damaged preferences file: held at the edges of 16 bits, or
      // at the ideal when the factors overflow into no number at all.
      {1e5f, 0.0f, 0, 1, 0, 32767},
      {1e5f, 0.0f, 0, -1, 0, -32768},
      {1e30f, 0.0f, 7, 8, 7, 7},
      {1.0f, 0.0f, 32767, -32768, 32767, -32768},
      {1.0f, 0.0f, -32768, 32767, -32768, 32767},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.damping) + " " + std::to_string(c.ideal) + " " + std::to_string(c.previous) +
                 " " + std::to_string(c.second));
    EXPECT_EQ(c.result, chase_cam_spring(c.damping, c.spring, c.ideal, c.previous, c.second));
  }
}

TEST_F(ChaseCam, OffsetsBehindUpAndToTheRightOfTheFacing)
{
  const int16 room = one_room();
  const struct {
    angle facing;
    int16 behind, upward, rightward;
    world_distance x, y, z;
  } cases[] = {
      {0, 100, 50, 30, 900, 530, 562},   // facing +x: right is +y
      {0, 100, 50, -30, 900, 470, 562},  // a negative offset is to the left
      {128, 100, 0, 30, 970, 400, 512},  // facing +y: right is -x
      {256, -200, -100, 0, 800, 500, 412}, // a negative distance behind is in front
      {384, 0, 0, 0, 1000, 500, 512},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.facing) + " " + std::to_string(c.rightward));
    set_camera(c.behind, c.upward, c.rightward);
    place_eye(1000, 500, 512, room, c.facing);
    const camera_view v = placed();
    EXPECT_AT(c.x, c.y, c.z, v);
    EXPECT_EQ(room, v.polygon_index);
    EXPECT_EQ(c.facing, v.yaw);
    EXPECT_EQ(0, v.pitch);
  }
  // Looking up, the camera goes down behind the eye; its pitch is the eye's.
  set_camera(100, 0, 0);
  place_eye(1000, 500, 512, room, 0, 32);
  const camera_view up = placed();
  EXPECT_LT(up.position.z, 512);
  EXPECT_GT(up.position.x, 900);
  EXPECT_EQ(32, up.pitch);
}

TEST_F(ChaseCam, SwappingSidesChangesThePreference)
{
  const int16 room = one_room();
  set_camera(0, 0, -30);
  place_eye(1000, 500, 512, room);
  EXPECT_EQ(470, placed().position.y) << "left of the player";
  chase_cam_swap_side();
  EXPECT_EQ(30, get_chase_cam_settings()->rightward);
  ASSERT_TRUE(chase_cam_request_reset());
  EXPECT_EQ(530, ticked().position.y);
  // Off, the side stays.
  chase_cam_set_on(false);
  chase_cam_swap_side();
  EXPECT_EQ(30, get_chase_cam_settings()->rightward);
}

TEST_F(ChaseCam, TheSpringLagsBehindTheEyeUntilAResetPlacesItAtOnce)
{
  const int16 room = one_room();
  place_eye(1000, 500, 512, room);
  EXPECT_AT(1000, 500, 512, placed());
  place_eye(1100, 500, 512, room);
  std::vector<int> xs;
  for (int i = 0; i < 5; ++i)
    xs.push_back(ticked().position.x);
  EXPECT_EQ((std::vector<int>{1025, 1050, 1069, 1082, 1090}), xs);
  // A reset: the next tick is at the eye, the one after stays there.
  ASSERT_TRUE(chase_cam_request_reset());
  EXPECT_AT(1100, 500, 512, ticked());
  EXPECT_AT(1100, 500, 512, ticked());
}

TEST_F(ChaseCam, FloorsCeilingsAndTheMapsEdgeStopIt)
{
  const int16 room = one_room();
  const struct {
    const char* name;
    int16 behind, upward;
    world_distance x, y, z;
  } cases[] = {
      {"through the ceiling", 0, 2000, 256, 512, 1024},
      {"through the floor", 0, -1000, 256, 512, 0},
      {"through the floor, behind", 512, -2048, 128, 512, 0},
      {"through the wall", 512, 0, 0, 512, 512},
      // It would reach the floor only beyond the wall: the wall stops it,
      // halfway down to where it was heading.
      {"into the floor beyond the wall", 512, -768, 0, 512, 128},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    set_camera(c.behind, c.upward, 0);
    place_eye(256, 512, 512, room);
    const camera_view v = placed();
    EXPECT_AT(c.x, c.y, c.z, v);
    EXPECT_EQ(room, v.polygon_index);
    // Held there, the spring keeps it where it stopped.
    EXPECT_AT(c.x, c.y, c.z, ticked());
    EXPECT_AT(c.x, c.y, c.z, ticked());
  }
}

TEST_F(ChaseCam, BehindAWallItStopsInThePlayersSpaceUnlessItIsFree)
{
  // Room a (0..1024) and, beyond its wall at x = 0, a room b that does not
  // touch it.
  world_map_builder map;
  const int16 a = map.add_rectangle(0, 0, 1024, 1024);
  map.add_rectangle(-1024, 0, -16, 1024);
  map.install();

  set_camera(512, 0, 0);
  place_eye(256, 512, 512, a);
  camera_view v = placed();
  EXPECT_AT(0, 512, 512, v);
  EXPECT_EQ(a, v.polygon_index);

  // Free, it goes through; its polygon stops at the last one reached.
  set_camera(512, 0, 0, CHASE_CAM_FREE);
  v = placed();
  EXPECT_AT(-256, 512, 512, v);
  EXPECT_EQ(a, v.polygon_index);

  // Without the wall it walks on into b, free or not.
  world_map_builder open;
  const int16 a2 = open.add_rectangle(0, 0, 1024, 1024);
  const int16 b2 = open.add_rectangle(-1024, 0, 0, 1024);
  open.install();
  for (int16 flags : {int16(0), CHASE_CAM_FREE}) {
    SCOPED_TRACE(flags);
    set_camera(512, 0, 0, flags);
    place_eye(256, 512, 512, a2);
    v = placed();
    EXPECT_AT(-256, 512, 512, v);
    EXPECT_EQ(b2, v.polygon_index);
  }
}

TEST_F(ChaseCam, AnOpeningTooHighOrTooLowStopsIt)
{
  const struct {
    const char* name;
    world_distance floor, ceiling;
    bool passes;
  } cases[] = {
      {"open", 0, 1024, true},
      {"floor above the camera", 600, 1024, false},
      {"floor at the camera's height", 512, 1024, false},
      {"ceiling below the camera", -512, 400, false},
      {"ceiling at the camera's height", 0, 512, false},
      {"just room for it", 511, 513, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    world_map_builder map;
    const int16 a = map.add_rectangle(0, 0, 1024, 1024);
    const int16 b = map.add_rectangle(-1024, 0, 0, 1024, c.floor, c.ceiling);
    map.install();
    set_camera(512, 0, 0);
    place_eye(256, 512, 512, a);
    const camera_view v = placed();
    if (c.passes) {
      EXPECT_AT(-256, 512, 512, v);
      EXPECT_EQ(b, v.polygon_index);
    } else {
      EXPECT_AT(0, 512, 512, v);
      EXPECT_EQ(a, v.polygon_index);
    }
  }
}

TEST_F(ChaseCam, AtTheFarEdgeOfTheMapItDoesNotWrapToTheOtherSide)
{
  world_map_builder map;
  const int16 room = map.add_rectangle(31000, 0, 32767, 1024);
  map.install();
  // Facing -x at 32000, 1000 behind is past 32767: in 16 bits, -32536.
  for (int16 flags : {int16(0), CHASE_CAM_FREE}) {
    SCOPED_TRACE(flags);
    set_camera(1000, 0, 0, flags);
    place_eye(32000, 512, 512, room, 256);
    const camera_view v = placed();
    EXPECT_AT(32767, 512, 512, v);
    EXPECT_EQ(room, v.polygon_index);
  }
  // And the other way round.
  world_map_builder west;
  const int16 far_west = west.add_rectangle(-32768, 0, -31000, 1024);
  west.install();
  set_camera(1000, 0, 0, CHASE_CAM_FREE);
  place_eye(-32000, 512, 512, far_west, 0);
  EXPECT_AT(-32768, 512, 512, placed());
}

TEST_F(ChaseCam, AnEyeOutsideEveryPolygonLeavesTheCameraUntraced)
{
  one_room();
  set_camera(500, 0, 0);
  for (int16 polygon : {int16(NONE), int16(1), int16(0x7FFF)}) {
    SCOPED_TRACE(polygon);
    place_eye(200, 512, 512, polygon);
    const camera_view v = placed();
    EXPECT_AT(-300, 512, 512, v);
    EXPECT_EQ(polygon, v.polygon_index);
  }
}

TEST_F(ChaseCam, ThePreferenceAndTheGameDecideWhetherItMayBeUsed)
{
  const int16 room = one_room();
  place_eye(1000, 500, 512, room);

  // Forbidden by the preference: nothing switches it on, and it never moves.
  set_camera(100, 0, 0, CHASE_CAM_FORBIDDEN);
  EXPECT_FALSE(chase_cam_allowed());
  EXPECT_FALSE(chase_cam_set_on(true));
  EXPECT_FALSE(chase_cam_on());
  EXPECT_FALSE(chase_cam_request_reset());
  chase_cam_start_level();
  EXPECT_FALSE(chase_cam_on());
  chase_cam_swap_side();
  chase_cam_tick();
  world_coord3d where = {0, 0, 0};
  int16 polygon = 0;
  angle yaw = 0, pitch = 0;
  EXPECT_FALSE(chase_cam_where(where, polygon, yaw, pitch));

  // Allowed, off: no reset to ask for, nothing to show.
  set_camera(100, 0, 0);
  EXPECT_TRUE(chase_cam_allowed());
  EXPECT_FALSE(chase_cam_set_on(false));
  EXPECT_FALSE(chase_cam_request_reset());
  EXPECT_FALSE(chase_cam_where(where, polygon, yaw, pitch));
  EXPECT_TRUE(chase_cam_set_on(true));
  EXPECT_TRUE(chase_cam_on());

  // A network game without the chase-camera option: off whatever the
  // switch says, and it cannot be switched.
  dynamic_world->player_count = 2;
  dynamic_world->game_information.cheat_flags = 0;
  EXPECT_FALSE(chase_cam_on());
  EXPECT_FALSE(chase_cam_set_on(true));
  EXPECT_FALSE(chase_cam_where(where, polygon, yaw, pitch));
  dynamic_world->game_information.cheat_flags = _allow_behindview;
  EXPECT_TRUE(chase_cam_on());
  dynamic_world->player_count = 0;
  dynamic_world->game_information.cheat_flags = 0;
}

TEST_F(ChaseCam, ALevelStartsWithItOnOrOffAsThePreferenceSays)
{
  const int16 room = one_room();
  set_camera(100, 0, 0, CHASE_CAM_ON_AT_START);
  place_eye(1000, 500, 512, room);
  chase_cam_set_on(false);
  chase_cam_start_level();
  EXPECT_TRUE(chase_cam_on());
  ASSERT_TRUE(chase_cam_request_reset());
  EXPECT_AT(900, 500, 512, ticked());

  // On already, a new level resets it: its first tick is at the ideal point,
  // not on the spring's way there.
  place_eye(2000 - 48, 800, 512, room);
  chase_cam_start_level();
  EXPECT_AT(1852, 800, 512, ticked());

  set_camera(100, 0, 0);
  chase_cam_start_level();
  EXPECT_FALSE(chase_cam_on());
}
