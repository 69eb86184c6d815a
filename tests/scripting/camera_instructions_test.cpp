// The script's cameras and paths: built by instructions at level entry,
// stepped by the script's ticks, gliding along a path and handing the view
// back at its end; the frames only see where the camera stands
// (advance_script_camera), however often they are drawn.
#include <string>
#include <vector>

#include "log_capture.h"
#include "script_cameras.h"
#include "script_fixture.h"
#include "world_fixtures.h"
#include "world_services.h"

namespace {

// Four rooms of 1024 along +x, polygons 0 to 3.
class CameraInstructions : public ScriptTest {
protected:
  void SetUp() override
  {
    ScriptTest::SetUp();
    world_map_builder map;
    map.add_corridor(4, 0, 0, 1024, 1024);
    map.install();
  }

  // Loads the script and enters the level: its init procedure runs at once.
  static void enter(const std::string& script)
  {
    load(script);
    run_script_level_events(false);
  }
  struct frame {
    bool shown;
    scripted_view view;
  };
  // What a frame drawn now shows.
  static frame drawn()
  {
    frame f{};
    f.shown = advance_script_camera(f.view);
    return f;
  }
  // The next world tick of the script, then a frame drawn after it.
  static frame next_tick()
  {
    tick_at(dynamic_world->tick_count + 1);
    return drawn();
  }
  // Ticks until the camera hands the view back (at most limit).
  static int ticks_shown(int limit)
  {
    int n = 0;
    while (n < limit && next_tick().shown)
      ++n;
    return n;
  }
};

// The path's three points, a segment of 30 ticks between each two.
const char THREE_POINT_PATH[] = "_procedure init\n"
                                "Init_Cameras 2\n"
                                "Init_Paths 1\n"
                                "Select_Path 1\n"
                                "New_Path 1 3\n"
                                "Set_Path_Move_Speed 30\n"
                                "Set_Path_Roll_Speed 30\n"
                                "Select_Point 0\n"
                                "Set_Point_Pos 0.5 0.5 0\n"
                                "Select_Point 1\n"
                                "Set_Point_Pos 1.5 0.5 0\n"
                                "Set_Point_YP 90 0\n"
                                "Select_Point 2\n"
                                "Set_Point_Pos 3.5 0.5 0.25\n"
                                "Set_Point_YP 90 10\n"
                                "Select_Camera 1\n"
                                "Start_Camera_On_Path 1\n"
                                "End\n";

TEST_F(CameraInstructions, AThreePointPathTakesTwoSegmentsAndHandsTheViewBack)
{
  enter(THREE_POINT_PATH);
  std::vector<frame> frames;
  for (int i = 0; i < 61; ++i)
    frames.push_back(next_tick());
  for (int i = 0; i < 60; ++i)
    ASSERT_TRUE(frames[size_t(i)].shown) << "tick " << i + 1;
  EXPECT_FALSE(frames[60].shown) << "the tick after the two segments";
  EXPECT_EQ(0, selected_script_camera());
  EXPECT_FALSE(script_camera_active());

  // From (512, 512, 0) by steps of 1024 / 30 = 34, from room 0 into room 1;
  // the yaw turns one unit a tick.
  EXPECT_EQ(546, frames[0].view.location.x);
  EXPECT_EQ(0, frames[0].view.polygon_index);
  EXPECT_EQ(1, frames[0].view.yaw);
  EXPECT_EQ(512 + 30 * 34, frames[29].view.location.x);
  EXPECT_EQ(1, frames[29].view.polygon_index);
  EXPECT_EQ(30, frames[29].view.yaw);
  // Then towards (3584, 512, 256) by (3584 - 1532) / 30 = 68 and 256 / 30 =
  // 8, through room 2 into room 3; the pitch of 14 units comes in steps of
  // 14 x 14 / 30 (a step of less than one unit is squared).
  EXPECT_EQ(1532 + 68, frames[30].view.location.x);
  EXPECT_EQ(1532 + 30 * 68, frames[59].view.location.x);
  EXPECT_EQ(30 * 8, frames[59].view.location.z);
  EXPECT_EQ(3, frames[59].view.polygon_index);
  EXPECT_EQ(60, frames[59].view.yaw);
  EXPECT_EQ(6, frames[30].view.pitch);
  EXPECT_EQ(12, frames[31].view.pitch);
  EXPECT_EQ(11, frames[32].view.pitch) << "past the target, a step back";
}

TEST_F(CameraInstructions, TheYawTurnsTheShorterWayRoundThroughZero)
{
  // 10 and 500 units: 7.03125 and 351.5625 degrees.
  enter("_procedure init\n"
        "Init_Cameras 1\nInit_Paths 1\nSelect_Path 1\nNew_Path 1 2\n"
        "Set_Path_Move_Speed 30\nSet_Path_Roll_Speed 30\n"
        "Select_Point 0\nSet_Point_Pos 1 1 0\nSet_Point_YP 7.03125 0\n"
        "Select_Point 1\nSet_Point_Pos 1 1 0\nSet_Point_YP 351.5625 0\n"
        "Select_Camera 1\nStart_Camera_On_Path 1\nEnd\n");
  std::vector<int16> yaws;
  for (int i = 0; i < 30; ++i) {
    const frame f = next_tick();
    ASSERT_TRUE(f.shown);
    yaws.push_back(f.view.yaw);
  }
  std::vector<int16> expected;
  for (int yaw = 9; yaw >= 0; --yaw)
    expected.push_back(int16(yaw));
  for (int yaw = 511; yaw >= 500; --yaw)
    expected.push_back(int16(yaw));
  expected.resize(30, 500);
  EXPECT_EQ(expected, yaws);
  EXPECT_FALSE(next_tick().shown);
}

// A fixed camera shows until Use_Camera 0 gives the view back to the player
// (whose frame then shows the weapons in hand again).
TEST_F(CameraInstructions, UseCameraZeroGivesTheViewBack)
{
  enter("_procedure init\n"
        "Init_Cameras 3\nUse_Camera 2\nSet_Camera_Pos 2.5 0.5 0.5\nSet_Camera_YP 45 -10\nSet_Camera_Poly 2\nEnd\n"
        "_procedure got_item\nUse_Camera 0\nEnd\n");
  // From the first frame after level entry on.
  const frame shown = drawn();
  ASSERT_TRUE(shown.shown);
  EXPECT_EQ(2560, shown.view.location.x);
  EXPECT_EQ(512, shown.view.location.y);
  EXPECT_EQ(512, shown.view.location.z);
  EXPECT_EQ(2, shown.view.polygon_index);
  EXPECT_EQ(64, shown.view.yaw);
  EXPECT_EQ(512 - 14, shown.view.pitch) << "kept to 9 bits";
  EXPECT_TRUE(next_tick().shown);
  EXPECT_TRUE(script_camera_active());

  raise_got_item_event(1);
  EXPECT_FALSE(next_tick().shown);
  EXPECT_FALSE(script_camera_active());
  EXPECT_EQ(0, selected_script_camera());
}

TEST_F(CameraInstructions, ACameraNeverPlacedShowsPolygonZeroFromTheOrigin)
{
  enter("_procedure init\nInit_Cameras 1\nSelect_Camera 1\nEnd\n");
  const frame f = next_tick();
  ASSERT_TRUE(f.shown);
  EXPECT_EQ(0, f.view.location.x);
  EXPECT_EQ(0, f.view.location.y);
  EXPECT_EQ(0, f.view.polygon_index);
  // A polygon the map lacks cannot be drawn from.
  load_script_text(nullptr, 0);
  enter("_procedure init\nInit_Cameras 1\nSelect_Camera 1\nSet_Camera_Poly 4\nEnd\n");
  EXPECT_FALSE(drawn().shown);
  EXPECT_FALSE(next_tick().shown);
}

// Counts from scripts: a negative one is refused, a large one cut to the
// room there is (255 cameras past camera 0, 64 paths, 256 points a path).
TEST_F(CameraInstructions, CountsAreRefusedWhenNegativeAndCut)
{
  LogCapture log;
  const struct {
    const char* script;
    int ticks; // shown before the view comes back
  } cases[] = {
      {"Init_Cameras -1\nSelect_Camera 1\n", 0},
      {"Init_Cameras -1\nInit_Cameras 1\nSelect_Camera 1\n", 1000},
      {"Init_Cameras 100000\nSelect_Camera 255\n", 1000},
      {"Init_Cameras 100000\nSelect_Camera 256\n", 0},
      {"Init_Cameras 1\nSelect_Camera 1\nInit_Paths -3\nInit_Paths 1000\nNew_Path 64 2\n"
       "Set_Path_Move_Speed 1\nStart_Camera_On_Path 64\n",
       1},
      {"Init_Cameras 1\nSelect_Camera 1\nInit_Paths 1000\nNew_Path 65 2\nStart_Camera_On_Path 65\n", 1000},
      {"Init_Cameras 1\nSelect_Camera 1\nInit_Paths 1\nNew_Path 1 -5\nStart_Camera_On_Path 1\n", 0},
      {"Init_Cameras 1\nSelect_Camera 1\nInit_Paths 1\nNew_Path 1 100000\nSelect_Path 1\n"
       "Set_Path_Move_Speed 1\nStart_Camera_On_Path 1\n",
       255},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    load_script_text(nullptr, 0);
    enter(std::string("_procedure init\n") + c.script + "End\n");
    EXPECT_EQ(c.ticks, ticks_shown(1000));
  }
  const std::string body = log.body();
  EXPECT_NE(std::string::npos, body.find("Init_Cameras with a count of -1 is refused")) << body;
  EXPECT_NE(std::string::npos, body.find("Init_Cameras with a count of 100000 is cut to 255")) << body;
  EXPECT_NE(std::string::npos, body.find("Init_Paths with a count of 1000 is cut to 64")) << body;
  EXPECT_NE(std::string::npos, body.find("New_Path with a count of -5 is refused")) << body;
  EXPECT_NE(std::string::npos, body.find("New_Path with a count of 100000 is cut to 256")) << body;
}

// Points 60 world units apart: a step of 61440 internal units, past 16 bits.
// Speeds of 0 give no step and divide nothing.
TEST_F(CameraInstructions, StepsAreThirtyTwoBitsAndSpeedsOfZeroDivideNothing)
{
  enter("_procedure init\n"
        "Init_Cameras 1\nInit_Paths 2\n"
        "Select_Path 1\nNew_Path 1 2\nSet_Path_Move_Speed 1\n"
        "Select_Point 0\nSet_Point_Pos -30 0.5 0\nSelect_Point 1\nSet_Point_Pos 30 0.5 0\n"
        "Select_Path 2\nNew_Path 2 3\n"
        "Select_Point 0\nSet_Point_Pos 1 1 0\nSet_Point_YP 0 0\nSelect_Point 2\nSet_Point_Pos 3 1 0\nSet_Point_YP 90 20\n"
        "Select_Camera 1\nStart_Camera_On_Path 1\nEnd\n"
        "_procedure got_item\nSelect_Camera 1\nStart_Camera_On_Path 2\nEnd\n");
  const frame f = next_tick();
  ASSERT_TRUE(f.shown);
  EXPECT_EQ(30720, f.view.location.x);
  EXPECT_FALSE(next_tick().shown);

  // Select_Camera, then Start_Camera_On_Path and the first step in the next
  // tick.
  raise_got_item_event(1);
  next_tick();
  // No ticks to move in: each tick a new segment, standing where the path
  // began.
  EXPECT_EQ(2, ticks_shown(1000));
}

// A point in a polygon the map lacks is placed by its location.
TEST_F(CameraInstructions, APathPointOutsideTheMapsPolygonsIsPlacedByItsLocation)
{
  enter("_procedure init\n"
        "Init_Cameras 1\nInit_Paths 1\nSelect_Path 1\nNew_Path 1 2\nSet_Path_Move_Speed 2\n"
        "Select_Point 0\nSet_Point_Pos 2.5 0.5 0\nSet_Point_Poly 9999\nSelect_Point 1\nSet_Point_Pos 2.6 0.5 0\n"
        "Select_Camera 1\nStart_Camera_On_Path 1\nEnd\n");
  const frame f = next_tick();
  ASSERT_TRUE(f.shown);
  EXPECT_EQ(2, f.view.polygon_index);
}

// Neighbour links that lead round a loop (room 1's far line back into room
// 0) end the walk after as many crossings as the map has polygons.
TEST_F(CameraInstructions, ThePolygonWalkAlongAPathIsBoundedByThePolygonCount)
{
  world_map_builder map;
  map.add_corridor(3, 0, 0, 1024, 1024);
  map.install();
  line_data* far = line_data_at(map.line_between(point2d(2048, 0), point2d(2048, 1024)));
  far->clockwise_polygon_owner = 1;
  far->counterclockwise_polygon_owner = 0;
  enter("_procedure init\n"
        "Init_Cameras 1\nInit_Paths 1\nSelect_Path 1\nNew_Path 1 2\nSet_Path_Move_Speed 1\n"
        "Select_Point 0\nSet_Point_Pos 0.5 0.5 0\nSelect_Point 1\nSet_Point_Pos 2.5 0.5 0\n"
        "Select_Camera 1\nStart_Camera_On_Path 1\nEnd\n");
  const frame f = next_tick();
  ASSERT_TRUE(f.shown);
  EXPECT_EQ(2560, f.view.location.x);
  EXPECT_GE(f.view.polygon_index, 0);
  EXPECT_LT(f.view.polygon_index, 3);
}

// Wait_For_Path holds an idle procedure until the path ends; at level entry
// it does not wait.  The path goes by the ticks: no frame need be drawn.
TEST_F(CameraInstructions, WaitForPathHoldsTheIdleProcedureUntilThePathEnds)
{
  enter("_procedure init\n"
        "Init_Cameras 1\nInit_Paths 1\nSelect_Path 1\nNew_Path 1 2\nSet_Path_Move_Speed 3\n"
        "Select_Camera 1\nStart_Camera_On_Path 1\nWait_For_Path\nDebug_Message 1\nEnd\n"
        "_procedure idle\nWait_For_Path\nDebug_Message 2\nEnd\n");
  ASSERT_EQ(1u, take_messages().size()) << "init went on at once";
  // Ticks 1 to 3 step the one segment, tick 4 ends the path (after the idle
  // procedure waited once more), tick 5 passes the wait, tick 6 shows the
  // message.
  for (int tick = 1; tick <= 5; ++tick) {
    tick_at(tick);
    EXPECT_TRUE(take_messages().empty()) << "tick " << tick;
    EXPECT_EQ(tick <= 3, script_camera_active()) << "tick " << tick;
  }
  tick_at(6);
  EXPECT_EQ(1u, take_messages().size());
}

// However many frames are drawn between the ticks (none, one, several, one
// every third tick), the camera is where the ticks put it and the script
// goes on at the same tick.
TEST_F(CameraInstructions, FramesDrawnMoreOrLessOftenSeeTheSameGlide)
{
  const std::string script = std::string(THREE_POINT_PATH) + "_procedure idle\nWait_For_Path\nDebug_Message 3\nEnd\n";
  struct run {
    std::vector<frame> after_ticks; // what a frame would show after each tick
    int message_tick = -1;
  };
  auto play = [&](int frames_per_tick, int every) {
    load_script_text(nullptr, 0);
    dynamic_world->tick_count = 0;
    enter(script);
    take_messages();
    run r;
    for (int tick = 1; tick <= 70; ++tick) {
      tick_at(tick);
      if (r.message_tick < 0 && !take_messages().empty())
        r.message_tick = tick;
      if (tick % every == 0)
        for (int i = 0; i < frames_per_tick; ++i)
          drawn();
      r.after_ticks.push_back(drawn());
      // A frame asked more often moves nothing.
      const frame again = drawn();
      EXPECT_EQ(r.after_ticks.back().shown, again.shown);
      EXPECT_EQ(r.after_ticks.back().view.location.x, again.view.location.x);
    }
    return r;
  };
  const run every_tick = play(1, 1);
  ASSERT_TRUE(every_tick.after_ticks[59].shown);
  EXPECT_FALSE(every_tick.after_ticks[60].shown) << "the path ends at tick 61";
  EXPECT_EQ(63, every_tick.message_tick) << "the wait passes at tick 62, the message shows at 63";
  const struct {
    int frames_per_tick, every;
  } cadences[] = {{0, 1}, {5, 1}, {1, 3}};
  for (const auto& c : cadences) {
    SCOPED_TRACE(testing::Message() << c.frames_per_tick << " frames every " << c.every << " ticks");
    const run other = play(c.frames_per_tick, c.every);
    EXPECT_EQ(every_tick.message_tick, other.message_tick);
    ASSERT_EQ(every_tick.after_ticks.size(), other.after_ticks.size());
    for (size_t i = 0; i < other.after_ticks.size(); ++i) {
      const frame& a = every_tick.after_ticks[i];
      const frame& b = other.after_ticks[i];
      ASSERT_EQ(a.shown, b.shown) << "tick " << i + 1;
      EXPECT_EQ(a.view.location.x, b.view.location.x) << "tick " << i + 1;
      EXPECT_EQ(a.view.location.z, b.view.location.z) << "tick " << i + 1;
      EXPECT_EQ(a.view.yaw, b.view.yaw) << "tick " << i + 1;
      EXPECT_EQ(a.view.pitch, b.view.pitch) << "tick " << i + 1;
      EXPECT_EQ(a.view.polygon_index, b.view.polygon_index) << "tick " << i + 1;
    }
  }
}

TEST_F(CameraInstructions, ADiscardedScriptShowsNoCamera)
{
  enter("_procedure init\nInit_Cameras 1\nSelect_Camera 1\nEnd\n");
  ASSERT_TRUE(next_tick().shown);
  load_script_text(nullptr, 0);
  EXPECT_FALSE(drawn().shown);
  EXPECT_EQ(0, selected_script_camera());
}

} // namespace
