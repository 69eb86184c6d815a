// Writes a whole scenario directory: the sample levels as the "Map" file in
// wad version 4 (with its pictures and level scripts in "Map.resources") and
// again in wad version 1, the exit pair as a map file of its own, the "Physics Model"
// file, the shapes, sounds, images and fonts files that start-up opens, and
// the dialog themes under "Themes".
#ifndef CORVANE_SCENARIO_WRITER_H
#define CORVANE_SCENARIO_WRITER_H

#include <string>
#include <vector>

#include "level_files.h"

namespace scenario {

// Creates the directory when it is missing and writes every file of the
// scenario into it. False, with the reason in error, when anything
// failed.
bool write_sample_scenario(const std::string& directory, std::string& error);

} // namespace scenario

#endif
