// The physics models' table, overwritten in place by each physics load, and
// the built-in models it starts from.
#ifndef CORVANE_PHYSICS_MODELS_H
#define CORVANE_PHYSICS_MODELS_H

#include "physics.h"

// Walking, then running.
extern physics_constants physics_models[NUMBER_OF_PHYSICS_MODELS];
extern const physics_constants builtin_physics_models[NUMBER_OF_PHYSICS_MODELS];

#endif
