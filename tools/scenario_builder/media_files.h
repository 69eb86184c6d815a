// The files start-up opens beside the map and the physics file: the shapes,
// the sounds, the images (pictures), the fonts and the music (music_writer.h).  The shapes file holds the
// sample collections (sample_shapes.h), the images file the sample pictures
// (images_writer.h), the fonts file the sample fonts (fonts_writer.h) and the
// sounds file the sample sounds (sounds_writer.h).
#ifndef CORVANE_SCENARIO_MEDIA_FILES_H
#define CORVANE_SCENARIO_MEDIA_FILES_H

#include <string>
#include <vector>

#include "cstypes.h"

namespace scenario {

// The files' names inside the scenario directory.
extern const char* const SAMPLE_SHAPES_FILE_NAME;
extern const char* const SAMPLE_SOUNDS_FILE_NAME;
extern const char* const SAMPLE_IMAGES_FILE_NAME;
extern const char* const SAMPLE_FONTS_FILE_NAME;

// Writes the four files and the music into the directory, each through a temporary beside
// it; false, with the reason in error, when anything failed.
bool write_media_files(const std::string& directory, std::string& error);

} // namespace scenario

#endif
