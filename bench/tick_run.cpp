// Runs ticks of a game on the sample scenario's largest level, for counting
// the instructions of a tick with callgrind (bench/instructions_per_tick.sh):
//   bench_tick_run PLAYERS WARM-UP-TICKS MEASURED-TICKS
//   bench_tick_run fight MONSTERS-A-SIDE WARM-UP-TICKS MEASURED-TICKS
// The measured ticks all run inside run_measured_ticks, which the script has
// callgrind count alone.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "map.h"
#include "monsters.h"
#include "run_arguments.h"
#include "sample_game.h"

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

} // namespace

int main(int argc, char** argv)
{
  // PLAYERS, or "fight" and the monsters on each side of the fight room.
  const bool fight = argc == 5 && std::string(argv[1]) == "fight";
  const int first = fight ? 2 : 1;
  long players = 0, warm_up = 0, measured = 0;
  if (argc != first + 3 || !read_count(argv[first], 1, fight ? 100 : 8, players) ||
      !read_count(argv[first + 1], 0, 1000000, warm_up) || !read_count(argv[first + 2], 1, 1000000, measured)) {
    std::fprintf(stderr, "usage: bench_tick_run PLAYERS(1-8) WARM-UP-TICKS MEASURED-TICKS\n"
                         "       bench_tick_run fight MONSTERS-A-SIDE(1-100) WARM-UP-TICKS MEASURED-TICKS\n");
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
