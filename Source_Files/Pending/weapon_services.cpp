// Stand-ins for the players' weapons.
#include "weapons.h"

#include "standin_hooks.h"

// Stands in for the weapons hearing of a new item.
void weapons_on_item_gained(int16 player_index, int16 item_type)
{
  report_standin_call("weapons_on_item_gained", {player_index, item_type});
}

// Stands in for a tick of the player's weapons.
void update_player_weapons(int16 player_index, uint32 action_flags)
{
  report_standin_call("update_player_weapons", {player_index, int32(action_flags)});
}

// Stands in for firing the charged triggers.
void discharge_charged_weapons(int16 player_index)
{
  report_standin_call("discharge_charged_weapons", {player_index});
}

// Stands in for choosing another weapon.
void select_next_best_weapon(int16 player_index) { report_standin_call("select_next_best_weapon", {player_index}); }

// Stands in for the pose of the weapon in hand: pose in the low byte of the
// answer, firing level above it; 0 (fists at rest) unless a test says.
void player_weapon_pose(int16 player_index, int16* weapon_pose, int16* firing_level)
{
  const int32 answer = report_standin_call("player_weapon_pose", {player_index}, 0);
  *weapon_pose = int16(answer & 0xFF);
  *firing_level = int16(answer >> 8);
}
