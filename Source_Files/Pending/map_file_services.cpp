// Stand-ins for the current map file and the network flag of the game.
#include "game_wad.h"
#include "standin_hooks.h"

#include "FileHandler.h"
#include "csalerts.h"

namespace {
FileSpecifier& map_file()
{
  static FileSpecifier file;
  return file;
}
} // namespace

bool standin_map_file_is_set = false;

bool game_is_networked = false;

// Stands in for the map-file choice: the file is kept, the pending error
// cleared.
void select_map_file(FileSpecifier& file)
{
  map_file() = file;
  game_error_clear();
  standin_map_file_is_set = true;
}

FileSpecifier& current_map_file() { return map_file(); }
bool map_file_is_set() { return standin_map_file_is_set; }
