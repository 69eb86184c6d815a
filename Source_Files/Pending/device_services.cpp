// Stand-ins for the control panels.
#include "devices.h"
#include "standin_hooks.h"

bool standin_repair_switch_untoggled = false;

// Stands in for the switches following the light or platform they control.
void update_panels_for_target(int16, int16, bool) {}

// Stands in for the panels' tick: none is in use.
void update_control_panels() { standin_step("update_control_panels"); }

// Stands in for the repair switches' search.
bool untoggled_repair_switch_exists() { return standin_repair_switch_untoggled; }
