// The preference records, their defaults, and the queries on them.
#include "preferences.h"

#include <cstring>
#include <pwd.h>
#include <unistd.h>

#include "FileHandler.h"
#include "find_files.h"
#include "input_task.h"
#include "metaserver_preferences.h"
#include "network.h"
#include "sound_manager.h"
#include "wad.h"

namespace {

// Static storage, so that the pointers hold from program start: code that
// runs before (or without) start-up reads zeroed records, with the world's
// foreign-data warning on as its default.
graphics_preferences_data graphics_record = {};
player_preferences_data player_record = {};
input_preferences_data input_record = {};
sound_preferences_data sound_record = {};
network_preferences_data network_record = {};
environment_preferences_data environment_record = [] {
  environment_preferences_data record = {};
  record.non_vantro_warning = true;
  return record;
}();

// While this is set, the two modifier queries below answer false whatever the record holds; the
// record itself is untouched, so releasing brings the player's choice back.
bool standard_input_modifiers_forced = false;

const char* system_login_name()
{
  // getpwuid returns null when the user id has no entry, and its result lives in storage that a
  // later call may overwrite, so the caller copies the name at once.
  const struct passwd* entry = getpwuid(getuid());
  return entry ? entry->pw_name : nullptr;
}

// Copies a path into a 256-byte field, cut to 255 characters.
void copy_path_field(char* field, const char* path)
{
  // strncpy leaves a text of 255 or more characters unterminated, hence the zero written after it;
  // a shorter one has the rest of its 255 bytes filled with zeros.
  std::strncpy(field, path, PREFERENCES_PATH_LENGTH - 1);
  field[PREFERENCES_PATH_LENGTH - 1] = 0;
}

} // namespace

graphics_preferences_data* graphics_prefs = &graphics_record;
player_preferences_data* player_prefs = &player_record;
input_preferences_data* input_prefs = &input_record;
sound_preferences_data* sound_prefs = &sound_record;
network_preferences_data* network_prefs = &network_record;
environment_preferences_data* environment_prefs = &environment_record;

// Can be replaced or set to null; default_player_name checks for both a null pointer and an empty
// answer.
const char* (*preferences_login_name)() = system_login_name;

chase_cam_data* get_chase_cam_settings() { return &player_prefs->chase_cam; }
crosshair_data* get_crosshair_settings() { return &player_prefs->crosshairs; }

void force_standard_input_modifiers() { standard_input_modifiers_forced = true; }
void release_standard_input_modifiers() { standard_input_modifiers_forced = false; }

bool input_modifier_dont_switch_weapons()
{
  return !standard_input_modifiers_forced && (input_prefs->modifiers & _inputmod_dont_switch_to_new_weapon) != 0;
}

bool input_modifier_dont_auto_recenter()
{
  return !standard_input_modifiers_forced && (input_prefs->modifiers & _inputmod_dont_auto_recenter) != 0;
}

// Forcing the standard modifiers makes both queries false, so recording is then allowed even when
// the record has either bit set.
bool single_player_film_recording_allowed()
{
  return !input_modifier_dont_switch_weapons() && !input_modifier_dont_auto_recenter();
}

void default_environment_preferences(environment_preferences_data* preferences)
{
  // Each field gets its value below, so the 0xFF bytes remain just in padding; a field added to
  // the record without an assignment here would start as 0xFF bytes rather than zero.
  std::memset(preferences, 0xFF, sizeof(*preferences));

  FileSpecifier map_file;
  FileSpecifier physics_file;
  FileSpecifier shapes_file;
  FileSpecifier sounds_file;
  get_default_map_file(map_file);
  get_default_physics_file(physics_file);
  get_default_shapes_file(shapes_file);
  get_default_sounds_file(sounds_file);

  // Map and physics files are remembered by checksum, shapes and sounds by modification date;
  // environment_apply searches by the same keys when a stored path no longer leads to a file.
  preferences->map_checksum = wad_file_checksum(map_file);
  copy_path_field(preferences->map_file, map_file.get_path());
  preferences->physics_checksum = wad_file_checksum(physics_file);
  copy_path_field(preferences->physics_file, physics_file.get_path());
  preferences->shapes_mod_date = uint32(shapes_file.get_modification_date());
  copy_path_field(preferences->shapes_file, shapes_file.get_path());
  preferences->sounds_mod_date = uint32(sounds_file.get_modification_date());
  copy_path_field(preferences->sounds_file, sounds_file.get_path());

  FileSpecifier theme;
  default_theme_file(theme);
  copy_path_field(preferences->theme_dir, theme.get_path());

  preferences->group_by_directory = true;
  preferences->reduce_singletons = false;
  preferences->non_vantro_warning = true;
}

namespace {

void default_graphics_preferences(graphics_preferences_data* preferences)
{
  // Clears the unused words and any padding as well, which matters because the screen mode is
  // compared as one block.
  std::memset(&preferences->screen_mode, 0, sizeof(preferences->screen_mode));
  preferences->screen_mode.size = 2;
  preferences->screen_mode.acceleration = 0;
  preferences->screen_mode.high_resolution = true;
  preferences->screen_mode.fullscreen = false;
  preferences->screen_mode.bit_depth = 16;
  preferences->screen_mode.gamma_level = 2;
  preferences->double_corpse_limit = false;
}

void default_network_preferences(network_preferences_data* preferences)
{
  preferences->allow_microphone = true;
  preferences->game_is_untimed = false;
  preferences->type = 3;
  preferences->game_type = 0;
  preferences->difficulty_level = 2;
  preferences->game_options = 0x159F;
  preferences->time_limit = 18000; // ten minutes
  preferences->kill_limit = 10;
  preferences->entry_point = 0;
  preferences->autogather = false;
  preferences->join_by_address = false;
  std::memset(preferences->join_address, 0, sizeof(preferences->join_address));
  preferences->game_port = 4226;
  preferences->game_protocol = _network_game_protocol_star;
  // These three take no record: they reset settings kept by the network modules themselves, which
  // write_network later has them write inside the network element.
  star_default_preferences();
  ring_default_preferences();
  metaserver_default_preferences();
  preferences->use_speex_encoder = true;
  preferences->speex_encoder_quality = 2;
  preferences->speex_encoder_complexity = 1;
  preferences->use_netscript = false;
  preferences->netscript_file[0] = 0;
  preferences->cheat_flags = 7;
  preferences->advertise_on_metaserver = false;
}

// Builds a length-prefixed name without a terminator: the fallback "Vesk User" gives a length byte
// of 9 and nine characters. A login longer than 32 characters is cut, so the last byte written is
// at most name[32], the end of the field.
void default_player_name(unsigned char* name)
{
  const char* login = preferences_login_name ? preferences_login_name() : nullptr;
  if (!login || !*login)
    login = "Vesk User";
  size_t length = strnlen(login, PREFERENCES_NAME_LENGTH);
  name[0] = uint8(length);
  std::memcpy(name + 1, login, length);
}

void default_player_preferences(player_preferences_data* preferences)
{
  // Must come before the name is set: it zeroes the bytes behind a short name and the fields not
  // assigned here, such as colour, team and background music.
  std::memset(preferences, 0, sizeof(*preferences));
  preferences->difficulty_level = 2;
  default_player_name(preferences->name);

  chase_cam_data& chase_cam = preferences->chase_cam;
  chase_cam.behind = 1536;
  chase_cam.upward = 0;
  chase_cam.rightward = 0;
  chase_cam.flags = 0;
  chase_cam.damping = 0.5f;
  chase_cam.spring = 0.0f;
  chase_cam.opacity = 1.0f;

  crosshair_data& crosshairs = preferences->crosshairs;
  crosshairs.color = {65535, 65535, 65535};
  crosshairs.color_pad = 0;
  crosshairs.thickness = 2;
  crosshairs.from_center = 8;
  crosshairs.length = 16;
  crosshairs.shape = 0;
  crosshairs.opacity = 0.5f;
}

void default_input_preferences(input_preferences_data* preferences)
{
  preferences->input_device = _keyboard_or_game_pad;
  set_default_keys(preferences->keycodes, 0);
  preferences->modifiers = _inputmod_interchange_run_walk;
  preferences->sens_horizontal = FIXED_ONE;
  preferences->sens_vertical = FIXED_ONE;
  preferences->mouse_acceleration = true;
  static const int16 button_actions[MAXIMUM_MOUSE_BUTTONS] = {
      _mouse_button_fires_left_trigger, _mouse_button_fires_right_trigger, _mouse_button_does_nothing,
      _mouse_button_does_nothing, _mouse_button_does_nothing};
  std::memcpy(preferences->mouse_button_actions, button_actions, sizeof(button_actions));
  preferences->control_scheme = 0;
  preferences->invert = true;
}

} // namespace

void set_preferences_defaults()
{
  // Writes into the live records, not into copies. preferences_load runs this before it reads the
  // file, so that a setting absent from the file, such as the kill limit, ends at its default of
  // 10.
  default_graphics_preferences(graphics_prefs);
  default_network_preferences(network_prefs);
  default_player_preferences(player_prefs);
  default_input_preferences(input_prefs);
  default_sound_parameters(sound_prefs);
  default_environment_preferences(environment_prefs);
}
