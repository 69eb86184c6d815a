// Stand-ins for the items.
#include "items.h"
#include "standin_hooks.h"

bool standin_key_items_left = false;

// Stands in for the items' animation: there are no item objects yet.
void animate_items() { standin_step("animate_items"); }

// Stands in for revealing hidden items: there are none.
void trigger_nearby_items(int16 polygon_index) { standin_step("trigger_nearby_items", polygon_index); }

// Stands in for the key items' search.
bool any_key_items_left() { return standin_key_items_left; }
