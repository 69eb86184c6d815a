// The events of a scripted game, from the script hooks and the game flow.
#include "trace_events.h"

#include <cstring>

#include "csalerts.h"
#include "game_states.h"
#include "map.h"
#include "monsters.h"
#include "player.h"
#include "trace_program.h"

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

world_events::world_events()
{
  vassert_msg(!live, "one world_events at a time");
  live = this;
  program::hear_world_events();
}

world_events::~world_events()
{
  program::stop_hearing_world_events();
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

void world_events::heard_hook(const char* name, const int32* arguments, size_t count)
{
  if (live)
    live->hook(name, arguments, count);
}

void world_events::hook(const std::string& name, const int32* a, size_t count)
{
  auto argument = [a, count](size_t i) { return i < count ? a[i] : int32(NONE); };
  if (name == "script_hook_player_damaged") {
    // player, aggressor player, aggressor monster, type, amount, projectile
    const int32 amount = argument(4);
    if (amount == 0)
      return;
    std::string by = argument(2) == NONE ? std::string("the world") : monster_name(argument(2));
    tell(player_name(argument(0)) + " hurt " + number(amount) + " by " + by + " (damage type " +
         number(argument(3)) + "), energy " + number(player_energy(argument(0))));
  } else if (name == "script_hook_player_killed") {
    // The hooks name a killer only when it is a player.
    tell(player_name(argument(0)) + " killed" + (argument(1) == NONE ? "" : " by " + player_name(argument(1))));
  } else if (name == "script_hook_monster_killed") {
    const monster_data* monster = monster_slot_at(int16(argument(0)));
    const int16 object = monster ? monster->object_index : int16(NONE);
    if (!killed.insert({int16(argument(0)), object}).second)
      return;
    tell(monster_name(argument(0)) + " killed" + (argument(1) == NONE ? "" : " by " + player_name(argument(1))));
  } else if (name == "script_hook_player_revived") {
    tell(player_name(argument(0)) + " revived");
  } else if (name == "script_hook_light_switch_used") {
    tell(player_name(argument(1)) + " uses the light switch of light " + number(argument(0)));
  } else if (name == "script_hook_platform_switch_used") {
    tell(player_name(argument(1)) + " uses the platform switch of polygon " + number(argument(0)));
  } else if (name == "script_hook_tag_switch_used") {
    tell(player_name(argument(1)) + " uses the tag switch of tag " + number(argument(0)));
  } else if (name == "script_hook_recharge_started") {
    tell(player_name(argument(1)) + " starts recharging at side " + number(argument(2)) + " (panel class " +
         number(argument(0)) + ")");
  } else if (name == "script_hook_recharge_stopped") {
    tell(player_name(argument(1)) + " stops recharging at side " + number(argument(2)) + ", energy " +
         number(player_energy(argument(1))) + ", oxygen " +
         number(argument(1) >= 0 && argument(1) < dynamic_world->player_count
                    ? player_data_at(size_t(argument(1)))->suit_oxygen
                    : 0));
  } else if (name == "script_hook_pattern_buffer_used") {
    save_point_used = true;
    tell("save point " + number(argument(0)) + " used");
  } else if (name == "script_hook_terminal_entered") {
    tell("terminal " + number(argument(0)) + " opened");
  } else if (name == "script_hook_terminal_exited") {
    tell("terminal " + number(argument(0)) + " closed");
  } else if (name == "script_hook_item_gained") {
    tell(player_name(argument(1)) + " takes an item of type " + number(argument(0)));
  }
}

void world_events::heard_state_request(int16 new_state)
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
}

void world_events::heard_destination(int16 level_number)
{
  if (live)
    live->destination = level_number;
}

bool world_events::leaving_level() { return live && live->end == level_left; }

} // namespace trace
