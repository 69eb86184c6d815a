// Stand-ins for the players' weapons.
#include "weapons.h"
#include "standin_hooks.h"

// Stands in for the players' weapon records: there are none yet.
void allocate_player_weapons() {}

// Stands in for the weapons' level entry.
void prepare_weapons_for_level() { standin_step("prepare_weapons_for_level"); }
