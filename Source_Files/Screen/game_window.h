// The game window and the interface's configuration.
#ifndef CORVANE_GAME_WINDOW_H
#define CORVANE_GAME_WINDOW_H

#include "cstypes.h"

class XML_ElementParser;

// The in-game interface, once at start.
void init_game_interface();
// Redraws the HUD parts marked for it, given the ticks that elapsed; -1
// redraws everything.
void update_hud(int16 ticks_elapsed);

// The "interface" element for the configuration tree.
XML_ElementParser* interface_parser_tree();

#endif
