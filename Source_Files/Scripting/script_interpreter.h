// The level script's interpreter and its event traps.
#ifndef CORVANE_SCRIPT_INTERPRETER_H
#define CORVANE_SCRIPT_INTERPRETER_H

#include "cstypes.h"

class ActionQueues;

// Fills the script language's name tables, once at start.
void fill_script_name_tables();
// True while a compiled script is loaded.
bool script_has_instructions();
// One tick of the script and its event traps.
void run_script_tick();
// At level entry: the load trap, then (unless a saved game is resumed) the
// init trap; the idle trap is armed.
void run_script_level_events(bool restoring);
// The queues through which a script controls players, or null; a flag there
// replaces the player's real flag for the tick.
ActionQueues* get_script_action_queues();
// Empties them, when the world's own queues are emptied.
void empty_script_action_queues();

// Arm the traps light_activated and platform_activated.
void raise_light_activated_event(int16 light_index);
void raise_platform_activated_event(int16 polygon_index);

// Arm the traps of the control panels and of items given to players.
void raise_tag_switch_event(int16 tag);
void raise_light_switch_event(int16 light_index);
void raise_platform_switch_event(int16 polygon_index);
void raise_terminal_enter_event(int16 terminal_id);
void raise_terminal_exit_event(int16 terminal_id);
void raise_pattern_buffer_event(int16 permutation);
void raise_got_item_event(int16 item_type);

#endif
