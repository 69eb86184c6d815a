#include "world_call_recorder.h"

#include <type_traits>

#include "FileHandler.h"
#include "world_services_fill.h"

namespace {

world_call_recorder* current = nullptr;

// What one argument adds to the call's record.
template <typename T>
void keep(world_call& call, const T& argument)
{
  if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) {
    call.numbers.push_back(int32(argument));
  } else if constexpr (std::is_same_v<T, const world_location3d*>) {
    if (argument) {
      call.has_location = true;
      call.location = *argument;
    }
  } else if constexpr (std::is_same_v<T, world_coord3d>) {
    call.has_location = true;
    call.location.point = argument;
    call.location.polygon_index = NONE;
  } else if constexpr (std::is_same_v<T, const char*>) {
    if (argument)
      call.text = argument;
  }
  // Buffers, files and callbacks are not kept.
}

template <auto Member, typename = decltype(Member)>
struct hearing;

template <auto Member, typename Result, typename... Arguments>
struct hearing<Member, Result (*world_services::*)(Arguments...)> {
  static Result call(Arguments... arguments)
  {
    world_call_recorder* recorder = world_call_recorder::listening();
    const size_t service = world_call_recorder::place(Member);
    if (recorder->is_keeping()) {
      world_call heard;
      heard.service = service;
      (keep(heard, arguments), ...);
      recorder->hear(std::move(heard));
    }
    if constexpr (std::is_void_v<Result>) {
      (recorder->table_behind().*Member)(arguments...);
    } else {
      Result result = (recorder->table_behind().*Member)(arguments...);
      if constexpr (std::is_integral_v<Result>) {
        int32 value = 0;
        if (recorder->answered(service, value))
          result = Result(value);
      }
      return result;
    }
  }
};

// load_sounds keeps every index it was given.
template <>
struct hearing<&world_services::load_sounds> {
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

world_services recording_table()
{
  world_services table{};
  table.play_sound = &hearing<&world_services::play_sound>::call;
  table.play_directional_sound = &hearing<&world_services::play_directional_sound>::call;
  table.stop_sounds = &hearing<&world_services::stop_sounds>::call;
  table.detach_sounds_from_object = &hearing<&world_services::detach_sounds_from_object>::call;
  table.update_ambient_sounds = &hearing<&world_services::update_ambient_sounds>::call;
  table.random_sound_index = &hearing<&world_services::random_sound_index>::call;
  table.load_sound = &hearing<&world_services::load_sound>::call;
  table.load_sounds = &hearing<&world_services::load_sounds>::call;
  table.stop_all_sounds_and_unload = &hearing<&world_services::stop_all_sounds_and_unload>::call;
  table.stop_and_close_music = &hearing<&world_services::stop_and_close_music>::call;
  table.breathing_sound = &hearing<&world_services::breathing_sound>::call;
  table.oxygen_warning_sound = &hearing<&world_services::oxygen_warning_sound>::call;
  table.teleport_in_sound = &hearing<&world_services::teleport_in_sound>::call;
  table.teleport_out_sound = &hearing<&world_services::teleport_out_sound>::call;
  table.got_item_sound = &hearing<&world_services::got_item_sound>::call;
  table.got_powerup_sound = &hearing<&world_services::got_powerup_sound>::call;
  table.crunched_sound = &hearing<&world_services::crunched_sound>::call;
  table.exploding_sound = &hearing<&world_services::exploding_sound>::call;
  table.init_game_interface = &hearing<&world_services::init_game_interface>::call;
  table.update_hud = &hearing<&world_services::update_hud>::call;
  table.flag_weapon_redraw = &hearing<&world_services::flag_weapon_redraw>::call;
  table.flag_ammo_redraw = &hearing<&world_services::flag_ammo_redraw>::call;
  table.flag_energy_redraw = &hearing<&world_services::flag_energy_redraw>::call;
  table.flag_oxygen_redraw = &hearing<&world_services::flag_oxygen_redraw>::call;
  table.inventory_item_changed = &hearing<&world_services::inventory_item_changed>::call;
  table.force_inventory_screen = &hearing<&world_services::force_inventory_screen>::call;
  table.request_interface_collection = &hearing<&world_services::request_interface_collection>::call;
  table.set_microphone_indicator = &hearing<&world_services::set_microphone_indicator>::call;
  table.show_screen_message = &hearing<&world_services::show_screen_message>::call;
  table.start_world_fade = &hearing<&world_services::start_world_fade>::call;
  table.step_screen_fade = &hearing<&world_services::step_screen_fade>::call;
  table.end_screen_fade = &hearing<&world_services::end_screen_fade>::call;
  table.set_liquid_fade_effect = &hearing<&world_services::set_liquid_fade_effect>::call;
  table.begin_fold_effect = &hearing<&world_services::begin_fold_effect>::call;
  table.set_fov_target_extra = &hearing<&world_services::set_fov_target_extra>::call;
  table.restore_default_fov = &hearing<&world_services::restore_default_fov>::call;
  table.clear_motion_sensor = &hearing<&world_services::clear_motion_sensor>::call;
  table.attach_scenario_images = &hearing<&world_services::attach_scenario_images>::call;
  table.player_at_terminal = &hearing<&world_services::player_at_terminal>::call;
  table.open_terminal = &hearing<&world_services::open_terminal>::call;
  table.terminal_handle_keys = &hearing<&world_services::terminal_handle_keys>::call;
  table.count_down_terminal_phase = &hearing<&world_services::count_down_terminal_phase>::call;
  table.leave_terminal = &hearing<&world_services::leave_terminal>::call;
  table.kick_player_from_terminal = &hearing<&world_services::kick_player_from_terminal>::call;
  table.mark_terminal_dirty = &hearing<&world_services::mark_terminal_dirty>::call;
  table.packed_terminal_data_size = &hearing<&world_services::packed_terminal_data_size>::call;
  table.pack_terminal_records = &hearing<&world_services::pack_terminal_records>::call;
  table.unpack_terminal_records = &hearing<&world_services::unpack_terminal_records>::call;
  table.save_player_terminal_states = &hearing<&world_services::save_player_terminal_states>::call;
  table.load_player_terminal_states = &hearing<&world_services::load_player_terminal_states>::call;
  table.allocate_player_terminal_states = &hearing<&world_services::allocate_player_terminal_states>::call;
  table.sequence_animation_info = &hearing<&world_services::sequence_animation_info>::call;
  table.for_each_sequence_sound = &hearing<&world_services::for_each_sequence_sound>::call;
  table.request_collection = &hearing<&world_services::request_collection>::call;
  table.request_collection_strip = &hearing<&world_services::request_collection_strip>::call;
  table.load_needed_collections = &hearing<&world_services::load_needed_collections>::call;
  table.allocate_texture_scratch = &hearing<&world_services::allocate_texture_scratch>::call;
  table.size_render_buffers = &hearing<&world_services::size_render_buffers>::call;
  table.step_all_animated_textures = &hearing<&world_services::step_all_animated_textures>::call;
  table.chase_cam_allowed = &hearing<&world_services::chase_cam_allowed>::call;
  table.chase_cam_on = &hearing<&world_services::chase_cam_on>::call;
  table.chase_cam_request_reset = &hearing<&world_services::chase_cam_request_reset>::call;
  table.chase_cam_start_level = &hearing<&world_services::chase_cam_start_level>::call;
  table.chase_cam_tick = &hearing<&world_services::chase_cam_tick>::call;
  table.get_game_state = &hearing<&world_services::get_game_state>::call;
  table.request_game_state = &hearing<&world_services::request_game_state>::call;
  table.set_change_level_destination = &hearing<&world_services::set_change_level_destination>::call;
  table.advance_to_pending_level = &hearing<&world_services::advance_to_pending_level>::call;
  table.game_is_played_live = &hearing<&world_services::game_is_played_live>::call;
  table.get_input_tick_count = &hearing<&world_services::get_input_tick_count>::call;
  table.sync_input_tick_count = &hearing<&world_services::sync_input_tick_count>::call;
  table.reset_recording_queues = &hearing<&world_services::reset_recording_queues>::call;
  table.service_film_queues = &hearing<&world_services::service_film_queues>::call;
  table.finish_film = &hearing<&world_services::finish_film>::call;
  table.rewind_film_recording = &hearing<&world_services::rewind_film_recording>::call;
  table.hide_mouse_cursor = &hearing<&world_services::hide_mouse_cursor>::call;
  table.show_mouse_cursor = &hearing<&world_services::show_mouse_cursor>::call;
  table.non_vantro_warning = &hearing<&world_services::non_vantro_warning>::call;
  table.double_corpse_limit = &hearing<&world_services::double_corpse_limit>::call;
  table.clear_script_compass_overrides = &hearing<&world_services::clear_script_compass_overrides>::call;
  table.script_hook_level_entered = &hearing<&world_services::script_hook_level_entered>::call;
  table.script_hook_level_leaving = &hearing<&world_services::script_hook_level_leaving>::call;
  table.script_hook_level_cleanup = &hearing<&world_services::script_hook_level_cleanup>::call;
  table.script_hook_world_tick = &hearing<&world_services::script_hook_world_tick>::call;
  table.script_hook_recharge_started = &hearing<&world_services::script_hook_recharge_started>::call;
  table.script_hook_recharge_stopped = &hearing<&world_services::script_hook_recharge_stopped>::call;
  table.script_hook_tag_switch_used = &hearing<&world_services::script_hook_tag_switch_used>::call;
  table.script_hook_light_switch_used = &hearing<&world_services::script_hook_light_switch_used>::call;
  table.script_hook_platform_switch_used = &hearing<&world_services::script_hook_platform_switch_used>::call;
  table.script_hook_terminal_entered = &hearing<&world_services::script_hook_terminal_entered>::call;
  table.script_hook_pattern_buffer_used = &hearing<&world_services::script_hook_pattern_buffer_used>::call;
  table.script_hook_item_gained = &hearing<&world_services::script_hook_item_gained>::call;
  table.script_hook_item_created = &hearing<&world_services::script_hook_item_created>::call;
  table.script_hook_light_activated = &hearing<&world_services::script_hook_light_activated>::call;
  table.script_hook_platform_activated = &hearing<&world_services::script_hook_platform_activated>::call;
  table.script_hook_player_revived = &hearing<&world_services::script_hook_player_revived>::call;
  table.script_hook_player_killed = &hearing<&world_services::script_hook_player_killed>::call;
  table.script_hook_player_damaged = &hearing<&world_services::script_hook_player_damaged>::call;
  table.script_hook_monster_killed = &hearing<&world_services::script_hook_monster_killed>::call;
  table.script_hook_projectile_detonated = &hearing<&world_services::script_hook_projectile_detonated>::call;
  return table;
}

const world_services recording = recording_table();

// Every entry is set above.
static_assert(sizeof(world_services) == 100 * sizeof(void (*)()), "the recorder hears every entry");

} // namespace

// Inside another recorder, the calls go on to what that one calls.
world_call_recorder::world_call_recorder() : world_call_recorder(current ? current->table_behind() : services()) {}

world_call_recorder::world_call_recorder(const world_services& behind_table)
    : behind(behind_table), before(&services()), outer(current)
{
  current = this;
  set_world_services(&recording);
}

world_call_recorder::~world_call_recorder()
{
  current = outer;
  set_world_services(before);
}

world_call_recorder* world_call_recorder::listening() { return current; }

void world_call_recorder::hear(world_call call)
{
  call.order = next_heard_order();
  heard.push_back(std::move(call));
  if (call_probe)
    call_probe(heard.back());
}

uint32 next_heard_order()
{
  static uint32 count = 0;
  return ++count;
}

bool world_call_recorder::answered(size_t service, int32& value) const
{
  auto found = answers.find(service);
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
  bool first_seen = false;
  for (const world_call& call : heard) {
    if (call.service == first)
      first_seen = true;
    else if (call.service == second && first_seen)
      return true;
  }
  return false;
}

world_services world_alone_services()
{
  const world_services& real = presentation_world_services();
  world_services table = empty_world_services();
  table.sequence_animation_info = real.sequence_animation_info;
  table.for_each_sequence_sound = real.for_each_sequence_sound;
  table.packed_terminal_data_size = real.packed_terminal_data_size;
  table.pack_terminal_records = real.pack_terminal_records;
  table.unpack_terminal_records = real.unpack_terminal_records;
  table.save_player_terminal_states = real.save_player_terminal_states;
  table.load_player_terminal_states = real.load_player_terminal_states;
  table.allocate_player_terminal_states = real.allocate_player_terminal_states;
  return table;
}

std::vector<int16> world_call_recorder::take_sounds_played()
{
  std::vector<int16> played;
  for (const std::vector<int32>& numbers : numbers_of(&world_services::play_sound))
    if (numbers.at(0) != NONE)
      played.push_back(int16(numbers[0]));
  heard.clear();
  return played;
}
