// Stand-ins for the level scripts, the script's interpreter, its event traps
// and its movies and end screens.
#include "XML_LevelScript.h"
#include "script_interpreter.h"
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
// Stands in for the script's camera paths: none drives the view.
bool advance_script_camera() { return false; }
// Stand in for the map files' level scripts until level scripting is built:
// nothing runs, the calls are reported.
void run_map_script(FileSpecifier&) { report_standin_call("run_map_script", {}); }
void run_restore_level_scripts() { report_standin_call("run_restore_level_scripts", {}); }
void start_level_scripts(int16 level_index) { report_standin_call("start_level_scripts", {level_index}); }

// Stand in for the level script's movies and end screens: none.
void select_level_movie(int16 level) { standin_says("select_level_movie", {level}); }
void select_end_screens(int16* first_picture, int16* count)
{
  *first_picture = 0;
  *count = int16(report_standin_call("select_end_screens", {}, 0));
}

FileSpecifier* (*standin_next_song)() = nullptr;

// Stands in for the level playlist: empty unless a test fills it.
FileSpecifier* next_song_in_playlist() { return standin_next_song ? standin_next_song() : nullptr; }
