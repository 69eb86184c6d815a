// Stand-ins for the items' module: kinds, the carried ball, pick-up, item
// objects and the items' collection.
#include "items.h"

#include "objects.h"
#include "player.h"
#include "shapes.h"
#include "standin_hooks.h"

namespace {
// The kinds of the 36 item types.
const int16 item_kinds[NUMBER_OF_DEFINED_ITEMS] = {
    _weapon,     _weapon,     _ammunition, _weapon,  _ammunition, _weapon,     _ammunition, _ammunition, _weapon,
    _ammunition, _powerup,    _powerup,    _powerup, _weapon,     _ammunition, _weapon,     _ammunition, _powerup,
    _powerup,    _powerup,    _powerup,    _powerup, _weapon,     _ammunition, _item,       _item,       _ball,
    _ball,       _ball,       _ball,       _ball,    _ball,       _ball,       _ball,       _weapon,     _ammunition,
};
const int16 ITEMS_COLLECTION = 7;
} // namespace

// Stands in for a player giving up one item of a kind: true when it had one.
bool try_and_subtract_player_item(int16 player_index, int16 item_type)
{
  player_data* player = player_data_at(size_t(player_index));
  if (uint16(item_type) >= NUMBER_OF_ITEMS || player->items[item_type] <= 0)
    return false;
  player->items[item_type] = int16(player->items[item_type] - 1);
  return true;
}

// Stands in for the item definitions' kinds.
int16 item_type_kind(int16 item_type)
{
  return uint16(item_type) < NUMBER_OF_DEFINED_ITEMS ? item_kinds[item_type] : int16(NONE);
}

// Stands in for the carried ball: the first ball type carried.
int16 carried_ball_color(int16 player_index)
{
  const player_data* player = player_data_at(size_t(player_index));
  for (int16 type = BALL_ITEM_BASE; type <= LAST_BALL_ITEM; ++type) {
    if (player->items[type] >= 1)
      return int16(type - BALL_ITEM_BASE);
  }
  return NONE;
}

// Stands in for picking up items: nothing is picked up.
void swipe_nearby_items(int16 player_index) { report_standin_call("swipe_nearby_items", {player_index}); }

// Stands in for making an item object: nothing is made unless a test says.
int16 new_item(const object_location& location, int16 item_type)
{
  return int16(report_standin_call("new_item", {item_type, location.polygon_index}, NONE));
}

// Stands in for the items' collection.
void mark_item_collections(bool load) { request_collection(ITEMS_COLLECTION, load); }
