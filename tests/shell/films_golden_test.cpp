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
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ActionQueues.h"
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

class FilmGolden : public filmfx::FilmGameTest {
protected:

  // A game played: the state after each pass of the world, and the events
  // of its ticks.  With one word a pass, every tick's state.
  struct played_game {
    std::vector<trace::trace_line> lines;
    long ticks = 0;
    long levels_entered = 0;
    int32 first_tick = 0;
    long words_given = 0; // while recording

    std::string trace_text() const
    {
      std::string text;
      for (const trace::trace_line& line : lines)
        text += trace::format_trace_line(line) + "\n";
      return text;
    }
    void start()
    {
      first_tick = dynamic_world->tick_count;
      lines.push_back({0, 0, false, world_state_hash(), ""});
    }
  };

  // One pass of the world with the words the game was given: a tick for
  // each, but that the tick that leaves a level ends the pass, and the game
  // goes on at the next level, as the game flow takes the players there
  // (dropping the words left).
  static bool traced_pass(trace::scripted_game& game, played_game& played)
  {
    const unsigned int given = real_action_queues()->count_available(local_player_index);
    world_tick();
    bool level_changed = false;
    if (given > 0 && game.finished()) {
      std::string error;
      if (!game.enter_next_level(error)) {
        ADD_FAILURE() << "after tick " << played.ticks << ": " << error;
        return false;
      }
      ++played.levels_entered;
      level_changed = true;
    }
    // The tick that leaves a level counts no tick of the world.
    const long now = long(dynamic_world->tick_count - played.first_tick) + played.levels_entered;
    const long ran = now - played.ticks;
    if (level_changed ? ran < 1 || ran > long(given) : ran != long(given)) {
      ADD_FAILURE() << "after tick " << played.ticks << ": the world ran " << ran << " ticks of the " << given
                    << " words given";
      return false;
    }
    EXPECT_EQ(0u, real_action_queues()->count_available(local_player_index)) << "tick " << now;
    if (ran == 0)
      return true;
    played.ticks = now;
    played.lines.push_back({now, 0, false, world_state_hash(), ""});
    for (const std::string& event : game.take_events())
      played.lines.push_back({now, 0, false, 0, event});
    return true;
  }

  // Plays the game from its scripts as the input task of a single-player
  // game feeds a film being recorded, that many words to each pass of the
  // world.
  played_game record(const trace::flag_script& first, const trace::flag_script& second, int words_per_pass = 1)
  {
    played_game played;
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
    played.start();

    const trace::flag_script* script = &first;
    long at = 0;
    while (script == &first || at < long(second.length())) {
      if (script == &first && at >= long(first.length())) {
        ADD_FAILURE() << FIRST_SCRIPT << " ends at tick " << played.ticks << " before the level is left";
        break;
      }
      const long levels_entered = played.levels_entered;
      for (int i = 0; i < words_per_pass; ++i) {
        const action_flags word = script->at(0, size_t(at++));
        record_and_queue_flags(local_player_index, &word, 1);
        ++played.words_given;
      }
      advance_input_tick_count(words_per_pass);
      if (!traced_pass(game, played))
        break;
      if (played.levels_entered != levels_entered) {
        EXPECT_EQ(&first, script) << "one level change";
        script = &second;
        at = 0;
      }
    }
    finish_film();
    EXPECT_FALSE(film_was_cut_short());
    return played;
  }

  // Replays the film through the input task at the speed, on the game its
  // header starts.
  played_game replay(const std::string& path, int16 speed = 1)
  {
    played_game played;
    filmfx::sample_on_data_path sample;
    FileSpecifier film(path);
    if (!setup_for_replay_from_file(film)) {
      ADD_FAILURE() << path << " cannot be replayed";
      return played;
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
    set_replay_speed(speed);
    set_keyboard_controller_status(true);
    sync_input_tick_count();
    played.start();
    for (int pass = 0; pass < 20000 && pending_game_state() != _switch_demo; ++pass) {
      input_controller();
      if (!traced_pass(game, played))
        break;
    }
    EXPECT_EQ(_switch_demo, pending_game_state()) << "the film ran out and asked for the next demo";
    // The film's end ends the game: told after its last tick, and not traced.
    const std::vector<std::string> last = game.take_events();
    EXPECT_EQ(std::vector<std::string>{"the game is over"}, last);
    set_keyboard_controller_status(false);
    stop_replay();
    return played;
  }

  // The states after each tick of a trace, by tick.
  static std::map<long, uint64> states_of(const std::string& trace_text)
  {
    std::map<long, uint64> states;
    std::istringstream lines(trace_text);
    for (std::string line; std::getline(lines, line);) {
      long tick = 0;
      unsigned long long hash = 0;
      char rest = 0;
      if (std::sscanf(line.c_str(), "%ld %llx%c", &tick, &hash, &rest) == 2)
        states[tick] = uint64(hash);
    }
    return states;
  }

  // Each state of the replayed game is the played one's of its tick, to the
  // last tick.
  static void expect_same_states(const std::map<long, uint64>& played, const played_game& replayed)
  {
    ASSERT_FALSE(played.empty());
    EXPECT_EQ(played.rbegin()->first, replayed.ticks) << "the ticks played";
    for (const auto& state : states_of(replayed.trace_text())) {
      const auto at = played.find(state.first);
      if (at == played.end())
        continue; // inside one of the played game's passes
      ASSERT_EQ(at->second, state.second) << "the worlds part at tick " << state.first;
    }
  }

  filmfx::film_directory films;
};

// The film recorded again from the scripts is the committed one byte for
// byte (its header holds nothing of the machine or the hour), and its game
// is the committed trace.
TEST_F(FilmGolden, TheScriptedGameRecordsTheCommittedFilm)
{
  const std::string trace = record(read_script(FIRST_SCRIPT), read_script(SECOND_SCRIPT)).trace_text();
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
  const std::string trace = replay(golden_path(GOLDEN_FILM)).trace_text();
  const std::string golden_trace = read_text(golden_path(GOLDEN_TRACE));
  ASSERT_FALSE(golden_trace.empty()) << "no golden trace " << GOLDEN_TRACE << ": run tools/regenerate-golden.sh";
  EXPECT_TRUE(trace == golden_trace) << "the replayed film differs from tests/golden/" << GOLDEN_TRACE << " from "
                                     << trace_difference(trace, golden_trace);
}

// Faster, the film replays to the same worlds: the exit's tick comes in the
// middle of a pass's words, and the words after it are played on the next
// level.
TEST_F(FilmGolden, TheCommittedFilmReplaysFasterToTheSameWorlds)
{
  const std::map<long, uint64> golden = states_of(read_text(golden_path(GOLDEN_TRACE)));
  for (int16 speed : {int16(2), int16(5)}) {
    SCOPED_TRACE("speed " + std::to_string(speed));
    const played_game replayed = replay(golden_path(GOLDEN_FILM), speed);
    EXPECT_EQ(1, replayed.levels_entered);
    expect_same_states(golden, replayed);
    set_pending_game_state(_game_in_progress, true);
  }
}

// With the input ahead of the world, the words given after the tick that
// leaves a level are dropped by the game: the film keeps none of them, and
// replays to the game played.
TEST_F(FilmGolden, AFilmRecordedWithTheInputAheadHoldsTheWordsPlayed)
{
  const played_game played = record(read_script(FIRST_SCRIPT), read_script(SECOND_SCRIPT), 4);
  ASSERT_EQ(1, played.levels_entered);
  EXPECT_LT(played.ticks, played.words_given) << "words were dropped at the level change";
  const filmfx::check_result check = filmfx::run_film_check(films.film_path());
  EXPECT_EQ(0, check.status) << check.output;
  EXPECT_EQ(played.ticks, filmfx::checked_words(check, 0)) << check.output;
  set_pending_game_state(_game_in_progress, true);
  expect_same_states(states_of(played.trace_text()), replay(films.film_path()));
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
