// Weapons: their definitions, the players' weapon states and the
// configuration of shell casings and weapon order.
#ifndef CORVANE_WEAPONS_H
#define CORVANE_WEAPONS_H

#include <cstddef>

#include "cstypes.h"

class XML_ElementParser;

const size_t SIZEOF_weapon_definition = 134;
const size_t SIZEOF_player_weapon_data = 472;

// The players' weapon records, once at start.
void allocate_player_weapons();
// At level entry.
void prepare_weapons_for_level();

// The number of weapon types in the table.
int16 get_number_of_weapon_types();

// Count stored definitions into the first entries of the table.
const uint8* unpack_weapon_definition(const uint8* Stream, size_t Count);
// Count stored weapon states, one per player, into the players' records.
const uint8* unpack_player_weapon_data(const uint8* Stream, size_t Count);

// The "weapons" element for the configuration tree.
XML_ElementParser* weapons_parser_tree();

#endif
