// Starts new games on a grid level stored fresh (its derived data computed
// as it loads), for counting the instructions of a level's load and entry
// (bench/instructions_per_level_load.sh):
//   bench_level_load_run KIND SIDE WARM-UP-LOADS MEASURED-LOADS
// The level is SIDE x SIDE square rooms side by side.  KIND "stepped": rooms
// of a world unit, their floors at three heights in turn, a sound source on
// every seventh diagonal and a piece of scenery here and there, as the
// largest maps are; its derived lists pass what 16-bit map indexes reach
// past about 1,300 rooms.  KIND "open": rooms of 1.3 world units on one
// floor, a sound source in every 12 x 12 block, the scenery as before; it
// fits up to 46 x 46 rooms, for the growth of the cost with the rooms.  KIND
// "platforms": the open grid with a platform in one room of sixteen (in a
// diagonal pattern, doors and lifts by turns of the rows), for the growth of
// the platforms' share; their lists fit up to 40 x 40 rooms.  The
// measured loads all run inside run_measured_loads, which the script has
// callgrind count alone; on ARM the script counts whole runs and takes the
// difference.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "map.h"
#include "run_arguments.h"
#include "sample_game.h"
#include "scenario_writer.h"
#include "trace_game.h"

namespace {

const int SMALLEST_SIDE = 2;
const int LARGEST_SIDE = 48;

enum class grid_kind { stepped, open, platforms };

scenario::level grid_level(grid_kind kind, int side)
{
  const bool stepped = kind == grid_kind::stepped;
  scenario::level grid;
  grid.name = "Grid";
  grid.form = scenario::level_form::fresh;
  const int16 light = grid.light(scenario::steady_light(1.0));
  scenario::room_plan room;
  room.ceiling = 2 * WORLD_ONE;
  room.floor_light = room.ceiling_light = light;
  room.floor_texture = scenario::texture(17, 12);
  room.ceiling_texture = scenario::texture(17, 20);
  room.wall_texture = scenario::texture(17, 5);
  const world_distance size = stepped ? WORLD_ONE : world_distance(1344);
  // Centred on the origin, so that the largest grid fits the world's
  // coordinates.
  const world_distance origin = world_distance(-(side / 2) * size);
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      room.floor = stepped ? world_distance(((x + y) % 3) * WORLD_ONE / 8) : world_distance(0);
      room.is_platform = kind == grid_kind::platforms && (x + 3 * y) % 16 == 5;
      if (room.is_platform)
        room.platform = y % 2 == 0 ? scenario::door() : scenario::lift();
      const world_distance x0 = world_distance(origin + x * size), y0 = world_distance(origin + y * size);
      const int16 made = grid.rectangle(x0, y0, world_distance(x0 + size), world_distance(y0 + size), room);
      const world_distance cx = world_distance(x0 + size / 2), cy = world_distance(y0 + size / 2);
      if (stepped ? (x + y) % 7 == 0 : (x % 12 == 6 && y % 12 == 6))
        grid.sound_source(made, cx, cy, 3, 128);
      if ((x * y) % 11 == 1)
        grid.scenery(made, cx, cy, 2);
    }
  }
  grid.player_start(0, world_distance(origin + size / 2), world_distance(origin + size / 2), 0);
  return grid;
}

// Not inlined, so that callgrind can tell its calls.
__attribute__((noinline)) bool run_measured_loads(trace::scripted_game& game, const trace::game_start& start,
                                                  long count, std::string& error)
{
  for (long i = 0; i < count; ++i)
    if (!game.start(start, error))
      return false;
  return true;
}

} // namespace

int main(int argc, char** argv)
{
  long side = 0, warm_up = 0, measured = 0;
  const std::string kind = argc == 5 ? argv[1] : "";
  const bool known = kind == "stepped" || kind == "open" || kind == "platforms";
  if (!known || !read_count(argv[2], SMALLEST_SIDE, LARGEST_SIDE, side) ||
      !read_count(argv[3], 0, 1000000, warm_up) || !read_count(argv[4], 0, 1000000, measured)) {
    std::fprintf(stderr,
                 "usage: bench_level_load_run stepped|open|platforms SIDE(%d-%d) WARM-UP-LOADS MEASURED-LOADS\n",
                 SMALLEST_SIDE, LARGEST_SIDE);
    return 2;
  }
  const std::string directory = bench::scratch_directory();
  if (directory.empty()) {
    std::fprintf(stderr, "bench_level_load_run: no scratch directory\n");
    return 1;
  }
  trace::game_start start;
  start.map_path = directory + "/Grid";
  std::string error;
  const grid_kind grid = kind == "stepped" ? grid_kind::stepped
                         : kind == "open"  ? grid_kind::open
                                           : grid_kind::platforms;
  bool ok = scenario::write_levels(start.map_path, {grid_level(grid, int(side))}, error);
  trace::scripted_game game;
  for (long i = 0; ok && i < warm_up; ++i)
    ok = game.start(start, error);
  ok = ok && run_measured_loads(game, start, measured, error);
  if (!ok) {
    std::fprintf(stderr, "bench_level_load_run: %s\n", error.c_str());
    return 1;
  }
  std::printf("%ld loads of the %s grid of %ld polygons (%d lines, %d endpoints, %d platforms, %d map indexes)\n",
              measured, kind.c_str(), side * side, int(dynamic_world->line_count), int(dynamic_world->endpoint_count),
              int(dynamic_world->platform_count), int(dynamic_world->map_index_count));
  return 0;
}
