// Stand-ins for the control panels.
#include "devices.h"

#include "standin_hooks.h"

// Stands in for the panels' start of a level until the panels are built.
void initialize_control_panels() { report_standin_call("initialize_control_panels", {}); }

// Stands in for the switches following the light or platform they control.
void update_panels_for_target(int16, int16, bool) {}

// Stands in for the action key: nothing is aimed at.
void update_action_key(int16 player_index, bool pressed)
{
  report_standin_call("update_action_key", {player_index, pressed});
}
