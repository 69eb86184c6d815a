// Stand-ins for the script's interpreter and its event traps.
#include "script_interpreter.h"
#include "script_state.h"
#include "standin_hooks.h"

namespace {
void raised(const char* name, int16 value) { report_standin_call(name, {value}); }
} // namespace

bool standin_script_loaded = false;
ActionQueues* standin_script_action_queues = nullptr;

// Stands in for arming the script's light_activated trap.
void raise_light_activated_event(int16) {}

// Stands in for arming the script's platform_activated trap.
void raise_platform_activated_event(int16) {}

// Stand in for arming the traps of panels and items.
void raise_tag_switch_event(int16 tag) { raised("raise_tag_switch_event", tag); }
void raise_light_switch_event(int16 light_index) { raised("raise_light_switch_event", light_index); }
void raise_platform_switch_event(int16 polygon_index) { raised("raise_platform_switch_event", polygon_index); }
void raise_terminal_enter_event(int16 terminal_id) { raised("raise_terminal_enter_event", terminal_id); }
void raise_terminal_exit_event(int16 terminal_id) { raised("raise_terminal_exit_event", terminal_id); }
void raise_pattern_buffer_event(int16 permutation) { raised("raise_pattern_buffer_event", permutation); }
void raise_got_item_event(int16 item_type) { raised("raise_got_item_event", item_type); }

// Stands in for the script language's name tables: there is no language yet.
void fill_script_name_tables() {}

// Stands in for the compiled script: none unless a test loads one.
bool script_has_instructions() { return standin_script_loaded; }
void run_script_tick() { report_standin_call("run_script_tick", {}); }
void run_script_level_events(bool restoring) { report_standin_call("run_script_level_events", {restoring}); }
ActionQueues* get_script_action_queues() { return standin_script_action_queues; }

// Stand in for the interpreter's side of the script state: no script is
// ever compiled, the handlers are not kept.
int load_script_text(const char*, size_t) { return 0; }
float get_script_variable(int32) { return 0.0f; }
void set_script_handler(int32, script_instruction_handler) {}
bool script_exclusive_run() { return false; }
int32 script_instruction_pointer() { return 0; }
void set_script_instruction_pointer(int32) {}
