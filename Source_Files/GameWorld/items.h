// Items: their definitions, item objects lying in the world, giving items to
// players and picking them up, the inventory lists of the HUD, the per-tick
// item animation and the revealing of hidden items.
#ifndef CORVANE_ITEMS_H
#define CORVANE_ITEMS_H

#include <cstddef>

#include "map.h"

class XML_ElementParser;
struct object_location;

// Item kinds; 4 has an inventory heading but no items, and 6 heads the
// network statistics.
enum {
  _weapon,
  _ammunition,
  _powerup,
  _item,
  _weapon_powerup,
  _ball,
  _network_statistics,
  NUMBER_OF_ITEM_KINDS // also the inventory screens
};

// Item types.
enum {
  _item_knife,
  _item_magnum,
  _item_magnum_magazine,
  _item_plasma_pistol,
  _item_plasma_magazine,
  _item_assault_rifle,
  _item_assault_rifle_magazine,
  _item_assault_grenade_magazine,
  _item_missile_launcher,
  _item_missile_launcher_magazine,
  _item_invisibility_powerup, // 10
  _item_invincibility_powerup,
  _item_infravision_powerup,
  _item_alien_weapon,
  _item_alien_weapon_magazine,
  _item_flamethrower,
  _item_flamethrower_canister,
  _item_extravision_powerup,
  _item_oxygen_powerup,
  _item_energy_powerup,
  _item_double_energy_powerup, // 20
  _item_triple_energy_powerup,
  _item_shotgun,
  _item_shotgun_magazine,
  _item_qeth_door_key,
  _item_uplink_chip,
  _item_light_blue_ball, // 26: the first ball, colour 0
  _item_red_ball,
  _item_violet_ball,
  _item_yellow_ball,
  _item_brown_ball,
  _item_orange_ball,
  _item_blue_ball,
  _item_green_ball,
  _item_smg,
  _item_smg_ammo,
  NUMBER_OF_DEFINED_ITEMS // 36
};

const int NUMBER_OF_BALL_COLORS = 8;
// The first ball; a ball's colour is its type less this.
const int16 BALL_ITEM_BASE = _item_light_blue_ball;

// Invalid-environment bits beyond the level's environment flags.
const uint16 _environment_network = 0x4000;        // only in network games
const uint16 _environment_single_player = 0x2000;  // never in network games

// A map object's flag that keeps an item out of games of one player: it is
// made inert and hidden.
const uint16 _object_location_network_only = 0x0020;

struct item_definition {
  int16 item_kind;
  int16 singular_name_id; // string set 150, NONE for none
  int16 plural_name_id;
  shape_ref base_shape;
  int16 maximum_count_per_player;
  uint16 invalid_environments;
};

// ---- Definitions ----

// Null for a type outside the table.
item_definition* item_definition_at(int16 type);
// NONE for a type outside the table.
int16 item_type_kind(int16 type);
shape_ref item_shape(int16 type);
// Whether the level's environment flags allow the item; false outside the
// table.
bool item_allowed_in_environment(int16 type);

// ---- Items in the world ----

// An item object at the location; NONE when none is made.
int16 new_item(const object_location& location, int16 type);
// The items' shape animation, once per world tick.
void animate_items();
// Shows the hidden items reachable from the polygon without crossing a zone
// border.
void trigger_nearby_items(int16 polygon_index);
// Whether an item object of kind _item still lies in the world.
bool any_key_items_left();
// Asks for (or releases) the items' shapes collection.
void mark_item_collections(bool load);

// ---- Players' inventories ----

// True when the player took the item.
bool give_item_to_player(int16 player_index, int16 type);
// The pick-up step of the players' update: everything within reach.
void swipe_nearby_items(int16 player_index);
// The colour (0..7) of the ball the player carries, or NONE.
int16 carried_ball_color(int16 player_index);
// Takes one item of the type from the player; true when the player had one.
bool try_and_subtract_player_item(int16 player_index, int16 item_type);

// For item types 1 to 35 in order that the player carries and that are of
// the kind: their types and counts, at most `count` of them; returns how many
// were written.
size_t list_player_items_of_kind(int16 player_index, int16 kind, int16* types, int16* counts, size_t count);
// The carried types 1..35 plus the number of kinds among them.
int16 count_inventory_lines(int16 player_index);

// The item's name (or the text for an unknown type) into buffer, which holds
// at least SHARED_TEXT_BUFFER_SIZE bytes.
char* item_display_name(char* buffer, int16 type, bool plural);
// The inventory heading of the kind (string set 151), likewise.
char* inventory_header_text(char* buffer, int16 kind);

// The items module's start-up call; there is nothing to prepare.
void initialize_items();

// Fills count 16-bit entries with the byte pattern (0xFF gives NONE).
void fill_short_array(int16* array, uint8 byte, size_t count);

// The "items" element for the configuration tree.
XML_ElementParser* items_parser_tree();

#endif
