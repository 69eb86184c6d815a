// The files start-up opens beside the map and the physics file: the shapes,
// the sounds, the images (pictures), the fonts and the music (music_writer.h).  The shapes file holds the
// sample collections (sample_shapes.h), the images file the sample pictures
// (images_writer.h) and the fonts file the sample fonts (fonts_writer.h); the
// sounds file is well formed and holds no sounds yet.
#ifndef CORVANE_SCENARIO_MEDIA_FILES_H
#define CORVANE_SCENARIO_MEDIA_FILES_H

#include <string>
#include <vector>

#include "cstypes.h"

namespace scenario {

// The sounds file's header, 260 bytes big-endian, 248 of them reserved.  A
// sound count of 0 is the old layout, where the source count is the number
// of sounds.
struct stored_sound_file_header {
  int32 version;
  uint32 tag;
  int16 source_count;
  int16 sound_count;
};
const size_t SIZEOF_stored_sound_file_header = 260;

// The sounds file: version 1, 'snd2', no sources and no sounds.
std::vector<uint8> empty_sounds_file_bytes();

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
