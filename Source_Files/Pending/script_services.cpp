// Stand-ins for the level scripts, the script's action queues and cameras,
// and its movies and end screens.
#include "XML_LevelScript.h"
#include "script_interpreter.h"
#include "script_state.h"
#include "standin_hooks.h"

ActionQueues* standin_script_action_queues = nullptr;

// Stands in for the script's action queues: none unless a test sets them.
ActionQueues* get_script_action_queues() { return standin_script_action_queues; }
// Stand in for the script's cameras and paths: none drives the view, none
// is kept.
bool advance_script_camera() { return false; }
void discard_script_cameras() {}
void clear_script_camera_active() {}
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
