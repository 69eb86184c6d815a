// Player physics: the physics models and their stored form.
#ifndef CORVANE_PHYSICS_H
#define CORVANE_PHYSICS_H

#include <cstddef>

#include "cstypes.h"

const size_t SIZEOF_physics_constants = 104;

// The number of physics models in the table.
int16 get_number_of_physics_models();

// Count stored models into the first entries of the table.
const uint8* unpack_physics_constants(const uint8* Stream, size_t Count);

#endif
