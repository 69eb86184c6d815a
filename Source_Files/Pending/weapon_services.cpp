// Stand-ins for the players' weapons.
#include "weapons.h"

#include "standin_hooks.h"


// Stands in for the shell casings' motion until the weapons in hand are built.
void move_shell_casings(int16) {}

// Stands in for throwing a shell casing until the weapons in hand are built.
void throw_shell_casing(int16 player_index, int16 which_trigger)
{
  report_standin_call("throw_shell_casing", {player_index, which_trigger});
}

// Stands in for the pose of the weapon in hand: pose in the low byte of the
// answer, firing level above it; 0 (fists at rest) unless a test says.
void player_weapon_pose(int16 player_index, int16* weapon_pose, int16* firing_level)
{
  const int32 answer = report_standin_call("player_weapon_pose", {player_index}, 0);
  *weapon_pose = int16(answer & 0xFF);
  *firing_level = int16(answer >> 8);
}
