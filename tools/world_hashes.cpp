// Prints the world state hashes of the sample scenario's levels, so that
// builds for different machines can be compared:
//   world_hashes DIRECTORY
// writes the sample scenario's map files into DIRECTORY and loads every
// level of both through the engine's level loader. Each level is hashed as
// loaded and again after some ticks of its lights, liquids and platforms,
// with every platform set going; then a game of eight players is played on
// it by a script and the whole world hashed every second. One line per hash:
//   MAP-FILE-VERSION LEVEL TICKS HASH PART
// where PART is "world" for the whole world and then each part's name, and
// "game" for the game's world.
#include <cinttypes>
#include <cstdio>
#include <string>

#include "FileHandler.h"
#include "csalerts.h"
#include "game_wad.h"
#include "level_files.h"
#include "lightsource.h"
#include "map.h"
#include "media.h"
#include "platforms.h"
#include "sample_levels.h"
#include "trace_run.h"
#include "world.h"
#include "world_hash.h"

namespace {

// Platforms on their way, at rest, and having gone up and down.
const int CHECKPOINTS[] = {0, 30, 300, 900};
const uint16 LOAD_SEED = 4242;

// The game: every player walks, turns, runs sideways, fires and presses the
// action key; its world is hashed every GAME_CHECKPOINT ticks.
const char GAME_SCRIPT[] = "player all\n"
                           "45 forward turn_left\n"
                           "30 sidestep_right run\n"
                           "10 fire\n"
                           "5 action\n";
const int16 GAME_PLAYERS = 8;
const long GAME_CHECKPOINT = 30;

void print_hashes(int file_version, int level, int ticks)
{
  std::printf("%d %d %d %016" PRIx64 " world\n", file_version, level, ticks, world_state_hash());
  for (const world_hash_part& part : world_state_hash_parts())
    std::printf("%d %d %d %016" PRIx64 " %s\n", file_version, level, ticks, part.hash, part.name.c_str());
}

// The world tick's order for the parts of the world that run so far.
void run_ticks(int count)
{
  for (int tick = 0; tick < count; ++tick) {
    update_lights();
    update_media();
    update_platforms();
    dynamic_world->tick_count += 1;
  }
}

bool hash_map_file(const std::string& path, int file_version, int level_count)
{
  FileSpecifier file(path);
  select_map_file(file);
  for (int level = 0; level < level_count; ++level) {
    // Lights draw their first periods from the global generator.
    random_seed_store(LOAD_SEED);
    if (!load_level(int16(level))) {
      short type = 0;
      const short code = game_error_get(&type);
      std::fprintf(stderr, "world_hashes: level %d of %s refused (error %d of type %d)\n", level, path.c_str(),
                   int(code), int(type));
      return false;
    }
    for (int16 p = 0; p < dynamic_world->platform_count; ++p)
      set_platform_state(p, true, NONE);
    int ticks = 0;
    for (int checkpoint : CHECKPOINTS) {
      run_ticks(checkpoint - ticks);
      ticks = checkpoint;
      print_hashes(file_version, level, ticks);
    }
  }
  return true;
}

bool trace_games(const std::string& path, int file_version, int level_count)
{
  trace::flag_script script;
  std::string error;
  if (!trace::parse_flag_script(GAME_SCRIPT, GAME_PLAYERS, script, error)) {
    std::fprintf(stderr, "world_hashes: the game's script: %s\n", error.c_str());
    return false;
  }
  for (int level = 0; level < level_count; ++level) {
    trace::trace_options options;
    options.start.map_path = path;
    options.start.level = int16(level);
    options.start.players = GAME_PLAYERS;
    std::vector<trace::trace_line> lines;
    if (!trace::run_trace(options, script, lines, error)) {
      std::fprintf(stderr, "world_hashes: a game on level %d of %s: %s\n", level, path.c_str(), error.c_str());
      return false;
    }
    for (const trace::trace_line& line : lines)
      if (line.tick % GAME_CHECKPOINT == 0)
        std::printf("%d %d %ld %016" PRIx64 " game\n", file_version, level, line.tick, line.hash);
  }
  return true;
}

} // namespace

int main(int argc, char** argv)
{
  if (argc != 2 || std::string(argv[1]).empty() || argv[1][0] == '-') {
    std::fprintf(stderr, "usage: world_hashes DIRECTORY\n");
    return 2;
  }
  const std::string directory = argv[1];
  std::string error;
  if (!scenario::write_sample_map_files(directory, error)) {
    std::fprintf(stderr, "world_hashes: %s\n", error.c_str());
    return 1;
  }

  trace::start_trace_world();
  const int level_count = int(scenario::sample_levels().size());
  const std::string current = directory + "/" + scenario::SAMPLE_MAP_FILE_NAME;
  const std::string oldest = directory + "/" + scenario::SAMPLE_MAP_VERSION_1_FILE_NAME;
  const bool ok = hash_map_file(current, 4, level_count) && hash_map_file(oldest, 1, level_count) &&
                  trace_games(current, 4, level_count) && trace_games(oldest, 1, level_count);
  return ok ? 0 : 1;
}
