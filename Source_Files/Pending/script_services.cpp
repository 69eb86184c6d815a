// Stand-ins for the level scripts and the script's event traps.
#include "XML_LevelScript.h"
#include "script_interpreter.h"

#include "standin_hooks.h"

// Stands in for arming the script's light_activated trap.
void raise_light_activated_event(int16) {}

// Stands in for arming the script's platform_activated trap.
void raise_platform_activated_event(int16) {}

// Stand in for the map files' level scripts until level scripting is built:
// nothing runs, the calls are reported.
void run_map_script(FileSpecifier&) { report_standin_call("run_map_script", {}); }
void run_restore_level_scripts() { report_standin_call("run_restore_level_scripts", {}); }
void start_level_scripts(int16 level_index) { report_standin_call("start_level_scripts", {level_index}); }
