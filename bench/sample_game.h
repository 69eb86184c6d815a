// A game for the benchmarks: on the largest level of the sample scenario
// (written into a scratch directory), the level with the most polygons, or
// in the fight room; ticks whose flags keep every player walking, turning,
// running and pressing keys around the level.
#ifndef CORVANE_BENCH_SAMPLE_GAME_H
#define CORVANE_BENCH_SAMPLE_GAME_H

#include <string>

#include "cstypes.h"
#include "trace_game.h"

namespace bench {

// A scratch directory that lasts as long as the program, removed at its
// exit; empty when none could be made.
std::string scratch_directory();

class sample_game {
public:
  // False, with the reason, when the scenario could not be written or the
  // game not started.
  bool start(int16 players, std::string& error);
  // A game of one player in the fight room with monsters_per_side monsters
  // on each of its two sides, every sequence animating plainly so that the
  // monsters strike.
  bool start_fight(int16 monsters_per_side, std::string& error);
  // One tick; false with the reason when the world did not run it.
  bool tick(std::string& error);

  // Of the level played.
  int16 level() const { return level_index; }
  const std::string& level_name() const { return name; }
  int16 polygon_count() const { return polygons; }

private:
  // animated: every sequence animates plainly (plain_animations.h), so that
  // monsters strike and effects end without a shapes file.
  bool start_game(const std::string& map_path, int16 level, int16 players, int16 game_options, std::string& error,
                  bool animated = false);

  trace::scripted_game game;
  int16 player_count = 0;
  int32 ticks = 0;
  int16 level_index = 0;
  int16 polygons = 0;
  std::string name;
};

} // namespace bench

#endif
