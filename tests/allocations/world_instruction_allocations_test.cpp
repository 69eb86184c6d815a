// The level script's instructions on the player, the map and the monsters
// allocate nothing in the ticks: their lists and queues are made before.
#include <gtest/gtest.h>

#include <cstring>

#include "counted_allocations.h"
#include "script_world_fixture.h"

namespace {

// The script's idle procedure works through instructions on monsters, tags, a light, a platform,
// the player, items, sound and the interface, and a test runs it for 200 ticks under an allocation
// counter. Loading the script and running the level events come first, since those steps may
// allocate. After that the count has to stay at zero to the end of the loop. The init procedure
// makes two monsters, and idle selects, moves and hurts through the same monster variable.
const char BUSY_SCRIPT[] = "monster: Define 0\n"
                           "value: Define 0\n"
                           "_procedure init\n"
                           "Monster_New monster 3 1\n"
                           "Monster_New monster 3 1\n"
                           "End\n"
                           "_procedure idle\n"
                           "Monster_Select monster 3 1\n"
                           "Monster_Move monster 2\n"
                           "Monster_Hurt monster 1\n"
                           "Monster_Get_Immunity monster 4 value\n"
                           "Monster_Set_Weakness monster 4 1\n"
                           "Set_Tag_State 5 1\n"
                           "Get_Tag_State 5 value\n"
                           "Set_Light_State 0 0\n"
                           "Set_Platform_State 3 0\n"
                           "Set_Platform_Speed 3 50\n"
                           "Set value 0\n"
                           "Player_Control value 2\n"
                           "Set value 13\n"
                           "Player_Control value 0\n"
                           "Set_Life 150\n"
                           "Add_Item 2\n"
                           "Remove_Item 2\n"
                           "Select_Weapon 1\n"
                           "Play_Sound 5 1\n"
                           "Hide_Interface\n"
                           "Show_Interface\n"
                           "End\n";

using WorldInstructionAllocations = ScriptWorld;

TEST_F(WorldInstructionAllocations, TheTicksOfABusyScriptAllocateNothing)
{
  heard->set_keeping(false);
  // The test's own screen keeps the sizes applied.
  applied_sizes().reserve(1000);
  ASSERT_EQ(1, load_script_text(BUSY_SCRIPT, strlen(BUSY_SCRIPT)));
  run_script_level_events(false);

  // Counting starts with this object, so it must stay below the load and the level events.
  allocation_count counted;
  for (int32 tick = 1; tick <= 200; ++tick) {
    // The test moves the clock itself, before the script's tick runs.
    dynamic_world->tick_count = tick;
    run_script_tick();
  }
  EXPECT_EQ(0u, counted.count());
  // A script that was not loaded would allocate nothing either, so the zero above counts only
  // together with this check.
  EXPECT_TRUE(script_has_instructions());
}

} // namespace
