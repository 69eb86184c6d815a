// The levels of the sample scenario's map file.
#ifndef CORVANE_SAMPLE_LEVELS_H
#define CORVANE_SAMPLE_LEVELS_H

#include <vector>

#include "scenario_model.h"

namespace scenario {

// In map order: "Cistern Gate", "Ember Works", "Tidewell Arena".
std::vector<level> sample_levels();

// The scenario's file names inside its directory.
extern const char* const SAMPLE_MAP_FILE_NAME;           // wad version 4
extern const char* const SAMPLE_MAP_VERSION_1_FILE_NAME; // the same levels in wad version 1
extern const char* const SAMPLE_PHYSICS_FILE_NAME;       // the built-in definitions

} // namespace scenario

#endif
