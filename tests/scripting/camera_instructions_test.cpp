// The script's cameras and paths: built by instructions at level entry,
// shown frame by frame through advance_script_camera, gliding along a path
// and handing the view back at its end.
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
  static frame next_frame()
  {
    frame f{};
    f.shown = advance_script_camera(f.view);
    return f;
  }
  // Frames until the camera hands the view back (at most limit).
  static int frames_shown(int limit)
  {
    int n = 0;
    while (n < limit && next_frame().shown)
      ++n;
    return n;
  }
};

// The path's three points, a segment of 30 frames between each two.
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
    frames.push_back(next_frame());
  for (int i = 0; i < 60; ++i)
    ASSERT_TRUE(frames[size_t(i)].shown) << "frame " << i + 1;
  EXPECT_FALSE(frames[60].shown) << "the frame after the two segments";
  EXPECT_EQ(0, selected_script_camera());
  EXPECT_FALSE(script_camera_active());

  // From (512, 512, 0) by steps of 1024 / 30 = 34, from room 0 into room 1;
  // the yaw turns one unit a frame.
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
    const frame f = next_frame();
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
  EXPECT_FALSE(next_frame().shown);
}

// A fixed camera shows until Use_Camera 0 gives the view back to the player
// (whose frame then shows the weapons in hand again).
TEST_F(CameraInstructions, UseCameraZeroGivesTheViewBack)
{
  enter("_procedure init\n"
        "Init_Cameras 3\nUse_Camera 2\nSet_Camera_Pos 2.5 0.5 0.5\nSet_Camera_YP 45 -10\nSet_Camera_Poly 2\nEnd\n"
        "_procedure got_item\nUse_Camera 0\nEnd\n");
  const frame shown = next_frame();
  ASSERT_TRUE(shown.shown);
  EXPECT_EQ(2560, shown.view.location.x);
  EXPECT_EQ(512, shown.view.location.y);
  EXPECT_EQ(512, shown.view.location.z);
  EXPECT_EQ(2, shown.view.polygon_index);
  EXPECT_EQ(64, shown.view.yaw);
  EXPECT_EQ(512 - 14, shown.view.pitch) << "kept to 9 bits";
  EXPECT_TRUE(script_camera_active());
  EXPECT_TRUE(next_frame().shown);

  raise_got_item_event(1);
  tick_at(1);
  EXPECT_FALSE(next_frame().shown);
  EXPECT_FALSE(script_camera_active());
  EXPECT_EQ(0, selected_script_camera());
}

TEST_F(CameraInstructions, ACameraNeverPlacedShowsPolygonZeroFromTheOrigin)
{
  enter("_procedure init\nInit_Cameras 1\nSelect_Camera 1\nEnd\n");
  const frame f = next_frame();
  ASSERT_TRUE(f.shown);
  EXPECT_EQ(0, f.view.location.x);
  EXPECT_EQ(0, f.view.location.y);
  EXPECT_EQ(0, f.view.polygon_index);
  // A polygon the map lacks cannot be drawn from.
  load_script_text(nullptr, 0);
  enter("_procedure init\nInit_Cameras 1\nSelect_Camera 1\nSet_Camera_Poly 4\nEnd\n");
  EXPECT_FALSE(next_frame().shown);
}

// Counts from scripts: a negative one is refused, a large one cut to the
// room there is (255 cameras past camera 0, 64 paths, 256 points a path).
TEST_F(CameraInstructions, CountsAreRefusedWhenNegativeAndCut)
{
  LogCapture log;
  const struct {
    const char* script;
    int frames; // shown before the view comes back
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
    EXPECT_EQ(c.frames, frames_shown(1000));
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
  const frame f = next_frame();
  ASSERT_TRUE(f.shown);
  EXPECT_EQ(30720, f.view.location.x);
  EXPECT_FALSE(next_frame().shown);

  raise_got_item_event(1);
  tick_at(1);
  tick_at(2);
  // No frames to move in: each frame a new segment, standing where the
  // path began.
  EXPECT_EQ(2, frames_shown(1000));
}

// A point in a polygon the map lacks is placed by its location.
TEST_F(CameraInstructions, APathPointOutsideTheMapsPolygonsIsPlacedByItsLocation)
{
  enter("_procedure init\n"
        "Init_Cameras 1\nInit_Paths 1\nSelect_Path 1\nNew_Path 1 2\nSet_Path_Move_Speed 2\n"
        "Select_Point 0\nSet_Point_Pos 2.5 0.5 0\nSet_Point_Poly 9999\nSelect_Point 1\nSet_Point_Pos 2.6 0.5 0\n"
        "Select_Camera 1\nStart_Camera_On_Path 1\nEnd\n");
  const frame f = next_frame();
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
  const frame f = next_frame();
  ASSERT_TRUE(f.shown);
  EXPECT_EQ(2560, f.view.location.x);
  EXPECT_GE(f.view.polygon_index, 0);
  EXPECT_LT(f.view.polygon_index, 3);
}

// Wait_For_Path holds an idle procedure until the path ends; at level entry
// it does not wait.
TEST_F(CameraInstructions, WaitForPathHoldsTheIdleProcedureUntilThePathEnds)
{
  enter("_procedure init\n"
        "Init_Cameras 1\nInit_Paths 1\nSelect_Path 1\nNew_Path 1 2\nSet_Path_Move_Speed 3\n"
        "Select_Camera 1\nStart_Camera_On_Path 1\nWait_For_Path\nDebug_Message 1\nEnd\n"
        "_procedure idle\nWait_For_Path\nDebug_Message 2\nEnd\n");
  ASSERT_EQ(1u, take_messages().size()) << "init went on at once";
  for (int tick = 1; tick < 10; ++tick)
    tick_at(tick);
  EXPECT_TRUE(take_messages().empty());
  EXPECT_EQ(3, frames_shown(1000));
  tick_at(10);
  tick_at(11);
  EXPECT_EQ(1u, take_messages().size());
}

TEST_F(CameraInstructions, ADiscardedScriptShowsNoCamera)
{
  enter("_procedure init\nInit_Cameras 1\nSelect_Camera 1\nEnd\n");
  ASSERT_TRUE(next_frame().shown);
  load_script_text(nullptr, 0);
  EXPECT_FALSE(next_frame().shown);
  EXPECT_EQ(0, selected_script_camera());
}

} // namespace
