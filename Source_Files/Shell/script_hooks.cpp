// The hooks are empty: they only tell the listener.
#include "script_hooks.h"

namespace {

// Borrowed, not owned: tell reads through this pointer at every hook call, so the struct must
// outlive its time as the listener. While it is null, each hook that goes through tell returns
// without effect.
const script_hook_listener* listener = nullptr;

// Calls the listener's entry for the hook, when both are set.
template <typename Entry, typename... Arguments>
void tell(Entry script_hook_listener::*entry, const Arguments&... arguments)
{
  // Both tests are needed, since a call through a null function pointer is undefined and a
  // listener may fill only some entries. A null entry drops that hook; it does not fall back to an
  // earlier listener.
  if (listener && listener->*entry)
    (listener->*entry)(arguments...);
}

} // namespace

// Swaps one pointer and chains nothing. A listener that wants the earlier one to go on hearing the
// hooks must keep the returned pointer, check it and its entries for null, and call them itself.
// Passing the returned pointer back in undoes the installation.
const script_hook_listener* set_script_hook_listener(const script_hook_listener* new_listener)
{
  // Saved before the overwrite, because nothing else here remembers the earlier listener.
  const script_hook_listener* earlier = listener;
  listener = new_listener;
  return earlier;
}

void script_hook_light_activated(int16 light_index) { tell(&script_hook_listener::light_activated, light_index); }
void script_hook_platform_activated(int16 polygon_index)
{
  tell(&script_hook_listener::platform_activated, polygon_index);
}
void script_hook_player_revived(int16 player_index) { tell(&script_hook_listener::player_revived, player_index); }
void script_hook_player_killed(int16 player_index, int16 aggressor_player_index, int16 death_action,
                               int16 projectile_index)
{
  tell(&script_hook_listener::player_killed, player_index, aggressor_player_index, death_action, projectile_index);
}
void script_hook_monster_killed(int16 monster_index, int16 aggressor_player_index, int16 projectile_index)
{
  tell(&script_hook_listener::monster_killed, monster_index, aggressor_player_index, projectile_index);
}
void script_hook_player_damaged(int16 player_index, int16 aggressor_player_index, int16 aggressor_monster_index,
                                int16 damage_type, int16 damage_amount, int16 projectile_index)
{
  // Every argument is an int16, so the compiler cannot notice two of them swapped; the order here
  // has to match the struct's entry.
  tell(&script_hook_listener::player_damaged, player_index, aggressor_player_index, aggressor_monster_index,
       damage_type, damage_amount, projectile_index);
}
void script_hook_recharge_started(int16 panel_class, int16 player_index, int16 side_index)
{
  tell(&script_hook_listener::recharge_started, panel_class, player_index, side_index);
}
void script_hook_recharge_stopped(int16 panel_class, int16 player_index, int16 side_index)
{
  tell(&script_hook_listener::recharge_stopped, panel_class, player_index, side_index);
}
void script_hook_tag_switch_used(int16 tag, int16 player_index)
{
  tell(&script_hook_listener::tag_switch_used, tag, player_index);
}
void script_hook_light_switch_used(int16 light_index, int16 player_index)
{
  tell(&script_hook_listener::light_switch_used, light_index, player_index);
}
void script_hook_platform_switch_used(int16 polygon_index, int16 player_index)
{
  tell(&script_hook_listener::platform_switch_used, polygon_index, player_index);
}
void script_hook_terminal_entered(int16 terminal_id) { tell(&script_hook_listener::terminal_entered, terminal_id); }
void script_hook_terminal_exited(int16 terminal_id) { tell(&script_hook_listener::terminal_exited, terminal_id); }
void script_hook_pattern_buffer_used(int16 permutation)
{
  tell(&script_hook_listener::pattern_buffer_used, permutation);
}
void script_hook_item_gained(int16 item_type, int16 player_index)
{
  tell(&script_hook_listener::item_gained, item_type, player_index);
}
void script_hook_item_created(int16 object_index) { tell(&script_hook_listener::item_created, object_index); }
void script_hook_projectile_detonated(int16 projectile_type, int16 owner_index, int16 polygon_index,
                                      const world_coord3d& location)
{
  // The location is passed on by reference, so a listener that needs it after its entry returns
  // must copy it.
  tell(&script_hook_listener::projectile_detonated, projectile_type, owner_index, polygon_index, location);
}

void script_hook_world_tick() { tell(&script_hook_listener::world_ticked); }
// Has no entry in the listener struct and tells nobody: no overrides are kept here, so the result
// is a constant.
int16 clear_script_compass_overrides() { return 0; }
void script_hook_level_entered(int16 compass_overrides_cleared)
{
  tell(&script_hook_listener::level_entered, compass_overrides_cleared);
}
void script_hook_level_leaving() { tell(&script_hook_listener::level_leaving); }
void script_hook_level_cleanup() { tell(&script_hook_listener::level_cleaned_up); }
// Does not ask the listener, so installing one cannot turn a script camera on.
int16 script_hook_camera_active() { return 0; }
