// The world's one door outward: every service it takes from the game flow,
// the renderer, the screen, the sound and the network, as one table of plain
// function pointers.  Start-up fills it with the real modules; until then,
// and in a program built from the world alone, every entry does nothing and
// answers "none" (0, false, -1 or null), but for the network's, which answer
// as one machine playing alone.  The world calls them in the tick in the
// order the presentation must see them.
#ifndef CORVANE_WORLD_SERVICES_H
#define CORVANE_WORLD_SERVICES_H

#include <cstddef>

#include "cstypes.h"
#include "shape_animation.h"
#include "world.h"

class FileSpecifier;
struct entry_point;

// Where a view stands: what a script's camera reads from the frame's view
// and gives back to it.
struct scripted_view {
  world_coord3d location;
  int16 polygon_index;
  angle yaw, pitch;
};

// One player's terminal state as a saved game keeps it.
const size_t SIZEOF_player_terminal_data = 20;
// Its flag that the terminal needs drawing.
const int16 _terminal_is_dirty = 0x0001;

struct world_services {
  // ---- Sound and music ----
  void (*play_sound)(int16 sound_index, const world_location3d* source, int16 identifier, _fixed pitch);
  void (*play_directional_sound)(int16 sound_index, angle direction, int16 volume, _fixed pitch);
  void (*stop_sounds)(int16 identifier, int16 sound_index);
  void (*detach_sounds_from_object)(int16 identifier);
  void (*update_ambient_sounds)();
  int16 (*random_sound_index)(int16 sound_index);
  void (*load_sound)(int16 sound_index);
  void (*load_sounds)(const int16* sound_indexes, int16 count);
  void (*stop_all_sounds_and_unload)();
  void (*stop_and_close_music)();
  int16 (*breathing_sound)();
  int16 (*oxygen_warning_sound)();
  int16 (*teleport_in_sound)();
  int16 (*teleport_out_sound)();
  int16 (*got_item_sound)();
  int16 (*got_powerup_sound)();
  int16 (*crunched_sound)();
  int16 (*exploding_sound)();

  // ---- Screen, HUD, fades and terminals ----
  void (*init_game_interface)();
  void (*update_hud)(int16 ticks_elapsed);
  void (*flag_weapon_redraw)();
  void (*flag_ammo_redraw)();
  void (*flag_energy_redraw)();
  void (*flag_oxygen_redraw)();
  void (*inventory_item_changed)(int16 player_index, int16 item_type);
  void (*force_inventory_screen)(int16 player_index, int16 screen);
  void (*request_interface_collection)(bool load);
  void (*set_microphone_indicator)(bool on);
  // The text is already formatted (see screen_message below).
  void (*show_screen_message)(const char* text);
  void (*start_world_fade)(int16 fade_type);
  bool (*step_screen_fade)();
  void (*end_screen_fade)();
  void (*set_liquid_fade_effect)(int16 fade_effect);
  void (*begin_fold_effect)(bool leaving);
  void (*set_fov_target_extra)(bool extra);
  void (*restore_default_fov)();
  void (*clear_motion_sensor)(int16 player_index);
  void (*attach_scenario_images)(FileSpecifier& map_file);
  bool (*player_at_terminal)(int16 player_index);
  void (*open_terminal)(int16 player_index, int16 terminal_id, int16 completion_state);
  void (*terminal_handle_keys)(int16 player_index, uint32 action_flags);
  void (*count_down_terminal_phase)(int16 player_index);
  void (*leave_terminal)(int16 player_index);
  void (*kick_player_from_terminal)(int16 player_index);
  void (*mark_terminal_dirty)(int16 player_index);
  int32 (*packed_terminal_data_size)();
  void (*pack_terminal_records)(uint8* buffer, int32 size);
  bool (*unpack_terminal_records)(const uint8* data, int32 length);
  void (*save_player_terminal_states)(uint8* buffer, int16 player_count);
  void (*load_player_terminal_states)(const uint8* data, int16 player_count);
  // Every player out of any terminal, as at program start.
  void (*allocate_player_terminal_states)();

  // ---- 3-D renderer ----
  shape_animation_data* (*sequence_animation_info)(uint16 shape);
  void (*for_each_sequence_sound)(int16 collection_code, void (*function)(int16 sound_index));
  void (*request_collection)(int16 collection_code, bool load);
  void (*request_collection_strip)(int16 collection_code);
  void (*load_needed_collections)(bool with_progress);
  void (*allocate_texture_scratch)();
  void (*size_render_buffers)();
  void (*step_all_animated_textures)();
  bool (*chase_cam_allowed)();
  bool (*chase_cam_on)();
  bool (*chase_cam_request_reset)();
  void (*chase_cam_start_level)();
  void (*chase_cam_tick)();

  // ---- Shell and game flow ----
  int16 (*get_game_state)();
  void (*request_game_state)(int16 new_state);
  void (*set_change_level_destination)(int16 level_number);
  bool (*advance_to_pending_level)();
  bool (*game_is_played_live)();
  int32 (*get_input_tick_count)();
  void (*sync_input_tick_count)();
  void (*reset_recording_queues)();
  void (*service_film_queues)();
  void (*finish_film)();
  void (*rewind_film_recording)();
  void (*hide_mouse_cursor)();
  void (*show_mouse_cursor)();
  // The two preferences the world reads.
  bool (*non_vantro_warning)();
  bool (*double_corpse_limit)();

  // ---- The level script's hooks ----
  int16 (*clear_script_compass_overrides)();
  void (*script_hook_level_entered)(int16 compass_overrides_cleared);
  void (*script_hook_level_leaving)();
  void (*script_hook_level_cleanup)();
  void (*script_hook_world_tick)();
  void (*script_hook_recharge_started)(int16 panel_class, int16 player_index, int16 side_index);
  void (*script_hook_recharge_stopped)(int16 panel_class, int16 player_index, int16 side_index);
  void (*script_hook_tag_switch_used)(int16 tag, int16 player_index);
  void (*script_hook_light_switch_used)(int16 light_index, int16 player_index);
  void (*script_hook_platform_switch_used)(int16 polygon_index, int16 player_index);
  void (*script_hook_terminal_entered)(int16 terminal_id);
  void (*script_hook_pattern_buffer_used)(int16 permutation);
  void (*script_hook_item_gained)(int16 item_type, int16 player_index);
  void (*script_hook_item_created)(int16 object_index);
  void (*script_hook_light_activated)(int16 light_index);
  void (*script_hook_platform_activated)(int16 polygon_index);
  void (*script_hook_player_revived)(int16 player_index);
  void (*script_hook_player_killed)(int16 player_index, int16 aggressor_player_index, int16 death_action,
                                    int16 projectile_index);
  void (*script_hook_player_damaged)(int16 player_index, int16 aggressor_player_index, int16 aggressor_monster_index,
                                     int16 damage_type, int16 damage_amount, int16 projectile_index);
  void (*script_hook_monster_killed)(int16 monster_index, int16 aggressor_player_index, int16 projectile_index);
  void (*script_hook_projectile_detonated)(int16 projectile_type, int16 owner_index, int16 polygon_index,
                                           const world_coord3d& location);

  // ---- Level scripts: player and world instructions ----
  // The active view size, and the one of the same kind without the HUD.
  int16 (*view_size)();
  int16 (*view_size_without_hud)(int16 size);
  // Makes the size the active one and applies the screen mode.
  void (*apply_view_size)(int16 size);
  void (*draw_hud_panels)();

  // ---- Level scripts: the map's commands, the playlist and the cameras ----
  // Every value of the configuration tree back to its built-in default.
  void (*reset_configuration_values)();
  // The ZML files of the data directories read again.
  void (*load_zml_scripts)();
  void (*fade_out_music)(int16 duration_ms);
  // Opens the level playlist's first song.
  void (*start_level_music)();
  // Where the frame's view stands now (all zero without a view).
  void (*read_world_view)(scripted_view& view);

  // ---- Network play ----
  // The local player's index in the topology, and the number of its players.
  int16 (*net_get_local_player_index)();
  int16 (*NetGetNumberOfPlayers)();
  // Brings the level in from the network (the host reads and sends it);
  // false when none arrives.
  bool (*net_load_next_level)(const entry_point* entry);
  // The game type's reaction to a kill: whether it counts in the statistics.
  bool (*net_game_player_killed)(int16 victim_index, int16 aggressor_player_index);
  // The tick up to which the world may advance.
  int32 (*net_get_net_time)();
  // Starts the game protocol for the level; false when it cannot start.
  bool (*net_start_protocol)();
  void (*net_process_messages_in_game)();
  // Installs the in-game chat receiver, or removes it.
  void (*set_in_game_chat_receiver)(bool installed);
  void (*prepare_net_game_level)();
  void (*score_net_game_tick)();
  bool (*net_game_over)();
  bool (*game_type_uses_ball)();
};

// The table that does nothing.
const world_services& empty_world_services();
// Installs a table (the caller keeps it alive); null puts back the empty one.
void set_world_services(const world_services* table);
// The table in place.
const world_services& services();

// Formats like printf into one screen-message line and shows it.
void screen_message(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The length of one screen-message line, terminator included.
const int SCREEN_MESSAGE_TEXT_SIZE = 256;

#endif
