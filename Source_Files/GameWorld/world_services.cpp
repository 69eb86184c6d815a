#include "world_services.h"

#include <cstdarg>
#include <cstdio>

#include "game_states.h"
#include "map.h"

namespace {

// Every entry in declaration order: nothing happens, the answer is "none"
// (the world alone is always in a game).
constexpr world_services nothing_table = {
  [](int16, const world_location3d*, int16, _fixed) { }, // play_sound
  [](int16, angle, int16, _fixed) { }, // play_directional_sound
  [](int16, int16) { }, // stop_sounds
  [](int16) { }, // detach_sounds_from_object
  []() { }, // update_ambient_sounds
  [](int16) -> int16 { return NONE; }, // random_sound_index
  [](int16) { }, // load_sound
  [](const int16*, int16) { }, // load_sounds
  []() { }, // stop_all_sounds_and_unload
  []() { }, // stop_and_close_music
  []() -> int16 { return NONE; }, // breathing_sound
  []() -> int16 { return NONE; }, // oxygen_warning_sound
  []() -> int16 { return NONE; }, // teleport_in_sound
  []() -> int16 { return NONE; }, // teleport_out_sound
  []() -> int16 { return NONE; }, // got_item_sound
  []() -> int16 { return NONE; }, // got_powerup_sound
  []() -> int16 { return NONE; }, // crunched_sound
  []() -> int16 { return NONE; }, // exploding_sound
  []() { }, // init_game_interface
  [](int16) { }, // update_hud
  []() { }, // flag_weapon_redraw
  []() { }, // flag_ammo_redraw
  []() { }, // flag_energy_redraw
  []() { }, // flag_oxygen_redraw
  [](int16, int16) { }, // inventory_item_changed
  [](int16, int16) { }, // force_inventory_screen
  [](bool) { }, // request_interface_collection
  [](bool) { }, // set_microphone_indicator
  [](const char*) { }, // show_screen_message
  [](int16) { }, // start_world_fade
  []() -> bool { return false; }, // step_screen_fade
  []() { }, // end_screen_fade
  [](int16) { }, // set_liquid_fade_effect
  [](bool) { }, // begin_fold_effect
  [](bool) { }, // set_fov_target_extra
  []() { }, // restore_default_fov
  [](int16) { }, // clear_motion_sensor
  [](FileSpecifier&) { }, // attach_scenario_images
  [](int16) -> bool { return false; }, // player_at_terminal
  [](int16, int16, int16) { }, // open_terminal
  [](int16, uint32) { }, // terminal_handle_keys
  [](int16) { }, // count_down_terminal_phase
  [](int16) { }, // leave_terminal
  [](int16) { }, // kick_player_from_terminal
  [](int16) { }, // mark_terminal_dirty
  []() -> int32 { return 0; }, // packed_terminal_data_size
  [](uint8*, int32) { }, // pack_terminal_records
  [](const uint8*, int32) -> bool { return false; }, // unpack_terminal_records
  [](uint8*, int16) { }, // save_player_terminal_states
  [](const uint8*, int16) { }, // load_player_terminal_states
  []() { }, // allocate_player_terminal_states
  [](uint16) -> shape_animation_data* { return nullptr; }, // sequence_animation_info
  [](int16, void (*)(int16 sound_index)) { }, // for_each_sequence_sound
  [](int16, bool) { }, // request_collection
  [](int16) { }, // request_collection_strip
  [](bool) { }, // load_needed_collections
  []() { }, // allocate_texture_scratch
  []() { }, // size_render_buffers
  []() { }, // step_all_animated_textures
  []() -> bool { return false; }, // chase_cam_allowed
  []() -> bool { return false; }, // chase_cam_on
  []() -> bool { return false; }, // chase_cam_request_reset
  []() { }, // chase_cam_start_level
  []() { }, // chase_cam_tick
  []() -> int16 { return _game_in_progress; }, // get_game_state
  [](int16) { }, // request_game_state
  [](int16) { }, // set_change_level_destination
  []() -> bool { return false; }, // advance_to_pending_level
  []() -> bool { return false; }, // game_is_played_live
  []() -> int32 { return 0; }, // get_input_tick_count
  []() { }, // sync_input_tick_count
  []() { }, // reset_recording_queues
  []() { }, // service_film_queues
  []() { }, // finish_film
  []() { }, // rewind_film_recording
  []() { }, // hide_mouse_cursor
  []() { }, // show_mouse_cursor
  []() -> bool { return false; }, // non_vantro_warning
  []() -> bool { return false; }, // double_corpse_limit
  []() -> int16 { return 0; }, // clear_script_compass_overrides
  [](int16) { }, // script_hook_level_entered
  []() { }, // script_hook_level_leaving
  []() { }, // script_hook_level_cleanup
  []() { }, // script_hook_world_tick
  [](int16, int16, int16) { }, // script_hook_recharge_started
  [](int16, int16, int16) { }, // script_hook_recharge_stopped
  [](int16, int16) { }, // script_hook_tag_switch_used
  [](int16, int16) { }, // script_hook_light_switch_used
  [](int16, int16) { }, // script_hook_platform_switch_used
  [](int16) { }, // script_hook_terminal_entered
  [](int16) { }, // script_hook_pattern_buffer_used
  [](int16, int16) { }, // script_hook_item_gained
  [](int16) { }, // script_hook_item_created
  [](int16) { }, // script_hook_light_activated
  [](int16) { }, // script_hook_platform_activated
  [](int16) { }, // script_hook_player_revived
  [](int16, int16, int16, int16) { }, // script_hook_player_killed
  [](int16, int16, int16, int16, int16, int16) { }, // script_hook_player_damaged
  [](int16, int16, int16) { }, // script_hook_monster_killed
  [](int16, int16, int16, const world_coord3d&) { }, // script_hook_projectile_detonated
  // Level scripts: player and world instructions.
  []() -> int16 { return NONE; }, // view_size
  [](int16) -> int16 { return NONE; }, // view_size_without_hud
  [](int16) { }, // apply_view_size
  []() { }, // draw_hud_panels
  []() { }, // reset_configuration_values
  []() { }, // load_zml_scripts
  [](int16) { }, // fade_out_music
  []() { }, // start_level_music
  [](scripted_view& view) { view = scripted_view(); }, // read_world_view
  // Network play: one machine, whose one player is the local one; the
  // protocol starts, every kill counts and the game never ends by itself.
  []() -> int16 { return 0; }, // net_get_local_player_index
  []() -> int16 { return 1; }, // NetGetNumberOfPlayers
  [](const entry_point*) -> bool { return false; }, // net_load_next_level
  [](int16, int16) -> bool { return true; }, // net_game_player_killed
  []() -> int32 { return 0; }, // net_get_net_time
  []() -> bool { return true; }, // net_start_protocol
  []() { }, // net_process_messages_in_game
  [](bool) { }, // set_in_game_chat_receiver
  []() { }, // prepare_net_game_level
  []() { }, // score_net_game_tick
  []() -> bool { return false; }, // net_game_over
  // The game types 2, 4 and 6 play with a ball.
  []() -> bool {
    const int16 type = dynamic_world->game_information.game_type;
    return type == 2 || type == 4 || type == 6;
  }, // game_type_uses_ball
};

const world_services* installed = &nothing_table;

} // namespace

const world_services& empty_world_services() { return nothing_table; }

void set_world_services(const world_services* table) { installed = table ? table : &nothing_table; }

const world_services& services() { return *installed; }

void screen_message(const char* format, ...)
{
  char text[SCREEN_MESSAGE_TEXT_SIZE];
  va_list arguments;
  va_start(arguments, format);
  vsnprintf(text, sizeof(text), format, arguments);
  va_end(arguments);
  installed->show_screen_message(text);
}
