/*
 * Swaps the world's service table for one whose entries note each call and then pass it on. HEAR
 * fills that table with one hearing function per entry; each finds the innermost recorder through
 * current, hands it a world_call and forwards to the table behind it, unless a prepared answer
 * stands in. All recorders share the one table, and they nest: a constructor installs it and the
 * destructor puts back what was there, so recorders must end in the reverse order of their
 * creation. Nothing here takes a lock.
 */
#include "world_call_recorder.h"

#include <type_traits>

#include "FileHandler.h"
#include "game_wad.h"

namespace {

// The innermost live recorder, null when there is none. The table's entries use it without a
// check, so the recording table may be installed only while a recorder lives.
world_call_recorder* current = nullptr;

// What one argument adds to the call's record.
template <typename T>
void keep(world_call& call, const T& argument)
{
  // Booleans, integers and enums all become int32 in one list, so a number's place depends on how
  // many such arguments come before it.
  if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) {
    call.numbers.push_back(int32(argument));
  } else if constexpr (std::is_same_v<T, const world_location3d*>) {
    // A null location leaves has_location as it was, which lets a test tell it from a location at
    // the origin.
    if (argument) {
      call.has_location = true;
      call.location = *argument;
    }
  } else if constexpr (std::is_same_v<T, world_coord3d>) {
    call.has_location = true;
    call.location.point = argument;
    // A bare point names no polygon, and NONE keeps it from reading as polygon 0.
    call.location.polygon_index = NONE;
  } else if constexpr (std::is_same_v<T, const char*>) {
    if (argument)
      call.text = argument;
  } else if constexpr (std::is_same_v<T, const entry_point*>) {
    if (argument)
      call.numbers.push_back(argument->level_number);
  }
  // Buffers, files and callbacks are not kept.
}

template <auto Member, typename = decltype(Member)>
struct hearing;

// Takes the entry's type apart, so call has exactly the signature the table wants. A plain
// function pointer carries no state, which is why the entry is a template argument and the
// recorder is looked up on each call.
template <auto Member, typename Result, typename... Arguments>
struct hearing<Member, Result (*world_services::*)(Arguments...)> {
  static Result call(Arguments... arguments)
  {
    world_call_recorder* recorder = world_call_recorder::listening();
    const size_t service = world_call_recorder::place(Member);
    // Kept before it is forwarded, so calls that the real entry makes in turn get later order
    // numbers. A recorder that is not keeping still forwards and still answers.
    if (recorder->is_keeping()) {
      // The fold below visits the arguments from left to right, so the numbers stand in the order
      // of the parameters.
      world_call heard;
      heard.service = service;
      (keep(heard, arguments), ...);
      recorder->hear(std::move(heard));
    }
    if constexpr (std::is_void_v<Result>) {
      (recorder->table_behind().*Member)(arguments...);
    } else {
      // An answered entry does not reach the table behind: the network's
      // entries behind it need a running network.
      if constexpr (std::is_integral_v<Result>) {
        // Only integer and bool results can be answered; an answer of 1 to a bool entry returns
        // true. Entries with other results are forwarded.
        int32 value = 0;
        if (recorder->answered(service, value))
          return Result(value);
      }
      return (recorder->table_behind().*Member)(arguments...);
    }
  }
};

// load_sounds keeps every index it was given.
template <>
struct hearing<&world_services::load_sounds> {
  // The general form would keep only the count, since it drops the pointer. Here the indexes are
  // kept and the count is the length of the list; a count of 0 records a call with no numbers.
  static void call(const int16* sound_indexes, int16 count)
  {
    world_call_recorder* recorder = world_call_recorder::listening();
    if (recorder->is_keeping()) {
      world_call heard;
      heard.service = world_call_recorder::place(&world_services::load_sounds);
      for (int16 i = 0; i < count; ++i)
        heard.numbers.push_back(sound_indexes[i]);
      recorder->hear(std::move(heard));
    }
    recorder->table_behind().load_sounds(sound_indexes, count);
  }
};

// The table's entries by name, for messages.
std::map<size_t, std::string>& entry_names()
{
  // Built on first use, so the map exists when recording_table fills it during static
  // initialisation.
  static std::map<size_t, std::string> names;
  return names;
}

// Each entry hears its calls, and its name is kept.
#define HEAR(entry)                                                                                                    \
  do {                                                                                                                 \
    table.entry = &hearing<&world_services::entry>::call;                                                              \
    entry_names()[world_call_recorder::place(&world_services::entry)] = #entry;                                        \
  } while (false)

world_services recording_table()
{
  // Starts with null entries, so one without a HEAR line would crash when called. A new service
  // needs its line here and a higher count in the size check below, which fails to compile when
  // the table grows.
  world_services table{};
  HEAR(play_sound);
  HEAR(play_directional_sound);
  HEAR(stop_sounds);
  HEAR(detach_sounds_from_object);
  HEAR(update_ambient_sounds);
  HEAR(random_sound_index);
  HEAR(load_sound);
  HEAR(load_sounds);
  HEAR(stop_all_sounds_and_unload);
  HEAR(stop_and_close_music);
  HEAR(breathing_sound);
  HEAR(oxygen_warning_sound);
  HEAR(teleport_in_sound);
  HEAR(teleport_out_sound);
  HEAR(got_item_sound);
  HEAR(got_powerup_sound);
  HEAR(crunched_sound);
  HEAR(exploding_sound);
  HEAR(init_game_interface);
  HEAR(update_hud);
  HEAR(flag_weapon_redraw);
  HEAR(flag_ammo_redraw);
  HEAR(flag_energy_redraw);
  HEAR(flag_oxygen_redraw);
  HEAR(inventory_item_changed);
  HEAR(force_inventory_screen);
  HEAR(request_interface_collection);
  HEAR(set_microphone_indicator);
  HEAR(show_screen_message);
  HEAR(start_world_fade);
  HEAR(step_screen_fade);
  HEAR(end_screen_fade);
  HEAR(set_liquid_fade_effect);
  HEAR(begin_fold_effect);
  HEAR(set_fov_target_extra);
  HEAR(restore_default_fov);
  HEAR(clear_motion_sensor);
  HEAR(attach_scenario_images);
  HEAR(player_at_terminal);
  HEAR(open_terminal);
  HEAR(terminal_handle_keys);
  HEAR(count_down_terminal_phase);
  HEAR(leave_terminal);
  HEAR(kick_player_from_terminal);
  HEAR(mark_terminal_dirty);
  HEAR(packed_terminal_data_size);
  HEAR(pack_terminal_records);
  HEAR(unpack_terminal_records);
  HEAR(save_player_terminal_states);
  HEAR(load_player_terminal_states);
  HEAR(allocate_player_terminal_states);
  HEAR(sequence_animation_info);
  HEAR(for_each_sequence_sound);
  HEAR(request_collection);
  HEAR(request_collection_strip);
  HEAR(load_needed_collections);
  HEAR(allocate_texture_scratch);
  HEAR(size_render_buffers);
  HEAR(step_all_animated_textures);
  HEAR(chase_cam_allowed);
  HEAR(chase_cam_on);
  HEAR(chase_cam_request_reset);
  HEAR(chase_cam_start_level);
  HEAR(chase_cam_tick);
  HEAR(get_game_state);
  HEAR(request_game_state);
  HEAR(set_change_level_destination);
  HEAR(advance_to_pending_level);
  HEAR(game_is_played_live);
  HEAR(get_input_tick_count);
  HEAR(sync_input_tick_count);
  HEAR(reset_recording_queues);
  HEAR(service_film_queues);
  HEAR(finish_film);
  HEAR(rewind_film_recording);
  HEAR(hide_mouse_cursor);
  HEAR(show_mouse_cursor);
  HEAR(non_vantro_warning);
  HEAR(double_corpse_limit);
  HEAR(clear_script_compass_overrides);
  HEAR(script_hook_level_entered);
  HEAR(script_hook_level_leaving);
  HEAR(script_hook_level_cleanup);
  HEAR(script_hook_world_tick);
  HEAR(script_hook_recharge_started);
  HEAR(script_hook_recharge_stopped);
  HEAR(script_hook_tag_switch_used);
  HEAR(script_hook_light_switch_used);
  HEAR(script_hook_platform_switch_used);
  HEAR(script_hook_terminal_entered);
  HEAR(script_hook_pattern_buffer_used);
  HEAR(script_hook_item_gained);
  HEAR(script_hook_item_created);
  HEAR(script_hook_light_activated);
  HEAR(script_hook_platform_activated);
  HEAR(script_hook_player_revived);
  HEAR(script_hook_player_killed);
  HEAR(script_hook_player_damaged);
  HEAR(script_hook_monster_killed);
  HEAR(script_hook_projectile_detonated);
  // Level scripts: player and world instructions.
  HEAR(view_size);
  HEAR(view_size_without_hud);
  HEAR(apply_view_size);
  HEAR(draw_hud_panels);
  HEAR(reset_configuration_values);
  HEAR(load_zml_scripts);
  HEAR(fade_out_music);
  HEAR(start_level_music);
  HEAR(read_world_view);
  // Network play.
  HEAR(net_get_local_player_index);
  HEAR(NetGetNumberOfPlayers);
  HEAR(net_load_next_level);
  HEAR(net_game_player_killed);
  HEAR(net_get_net_time);
  HEAR(net_start_protocol);
  HEAR(net_process_messages_in_game);
  HEAR(set_in_game_chat_receiver);
  HEAR(prepare_net_game_level);
  HEAR(score_net_game_tick);
  HEAR(net_game_over);
  HEAR(game_type_uses_ball);
  return table;
}
#undef HEAR

// Filled once before main and never changed; what differs between recorders is reached through
// current.
const world_services recording = recording_table();

// Every entry is set above.
static_assert(sizeof(world_services) == 121 * sizeof(void (*)()), "the recorder hears every entry");

} // namespace

// Inside another recorder, the calls go on to what that one calls.
world_call_recorder::world_call_recorder() : world_call_recorder(current ? current->table_behind() : services()) {}

world_call_recorder::world_call_recorder(const world_services& behind_table)
    : behind(behind_table), before(&services()), outer(current)
{
  // The initialisers have already saved the installed table and the outer recorder, which these
  // two lines replace. The table behind must not be the recording one, or forwarding would call
  // itself without end; that is why a nested recorder takes over the outer one's table behind.
  // Calls heard by the inner recorder are not added to the outer.
  current = this;
  set_world_services(&recording);
}

world_call_recorder::~world_call_recorder()
{
  // Both are put back together: restoring only the table or only current would send calls to the
  // wrong recorder.
  current = outer;
  set_world_services(before);
}

world_call_recorder* world_call_recorder::listening() { return current; }

std::string world_call_recorder::name_of(size_t service)
{
  auto found = entry_names().find(service);
  return found == entry_names().end() ? "(no entry)" : found->second;
}

void world_call_recorder::hear(world_call call)
{
  // The number is given and the call stored before the probe runs, so the probe finds the call
  // already in the record.
  call.order = next_heard_order();
  heard.push_back(std::move(call));
  if (call_probe)
    call_probe(heard.back());
}

// One count serves all recorders and is never reset, so calls heard by different recorders can be
// put in order. The first number is 1.
uint32 next_heard_order()
{
  static uint32 count = 0;
  return ++count;
}

bool world_call_recorder::answered(size_t service, int32& value) const
{
  auto found = answers.find(service);
  // With no answer prepared, value is left untouched; the separate result lets 0 be a real answer.
  if (found == answers.end())
    return false;
  value = found->second;
  return true;
}

std::vector<world_call> world_call_recorder::only(size_t service) const
{
  std::vector<world_call> kept;
  for (const world_call& call : heard)
    if (call.service == service)
      kept.push_back(call);
  return kept;
}

bool world_call_recorder::in_order(size_t first, size_t second) const
{
  // True when some call of second follows some call of first: second, first, second passes, while
  // second, first does not. The same service given twice yields false, as the first branch takes
  // each match.
  bool first_seen = false;
  for (const world_call& call : heard) {
    if (call.service == first)
      first_seen = true;
    else if (call.service == second && first_seen)
      return true;
  }
  return false;
}

std::vector<int16> world_call_recorder::take_sounds_played()
{
  std::vector<int16> played;
  for (const std::vector<int32>& numbers : numbers_of(&world_services::play_sound))
    if (numbers.at(0) != NONE)
      played.push_back(int16(numbers[0]));
  // Empties the whole record, not just the sounds, so other calls must be examined before this
  // one. The next take then returns only what was played since.
  heard.clear();
  return played;
}
