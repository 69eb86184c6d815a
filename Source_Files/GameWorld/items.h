// Items: their definitions, pick-up and the players' inventories.
#ifndef CORVANE_ITEMS_H
#define CORVANE_ITEMS_H

#include "cstypes.h"

class XML_ElementParser;
struct object_location;

// Item types 0..35 have definitions.
const int NUMBER_OF_DEFINED_ITEMS = 36;

// Item types the players' and the monsters' modules name.
enum {
  _item_knife = 0,
  _item_magnum = 1,
  _item_magnum_magazine = 2,
  _item_plasma_magazine = 4,
  _item_assault_rifle_magazine = 6,
  _item_assault_grenade_magazine = 7,
  _item_invisibility_powerup = 10,
  _item_invincibility_powerup = 11,
  _item_infravision_powerup = 12,
  _item_alien_weapon = 13,
  _item_extravision_powerup = 17,
  _item_oxygen_powerup = 18,
  _item_energy_powerup = 19,
  _item_double_energy_powerup = 20,
  _item_triple_energy_powerup = 21,
  // The eight balls, one per colour.
  BALL_ITEM_BASE = 26,
  LAST_BALL_ITEM = 33
};

// Item kinds.
enum { _weapon, _ammunition, _powerup, _item, _weapon_powerup, _ball };

// The kind of an item type; NONE for a type outside the table.
int16 item_type_kind(int16 item_type);
// The colour (0..7) of the ball the player carries, NONE for none.
int16 carried_ball_color(int16 player_index);
// The pick-up step of the players' update: items within reach are taken.
void swipe_nearby_items(int16 player_index);
// An item object of the type at the location; its index, or NONE.
int16 new_item(const object_location& location, int16 item_type);
// Asks for (or releases) the items' shapes collection.
void mark_item_collections(bool load);

// Takes one item of the type from the player; true when the player had one.
bool try_and_subtract_player_item(int16 player_index, int16 item_type);

// The "items" element for the configuration tree.
XML_ElementParser* items_parser_tree();

#endif
