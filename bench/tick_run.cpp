// Runs ticks of a game on the sample scenario's largest level, for counting
// the instructions of a tick with callgrind (bench/instructions_per_tick.sh):
//   bench_tick_run PLAYERS WARM-UP-TICKS MEASURED-TICKS
//   bench_tick_run fight MONSTERS-A-SIDE WARM-UP-TICKS MEASURED-TICKS
//   bench_tick_run alarm MEASURED-TICKS
// The alarm: the Cistern Gate played up to the key, whose taking sets off the
// level script's alarm; the measured ticks begin with the tick the key is
// taken in and go on through the fighters' walk to the ledge.
// The measured ticks all run inside run_measured_ticks, which the script has
// callgrind count alone.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "items.h"
#include "map.h"
#include "monsters.h"
#include "player.h"
#include "run_arguments.h"
#include "sample_game.h"
#include "sample_levels.h"
#include "scenario_writer.h"
#include "trace_game.h"
#include "trace_script.h"

namespace {

// Not inlined, so that callgrind can tell its calls.
__attribute__((noinline)) bool run_measured_ticks(bench::sample_game& game, long count, std::string& error)
{
  for (long i = 0; i < count; ++i)
    if (!game.tick(error))
      return false;
  return true;
}

// Monsters alive, the players' bodies left out.
int16 living_monsters()
{
  int16 count = 0;
  for (const monster_data& monster : monsters)
    count += SLOT_IS_USED(&monster) && monster.type != _monster_marine && monster.vitality != 0;
  return count;
}

// From the Cistern Gate's start up the step onto the high ledge, to the key.
const char ROUTE_TO_THE_KEY[] = "2 yaw-47\n1 yaw-48\n1 yaw+0\n38 forward\n8\n1 yaw+50\n1 yaw+49\n1 yaw+0\n42 forward\n";

// The route's keys from its tick first on, nothing held past its end.
__attribute__((noinline)) bool run_measured_ticks(trace::scripted_game& game, const trace::flag_script& route,
                                                  size_t first, long count, std::string& error)
{
  for (long i = 0; i < count; ++i) {
    const size_t t = first + size_t(i);
    if (!game.tick({t < route.length() ? route.at(0, t) : 0}, error))
      return false;
  }
  return true;
}

// The alarm: the route walked until the key is taken, then the ticks after
// it measured: the level script's procedure and the fighters' walk.
int run_alarm(long measured)
{
  const std::string directory = bench::scratch_directory();
  std::string error = directory.empty() ? "no scratch directory" : "";
  trace::flag_script route;
  trace::scripted_game game;
  trace::game_start start;
  start.map_path = directory + "/data/" + scenario::SAMPLE_MAP_FILE_NAME;
  start.shapes_path = directory + "/data/Shapes";
  start.level = 0;
  start.game_options = _monsters_replenish;
  bool ok = error.empty() && scenario::write_sample_scenario(directory + "/data", error) &&
            trace::parse_flag_script(ROUTE_TO_THE_KEY, 1, route, error) && game.start(start, error);
  size_t walked = 0;
  while (ok && walked < route.length() && local_player->items[_item_qeth_door_key] <= 0)
    ok = game.tick({route.at(0, walked++)}, error);
  if (ok && local_player->items[_item_qeth_door_key] <= 0) {
    error = "the route did not reach the key";
    ok = false;
  }
  const int16 before = living_monsters();
  ok = ok && run_measured_ticks(game, route, walked, measured, error);
  if (!ok) {
    std::fprintf(stderr, "bench_tick_run: %s\n", error.c_str());
    return 1;
  }
  std::printf("1 player, %ld ticks of the Cistern Gate's alarm from tick %d (%d monsters before, %d after)\n",
              measured, int(walked), int(before), int(living_monsters()));
  return 0;
}

} // namespace

int main(int argc, char** argv)
{
  long count = 0;
  if (argc == 3 && std::string(argv[1]) == "alarm") {
    if (!read_count(argv[2], 1, 1000000, count)) {
      std::fprintf(stderr, "usage: bench_tick_run alarm MEASURED-TICKS\n");
      return 2;
    }
    return run_alarm(count);
  }
  // PLAYERS, or "fight" and the monsters on each side of the fight room.
  const bool fight = argc == 5 && std::string(argv[1]) == "fight";
  const int first = fight ? 2 : 1;
  long players = 0, warm_up = 0, measured = 0;
  if (argc != first + 3 || !read_count(argv[first], 1, fight ? 100 : 8, players) ||
      !read_count(argv[first + 1], 0, 1000000, warm_up) || !read_count(argv[first + 2], 1, 1000000, measured)) {
    std::fprintf(stderr, "usage: bench_tick_run PLAYERS(1-8) WARM-UP-TICKS MEASURED-TICKS\n"
                         "       bench_tick_run fight MONSTERS-A-SIDE(1-100) WARM-UP-TICKS MEASURED-TICKS\n"
                         "       bench_tick_run alarm MEASURED-TICKS\n");
    return 2;
  }
  bench::sample_game game;
  std::string error;
  bool ok = fight ? game.start_fight(int16(players), error) : game.start(int16(players), error);
  for (long i = 0; ok && i < warm_up; ++i)
    ok = game.tick(error);
  ok = ok && run_measured_ticks(game, measured, error);
  if (!ok) {
    std::fprintf(stderr, "bench_tick_run: %s\n", error.c_str());
    return 1;
  }
  if (fight)
    std::printf("1 player, %ld ticks in the %s (%d left at the end)\n", measured, game.level_name().c_str(),
                int(living_monsters()));
  else
    std::printf("%ld players, %ld ticks on level %d (%s, %d polygons)\n", players, measured, int(game.level()),
                game.level_name().c_str(), int(game.polygon_count()));
  return 0;
}
