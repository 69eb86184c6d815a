// The level script's ticks allocate nothing: it is compiled at level entry
// and only interpreted in the ticks.
#include <gtest/gtest.h>

#include <cstring>

#include "counted_allocations.h"

#include "TextStrings.h"
#include "map.h"
#include "script_cameras.h"
#include "script_interpreter.h"
#include "script_state.h"
#include "world_services.h"

namespace {

// The idle procedure loops in the ticks, with a call, a branch, a wait and the timer in it, while
// got_item and tag_switch answer to the events the test raises. Script_End stands in tag_switch
// alone, so the script lives until that event comes.
const char BUSY_SCRIPT[] = "count: Define 0\n"
                           "_procedure idle\n"
                           "Add count 1\n"
                           "Call show\n"
                           "If_< count 40 again\n"
                           "Wait_Ticks 100\n"
                           "again: Get_Random count\n"
                           "Timer_Start\n"
                           "Timer_Get count\n"
                           "Set count 0\n"
                           "End\n"
                           "show: Debug_Message count 2 3\n"
                           "Display_Message 9100 0\n"
                           "Return\n"
                           "_procedure got_item\n"
                           "Block_Start\n"
                           "Get_My_Value count\n"
                           "Not count\n"
                           "Block_End\n"
                           "End\n"
                           "_procedure tag_switch\n"
                           "Script_End\n";

TEST(ScriptTickAllocations, TheInterpretedTicksAllocateNothing)
{
  allocate_world_records();
  dynamic_world->tick_count = 0;
  fill_script_name_tables();
  // Set 9100, string 0 is the one that Display_Message names in the show routine. It is stored
  // before counting starts, so its own storage is not counted.
  put_string_in_set(9100, 0, "a message of the script's");
  ASSERT_EQ(1, load_script_text(BUSY_SCRIPT, strlen(BUSY_SCRIPT)));
  run_script_level_events(false);

  // Compiling and the level's opening events lie before this line; from here on even one
  // allocation fails the test.
  allocation_count counted;
  for (int32 tick = 1; tick <= 300; ++tick) {
    dynamic_world->tick_count = tick;
    // Raised at ticks 25, 50 and so on up to 300, twelve times in all; the last comes after the
    // tag switch at 299.
    if (tick % 25 == 0)
      raise_got_item_event(int16(tick));
    // Held back to the last tick but one, so that 298 ticks run before the script ends and tick
    // 300 is counted with it over.
    if (tick == 299)
      raise_tag_switch_event(1);
    run_script_tick();
  }
  EXPECT_EQ(0u, counted.count());
  EXPECT_FALSE(script_has_instructions()) << "the tag switch ended the script";
  // The string set outlives the script, so it is removed here for the tests that follow.
  delete_string_set(9100);
}

// Cameras and paths are built and stepped in the ticks, in storage of their
// own; the frames only read where the camera stands.
const char CAMERA_SCRIPT[] = "_procedure idle\n"
                             "Init_Cameras 3\nInit_Paths 2\nSelect_Path 2\nNew_Path 2 3\n"
                             "Set_Path_Move_Speed 4\nSet_Path_Roll_Speed 4\n"
                             "Select_Point 2\nSet_Point_Pos 1 2 0.5\nSet_Point_YP 90 10\n"
                             "Use_Camera 2\nStart_Camera_On_Path 2\nWait_For_Path\n"
                             "Dispose_Path 2\nNew_Path 2 5\nEnd\n";

TEST(ScriptTickAllocations, CameraInstructionsAndFramesAllocateNothing)
{
  allocate_world_records();
  dynamic_world->tick_count = 0;
  fill_script_name_tables();
  ASSERT_EQ(1, load_script_text(CAMERA_SCRIPT, strlen(CAMERA_SCRIPT)));
  run_script_level_events(false);

  allocation_count counted;
  for (int32 tick = 1; tick <= 100; ++tick) {
    dynamic_world->tick_count = tick;
    run_script_tick();
    scripted_view view;
    // Asked after the script's tick, as a frame would be, and with a new view each time.
    advance_script_camera(view);
  }
  EXPECT_EQ(0u, counted.count());
  // This script has no Script_End, so loading no text clears it away.
  load_script_text(nullptr, 0);
}

} // namespace
