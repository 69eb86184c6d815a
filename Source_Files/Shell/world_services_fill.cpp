// The real modules behind the world's services, installed before main runs
// in every program built with the shell.
#include "world_services_fill.h"

#include "world_services.h"

#include "ChaseCam.h"
#include "HUDRenderer_SW.h"
#include "XML_Loader_SDL.h"
#include "XML_ParseTreeRoot.h"
#include "animated_textures.h"
#include "fades.h"
#include "films.h"
#include "game_window.h"
#include "images.h"
#include "input_task.h"
#include "interface.h"
#include "motion_sensor.h"
#include "music.h"
#include "network.h"
#include "network_games.h"
#include "preferences.h"
#include "render.h"
#include "screen.h"
#include "script_hooks.h"
#include "shapes.h"
#include "sound_manager.h"
#include "terminals.h"

namespace {

// Runs while globals are being initialized, before any subsystem has been started. It therefore
// only stores functions and calls none of the modules behind them; whatever depends on
// preferences, the screen or the network is looked up inside a lambda when the world calls it.
world_services filled()
{
  // Starting from the empty table means that an entry not assigned below keeps the empty table's
  // answer instead of being left unset.
  world_services table = empty_world_services();
  table.play_sound = &play_sound;
  table.play_directional_sound = &play_directional_sound;
  table.stop_sounds = &stop_sounds;
  table.detach_sounds_from_object = &detach_sounds_from_object;
  table.update_ambient_sounds = &update_ambient_sounds;
  table.random_sound_index = &random_sound_index;
  table.load_sound = &load_sound;
  table.load_sounds = &load_sounds;
  table.stop_all_sounds_and_unload = &stop_all_sounds_and_unload;
  table.stop_and_close_music = &stop_and_close_music;
  table.breathing_sound = &breathing_sound;
  table.oxygen_warning_sound = &oxygen_warning_sound;
  table.teleport_in_sound = &teleport_in_sound;
  table.teleport_out_sound = &teleport_out_sound;
  table.got_item_sound = &got_item_sound;
  table.got_powerup_sound = &got_powerup_sound;
  table.crunched_sound = &crunched_sound;
  table.exploding_sound = &exploding_sound;
  table.init_game_interface = &init_game_interface;
  table.update_hud = &update_hud;
  table.flag_weapon_redraw = &flag_weapon_redraw;
  table.flag_ammo_redraw = &flag_ammo_redraw;
  table.flag_energy_redraw = &flag_energy_redraw;
  table.flag_oxygen_redraw = &flag_oxygen_redraw;
  table.inventory_item_changed = &inventory_item_changed;
  table.force_inventory_screen = &force_inventory_screen;
  table.request_interface_collection = &request_interface_collection;
  table.set_microphone_indicator = &set_microphone_indicator;
  // The wrapper fixes the format to "%s", so a percent sign in the text, as in "100% done", is
  // shown as it stands and not read as a format. It also turns a function that takes a format into
  // one that takes plain text.
  table.show_screen_message = [](const char* text) { show_screen_message("%s", text); };
  table.start_world_fade = &start_world_fade;
  table.step_screen_fade = &step_screen_fade;
  table.end_screen_fade = &end_screen_fade;
  table.set_liquid_fade_effect = &set_liquid_fade_effect;
  table.begin_fold_effect = &begin_fold_effect;
  table.set_fov_target_extra = &set_fov_target_extra;
  table.restore_default_fov = &restore_default_fov;
  table.clear_motion_sensor = &clear_motion_sensor;
  table.attach_scenario_images = &attach_scenario_images;
  table.player_at_terminal = &player_at_terminal;
  table.open_terminal = &open_terminal;
  table.terminal_handle_keys = &terminal_handle_keys;
  table.count_down_terminal_phase = &count_down_terminal_phase;
  table.leave_terminal = &leave_terminal;
  table.kick_player_from_terminal = &kick_player_from_terminal;
  table.mark_terminal_dirty = &mark_terminal_dirty;
  table.packed_terminal_data_size = &packed_terminal_data_size;
  table.pack_terminal_records = &pack_terminal_records;
  table.unpack_terminal_records = &unpack_terminal_records;
  table.save_player_terminal_states = &save_player_terminal_states;
  table.load_player_terminal_states = &load_player_terminal_states;
  table.allocate_player_terminal_states = &allocate_player_terminal_states;
  table.sequence_animation_info = &sequence_animation_info;
  table.for_each_sequence_sound = &for_each_sequence_sound;
  table.request_collection = &request_collection;
  table.request_collection_strip = &request_collection_strip;
  table.load_needed_collections = &load_needed_collections;
  table.allocate_texture_scratch = &allocate_texture_scratch;
  table.size_render_buffers = &size_render_buffers;
  table.step_all_animated_textures = &step_all_animated_textures;
  table.chase_cam_allowed = &chase_cam_allowed;
  table.chase_cam_on = &chase_cam_on;
  table.chase_cam_request_reset = &chase_cam_request_reset;
  table.chase_cam_start_level = &chase_cam_start_level;
  table.chase_cam_tick = &chase_cam_tick;
  table.get_game_state = &get_game_state;
  table.request_game_state = &request_game_state;
  table.set_change_level_destination = &set_change_level_destination;
  table.advance_to_pending_level = &advance_to_pending_level;
  table.game_is_played_live = &game_is_played_live;
  table.get_input_tick_count = &get_input_tick_count;
  table.sync_input_tick_count = &sync_input_tick_count;
  table.reset_recording_queues = &reset_recording_queues;
  table.service_film_queues = &service_film_queues;
  table.finish_film = &finish_film;
  table.rewind_film_recording = &rewind_film_recording;
  table.hide_mouse_cursor = &hide_mouse_cursor;
  table.show_mouse_cursor = &show_mouse_cursor;
  // The preferences pointer is tested at each call because the table exists before the preferences
  // are loaded; until then the answer is false.
  table.non_vantro_warning = []() { return environment_prefs && environment_prefs->non_vantro_warning; };
  table.double_corpse_limit = []() { return graphics_prefs && graphics_prefs->double_corpse_limit; };
  table.clear_script_compass_overrides = &clear_script_compass_overrides;
  // The hooks look their listener up at each call, so a listener can come or go without any change
  // to this table.
  table.script_hook_level_entered = &script_hook_level_entered;
  table.script_hook_level_leaving = &script_hook_level_leaving;
  table.script_hook_level_cleanup = &script_hook_level_cleanup;
  table.script_hook_world_tick = &script_hook_world_tick;
  table.script_hook_recharge_started = &script_hook_recharge_started;
  table.script_hook_recharge_stopped = &script_hook_recharge_stopped;
  table.script_hook_tag_switch_used = &script_hook_tag_switch_used;
  table.script_hook_light_switch_used = &script_hook_light_switch_used;
  table.script_hook_platform_switch_used = &script_hook_platform_switch_used;
  table.script_hook_terminal_entered = &script_hook_terminal_entered;
  table.script_hook_pattern_buffer_used = &script_hook_pattern_buffer_used;
  table.script_hook_item_gained = &script_hook_item_gained;
  table.script_hook_item_created = &script_hook_item_created;
  table.script_hook_light_activated = &script_hook_light_activated;
  table.script_hook_platform_activated = &script_hook_platform_activated;
  table.script_hook_player_revived = &script_hook_player_revived;
  table.script_hook_player_killed = &script_hook_player_killed;
  table.script_hook_player_damaged = &script_hook_player_damaged;
  table.script_hook_monster_killed = &script_hook_monster_killed;
  table.script_hook_projectile_detonated = &script_hook_projectile_detonated;
  // Level scripts: player and world instructions.
  table.view_size = []() { return current_screen_mode()->size; };
  table.view_size_without_hud = &GetSizeWithoutHUD;
  // Changes only the size: the current mode is edited in place and then handed over whole, so its
  // other settings carry through. The new size has to be written before change_screen_mode is
  // called with that mode.
  table.apply_view_size = [](int16 size) {
    screen_mode_data* mode = current_screen_mode();
    mode->size = size;
    change_screen_mode(mode, true);
  };
  table.draw_hud_panels = &draw_hud_panels;
  table.reset_configuration_values = &reset_configuration_values;
  table.load_zml_scripts = &load_zml_scripts;
  table.fade_out_music = &fade_out_music;
  table.start_level_music = &start_level_music;
  table.read_world_view = [](scripted_view& view) {
    // Reset first, so that without a world view the caller gets a default scripted_view and not
    // whatever the variable held before.
    view = scripted_view();
    // The view is created elsewhere and may not exist yet when a script asks for it.
    if (world_view) {
      view.location = world_view->origin;
      view.polygon_index = world_view->origin_polygon_index;
      view.yaw = world_view->yaw;
      view.pitch = world_view->pitch;
    }
  };
  // The topology and the protocol answer while the network is entered;
  // outside it a networked world is one machine alone, as the empty table
  // answers.
  table.net_get_local_player_index = [] {
    // Asked at every call, so entering or leaving the network switches the answer at once and the
    // table never has to be installed again.
    return net_is_entered() ? net_get_local_player_index() : empty_world_services().net_get_local_player_index();
  };
  table.NetGetNumberOfPlayers = [] {
    return net_is_entered() ? NetGetNumberOfPlayers() : empty_world_services().NetGetNumberOfPlayers();
  };
  // Only the level number goes on to the network, and the entry is read without a test, so the
  // caller must not pass null.
  table.net_load_next_level = [](const entry_point* entry) { return net_load_next_level(entry->level_number); };
  table.net_game_player_killed = &net_game_player_killed;
  table.net_get_net_time = &net_get_net_time;
  table.net_start_protocol = [] {
    // The result has the same meaning for the caller either way, so the world can start the
    // protocol without asking whether a network is there.
    return net_is_entered() ? net_start_protocol() : empty_world_services().net_start_protocol();
  };
  table.net_process_messages_in_game = &net_process_messages_in_game;
  // The world passes only a yes or no and needs to know nothing of the chat classes: true installs
  // the shared InGameChatCallbacks instance, false takes the callbacks away with a null pointer.
  table.set_in_game_chat_receiver = [](bool installed) {
    net_set_chat_callbacks(installed ? InGameChatCallbacks::instance() : nullptr);
  };
  table.prepare_net_game_level = &prepare_net_game_level;
  table.score_net_game_tick = &score_net_game_tick;
  table.net_game_over = &net_game_over;
  table.game_type_uses_ball = &game_type_uses_ball;
  return table;
}

// Must stay above installed_at_start. Globals in one source file are initialized in the order they
// are defined, so the table is filled before its address is handed out. As a const global it keeps
// that address, and its contents, until the program ends.
const world_services presentation_table = filled();

} // namespace

// Refers to the same object that is installed, so a caller can copy it and replace single entries
// without changing the original.
const world_services& presentation_world_services() { return presentation_table; }

// Hands over the address of the one table and builds nothing, so it can be called again to put
// this table back after another has been set.
void install_presentation_world_services() { set_world_services(&presentation_table); }

namespace {

// Before main: the table stays in place for the whole run of any program
// that has the shell in it.
[[maybe_unused]] const bool installed_at_start = (install_presentation_world_services(), true);

} // namespace
