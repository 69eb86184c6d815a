/*
 * Turns a player's HUD inventory to a screen by rewriting bits of the player's record, and marks
 * it for redrawing. The switch and the mark are separate steps which the later functions combine;
 * the two that end in services() also pass the change on after the record is up to date.
 */
#include "inventory_screens.h"

#include "csalerts.h"
#include "items.h"
#include "player.h"
#include "world_services.h"

void switch_inventory_screen(int16 player_index, int16 screen)
{
  vassert(screen >= 0 && screen <= _score_screen);
  player_data* player = player_data_at(size_t(player_index));
  // Clears the three screen bits before setting the new ones, so the redraw mark and other flags
  // survive.
  player->interface_flags = uint16((player->interface_flags & ~INVENTORY_SCREEN_MASK) | uint16(screen));
  player->interface_decay = INVENTORY_SCREEN_TIMER;
}

void mark_inventory_dirty(player_data* player)
{
  player->interface_flags = uint16(player->interface_flags | INVENTORY_DIRTY_BIT);
}

void turn_inventory_to_item(int16 player_index, int16 item_type)
{
  player_data* player = player_data_at(size_t(player_index));
  if (item_type != NONE) {
    const int16 kind = item_type_kind(item_type);
    const int16 screen = int16(player->interface_flags & INVENTORY_SCREEN_MASK);
    // An unknown type has kind NONE and fails the range test. A screen already showing the kind is
    // not switched again, so its timer is not restarted.
    if (kind >= 0 && kind < NUMBER_OF_ITEM_TYPES && kind != _powerup && kind != screen)
      switch_inventory_screen(player_index, kind);
  }
  mark_inventory_dirty(player);
}

void inventory_changed_by_item(int16 player_index, int16 item_type)
{
  turn_inventory_to_item(player_index, item_type);
  services().inventory_item_changed(player_index, item_type);
}

void show_inventory_screen(int16 player_index, int16 screen)
{
  switch_inventory_screen(player_index, screen);
  mark_inventory_dirty(player_data_at(size_t(player_index)));
}

void set_player_inventory_screen(int16 player_index, int16 screen)
{
  show_inventory_screen(player_index, screen);
  services().force_inventory_screen(player_index, screen);
}
