// The real modules behind the world's services, installed before main runs
// in every program built with the shell.
#include "world_services_fill.h"

#include "world_services.h"

#include "ChaseCam.h"
#include "animated_textures.h"
#include "fades.h"
#include "films.h"
#include "game_window.h"
#include "images.h"
#include "input_task.h"
#include "interface.h"
#include "motion_sensor.h"
#include "music.h"
#include "preferences.h"
#include "render.h"
#include "screen.h"
#include "script_hooks.h"
#include "shapes.h"
#include "sound_manager.h"
#include "terminals.h"

namespace {

const world_services presentation_table = {
  &play_sound,
  &play_directional_sound,
  &stop_sounds,
  &detach_sounds_from_object,
  &update_ambient_sounds,
  &random_sound_index,
  &load_sound,
  &load_sounds,
  &stop_all_sounds_and_unload,
  &stop_and_close_music,
  &breathing_sound,
  &oxygen_warning_sound,
  &teleport_in_sound,
  &teleport_out_sound,
  &got_item_sound,
  &got_powerup_sound,
  &crunched_sound,
  &exploding_sound,
  &init_game_interface,
  &update_hud,
  &flag_weapon_redraw,
  &flag_ammo_redraw,
  &flag_energy_redraw,
  &flag_oxygen_redraw,
  &inventory_item_changed,
  &force_inventory_screen,
  &request_interface_collection,
  &set_microphone_indicator,
  [](const char* text) { show_screen_message("%s", text); }, // show_screen_message
  &start_world_fade,
  &step_screen_fade,
  &end_screen_fade,
  &set_liquid_fade_effect,
  &begin_fold_effect,
  &set_fov_target_extra,
  &restore_default_fov,
  &clear_motion_sensor,
  &attach_scenario_images,
  &player_at_terminal,
  &open_terminal,
  &terminal_handle_keys,
  &count_down_terminal_phase,
  &leave_terminal,
  &kick_player_from_terminal,
  &mark_terminal_dirty,
  &packed_terminal_data_size,
  &pack_terminal_records,
  &unpack_terminal_records,
  &save_player_terminal_states,
  &load_player_terminal_states,
  &sequence_animation_info,
  &for_each_sequence_sound,
  &request_collection,
  &request_collection_strip,
  &load_needed_collections,
  &allocate_texture_scratch,
  &size_render_buffers,
  &step_all_animated_textures,
  &chase_cam_allowed,
  &chase_cam_on,
  &chase_cam_request_reset,
  &chase_cam_start_level,
  &chase_cam_tick,
  &get_game_state,
  &request_game_state,
  &set_change_level_destination,
  &advance_to_pending_level,
  &game_is_played_live,
  &get_input_tick_count,
  &sync_input_tick_count,
  &reset_recording_queues,
  &service_film_queues,
  &finish_film,
  &rewind_film_recording,
  &hide_mouse_cursor,
  &show_mouse_cursor,
  []() { return environment_prefs && environment_prefs->non_vantro_warning; }, // non_vantro_warning
  []() { return graphics_prefs && graphics_prefs->double_corpse_limit; }, // double_corpse_limit
  &clear_script_compass_overrides,
  &script_hook_level_entered,
  &script_hook_level_leaving,
  &script_hook_level_cleanup,
  &script_hook_world_tick,
  &script_hook_recharge_started,
  &script_hook_recharge_stopped,
  &script_hook_tag_switch_used,
  &script_hook_light_switch_used,
  &script_hook_platform_switch_used,
  &script_hook_terminal_entered,
  &script_hook_pattern_buffer_used,
  &script_hook_item_gained,
  &script_hook_item_created,
  &script_hook_light_activated,
  &script_hook_platform_activated,
  &script_hook_player_revived,
  &script_hook_player_killed,
  &script_hook_player_damaged,
  &script_hook_monster_killed,
  &script_hook_projectile_detonated,
};

} // namespace

const world_services& presentation_world_services() { return presentation_table; }

void install_presentation_world_services() { set_world_services(&presentation_table); }

namespace {

// Before main: the table stays in place for the whole run of any program
// that has the shell in it.
[[maybe_unused]] const bool installed_at_start = (install_presentation_world_services(), true);

} // namespace
