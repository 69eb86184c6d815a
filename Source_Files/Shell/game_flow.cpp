// How games of each kind are prepared, started, moved to another level and
// finished.
#include "game_flow.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "FileHandler.h"
#include "XML_LevelScript.h"
#include "csalerts.h"
#include "csmisc.h"
#include "fades.h"
#include "films.h"
#include "game_wad.h"
#include "game_window.h"
#include "gp2x_menus.h"
#include "images.h"
#include "input_task.h"
#include "interface.h"
#include "main_loop.h"
#include "map.h"
#include "motion_sensor.h"
#include "music.h"
#include "network.h"
#include "player.h"
#include "preferences.h"
#include "screen.h"
#include "sdl_dialogs.h"
#include "shapes.h"
#include "solenari2.h"
#include "sound_manager.h"
#include "world.h"


namespace {

// Games start in one of three ways: new or replayed through begin_game, restored from a saved
// game, or joined over the network from saved data. They all meet in start_game, which marks the
// game as in progress and records its kind in game_state.user. That kind later decides how
// finish_game ends the film and whether the network is shut down. A level change stores the next
// level in game_state.current_screen and is carried out by advance_to_pending_level. The keyboard
// controller is off while a level is left or changed, and start_game asserts that it was.
const int16 SINGLE_PLAYER_GAME_OPTIONS = 0x96;
const int16 OPTION_VIEW_EVERY_TEAM = 0x40;
const int16 FILM_VERSION = 0;
// A start's identifier holds the identifier itself in its low 14 bits (mask 0x3FFF); these two top
// bits carry the player's input preferences.
const uint16 IDENTIFIER_NO_AUTO_RECENTER = 0x4000;
const uint16 IDENTIFIER_NO_AUTO_SWITCH = 0x8000;
const int16 SAVED_GAMES_SLOT_KIND = 2; // the slot list of "Saved Games"
// As an int16 this is -1. Its low 14 bits are 0x3FFF, not 0, so the search for the local player in
// setup_players_and_enter_level never picks an unclaimed start.
const int16 UNCLAIMED_PLAYER = int16(0xFFFF);
const uint16 PLAYER_ABSENT = 0x2000;

// Copies at most size - 1 characters and always terminates, so a longer source is cut: with size
// 8, "abcdefghij" becomes "abcdefg". The size must be at least 1, since size - 1 is unsigned and
// would wrap at 0.
void copy_name(char* target, size_t size, const char* source)
{
  size_t n = strnlen(source, size - 1);
  std::memcpy(target, source, n);
  target[n] = '\0';
}

// The low 14 bits of the identifier stay 0 here. That zero is how setup_players_and_enter_level
// finds the local player in a game without a network.
player_start_data build_local_player_start()
{
  player_start_data start = {};
  start.team = player_prefs->color;
  start.color = player_prefs->color;
  // The preferences keep the name with a length byte in front.
  size_t length = player_prefs->name[0];
  if (length > PREFERENCES_NAME_LENGTH)
    length = PREFERENCES_NAME_LENGTH;
  // The length is held to both the source's limit and the target's, leaving room for the
  // terminator.
  if (length > sizeof(start.name) - 1)
    length = sizeof(start.name) - 1;
  std::memcpy(start.name, player_prefs->name + 1, length);
  start.name[length] = '\0';
  uint16 identifier = 0;
  if (input_modifier_dont_auto_recenter())
    identifier |= IDENTIFIER_NO_AUTO_RECENTER;
  if (input_modifier_dont_switch_weapons())
    identifier |= IDENTIFIER_NO_AUTO_SWITCH;
  start.identifier = int16(identifier);
  return start;
}

// The local start takes the first saved player of its name, else the first
// saved player left; every other saved player keeps its own look, unclaimed.
int16 match_saved_game_players(player_start_data* starts, const player_start_data& local)
{
  // Reads the players of the saved game, so the restore must have filled dynamic_world first. With
  // no players nothing is matched and the result is 0.
  int16 count = dynamic_world->player_count;
  if (count > MAXIMUM_NUMBER_OF_PLAYERS)
    count = MAXIMUM_NUMBER_OF_PLAYERS;
  int16 slot = NONE;
  for (int16 i = 0; i < count && slot == NONE; ++i)
    if (std::strncmp(player_data_at(size_t(i))->name, local.name, PLAYER_START_NAME_SIZE) == 0)
      slot = i;
  // Someone playing under a name the save does not hold still gets a player: the first one.
  if (slot == NONE && count > 0)
    slot = 0;
  for (int16 i = 0; i < count; ++i) {
    if (i == slot) {
      starts[i] = local;
      continue;
    }
    player_data* player = player_data_at(size_t(i));
    starts[i] = {};
    starts[i].team = player->team;
    starts[i].color = player->color;
    starts[i].identifier = UNCLAIMED_PLAYER;
    copy_name(starts[i].name, sizeof(starts[i].name), player->name);
  }
  return count;
}

void close_network_audio()
{
  // The flag makes a repeated call harmless, so every way out of a network game can call this
  // without knowing whether audio was opened.
  if (game_state.network_audio_open) {
    close_network_microphone();
    close_network_speaker();
    game_state.network_audio_open = false;
  }
}

void open_network_audio_when_allowed(const game_info* info)
{
  game_state.network_audio_open = false;
  if (info && info->allow_mic) {
    open_network_microphone();
    open_network_speaker();
    game_state.network_audio_open = true;
  }
}

// Takes info as non-null; callers check it first. The resumed network game uses only the setup
// half and passes a throwaway entry.
void setup_from_game_info(const game_info* info, game_setup_data& setup, entry_point& entry)
{
  setup.game_time_remaining = info->time_limit;
  setup.game_type = info->net_game_type;
  setup.game_options = info->game_options;
  setup.cheat_flags = info->cheat_flags;
  setup.kill_limit = info->kill_limit;
  setup.initial_random_seed = info->initial_random_seed;
  setup.difficulty_level = info->difficulty_level;
  entry.level_number = info->level_number;
  copy_name(entry.level_name, sizeof(entry.level_name), info->level_name);
}

// Start i belongs to network player i. That order must hold, because the local player's network
// index is later used as an index into these starts.
int16 build_network_player_starts(player_start_data* starts)
{
  int16 count = NetGetNumberOfPlayers();
  if (count < 0)
    count = 0;
  if (count > MAXIMUM_NUMBER_OF_PLAYERS)
    count = MAXIMUM_NUMBER_OF_PLAYERS;
  for (int16 i = 0; i < count; ++i) {
    const player_info* player = net_get_player_data(i);
    starts[i].team = player->team;
    starts[i].color = player->color;
    starts[i].identifier = net_get_player_identifier(i);
    // The name is a length byte and at most 32 characters.
    const size_t length = std::min<size_t>(player->name[0], sizeof(player->name) - 1);
    const size_t kept = std::min(length, sizeof(starts[i].name) - 1);
    std::memcpy(starts[i].name, player->name + 1, kept);
    starts[i].name[kept] = '\0';
  }
  return count;
}

// A load's alerts: a loader that refuses a damaged level shows the
// corrupted-map alert itself, which says what is wrong, and the general
// alert of the pending error would tell the one failure twice.
class load_alerts {
public:
  // Takes the alert count as it stands, so the object must be built before the load whose alerts
  // it is to notice.
  load_alerts() : before(alerts_shown()) {}
  bool told() const { return alerts_shown() != before; }

private:
  uint32 before;
};

// The pending error's alert, unless the load told its failure already; the
// error is cleared either way.
void report_load_failure(const load_alerts& alerts)
{
  if (alerts.told())
    game_error_clear();
  else
    report_game_error();
}

// The common way out of a start that failed. With leave set, a network game closes its audio and
// leaves the network without an alert, while other games show the error. A null alerts means
// nothing watched the load, so the pending error is reported regardless.
void abandon_start(bool network_game, bool was_recording, bool leave, const load_alerts* alerts)
{
  if (was_recording)
    finish_film();
  show_mouse_cursor();
  if (leave) {
    if (network_game) {
      close_network_audio();
      net_leave_network();
    } else if (alerts) {
      report_load_failure(*alerts);
    } else {
      report_game_error();
    }
  }
  show_main_menu();
  // Drops an error that no branch above reported, as in a network game, so that it does not
  // surface later.
  game_error_clear();
}

// A game in progress gives way to a saved one: its film ends with what was
// played, a replay stops.  A resumed saved game is not recorded.
void end_replaced_games_film()
{
  if (!film_is_valid())
    return;
  if (film_is_replaying())
    stop_replay();
  else
    finish_film();
}

} // namespace

// Fills starts, setup and entry according to the kind, begins a film where one is wanted, then
// loads the level. Returns true only once the game runs; a cancelled choice or a film that cannot
// be replayed returns before anything is loaded.
bool begin_game(int16 kind, bool prompt)
{
  player_start_data starts[MAXIMUM_NUMBER_OF_PLAYERS] = {};
  game_setup_data setup = {};
  entry_point entry = {};
  int16 player_count = 0;
  bool record = false;
  bool cancelled = false;
  vassert_msg(kind >= _single_player && kind <= _replay_from_file, "Assertion failed: false");

  switch (kind) {
  case _single_player: {
    if (prompt) {
      // A negative level means the dialog was cancelled. Without a prompt the level stays 0 from
      // the zeroed entry.
      int16 level = choose_start_level();
      if (level < 0)
        cancelled = true;
      else
        entry.level_number = level;
    }
    release_standard_input_modifiers();
    starts[0] = build_local_player_start();
    player_count = 1;
    setup.game_time_remaining = INDEFINITE_PHASE;
    setup.game_type = 0;
    setup.game_options = SINGLE_PLAYER_GAME_OPTIONS;
    setup.cheat_flags = 0;
    setup.kill_limit = 0;
    // Only the low 16 bits of the clock are kept: 0x12345 ticks give the seed 0x2345. The seed
    // goes into the film header with the rest of the setup, and a replay takes it back from there.
    setup.initial_random_seed = int16(system_ticks_ms() & 0xFFFF);
    setup.difficulty_level = player_prefs->difficulty_level;
    record = single_player_film_recording_allowed();
    if (cancelled)
      return false;
    break;
  }
  case _network_player: {
    const game_info* info = net_get_game_data();
    if (!info)
      return false;
    player_count = build_network_player_starts(starts);
    setup_from_game_info(info, setup, entry);
    open_network_audio_when_allowed(info);
    force_standard_input_modifiers();
    record = true;
    break;
  }
  case _demo:
    if (!find_demo_film())
      return false;
    [[fallthrough]];
  case _replay:
  case _replay_from_file: {
    bool set_up = false;
    if (kind == _replay) {
      FileSpecifier film;
      set_up = choose_film_to_replay(prompt, film) && setup_for_replay_from_file(film);
      hide_mouse_cursor();
    } else if (kind == _replay_from_file) {
      FileSpecifier film;
      set_up = choose_film_to_replay(false, film) && setup_for_replay_from_file(film);
    }
    if (!set_up)
      return false;
    uint32 checksum = 0;
    int16 version = 0;
    int16 level = 0;
    // The film's header supplies players, level and setup, so a replay starts from what was
    // recorded instead of the current preferences.
    get_recording_header_data(&player_count, &level, &checksum, &version, starts, &setup);
    entry.level_number = level;
    // The film is already open at this point, so refusing a newer version has to stop the replay
    // as well.
    if (version > FILM_VERSION) {
      stop_replay();
      show_string_set_alert(infoError, 128, 33, 0);
      return false;
    }
    // Added after the header is read, so it affects this viewing only; replays are not recorded
    // and the film keeps its own options.
    setup.game_options |= OPTION_VIEW_EVERY_TEAM;
    break;
  }
  }

  if (record) {
    // The header data must be set before the film begins. The result of start_recording is ignored
    // on purpose: a game whose film cannot be made still runs.
    set_recording_header_data(player_count, entry.level_number, map_file_checksum(), FILM_VERSION, starts, &setup);
    start_recording();
  }

  hide_mouse_cursor();
  leave_menu_picture();

  if (kind == _single_player || kind == _replay || kind == _replay_from_file) {
    select_level_movie(entry.level_number);
    // The screen number follows the level: level 3 shows screen 1503.
    show_scenario_screen(int16(1500 + entry.level_number), false, false);
  }

  printf("interface->new_game\n");
  const load_alerts alerts;
  if (new_game(player_count, kind == _network_player, &setup, starts, &entry)) {
    printf("interface->start_game\n");
    // A film replayed from a file runs as _replay, because finish_game knows only that kind and
    // halts on _replay_from_file.
    start_game(kind == _replay_from_file ? int16(_replay) : kind, false);
    return true;
  }
  // Passing record is enough even if the film never began, since finish_film does nothing when
  // none is being recorded.
  abandon_start(kind == _network_player, record, true, &alerts);
  return false;
}

// Puts a loaded level on screen and hands control to the player. On a level change the screen
// state is kept and the keyboard controller must already be on; for a fresh game it must be off
// and is turned on here.
void start_game(int16 user, bool changing_level)
{
  if (!changing_level)
    reset_screen_state();
  enter_screen();
  set_liquid_fade_effect(NONE);
  force_liquid_fade_updates(15);
  redraw_interface_panel();
  set_world_prediction(user == _network_player);

  game_state.phase = 30;
  set_game_state(_game_in_progress);
  // Clears the pending level number, which shares this field; advance_to_pending_level has read it
  // by then.
  game_state.current_screen = 0;
  game_state.last_ticks_on_idle = system_ticks_ms();
  game_state.user = user;

  bool on = get_keyboard_controller_status();
  vassert((!changing_level && !on) || (changing_level && on));
  if (!changing_level)
    set_keyboard_controller_status(true);
  printf("start_game.4\n");
}

// Ends the running game in order: input, screen, film, level, sound, then network. The film is
// closed before the level is left.
void finish_game(bool return_to_main_menu)
{
  set_keyboard_controller_status(false);
  int16 state = game_state.state;
  vassert(state == _game_in_progress || state == _switch_demo || state == _revert_game ||
          state == _change_level || state == _begin_display_of_epilogue);

  end_screen_fade();
  set_liquid_fade_effect(NONE);
  exit_screen();

  switch (game_state.user) {
  case _demo:
  case _replay:
    stop_replay();
    break;
  case _single_player:
  case _network_player:
    finish_film();
    break;
  default: {
    char text[32];
    snprintf(text, sizeof(text), "What is user %d?", game_state.user);
    vhalt(text);
  }
  }

  run_screen_fade_to_end(_fade_cinematic_fade_out, world_color_table);
  clear_screen();
  run_screen_fade_to_end(_fade_end_cinematic_fade_out, world_color_table);
  show_mouse_cursor();

  leave_level();
  stop_and_close_music();
  fade_out_music(500);
  stop_all_sounds();
  unload_all_collections();
  stop_all_sounds_and_unload();

  // The protocol stops before the carnage report is shown, but the network is left only after it.
  if (game_state.user == _network_player) {
    close_network_audio();
    net_stop_protocol();
    set_game_state(_network_game_over);
    leave_menu_picture();
    show_postgame_carnage_report();
    net_leave_network();
  }

  if (return_to_main_menu)
    show_main_menu();
}

// Returns true when a request was handled, even if the change failed and the game was finished;
// false means no level change was pending.
bool advance_to_pending_level()
{
  // A registered request object takes over the whole decision, and nothing below runs.
  if (const game_flow_requests* taken = get_game_flow_requests())
    return taken->advance_to_pending_level();
  if (game_state.state != _change_level)
    return false;
  int16 level = game_state.current_screen;
  // Network machines must stop the protocol together before the level changes. If that fails, the
  // game ends with the unsynchronised alert instead of going on.
  if (game_state.user == _network_player && !net_stop_protocol()) {
    game_error_set(gameError, errUnsyncOnLevelChange);
    report_game_error();
    finish_game(true);
    return true;
  }
  end_screen_fade();
  set_liquid_fade_effect(NONE);
  stop_and_close_music();
  set_keyboard_controller_status(false);
  select_level_movie(level);
  if (game_state.user != _network_player)
    show_scenario_screen(int16(1500 + level), true, false);

  entry_point entry = {};
  entry.level_number = level;
  const load_alerts alerts;
  bool changed = change_level(&entry, false);
  // Turned on before the outcome is looked at: start_game asserts it for a level change, and
  // finish_game turns it off again itself.
  set_keyboard_controller_status(true);
  if (changed) {
    start_game(game_state.user, true);
  } else {
    report_load_failure(alerts);
    finish_game(true);
  }
  return true;
}

void abandon_game_start(bool network_game, bool was_recording, bool leave)
{
  // Callers here have no alert count to compare, so outside a network game the pending error is
  // always shown when leaving.
  abandon_start(network_game, was_recording, leave, nullptr);
}

bool load_saved_game(FileSpecifier& file)
{
  hide_mouse_cursor();
  leave_menu_picture();
  const load_alerts alerts;
  if (!restore_saved_game(file)) {
    leave_menu_picture();
    show_mouse_cursor();
    report_load_failure(alerts);
    return false;
  }
  // Done only after the restore succeeded, so a save that does not load leaves the current film
  // alone, yet before the new level is entered, so the old film takes in nothing of the saved
  // game.
  end_replaced_games_film();
  player_start_data starts[MAXIMUM_NUMBER_OF_PLAYERS] = {};
  int16 count = match_saved_game_players(starts, build_local_player_start());
  // On failure the setup has already shown its alert and the main menu; only the cursor and the
  // result are left to settle.
  if (setup_players_and_enter_level(false, starts, count)) {
    start_game(_single_player, false);
    return true;
  }
  show_mouse_cursor();
  return false;
}

void choose_and_load_saved_game()
{
  leave_menu_picture();
  show_mouse_cursor();
  FileSpecifier file;
  // A slot that does not load has shown its alert; the list comes back.
  while (choose_saved_game_slot(file, SAVED_GAMES_SLOT_KIND, nullptr))
    if (load_saved_game(file))
      return;
  hide_mouse_cursor();
  show_main_menu();
}

// Lays the starts over the players of a restored game, creates those the save lacks, picks the
// local player and enters the level. dynamic_world and its players must be loaded beforehand. On
// failure the start has already been abandoned when this returns false.
bool setup_players_and_enter_level(bool network_game, player_start_data* starts, int16 count)
{
  game_is_networked = network_game;
  random_seed_store(dynamic_world->random_seed);

  // Read once, before any player is created. With 2 saved players and 3 starts, starts 0 and 1
  // update saved players and start 2 creates a new one.
  int16 held = dynamic_world->player_count;
  for (int16 i = 0; i < held && i < count; ++i) {
    player_data* player = player_data_at(size_t(i));
    if (starts[i].identifier == UNCLAIMED_PLAYER) {
      player->flags |= PLAYER_ABSENT;
      continue;
    }
    // For example, 0xC005 gives identifier 5 with both preference flags set.
    uint16 identifier = uint16(starts[i].identifier);
    player->color = starts[i].color;
    player->team = starts[i].team;
    player->identifier = int16(identifier & 0x3FFF);
    copy_name(player->name, sizeof(player->name), starts[i].name);
    // The saved bits are cleared first, so the settings of whoever played this player before do
    // not linger, and a returning player is no longer absent.
    player->flags &= uint16(~(_player_no_auto_recenter | _player_identifier_bit_15 | PLAYER_ABSENT));
    if (identifier & IDENTIFIER_NO_AUTO_RECENTER)
      player->flags |= _player_no_auto_recenter;
    if (identifier & IDENTIFIER_NO_AUTO_SWITCH)
      player->flags |= _player_identifier_bit_15;
  }
  for (int16 s = held; s < count; ++s) {
    int16 index = player_create(starts[s].team, starts[s].color, int16(uint16(starts[s].identifier) & 0x3FFF));
    // Player and start indexes must agree, because the local index chosen below serves for both.
    vassert(index == s);
    copy_name(player_data_at(size_t(index))->name, MAXIMUM_PLAYER_NAME_LENGTH + 2, starts[s].name);
  }

  int16 local = NONE;
  if (network_game) {
    const game_info* info = net_get_game_data();
    if (info) {
      entry_point unused = {};
      // The session's settings replace those stored in the save; a game without a network takes
      // over only the difficulty, from the preferences.
      setup_from_game_info(info, dynamic_world->game_information, unused);
      open_network_audio_when_allowed(info);
    }
    force_standard_input_modifiers();
    local = net_get_local_player_index();
    // A machine the topology no longer holds has no player of its own.
    if (local < 0 || local >= count) {
      abandon_game_start(network_game, false, true);
      return false;
    }
  } else {
    dynamic_world->game_information.difficulty_level = player_prefs->difficulty_level;
    release_standard_input_modifiers();
    // Only the local start has zero in its low 14 bits. The preference bits are masked off, so
    // 0xC000 still matches.
    for (int16 i = 0; i < count && local == NONE; ++i)
      if ((uint16(starts[i].identifier) & 0x3FFF) == 0)
        local = i;
  }
  vassert_msg(local != NONE, "Assertion failed: theLocalPlayerIndex != NONE");

  select_local_player(local);
  select_viewed_player(local);
  bool entered = enter_level(true);
  clear_motion_sensor(local);
  if (!entered)
    abandon_game_start(network_game, false, true);
  return entered;
}

void handle_network_game(bool gather)
{
  leave_menu_picture();
  set_game_state(_network_game_over);
  if (gather) {
    if (!host_network_game(false) || !net_start_game())
      show_main_menu();
    else
      begin_game(_network_player, false);
    return;
  }
  // Result 2 begins a new game, 3 resumes a saved game sent over the network, and anything else
  // returns to the menu.
  switch (join_network_game()) {
  case 3:
    if (!join_networked_level())
      abandon_game_start(true, false, true);
    break;
  case 2:
    begin_game(_network_player, false);
    break;
  default:
    show_main_menu();
    break;
  }
}

// Rebuilds the level from the saved game received over the network, then seats the players in
// network order instead of matching them by name.
bool join_networked_level()
{
  int32 length = 0;
  uint8* data = net_await_game_data(false, &length);
  if (!data)
    return false;
  uint32 checksum = 0;
  if (!flat_saved_game_to_level(data, length, &checksum))
    return false;
  if (select_map_by_checksum(checksum)) {
    pending_game_error_kept keep;
    start_level_scripts(dynamic_world->current_level_number);
  } else {
    // Without the matching map the game still goes on with the received level; the player is told
    // and the default map is selected.
    show_string_set_alert(infoError, 128, 29, 0);
    hide_mouse_cursor();
    select_default_map();
  }
  reset_saved_game_file();
  player_start_data starts[MAXIMUM_NUMBER_OF_PLAYERS] = {};
  int16 count = build_network_player_starts(starts);
  if (!setup_players_and_enter_level(true, starts, count))
    return false;
  start_game(_network_player, false);
  return true;
}

void report_game_error()
{
  int16 type = 0;
  int16 code = game_error_get(&type);
  int16 index = 18;
  // Errors of other types keep string 18; game errors get 27 for a dead server, 28 for a failed
  // level change and 17 for the rest.
  if (type == gameError)
    index = code == errServerDied ? 27 : code == errUnsyncOnLevelChange ? 28 : 17;
  show_string_set_alert(infoError, 128, index, code);
  game_error_clear();
}

void pause_game()
{
  end_screen_fade();
  set_liquid_fade_effect(NONE);
  shade_world_window();
  // Input stays off until resume_game turns it back on.
  set_keyboard_controller_status(false);
  show_mouse_cursor();
}

void resume_game()
{
  hide_mouse_cursor();
  force_liquid_fade_updates(15);
  screen_refresh_hook();
  set_keyboard_controller_status(true);
}

// Returns the dialog's choice, which begin_game treats as cancelled when negative.
int16 choose_start_level()
{
  std::vector<entry_point> levels;
  if (!get_level_entry_info(levels, 7)) {
    // When no levels can be listed, the dialog still gets one entry, level 0.
    entry_point untitled = {};
    copy_name(untitled.level_name, sizeof(untitled.level_name), "Untitled Level");
    levels.assign(1, untitled);
  }
  int16 chosen = run_start_level_dialog(levels);
  refresh_screen_on_activation();
  return chosen;
}
