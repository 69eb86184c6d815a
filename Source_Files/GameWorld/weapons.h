// Weapons: their definitions, the players' weapon states and the
// configuration of shell casings and weapon order.
#ifndef CORVANE_WEAPONS_H
#define CORVANE_WEAPONS_H

#include <cstddef>

#include "cstypes.h"

class XML_ElementParser;

const size_t SIZEOF_weapon_definition = 134;
const size_t SIZEOF_player_weapon_data = 472;

// Every weapon of the player put back to its start; the weapon light is the
// player "light" setting again.
void reset_player_weapons(int16 player_index);
// An item was added to the player's inventory.
void weapons_on_item_gained(int16 player_index, int16 item_type);
// Asks for (or releases) the weapons' shapes collections and those of their
// projectiles.
void mark_weapon_collections(bool load);
// One tick of the player's weapons from the flags (0 for a dead player).
void update_player_weapons(int16 player_index, uint32 action_flags);
// Fires every charged trigger.
void discharge_charged_weapons(int16 player_index);
// What the torso shows: the weapon pose 0..11 and the firing level 0..2.
void player_weapon_pose(int16 player_index, int16* weapon_pose, int16* firing_level);
// The players' weapon records, once at start.
void allocate_player_weapons();
// At level entry.
void prepare_weapons_for_level();

// The number of weapon types in the table.
int16 get_number_of_weapon_types();

// Count stored definitions into the first entries of the table, or the
// first Count entries packed.
const uint8* unpack_weapon_definition(const uint8* Stream, size_t Count);
uint8* pack_weapon_definition(uint8* Stream, size_t Count);
// Whether Count stored definitions may replace the first entries of the
// table (no more than it holds, every one sound: ammunition and item types,
// projectiles, sounds and collections in range); nothing is copied.  On a
// refusal *bad_type (when given) is the first bad entry, or -1 for a bad
// count, and *reason (when given) says what is wrong with it.
bool weapon_definitions_are_valid(const uint8* Stream, size_t Count, int16* bad_type = nullptr,
                                  const char** reason = nullptr);
// Count stored weapon states, one per player, into the players' records,
// or the first Count players' states packed.
const uint8* unpack_player_weapon_data(const uint8* Stream, size_t Count);
uint8* pack_player_weapon_data(uint8* Stream, size_t Count);

// The "weapons" element for the configuration tree.
XML_ElementParser* weapons_parser_tree();

#endif
