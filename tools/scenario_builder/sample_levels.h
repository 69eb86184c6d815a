// The levels of the sample scenario's map file.
#ifndef CORVANE_SAMPLE_LEVELS_H
#define CORVANE_SAMPLE_LEVELS_H

#include <vector>

#include "scenario_model.h"

namespace scenario {

// In map order: "Cistern Gate", "Ember Works", "Tidewell Arena".
std::vector<level> sample_levels();

// Two levels for games that run from start to end on their own: level 0
// "Threshold", whose player starts stand on an automatic exit to level 1,
// and level 1 "Last Step", whose starts stand on an exit that ends the game.
// Neither has a mission, so each exit acts at once.
std::vector<level> exit_pair_levels();

// The scenario's file names inside its directory.
extern const char* const SAMPLE_MAP_FILE_NAME;           // wad version 4
extern const char* const SAMPLE_MAP_VERSION_1_FILE_NAME; // the same levels in wad version 1
extern const char* const SAMPLE_PHYSICS_FILE_NAME;       // the built-in definitions
extern const char* const SAMPLE_EXIT_PAIR_FILE_NAME;     // the exit pair as a map file of its own

} // namespace scenario

#endif
