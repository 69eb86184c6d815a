// Which inventory screen each player's HUD shows, and whether it is to be
// redrawn: bits of the player's record, set here by the world and read (and
// the redraw mark cleared) by the HUD.
#ifndef CORVANE_INVENTORY_SCREENS_H
#define CORVANE_INVENTORY_SCREENS_H

#include "cstypes.h"

struct player_data;

// Inventory screens: the item kinds 0 to 5, then the score screen.
const int16 NUMBER_OF_ITEM_TYPES = 6;
const int16 _score_screen = 6;
// The player's interface flags: the screen in bits 0-2, and the inventory to
// be redrawn.
const uint16 INVENTORY_SCREEN_MASK = 0x0007;
const uint16 INVENTORY_DIRTY_BIT = 0x0010;
// Ticks the inventory-screen timer starts from at each switch.
const int16 INVENTORY_SCREEN_TIMER = 150;

// Sets the player's inventory screen (0..6) and its timer.
void switch_inventory_screen(int16 player_index, int16 screen);
void mark_inventory_dirty(player_data* player);

// The player's inventory changed (item type, or NONE): unless the item is
// NONE or a powerup, the screen turns to the item's kind; the inventory is
// marked.
void turn_inventory_to_item(int16 player_index, int16 item_type);
// Sets the player's inventory screen and marks it.
void show_inventory_screen(int16 player_index, int16 screen);
// The same from the world, which then tells the HUD.
void inventory_changed_by_item(int16 player_index, int16 item_type);
void set_player_inventory_screen(int16 player_index, int16 screen);

#endif
