// Cheat keywords.
#ifndef CORVANE_CHEATS_H
#define CORVANE_CHEATS_H

class XML_ElementParser;

// The "cheats" element for the configuration tree.
XML_ElementParser* get_cheats_parser();

// Declared ahead of its module.
#include "cstypes.h"
extern bool cheats_enabled;
int16 match_cheat_keyword(int key);
void handle_cheat(int16 code);

#endif
