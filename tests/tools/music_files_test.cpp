// The sample scenario's music as sox and the music player see it: the intro
// a 16-bit stereo AIFF at 22050 Hz, the level song a 16-bit PCM WAVE.
#include <gtest/gtest.h>

#include <string>

#include "FileHandler.h"
#include "music_file.h"
#include "music_fixtures.h"
#include "music_writer.h"
#include "wad_fixtures.h"

using namespace scenario;

// Writes both music files into a scratch directory, then reads each header twice, through soxi and
// through read_music_file_format, so a wrong header field shows up as a disagreement. The two rows
// differ in the type soxi reports and in byte order: AIFF stores its samples big-endian, so
// little_endian_16bit must be false there and true for the WAVE file.
TEST(MusicFiles, SoxAndThePlayerAgreeOnTheirFormats)
{
  wadfx::scratch_dir dir;
  std::string error;
  ASSERT_TRUE(write_music_files(dir.path(), error)) << error;

  const struct {
    const char* name;
    const char* type;
    bool wave;
  } files[] = {{SAMPLE_INTRO_MUSIC_FILE_NAME, "aiff", false}, {SAMPLE_LEVEL_MUSIC_FILE_NAME, "wav", true}};
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    const std::string path = dir.file(f.name);
    EXPECT_EQ(f.type, musicfx::soxi(path, "-t"));
    EXPECT_EQ("22050", musicfx::soxi(path, "-r"));
    EXPECT_EQ("2", musicfx::soxi(path, "-c"));
    EXPECT_EQ("16", musicfx::soxi(path, "-b"));
    EXPECT_EQ("Signed Integer PCM", musicfx::soxi(path, "-e"));
    const std::string samples = musicfx::soxi(path, "-s");

    FileSpecifier file(path);
    FileStream stream;
    ASSERT_TRUE(file.open_file(stream));
    music_file_format format;
    ASSERT_TRUE(read_music_file_format(stream, format));
    EXPECT_EQ(22050u, format.sample_rate);
    EXPECT_EQ(4, format.bytes_per_frame);
    EXPECT_EQ(f.wave, format.little_endian_16bit);
    // soxi -s counts samples per channel, while data_length counts bytes. Two channels of two
    // bytes make four bytes a frame, hence the division.
    EXPECT_EQ(samples, std::to_string(format.data_length / 4)) << "the headers' lengths are right";
    EXPECT_GT(format.data_length, 262144) << "more than one block";
  }
}
