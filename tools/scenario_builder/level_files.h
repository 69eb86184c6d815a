// Map files of levels: the levels compiled and written in one file, and the
// sample scenario's map files.
#ifndef CORVANE_SCENARIO_LEVEL_FILES_H
#define CORVANE_SCENARIO_LEVEL_FILES_H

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
// Creates the directory when it is missing and writes the sample levels into
// it as the "Map" file in wad version 4 and again in wad version 1, and the
// exit pair as a map file of its own.  False, with the reason in error, when
// anything failed.
bool write_sample_map_files(const std::string& directory, std::string& error);

} // namespace scenario

#endif
