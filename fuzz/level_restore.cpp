// Fuzz target: a saved game (a wad file whose wad 0 holds a level with its
// running world) restored as a saved game is: the level's tags with the
// saved lights, liquids and platforms, and the world's own ('dwol', the
// objects, monsters, effects, projectiles, players, weapons, the automap
// bits).  Each input starts from an empty world; a refused game must leave
// the world as it was (level_harness).
#include <cstdint>
#include <string>

#include "FileHandler.h"
#include "fuzz_support.h"
#include "game_wad.h"
#include "level_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  fuzz::reset_world();
  static const std::string path = fuzz::scratch_file("Saved Game");
  fuzz::write_scratch_file(path, data, size);
  FileSpecifier file(path);
  select_map_file(file);
  fuzz::load_level_checked(NONE);
  return 0;
}
