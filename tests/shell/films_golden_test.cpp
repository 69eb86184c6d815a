// The golden film of tests/golden: a game of the sample scenario recorded by
// the film recorder from scripted flags, which every machine must record to
// the same bytes, and replay, tick by tick, to the worlds of its committed
// trace.  With CORVANE_REGENERATE_GOLDEN set (tools/regenerate-golden.sh)
// the film and its trace are written there instead.
//
// The game: the Cistern Gate playthrough at Normal (its golden script) to
// the exit, which takes the player on to level 1, and there
// sample_game_level_1.script: into the console's niche, its log read and
// left again.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "films.h"
#include "films_support.h"
#include "input_task.h"
#include "interface.h"
#include "map.h"
#include "player.h"
#include "preferences.h"
#include "solenari2.h"
#include "standin_records.h"
#include "trace_game.h"
#include "trace_run.h"
#include "trace_script.h"
#include "wad.h"
#include "world_hash.h"

namespace {

const char GOLDEN_FILM[] = "sample_game.film";
const char GOLDEN_TRACE[] = "sample_game.trace";
const char FIRST_SCRIPT[] = "playthrough_cistern_gate_2.script";
const char SECOND_SCRIPT[] = "sample_game_level_1.script";
const char FIRST_TRACE[] = "playthrough_cistern_gate_2.trace";

std::string golden_path(const std::string& name) { return std::string(CORVANE_SOURCE_DIR) + "/tests/golden/" + name; }

bool regenerating()
{
  const char* regenerate = std::getenv("CORVANE_REGENERATE_GOLDEN");
  return regenerate && *regenerate;
}

std::string read_text(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

bool write_text(const std::string& path, const std::string& text)
{
  std::ofstream out(path, std::ios::binary);
  return bool(out << text) && bool(out.flush());
}

trace::flag_script read_script(const std::string& name)
{
  trace::flag_script script;
  std::string error;
  EXPECT_TRUE(trace::parse_flag_script(read_text(golden_path(name)), 1, script, error)) << name << ": " << error;
  return script;
}

// The game as the playthroughs are played: monsters placed, the shapes
// file's animations, Normal; the first seed.
trace::game_start sample_game_start()
{
  trace::game_start start;
  start.map_path = filmfx::sample_map_path();
  start.shapes_path = filmfx::sample_directory() + "/Shapes";
  start.difficulty = 2;
  start.game_options = _monsters_replenish;
  return start;
}

// Where a film's bytes first part from the golden film's: the header's
// field, or the pair of the blocks and the ticks its words are for.
std::string film_difference(const std::vector<uint8>& ours, const std::vector<uint8>& golden)
{
  size_t at = 0;
  while (at < ours.size() && at < golden.size() && ours[at] == golden[at])
    ++at;
  std::string where = "byte " + std::to_string(at) + " of " + std::to_string(golden.size());
  if (at < SIZEOF_recording_header)
    return where + ", in the header";
  long tick = 0;
  for (size_t pair = SIZEOF_recording_header; pair + SIZEOF_film_pair <= golden.size(); pair += SIZEOF_film_pair) {
    const long count = long(uint16((golden[pair] << 8) | golden[pair + 1]));
    if (at < pair + SIZEOF_film_pair) {
      if (count == END_OF_RECORDING_INDICATOR)
        return where + ", in the end pair after tick " + std::to_string(tick);
      return where + ", in the pair of ticks " + std::to_string(tick + 1) + " to " + std::to_string(tick + count);
    }
    if (count != END_OF_RECORDING_INDICATOR)
      tick += count;
  }
  return where + ", past the golden film's pairs (ours holds " + std::to_string(ours.size()) + " bytes)";
}

// The first line where a trace parts from the golden one.
std::string trace_difference(const std::string& ours, const std::string& golden)
{
  std::istringstream a_lines(ours), b_lines(golden);
  std::string a, b;
  for (long line = 1;; ++line) {
    const bool more_a = bool(std::getline(a_lines, a));
    const bool more_b = bool(std::getline(b_lines, b));
    if (!more_a && !more_b)
      return "no line differs";
    if (!more_a || !more_b || a != b)
      return "line " + std::to_string(line) + ": golden \"" + (more_b ? b : "(the end)") + "\", ours \"" +
             (more_a ? a : "(the end)") + "\"";
  }
}

class FilmGolden : public testing::Test {
protected:
  void SetUp() override
  {
    allocate_recording_queues();
    *input_prefs = input_preferences_data();
    set_pending_game_state(_game_in_progress, true);
  }
  void TearDown() override
  {
    set_keyboard_controller_status(false);
    set_pending_game_state(_game_in_progress, true);
    filmfx::forget_the_game();
  }

  // The world after one pass of input and world tick: one tick when a word
  // was given, none when not; the tick that leaves a level goes on at the
  // next, as the game flow takes the players there.  The state after the
  // tick and the events of the tick are traced.
  bool traced_pass(trace::scripted_game& game, bool word_given, std::vector<trace::trace_line>& lines, long& ticks)
  {
    const world_tick_result r = world_tick();
    const bool level_left = game.finished();
    if (!word_given) {
      EXPECT_EQ(0, r.ticks) << "after tick " << ticks << ": a tick ran without a word";
      return r.ticks == 0;
    }
    if (r.ticks != 1 && !level_left) {
      ADD_FAILURE() << "tick " << ticks + 1 << ": the world ran " << r.ticks << " ticks";
      return false;
    }
    ++ticks;
    if (level_left) {
      std::string error;
      if (!game.enter_next_level(error)) {
        ADD_FAILURE() << "tick " << ticks << ": " << error;
        return false;
      }
    }
    lines.push_back({ticks, 0, false, world_state_hash(), ""});
    for (const std::string& event : game.take_events())
      lines.push_back({ticks, 0, false, 0, event});
    return true;
  }

  static std::string trace_text(const std::vector<trace::trace_line>& lines)
  {
    std::string text;
    for (const trace::trace_line& line : lines)
      text += trace::format_trace_line(line) + "\n";
    return text;
  }

  // Plays the game from its scripts as the input task of a single-player
  // game feeds a film being recorded; its trace.
  std::string record(const trace::flag_script& first, const trace::flag_script& second)
  {
    std::vector<trace::trace_line> lines;
    trace::scripted_game game;
    std::string error;
    const trace::game_start start = sample_game_start();
    EXPECT_TRUE(game.start(start, error)) << error;
    set_world_prediction(false);
    player_start_data starts[MAXIMUM_NUMBER_OF_PLAYERS] = {};
    std::snprintf(starts[0].name, sizeof starts[0].name, "Player 0");
    set_recording_header_data(1, start.level, map_file_checksum(), 0, starts, &dynamic_world->game_information);
    EXPECT_TRUE(start_recording());
    sync_input_tick_count();
    lines.push_back({0, 0, false, world_state_hash(), ""});

    const trace::flag_script* script = &first;
    long ticks = 0, at = 0;
    while (script == &first || at < long(second.length())) {
      if (script == &first && at >= long(first.length())) {
        ADD_FAILURE() << FIRST_SCRIPT << " ends at tick " << ticks << " before the level is left";
        break;
      }
      const int16 level = dynamic_world->current_level_number;
      const action_flags word = script->at(0, size_t(at++));
      record_and_queue_flags(local_player_index, &word, 1);
      advance_input_tick_count(1);
      if (!traced_pass(game, true, lines, ticks))
        break;
      if (dynamic_world->current_level_number != level) {
        EXPECT_EQ(&first, script) << "one level change";
        script = &second;
        at = 0;
      }
    }
    finish_film();
    EXPECT_FALSE(film_was_cut_short());
    return trace_text(lines);
  }

  // Replays the film through the input task at normal speed, on the game
  // its header starts; its trace.
  std::string replay(const std::string& path)
  {
    std::vector<trace::trace_line> lines;
    filmfx::sample_on_data_path sample;
    FileSpecifier film(path);
    if (!setup_for_replay_from_file(film)) {
      ADD_FAILURE() << path << " cannot be replayed";
      return "";
    }
    int16 players = 0, version = 0;
    uint32 checksum = 0;
    const trace::game_start start = filmfx::recorded_game_start(sample_game_start(), &players, &version, &checksum);
    EXPECT_EQ(1, players);
    EXPECT_EQ(0, version);
    trace::scripted_game game;
    std::string error;
    EXPECT_TRUE(game.start(start, error)) << error;
    EXPECT_EQ(checksum, map_file_checksum());
    set_world_prediction(false);
    set_replay_speed(1);
    set_keyboard_controller_status(true);
    sync_input_tick_count();
    lines.push_back({0, 0, false, world_state_hash(), ""});
    long ticks = 0;
    for (int pass = 0; pass < 20000 && pending_game_state() != _switch_demo; ++pass) {
      const int32 fed = get_input_tick_count();
      input_controller();
      if (!traced_pass(game, get_input_tick_count() != fed, lines, ticks))
        break;
    }
    EXPECT_EQ(_switch_demo, pending_game_state()) << "the film ran out and asked for the next demo";
    // The film's end ends the game: told after its last tick, and not traced.
    const std::vector<std::string> last = game.take_events();
    EXPECT_EQ(std::vector<std::string>{"the game is over"}, last);
    set_keyboard_controller_status(false);
    stop_replay();
    return trace_text(lines);
  }

  filmfx::film_directory films;
};

// The film recorded again from the scripts is the committed one byte for
// byte (its header holds nothing of the machine or the hour), and its game
// is the committed trace.
TEST_F(FilmGolden, TheScriptedGameRecordsTheCommittedFilm)
{
  const std::string trace = record(read_script(FIRST_SCRIPT), read_script(SECOND_SCRIPT));
  const std::vector<uint8> film = wadfx::read_file(films.film_path());
  const filmfx::check_result check = filmfx::run_film_check(films.film_path());
  EXPECT_EQ(0, check.status) << check.output;
  if (regenerating()) {
    ASSERT_TRUE(write_text(golden_path(GOLDEN_FILM), std::string(film.begin(), film.end())));
    ASSERT_TRUE(write_text(golden_path(GOLDEN_TRACE), trace));
    GTEST_SKIP() << "regenerated " << GOLDEN_FILM << " and " << GOLDEN_TRACE;
  }
  const std::string golden_film = read_text(golden_path(GOLDEN_FILM));
  ASSERT_FALSE(golden_film.empty()) << "no golden film " << GOLDEN_FILM << ": run tools/regenerate-golden.sh";
  const std::vector<uint8> golden(golden_film.begin(), golden_film.end());
  EXPECT_TRUE(film == golden) << "the film differs from tests/golden/" << GOLDEN_FILM << " from "
                              << film_difference(film, golden);
  const std::string golden_trace = read_text(golden_path(GOLDEN_TRACE));
  EXPECT_TRUE(trace == golden_trace) << "the recorded game differs from tests/golden/" << GOLDEN_TRACE << " from "
                                     << trace_difference(trace, golden_trace);
}

// The committed film, replayed by the shell, is the committed trace, world
// for world after every tick.
TEST_F(FilmGolden, TheCommittedFilmReplaysTickByTickToItsTrace)
{
  const std::string trace = replay(golden_path(GOLDEN_FILM));
  const std::string golden_trace = read_text(golden_path(GOLDEN_TRACE));
  ASSERT_FALSE(golden_trace.empty()) << "no golden trace " << GOLDEN_TRACE << ": run tools/regenerate-golden.sh";
  EXPECT_TRUE(trace == golden_trace) << "the replayed film differs from tests/golden/" << GOLDEN_TRACE << " from "
                                     << trace_difference(trace, golden_trace);
}

// Up to the tick that leaves its first level, the film's game is the
// playthrough traced from the same script, events and all (but the saved
// game's, which the trace's own game tells): a film records the game its
// flags make.
TEST_F(FilmGolden, TheFilmsFirstLevelIsItsPlaythrough)
{
  std::istringstream film_lines(read_text(golden_path(GOLDEN_TRACE)));
  std::istringstream playthrough_lines(read_text(golden_path(FIRST_TRACE)));
  std::vector<std::string> film, playthrough;
  for (std::string line; std::getline(film_lines, line);)
    film.push_back(line);
  for (std::string line; std::getline(playthrough_lines, line);)
    if (line.find(" - the game is saved") == std::string::npos)
      playthrough.push_back(line);
  ASSERT_FALSE(playthrough.empty());
  const long exit_tick = std::strtol(playthrough.back().c_str(), nullptr, 10);
  ASSERT_GT(exit_tick, 100);
  size_t compared = 0;
  for (const std::string& line : playthrough) {
    if (std::strtol(line.c_str(), nullptr, 10) >= exit_tick)
      break;
    ASSERT_LT(compared, film.size());
    ASSERT_EQ(line, film[compared]) << "line " << compared + 1;
    ++compared;
  }
  // The exit's tick goes on at level 1.
  ASSERT_LT(compared + 1, film.size());
  EXPECT_EQ(std::to_string(exit_tick) + " ", film[compared].substr(0, film[compared].find(' ') + 1));
  EXPECT_NE(std::string::npos, read_text(golden_path(GOLDEN_TRACE)).find(std::to_string(exit_tick) + " - level 1 entered"));
}

} // namespace
