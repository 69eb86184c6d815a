// A scripted level of the sample scenario traced by world_trace: the
// Cistern Gate's alarm (tests/golden/cistern_gate_alarm.script) played
// unbroken, and saved and resumed in the middle of the script's got_item
// procedure.  A resumed game compiles the level's script afresh and runs its
// load procedure but not its init, and keeps no procedure's place: the
// alarm's first fighter is never sent, the second and the stagger never
// come.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "golden_pictures.h"
#include "golden_traces.h"
#include "own_programs.h"
#include "scenario_writer.h"
#include "wad_fixtures.h"

namespace {

using ownprog::run_outcome;

const char SCRIPT[] = "cistern_gate_alarm.script";
const char UNBROKEN[] = "cistern_gate_alarm.trace";
const char RESUMED[] = "cistern_gate_alarm_resumed.trace";
// The key is taken in tick 91; the save falls after the first fighter is
// made and before it is sent (a saved game keeps no monster's path, and the
// resumed world would not be the saved one).
const long KEY_TAKEN = 91, SAVED_AT = 95;

std::string shell_word(const std::string& word) { return "'" + word + "'"; }

// The script on the sample scenario, saved after a tick when asked.
run_outcome alarm_run(const wadfx::scratch_dir& dir, long save_at)
{
  std::string error;
  EXPECT_TRUE(scenario::write_sample_scenario(dir.path(), error)) << error;
  std::string arguments = "--events --monsters --shapes " + shell_word(dir.file("Shapes")) + " --difficulty 2";
  if (save_at >= 0)
    arguments += " --save-at " + std::to_string(save_at) + " " + shell_word(dir.file("Saved"));
  arguments += " " + shell_word(dir.file("Map")) + " 0 " + shell_word(golden::trace_directory() + SCRIPT);
  return ownprog::run_command_line(ownprog::command(CORVANE_WORLD_TRACE) + " " + arguments + " 2>/dev/null");
}

std::string line_of_tick(const std::string& trace, long tick, const char* mark = "")
{
  std::istringstream lines(trace);
  const std::string start = std::to_string(tick) + " ";
  for (std::string line; std::getline(lines, line);)
    if (line.compare(0, start.size(), start) == 0 && line.find(" - ") == std::string::npos &&
        line.find(mark) != std::string::npos)
      return line;
  return "";
}

// Both traces as committed; with CORVANE_REGENERATE_GOLDEN set
// (tools/regenerate-golden.sh) they are written there instead.
TEST(WorldTraceGolden, TheCisternGateAlarmTracesAsCommittedUnbrokenAndResumed)
{
  wadfx::scratch_dir dir;
  const run_outcome unbroken = alarm_run(dir, -1);
  ASSERT_EQ(0, unbroken.status) << unbroken.output;
  EXPECT_NE(std::string::npos,
            unbroken.output.find(std::to_string(KEY_TAKEN) + " - player 0 takes an item of type 24"))
      << "the key";
  EXPECT_TRUE(golden::matches_golden_trace(UNBROKEN, unbroken.output));

  wadfx::scratch_dir other;
  const run_outcome resumed = alarm_run(other, SAVED_AT);
  ASSERT_EQ(0, resumed.status) << resumed.output;
  EXPECT_TRUE(golden::matches_golden_trace(RESUMED, resumed.output));
  if (golden::regenerating())
    GTEST_SKIP() << "regenerated the traces in " << golden::trace_directory();
}

// Up to the save, and at the resumed game's first line, the two are one
// game; the alarm's rest then makes them part.
TEST(WorldTraceGolden, TheResumedAlarmIsTheUnbrokenOneUpToItsSave)
{
  const std::string unbroken = golden::read_text(golden::trace_directory() + UNBROKEN);
  const std::string resumed = golden::read_text(golden::trace_directory() + RESUMED);
  ASSERT_FALSE(unbroken.empty());
  ASSERT_FALSE(resumed.empty());
  for (long tick = 0; tick <= SAVED_AT; ++tick) {
    ASSERT_NE("", line_of_tick(unbroken, tick)) << tick;
    EXPECT_EQ(line_of_tick(unbroken, tick), line_of_tick(resumed, tick)) << tick;
  }
  const std::string restored = line_of_tick(resumed, SAVED_AT, " restored");
  ASSERT_NE("", restored);
  EXPECT_EQ(line_of_tick(unbroken, SAVED_AT) + " restored", restored) << "the resumed world is the saved one";
  long parted = -1;
  for (long tick = SAVED_AT + 1; parted < 0 && !line_of_tick(unbroken, tick).empty(); ++tick)
    if (line_of_tick(unbroken, tick) != line_of_tick(resumed, tick))
      parted = tick;
  EXPECT_EQ(SAVED_AT + 1, parted) << "the first fighter is sent in the tick after the save, unless resumed";
}

} // namespace
