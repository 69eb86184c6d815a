// The projectile definition table.
#ifndef CORVANE_PROJECTILE_DEFINITIONS_H
#define CORVANE_PROJECTILE_DEFINITIONS_H

#include "projectiles.h"

// One definition per type: the built-in values until physics data replaces
// them in place.  A detonation writes its damage scale into its type's
// damage, so the table is world state.
extern projectile_definition projectile_definitions[NUMBER_OF_PROJECTILE_TYPES];

#endif
