// The level scripts a map file carries: what runs when a map file is chosen
// and at the start of each level.
#ifndef CORVANE_XML_LEVELSCRIPT_H
#define CORVANE_XML_LEVELSCRIPT_H

#include "cstypes.h"

class FileSpecifier;

// Reads and runs the map file's own level-script resource.
void run_map_script(FileSpecifier& map_file);
// Runs the "default" and then the "restore" scripts of the map file chosen
// before.
void run_restore_level_scripts();
// At the start of a level, once its data are loaded: the configuration
// reloaded, the default and the level's scripts run, its music started.  It
// may set or clear the pending game error.
void start_level_scripts(int16 level_index);

// Declared ahead of its module.
void select_level_movie(int16 level);
void select_end_screens(int16* first_picture, int16* count);
// The level playlist's next song, or null when it is empty.
FileSpecifier* next_song_in_playlist();

#endif
