// Map files and the games played on them: level loading (one wad of a map
// file, a saved game or a level received over the network turned into the
// world's arrays), the current map file with its level list, new games,
// level changes and the revert, and saved games.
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

#include <vector>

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

// A level's 'Minf': 88 bytes, or the short form of 86 whose last field is
// 16-bit entry point flags.  False for any other length.
bool unpack_level_information(const uint8* data, int32 length, static_data* information);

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
// The same for either kind of level, restoring for a saved game; the wad's
// header is read into header.
bool flat_wad_to_level(uint8* data, int32 length, bool restoring, wad_header* header);

// The pending game error set aside around calls whose own errors are not
// the caller's (probes of files, the level scripts, the physics file) and
// put back after them.
class pending_game_error_kept {
public:
  pending_game_error_kept();
  void put_back() const;

private:
  bool pending;
  int16 type = 0;
  int16 code;
};

// Loader state kept across levels.
bool level_had_physics(); // the last level loaded carried physics tags
// Forgets the physics flag, the one-time warning about levels without
// precomputed data and the one about external physics files, as at program
// start.
void reset_level_loader_state();

// ---- The current map file, its levels and the games played on them ----
//
// (game_wad_new_game.cpp)

// A level to enter: its number in the map file and its name.
struct entry_point {
  int16 level_number;
  char level_name[LEVEL_NAME_LENGTH]; // zero-terminated
};

// One player's start in a new game.  Start data come from outside (the
// network host, films): new_game refuses teams and colours outside 0..7 and
// takes at most MAXIMUM_PLAYER_NAME_LENGTH characters of the name.
const int PLAYER_START_NAME_SIZE = 34;
struct player_start_data {
  int16 team;
  int16 identifier;
  int16 color;
  char name[PLAYER_START_NAME_SIZE]; // zero-terminated
};

// The map file whose levels are played.  Choosing one restores the level
// scripts of the one before, takes the scenario's pictures and the file's
// own level script from it, and clears the pending game error.
class FileSpecifier;
void select_map_file(FileSpecifier& file);
// Meaningful once map_file_is_set().
FileSpecifier& current_map_file();
bool map_file_is_set();
// Forgets the map file, as at program start.
void unset_map_file();
// Selects the map file on the data search path whose header checksum is
// that; false, with nothing changed, when there is none.
bool select_map_by_checksum(uint32 checksum);
// Selects the default map file (a missing one ends the program with the
// fatal alert).
void select_default_map();
// The checksum in the current map file's header; 0 when no map file is set
// or it cannot be read.
uint32 map_file_checksum();

// The first level at or after *level_index whose entry point flags share a
// bit with mask: the entry filled and *level_index set past it.  The levels
// are listed from the directory's per-level data when the file has it, else
// from each level's 'Minf'; a level that cannot be read is skipped.  False
// when there is none, no map file is set or the file cannot be read.
bool next_entry_point_of_kind(entry_point* entry, int16* level_index, int32 mask);
// Every such level, in level order; true when there is at least one.
bool get_level_entry_info(std::vector<entry_point>& entries, int32 mask);

// Goes to the level: leaves the level being played (unless it is the new
// game's first), loads the entry's level (through the network in a network
// game), gives the players new bodies, enters it and places its monsters
// and items.  False, with the pending game error set, when the level did
// not load, has no player start or could not be entered.
bool change_level(const entry_point* entry, bool is_new_game);
// Starts a game on the entry's level with one player per start.  False,
// with the pending game error set, when the start data are not sound
// (1 to 8 players, teams and colours 0..7), no map file is set or the level
// cannot be played.
bool new_game(int16 number_of_players, bool networked, const game_setup_data* setup,
              const player_start_data* starts, const entry_point* entry);
// Restarts the single-player game: from the saved game it came from, else
// as it was started.
bool revert_single_player_game();
// Remembers a new game's start for the revert, as not from a saved game.
void set_revert_parameters(const game_setup_data* setup, const player_start_data* start,
                           const entry_point* entry);
// The saved game last loaded or written (the default name after a new game).
void get_saved_game_file(FileSpecifier& file);
// A saved game was written to or loaded from the file: a revert loads it.
void set_revert_to_saved_game(const FileSpecifier& file);

// Without a location: the number of player starts of the team (-1: every
// start); with one: fills it from the team's start number n and answers n,
// or answers NONE, with the location's polygon NONE, when the team has no
// such start.
struct object_location;
int16 get_player_start_location(int16 team, int16 n, object_location* location);

// The entry's level of the current map file in the flat form (free() it),
// or nullptr with the pending game error set.
uint8* flat_map_data_for_level(const entry_point* entry);
int32 flat_map_data_length(const uint8* data);

// Whether the running game is a network game (set by new_game).
extern bool game_is_networked;

// ---- Saved games ----
//
// (game_wad_saved_games.cpp)

// Writes the running game into the file through the atomic writer: the old
// file stays as it was unless the whole save succeeded.  On success the
// revert goes to this file; a failure shows the file-system alert.
bool write_saved_game(FileSpecifier& target);
// Loads the saved game as the level in play and selects the map file it was
// played from (the default map, with an alert, when that cannot be found).
// False, with the loader's pending game error, when it does not load; the
// map file and the revert are then as they were.
bool restore_saved_game(FileSpecifier& file);
// Loads a saved game received in the flat form as the level in play, taking
// over the buffer (from malloc) in every case; the generator runs on from the
// saved world.  The map file it was played on is given by its checksum.
// False, with the loader's pending game error where it set one, when no wad
// could be built over the buffer or the level was refused.
bool flat_saved_game_to_level(uint8* data, int32 length, uint32* parent_checksum);
// The remembered saved game becomes "Untitled Game" in the saved-games
// directory.
void reset_saved_game_file();

#endif
