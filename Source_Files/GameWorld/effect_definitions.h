// The effect definition table.
#ifndef CORVANE_EFFECT_DEFINITIONS_H
#define CORVANE_EFFECT_DEFINITIONS_H

#include "effects.h"

// One definition per type: the built-in values until physics data replaces
// them in place.
extern effect_definition effect_definitions[NUMBER_OF_EFFECT_TYPES];

// The shapes collection of the effects and projectiles; its sequences 7 and 8
// are the shapes of a death in flames.
const int16 EFFECTS_COLLECTION = 4;
// The teleport shimmer's collection (the items').
const int16 TELEPORT_COLLECTION = 7;

// Sequences of the effects collection: the projectiles' from 9, one per
// projectile type, the effects' after them, one per effect type.
const int16 FIRST_PROJECTILE_SEQUENCE = 9;
const int16 FIRST_EFFECT_SEQUENCE = 48;

#endif
