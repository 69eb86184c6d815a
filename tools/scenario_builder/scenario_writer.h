// Writes a whole scenario directory: the sample levels as the "Map" file in
// wad version 4 (with its pictures in "Map.resources") and again in wad
// version 1, the exit pair as a map file of its own, the "Physics Model"
// file, the shapes, sounds, images and fonts files that start-up opens, and
// the dialog themes under "Themes".
#ifndef CORVANE_SCENARIO_WRITER_H
#define CORVANE_SCENARIO_WRITER_H

#include <string>
#include <vector>

#include "level_compiler.h"

namespace scenario {

// Compiles every level; throws scenario_error for a level that is not sound
// or whose automatic exit leads to a level the list lacks (END_OF_GAME aside).
std::vector<compiled_level> compile_levels(const std::vector<level>& levels);

// Compiles the levels and writes them as one map file (the current wad
// version, checksum stored); false with the reason, whether the levels or
// the writing failed.
bool write_levels(const std::string& path, const std::vector<level>& levels, std::string& error);

// Creates the directory when it is missing and writes every file of the
// scenario into it. False, with the reason in error, when anything
// failed.
bool write_sample_scenario(const std::string& directory, std::string& error);

} // namespace scenario

#endif
