// The sample scenario's music, synthesised by sox: the intro music as a
// 16-bit stereo AIFF under the default music file's name, and a level song
// as a 16-bit stereo WAVE.
#ifndef CORVANE_SCENARIO_MUSIC_WRITER_H
#define CORVANE_SCENARIO_MUSIC_WRITER_H

#include <string>
#include <vector>

#include "cstypes.h"

namespace scenario {

extern const char* const SAMPLE_INTRO_MUSIC_FILE_NAME;
extern const char* const SAMPLE_LEVEL_MUSIC_FILE_NAME;

// What sox writes for these arguments (after "sox"), the output file named
// "-"; false, with the reason in error, when it could not run or failed.
bool sox_output(const std::vector<std::string>& arguments, std::vector<uint8>& bytes, std::string& error);

// The two music files' bytes.
bool intro_music_bytes(std::vector<uint8>& bytes, std::string& error);
bool level_music_bytes(std::vector<uint8>& bytes, std::string& error);

// Writes both into the directory; false, with the reason in error, when
// anything failed.
bool write_music_files(const std::string& directory, std::string& error);

} // namespace scenario

#endif
