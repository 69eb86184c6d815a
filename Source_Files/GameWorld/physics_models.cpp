// The built-in physics models: walking, and running (or swimming).
#include "physics_models.h"

// Supplies the two sets of movement constants, walking at index 0 and running at 1, as
// compile-time values that a physics load leaves alone; the table it overwrites starts as a copy
// of them.
constexpr physics_constants builtin_physics_models[NUMBER_OF_PHYSICS_MODELS] = {
    // walking
    {4681, 3855, 3276, 327, 655, 364, 163, 218, 9362, 327, 40960, 81920, 393216, 49152, 1398101, 8388608, 2796202,
     21845, 3276, 6553, 16384, 52428, 16384, 13107, 32768, 2048},
    // running
    {8192, 5461, 5041, 655, 1310, 364, 163, 327, 9362, 327, 81920, 163840, 655360, 98304, 1398101, 8388608,
     2796202, 21845, 3276, 6553, 16384, 52428, 16384, 13107, 32768, 2048},
};

physics_constants physics_models[NUMBER_OF_PHYSICS_MODELS] = {builtin_physics_models[0], builtin_physics_models[1]};
