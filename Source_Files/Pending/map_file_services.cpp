// Stand-ins for the current map file and the network flag of the game.
#include "game_wad.h"
#include "standin_hooks.h"

#include "FileHandler.h"
#include "csalerts.h"
#include "csstrings.h"
#include "objects.h"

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

// Stands in for the map's player starts: the map objects of type player
// start, of the team or of every team.
int16 get_player_start_location(int16 team, int16 n, object_location* location)
{
  int16 count = 0;
  for (const map_object& saved : map_objects) {
    if (saved.type != _saved_player || (team != NONE && saved.index != team))
      continue;
    if (location && count == n) {
      *location = object_location();
      location->location = saved.location;
      location->polygon_index = saved.polygon_index;
      location->yaw = saved.facing;
      location->flags = saved.flags;
      return count;
    }
    ++count;
  }
  vassert_msg(!location, format_into_buffer(shared_text_buffer, "Tried to place: %d only %d starting pts.", int(n),
                                           int(count)));
  return count;
}
