// Stand-ins for the saved-game writer.
#include "game_wad.h"

// Stands in for the saved-game writer: nothing is written.
bool write_saved_game(FileSpecifier&) { return false; }
