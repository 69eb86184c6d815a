// Stand-ins for the players' weapons.
#include "standin_hooks.h"
#include "weapons.h"

// Stands in for the weapons' reaction to a new item: nothing is readied.
void weapons_on_item_gained(int16 player_index, int16 item_type)
{
  if (standin_service_called)
    standin_service_called("weapons_on_item_gained", player_index, item_type);
}
