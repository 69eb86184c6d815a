// Fuzz target: a saved game restored as the shell restores one
// (restore_saved_game: the file becomes the map file, wad 0 loads as a saved
// game, the map it was played on is looked for by checksum on the data
// search path, else the default "Map" is taken).  Each input starts from an
// empty world with a map file chosen.
//
// What must hold: a refused game leaves the world and the map file as they
// were, with the loader's error pending; a game that is restored can be
// saved, and that save restores, saves again to the same bytes and gives the
// same world (nothing a player could save is lost on the way back); and the
// restored world runs for a second with its players walking.
#include <cstdint>
#include <string>
#include <vector>

#include "ActionQueues.h"
#include "FileHandler.h"
#include "csalerts.h"
#include "fuzz_support.h"
#include "game_wad.h"
#include "level_harness.h"
#include "lightsource.h"
#include "map.h"
#include "media.h"
#include "platforms.h"
#include "player.h"
#include "wad.h"
#include "world.h"
#include "world_hash.h"

namespace {

struct scratch {
  std::string saved_game, again, once_more, map, directory;
};

// The scratch files, and the data search path in their directory with a
// default "Map" in it (the restore's last resort must exist).
const scratch& files()
{
  static scratch s;
  if (s.saved_game.empty()) {
    s.saved_game = fuzz::scratch_file("Saved Game");
    s.again = fuzz::scratch_file("Saved Again");
    s.once_more = fuzz::scratch_file("Saved Once More");
    s.map = fuzz::scratch_file("Map");
    s.directory = s.map.substr(0, s.map.rfind('/'));
    const uint8_t not_a_wad[4] = {1, 2, 3, 4};
    fuzz::write_scratch_file(s.map, not_a_wad, sizeof(not_a_wad));
    data_search_path = {FileSpecifier(s.directory)};
  }
  return s;
}

std::vector<uint8_t> contents_of(const std::string& path)
{
  std::vector<uint8_t> bytes;
  FILE* file = fopen(path.c_str(), "rb");
  if (!file)
    fuzz::fail("cannot read back %s", path.c_str());
  uint8_t buffer[65536];
  size_t got;
  while ((got = fread(buffer, 1, sizeof(buffer), file)) > 0)
    bytes.insert(bytes.end(), buffer, buffer + got);
  fclose(file);
  return bytes;
}

bool restore(const std::string& path)
{
  FileSpecifier file(path);
  return restore_saved_game(file);
}

bool save(const std::string& path)
{
  FileSpecifier file(path);
  return write_saved_game(file);
}

// The restored players walk forward while the world moves.
void run_for_a_second()
{
  const action_flags forward = 0x8000;
  for (int tick = 0; tick < WORLD_TICK_RATE; ++tick) {
    update_lights();
    update_media();
    update_platforms();
    ActionQueues queues(MAXIMUM_NUMBER_OF_PLAYERS, 2, true);
    for (int16 i = 0; i < dynamic_world->player_count; ++i)
      queues.enqueue(i, &forward, 1);
    update_players(&queues, false);
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  fuzz::reset_world();
  const scratch& s = files();
  fuzz::write_scratch_file(s.saved_game, data, size);
  FileSpecifier map(s.map);
  select_map_file(map);

  const std::vector<world_hash_part> before = world_state_hash_parts();
  if (!restore(s.saved_game)) {
    if (!game_error_pending())
      fuzz::fail("a refused saved game left no error pending");
    if (current_map_file().get_path_string() != s.map)
      fuzz::fail("a refused saved game left %s as the map file", current_map_file().get_path());
    const std::vector<world_hash_part> after = world_state_hash_parts();
    const std::string changed = differing_world_hash_parts(before, after);
    if (!changed.empty())
      fuzz::fail("a refused saved game changed the world: %s", changed.c_str());
    return 0;
  }

  if (!save(s.again))
    fuzz::fail("a restored game could not be saved");
  if (!restore(s.again))
    fuzz::fail("the save of a restored game does not restore (error %d)", int(game_error_get()));
  const std::vector<world_hash_part> restored = world_state_hash_parts();
  if (!save(s.once_more))
    fuzz::fail("a game restored twice could not be saved");
  // The header names its own file; everything else must be the same.
  std::vector<uint8_t> first = contents_of(s.again), second = contents_of(s.once_more);
  if (first.size() != second.size())
    fuzz::fail("saving a restored save gives %zu bytes, not %zu", second.size(), first.size());
  for (size_t i = 0; i < first.size(); ++i) {
    const bool name = i >= 4 && i < 4 + WAD_FILE_NAME_LENGTH;
    if (!name && first[i] != second[i])
      fuzz::fail("saving a restored save gives other bytes from byte %zu", i);
  }
  if (!restore(s.once_more))
    fuzz::fail("the second save does not restore");
  const std::string changed = differing_world_hash_parts(restored, world_state_hash_parts());
  if (!changed.empty())
    fuzz::fail("the same save restores to another world: %s", changed.c_str());

  run_for_a_second();
  return 0;
}
