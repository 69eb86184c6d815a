// Cheat keywords: typed with Control held in a single-player game, when ZML
// switched them on, they give the local player items, energy, oxygen or
// powerups, switch game options, make the player jump or save the game.
#ifndef CORVANE_CHEATS_H
#define CORVANE_CHEATS_H

#include "cstypes.h"

class XML_ElementParser;

const int NUMBER_OF_CHEAT_KEYWORDS = 19;
// Characters a keyword and the typed-key buffer hold.
const int CHEAT_KEYWORD_LENGTH = 20;

struct keyword_data {
  int16 tag;                              // the action code
  char keyword[CHEAT_KEYWORD_LENGTH + 2]; // upper case, terminated
};

// Set only by the "cheats" element; false at start.
extern bool cheats_enabled;
// The most recently typed keys, oldest first, upper-cased, terminated.
extern char cheat_buffer[CHEAT_KEYWORD_LENGTH + 1];
extern keyword_data cheat_keyword_table[NUMBER_OF_CHEAT_KEYWORDS];

// Takes the key's low 8 bits into the buffer; the code of the keyword just
// completed (the buffer is then cleared), or -1.
int16 match_cheat_keyword(int key);
// Carries out the action of the code for the local player; codes without an
// action do nothing.
void handle_cheat(int16 code);

// Gives the local player the item count times; the world keeps to the
// item's maximum.
void give_items(int16 item_type, int16 count);
// A negative count of the item becomes 0; then one item when the count is
// below the limit.
void give_items_up_to(int16 item_type, int16 limit);

// The "cheats" element, with its "keyword" child, for the configuration tree.
XML_ElementParser* get_cheats_parser();

// Declared ahead of its module.
#include "cstypes.h"
extern bool cheats_enabled;
int16 match_cheat_keyword(int key);
void handle_cheat(int16 code);

#endif
