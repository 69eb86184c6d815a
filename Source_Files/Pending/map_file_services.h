// Stand-ins for the current map file and the game's network flag, which
// level loading reads; they go when new games and map-file selection arrive.
#ifndef CORVANE_PENDING_MAP_FILE_SERVICES_H
#define CORVANE_PENDING_MAP_FILE_SERVICES_H

class FileSpecifier;

// Stands in for choosing the map file whose levels are played.
void select_map_file(FileSpecifier& file);
// Stands in for the current map file; meaningful once one is set.
FileSpecifier& current_map_file();
// Stands in for whether a map file was chosen.
bool map_file_is_set();
// Forgets the chosen map file, as at program start (for tests).
void unset_map_file();

// Stands in for whether the game in progress is a network game.
extern bool game_is_networked;

#endif
