// The level scripts a map file carries: what runs when a map file is chosen
// and at the start of each level, the movies and end screens they name, and
// the level's music playlist.
#ifndef CORVANE_XML_LEVELSCRIPT_H
#define CORVANE_XML_LEVELSCRIPT_H

#include "cstypes.h"

class FileSpecifier;
class XML_ElementParser;

// The root of the level-script document's own parser tree (its one child is
// "solenari_levels"), built on first use.
XML_ElementParser* get_level_script_parser();

// Reads the map file's level-script resource in place of the scripts of the
// map file before; the end screens go back to 99 and 1.  The commands' text
// resources come from this file too.
void run_map_script(FileSpecifier& map_file);
// Runs the "default" and then the "restore" scripts of the map file chosen
// before.
void run_restore_level_scripts();
// At the start of a level, once its data are loaded: the configuration
// reloaded, the default and the level's scripts run, its music started.  It
// may set or clear the pending game error.
void start_level_scripts(int16 level_index);
// Runs the commands of the script of that index (-1 end, -2 default,
// -3 restore, else a level); nothing when the map has none.
void run_level_script(int32 script_index);
// Makes the script of that index the one parsed commands go to, adding an
// empty one when the map has none.
void select_level_script(int32 script_index);

// The movie of the default script and then of the level's (or the end's)
// script, looked up on the data search path.
void select_level_movie(int16 level);
void select_end_movie();
// The movie the last lookup found, and its size when one was given.
bool get_level_movie(FileSpecifier& movie, float* size);

// The pictures of the game's end: first_picture + 1500 and the count after.
void select_end_screens(int16* first_picture, int16* count);

// ---- The level playlist ----
// A copy of the next song; false when the playlist is empty.
bool next_song_in_playlist(FileSpecifier& song);
void append_to_level_playlist(const FileSpecifier& song);
// Empties the playlist; the next song is its first again.
void empty_level_playlist();
// The generator reseeded from the machine's clock, the next song the first.
void reseed_level_playlist();
// Songs in random order rather than the order they were queued in.
void set_playlist_random_order(bool random_order);

// The playlist's own generator: one value, and its state seeded as at
// program start and then with z XOR ms (as each level start does).
uint32 next_playlist_random();
void seed_playlist_generator(uint32 ms);

#endif
