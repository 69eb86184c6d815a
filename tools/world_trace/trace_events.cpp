// The events of a scripted game, from the script hooks and the game flow.
#include "trace_events.h"

#include "csalerts.h"
#include "map.h"
#include "monsters.h"
#include "player.h"

namespace trace {

namespace {

world_events* live = nullptr;

std::string number(int32 n) { return std::to_string(n); }

// "player 0", or "the world" for NONE.
std::string player_name(int32 player_index)
{
  return player_index == NONE ? std::string("the world") : "player " + number(player_index);
}

int16 player_energy(int32 player_index)
{
  if (player_index < 0 || player_index >= dynamic_world->player_count)
    return 0;
  return player_data_at(size_t(player_index))->suit_energy;
}

std::string monster_name(int32 monster_index)
{
  const monster_data* monster = monster_slot_at(int16(monster_index));
  if (!monster || !SLOT_IS_USED(monster))
    return "monster " + number(monster_index);
  if (monster->type == 0)
    return player_name(player_of_monster(int16(monster_index)));
  return "monster " + number(monster_index) + " (type " + number(monster->type) + ")";
}

} // namespace

// The hooks' events, each told and then passed on to the listener set
// before.
struct hook_events {
  template <auto Entry, typename = decltype(Entry)>
  struct passing;
  template <auto Entry, typename... Arguments>
  struct passing<Entry, void (*script_hook_listener::*)(Arguments...)> {
    static void on(Arguments... arguments)
    {
      const script_hook_listener* kept = live ? live->kept_listener : nullptr;
      if (kept && kept->*Entry)
        (kept->*Entry)(arguments...);
    }
  };

  static void player_damaged(int16 player_index, int16 aggressor_player_index, int16 aggressor_monster_index,
                             int16 damage_type, int16 damage_amount, int16 projectile_index)
  {
    if (live && damage_amount != 0) {
      std::string by =
          aggressor_monster_index == NONE ? std::string("the world") : monster_name(aggressor_monster_index);
      live->tell(player_name(player_index) + " hurt " + number(damage_amount) + " by " + by + " (damage type " +
                 number(damage_type) + "), energy " + number(player_energy(player_index)));
    }
    passing<&script_hook_listener::player_damaged>::on(player_index, aggressor_player_index, aggressor_monster_index,
                                                       damage_type, damage_amount, projectile_index);
  }
  // The hooks name a killer only when it is a player.
  static void player_killed(int16 player_index, int16 aggressor_player_index, int16 death_action,
                            int16 projectile_index)
  {
    if (live)
      live->tell(player_name(player_index) + " killed" +
                 (aggressor_player_index == NONE ? "" : " by " + player_name(aggressor_player_index)));
    passing<&script_hook_listener::player_killed>::on(player_index, aggressor_player_index, death_action,
                                                      projectile_index);
  }
  static void monster_killed(int16 monster_index, int16 aggressor_player_index, int16 projectile_index)
  {
    if (live) {
      const monster_data* monster = monster_slot_at(monster_index);
      const int16 object = monster ? monster->object_index : int16(NONE);
      if (live->killed.insert({monster_index, object}).second)
        live->tell(monster_name(monster_index) + " killed" +
                   (aggressor_player_index == NONE ? "" : " by " + player_name(aggressor_player_index)));
    }
    passing<&script_hook_listener::monster_killed>::on(monster_index, aggressor_player_index, projectile_index);
  }
  static void player_revived(int16 player_index)
  {
    if (live)
      live->tell(player_name(player_index) + " revived");
    passing<&script_hook_listener::player_revived>::on(player_index);
  }
  static void light_switch_used(int16 light_index, int16 player_index)
  {
    if (live)
      live->tell(player_name(player_index) + " uses the light switch of light " + number(light_index));
    passing<&script_hook_listener::light_switch_used>::on(light_index, player_index);
  }
  static void platform_switch_used(int16 polygon_index, int16 player_index)
  {
    if (live)
      live->tell(player_name(player_index) + " uses the platform switch of polygon " + number(polygon_index));
    passing<&script_hook_listener::platform_switch_used>::on(polygon_index, player_index);
  }
  static void tag_switch_used(int16 tag, int16 player_index)
  {
    if (live)
      live->tell(player_name(player_index) + " uses the tag switch of tag " + number(tag));
    passing<&script_hook_listener::tag_switch_used>::on(tag, player_index);
  }
  static void recharge_started(int16 panel_class, int16 player_index, int16 side_index)
  {
    if (live)
      live->tell(player_name(player_index) + " starts recharging at side " + number(side_index) + " (panel class " +
                 number(panel_class) + ")");
    passing<&script_hook_listener::recharge_started>::on(panel_class, player_index, side_index);
  }
  static void recharge_stopped(int16 panel_class, int16 player_index, int16 side_index)
  {
    if (live)
      live->tell(player_name(player_index) + " stops recharging at side " + number(side_index) + ", energy " +
                 number(player_energy(player_index)) + ", oxygen " +
                 number(player_index >= 0 && player_index < dynamic_world->player_count
                            ? player_data_at(size_t(player_index))->suit_oxygen
                            : 0));
    passing<&script_hook_listener::recharge_stopped>::on(panel_class, player_index, side_index);
  }
  static void pattern_buffer_used(int16 permutation)
  {
    if (live) {
      live->save_point_used = true;
      live->tell("save point " + number(permutation) + " used");
    }
    passing<&script_hook_listener::pattern_buffer_used>::on(permutation);
  }
  static void terminal_entered(int16 terminal_id)
  {
    if (live)
      live->tell("terminal " + number(terminal_id) + " opened");
    passing<&script_hook_listener::terminal_entered>::on(terminal_id);
  }
  static void terminal_exited(int16 terminal_id)
  {
    if (live)
      live->tell("terminal " + number(terminal_id) + " closed");
    passing<&script_hook_listener::terminal_exited>::on(terminal_id);
  }
  static void item_gained(int16 item_type, int16 player_index)
  {
    if (live)
      live->tell(player_name(player_index) + " takes an item of type " + number(item_type));
    passing<&script_hook_listener::item_gained>::on(item_type, player_index);
  }

  static const script_hook_listener listener;
};

const script_hook_listener hook_events::listener = [] {
  script_hook_listener l = {};
  l.light_activated = &passing<&script_hook_listener::light_activated>::on;
  l.platform_activated = &passing<&script_hook_listener::platform_activated>::on;
  l.player_revived = &player_revived;
  l.player_killed = &player_killed;
  l.monster_killed = &monster_killed;
  l.player_damaged = &player_damaged;
  l.recharge_started = &recharge_started;
  l.recharge_stopped = &recharge_stopped;
  l.tag_switch_used = &tag_switch_used;
  l.light_switch_used = &light_switch_used;
  l.platform_switch_used = &platform_switch_used;
  l.terminal_entered = &terminal_entered;
  l.terminal_exited = &terminal_exited;
  l.pattern_buffer_used = &pattern_buffer_used;
  l.item_gained = &item_gained;
  l.item_created = &passing<&script_hook_listener::item_created>::on;
  l.projectile_detonated = &passing<&script_hook_listener::projectile_detonated>::on;
  l.world_ticked = &passing<&script_hook_listener::world_ticked>::on;
  l.level_entered = &passing<&script_hook_listener::level_entered>::on;
  l.level_leaving = &passing<&script_hook_listener::level_leaving>::on;
  l.level_cleaned_up = &passing<&script_hook_listener::level_cleaned_up>::on;
  return l;
}();

world_events::world_events()
{
  vassert_msg(!live, "one world_events at a time");
  live = this;
  kept_listener = set_script_hook_listener(&hook_events::listener);
  kept_requests = get_game_flow_requests();
  static const game_flow_requests requests = {request_state, set_destination, advance_level};
  set_game_flow_requests(&requests);
}

world_events::~world_events()
{
  set_script_hook_listener(kept_listener);
  set_game_flow_requests(kept_requests);
  live = nullptr;
}

std::vector<std::string> world_events::take()
{
  std::vector<std::string> taken;
  taken.swap(pending);
  return taken;
}

bool world_events::take_save_point_use()
{
  const bool used = save_point_used;
  save_point_used = false;
  return used;
}

void world_events::request_state(int16 new_state)
{
  if (!live)
    return;
  switch (new_state) {
  case _change_level:
    live->end = level_left;
    break;
  case _showing_epilogue:
    live->end = game_won;
    live->tell("the game is won");
    break;
  case _revert_game:
    // The shell would start the game again; here the dead player's game
    // goes on.  Told once.
    if (!live->revert_told)
      live->tell("the game is to start again");
    live->revert_told = true;
    break;
  case _returning_to_menu:
  case _switch_demo:
  case _quitting:
    live->end = game_over;
    live->tell("the game is over");
    break;
  default:
    break;
  }
  if (live->kept_requests)
    live->kept_requests->request_game_state(new_state);
}

void world_events::set_destination(int16 level_number)
{
  if (!live)
    return;
  live->destination = level_number;
  if (live->kept_requests)
    live->kept_requests->set_change_level_destination(level_number);
}

bool world_events::advance_level()
{
  if (!live)
    return false;
  const bool leaving = live->end == level_left;
  if (live->kept_requests)
    return live->kept_requests->advance_to_pending_level();
  return leaving;
}

} // namespace trace
