// Stand-ins for the level script's interpreter and its event traps.
#include "script_interpreter.h"
#include "standin_hooks.h"

bool standin_script_loaded = false;
ActionQueues* standin_script_action_queues = nullptr;

// Stands in for arming the script's light_activated trap.
void raise_light_activated_event(int16) {}

// Stands in for arming the script's platform_activated trap.
void raise_platform_activated_event(int16) {}

// Stands in for the script language's name tables: there is no language yet.
void fill_script_name_tables() {}

// Stands in for the compiled script: none unless a test loads one.
bool script_has_instructions() { return standin_script_loaded; }
void run_script_tick() { standin_step("run_script_tick"); }
void run_script_level_events(bool restoring) { standin_step("run_script_level_events", restoring); }
ActionQueues* get_script_action_queues() { return standin_script_action_queues; }
