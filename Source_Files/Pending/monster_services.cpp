// Stand-ins for the monsters' module.
#include "monsters.h"

// Stands in for the monsters' per-game counter reset.
void reset_monster_counters() {}
