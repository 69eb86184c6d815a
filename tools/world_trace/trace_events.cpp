// The events of a scripted game, from the script hooks and the game flow.
#include "trace_events.h"

#include "csalerts.h"
#include "game_states.h"
#include "map.h"
#include "monsters.h"
#include "player.h"
#include "trace_program.h"

namespace trace {

namespace {

// The hooks are plain functions with no object to go with them, so the static heard_ methods find
// theirs here. While it is null they do nothing.
world_events* live = nullptr;

std::string number(int32 n) { return std::to_string(n); }

// "player 0", or "the world" for NONE.
std::string player_name(int32 player_index)
{
  return player_index == NONE ? std::string("the world") : "player " + number(player_index);
}

// An index outside the players of the game, NONE included, gives 0 without a lookup.
int16 player_energy(int32 player_index)
{
  if (player_index < 0 || player_index >= dynamic_world->player_count)
    return 0;
  return player_data_at(size_t(player_index))->suit_energy;
}

// An empty slot has no type to tell and gives just its number. Type 0 is a player's body in the
// world, so it is named as that player: "player 1" and not "monster 5 (type 0)".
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
  // Set before the hooks go in, so that an event arriving at once finds its object. The destructor
  // goes the other way round and takes the hooks out before clearing it.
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
  // The swap leaves pending empty, so an event is handed out once and the next call starts with
  // what came after this one.
  taken.swap(pending);
  return taken;
}

bool world_events::take_save_point_use()
{
  // Reading the flag also clears it: several uses between two calls count as one.
  const bool used = save_point_used;
  save_point_used = false;
  return used;
}

// The aggressor's player index is left unnamed because the monster index is enough: monster_name
// turns a player's body into the player's name. Energy is read as the hook comes, giving a line
// such as "player 0 hurt 20 by monster 3 (type 8) (damage type 2), energy 130".
void world_events::heard_player_damaged(int16 player_index, int16, int16 aggressor_monster_index, int16 damage_type,
                                        int16 damage_amount, int16)
{
  // A hit that takes nothing off is not told.
  if (!live || damage_amount == 0)
    return;
  const std::string by =
      aggressor_monster_index == NONE ? std::string("the world") : monster_name(aggressor_monster_index);
  live->tell(player_name(player_index) + " hurt " + number(damage_amount) + " by " + by + " (damage type " +
             number(damage_type) + "), energy " + number(player_energy(player_index)));
}

// The hooks name a killer only when it is a player.
void world_events::heard_player_killed(int16 player_index, int16 aggressor_player_index, int16, int16)
{
  if (live)
    live->tell(player_name(player_index) + " killed" +
               (aggressor_player_index == NONE ? "" : " by " + player_name(aggressor_player_index)));
}

void world_events::heard_monster_killed(int16 monster_index, int16 aggressor_player_index, int16)
{
  if (!live)
    return;
  const monster_data* monster = monster_slot_at(monster_index);
  const int16 object = monster ? monster->object_index : int16(NONE);
  // The insert fails when this pair is already there, so a second hook for the same death adds no
  // line. Monster 3 with object 40 is told once; if slot 3 later holds a monster with object 52,
  // that is a new pair and its death is told too.
  if (!live->killed.insert({monster_index, object}).second)
    return;
  live->tell(monster_name(monster_index) + " killed" +
             (aggressor_player_index == NONE ? "" : " by " + player_name(aggressor_player_index)));
}

void world_events::heard_player_revived(int16 player_index)
{
  if (live)
    live->tell(player_name(player_index) + " revived");
}

void world_events::heard_light_switch_used(int16 light_index, int16 player_index)
{
  if (live)
    live->tell(player_name(player_index) + " uses the light switch of light " + number(light_index));
}

void world_events::heard_platform_switch_used(int16 polygon_index, int16 player_index)
{
  if (live)
    live->tell(player_name(player_index) + " uses the platform switch of polygon " + number(polygon_index));
}

void world_events::heard_tag_switch_used(int16 tag, int16 player_index)
{
  if (live)
    live->tell(player_name(player_index) + " uses the tag switch of tag " + number(tag));
}

void world_events::heard_recharge_started(int16 panel_class, int16 player_index, int16 side_index)
{
  if (live)
    live->tell(player_name(player_index) + " starts recharging at side " + number(side_index) + " (panel class " +
               number(panel_class) + ")");
}

// The levels told are those the player holds when the hook comes. Oxygen is guarded in the same
// way as player_energy guards energy, with 0 for an index outside the game.
void world_events::heard_recharge_stopped(int16, int16 player_index, int16 side_index)
{
  if (live)
    live->tell(player_name(player_index) + " stops recharging at side " + number(side_index) + ", energy " +
               number(player_energy(player_index)) + ", oxygen " +
               number(player_index >= 0 && player_index < dynamic_world->player_count
                          ? player_data_at(size_t(player_index))->suit_oxygen
                          : 0));
}

void world_events::heard_pattern_buffer_used(int16 permutation)
{
  if (!live)
    return;
  // Besides its line of text the use sets a flag, so a caller can act on it through
  // take_save_point_use without searching the events.
  live->save_point_used = true;
  live->tell("save point " + number(permutation) + " used");
}

void world_events::heard_terminal_entered(int16 terminal_id)
{
  if (live)
    live->tell("terminal " + number(terminal_id) + " opened");
}

void world_events::heard_terminal_exited(int16 terminal_id)
{
  if (live)
    live->tell("terminal " + number(terminal_id) + " closed");
}

void world_events::heard_item_gained(int16 item_type, int16 player_index)
{
  if (live)
    live->tell(player_name(player_index) + " takes an item of type " + number(item_type));
}

// Turns the world's requests into an ending. A later request overwrites an earlier one, so a
// change of level followed by the epilogue ends as game_won. States not listed leave the ending as
// it was.
void world_events::heard_state_request(int16 new_state)
{
  if (!live)
    return;
  switch (new_state) {
  case _change_level:
    // No line is told here; the caller learns of it from ending and next_level.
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
    // Stays set for the life of the object, and the ending is not touched, so ending still answers
    // still_playing if nothing else was requested.
    live->revert_told = true;
    break;
  // All three take the player out of the game, and the trace does not tell them apart.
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

// Just the number is noted. The level counts as left when the change of level is requested, so the
// two calls may come in either order.
void world_events::heard_destination(int16 level_number)
{
  if (live)
    live->destination = level_number;
}

// False as well when no world_events lives.
bool world_events::leaving_level() { return live && live->end == level_left; }

} // namespace trace
