// The level script's interpreter and its event traps.
#ifndef CORVANE_SCRIPT_INTERPRETER_H
#define CORVANE_SCRIPT_INTERPRETER_H

#include "cstypes.h"

// Arm the traps light_activated and platform_activated.
void raise_light_activated_event(int16 light_index);
void raise_platform_activated_event(int16 polygon_index);

// Arm the traps of the control panels and of items given to players.
void raise_tag_switch_event(int16 tag);
void raise_light_switch_event(int16 light_index);
void raise_platform_switch_event(int16 polygon_index);
void raise_terminal_enter_event(int16 terminal_id);
void raise_pattern_buffer_event(int16 permutation);
void raise_got_item_event(int16 item_type);

#endif
