// The current map file and its levels: the level list, new games, level
// changes, the revert of a single-player game, player starts and a level in
// the flat form for the network.
#include "game_wad.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "FileHandler.h"
#include "Logging.h"
#include "csalerts.h"
#include "csstrings.h"
#include "find_files.h"
#include "map_constructors.h"
#include "objects.h"
#include "placement.h"
#include "player.h"
#include "devices.h"
#include "solenari2.h"

#include "XML_LevelScript.h"
#include "world_services.h"

bool game_is_networked = false;

namespace {

const int16 CORRUPTED_MAP_STRINGS = 128;
const int16 CORRUPTED_MAP_ENTRY = 23;
const int16 UNTITLED_GAME_ENTRY = 6; // of the default file names

// ---- State ----

struct map_file_state {
  FileSpecifier file;
  bool set = false;
};

map_file_state& map_file()
{
  static map_file_state state;
  return state;
}

// What a revert of a single-player game needs.
struct revert_game_info {
  bool from_saved_game = false;
  game_setup_data setup = game_setup_data();
  player_start_data start = player_start_data();
  entry_point entry = entry_point();
  FileSpecifier saved_game;
};

revert_game_info& revert_info()
{
  static revert_game_info info;
  return info;
}

// ---- The level list ----

void fill_entry(entry_point* entry, int16 level_number, const char* name, size_t capacity)
{
  *entry = entry_point();
  entry->level_number = level_number;
  // A name from the file need not end within its field.
  const size_t length = strnlen(name, std::min(capacity, sizeof(entry->level_name) - 1));
  memcpy(entry->level_name, name, length);
  entry->level_name[length] = 0;
}

bool flags_meet(uint32 flags, int32 mask) { return (flags & uint32(mask)) != 0; }

bool entry_from_directory(FileStream& stream, wad_header& header, entry_point* entry, int16* level_index, int32 mask)
{
  uint8* directory = load_wad_directory(stream, &header);
  if (!directory)
    return false;
  bool found = false;
  for (int16 i = std::max<int16>(*level_index, 0); i < header.wad_count; ++i) {
    directory_data data;
    unpack_directory_data(directory_entry_app_data(&header, directory, i), &data);
    if (flags_meet(data.entry_point_flags, mask)) {
      fill_entry(entry, i, data.level_name, sizeof(data.level_name));
      *level_index = int16(i + 1);
      found = true;
      break;
    }
  }
  free(directory);
  return found;
}

bool entry_from_levels(FileStream& stream, wad_header& header, entry_point* entry, int16* level_index, int32 mask)
{
  for (int16 i = std::max<int16>(*level_index, 0); i < header.wad_count; ++i) {
    // A level that cannot be read is passed over without a word.
    const pending_game_error_kept error;
    loaded_wad* wad = load_indexed_wad(stream, &header, i, true);
    error.put_back();
    if (!wad)
      continue;
    int32 length = 0;
    const uint8* data = extract_tag_data(wad, MAP_INFO_TAG, &length);
    static_data information;
    const bool readable = data && unpack_level_information(data, length, &information);
    release_wad(wad);
    if (readable && flags_meet(information.entry_point_flags, mask)) {
      fill_entry(entry, i, information.level_name, sizeof(information.level_name));
      *level_index = int16(i + 1);
      return true;
    }
  }
  return false;
}

// ---- Games ----

// Start data come from outside (the network host, films).
bool start_data_fault(int16 number_of_players, bool networked, const player_start_data* starts)
{
  if (number_of_players < 1 || number_of_players > MAXIMUM_NUMBER_OF_PLAYERS) {
    logError("refusing a new game of %d players", int(number_of_players));
    return true;
  }
  for (int16 i = 0; i < number_of_players; ++i) {
    const player_start_data& start = starts[i];
    if (start.team < 0 || start.team >= NUMBER_OF_TEAM_COLORS || start.color < 0 ||
        start.color >= NUMBER_OF_TEAM_COLORS) {
      logError("refusing a new game: player %d has team %d and colour %d", int(i), int(start.team),
               int(start.color));
      return true;
    }
  }
  if (networked) {
    const int16 local = services().net_get_local_player_index();
    if (number_of_players != services().NetGetNumberOfPlayers() || local < 0 || local >= number_of_players) {
      logError("refusing a network game of %d players: the network has %d, this machine's is %d",
               int(number_of_players), int(services().NetGetNumberOfPlayers()), int(local));
      return true;
    }
  }
  return false;
}

// Bodies need somewhere to stand: a level without a single player start
// cannot be played.
bool level_has_player_start()
{
  if (get_player_start_location(NONE, 0, nullptr) > 0)
    return true;
  logError("refusing a damaged level: it has no player start");
  show_string_set_alert(infoError, CORRUPTED_MAP_STRINGS, CORRUPTED_MAP_ENTRY, ('o' << 8) | 'b');
  if (!game_is_networked)
    report_data_file_problem("map file", current_map_file().get_path(), "is damaged", "this level cannot be played");
  game_error_set(gameError, errUnknownWadVersion);
  return false;
}

// What keeps the levels of a map file from being read, or null: its wad
// header or its directory (every level is lost), a level that lies outside
// the file (that one).  The levels' own contents are judged when each is
// loaded.
const char* map_file_fault(FileSpecifier& file, bool& every_level)
{
  every_level = true;
  FileStream stream;
  if (!open_wad_for_reading(file, stream))
    return nullptr; // not there, or not ours to read: no damage of its own
  const char* fault = nullptr;
  wad_header header;
  if (!load_wad_header(stream, &header)) {
    fault = "no wad header";
  } else {
    // A level the directory does not hold is not there; one it places
    // outside the file, or a directory outside it, is damage.
    int16 damaged = 0;
    for (int16 i = 0; i < header.wad_count; ++i) {
      game_error_clear();
      directory_entry entry;
      if (!find_directory_entry(stream, &header, i, &entry) && game_error_pending())
        ++damaged;
    }
    if (damaged > 0)
      fault = "a level or the directory past the end of the file";
    every_level = damaged == header.wad_count;
    // The levels' names and kinds lie in the directory beside their places.
    if (!fault && header.version >= WADFILE_HAS_DIRECTORY_ENTRY && header.wad_count > 0) {
      game_error_clear();
      uint8* directory = load_wad_directory(stream, &header);
      if (!directory && game_error_pending())
        fault = "the directory past the end of the file";
      free(directory);
    }
  }
  close_wad_file(stream);
  return fault;
}

} // namespace

// ---- The current map file ----

void select_map_file(FileSpecifier& file)
{
  map_file_state& state = map_file();
  if (state.set)
    run_restore_level_scripts();
  state.file.assign_path(file);
  state.file.clear_error();
  bool every_level = false;
  if (const char* fault = map_file_fault(state.file, every_level)) {
    logError("the map file %s: %s", state.file.get_path(), fault);
    report_data_file_problem("map file", state.file.get_path(), "is damaged",
                             every_level ? "no game can be played on it" : "some of its levels cannot be played");
  }
  services().attach_scenario_images(state.file);
  run_map_script(state.file);
  game_error_clear();
  state.set = true;
}

FileSpecifier& current_map_file() { return map_file().file; }

bool map_file_is_set() { return map_file().set; }

void unset_map_file()
{
  map_file().file = FileSpecifier();
  map_file().set = false;
}

bool select_map_by_checksum(uint32 checksum)
{
  // Every file the search looks into is opened; its failures are not ours.
  const pending_game_error_kept error;
  FileSpecifier found;
  const bool searched = search_wad_by_checksum(found, _file_type_map, checksum);
  error.put_back();
  if (!searched)
    return false;
  select_map_file(found);
  return true;
}

void select_default_map()
{
  FileSpecifier file;
  get_default_map_file(file);
  select_map_file(file);
}

uint32 map_file_checksum() { return map_file().set ? wad_file_checksum(map_file().file) : 0; }

bool next_entry_point_of_kind(entry_point* entry, int16* level_index, int32 mask)
{
  vassert(entry && level_index);
  if (!map_file().set)
    return false;
  FileStream stream;
  bool found = false;
  if (open_wad_for_reading(map_file().file, stream)) {
    wad_header header;
    if (load_wad_header(stream, &header)) {
      found = header.application_specific_directory_data_size == int16(SIZEOF_directory_data)
                  ? entry_from_directory(stream, header, entry, level_index, mask)
                  : entry_from_levels(stream, header, entry, level_index, mask);
    }
    close_wad_file(stream);
  }
  return found;
}

bool get_level_entry_info(std::vector<entry_point>& entries, int32 mask)
{
  entries.clear();
  entry_point entry;
  int16 index = 0;
  while (next_entry_point_of_kind(&entry, &index, mask))
    entries.push_back(entry);
  return !entries.empty();
}

// ---- Levels and games ----

namespace {

// The room kept for the players' bodies while a level is set up for them
// (objects.h), and no longer.
class room_for_player_bodies {
public:
  room_for_player_bodies(bool kept, int16 bodies) : kept(kept)
  {
    if (kept)
      keep_room_for_player_bodies(bodies);
  }
  ~room_for_player_bodies()
  {
    if (kept)
      keep_room_for_player_bodies(0);
  }
  room_for_player_bodies(const room_for_player_bodies&) = delete;
  room_for_player_bodies& operator=(const room_for_player_bodies&) = delete;

private:
  const bool kept;
};

} // namespace

bool change_level(const entry_point* entry, bool is_new_game)
{
  vassert(entry);
  if (!is_new_game) {
    leave_level();
    services().stop_all_sounds_and_unload();
  }
  // The players come along into the level; a new game keeps room for its
  // own players itself.
  const room_for_player_bodies room(!is_new_game, dynamic_world->player_count);
  if (game_is_networked) {
    if (!services().net_load_next_level(entry))
      return false;
  } else if (!load_level(entry->level_number)) {
    return false;
  }
  if (!level_has_player_start())
    return false;

  // The scripts may set or clear the error; it is the level's that counts.
  const pending_game_error_kept error;
  start_level_scripts(entry->level_number);
  error.put_back();

  if (!is_new_game) {
    create_player_bodies();
    dynamic_world->current_level_number = entry->level_number;
    if (!enter_level(false))
      return false;
  }
  place_initial_objects();
  initialize_control_panels();
  dynamic_world->current_level_number = entry->level_number;
  return true;
}

bool new_game(int16 number_of_players, bool networked, const game_setup_data* setup,
              const player_start_data* starts, const entry_point* entry)
{
  vassert(setup && starts && entry);
  if (start_data_fault(number_of_players, networked, starts)) {
    game_error_set(gameError, errIndexOutOfRange);
    return false;
  }
  if (!map_file().set) {
    game_error_set(gameError, errMapFileNotSet);
    return false;
  }
  // Copies: the starts may be the revert's own.
  const game_setup_data game = *setup;
  const entry_point where = *entry;
  std::vector<player_start_data> players(starts, starts + number_of_players);

  game_is_networked = networked;
  reset_saved_game_file();
  random_seed_store(uint16(game.initial_random_seed));
  reset_world_for_new_game();
  copy_game_setup(&game, &dynamic_world->game_information);

  // The level's first monsters and items come before the players' bodies.
  const room_for_player_bodies room(true, number_of_players);
  bool success = change_level(&where, true);
  if (success) {
    for (int16 i = 0; i < number_of_players; ++i) {
      const int16 player_index = player_create(players[size_t(i)].team, players[size_t(i)].color,
                                               players[size_t(i)].identifier);
      vassert(player_index==i);
      set_player_name(player_index, players[size_t(i)].name, sizeof(players[size_t(i)].name));
    }
    const int16 local = networked ? services().net_get_local_player_index() : int16(0);
    select_local_player(local);
    select_viewed_player(local);

    set_revert_parameters(&game, &players[0], &where);
    reset_all_action_queues();
    success = enter_level(false);
    services().clear_motion_sensor(current_player_index);
  }
  services().chase_cam_start_level();
  return success;
}

bool revert_single_player_game()
{
  if (dynamic_world->player_count != 1) {
    logError("cannot revert a game of %d players", int(dynamic_world->player_count));
    return false;
  }
  leave_level();

  // Copies: what is reverted to replaces the revert's own records.
  const revert_game_info info = revert_info();
  bool success;
  if (info.from_saved_game) {
    FileSpecifier saved_game = info.saved_game;
    success = restore_saved_game(saved_game) && enter_level(true);
    services().finish_film();
  } else {
    success = new_game(1, false, &info.setup, &info.start, &info.entry);
    services().rewind_film_recording();
  }
  if (success) {
    services().update_hud(-1);
    services().chase_cam_request_reset();
    services().restore_default_fov();
  }
  return success;
}

void set_revert_parameters(const game_setup_data* setup, const player_start_data* start, const entry_point* entry)
{
  revert_game_info& info = revert_info();
  info.from_saved_game = false;
  info.setup = *setup;
  info.start = *start;
  info.entry = *entry;
}

void set_revert_to_saved_game(const FileSpecifier& file)
{
  revert_game_info& info = revert_info();
  info.from_saved_game = true;
  info.saved_game = file;
}

void get_saved_game_file(FileSpecifier& file) { file = revert_info().saved_game; }

void reset_saved_game_file()
{
  char name[SHARED_TEXT_BUFFER_SIZE];
  get_cstring_copy(name, DEFAULT_FILE_NAMES_SET, UNTITLED_GAME_ENTRY);
  FileSpecifier& file = revert_info().saved_game;
  file.set_to_saved_games_dir();
  file.append_part(name);
}

// ---- Player starts ----

int16 get_player_start_location(int16 team, int16 n, object_location* location)
{
  int16 count = 0;
  for (const map_object& placed : map_objects) {
    if (placed.type != _saved_player || (team != NONE && placed.index != team))
      continue;
    if (location && count == n) {
      *location = object_location();
      location->location = placed.location;
      location->polygon_index = placed.polygon_index;
      location->yaw = placed.facing;
      location->pitch = 0;
      location->flags = placed.flags;
      return n;
    }
    ++count;
  }
  if (!location)
    return count;
  logError("Tried to place: %d only %d starting pts.", int(n), int(count));
  *location = object_location();
  location->polygon_index = NONE;
  return NONE;
}

// ---- The flat form ----

uint8* flat_map_data_for_level(const entry_point* entry)
{
  vassert(entry);
  if (!map_file().set) {
    game_error_set(gameError, errMapFileNotSet);
    return nullptr;
  }
  return wad_to_flat_data(map_file().file, false, entry->level_number);
}

int32 flat_map_data_length(const uint8* data) { return data ? flat_wad_data_length(data) : 0; }
