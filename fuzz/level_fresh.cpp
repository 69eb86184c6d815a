// Fuzz target: a map file whose levels are loaded fresh, as a new game or a
// level change loads them: the container, every tag of a level, the checks
// that refuse a damaged level whole, and the precomputation of levels
// stored without their derived data.  Each input starts from an empty
// world; a refused level must leave the world as it was (level_harness).
#include <cstdint>
#include <string>

#include "FileHandler.h"
#include "fuzz_support.h"
#include "game_wad.h"
#include "level_harness.h"
#include "wad.h"

namespace {

// Levels loaded per input, one after the other as level changes do.
const int16 LEVELS_TRIED = 3;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  fuzz::reset_world();
  static const std::string path = fuzz::scratch_file("Map");
  fuzz::write_scratch_file(path, data, size);
  FileSpecifier file(path);
  select_map_file(file);

  const int16 count = wad_count_in_file(file);
  for (int16 level = 0; level < count && level < LEVELS_TRIED; ++level)
    fuzz::load_level_checked(level);
  // A level the directory does not hold.
  fuzz::load_level_checked(count < 0 ? 0 : count);
  return 0;
}
