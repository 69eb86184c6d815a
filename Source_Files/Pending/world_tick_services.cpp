// Stand-ins for the world tick's game rules and queues.
#include "solenari2.h"

#include "damage_definition.h"
#include "map.h"
#include "standin_hooks.h"

void (*standin_polygon_entered)(int16, int16, int16) = nullptr;

// Stands in for the polygon entry rules: no polygon acts yet.
void handle_polygon_entry(int16 old_polygon_index, int16 new_polygon_index, int16 player_index)
{
  if (standin_polygon_entered)
    standin_polygon_entered(old_polygon_index, new_polygon_index, player_index);
}

// Stands in for emptying the world's queues: there are none yet.
void reset_world_queues() { report_standin_call("reset_world_queues", {}); }

// Stands in for the damage amount: base plus a random part, scaled, halved
// or quartered on the easy levels for damage marked so.
int16 damage_amount(const damage_definition& damage)
{
  const int16 r = damage.random ? int16(int16(next_global_random()) % damage.random) : int16(0);
  const int16 sum = int16(damage.base + r);
  int16 amount = int16((int32(damage.scale) * sum) >> 16);
  if (damage.flags & _alien_damage) {
    if (dynamic_world->game_information.difficulty_level == 0)
      amount = int16(amount - (amount >> 1));
    else if (dynamic_world->game_information.difficulty_level == 1)
      amount = int16(amount - (amount >> 2));
  }
  return amount;
}

// Stands in for harmful floors: nobody is hurt.
void apply_polygon_damage(int16 polygon_index, int16 monster_index)
{
  report_standin_call("apply_polygon_damage", {polygon_index, monster_index});
}

// Stands in for the mission test: unfinished unless a test says.
int16 level_completion_state() { return int16(report_standin_call("level_completion_state", {}, _level_unfinished)); }

// Stands in for level entry until the world tick is built: entered unless a
// test says.
bool enter_level(bool restoring) { return report_standin_call("enter_level", {restoring}, true) != 0; }

// Stands in for level exit until the world tick is built.
void leave_level() { report_standin_call("leave_level", {}); }
