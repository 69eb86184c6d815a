/*
 * Starts a game for a benchmark and feeds it ticks of canned input. Both kinds of start write
 * their map under one scratch directory shared by the whole process, note the level's name and
 * polygon count, and end in a common starter that resets the tick counter. Each tick derives the
 * players' flags from that counter alone, so runs with equal player counts get equal input. A
 * start must come before the first tick, as it sets how many players get flags.
 */
#include "sample_game.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "ActionQueues.h"
#include "fight_room.h"
#include "input_task.h"
#include "map.h"
#include "sample_levels.h"
#include "scenario_writer.h"

namespace bench {

namespace {

// A second and a half of keys, repeated; each player starts at its own
// point of it so that they spread out.
const action_flags PATTERN[] = {
    _af_move_forward,
    _af_move_forward | _af_turn_left,
    _af_move_forward | _af_run_swim,
    _af_sidestep_right | _af_look_up,
    _af_move_backward | _af_turn_right | _af_look_down,
    _af_move_forward | _af_action,
};
const int TICKS_PER_KEY = 8;
const int PATTERN_TICKS = int(sizeof(PATTERN) / sizeof(PATTERN[0])) * TICKS_PER_KEY;

} // namespace

std::string scratch_directory()
{
  // Constructed before the exit handler below is registered, the string is destroyed only after
  // that handler has run, so the path is still there to remove. After a failed mkdtemp it stays
  // empty and the next call tries again.
  static std::string directory;
  if (directory.empty()) {
    char name[] = "/tmp/corvane-bench-XXXXXX";
    if (mkdtemp(name)) {
      directory = name;
      std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(directory, ignored);
      });
    }
  }
  return directory;
}

bool sample_game::start(int16 players, std::string& error)
{
  const std::string directory = scratch_directory();
  if (directory.empty()) {
    error = "no scratch directory";
    return false;
  }
  if (!scenario::write_sample_scenario(directory + "/data", error))
    return false;

  const std::vector<scenario::compiled_level> levels = scenario::compile_levels(scenario::sample_levels());
  const std::vector<scenario::level> descriptions = scenario::sample_levels();
  level_index = 0;
  // The index found here also picks the name from descriptions, so both lists must keep the same
  // order. Of equally large levels the first wins.
  for (size_t i = 0; i < levels.size(); ++i)
    if (levels[i].polygons.size() > levels[size_t(level_index)].polygons.size())
      level_index = int16(i);
  polygons = int16(levels[size_t(level_index)].polygons.size());
  name = descriptions[size_t(level_index)].name;

  return start_game(directory + "/data/" + scenario::SAMPLE_MAP_FILE_NAME, level_index, players, 0, error);
}

bool sample_game::start_fight(int16 monsters_per_side, std::string& error)
{
  const std::string directory = scratch_directory();
  if (directory.empty()) {
    error = "no scratch directory";
    return false;
  }
  const std::string path = directory + "/Fight Room";
  if (!write_fight_room(path, monsters_per_side, error))
    return false;
  level_index = 0;
  polygons = 1;
  name = "Fight Room, " + std::to_string(2 * monsters_per_side) + " monsters";
  return start_game(path, 0, 1, _monsters_replenish, error, true);
}

bool sample_game::start_game(const std::string& map_path, int16 level, int16 players, int16 game_options,
                             std::string& error, bool animated)
{
  trace::game_start start;
  start.plain_animations = animated;
  start.game_options = game_options;
  start.map_path = map_path;
  start.level = level;
  start.players = players;
  player_count = players;
  ticks = 0;
  return game.start(start, error);
}

bool sample_game::tick(std::string& error)
{
  std::vector<action_flags> flags(static_cast<size_t>(player_count));
  // Starting points lie 13 ticks apart in a cycle of 48: at tick 0 player 1 is at 13 / 8, entry 1,
  // and player 4 at 52 % 48 = 4, entry 0 again but half a key further on.
  for (int16 p = 0; p < player_count; ++p)
    flags[size_t(p)] = PATTERN[((ticks + p * 13) % PATTERN_TICKS) / TICKS_PER_KEY];
  ++ticks;
  return game.tick(flags, error);
}

} // namespace bench
