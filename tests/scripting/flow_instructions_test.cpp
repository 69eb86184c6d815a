#include <cmath>
#include <string>
#include <vector>

#include "TextStrings.h"
#include "script_fixture.h"
#include "world.h"

namespace {

bool same(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// Each line runs as the one instruction of a got_item procedure, with three
// variables a, b and c defined before it, on the world's tick of the case.
class FlowInstructions : public ScriptTest {
protected:
  struct state {
    float a, b, c;
  };
  struct after {
    int32 current; // the procedure's next instruction; -1 when it ended
    float a, b, c;
    uint32 wait;
    std::vector<std::string> messages;
  };
  // Runs the line; what it left.
  after run(const std::string& line, state before, int32 tick = 30)
  {
    load("a: Define\nb: Define\nc: Define\n_procedure got_item\n" + line + "\nEnd\n");
    define_script_variable(before.a);
    define_script_variable(before.b);
    define_script_variable(before.c);
    raise_got_item_event(42);
    take_messages();
    tick_at(tick);
    const script_event_trap& trap = script_trap(_trap_got_item);
    return {trap.armed ? int32(trap.current) : -1, get_script_variable(0), get_script_variable(1),
            get_script_variable(2), trap.wait, take_messages()};
  }
};

// The instruction line is instruction 3; the next, End, is 4.
TEST_F(FlowInstructions, EachLineLeavesItsState)
{
  const struct {
    const char* line;
    state before;
    after expected;
  } cases[] = {
      // Jumps: rounded down; only mode 1 reads op1 through a variable.
      {"Jump 7.9", {0, 0, 0}, {7, 0, 0, 0, 0, {}}},
      {"Jump -0.5", {0, 0, 0}, {-1, 0, 0, 0, 0, {}}},
      {"Jump 65539", {0, 0, 0}, {-1, 0, 0, 0, 0, {}}},
      {"Jump a", {5.5f, 0, 0}, {5, 5.5f, 0, 0, 0, {}}},
      {"Jump 2 a", {5.5f, 0, 0}, {2, 5.5f, 0, 0, 0, {}}},
      {"Call 9", {0, 0, 0}, {9, 0, 0, 0, 0, {}}},
      {"Call b", {0, 1.5f, 0}, {1, 0, 1.5f, 0, 0, {}}},
      {"Return", {0, 0, 0}, {4, 0, 0, 0, 0, {}}},
      // Arithmetic in modes 1 and 3 only.
      {"Add a 2", {1, 0, 0}, {4, 3, 0, 0, 0, {}}},
      {"Add a b", {1, 2, 0}, {4, 3, 2, 0, 0, {}}},
      {"Add 1 2", {1, 0, 0}, {4, 1, 0, 0, 0, {}}},
      {"Add 0 b", {1, 2, 0}, {4, 1, 2, 0, 0, {}}},
      {"Add a b c", {1, 2, 0}, {4, 1, 2, 0, 0, {}}},
      {"Subtract c 0.5", {0, 0, 2}, {4, 0, 0, 1.5f, 0, {}}},
      {"Subtract c a", {3, 0, 2}, {4, 3, 0, -1, 0, {}}},
      {"Set b 8", {0, 0, 0}, {4, 0, 8, 0, 0, {}}},
      {"Set b c", {0, 0, 6}, {4, 0, 6, 6, 0, {}}},
      {"Set 1 c", {0, 0, 6}, {4, 0, 0, 6, 0, {}}},
      // Conditional jumps: A by bit 0, B by bit 1, the target by bit 2.
      {"If_= a 2 9", {2, 0, 0}, {9, 2, 0, 0, 0, {}}},
      {"If_Equal a 2 9", {3, 0, 0}, {4, 3, 0, 0, 0, {}}},
      {"If_> 2 b 9", {0, 1, 0}, {9, 0, 1, 0, 0, {}}},
      {"If_Greater 2 b 9", {0, 3, 0}, {4, 0, 3, 0, 0, {}}},
      {"If_< a b c", {1, 2, 6.5f}, {6, 1, 2, 6.5f, 0, {}}},
      {"If_Less a b c", {2, 2, 6.5f}, {4, 2, 2, 6.5f, 0, {}}},
      {"If_!= 1 2 9.7", {0, 0, 0}, {9, 0, 0, 0, 0, {}}},
      {"If_Not_Equal 1 1 9", {0, 0, 0}, {4, 0, 0, 0, 0, {}}},
      {"If_!Equal 1 2 c", {0, 0, 7}, {7, 0, 0, 7, 0, {}}},
      {"If_= 1 1 -2.5", {0, 0, 0}, {-1, 0, 0, 0, 0, {}}},
      // Not: op1 always names a variable.
      {"Not a", {0, 0, 0}, {4, 1, 0, 0, 0, {}}},
      {"! a", {0.5f, 0, 0}, {4, 1, 0, 0, 0, {}}},
      {"Not a", {2, 0, 0}, {4, 0, 0, 0, 0, {}}},
      {"Not 1", {0, 3, 0}, {4, 0, 0, 0, 0, {}}},
      // The event's value, in any mode but 0.
      {"Get_My_Value c", {0, 0, 0}, {4, 0, 0, 42, 0, {}}},
      {"Get_My_Value 2", {0, 0, 0}, {4, 0, 0, 0, 0, {}}},
      {"Get_My_Value c 1", {0, 0, 0}, {4, 0, 0, 42, 0, {}}},
      {"Def 5", {0, 0, 0}, {4, 0, 0, 0, 0, {}}},
      // The procedure ends: it starts again at its first instruction.
      {"End", {0, 0, 0}, {-1, 0, 0, 0, 0, {}}},
      // Waits on the world's clock: tick 30 is 1000 ms.
      {"Wait_Ticks 1000", {0, 0, 0}, {4, 0, 0, 0, 2000, {}}},
      {"Wait_Ticks a", {500, 0, 0}, {4, 500, 0, 0, 1500, {}}},
      {"Wait_Ticks 250 a", {500, 0, 0}, {4, 500, 0, 0, 1250, {}}},
      {"Wait_Ticks -5000", {0, 0, 0}, {4, 0, 0, 0, 1000, {}}},
      {"Wait_Ticks", {0, 0, 0}, {4, 0, 0, 0, 1000, {}}},
      {"Wait_Ticks 1e30", {0, 0, 0}, {4, 0, 0, 0, 1000u + 2147483647u, {}}},
      // Messages: the mode and the operands, each through a variable by its bit.
      {"Debug_Message a 2 c", {1.5f, 0, -3}, {4, 1.5f, 0, -3, 0, {"5: 1.500000 2.000000 -3.000000"}}},
      {"Debug_Message", {0, 0, 0}, {4, 0, 0, 0, 0, {"0: -32767.000000 0.000000 0.000000"}}},
      {"Display_Message 9000 a", {2, 0, 0}, {4, 2, 0, 0, 0, {"third"}}},
      {"Display_Message 9000 1.9", {0, 0, 0}, {4, 0, 0, 0, 0, {"second"}}},
      {"Display_Message 9000 7", {0, 0, 0}, {4, 0, 0, 0, 0, {""}}},
      {"Display_Message 9000 1 c", {0, 0, 0}, {4, 0, 0, 0, 0, {}}},
      // Operands that are no numbers, or too big for one, convert to the
      // nearest integer there is: NaN to 0, infinities to the ends of int32.
      {"Not a", {NAN, 0, 0}, {4, 1, 0, 0, 0, {}}},
      {"Not a", {INFINITY, 0, 0}, {4, 0, 0, 0, 0, {}}},
      {"Jump a", {NAN, 0, 0}, {0, NAN, 0, 0, 0, {}}},
      {"Wait_Ticks a", {NAN, 0, 0}, {4, NAN, 0, 0, 1000, {}}},
      {"Wait_Ticks a", {INFINITY, 0, 0}, {4, INFINITY, 0, 0, 1000u + 2147483647u, {}}},
      {"Wait_Ticks a", {-INFINITY, 0, 0}, {4, -INFINITY, 0, 0, 1000, {}}},
      {"If_= a a 9", {NAN, 0, 0}, {4, NAN, 0, 0, 0, {}}},
      {"If_!= a a 9", {NAN, 0, 0}, {9, NAN, 0, 0, 0, {}}},
      {"Display_Message 9000 a", {-INFINITY, 0, 0}, {4, -INFINITY, 0, 0, 0, {""}}},
      // No handlers.
      {"Set_Motion_Sensor_State 1", {0, 0, 0}, {4, 0, 0, 0, 0, {}}},
      {"Get_Motion_Sensor_State a", {0, 0, 0}, {4, 0, 0, 0, 0, {}}},
  };
  put_string_in_set(9000, 0, "first");
  put_string_in_set(9000, 1, "second");
  put_string_in_set(9000, 2, "third");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const after seen = run(c.line, c.before);
    EXPECT_EQ(c.expected.current, seen.current);
    EXPECT_TRUE(same(c.expected.a, seen.a)) << seen.a;
    EXPECT_TRUE(same(c.expected.b, seen.b)) << seen.b;
    EXPECT_TRUE(same(c.expected.c, seen.c)) << seen.c;
    EXPECT_EQ(c.expected.wait, seen.wait);
    EXPECT_EQ(c.expected.messages, seen.messages);
  }
  delete_string_set(9000);
}

TEST_F(FlowInstructions, WaitsStayExactPastTwoToTheTwentyFourMilliseconds)
{
  // Tick 600000 is 20,000,000 ms, where a float has no odd numbers.
  EXPECT_EQ(20000001u, run("Wait_Ticks 1", {0, 0, 0}, 600000).wait);
  tick_at(600001);
  EXPECT_FALSE(script_trap(_trap_got_item).armed) << "the End after the wait ran on the next tick";
  // Near the end of the clock the wait is held there.
  EXPECT_EQ(0xFFFFFFFFu, run("Wait_Ticks 100000", {0, 0, 0}, 128849018).wait);
}

TEST_F(FlowInstructions, CallAndReturn)
{
  load("_procedure idle\n"
       "Call sub\n"
       "Debug_Message 2\n"
       "Return\n" // an empty stack: goes on
       "Debug_Message 3\n"
       "End\n"
       "sub: Debug_Message 1\n"
       "Return\n");
  arm_script_trap(_trap_idle);
  std::vector<std::string> shown;
  for (int32 t = 1; t <= 7; ++t) {
    tick_at(t);
    for (const std::string& m : take_messages())
      shown.push_back(m.substr(3, 1));
  }
  EXPECT_EQ((std::vector<std::string>{"1", "2", "3"}), shown);
}

TEST_F(FlowInstructions, ABlockRunsAtOnceWhileTheOtherTrapsWait)
{
  load("_procedure idle\n"
       "Debug_Message 100\n"
       "End\n"
       "_procedure got_item\n"
       "Block_Start\n"
       "Debug_Message 1\n"
       "Wait_Ticks 5000\n" // no effect inside a block
       "Debug_Message 2\n"
       "Block_End\n"
       "Debug_Message 3\n"
       "End\n");
  arm_script_trap(_trap_idle);
  raise_got_item_event(1);
  tick_at(1);
  EXPECT_EQ((std::vector<std::string>{"0: 100.000000 -32767.000000 0.000000", "0: 1.000000 -32767.000000 0.000000",
                                      "0: 2.000000 -32767.000000 0.000000"}),
            take_messages());
  EXPECT_FALSE(script_exclusive_run());
  EXPECT_EQ(0u, script_trap(_trap_got_item).wait);
  tick_at(2);
  EXPECT_EQ(std::vector<std::string>{"0: 3.000000 -32767.000000 0.000000"}, take_messages()) << "idle is at its End";
}

TEST_F(FlowInstructions, ABlockWhoseTrapEndsLetsTheOtherTrapsRunAgain)
{
  load("_procedure got_item\n"
       "Block_Start\n"
       "Debug_Message 1\n"
       "End\n"
       "_procedure idle\n"
       "Debug_Message 100\n");
  raise_got_item_event(1);
  tick_at(1);
  EXPECT_EQ(std::vector<std::string>{"0: 1.000000 -32767.000000 0.000000"}, take_messages());
  EXPECT_FALSE(script_exclusive_run());
  arm_script_trap(_trap_idle);
  tick_at(2);
  EXPECT_EQ(std::vector<std::string>{"0: 100.000000 -32767.000000 0.000000"}, take_messages());
}

TEST_F(FlowInstructions, ScriptEndDiscardsTheWholeScript)
{
  load("_procedure idle\nScript_End\n_procedure got_item\nDebug_Message 1\n");
  arm_script_trap(_trap_idle);
  raise_got_item_event(1);
  tick_at(1);
  EXPECT_FALSE(script_has_instructions());
  EXPECT_FALSE(script_trap(_trap_got_item).has_procedure);
  EXPECT_TRUE(take_messages().empty()) << "nothing ran after it";
}

TEST_F(FlowInstructions, RandomNumbersComeFromTheWorldsGenerator)
{
  random_seed_store(0x1234);
  const uint16 first = next_global_random();
  random_seed_store(0x1234);
  EXPECT_EQ(float(first), run("Get_Random a", {0, 0, 0}).a);
  random_seed_store(0x1234);
  EXPECT_EQ(0.0f, run("Get_Random 0", {0, 0, 0}).a) << "mode 0: nothing";
  EXPECT_EQ(0x1234, get_random_seed()) << "and nothing drawn";
}

// The timer counts the world's ticks, whatever the input's count.
TEST_F(FlowInstructions, TimersCountTheWorldsTicks)
{
  heard->answer(&world_services::get_input_tick_count, 5000);
  EXPECT_EQ(50.0f, run("Timer_Get a", {7, 0, 0}, 50).a) << "the whole count before a start";
  run("Timer_Start", {0, 0, 0}, 60);
  EXPECT_EQ(30.0f, run("Timer_Get a", {0, 0, 0}, 90).a);
  EXPECT_EQ(0.0f, run("Timer_Get 0", {0, 0, 0}, 90).a) << "mode 0: nothing";
  run("Timer_Start a", {0, 0, 0}, 100); // mode 1: nothing
  EXPECT_EQ(40.0f, run("Timer_Get a", {0, 0, 0}, 100).a);
  run("Timer_Stop a", {0, 0, 0}, 100); // mode 1: nothing
  EXPECT_EQ(45.0f, run("Timer_Get a", {0, 0, 0}, 105).a);
  run("Timer_Stop", {0, 0, 0}, 105);
  EXPECT_EQ(110.0f, run("Timer_Get a", {0, 0, 0}, 110).a) << "the whole count after a stop";
}

} // namespace
