// Scripted games and their traces (tools/world_trace): reading scripts, the
// same trace from the same script, saving and resuming and predicting
// without a mark on the trace, what the program refuses, and the committed
// golden traces (walks and fights), which every machine must reproduce.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "FileHandler.h"
#include "input_task.h"
#include "golden_pictures.h"
#include "golden_traces.h"
#include "own_programs.h"
#include "player.h"
#include "trace_game.h"
#include "trace_run.h"
#include "trace_script.h"
#include "wad_fixtures.h"
#include "scenario_writer.h"
#include "world_services.h"
#include "world.h"
#include "world_alone_services.h"
#include "world_services_fill.h"
#include "world_trace_levels.h"

namespace {

// ---- Scripts ----

TEST(FlagScripts, LinesFollowOneAnotherForThePlayersTheyAreFor)
{
  // The flags hold one list per player and one entry per tick, and a player without lines still
  // has an empty list. In the turn case a yaw is stored plus 64, shifted up one bit, above its
  // flag in bit 0: yaw+8 gives 72 * 2 + 1 = 0x91. A pitch is stored plus 16 from bit 9, above its
  // flag in bit 8: pitch-15 gives 0x0200 + 0x0100 = 0x0300.
  const struct {
    const char* text;
    int players;
    std::vector<std::vector<action_flags>> flags;
  } cases[] = {
      {"", 1, {{}}},
      {"# nothing but a comment\n\n   \n", 2, {{}, {}}},
      {"2 forward\n1\n1 turn_left run # two keys\n", 1,
       {{_af_move_forward, _af_move_forward, 0, _af_turn_left | _af_run_swim}}},
      {"1 0x04000000 fire\n", 1, {{_af_action | _af_trigger}}},
      {"1 forward\nplayer 1\n2 backward\nplayer 0\n1 action\n", 2,
       {{_af_move_forward, _af_action}, {_af_move_backward, _af_move_backward}}},
      {"player all\n1 look_up\nplayer 2\n1 look_down\n", 3,
       {{_af_look_up}, {_af_look_up}, {_af_look_up, _af_look_down}}},
      {"0 forward\n1 sidestep turn_right swim\n", 1, {{_af_sidestep_modifier | _af_turn_right | _af_run_swim}}},
      // Named steps, run once by name or a number of times.
      {"define shot # a step\n1 fire\n1\nend\n1 forward\nshot\n2 shot\n", 1,
       {{_af_move_forward, _af_trigger, 0, _af_trigger, 0, _af_trigger, 0}}},
      {"define one\n1 fire\nend\ndefine two\n2 one\nend\nplayer all\n1 two\n", 2,
       {{_af_trigger, _af_trigger}, {_af_trigger, _af_trigger}}},
      // Absolute turns: the value with its bias, beside the flag that says so.
      {"2 yaw+8\n1 yaw-63 pitch+2 fire\n1 yaw+0\n1 pitch-15\n", 1,
       {{0x91, 0x91, 0x2503 | _af_trigger, 0x81, 0x0300}}},
  };
  // The whole lists are compared, so a tick too many or one given to the wrong player fails as
  // surely as a wrong flag. The script's text is put in the trace because the cases have no names.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    trace::flag_script script;
    std::string error;
    ASSERT_TRUE(trace::parse_flag_script(c.text, c.players, script, error)) << error;
    EXPECT_EQ(c.flags, script.flags);
  }

  // A player whose lines end early holds nothing after them.
  trace::flag_script script;
  std::string error;
  ASSERT_TRUE(trace::parse_flag_script("3 forward\nplayer 1\n1 fire\n", 2, script, error));
  // The length is that of the longest player: player 0 has three ticks, player 1 only one. Reading
  // player 1 at tick 2 must give no flags, because a game asks for every player's flags on each
  // tick it runs.
  EXPECT_EQ(3u, script.length());
  EXPECT_EQ(0u, script.at(1, 2));
  EXPECT_EQ(0u, script.at(5, 0)) << "no such player";
}

TEST(FlagScripts, ALineThatCannotBeReadIsRefusedByItsNumber)
{
  // Each text is refused for its first fault, with the line counted from 1, blank lines included:
  // the third line of "\n\nplayer 2\n" is named although two empty ones precede it.
  const struct {
    const char* text;
    int players;
    const char* error;
  } cases[] = {
      {"1 forward\n1 jump\n", 1, "line 2: unknown action \"jump\""},
      {"forward 10\n", 1, "line 1: a line begins with a tick count"},
      {"-1 forward\n", 1, "line 1: a line begins with a tick count"},
      {"108001\n", 1, "line 1: a line begins with a tick count of 0 to 108000"},
      {"99999999999999999999\n", 1, "line 1: a line begins with a tick count"},
      {"\n\nplayer 2\n", 2, "line 3: no player \"2\" in a game of 2 players"},
      {"player\n", 2, "line 1: \"player\" takes one player number or \"all\""},
      {"player 0 1\n", 2, "line 1: \"player\" takes one player number or \"all\""},
      {"1 0x\n", 1, "line 1: unknown action \"0x\""},
      {"1 0x123456789\n", 1, "line 1: unknown action \"0x123456789\""},
      {"1 0x-5\n", 1, "line 1: unknown action \"0x-5\""},
      {"1 Forward\n", 1, "line 1: unknown action \"Forward\""},
      {"1 yaw+64\n", 1, "line 1: unknown action \"yaw+64\""},
      {"1 pitch-16\n", 1, "line 1: unknown action \"pitch-16\""},
      {"1 yaw+2 yaw-2\n", 1, "line 1: two turns of one kind on a line"},
      {"1 volley\n", 1, "line 1: unknown action \"volley\""},
      {"define volley\n1 fire\n", 1, "line 1: step \"volley\" has no \"end\""},
      {"define a\ndefine b\n", 1, "line 2: step \"a\" (line 1) has no \"end\" before the next \"define\""},
      {"1 fire\nend\n", 1, "line 2: \"end\" alone ends a step's definition"},
      {"define fire\nend\n", 1, "line 1: \"define\" takes one step name"},
      {"define 2x\nend\n", 1, "line 1: \"define\" takes one step name"},
      {"define a\nend\ndefine a\nend\n", 1, "line 3: step \"a\" is defined twice"},
      {"define a\nplayer 1\nend\n", 2, "line 2: a step holds no \"player\" lines"},
      {"define a\n1 fire\nend\n2 a fire\n", 1, "line 4: step \"a\" is run alone after its count"},
      {"define a\n1 fire\nend\na 2\n", 1, "line 4: step \"a\" is run alone on its line"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    trace::flag_script script;
    std::string error;
    EXPECT_FALSE(trace::parse_flag_script(c.text, c.players, script, error));
    // Position 0 means the message must begin with the expected text but may go on after it, so a
    // case can leave out the end of a long message, such as the permitted range of tick counts.
    EXPECT_EQ(0u, error.find(c.error)) << error;
  }

  // No script may run longer than its bound, however its lines add up.
  std::string long_script;
  // The bound itself is included in the loop, which gives one line more than fits: eleven lines of
  // 108000 make 1188000 ticks, where ten would come to exactly 1080000 and be no overrun.
  for (long t = 0; t <= trace::MAXIMUM_SCRIPT_TICKS; t += trace::MAXIMUM_TICKS_PER_LINE)
    long_script += std::to_string(trace::MAXIMUM_TICKS_PER_LINE) + "\n";
  trace::flag_script script;
  std::string error;
  EXPECT_FALSE(trace::parse_flag_script(long_script, 1, script, error));
  EXPECT_NE(std::string::npos, error.find("the script runs past 1080000 ticks")) << error;
  // Nor by repeating a step.
  EXPECT_FALSE(trace::parse_flag_script("define hour\n108000\nend\n10 hour\n1 fire\n", 1, script, error));
  EXPECT_EQ("line 5: the script runs past 1080000 ticks", error);
}

// ---- Traces ----

// A walk of player 0 across the level, the others about the hall: the
// script of a game of that many players.
std::string trace_script(int16 players)
{
  // Player 0's part is 20 + 20 + 30 + 30 ticks after the shared 10. The shared turn stands in the
  // first entry, ahead of the other players' own lines, because a player's lines follow one
  // another in the order they are read.
  const char* const lines[] = {
      "player all\n10 turn_right\nplayer 0\n20 forward\n20\n30 sidestep_right\n30 forward run\n",
      "player 1\n10 forward\n5 fire\n20 backward sidestep_left look_up\n5 action\n",
      "player 2\n40 glance_left forward\n",
      "player 3\n1 next_weapon\n20 turn_left forward\n",
  };
  std::string text;
  // Only the parts of players in the game are joined, since the parser refuses a "player" line for
  // a number outside it. Each part opens with its own "player" line, so none runs on into the part
  // before it.
  for (int16 p = 0; p < players && p < 4; ++p)
    text += lines[p];
  return text;
}
// Ten ticks more than the 110 the script fills for player 0, so the end of each trace also covers
// the world running on with no keys held.
const long TRACE_TICKS = 120;

class WorldTrace : public ::testing::Test {
protected:
  // The map has four starts because four is the largest number of players these tests play a whole
  // game with. It is written afresh for each test into that test's own directory.
  void SetUp() override
  {
    std::string error;
    map_path = dir.file("Walk");
    ASSERT_TRUE(scenario::write_levels(map_path, {tracefx::walk_level(4)}, error)) << error;
  }

  // Saving, prediction and the seed stay at their defaults, so a test sets only the option it is
  // about and can compare with the plain trace.
  trace::trace_options options_for(int16 players) const
  {
    trace::trace_options options;
    options.start.map_path = map_path;
    options.start.players = players;
    options.ticks = TRACE_TICKS;
    return options;
  }

  // An empty text stands for the usual script of that many players, so an empty script cannot be
  // traced through here. The checks are EXPECT because ASSERT returns without a value and cannot
  // be used in a function that returns one; after a failure the caller gets whatever lines there
  // are.
  std::vector<trace::trace_line> traced(const trace::trace_options& options, std::string text = "")
  {
    if (text.empty())
      text = trace_script(options.start.players);
    trace::flag_script script;
    std::string error;
    EXPECT_TRUE(trace::parse_flag_script(text, options.start.players, script, error)) << error;
    std::vector<trace::trace_line> lines;
    EXPECT_TRUE(trace::run_trace(options, script, lines, error)) << error;
    return lines;
  }

  // The hashes of a trace without predictions, by tick (a resumed game's
  // second line for its tick left out).
  static std::vector<uint64> real_hashes(const std::vector<trace::trace_line>& lines)
  {
    // The result is indexed by tick, with the starting state at 0, so a trace of 120 ticks gives
    // 121 hashes. The callers rely on this when they look up a tick.
    std::vector<uint64> hashes;
    for (const trace::trace_line& line : lines) {
      EXPECT_EQ(0u, line.predicted);
      // The resumed game's line repeats the tick it was saved at. Kept, it would push each later
      // hash one place past its tick and fail the check below.
      if (line.restored)
        continue;
      EXPECT_EQ(long(hashes.size()), line.tick) << "a tick missing or given twice";
      hashes.push_back(line.hash);
    }
    return hashes;
  }

  wadfx::scratch_dir dir;
  std::string map_path;
};

// Sounds, fades, the HUD, the terminals' screen, the chase camera and the
// game flow show the world or steer the program; none of them may change
// it.  The animation records still come from the renderer's collections.
TEST_F(WorldTrace, TheWorldHashesTheSameWithoutItsPresentation)
{
  // The destructor puts the usual services back however the test ends, an early return from an
  // ASSERT included. Without it the tests that follow in this program would run with the quiet
  // ones.
  struct presentation_back {
    ~presentation_back() { install_presentation_world_services(); }
  } back;
  world_services quiet = world_alone_services();
  for (int16 players : {1, 4}) {
    SCOPED_TRACE(std::to_string(players) + " players");
    // Needed on each pass, not just at the start: the pass before left the quiet services
    // installed, and both traces would then be made without presentation and agree for the wrong
    // reason.
    install_presentation_world_services();
    const std::vector<uint64> shown = real_hashes(traced(options_for(players)));
    set_world_services(&quiet);
    const std::vector<uint64> alone = real_hashes(traced(options_for(players)));
    // The sizes are asserted before the loop indexes both lists by tick. The loop then stops at
    // the first tick that differs, which is where a service began to touch the world.
    ASSERT_EQ(shown.size(), size_t(TRACE_TICKS + 1));
    ASSERT_EQ(alone.size(), shown.size());
    for (size_t tick = 0; tick < shown.size(); ++tick)
      ASSERT_EQ(alone[tick], shown[tick]) << "tick " << tick;
  }
}

// A game's players end with it: none is left for the screen to draw in a
// program that goes on without a game.
TEST_F(WorldTrace, AGameEndedLeavesNoPlayerBehind)
{
  {
    // The game lives in its own block so that its destructor has run before the checks below. The
    // assertions inside the block show that there were players to clear; without them a game that
    // never set any up would pass.
    trace::scripted_game game;
    trace::game_start start;
    start.map_path = map_path;
    start.players = 2;
    std::string error;
    ASSERT_TRUE(game.start(start, error)) << error;
    ASSERT_EQ(2, dynamic_world->player_count);
    ASSERT_NE(nullptr, current_player);
  }
  EXPECT_EQ(0, dynamic_world->player_count);
  EXPECT_EQ(nullptr, current_player);
  EXPECT_EQ(nullptr, local_player);
  EXPECT_EQ(NONE, current_player_index);
}

TEST_F(WorldTrace, TheSameScriptGivesTheSameTraceAndADifferentOneDoesNot)
{
  for (int16 players : {1, 4}) {
    SCOPED_TRACE(std::to_string(players) + " players");
    const std::vector<uint64> first = real_hashes(traced(options_for(players)));
    ASSERT_EQ(size_t(TRACE_TICKS + 1), first.size());
    EXPECT_EQ(first, real_hashes(traced(options_for(players))));
    // Every tick changes the world (its tick count at least).
    EXPECT_EQ(first.size(), std::set<uint64>(first.begin(), first.end()).size());

    // One flag changed at tick 50 leaves the trace as it was up to there.
    std::string changed = trace_script(players);
    // The 17 characters of "30 sidestep_right" become two lines that still fill 30 ticks, so
    // whatever follows keeps its place. If the text were not found, replace would throw instead of
    // comparing two equal scripts.
    changed.replace(changed.find("30 sidestep_right"), 17, "1 turn_left\n29 sidestep_right");
    const std::vector<uint64> other = real_hashes(traced(options_for(players), changed));
    ASSERT_EQ(first.size(), other.size());
    // Player 0 has 10 + 20 + 20 = 50 ticks before the changed line. The state at tick 50 is the
    // last one made without it, so the 51 states 0 to 50 agree and tick 51 is the first that may
    // differ.
    EXPECT_TRUE(std::equal(first.begin(), first.begin() + 51, other.begin()));
    for (size_t tick = 51; tick < first.size(); ++tick)
      EXPECT_NE(first[tick], other[tick]) << "tick " << tick;

    // The flags are the same as in the first trace, so only the seed can account for a difference.
    trace::trace_options seeded = options_for(players);
    seeded.start.seed = 2;
    EXPECT_NE(first, real_hashes(traced(seeded)));
  }
}

TEST_F(WorldTrace, AGameSavedAndResumedRunsOnAsTheUnbrokenGame)
{
  for (int16 players : {1, 3}) {
    const std::vector<uint64> unbroken = real_hashes(traced(options_for(players)));
    // The ends are included: a save before the first tick, and one after the last, where the
    // resumed game has nothing left to run. The L suffixes keep the list of one type with
    // TRACE_TICKS, without which it would not compile.
    for (long at : {0L, 1L, 37L, 64L, TRACE_TICKS}) {
      SCOPED_TRACE(std::to_string(players) + " players, saved after tick " + std::to_string(at));
      trace::trace_options options = options_for(players);
      options.save_at = at;
      options.save_path = dir.file("Saved " + std::to_string(at));
      const std::vector<trace::trace_line> lines = traced(options);
      EXPECT_EQ(unbroken, real_hashes(lines));
      // real_hashes drops the restored line, so it is checked here: there must be exactly one, at
      // the tick of the save and with the hash the unbroken game had there.
      size_t restored = 0;
      for (const trace::trace_line& line : lines) {
        if (!line.restored)
          continue;
        ++restored;
        EXPECT_EQ(at, line.tick);
        EXPECT_EQ(unbroken[size_t(at)], line.hash) << "the resumed world is the saved one";
      }
      EXPECT_EQ(1u, restored);
    }
  }
}

TEST_F(WorldTrace, PredictedTicksAreUndoneWithoutAMarkOnTheTrace)
{
  const struct {
    int16 players;
    long at, count;
  } cases[] = {{2, 0, 1}, {2, 20, 5}, {4, 35, 30}, {3, TRACE_TICKS - 3, 3}};
  // The last case ends exactly on the final tick, 117 + 3 = 120, the furthest a prediction may
  // reach; the refusals below go one tick further. The first case is the smallest, a single tick
  // ahead of the starting state.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.players) + " players, " + std::to_string(c.count) + " ticks predicted after tick " +
                 std::to_string(c.at));
    const std::vector<uint64> unbroken = real_hashes(traced(options_for(c.players)));
    trace::trace_options options = options_for(c.players);
    options.predict_at = c.at;
    options.predict_count = c.count;
    const std::vector<trace::trace_line> lines = traced(options);
    // The real states: every tick but those run while the local player was
    // still ahead, each as in the unbroken game.
    std::vector<long> real_ticks;
    for (const trace::trace_line& line : lines) {
      if (line.predicted != 0)
        continue;
      real_ticks.push_back(line.tick);
      EXPECT_EQ(unbroken[size_t(line.tick)], line.hash) << "tick " << line.tick;
    }
    // With 5 ticks predicted after tick 20, the real states are 0 to 20 and then 25 to 120. Ticks
    // 21 to 24 are missing because at each of them some prediction still lies on top.
    std::vector<long> expected_ticks;
    for (long tick = 0; tick <= TRACE_TICKS; ++tick)
      if (tick <= c.at || tick >= c.at + c.count)
        expected_ticks.push_back(tick);
    EXPECT_EQ(expected_ticks, real_ticks);

    // The local player ran ahead: c.count predicted states on top of tick
    // at, then each real tick with one prediction fewer on top, none of
    // them a real state.
    std::vector<std::pair<long, uint32>> predicted;
    for (const trace::trace_line& line : lines) {
      if (line.predicted == 0)
        continue;
      predicted.push_back({line.tick, line.predicted});
      EXPECT_NE(unbroken[size_t(line.tick)], line.hash) << "tick " << line.tick << " +" << line.predicted;
    }
    // For the same case the first loop gives (20, 1) to (20, 5) and the second (21, 4), (22, 3),
    // (23, 2), (24, 1). With a count of 1 the second loop adds nothing. The comparison holds the
    // trace to this order as well as to these pairs.
    std::vector<std::pair<long, uint32>> expected;
    for (long i = 1; i <= c.count; ++i)
      expected.push_back({c.at, uint32(i)});
    for (long i = 1; i < c.count; ++i)
      expected.push_back({c.at + i, uint32(c.count - i)});
    EXPECT_EQ(expected, predicted);
  }
}

TEST_F(WorldTrace, WhatCannotBeRunIsRefusedWithAReason)
{
  const struct {
    const char* name;
    // A plain function pointer, so the lambdas can capture nothing; the test's directory is handed
    // in for the cases that need a path.
    void (*change)(trace::trace_options&, const std::string& directory);
    const char* error;
  } cases[] = {
      {"prediction alone", [](trace::trace_options& o, const std::string&) { o.start.players = 1, o.predict_at = 3, o.predict_count = 2; },
       "prediction needs a second player"},
      {"prediction past the end", [](trace::trace_options& o, const std::string&) { o.predict_at = TRACE_TICKS - 1, o.predict_count = 2; },
       "the prediction runs past the last tick"},
      {"a save while ahead",
       [](trace::trace_options& o, const std::string& d) {
         // Ticks 10 to 15 are the stretch in which the local player is ahead, and 12 lies inside
         // it. A file is given too, so that the missing file is not the reason for the refusal.
         o.predict_at = 10, o.predict_count = 5, o.save_at = 12, o.save_path = d + "/Saved";
       },
       "a game is not saved while predicted ticks are applied"},
      {"a save to nowhere", [](trace::trace_options& o, const std::string&) { o.save_at = 5; }, "a save needs a file"},
      {"a save after the end", [](trace::trace_options& o, const std::string& d) { o.save_at = TRACE_TICKS + 1, o.save_path = d + "/S"; },
       "the save comes after the last tick"},
      {"a save into a missing folder",
       [](trace::trace_options& o, const std::string& d) { o.save_at = 5, o.save_path = d + "/missing/Saved"; },
       "the game could not be saved"},
      {"no map", [](trace::trace_options& o, const std::string& d) { o.start.map_path = d + "/none"; }, "is no map file"},
      {"a level past the last", [](trace::trace_options& o, const std::string&) { o.start.level = 1; }, "could not be played"},
      {"nine players", [](trace::trace_options& o, const std::string&) { o.start.players = 9; }, "a game has 1 to 8 players"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Two players, so that a prediction case is not refused for want of a second one; the case
    // about that sets the count back to 1. The script is read for two players throughout, so even
    // with nine asked for the refusal has to come from run_trace.
    trace::trace_options options = options_for(2);
    c.change(options, dir.path());
    trace::flag_script script;
    std::string error;
    ASSERT_TRUE(trace::parse_flag_script(trace_script(2), 2, script, error)) << error;
    std::vector<trace::trace_line> lines;
    EXPECT_FALSE(trace::run_trace(options, script, lines, error));
    EXPECT_NE(std::string::npos, error.find(c.error)) << error;
  }
  // A map file's kind is told by its contents, not its name.
  wadfx::write_file(dir.file("Not a map"), wadfx::byte_vector(512, 0x20));
  trace::trace_options options = options_for(1);
  options.start.map_path = dir.file("Not a map");
  trace::flag_script script;
  std::string error;
  std::vector<trace::trace_line> lines;
  EXPECT_FALSE(trace::run_trace(options, script, lines, error));
  EXPECT_NE(std::string::npos, error.find("is no map file")) << error;
}

// ---- The program ----

using ownprog::run_outcome;

// With the error stream thrown away, the output is the bare trace and can be compared as a whole.
// With it merged in, the refusals and the usage text can be searched wherever they were printed.
run_outcome run(const std::string& arguments, bool with_errors = false)
{
  const std::string line =
      ownprog::command(CORVANE_WORLD_TRACE) + " " + arguments + (with_errors ? " 2>&1" : " 2>/dev/null");
  return ownprog::run_command_line(line);
}

// Single quotes keep a path with spaces, such as "Console room", one argument and stop the shell
// from expanding anything in it. The word itself must hold no single quote, which would end the
// quoting early.
std::string shell_word(const std::string& word) { return "'" + word + "'"; }

// The stream is a temporary, so the file is flushed and closed at the end of the statement, before
// any program is started to read it. The path is returned so that a caller can write the file and
// name it in one line.
std::string write_text(const std::string& path, const std::string& text)
{
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

TEST_F(WorldTrace, TheProgramPrintsTheTraceOfItsOptions)
{
  const std::string script = write_text(dir.file("script"), trace_script(3));
  // These settings and the command line below state the same game twice and must be changed
  // together. The two saves go to different files, so the program cannot lean on the one the
  // library wrote.
  trace::trace_options options = options_for(3);
  options.ticks = 90;
  options.start.seed = 77;
  options.start.difficulty = 4;
  options.save_at = 40;
  options.save_path = dir.file("Saved by the library");
  options.predict_at = 60;
  options.predict_count = 4;
  std::string expected;
  for (const trace::trace_line& line : traced(options))
    expected += trace::format_trace_line(line) + "\n";

  const run_outcome outcome =
      run("--players 3 --ticks 90 --seed 77 --difficulty 4 --save-at 40 " + shell_word(dir.file("Saved")) +
          " --predict 60 4 " + shell_word(map_path) + " 0 " + shell_word(script));
  ASSERT_EQ(0, outcome.status) << outcome.output;
  EXPECT_EQ(expected, outcome.output);
  EXPECT_NE(std::string::npos, outcome.output.find("\n40 ")) << outcome.output;

  // The script from standard input.
  const run_outcome piped = run("--players 3 " + shell_word(map_path) + " 0 - < " + shell_word(script) + " --ticks 5");
  ASSERT_EQ(0, piped.status);
  EXPECT_EQ(6, std::count(piped.output.begin(), piped.output.end(), '\n'));
}

TEST_F(WorldTrace, TheProgramRefusesWhatItCannotRunAndSaysWhy)
{
  const std::string script = write_text(dir.file("script"), trace_script(1));
  const std::string bad_script = write_text(dir.file("bad script"), "3 forward\n2 jump\n");
  // Status 2 means the command line could not be understood, and the usage text comes with it.
  // Status 1 means it was understood but the run could not be made, because of a file, the script
  // or the options taken together: "--predict 5 2" is well formed and fails only for the single
  // player.
  const struct {
    std::string arguments;
    int status;
    const char* says;
  } cases[] = {
      {"", 2, "a map file, a level and a script are needed"},
      {shell_word(map_path) + " 0", 2, "a map file, a level and a script are needed"},
      {shell_word(map_path) + " 0 " + shell_word(script) + " extra", 2, "too many arguments"},
      {"--players 9 " + shell_word(map_path) + " 0 " + shell_word(script), 2, "--players takes 1 to 8"},
      {"--players", 2, "unknown or incomplete option \"--players\""},
      {"--predict 5 0 " + shell_word(map_path) + " 0 " + shell_word(script), 2, "--predict takes a tick and a count"},
      {"--seed 40000 " + shell_word(map_path) + " 0 " + shell_word(script), 2, "--seed takes 0 to 32767"},
      {"--frobnicate " + shell_word(map_path) + " 0 " + shell_word(script), 2, "unknown or incomplete option"},
      {shell_word(map_path) + " first " + shell_word(script), 2, "the level is a number from 0"},
      {shell_word(map_path) + " 0 " + shell_word(bad_script), 1, "line 2: unknown action \"jump\""},
      {shell_word(map_path) + " 0 " + shell_word(dir.file("no script")), 1, "cannot read the script"},
      {shell_word(script) + " 0 " + shell_word(script), 1, "is no map file"},
      {"--predict 5 2 " + shell_word(map_path) + " 0 " + shell_word(script), 1, "prediction needs a second player"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const run_outcome outcome = run(c.arguments, true);
    EXPECT_EQ(c.status, outcome.status);
    EXPECT_NE(std::string::npos, outcome.output.find(c.says)) << outcome.output;
    if (c.status == 2) {
      EXPECT_NE(std::string::npos, outcome.output.find("usage: world_trace")) << "with the usage text";
    }
  }

  const run_outcome help = run("--help", true);
  EXPECT_EQ(0, help.status);
  EXPECT_EQ(0u, help.output.find("usage: world_trace"));
  EXPECT_NE(std::string::npos, help.output.find("sidestep_right")) << "the keys are listed";
}

// A scripted game is played as a single-player game in progress: a terminal
// opens and closes, and a save point saves the game into "Saved Games"
// beside the map file, as the world's rules for a game played live say.
TEST_F(WorldTrace, ATerminalAndASavePointWorkAsInAGamePlayedLive)
{
  std::string error;
  const std::string map = dir.file("Console room");
  ASSERT_TRUE(scenario::write_levels(map, {tracefx::console_level()}, error)) << error;
  // The ticks in the expected events follow from these counts. The first fire falls in tick 1 + 10
  // + 1 = 12, and the second action in tick 1 + 10 + 1 + 10 + 1 + 10 + 32 + 1 + 1 = 67. A changed
  // line here moves every event after it.
  const std::string script = write_text(dir.file("console script"),
                                        "1 action     # the terminal ahead\n"
                                        "10\n"
                                        "1 fire       # through its page and out\n"
                                        "10\n"
                                        "1 fire\n"
                                        "10\n"
                                        "32 yaw+8     # about, to the save point\n"
                                        "1 yaw+0\n"
                                        "1 action\n"
                                        "20\n");
  const run_outcome outcome = run("--events " + shell_word(map) + " 0 " + shell_word(script));
  ASSERT_EQ(0, outcome.status) << outcome.output;
  std::vector<std::string> events;
  // An event line has " - " between its tick and its text, which a hash line does not, so this
  // mark alone sorts the output into events here and hashes further down.
  std::istringstream lines(outcome.output);
  for (std::string line; std::getline(lines, line);)
    if (line.find(" - ") != std::string::npos)
      events.push_back(line);
  const std::vector<std::string> expected = {"1 - terminal 0 opened", "12 - terminal 0 closed",
                                             "67 - save point 3 used", "67 - the game is saved"};
  EXPECT_EQ(expected, events) << outcome.output;
  // The directory is listed before the program is run again below, since that run plays the same
  // script up to the save point once more.
  FileSpecifier saved_games(dir.file("Saved Games"));
  std::vector<DirectoryListingEntry> saved;
  EXPECT_TRUE(saved_games.list_directory(saved));
  EXPECT_EQ(1u, saved.size()) << "one saved game";

  // Without events the trace is only the hashes, the same ones.
  const run_outcome plain = run(shell_word(map) + " 0 " + shell_word(script));
  ASSERT_EQ(0, plain.status);
  std::string hashes;
  std::istringstream all(outcome.output);
  for (std::string line; std::getline(all, line);)
    if (line.find(" - ") == std::string::npos)
      hashes += line + "\n";
  EXPECT_EQ(hashes, plain.output);
}

// ---- The golden traces ----

using golden::read_text;

// The committed golden traces: each a script of tests/golden run on its
// level by the program with its options, and saved and resumed after
// save_at ticks when that is not -1.
struct golden_trace {
  const char* name; // NAME.trace
  const char* script;
  // A function instead of a level, so that a map is built only when its trace is run. It takes no
  // arguments, and a default argument is lost through a pointer, which is why the walk goes
  // through walk_of_two.
  scenario::level (*level)();
  const char* options;
  // The length of the script. It is not passed to the program and serves only to check the number
  // of lines printed, so it has to be changed whenever the script grows or shrinks.
  long ticks;
  long save_at;
};

scenario::level walk_of_two() { return tracefx::walk_level(2); }

// Shared by the unbroken fight and the resumed one: their traces are compared line by line up to
// the save, which only holds if both are played with the same options.
const char FIGHT_OPTIONS[] = "--difficulty 0 --monsters --plain-animations";

const golden_trace GOLDEN_TRACES[] = {
    {"walk_two_players", "walk_two_players.script", walk_of_two, "--players 2", 400, -1},
    {"fight_with_each_weapon", "fight_with_each_weapon.script", tracefx::arena_level, FIGHT_OPTIONS, 827, -1},
    // A saved game keeps no monster paths, so the resumed fight goes its own
    // way once the monsters look for new ones.
    {"fight_resumed_midway", "fight_with_each_weapon.script", tracefx::arena_level, FIGHT_OPTIONS, 827, 413},
    {"courtyard_fight", "courtyard_fight.script", tracefx::courtyard_level, "--monsters --plain-animations", 300, -1},
};


// The program's trace of the golden script.
run_outcome golden_run(const golden_trace& golden, const wadfx::scratch_dir& dir)
{
  std::string error;
  const std::string map = dir.file(golden.name);
  EXPECT_TRUE(scenario::write_levels(map, {golden.level()}, error)) << error;
  std::string options = golden.options;
  // The saved game goes into the caller's scratch directory, so a golden run leaves nothing beside
  // the committed files.
  if (golden.save_at >= 0)
    options += " --save-at " + std::to_string(golden.save_at) + " " + shell_word(dir.file("Saved"));
  return run(options + " " + shell_word(map) + " 0 " + shell_word(golden::trace_directory() + golden.script));
}

// Each golden script traced as committed in tests/golden; with
// CORVANE_REGENERATE_GOLDEN set (tools/regenerate-golden.sh) the traces are
// written there instead.
TEST(WorldTraceGolden, EveryScriptTracesAsCommitted)
{
  for (const golden_trace& trace : GOLDEN_TRACES) {
    SCOPED_TRACE(trace.name);
    wadfx::scratch_dir dir;
    const run_outcome outcome = golden_run(trace, dir);
    ASSERT_EQ(0, outcome.status) << outcome.output;
    // The comparison yields 0 or 1, the extra line of a resumed game: 400 + 1 = 401 lines for the
    // walk, 827 + 1 + 1 = 829 for the resumed fight. The count is checked before the golden file
    // is touched, so a cut-off trace is not written there when regenerating.
    ASSERT_EQ(trace.ticks + 1 + (trace.save_at >= 0), std::count(outcome.output.begin(), outcome.output.end(), '\n'))
        << "the script's ticks, the start and the resumed game's tick";
    EXPECT_TRUE(golden::matches_golden_trace(std::string(trace.name) + ".trace", outcome.output));
  }
  // Reported as skipped because nothing was compared with an earlier trace.
  if (golden::regenerating())
    GTEST_SKIP() << "regenerated the traces in " << golden::trace_directory();
}

// Up to its save a resumed golden game is the unbroken one of its script.
TEST(WorldTraceGolden, AResumedGameIsTheUnbrokenOneUpToItsSave)
{
  // Works on the committed files alone and plays no game, so it catches a pair of traces that were
  // not regenerated together.
  for (const golden_trace& resumed : GOLDEN_TRACES) {
    if (resumed.save_at < 0)
      continue;
    SCOPED_TRACE(resumed.name);
    const golden_trace* unbroken = nullptr;
    // The partner is found by its script's name, so each resumed entry needs an entry with the
    // same script and no save. Its level and options are not compared here and must be kept equal
    // in the table.
    for (const golden_trace& golden : GOLDEN_TRACES)
      if (golden.save_at < 0 && std::string(golden.script) == resumed.script)
        unbroken = &golden;
    ASSERT_NE(nullptr, unbroken) << "no unbroken trace of the script";
    std::istringstream ours(read_text(golden::trace_directory() + resumed.name + ".trace"));
    std::istringstream theirs(read_text(golden::trace_directory() + unbroken->name + ".trace"));
    std::string a, b;
    // The tick of the save is included, so for a save at 413 the first 414 lines must agree. The
    // next line of the resumed trace is then the restored one.
    for (long tick = 0; tick <= resumed.save_at; ++tick) {
      ASSERT_TRUE(std::getline(ours, a) && std::getline(theirs, b));
      EXPECT_EQ(b, a);
    }
    ASSERT_TRUE(std::getline(ours, a));
    // Cut just after the first space, so the whole tick is compared and not merely its first
    // digits. A line without a space gives an empty string and fails.
    EXPECT_EQ(std::to_string(resumed.save_at) + " ", a.substr(0, a.find(' ') + 1));
    EXPECT_NE(std::string::npos, a.find(" restored")) << a;
  }
}

} // namespace
