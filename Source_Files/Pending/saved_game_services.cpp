// Stand-ins for the saved-game writer and the named save.
#include "game_wad.h"
#include "preprocess_map_shared.h"
#include "standin_hooks.h"

bool standin_named_save_succeeds = true;

// Stands in for the saved-game writer: nothing is written.
bool write_saved_game(FileSpecifier&) { return false; }

// Stands in for the named save: nothing is written.
bool save_game_named(bool overwrite_recent)
{
  report_standin_call("save_game_named", {overwrite_recent});
  return standin_named_save_succeeds;
}
