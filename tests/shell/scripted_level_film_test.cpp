// A film of a scripted level: the Cistern Gate's alarm (the key on the high
// ledge sends two fighters and makes the player stagger, tests/golden/
// cistern_gate_alarm.script) recorded by the film recorder and replayed by
// the shell, at the speed it was played and faster, to the same worlds.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ActionQueues.h"
#include "films.h"
#include "films_support.h"
#include "input_task.h"
#include "interface.h"
#include "map.h"
#include "monsters.h"
#include "player.h"
#include "preferences.h"
#include "solenari2.h"
#include "standin_records.h"
#include "trace_game.h"
#include "trace_script.h"
#include "world_hash.h"

namespace {

std::string golden_text(const std::string& name)
{
  std::ifstream in(std::string(CORVANE_SOURCE_DIR) + "/tests/golden/" + name, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

trace::game_start alarm_start()
{
  trace::game_start start;
  start.map_path = filmfx::sample_map_path();
  start.shapes_path = filmfx::sample_directory() + "/Shapes";
  start.difficulty = 2;
  start.game_options = _monsters_replenish;
  return start;
}

// The level's minor fighters: one in the gallery, and those the alarm sends.
int fighters_in_play()
{
  int count = 0;
  for (size_t i = 0; i < monster_slot_count(); ++i) {
    const monster_data* monster = monster_slot_at(int16(i));
    count += SLOT_IS_USED(monster) && monster->type == _monster_minor_fighter;
  }
  return count;
}

class ScriptedLevelFilm : public filmfx::FilmGameTest {
protected:

  // The world's state after each tick, from the start; and the fighters in
  // play at the start and at the end.
  struct played {
    std::vector<uint64> states;
    int fighters_at_start = 0, fighters = 0;
  };

  played record(const trace::flag_script& script)
  {
    played game_played;
    trace::scripted_game game;
    std::string error;
    const trace::game_start start = alarm_start();
    EXPECT_TRUE(game.start(start, error)) << error;
    game_played.fighters_at_start = fighters_in_play();
    set_world_prediction(false);
    player_start_data starts[MAXIMUM_NUMBER_OF_PLAYERS] = {};
    std::snprintf(starts[0].name, sizeof starts[0].name, "Player 0");
    set_recording_header_data(1, start.level, map_file_checksum(), 0, starts, &dynamic_world->game_information);
    EXPECT_TRUE(start_recording());
    sync_input_tick_count();
    game_played.states.push_back(world_state_hash());
    for (size_t t = 0; t < script.length(); ++t) {
      const action_flags word = script.at(0, t);
      record_and_queue_flags(local_player_index, &word, 1);
      advance_input_tick_count(1);
      world_tick();
      game_played.states.push_back(world_state_hash());
    }
    finish_film();
    EXPECT_FALSE(film_was_cut_short());
    game_played.fighters = fighters_in_play();
    return game_played;
  }

  played replay(int16 speed)
  {
    played game_played;
    filmfx::sample_on_data_path sample;
    FileSpecifier film(films.film_path());
    if (!setup_for_replay_from_file(film)) {
      ADD_FAILURE() << "the film cannot be replayed";
      return game_played;
    }
    trace::scripted_game game;
    std::string error;
    EXPECT_TRUE(game.start(filmfx::recorded_game_start(alarm_start()), error)) << error;
    set_world_prediction(false);
    set_replay_speed(speed);
    set_keyboard_controller_status(true);
    sync_input_tick_count();
    game_played.states.push_back(world_state_hash());
    for (int pass = 0; pass < 5000 && pending_game_state() != _switch_demo; ++pass) {
      const int32 before = dynamic_world->tick_count;
      input_controller();
      world_tick();
      // Faster, a pass runs several ticks: only its last state is seen.
      for (int32 t = before + 1; t < dynamic_world->tick_count; ++t)
        game_played.states.push_back(0);
      if (dynamic_world->tick_count > before)
        game_played.states.push_back(world_state_hash());
    }
    EXPECT_EQ(_switch_demo, pending_game_state()) << "the film ran out";
    game_played.fighters = fighters_in_play();
    set_keyboard_controller_status(false);
    stop_replay();
    return game_played;
  }

  filmfx::film_directory films;
};

TEST_F(ScriptedLevelFilm, TheAlarmReplaysToTheWorldsItWasPlayedIn)
{
  trace::flag_script script;
  std::string error;
  ASSERT_TRUE(trace::parse_flag_script(golden_text("cistern_gate_alarm.script"), 1, script, error)) << error;
  const played original = record(script);
  EXPECT_EQ(original.fighters_at_start + 2, original.fighters) << "the alarm sent two fighters";

  for (int16 speed : {int16(1), int16(3)}) {
    SCOPED_TRACE("speed " + std::to_string(speed));
    set_pending_game_state(_game_in_progress, true);
    const played replayed = replay(speed);
    ASSERT_EQ(original.states.size(), replayed.states.size()) << "the ticks played";
    for (size_t t = 0; t < original.states.size(); ++t) {
      if (replayed.states[t] != 0) {
        ASSERT_EQ(original.states[t], replayed.states[t]) << "the worlds part at tick " << t;
      }
    }
    EXPECT_EQ(original.fighters, replayed.fighters) << "the alarm's fighters";
  }
}

} // namespace
