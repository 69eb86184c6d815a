// The network game's set-up: the setup dialog's controls filled from the
// preferences or a resumed game, kept consistent while the dialog runs, and
// read back into the game's records and the preferences.
#include <algorithm>
#include <cstring>
#include <memory>

#include "TextStrings.h"
#include "csalerts.h"
#include "csmisc.h"
#include "csstrings.h"
#include "game_wad.h"
#include "gp2x_menus.h"
#include "map.h"
#include "network.h"
#include "network_dialogs.h"
#include "network_games.h"
#include "preferences.h"
#include "wad.h"

namespace {

// The string sets of the dialog's labels.
const int16 kDifficultyLevelsStringSetID = 145;
const int16 kNetworkGameTypesStringSetID = 146;
// set_limit_text overwrites entry 2 of this set, so its contents depend on the game type that was
// set up last.
const int16 kEndConditionTypeStringSetID = 147;
const int16 kTeamColorsStringSetID = 152;
// Holds pairs: a limit's label at an even index and its units at the index after it.
const int16 kScoreLimitTypeStringSetID = 141;

const int NUMBER_OF_END_CONDITIONS = 3;
const int NUMBER_OF_DIFFICULTY_LEVELS = 5;

// Game options the dialog writes.
const uint16 BASE_GAME_OPTIONS = 0x000E;
const uint16 OPTION_ALIENS = 0x0010;
const uint16 OPTION_MOTION_SENSOR_DISABLED = 0x0020;
const uint16 OPTION_COOPERATIVE = 0x0040;
// This bit and OPTION_FORCE_UNIQUE_TEAMS are the inverse of their check boxes: they are set when
// the box is not ticked.
const uint16 OPTION_ITEMS_STAY_WITH_DEAD = 0x0080;
const uint16 OPTION_LIVE_CARNAGE = 0x0100;
const uint16 OPTION_SCORE_LIMIT = 0x0200;
const uint16 OPTION_FORCE_UNIQUE_TEAMS = 0x0400;
const uint16 OPTION_PENALIZE_DYING = 0x0800;
const uint16 OPTION_PENALIZE_SUICIDE = 0x1000;

// A week of ticks: a resumed game with more time left counts as untimed.
const int32 UNTIMED_THRESHOLD = 18144000;
// The preference's time limit when the entered one is not positive.
const int32 DEFAULT_TIME_LIMIT = 10 * TICKS_PER_MINUTE;
// King of the hill's score limit is entered in minutes and kept in seconds.
const int32 HILL_SECONDS_PER_MINUTE = 60;

const int32 ALL_LEVELS_MASK = -1;

const int16 MAP_FILE_KIND = 1;
const int16 NETSCRIPT_FILE_KIND = 12;

// Kept from fill_setup_dialog for the event handlers, which get no such argument.
// read_setup_dialog takes its own, and it must be the same value, or the level position would be
// looked up in a different list.
bool all_levels_allowed = false;
// The type the controls were last set up for. game_type_changed needs it to know which level list
// the current position belongs to.
int16 shown_game_type = 0;
FileSpecifier netscript_file_spec;

// Adapts the saved-game chooser to the setup_file_chooser signature; the prompt is dropped.
bool shell_file_chooser(FileSpecifier& file, int16 kind, const char*)
{
  return choose_saved_game_slot(file, kind, nullptr);
}

bool is_game_type(long type) { return type >= 0 && type < NUMBER_OF_GAME_TYPES; }

int32 level_mask(int16 game_type, bool all_levels)
{
  return all_levels ? ALL_LEVELS_MASK : entry_flags_for_game_type(game_type);
}

// The game type the dialog selects. A list that ZML made longer than the
// types there are cannot select past them: such a choice stands for the
// type the controls show.
int16 selected_game_type(SetupDialogControls& dialog)
{
  const int value = dialog.get_selector_value(iSETUP_GAME_TYPE);
  return is_game_type(value) ? int16(value) : shown_game_type;
}

// The first entries of a string set, at most count of them.
std::vector<std::string> leading_strings(int16 string_set, size_t count)
{
  std::vector<std::string> labels = string_vector_from_string_set(string_set);
  if (labels.size() > count)
    labels.resize(count);
  return labels;
}

// A time limit in ticks from the minutes entered, computed wide: far too
// many minutes give the longest limit that is still one.
int32 ticks_from_minutes(long minutes)
{
  const int64_t ticks = int64_t(minutes) * TICKS_PER_MINUTE;
  // Stopping one short of NO_TIME_LIMIT keeps a huge entry distinct from an untimed game, which
  // read_setup_dialog recognises by that value. Negative minutes give 0.
  return int32(std::clamp<int64_t>(ticks, 0, NO_TIME_LIMIT - 1));
}

// The kill limit as stored, computed wide and held to what the field keeps.
int16 stored_kill_limit(long entered, int16 game_type)
{
  const int64_t factor = game_type == _game_of_defense ? HILL_SECONDS_PER_MINUTE : 1;
  // The entry is clamped before it is multiplied, so the product fits in 16 bits. For
  // _game_of_defense the bound is 32767 / 60 = 546, so an entry of 600 is stored as 546 * 60 =
  // 32760; for other types it is stored as 600.
  const int64_t limit = std::clamp<int64_t>(int64_t(entered), 0, INT16_MAX / factor) * factor;
  return int16(limit);
}

std::string leaf_name(const FileSpecifier& file)
{
  char name[256];
  file.get_leaf_name(name, sizeof(name));
  return name;
}

// Player colours and teams index the tables of eight; a longer colour list
// from ZML never reaches past them.
int16 colour_from_selector(SetupDialogControls& dialog, int16 item)
{
  const int value = dialog.get_selector_value(item);
  // A selector without a selection may give -1 or 65535; both become colour 0.
  return value >= 0 && value < MAXIMUM_NUMBER_OF_NETWORK_PLAYERS ? int16(value) : int16(0);
}

void show_level_list(SetupDialogControls& dialog, int32 mask) { dialog.set_selector_labels(iSETUP_LEVEL, entry_point_names(mask)); }

} // namespace

FileSpecifier setup_map_file;
bool setup_map_file_found = false;
// Used for the map and the netscript alike. A false result means that nothing was chosen.
setup_file_chooser choose_setup_file = shell_file_chooser;

// ---- Levels ----

std::vector<std::string> entry_point_names(int32 mask)
{
  // The order of this walk defines the level selector's positions. entry_point_position and
  // entry_point_at_position repeat the same walk, so a position means something only together with
  // the mask that built the list.
  std::vector<std::string> names;
  entry_point entry;
  int16 cursor = 0;
  while (next_entry_point_of_kind(&entry, &cursor, mask))
    names.push_back(entry.level_name);
  return names;
}

int16 entry_point_position(int16 level, int32 mask)
{
  entry_point entry;
  int16 cursor = 0;
  for (int16 position = 0; next_entry_point_of_kind(&entry, &cursor, mask); ++position)
    if (entry.level_number == level)
      return position;
  // A level missing from the list gives the first position, which a caller cannot tell from a
  // level that really is first.
  return 0;
}

bool entry_point_at_position(int16 position, int32 mask, entry_point* entry)
{
  if (position < 0)
    return false;
  int16 cursor = 0;
  // Position 2 takes three steps of the cursor. When the list ends sooner, entry may already hold
  // an earlier level, so callers must not use it after a false result.
  for (int16 i = 0; i <= position; ++i)
    if (!next_entry_point_of_kind(entry, &cursor, mask))
      return false;
  return true;
}

// ---- Limits ----

void set_limit_text(SetupDialogControls& dialog, int16, int16 label_set, int16 label_index, int16, int16 units_set,
  int16 units_index)
{
  char label[256], units[256];
  get_cstring_copy(label, label_set, label_index);
  get_cstring_copy(units, units_set, units_index);
  // The score entry has to be replaced before the set is read again for the selector, or the
  // selector would show the previous game type's label.
  put_string_in_set(kEndConditionTypeStringSetID, 2, label);
  dialog.set_selector_labels(iSETUP_END_CONDITION,
    leading_strings(kEndConditionTypeStringSetID, NUMBER_OF_END_CONDITIONS));
  dialog.set_control_label(iSETUP_SCORE_LIMIT, std::string(label) + " (" + units + ")");
}

int16 get_limit_type(SetupDialogControls& dialog)
{
  // An end condition past the three there are (a list that ZML made
  // longer) counts as none.
  switch (dialog.get_selector_value(iSETUP_END_CONDITION)) {
    case 1:
      return TIME_LIMIT_TYPE;
    case 2:
      return SCORE_LIMIT_TYPE;
    default:
      return NO_LIMIT_TYPE;
  }
}

void set_limit_type(SetupDialogControls& dialog, int16 limit_type)
{
  vassert(limit_type >= NO_LIMIT_TYPE && limit_type <= SCORE_LIMIT_TYPE);
  // Relies on the three limit types being consecutive, in the order none, time, score, so that the
  // result matches the cases in get_limit_type.
  dialog.set_selector_value(iSETUP_END_CONDITION, limit_type - NO_LIMIT_TYPE);
}

static void enable_time_limit(SetupDialogControls& dialog, bool on)
{
  dialog.set_control_activity(iSETUP_TIME_LIMIT, on);
  dialog.set_control_activity(iSETUP_TIME_LIMIT_LABEL, on);
}

static void enable_score_limit(SetupDialogControls& dialog, bool on)
{
  dialog.set_control_activity(iSETUP_SCORE_LIMIT, on);
  dialog.set_control_activity(iSETUP_SCORE_LIMIT_LABEL, on);
}

void show_time_limit_controls(SetupDialogControls& dialog)
{
  set_limit_type(dialog, TIME_LIMIT_TYPE);
  enable_time_limit(dialog, true);
  // _game_of_defense is played with both limits, so its other field stays active. The type is read
  // from the selector, which must therefore already hold it when this is called.
  enable_score_limit(dialog, selected_game_type(dialog) == _game_of_defense);
}

void show_no_limit_controls(SetupDialogControls& dialog)
{
  set_limit_type(dialog, NO_LIMIT_TYPE);
  enable_time_limit(dialog, false);
  enable_score_limit(dialog, false);
}

void show_score_limit_controls(SetupDialogControls& dialog)
{
  set_limit_type(dialog, SCORE_LIMIT_TYPE);
  enable_score_limit(dialog, true);
  enable_time_limit(dialog, selected_game_type(dialog) == _game_of_defense);
}

// The functions called here also write the selector, so a choice past the three conditions is set
// back to no limit.
void limit_type_changed(SetupDialogControls& dialog)
{
  switch (get_limit_type(dialog)) {
    case TIME_LIMIT_TYPE:
      show_time_limit_controls(dialog);
      break;
    case SCORE_LIMIT_TYPE:
      show_score_limit_controls(dialog);
      break;
    default:
      show_no_limit_controls(dialog);
      break;
  }
}

// ---- Game types and teams ----

void setup_dialog_for_game_type(SetupDialogControls& dialog, int16 game_type)
{
  int16 limit_label;
  switch (game_type) {
    case _game_of_every_man_for_himself:
    case _game_of_king_of_the_hill:
    case _game_of_kill_man_with_ball:
    case _game_of_tag:
      // These controls are only made active again; their values stay. After a cooperative game the
      // aliens and dropped-items boxes are thus still ticked.
      dialog.set_control_activity(iSETUP_TEAMS, true);
      dialog.set_control_activity(iSETUP_DEAD_PLAYERS_DROP_ITEMS, true);
      dialog.set_control_activity(iSETUP_ALIENS, true);
      limit_label = 0;
      show_time_limit_controls(dialog);
      break;
    case _game_of_cooperative_play:
      dialog.set_control_activity(iSETUP_TEAMS, true);
      // Cooperative play fixes both boxes: they are ticked and then locked, so that
      // read_setup_dialog finds them ticked.
      dialog.set_boolean_value(iSETUP_DEAD_PLAYERS_DROP_ITEMS, true);
      dialog.set_control_activity(iSETUP_DEAD_PLAYERS_DROP_ITEMS, false);
      dialog.set_boolean_value(iSETUP_ALIENS, true);
      dialog.set_control_activity(iSETUP_ALIENS, false);
      limit_label = 0;
      show_no_limit_controls(dialog);
      break;
    case _game_of_capture_the_flag:
    case _game_of_defense:
    case _game_of_rugby:
      // These types are played in teams, so the box is ticked and the player cannot clear it.
      dialog.set_boolean_value(iSETUP_TEAMS, true);
      dialog.set_control_activity(iSETUP_TEAMS, false);
      dialog.set_control_activity(iSETUP_DEAD_PLAYERS_DROP_ITEMS, true);
      dialog.set_control_activity(iSETUP_ALIENS, true);
      // Capture the flag uses strings 2 and 3, rugby 4 and 5, and _game_of_defense 6 and 7; the
      // types above share 0 and 1.
      limit_label = game_type == _game_of_capture_the_flag ? 2 : game_type == _game_of_defense ? 6 : 4;
      show_time_limit_controls(dialog);
      break;
    default:
      // Callers must pass an existing type. game_type_changed checks its value first, while
      // fill_setup_dialog passes on what the preferences or the saved game hold.
      vassert(false);
      return;
  }
  set_limit_text(dialog, iSETUP_SCORE_LIMIT_LABEL, kScoreLimitTypeStringSetID, limit_label, iSETUP_SCORE_LIMIT,
    kScoreLimitTypeStringSetID, int16(limit_label + 1));
}

void game_type_changed(SetupDialogControls& dialog)
{
  const int value = dialog.get_selector_value(iSETUP_GAME_TYPE);
  if (!is_game_type(value)) {
    // Not a type there is: the shown type stays selected.
    dialog.set_selector_value(iSETUP_GAME_TYPE, shown_game_type);
    return;
  }
  const int16 new_type = int16(value);
  // Choosing the shown type again must not reset the limit controls, which
  // setup_dialog_for_game_type would do.
  if (new_type == shown_game_type)
    return;
  entry_point entry;
  // The level has to be identified before the list is replaced, using the mask of the old type,
  // because its position changes with the list.
  const bool had_level = entry_point_at_position(int16(dialog.get_selector_value(iSETUP_LEVEL)),
    level_mask(shown_game_type, all_levels_allowed), &entry);
  const int32 new_mask = level_mask(new_type, all_levels_allowed);
  show_level_list(dialog, new_mask);
  // The same level stays selected if the new type has it. A level at position 3 of the old list
  // may be at position 1 of the new one; if it is not there, the first level is selected.
  dialog.set_selector_value(iSETUP_LEVEL, had_level ? entry_point_position(entry.level_number, new_mask) : 0);
  shown_game_type = new_type;
  setup_dialog_for_game_type(dialog, new_type);
}

void teams_toggled(SetupDialogControls& dialog)
{
  dialog.set_control_activity(iSETUP_TEAM, dialog.get_boolean_value(iSETUP_TEAMS));
}

// ---- The map and the netscript ----

void choose_map_pressed(SetupDialogControls& dialog)
{
  FileSpecifier map;
  // Cancelling leaves the preferences and the controls as they were.
  if (!choose_setup_file(map, MAP_FILE_KIND, "Map Select"))
    return;
  environment_preferences_data& environment = *environment_prefs;
  environment.map_checksum = wad_file_checksum(map);
  copy_string_to_cstring(map.get_path_string(), environment.map_file, PREFERENCES_PATH_LENGTH - 1);
  // The new map setting is applied before the level list is rebuilt, so that the walk over the
  // levels takes place under it.
  environment_apply();
  show_level_list(dialog, level_mask(shown_game_type, all_levels_allowed));
  // The old position belonged to the previous map's list, so the selection starts again at the
  // first level.
  dialog.set_selector_value(iSETUP_LEVEL, 0);
  dialog.set_text(iSETUP_MAP_NAME, leaf_name(map));
}

// The name is blank while the box is not ticked. With the box ticked, a file that no longer exists
// is reported in place of its name, so this has to run after a change to either the box or the
// file.
void update_netscript_label(SetupDialogControls& dialog)
{
  if (!dialog.get_boolean_value(iSETUP_USE_NETSCRIPT))
    dialog.set_text(iSETUP_NETSCRIPT_NAME, "");
  else if (netscript_file_spec.exists())
    dialog.set_text(iSETUP_NETSCRIPT_NAME, leaf_name(netscript_file_spec));
  else
    dialog.set_text(iSETUP_NETSCRIPT_NAME, "(invalid selection)");
}

void set_netscript_file(SetupDialogControls& dialog, const FileSpecifier& file)
{
  netscript_file_spec = file;
  update_netscript_label(dialog);
}

void use_netscript_toggled(SetupDialogControls& dialog)
{
  // Ticking the box opens the chooser at once, and cancelling it clears the tick again. Clearing
  // the box skips the chooser, since the first test already fails.
  if (dialog.get_boolean_value(iSETUP_USE_NETSCRIPT) &&
      !choose_setup_file(netscript_file_spec, NETSCRIPT_FILE_KIND, "Script Select"))
    dialog.set_boolean_value(iSETUP_USE_NETSCRIPT, false);
  update_netscript_label(dialog);
}

// ---- Filling, checking and reading ----

int16 fill_setup_dialog(SetupDialogControls& dialog, bool allow_all_levels, bool resuming)
{
  all_levels_allowed = allow_all_levels;
  // A working copy: the values of a resumed game replace the preferences for display without
  // changing what is stored.
  network_preferences_data prefs = *network_prefs;
  const bool one_player_resumed = resuming && dynamic_world->player_count == 1;
  int32 mask;
  if (resuming) {
    const game_setup_data& game = dynamic_world->game_information;
    prefs.game_type = game.game_type;
    prefs.difficulty_level = game.difficulty_level;
    prefs.entry_point = dynamic_world->current_level_number;
    prefs.kill_limit = game.kill_limit;
    prefs.game_options = uint16(game.game_options);
    prefs.time_limit = game.game_time_remaining;
    // Remaining time is a plain tick count, so an untimed saved game can be told only by its size.
    prefs.game_is_untimed = prefs.time_limit > UNTIMED_THRESHOLD;
    // One player's saved game goes on as a cooperative game.
    if (one_player_resumed && prefs.game_type == _game_of_every_man_for_himself) {
      prefs.game_type = _game_of_cooperative_play;
      prefs.game_options |= OPTION_LIVE_CARNAGE;
    }
    // Lists all levels whatever all_levels_allowed says, so that the saved level is found.
    // read_setup_dialog uses the same mask when resuming.
    mask = ALL_LEVELS_MASK;
  } else {
    mask = level_mask(prefs.game_type, allow_all_levels);
  }

  setup_map_file = FileSpecifier(environment_prefs->map_file);
  // An empty path counts as no map, without asking whether a file exists.
  setup_map_file_found = environment_prefs->map_file[0] && setup_map_file.exists();
  dialog.set_text(iSETUP_MAP_NAME, setup_map_file_found ? leaf_name(setup_map_file) : "Couldn't get map name");

  show_level_list(dialog, mask);

  dialog.set_selector_labels(iSETUP_GAME_TYPE, leading_strings(kNetworkGameTypesStringSetID, NUMBER_OF_GAME_TYPES));
  // The selector must hold the type before setup_dialog_for_game_type runs, because the limit
  // functions it calls read the type back from there.
  dialog.set_selector_value(iSETUP_GAME_TYPE, prefs.game_type);
  shown_game_type = prefs.game_type;
  // This sets the type's default limit and locks. The stored limits and options are written over
  // them further down.
  setup_dialog_for_game_type(dialog, prefs.game_type);

  dialog.set_text(iSETUP_NAME, pstring_to_std_string(player_prefs->name));
  dialog.set_selector_labels(iSETUP_COLOR, leading_strings(kTeamColorsStringSetID, MAXIMUM_NUMBER_OF_NETWORK_PLAYERS));
  dialog.set_selector_value(iSETUP_COLOR, player_prefs->color);
  dialog.set_selector_labels(iSETUP_TEAM, leading_strings(kTeamColorsStringSetID, MAXIMUM_NUMBER_OF_NETWORK_PLAYERS));
  dialog.set_selector_value(iSETUP_TEAM, player_prefs->team);

  dialog.set_selector_labels(iSETUP_DIFFICULTY, leading_strings(kDifficultyLevelsStringSetID, NUMBER_OF_DIFFICULTY_LEVELS));
  dialog.set_selector_value(iSETUP_DIFFICULTY, prefs.difficulty_level);
  dialog.set_selector_value(iSETUP_LEVEL, entry_point_position(prefs.entry_point, mask));

  dialog.set_number(iSETUP_SCORE_LIMIT,
    prefs.game_type == _game_of_defense ? prefs.kill_limit / HILL_SECONDS_PER_MINUTE : prefs.kill_limit);
  // The huge remaining time of an untimed saved game would make no sense in the field, so the
  // stored preference is shown instead. It is read from network_prefs because the copy has been
  // overwritten.
  const int32 shown_time = resuming && prefs.game_is_untimed ? network_prefs->time_limit : prefs.time_limit;
  dialog.set_number(iSETUP_TIME_LIMIT, shown_time / TICKS_PER_MINUTE);

  dialog.set_boolean_value(iSETUP_USE_NETSCRIPT, false);
  dialog.set_control_activity(iSETUP_USE_NETSCRIPT, false);

  // The score option is tested first, since a score game without a time limit is also marked
  // untimed. _game_of_defense gets this option with either limit, so it reopens with the score
  // limit selected.
  if (prefs.game_options & OPTION_SCORE_LIMIT)
    show_score_limit_controls(dialog);
  else if (prefs.game_is_untimed)
    show_no_limit_controls(dialog);
  else
    show_time_limit_controls(dialog);

  const uint16 options = prefs.game_options;
  dialog.set_boolean_value(iSETUP_ALLOW_MICROPHONE, prefs.allow_microphone);
  dialog.set_boolean_value(iSETUP_ALIENS, options & OPTION_ALIENS);
  dialog.set_boolean_value(iSETUP_DISABLE_MOTION_SENSOR, options & OPTION_MOTION_SENSOR_DISABLED);
  dialog.set_boolean_value(iSETUP_PENALIZE_DYING, options & OPTION_PENALIZE_DYING);
  dialog.set_boolean_value(iSETUP_PENALIZE_SUICIDE, options & OPTION_PENALIZE_SUICIDE);
  dialog.set_boolean_value(iSETUP_TEAMS, !(options & OPTION_FORCE_UNIQUE_TEAMS));
  dialog.set_boolean_value(iSETUP_DEAD_PLAYERS_DROP_ITEMS, !(options & OPTION_ITEMS_STAY_WITH_DEAD));
  dialog.set_boolean_value(iSETUP_LIVE_CARNAGE, options & OPTION_LIVE_CARNAGE);

  // The boxes and limit set above came from the saved options, so the cooperative rules are
  // applied again: aliens and dropped items ticked and locked, and no limit.
  if (one_player_resumed && prefs.game_type == _game_of_cooperative_play)
    setup_dialog_for_game_type(dialog, _game_of_cooperative_play);

  // Runs after the teams box has its final value, so that the team selector's activity agrees with
  // it.
  teams_toggled(dialog);

  // This has to follow the calls above, because the limit functions make the limit fields active
  // again.
  if (resuming) {
    // A saved game's type, level, limits and map are fixed.
    for (int16 item : {iSETUP_GAME_TYPE, iSETUP_LEVEL, iSETUP_SCORE_LIMIT, iSETUP_TIME_LIMIT, iSETUP_END_CONDITION,
           iSETUP_CHOOSE_MAP})
      dialog.set_control_activity(item, false);
  }

  dialog.set_boolean_value(iSETUP_ALLOW_ZOOM, network_prefs->cheat_flags & _allow_zoom);
  dialog.set_boolean_value(iSETUP_ALLOW_CROSSHAIRS, network_prefs->cheat_flags & _allow_crosshair);
  dialog.set_boolean_value(iSETUP_ALLOW_CHASE_CAM, network_prefs->cheat_flags & _allow_behindview);
  dialog.set_boolean_value(iSETUP_ADVERTISE, network_prefs->advertise_on_metaserver);

  // The preferred script is remembered although its box was cleared above, so its name stays blank
  // for now.
  set_netscript_file(dialog, FileSpecifier(prefs.netscript_file));
  // This can differ from the saved type: one player's every-man-for-himself game comes back as
  // cooperative.
  return prefs.game_type;
}

bool setup_dialog_is_valid(SetupDialogControls& dialog)
{
  // Checks the field that belongs to the selected end condition; with no limit, neither number
  // matters.
  switch (get_limit_type(dialog)) {
    case TIME_LIMIT_TYPE:
      if (dialog.get_number(iSETUP_TIME_LIMIT) <= 0)
        return false;
      break;
    case SCORE_LIMIT_TYPE:
      if (dialog.get_number(iSETUP_SCORE_LIMIT) <= 0)
        return false;
      break;
    default:
      break;
  }
  return !dialog.get_text(iSETUP_NAME).empty();
}

// The netscript is sent only when its file opens and reads whole; false
// when it does not open.
static bool load_netscript()
{
  FileStream stream;
  if (!netscript_file_spec.exists() || !netscript_file_spec.open_file(stream))
    return false;
  int32 length = 0;
  // An empty or unreadable script is not handed over, yet the result is still true, because that
  // tells only that the file opened. Whether a script is sent depends on the flag set below.
  if (stream.get_length(length) && length > 0) {
    std::unique_ptr<uint8[]> buffer(new uint8[size_t(length)]);
    if (stream.read(length, buffer.get())) {
      // The buffer is released to the network code, so it is not freed here. If the read fails,
      // the unique_ptr frees it.
      net_set_netscript(buffer.release(), length);
      net_set_use_netscript(true);
    }
  }
  stream.close();
  return true;
}

void read_setup_dialog(SetupDialogControls& dialog, player_info* player, game_info* game, bool allow_all_levels,
  bool resuming, bool& advertise)
{
  // The player.
  const std::string name = dialog.get_text(iSETUP_NAME);
  copy_string_to_pstring(name, player->name, MAX_NET_PLAYER_NAME_LENGTH);
  player->color = colour_from_selector(dialog, iSETUP_COLOR);
  player->desired_color = player->color;
  player->team = colour_from_selector(dialog, iSETUP_TEAM);
  // Copies the whole field, so the preference's name must be at least as large as the player's.
  memcpy(player_prefs->name, player->name, sizeof(player->name));
  player_prefs->color = player->color;
  player_prefs->team = player->team;

  // The game's type and options.
  const int16 game_type = selected_game_type(dialog);
  game->server_is_playing = 1;
  game->net_game_type = game_type;
  uint16 options = BASE_GAME_OPTIONS | (game_type == _game_of_cooperative_play ? OPTION_COOPERATIVE : 0);
  if (dialog.get_boolean_value(iSETUP_ALIENS))
    options |= OPTION_ALIENS;
  if (dialog.get_boolean_value(iSETUP_DISABLE_MOTION_SENSOR))
    options |= OPTION_MOTION_SENSOR_DISABLED;
  if (dialog.get_boolean_value(iSETUP_PENALIZE_DYING))
    options |= OPTION_PENALIZE_DYING;
  if (dialog.get_boolean_value(iSETUP_PENALIZE_SUICIDE))
    options |= OPTION_PENALIZE_SUICIDE;
  if (!dialog.get_boolean_value(iSETUP_TEAMS))
    options |= OPTION_FORCE_UNIQUE_TEAMS;
  if (!dialog.get_boolean_value(iSETUP_DEAD_PLAYERS_DROP_ITEMS))
    options |= OPTION_ITEMS_STAY_WITH_DEAD;
  if (dialog.get_boolean_value(iSETUP_LIVE_CARNAGE))
    options |= OPTION_LIVE_CARNAGE;

  // The limits.
  const long entered_minutes = dialog.get_number(iSETUP_TIME_LIMIT);
  if (resuming) {
    const game_setup_data& saved = dynamic_world->game_information;
    // Taken from the saved game and not from the fields, which show whole minutes and, for an
    // untimed game, the preference's time.
    game->time_limit = saved.game_time_remaining;
    game->kill_limit = saved.kill_limit;
    // The saved game's score limit stays in force.
    options |= uint16(saved.game_options) & OPTION_SCORE_LIMIT;
  } else {
    switch (get_limit_type(dialog)) {
      case SCORE_LIMIT_TYPE:
        options |= OPTION_SCORE_LIMIT;
        // A score limit leaves the game untimed, except for _game_of_defense, where the time
        // entered applies as well.
        game->time_limit = game_type == _game_of_defense ? ticks_from_minutes(entered_minutes) : NO_TIME_LIMIT;
        break;
      case TIME_LIMIT_TYPE:
        // With a time limit this type is still played to its score limit, so the option is set
        // here too.
        if (game_type == _game_of_defense)
          options |= OPTION_SCORE_LIMIT;
        game->time_limit = ticks_from_minutes(entered_minutes);
        break;
      default:
        game->time_limit = NO_TIME_LIMIT;
        break;
    }
    // Stored whatever the end condition is, so the number entered also reaches the preferences;
    // OPTION_SCORE_LIMIT tells whether a score limit was chosen.
    game->kill_limit = stored_kill_limit(dialog.get_number(iSETUP_SCORE_LIMIT), game_type);
  }
  // With all the options set the value is 0x1FFE, or 8190, so it fits in the signed field.
  game->game_options = int16(options);

  // The level, from the list the dialog showed: a resumed game shows every
  // level.
  entry_point entry;
  // Must equal the mask the list was built with, or the selected position would name another
  // level.
  const int32 mask = level_mask(game_type, allow_all_levels || resuming);
  // A selector value of 65535, as SelectSelectorWidget gives without labels, becomes -1 as an
  // int16 and is refused. The entry is then reset, since a failed walk may have left an earlier
  // level in it.
  if (!entry_point_at_position(int16(dialog.get_selector_value(iSETUP_LEVEL)), mask, &entry))
    entry = entry_point();
  game->level_number = entry.level_number;
  // Clearing the field first guarantees a terminator, as strncpy adds none when the name fills the
  // space it is given.
  memset(game->level_name, 0, sizeof(game->level_name));
  strncpy(game->level_name, entry.level_name, sizeof(game->level_name) - 1);

  // Holds the level to 0 through 4, so even 65535 from a selector without labels ends up as 4.
  game->difficulty_level = int16(std::clamp(dialog.get_selector_value(iSETUP_DIFFICULTY), 0, NUMBER_OF_DIFFICULTY_LEVELS - 1));
  game->allow_mic = dialog.get_boolean_value(iSETUP_ALLOW_MICROPHONE);
  game->trailing_settings[0] = 1;
  game->trailing_settings[1] = 0;
  net_game_setting_stub(1, 0);

  // A resumed game goes on with its saved seed; a new one takes the low 16 bits of the clock.
  game->initial_random_seed = resuming ? dynamic_world->random_seed : uint16(system_ticks_ms());

  // The netscript.
  bool use_netscript = dialog.get_boolean_value(iSETUP_USE_NETSCRIPT);
  // Cleared first, so that a script from an earlier set-up is not used when none is loaded now.
  // load_netscript sets it again after a complete read.
  net_set_use_netscript(false);
  if (use_netscript && !load_netscript())
    use_netscript = false;

  uint16 cheat_flags = 0;
  if (dialog.get_boolean_value(iSETUP_ALLOW_ZOOM))
    cheat_flags |= _allow_zoom;
  if (dialog.get_boolean_value(iSETUP_ALLOW_CROSSHAIRS))
    cheat_flags |= _allow_crosshair;
  if (dialog.get_boolean_value(iSETUP_ALLOW_CHASE_CAM))
    cheat_flags |= _allow_behindview;
  game->cheat_flags = int16(cheat_flags);
  advertise = dialog.get_boolean_value(iSETUP_ADVERTISE);

  // Resuming must not replace the player's preferred game settings with those of the saved game.
  // The name, colour and team were stored above in either case.
  if (!resuming) {
    network_preferences_data& prefs = *network_prefs;
    prefs.game_type = game_type;
    prefs.difficulty_level = game->difficulty_level;
    prefs.allow_microphone = game->allow_mic;
    prefs.entry_point = game->level_number;
    prefs.game_options = options;
    const int32 preferred_time = ticks_from_minutes(entered_minutes);
    // The limit saved is the time entered, even for an untimed game, so the field offers it again
    // next time. Zero or negative minutes are saved as ten minutes.
    prefs.time_limit = preferred_time > 0 ? preferred_time : DEFAULT_TIME_LIMIT;
    prefs.game_is_untimed = game->time_limit == NO_TIME_LIMIT;
    prefs.kill_limit = game->kill_limit;
    prefs.use_netscript = use_netscript;
    // Without a script in use, the path stored earlier is kept.
    if (use_netscript)
      copy_string_to_cstring(netscript_file_spec.get_path_string(), prefs.netscript_file, PREFERENCES_PATH_LENGTH - 1);
    prefs.advertise_on_metaserver = advertise;
    prefs.cheat_flags = cheat_flags;
  }
  preferences_save();

  // Done after the preferences are saved, so they keep the team the player picked while this game
  // uses the colour as the team.
  if (options & OPTION_FORCE_UNIQUE_TEAMS)
    player->team = player->color;
}
