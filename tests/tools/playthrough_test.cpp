// The sample scenario played through: each level of its "Map" from its start
// to its exit at every difficulty, by the scripts of tests/golden whose
// traces (with events) are committed beside them; what each trace shows (the
// player alive where the level is left, the panels and terminals used, the
// monsters killed, Kindergarten's mercy); and the idle player whom no sample
// level kills.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "golden_pictures.h"
#include "golden_traces.h"
#include "own_programs.h"
#include "sample_levels.h"
#include "scenario_writer.h"
#include "trace_run.h"
#include "trace_script.h"
#include "wad_fixtures.h"

namespace {

const char* const DIFFICULTY_NAMES[] = {"Kindergarten", "Easy", "Normal", "Major Damage", "Total Carnage"};
const int16 DIFFICULTIES = 5;

struct playthrough {
  const char* level_name; // playthrough_NAME[_D].script and playthrough_NAME_D.trace
  int16 level;
  bool one_script; // one script for every difficulty
};

const playthrough PLAYTHROUGHS[] = {
    {"cistern_gate", 0, false},
    {"ember_works", 1, false},
    {"tidewell_arena", 2, true},
};

std::string script_name(const playthrough& p, int16 difficulty)
{
  return "playthrough_" + std::string(p.level_name) + (p.one_script ? "" : "_" + std::to_string(difficulty)) +
         ".script";
}

std::string trace_name(const playthrough& p, int16 difficulty)
{
  return "playthrough_" + std::string(p.level_name) + "_" + std::to_string(difficulty) + ".trace";
}

std::string shell_word(const std::string& word) { return "'" + word + "'"; }

using ownprog::run_outcome;

run_outcome run(const std::string& arguments)
{
  const std::string line = ownprog::command(CORVANE_WORLD_TRACE) + " " + arguments + " 2>/dev/null";
  return ownprog::run_command_line(line);
}

// A game on the sample scenario as the playthroughs are traced: monsters
// placed, the shapes file's animations, events on.
std::string options_for(const std::string& scenario, int16 difficulty)
{
  return "--events --monsters --shapes " + shell_word(scenario + "/Shapes") + " --difficulty " +
         std::to_string(difficulty);
}

// The sample scenario, written once for the suite.
const std::string& sample_scenario()
{
  static wadfx::scratch_dir dir;
  static std::string written;
  if (written.empty()) {
    std::string error;
    if (!scenario::write_sample_scenario(dir.path(), error))
      ADD_FAILURE() << error;
    written = dir.path();
  }
  return written;
}

// Each level's scripts traced at every difficulty as committed; with
// CORVANE_REGENERATE_GOLDEN set (tools/regenerate-golden.sh) the traces are
// written there instead.
void expect_level_traces_as_committed(const playthrough& p)
{
  const std::string& scenario = sample_scenario();
  for (int16 d = 0; d < DIFFICULTIES; ++d) {
    SCOPED_TRACE(trace_name(p, d));
    const run_outcome outcome =
        run(options_for(scenario, d) + " " + shell_word(scenario + "/Map") + " " + std::to_string(p.level) + " " +
            shell_word(golden::trace_directory() + script_name(p, d)));
    ASSERT_EQ(0, outcome.status) << outcome.output;
    EXPECT_TRUE(golden::matches_golden_trace(trace_name(p, d), outcome.output));
  }
  if (golden::regenerating())
    GTEST_SKIP() << "regenerated the traces in " << golden::trace_directory();
}

TEST(WorldTraceGolden, CisternGatePlaysThroughAsCommitted) { expect_level_traces_as_committed(PLAYTHROUGHS[0]); }
TEST(WorldTraceGolden, EmberWorksPlaysThroughAsCommitted) { expect_level_traces_as_committed(PLAYTHROUGHS[1]); }
TEST(WorldTraceGolden, TidewellArenaPlaysThroughAsCommitted) { expect_level_traces_as_committed(PLAYTHROUGHS[2]); }

// ---- What each golden shows ----

// A trace read back: its hash lines by tick and its events in order.
struct read_trace {
  long last_tick = -1;
  long hash_lines = 0;
  std::vector<std::pair<long, std::string>> events;

  size_t count(const std::string& part) const
  {
    return size_t(std::count_if(events.begin(), events.end(), [&](const std::pair<long, std::string>& e) {
      return e.second.find(part) != std::string::npos;
    }));
  }
  // The player's lowest energy after a hit (150, the start's, when never hit).
  long lowest_energy() const
  {
    long lowest = 150;
    for (const auto& e : events) {
      const size_t at = e.second.find(", energy ");
      if (e.second.compare(0, 14, "player 0 hurt ") == 0 && at != std::string::npos)
        lowest = std::min(lowest, std::strtol(e.second.c_str() + at + 9, nullptr, 10));
    }
    return lowest;
  }
};

read_trace read_golden(const std::string& name)
{
  read_trace t;
  std::istringstream lines(golden::read_text(golden::trace_directory() + name));
  for (std::string line; std::getline(lines, line);) {
    char* end = nullptr;
    const long tick = std::strtol(line.c_str(), &end, 10);
    const std::string rest = end ? std::string(end) : "";
    if (rest.compare(0, 3, " - ") == 0) {
      t.events.push_back({tick, rest.substr(3)});
    } else {
      EXPECT_EQ(t.last_tick + 1, tick) << name << ": hash lines tick by tick";
      t.last_tick = tick;
      ++t.hash_lines;
    }
  }
  return t;
}

// The number of the monster type in an event "monster M (type T) killed by
// player 0", or -1.
int monster_type_killed_by_the_player(const std::string& event)
{
  int monster = 0, type = 0;
  char tail[32] = {};
  if (std::sscanf(event.c_str(), "monster %d (type %d) killed by %31[^\n]", &monster, &type, tail) == 3 &&
      std::string(tail) == "player 0")
    return type;
  return -1;
}

TEST(Playthroughs, EachGoldenReachesItsExitWithThePlayerAlive)
{
  for (const playthrough& p : PLAYTHROUGHS) {
    for (int16 d = 0; d < DIFFICULTIES; ++d) {
      SCOPED_TRACE(trace_name(p, d) + ", " + DIFFICULTY_NAMES[d]);
      const read_trace t = read_golden(trace_name(p, d));
      ASSERT_GE(t.events.size(), 2u);
      EXPECT_GT(t.last_tick, 100);
      // The last tick left the level: the next level, or the game won, and
      // the player's state then.
      const auto& leaving = t.events[t.events.size() - 2];
      const auto& player = t.events.back();
      EXPECT_EQ(t.last_tick, leaving.first);
      EXPECT_EQ(t.last_tick, player.first);
      if (p.level == 2)
        EXPECT_EQ("the game is won", leaving.second);
      else
        EXPECT_EQ("level " + std::to_string(p.level + 1) + " is next", leaving.second);
      EXPECT_EQ(0u, player.second.find("player 0 alive, energy ")) << player.second;
      EXPECT_EQ(0u, t.count("player 0 killed")) << "never died on the way";
    }
  }
}

TEST(Playthroughs, EachGoldenUsesEveryPanelAndTerminalOfItsLevelAndKillsMonsters)
{
  const struct {
    int16 level;
    std::vector<std::string> uses; // events each playthrough of the level shows
    // Monster types of which the player kills at least one each.
    std::vector<std::vector<int>> kills;
    // Fighters (of any kind) that die, whoever kills them.
    size_t fighters_dead;
  } levels[] = {
      {0,
       {"save point 0 used", "the game is saved", "player 0 uses the platform switch of polygon ",
        "player 0 uses the light switch of light ", "(panel class 0)", "(panel class 1)", "(panel class 2)",
        "player 0 takes an item of type 3"},
       // The gallery's fighter (promoted at Total Carnage) and the exit's,
       // and the drone (of either kind).
       {{8, 9}, {9}},
       2},
      // The courtyard's three fighters fall to the player and the crew
      // fighting beside him (at Kindergarten the crew alone is enough).
      {1,
       {"terminal 0 opened", "terminal 0 closed", "terminal 1 opened", "terminal 1 closed",
        "player 0 uses the tag switch of tag 1", "(panel class 3)"},
       {},
       3},
      {2, {}, {}, 0},
  };
  for (const auto& l : levels) {
    const playthrough& p = PLAYTHROUGHS[l.level];
    for (int16 d = 0; d < DIFFICULTIES; ++d) {
      SCOPED_TRACE(trace_name(p, d) + ", " + DIFFICULTY_NAMES[d]);
      const read_trace t = read_golden(trace_name(p, d));
      for (const std::string& use : l.uses)
        EXPECT_GE(t.count(use), 1u) << use;
      std::vector<int> killed;
      size_t fighters_dead = 0;
      for (const auto& e : t.events) {
        const int type = monster_type_killed_by_the_player(e.second);
        if (type >= 0)
          killed.push_back(type);
        int monster = 0, any_type = 0;
        if (std::sscanf(e.second.c_str(), "monster %d (type %d) killed by", &monster, &any_type) == 2)
          fighters_dead += any_type >= 8 && any_type <= 11;
      }
      EXPECT_GE(fighters_dead, l.fighters_dead);
      for (const std::vector<int>& kinds : l.kills) {
        EXPECT_TRUE(std::any_of(killed.begin(), killed.end(),
                                [&](int type) { return std::find(kinds.begin(), kinds.end(), type) != kinds.end(); }))
            << "a monster of type " << kinds[0] << " or its kin killed by the player";
      }
    }
    // The console is opened twice: its log at the start, the way on at the
    // end.
    if (l.level == 1) {
      EXPECT_EQ(2u, read_golden(trace_name(p, 2)).count("terminal 0 opened"));
    }
  }
  // At Cistern Gate the player himself kills the gallery's fighter and the
  // exit's: two fighters every time.
  for (int16 d = 0; d < DIFFICULTIES; ++d) {
    const read_trace t = read_golden(trace_name(PLAYTHROUGHS[0], d));
    size_t fighters = 0;
    for (const auto& e : t.events) {
      const int type = monster_type_killed_by_the_player(e.second);
      fighters += type == 8 || type == 9;
    }
    EXPECT_EQ(2u, fighters) << DIFFICULTY_NAMES[d];
  }
}

// Kindergarten is kind: the monsters that hit hard at Normal and above hurt
// a Kindergarten player little.
TEST(Playthroughs, KindergartenIsKind)
{
  for (const playthrough& p : PLAYTHROUGHS) {
    SCOPED_TRACE(p.level_name);
    const read_trace kind = read_golden(trace_name(p, 0));
    EXPECT_GE(kind.lowest_energy(), 120);
    for (const auto& e : kind.events) {
      int amount = 0;
      if (std::sscanf(e.second.c_str(), "player 0 hurt %d", &amount) == 1) {
        EXPECT_LE(amount, 25) << e.second;
      }
    }
  }
}

// No sample level hurts a player who holds nothing for a minute, at any
// difficulty: nothing hostile sees where a game starts.
TEST(Playthroughs, NoSampleLevelHurtsAnIdlePlayerForAMinute)
{
  const std::string& scenario = sample_scenario();
  wadfx::scratch_dir dir;
  const std::string idle = dir.file("idle");
  std::ofstream(idle, std::ios::binary) << "1800 # a minute with nothing held\n";
  for (int16 level = 0; level < 3; ++level) {
    for (int16 d : {0, 2, 4}) {
      SCOPED_TRACE("level " + std::to_string(level) + ", " + DIFFICULTY_NAMES[d]);
      const run_outcome outcome = run(options_for(scenario, d) + " " + shell_word(scenario + "/Map") + " " +
                                      std::to_string(level) + " " + shell_word(idle));
      ASSERT_EQ(0, outcome.status);
      EXPECT_EQ(std::string::npos, outcome.output.find(" - player 0 hurt")) << outcome.output.substr(0, 2000);
      EXPECT_NE(std::string::npos, outcome.output.find("\n1800 ")) << "the whole minute ran";
    }
  }
}

} // namespace
