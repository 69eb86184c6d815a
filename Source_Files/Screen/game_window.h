// The game window and the interface's configuration.
#ifndef CORVANE_GAME_WINDOW_H
#define CORVANE_GAME_WINDOW_H

#include "cstypes.h"

class XML_ElementParser;

// Marks the player's inventory display for redrawing; unless the item type
// is NONE or a powerup, the display turns to the item's kind.
void inventory_item_changed(int16 player_index, int16 item_type);
// Mark the viewed player's energy and oxygen bars for redrawing.
void flag_energy_redraw();
void flag_oxygen_redraw();

// The "interface" element for the configuration tree.
XML_ElementParser* interface_parser_tree();

#endif
