// Control panels: switches, terminals, rechargers and pattern buffers on the
// map's sides, and the switches that follow the lights and platforms they
// control.
#ifndef CORVANE_DEVICES_H
#define CORVANE_DEVICES_H

#include "cstypes.h"

class XML_ElementParser;

// Panel classes that follow what they control.
enum { _panel_is_light_switch = 4, _panel_is_platform_switch = 5 };

// At the start of a level: every panel's state and texture follow what it
// controls.
void initialize_control_panels();

// Sets every panel of the class whose permutation is the target to the state.
void update_panels_for_target(int16 panel_class, int16 target, bool active);

// The player's action key: the panel or platform it aims at is used.
void update_action_key(int16 player_index, bool pressed);

// The "control_panels" element for the configuration tree.
XML_ElementParser* control_panels_parser_tree();

#endif
