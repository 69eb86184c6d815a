/*
 * Loads short scripts, raises events and runs single ticks, then checks which instructions ran and
 * what state the traps are left in. Entering the level runs the load and init procedures at once
 * and arms idle; an event arms its own trap. After that, tick_at sets the world's tick count and
 * lets the armed traps advance. Debug_Message makes the progress visible, and take_messages
 * empties the record so that each check sees what ran since the last one. The last tests call the
 * variable store, the return stack and the execution of one instruction directly.
 */
#include <string>
#include <vector>

#include "log_capture.h"
#include "script_fixture.h"

namespace {

using Interpreter = ScriptTest;

// Within a tick idle runs before got_item, which the order of the messages pins. The numbers shown
// are the record's operands, with -32767 as the mark of the missing second one.
TEST_F(Interpreter, TwoArmedTrapsAdvanceOneInstructionEachPerTick)
{
  load("_procedure idle\n"
       "Debug_Message 1\n"
       "Debug_Message 2\n"
       "End\n"
       "_procedure got_item\n"
       "Debug_Message 10\n"
       "Debug_Message 11\n"
       "End\n");
  run_script_level_events(false);
  raise_got_item_event(4);
  tick_at(1);
  EXPECT_EQ((std::vector<std::string>{"0: 1.000000 -32767.000000 0.000000", "0: 10.000000 -32767.000000 0.000000"}),
            take_messages());
  tick_at(2);
  EXPECT_EQ((std::vector<std::string>{"0: 2.000000 -32767.000000 0.000000", "0: 11.000000 -32767.000000 0.000000"}),
            take_messages());
  // End disarms got_item, but puts idle back at its start while leaving it armed, so tick 4 shows
  // idle's first message again and nothing of got_item.
  tick_at(3); // both reach End
  EXPECT_TRUE(take_messages().empty());
  EXPECT_FALSE(script_trap(_trap_got_item).armed) << "got_item waits for the next item";
  EXPECT_TRUE(script_trap(_trap_idle).armed) << "idle starts over";
  tick_at(4);
  EXPECT_EQ(std::vector<std::string>{"0: 1.000000 -32767.000000 0.000000"}, take_messages());
}

TEST_F(Interpreter, AnEventRaisedMidRunOnlyStoresItsValue)
{
  load("_procedure got_item\n"
       "Debug_Message 1\n"
       "Debug_Message 2\n"
       "Debug_Message 3\n"
       "End\n"
       "_procedure idle\n"
       "End\n");
  // No level entry here, so idle stays unarmed and the messages come from got_item alone.
  raise_got_item_event(7);
  tick_at(1);
  // The procedure is between its first and second instruction. Starting it over would show message
  // 1 again at tick 2 instead of 2.
  raise_got_item_event(9);
  EXPECT_EQ(9, script_trap(_trap_got_item).value);
  EXPECT_EQ(1, script_trap(_trap_got_item).current) << "the procedure goes on where it was";
  take_messages();
  tick_at(2);
  EXPECT_EQ(std::vector<std::string>{"0: 2.000000 -32767.000000 0.000000"}, take_messages());
  // A trap without a procedure keeps the value and arms nothing.
  raise_tag_switch_event(5);
  EXPECT_EQ(5, script_trap(_trap_tag_switch).value);
  EXPECT_FALSE(script_trap(_trap_tag_switch).armed);
}

// Load and init run without a tick, so their messages are there as soon as the level events
// return. Resuming a saved game runs load again but leaves init out.
TEST_F(Interpreter, LevelEntryRunsLoadAndInitToTheirEndUnlessResumed)
{
  const std::string text = "_procedure load\n"
                           "Debug_Message 1\n"
                           "Wait_Ticks 5000\n" // no effect at once
                           "Debug_Message 2\n"
                           "End\n"
                           "_procedure init\n"
                           "Debug_Message 3\n"
                           "End\n"
                           "_procedure idle\n"
                           "End\n";
  for (const bool restoring : {false, true}) {
    SCOPED_TRACE(restoring);
    load(text);
    take_messages();
    run_script_level_events(restoring);
    std::vector<std::string> expected = {"0: 1.000000 -32767.000000 0.000000", "0: 2.000000 -32767.000000 0.000000"};
    if (!restoring)
      expected.push_back("0: 3.000000 -32767.000000 0.000000");
    EXPECT_EQ(expected, take_messages());
    EXPECT_FALSE(script_exclusive_run());
    EXPECT_TRUE(script_trap(_trap_idle).armed);
    EXPECT_FALSE(script_trap(_trap_load).armed);
    // Wait_Ticks 5000 was passed over at once and must leave no wait behind in the trap.
    EXPECT_EQ(0u, script_trap(_trap_load).wait);
  }
}

TEST_F(Interpreter, ARunawayLoadEndsAtItsBoundWithALogLine)
{
  LogCapture log;
  // The label names instruction 0, the jump itself, so the procedure can never leave it. Without a
  // bound the level entry would not return.
  load("_procedure load\n"
       "loop: Jump loop\n"
       "_procedure idle\n"
       "Debug_Message 1\n");
  run_script_level_events(false);
  EXPECT_FALSE(script_trap(_trap_load).armed) << "the load procedure was stopped";
  EXPECT_FALSE(script_exclusive_run());
  EXPECT_NE(std::string::npos, log.body().find("load procedure ran 100000 instructions at once and was stopped"));
  tick_at(1);
  EXPECT_EQ(1u, take_messages().size()) << "the other traps run again";
}

TEST_F(Interpreter, ARunawayBlockInATickEndsAtItsBound)
{
  // Block_Start makes what follows run within the same tick, so this loop would hold the tick
  // forever. Stopping it has to clear the exclusive run, or got_item would not get its turn.
  LogCapture log;
  // A block that never ends, nesting blocks as it goes.
  load("_procedure idle\n"
       "loop: Block_Start\n"
       "Jump loop\n"
       "_procedure got_item\n"
       "Debug_Message 1\n"
       "End\n");
  run_script_level_events(false);
  raise_got_item_event(1);
  tick_at(1);
  EXPECT_FALSE(script_exclusive_run());
  EXPECT_NE(std::string::npos, log.body().find("block procedure ran 100000 instructions at once and was stopped"));
  EXPECT_EQ(1u, take_messages().size()) << "the got_item procedure ran in the same tick";
}

TEST_F(Interpreter, AWaitCountsOnTheWorldsTickClock)
{
  load("_procedure idle\n"
       "Wait_Ticks 1000\n"
       "Debug_Message 1\n"
       "End\n");
  run_script_level_events(false);
  // The clock gives 1000 ms per 30 ticks. The wait begins at 1000 ms, and at tick 60, exactly 2000
  // ms, it still holds.
  tick_at(30); // 1000 ms: the wait ends after 2000 ms
  tick_at(60);
  EXPECT_TRUE(take_messages().empty());
  // 61 * 1000 / 30 is 2033.3, cut to 2033: past 2000, so the message runs in this same tick.
  tick_at(61);
  EXPECT_EQ(1u, take_messages().size());
  EXPECT_EQ(2033u, script_clock_ms());
}

TEST_F(Interpreter, VariablesAndTheCallStackKeepTheirBounds)
{
  load("Debug_Message 0\n");
  set_script_variable(1, 5.0f);
  EXPECT_EQ(0.0f, get_script_variable(1)) << "only the first undefined variable may be written";
  // This write does not use the slot up: the first definition below goes to variable 0 again, so
  // that variable 63 holds 63.
  set_script_variable(0, 4.0f);
  EXPECT_EQ(4.0f, get_script_variable(0));
  // Three definitions more than there is room for; they are dropped, and reading variable 64 gives
  // 0.
  for (int i = 0; i < NUMBER_OF_SCRIPT_VARIABLES + 3; ++i)
    define_script_variable(float(i));
  EXPECT_EQ(63.0f, get_script_variable(63));
  EXPECT_EQ(0.0f, get_script_variable(64));
  EXPECT_EQ(0.0f, get_script_variable(-1));

  // -1 tells an empty stack, which is also what ends the loop below.
  EXPECT_EQ(-1, pop_script_return());
  for (int i = 0; i < SCRIPT_CALL_STACK_SIZE + 5; ++i)
    push_script_return(i);
  EXPECT_EQ(SCRIPT_CALL_STACK_SIZE - 1, pop_script_return()) << "a full stack ignores further calls";
  while (pop_script_return() != -1) {
  }
}

TEST_F(Interpreter, InstructionsOutsideTheListEndTheTicksRun)
{
  load("Debug_Message 0\n");
  EXPECT_EQ(0, execute_script_instruction(-1));
  // The list has one instruction, so 1 is the first index past its end.
  EXPECT_EQ(0, execute_script_instruction(1));
  EXPECT_EQ(1, execute_script_instruction(0));
  EXPECT_EQ(1u, take_messages().size());
  load("Nonsense 1 2 3\n");
  EXPECT_EQ(1, execute_script_instruction(0)) << "a line that did not compile does nothing";
  EXPECT_TRUE(take_messages().empty());
}

TEST_F(Interpreter, ALoadOfNothingDiscardsTheScript)
{
  load("_procedure idle\nEnd\n");
  EXPECT_TRUE(script_has_instructions());
  // The fixture's TearDown makes this same call. It counts as a success, returning 1, and takes
  // the traps' procedures away with the instructions.
  EXPECT_EQ(1, load_script_text(nullptr, 0));
  EXPECT_FALSE(script_has_instructions());
  EXPECT_FALSE(script_trap(_trap_idle).has_procedure);
}

} // namespace
