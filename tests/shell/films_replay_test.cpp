// A game played from the keys and recorded as a film replays to the same
// world, tick by tick, at every speed and across a level change.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "ActionQueues.h"
#include "films.h"
#include "films_support.h"
#include "game_wad.h"
#include "input_task.h"
#include "interface.h"
#include "map.h"
#include "player.h"
#include "preferences.h"
#include "input_source.h"
#include "solenari2.h"
#include "standin_records.h"
#include "trace_game.h"
#include "world_hash.h"

namespace {

// What the player holds on step t of the script: walking, turning, firing,
// running and using things in overlapping rhythms.
ScriptedInputSource held_keys;

// The held keys depend on t alone, so a run of the same length holds the same keys again. At t = 0
// forward, turn left, trigger, action and run are down. At t = 45 only trigger (45 % 45 = 0) and
// sidestep left (45 % 50 = 45) are.
void hold_keys_for_step(int t)
{
  uint8* standin_key_state = held_keys.keys;
  held_keys.release_all_keys();
  standin_key_state[264] = t % 60 < 40;        // forward
  standin_key_state[260] = t % 23 < 6;         // turn left
  standin_key_state[262] = t % 37 > 30;        // turn right
  standin_key_state[32] = t % 45 < 3;          // trigger
  standin_key_state[9] = t % 70 == 0;          // action
  standin_key_state[306] = t % 90 < 30;        // run
  standin_key_state[122] = t % 50 > 44;        // sidestep left
}

// Entry 0 is the world before the first tick. A pass that plays several ticks adds one entry,
// under the running total, so the keys may have gaps.
struct played_game {
  std::map<int32, uint64> hash_after; // by ticks played in all
  int32 ticks = 0;
};

class FilmReplay : public testing::Test {
protected:
  void SetUp() override
  {
    held_keys.release_all_keys();
    set_input_source(&held_keys);
    allocate_recording_queues();
    *input_prefs = input_preferences_data();
    set_default_keys(input_prefs->keycodes, 0);
    install_key_bindings(input_prefs->keycodes);
    // The pending state outlives a test, and a replay ends with _switch_demo pending, so it is put
    // back here and again in TearDown.
    set_pending_game_state(_game_in_progress, true);
    start.map_path = filmfx::sample_map_path();
    start.seed = 23;
    start.difficulty = 3;
  }
  void TearDown() override
  {
    set_keyboard_controller_status(false);
    set_input_source(nullptr);
    set_pending_game_state(_game_in_progress, true);
    filmfx::forget_the_game();
  }

  // The level change the game flow makes once that many ticks were played.
  static bool change_level_after(int32 played, int32 change_at)
  {
    // Zero means no change. The match is exact, so change_at has to be a total that the passes
    // land on: at five ticks a pass, 300 is reached after pass 60, while 302 would be stepped
    // over.
    if (change_at <= 0 || played != change_at)
      return true;
    entry_point entry = entry_point();
    entry.level_number = 1;
    return change_level(&entry, false);
  }

  played_game record(int steps, int32 change_at)
  {
    played_game game_played;
    trace::scripted_game game;
    std::string error;
    EXPECT_TRUE(game.start(start, error)) << error;
    set_world_prediction(false);
    game_played.hash_after[0] = world_state_hash();
    player_start_data starts[MAXIMUM_NUMBER_OF_PLAYERS] = {};
    starts[0].identifier = 0;
    std::snprintf(starts[0].name, sizeof starts[0].name, "Player 0");
    // The header takes the map's checksum and the game information from the running world, so the
    // game has to be started before this and the header set before recording starts.
    set_recording_header_data(1, start.level, map_file_checksum(), 0, starts, &dynamic_world->game_information);
    EXPECT_TRUE(start_recording());
    set_keyboard_controller_status(true);
    sync_input_tick_count();
    for (int t = 0; t < steps; ++t) {
      hold_keys_for_step(t);
      input_controller();
      const world_tick_result r = world_tick();
      if (r.ticks > 0) {
        game_played.ticks += r.ticks;
        // Hashed before the level change, so the entry at change_at is still the old level and the
        // next one is the first to show the new level. The replay keeps the same order, or the two
        // would not compare.
        game_played.hash_after[game_played.ticks] = world_state_hash();

        EXPECT_TRUE(change_level_after(game_played.ticks, change_at));
      }
    }
    set_keyboard_controller_status(false);
    finish_film();
    return game_played;
  }

  // The game is started from what the film's header gives, with the fixture's start passed in as
  // the base, and the map's checksum is compared with the recorded one once that game has started.
  played_game replay(int16 speed, int32 change_at)
  {
    played_game game_played;
    filmfx::sample_on_data_path sample;
    FileSpecifier film(films.film_path());
    EXPECT_TRUE(setup_for_replay_from_file(film));
    int16 players = 0, version = 0;
    uint32 checksum = 0;
    const trace::game_start from_film = filmfx::recorded_game_start(start, &players, &version, &checksum);
    EXPECT_EQ(1, players);
    EXPECT_EQ(0, version);
    trace::scripted_game game;
    std::string error;
    EXPECT_TRUE(game.start(from_film, error)) << error;
    EXPECT_EQ(checksum, map_file_checksum());
    set_world_prediction(false);
    game_played.hash_after[0] = world_state_hash();
    set_replay_speed(speed);
    set_keyboard_controller_status(true);
    sync_input_tick_count();
    // The pass limit keeps a film that never runs out from hanging the test; the check after the
    // loop then fails.
    for (int pass = 0; pass < 5000 && pending_game_state() != _switch_demo; ++pass) {
      std::memset(held_keys.keys, 1, sizeof held_keys.keys); // a replay ignores the keys
      input_controller();
      const world_tick_result r = world_tick();
      if (r.ticks > 0) {
        game_played.ticks += r.ticks;
        game_played.hash_after[game_played.ticks] = world_state_hash();

        EXPECT_TRUE(change_level_after(game_played.ticks, change_at));
      }
    }
    EXPECT_EQ(_switch_demo, pending_game_state()) << "the film ran out and asked for the next demo";
    set_keyboard_controller_status(false);
    stop_replay();
    return game_played;
  }

  // Walks the replayed hashes, since a fast replay has fewer of them than the recording. It stops
  // at the first difference, which names the tick where the worlds part.
  static void expect_same_game(const played_game& recorded, const played_game& replayed)
  {
    EXPECT_EQ(recorded.ticks, replayed.ticks);
    ASSERT_FALSE(replayed.hash_after.empty());
    for (const auto& seen : replayed.hash_after) {
      const auto at = recorded.hash_after.find(seen.first);
      ASSERT_NE(recorded.hash_after.end(), at) << "tick " << seen.first;
      ASSERT_EQ(at->second, seen.second) << "the worlds part at tick " << seen.first;
    }
  }

  filmfx::film_directory films;
  trace::game_start start;
};

TEST_F(FilmReplay, ARecordedGameReplaysToTheSameWorldAtSpeedsOneAndFive)
{
  const played_game recorded = record(420, 0);
  ASSERT_EQ(420, recorded.ticks);
  // The film is checked on its own before any replay: one word for each tick played, and a header
  // whose first 32 bits give the file's length.
  const filmfx::check_result check = filmfx::run_film_check(films.film_path());
  EXPECT_EQ(0, check.status) << check.output;
  EXPECT_EQ(420, filmfx::checked_words(check, 0)) << check.output;
  EXPECT_EQ(films.film_size(), long(filmfx::load32(wadfx::read_file(films.film_path()), 0)));

  for (int16 speed : {int16(1), int16(5)}) {
    SCOPED_TRACE(speed);
    // With _switch_demo still pending from the replay before, the loop in replay would end without
    // playing a tick.
    set_pending_game_state(_game_in_progress, false);
    const played_game replayed = replay(speed, 0);
    expect_same_game(recorded, replayed);
    if (speed == 5) {
      // 420 / 5 + 1 = 85 entries: 0, 5, 10 and so on up to 420.
      EXPECT_EQ(recorded.ticks / 5 + 1, int32(replayed.hash_after.size())) << "the start, then five ticks per input tick";
    }
  }
}

TEST_F(FilmReplay, AFilmAcrossALevelChangeReplaysExactly)
{
  // The change comes with words still waiting in the film's queue, both
  // while recording (not yet written) and while replaying (read ahead).
  const int32 change_at = 300;
  const played_game recorded = record(520, change_at);
  ASSERT_EQ(520, recorded.ticks);
  const filmfx::check_result check = filmfx::run_film_check(films.film_path());
  EXPECT_EQ(0, check.status) << check.output;
  EXPECT_EQ(520, filmfx::checked_words(check, 0)) << "no word lost at the level change";

  for (int16 speed : {int16(1), int16(5)}) {
    SCOPED_TRACE(speed);
    set_pending_game_state(_game_in_progress, false);
    expect_same_game(recorded, replay(speed, change_at));
  }
}

// All 256 words fit in block 0, so block 1 holds nothing but its end, and the replay still has to
// stop at the right tick.
TEST_F(FilmReplay, AFilmWithNoWordsLeftForItsFinalBlockEndsCleanly)
{
  const played_game recorded = record(256, 0);
  const filmfx::check_result check = filmfx::run_film_check(films.film_path());
  EXPECT_EQ(0, check.status) << check.output;
  EXPECT_NE(std::string::npos, check.output.find("block 1 player 0 words 0 pairs 0 end")) << check.output;
  set_pending_game_state(_game_in_progress, false);
  expect_same_game(recorded, replay(1, 0));
}

} // namespace
