// Level loading: one wad of a map file (or a saved game, or a level received
// over the network) turned into the world's arrays.
//
// A level from outside is checked whole before anything of the world
// changes: tag lengths, counts and every stored index.  A damaged level is
// refused with the corrupted-map alert and the pending game error
// (gameError, errUnknownWadVersion); the world, and every table a level
// load fills, is then as it was.  That holds too for the few faults that
// show only once the level is in place (derived lists too long for 16-bit
// indexes, platforms whose lists do not fit them).
#ifndef CORVANE_GAME_WAD_H
#define CORVANE_GAME_WAD_H

#include "cstypes.h"
#include "map.h"
#include "resource_manager.h" // FOUR_CHARS_TO_INT
#include "wad.h"

// Data versions of the wads of map files and saved games.
const int16 SOLENARI_ONE_DATA_VERSION = 0;      // lights in the old form, no 'iidx'
const int16 SOLENARI_TWO_DATA_VERSION = 1;
const int16 SOLENARI_PERENNIS_DATA_VERSION = 2; // also every saved game

// The tags of a level and of a saved game.
const uint32 POINT_TAG = FOUR_CHARS_TO_INT('P', 'N', 'T', 'S');
const uint32 ENDPOINT_DATA_TAG = FOUR_CHARS_TO_INT('E', 'P', 'N', 'T');
const uint32 LINE_TAG = FOUR_CHARS_TO_INT('L', 'I', 'N', 'S');
const uint32 SIDE_TAG = FOUR_CHARS_TO_INT('S', 'I', 'D', 'S');
const uint32 POLYGON_TAG = FOUR_CHARS_TO_INT('P', 'O', 'L', 'Y');
const uint32 LIGHTSOURCE_TAG = FOUR_CHARS_TO_INT('L', 'I', 'T', 'E');
const uint32 ANNOTATION_TAG = FOUR_CHARS_TO_INT('N', 'O', 'T', 'E');
const uint32 OBJECT_TAG = FOUR_CHARS_TO_INT('O', 'B', 'J', 'S');
const uint32 MAP_INFO_TAG = FOUR_CHARS_TO_INT('M', 'i', 'n', 'f');
const uint32 ITEM_PLACEMENT_STRUCTURE_TAG = FOUR_CHARS_TO_INT('p', 'l', 'a', 'c');
const uint32 TERMINAL_DATA_TAG = FOUR_CHARS_TO_INT('t', 'e', 'r', 'm');
const uint32 MEDIA_TAG = FOUR_CHARS_TO_INT('m', 'e', 'd', 'i');
const uint32 AMBIENT_SOUND_TAG = FOUR_CHARS_TO_INT('a', 'm', 'b', 'i');
const uint32 RANDOM_SOUND_TAG = FOUR_CHARS_TO_INT('b', 'o', 'n', 'k');
const uint32 MONSTER_PHYSICS_TAG = FOUR_CHARS_TO_INT('M', 'N', 'p', 'x');
const uint32 EFFECTS_PHYSICS_TAG = FOUR_CHARS_TO_INT('F', 'X', 'p', 'x');
const uint32 PROJECTILE_PHYSICS_TAG = FOUR_CHARS_TO_INT('P', 'R', 'p', 'x');
const uint32 PHYSICS_PHYSICS_TAG = FOUR_CHARS_TO_INT('P', 'X', 'p', 'x');
const uint32 WEAPONS_PHYSICS_TAG = FOUR_CHARS_TO_INT('W', 'P', 'p', 'x');
const uint32 MAP_INDEXES_TAG = FOUR_CHARS_TO_INT('i', 'i', 'd', 'x');
const uint32 PLAYER_STRUCTURE_TAG = FOUR_CHARS_TO_INT('p', 'l', 'y', 'r');
const uint32 DYNAMIC_STRUCTURE_TAG = FOUR_CHARS_TO_INT('d', 'w', 'o', 'l');
const uint32 OBJECT_STRUCTURE_TAG = FOUR_CHARS_TO_INT('m', 'o', 'b', 'j');
const uint32 AUTOMAP_LINES = FOUR_CHARS_TO_INT('a', 'l', 'i', 'n');
const uint32 AUTOMAP_POLYGONS = FOUR_CHARS_TO_INT('a', 'p', 'o', 'l');
const uint32 MONSTERS_STRUCTURE_TAG = FOUR_CHARS_TO_INT('m', 'O', 'n', 's');
const uint32 EFFECTS_STRUCTURE_TAG = FOUR_CHARS_TO_INT('f', 'x', ' ', ' ');
const uint32 PROJECTILES_STRUCTURE_TAG = FOUR_CHARS_TO_INT('b', 'a', 'n', 'g');
const uint32 PLATFORM_STRUCTURE_TAG = FOUR_CHARS_TO_INT('P', 'L', 'A', 'T');
const uint32 WEAPON_STATE_TAG = FOUR_CHARS_TO_INT('w', 'e', 'a', 'p');
const uint32 TERMINAL_STATE_TAG = FOUR_CHARS_TO_INT('c', 'i', 'n', 't');
const uint32 PLATFORM_STATIC_DATA_TAG = FOUR_CHARS_TO_INT('p', 'l', 'a', 't');

// 'plac': 64 item rules, then 64 monster rules.
const int32 SIZEOF_PLACEMENT_TAG = int32(2 * MAXIMUM_OBJECT_TYPES * SIZEOF_object_frequency_definition);

// Loads the level held in the wad; restoring is true for a saved game.
// False, with the pending game error set, when the level is refused.
bool unpack_level_wad(loaded_wad* wad, bool restoring, int16 version);

// Loads that level of the current map file; -1 is wad 0 loaded as a saved
// game.  True exactly when no game error is pending afterwards.
bool load_level(int16 level_index);

// Loads a level received in the flat form as a fresh level.  Takes over the
// buffer (from malloc) in every case.  False when no wad could be built over
// it or the level was refused.
bool flat_map_to_level(uint8* data, int32 length);

// Loader state kept across levels.
bool level_had_physics(); // the last level loaded carried physics tags
// Forgets both the physics flag and the one-time warning about levels
// without precomputed data, as at program start.
void reset_level_loader_state();

// The map file whose levels are played.
class FileSpecifier;
void select_map_file(FileSpecifier& file);
// Meaningful once map_file_is_set().
FileSpecifier& current_map_file();
bool map_file_is_set();

// Without a location: the number of player starts of the team (-1: every
// start); with one: fills it from the team's start number n.
struct object_location;
int16 get_player_start_location(int16 team, int16 n, object_location* location);

// Whether the running game is a network game (set by new_game).
extern bool game_is_networked;

// Writes the running game into the file; false when it could not.
bool write_saved_game(FileSpecifier& target);

#endif
