// Items: their definitions, pick-up and the players' inventories.
#ifndef CORVANE_ITEMS_H
#define CORVANE_ITEMS_H

#include "cstypes.h"

class XML_ElementParser;

// Item types 0..35 have definitions.
const int NUMBER_OF_DEFINED_ITEMS = 36;

// Takes one item of the type from the player; true when the player had one.
bool try_and_subtract_player_item(int16 player_index, int16 item_type);

// Once per world tick: the item objects' animation.
void animate_items();
// Hidden items in reach of the polygon appear.
void trigger_nearby_items(int16 polygon_index);
// Whether an item of the key kind still lies in the map.
bool any_key_items_left();

// The "items" element for the configuration tree.
XML_ElementParser* items_parser_tree();

#endif
