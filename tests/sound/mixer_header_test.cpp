// Sound headers as the mixer reads them: formats, rates, loops, and damaged
// headers clamped to their bytes or refused.
#include <gtest/gtest.h>

#include "mixer_fixtures.h"

namespace {

// A value of its own rather than -1 or any negative number, so that a row can pass -5 as a real
// byte count.
const int32 WHOLE = INT32_MIN; // the header's own size

// c refers to an element of the mixer's global array, so the reset in SetUp and the parse in a
// test act on the same channel.
class MixerHeader : public ::testing::Test {
protected:
  void SetUp() override { reset_mixer(); }
  mixer_channel& c = mixer_channels[0];
};

TEST_F(MixerHeader, AStandardHeaderWrittenByHandIsEightBitUnsignedMono)
{
  const uint8 header[] = {
      0x00, 0x00, 0x00, 0x00, // sample pointer
      0x00, 0x00, 0x00, 0x06, // length 6
      0x2B, 0x11, 0x00, 0x00, // 11025 Hz, 16.16
      0x00, 0x00, 0x00, 0x01, // loop start 1
      0x00, 0x00, 0x00, 0x06, // loop end 6
      0x00, 0x3C,             // encoding 0, base frequency
      1, 2, 3, 4, 5, 6};
  ASSERT_TRUE(parse_sound_header(&c, header, sizeof header, FIXED_ONE));
  EXPECT_EQ(header + 22, c.data);
  EXPECT_EQ(6, c.length);
  EXPECT_FALSE(c.sixteen_bit);
  EXPECT_FALSE(c.stereo);
  EXPECT_FALSE(c.signed_8bit);
  EXPECT_EQ(1, c.bytes_per_frame);
  // The rate is the step per output frame in 16.16: 11025 / 22050 is one half, or 0x8000.
  EXPECT_EQ(0x8000u, c.rate);
  // Loop offsets count from the first sample, so start 1 lies at 22 + 1, and the loop's length is
  // end minus start, 6 - 1 = 5.
  EXPECT_EQ(header + 23, c.loop_data);
  EXPECT_EQ(5, c.loop_length);
  EXPECT_EQ(0u, c.position);
}

TEST_F(MixerHeader, ExtendedAndCompressedHeadersWrittenByHandGiveTheirFields)
{
  // The fixed part takes 64 bytes and the samples 8, just enough for two frames of 16-bit stereo
  // at 4 bytes each.
  uint8 extended[64 + 8] = {
      0x00, 0x00, 0x00, 0x00, // sample pointer
      0x00, 0x00, 0x00, 0x02, // two channels
      0x56, 0x22, 0x00, 0x00, // 22050 Hz
      0x00, 0x00, 0x00, 0x00, // loop start
      0x00, 0x00, 0x00, 0x08, // loop end
      0xFF, 0x3C,             // extended, base frequency
      0x00, 0x00, 0x00, 0x02, // two frames
  };
  extended[48] = 0x00;
  extended[49] = 0x10; // 16-bit
  ASSERT_TRUE(parse_sound_header(&c, extended, sizeof extended, FIXED_ONE));
  EXPECT_EQ(extended + 64, c.data);
  EXPECT_TRUE(c.sixteen_bit);
  EXPECT_TRUE(c.stereo);
  EXPECT_EQ(4, c.bytes_per_frame);
  EXPECT_EQ(8, c.length);
  // Loop points are in bytes even though the length field counts frames: 0 to 8 covers both
  // frames.
  EXPECT_EQ(8, c.loop_length);
  EXPECT_EQ(0x10000u, c.rate);

  uint8 compressed[64 + 3] = {
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, // one channel
      0x2B, 0x11, 0x00, 0x00,                         // 11025 Hz
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // no loop
      0xFE, 0x3C,                                     // compressed
      0x00, 0x00, 0x00, 0x03,                         // three frames
  };
  compressed[40] = 't';
  compressed[41] = 'w';
  compressed[42] = 'o';
  compressed[43] = 's';
  compressed[48] = 0x00;
  // The size at offset 48 says 16 bits and the one at 62 says 8, so the checks below fail if the
  // parser reads the wrong field: three frames would then need 6 bytes.
  compressed[49] = 0x10; // ignored in this encoding
  compressed[56] = 0xFF;
  compressed[57] = 0xFF; // compression ID -1
  compressed[62] = 0x00;
  compressed[63] = 0x08; // 8-bit
  ASSERT_TRUE(parse_sound_header(&c, compressed, sizeof compressed, FIXED_ONE));
  EXPECT_FALSE(c.sixteen_bit);
  EXPECT_FALSE(c.stereo);
  EXPECT_EQ(1, c.bytes_per_frame);
  EXPECT_EQ(3, c.length);
  EXPECT_EQ(0x8000u, c.rate);
}

TEST_F(MixerHeader, ExtendedAndCompressedHeadersGiveTheirFormats)
{
  struct row {
    const char* what;
    uint8 encoding;
    uint32 channels;
    uint16 size;
    bool sixteen, stereo;
    int32 frame;
  } rows[] = {
      {"extended 8-bit mono", 0xFF, 1, 8, false, false, 1},
      {"extended 8-bit stereo", 0xFF, 2, 8, false, true, 2},
      {"extended 16-bit mono", 0xFF, 1, 16, true, false, 2},
      {"extended 16-bit stereo", 0xFF, 2, 16, true, true, 4},
      {"compressed 'twos' 16-bit stereo", 0xFE, 2, 16, true, true, 4},
      {"compressed 'twos' 8-bit mono", 0xFE, 1, 8, false, false, 1},
  };
  // 40 divides by each frame size in the table (1, 2 and 4), so no row loses a part frame and one
  // expected length serves them all.
  const bytes samples(40, 0x11);
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    long_header h;
    h.encoding = r.encoding;
    h.channels = r.channels;
    h.sample_size = r.size;
    const bytes header = extended_header(samples, h);
    ASSERT_TRUE(parse_sound_header(&c, header.data(), int32(header.size()), FIXED_ONE));
    EXPECT_EQ(header.data() + 64, c.data);
    EXPECT_EQ(r.sixteen, c.sixteen_bit);
    EXPECT_EQ(r.stereo, c.stereo);
    EXPECT_EQ(r.frame, c.bytes_per_frame);
    EXPECT_EQ(40, c.length) << "frames × bytes per frame";
    EXPECT_EQ(0x10000u, c.rate);
    EXPECT_EQ(0, c.loop_length);
  }
}

// The expected rate is sample rate / output frequency × pitch, in 16.16. Halving the sample rate,
// halving the pitch or doubling the output frequency each gives 0x8000.
TEST_F(MixerHeader, TheRateFollowsTheSampleRateThePitchAndTheOutputFrequency)
{
  struct row {
    uint32 sample_rate;
    _fixed pitch;
    int32 output;
    uint32 rate;
  } rows[] = {
      {RATE_22050, FIXED_ONE, 22050, 0x10000},
      {RATE_11025, FIXED_ONE, 22050, 0x8000},
      {RATE_22050, 2 * FIXED_ONE, 22050, 0x20000},
      {RATE_22050, FIXED_ONE / 2, 22050, 0x8000},
      {RATE_22050, FIXED_ONE, 44100, 0x8000},
      {44100u << 16, FIXED_ONE, 22050, 0x20000},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.output);
    // The output frequency must be set before the parse, which works out the channel's rate from
    // it.
    reset_mixer(true, true, r.output);
    const bytes header = standard_header(bytes(8, 128), r.sample_rate);
    ASSERT_TRUE(parse_sound_header(&c, header.data(), int32(header.size()), r.pitch));
    EXPECT_EQ(r.rate, c.rate);
  }
}

TEST_F(MixerHeader, TheOutputFrequencyComesFromThePitchsIntegerPartAndIsNeverZero)
{
  EXPECT_EQ(22050, mixer_frequency_for_pitch(FIXED_ONE));
  EXPECT_EQ(44100, mixer_frequency_for_pitch(2 * FIXED_ONE + 0x8000));
  EXPECT_EQ(22050, mixer_frequency_for_pitch(0x8000)) << "a pitch below 1.0";
  EXPECT_EQ(22050, mixer_frequency_for_pitch(1));
}

// Lengths are cut first to the bytes available, then to whole frames, and loops are fitted inside
// the result. A loop that comes out empty or shorter than 4 bytes gets length 0 but keeps its
// clamped start: 50 in a 10-byte sound becomes 10, and 4 to 7 stays at 4.
TEST_F(MixerHeader, LengthsAndLoopsAreClampedToTheBytesAndCutToWholeFrames)
{
  struct row {
    const char* what;
    bytes header;
    int32 available; // -1: the whole header
    int32 length, loop_offset, loop_length;
  };
  long_header stereo16;
  stereo16.channels = 2;
  long_header looped16 = stereo16;
  // With 4-byte frames, 6 is cut down to 4 and the end 1000 to the 32 bytes held, which leaves a
  // loop of 28.
  looped16.loop_start = 6; // inside the second frame
  looped16.loop_end = 1000;
  long_header many_frames = stereo16;
  // The product is 0x1FFFFFFFC, whose low 32 bits read as -4 when signed. The row's 22 sample
  // bytes must still give 20, five whole frames.
  many_frames.frames = 0x7FFFFFFF; // frames × 4 overflows 32 bits
  long_header backwards = stereo16;
  backwards.loop_start = 16;
  backwards.loop_end = 8;
  const row rows[] = {
      {"a length beyond the samples", standard_header(bytes(10, 128), RATE_22050, 0, 0, 1000000), -1, 10, 0, 0},
      {"a length of 2 GiB", standard_header(bytes(10, 128), RATE_22050, 0, 0, 0xFFFFFFFF), -1, 10, 0, 0},
      {"fewer bytes available than the header holds", standard_header(bytes(10, 128)), 22 + 7, 7, 0, 0},
      {"a frame count beyond the samples", extended_header(bytes(22, 0), many_frames), -1, 20, 0, 0},
      {"a length that is not whole frames", extended_header(bytes(23, 0), stereo16), -1, 20, 0, 0},
      {"a loop past the end", standard_header(bytes(10, 128), RATE_22050, 2, 99), -1, 10, 2, 8},
      {"a loop starting past the end", standard_header(bytes(10, 128), RATE_22050, 50, 99), -1, 10, 10, 0},
      {"a loop ending before its start", extended_header(bytes(32, 0), backwards), -1, 32, 16, 0},
      {"a loop of 3 bytes", standard_header(bytes(10, 128), RATE_22050, 4, 7), -1, 10, 4, 0},
      {"a loop of 4 bytes", standard_header(bytes(10, 128), RATE_22050, 4, 8), -1, 10, 4, 4},
      {"a loop inside a frame", extended_header(bytes(32, 0), looped16), -1, 32, 4, 28},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    const int32 available = r.available < 0 ? int32(r.header.size()) : r.available;
    ASSERT_TRUE(parse_sound_header(&c, r.header.data(), available, FIXED_ONE));
    // The distance to the samples gives the fixed part's size, 22 or 64, without the table having
    // to state it for each row.
    const int32 header_bytes = int32(c.data - r.header.data());
    EXPECT_EQ(r.length, c.length);
    // Checked apart from the exact length because it is the rule that keeps the mixer from reading
    // past the caller's bytes.
    EXPECT_LE(header_bytes + c.length, available);
    EXPECT_EQ(0, c.length % c.bytes_per_frame);
    EXPECT_EQ(r.loop_offset, int32(c.loop_data - c.data));
    EXPECT_EQ(r.loop_length, c.loop_length);
    EXPECT_EQ(0, c.loop_length % c.bytes_per_frame);
  }
}

TEST_F(MixerHeader, HeadersThatCannotPlayAreRefusedWithTheirMessage)
{
  long_header sowt;
  sowt.encoding = 0xFE;
  sowt.format = "sowt";
  // The format stays at its default 'twos', so the compression ID alone causes the refusal. The
  // 'sowt' header is the reverse: its ID stays at the accepted -1.
  long_header other_id;
  other_id.encoding = 0xFE;
  other_id.compression = -2;
  bytes unknown = standard_header(bytes(8, 128));
  // Offset 20 is the encoding byte; the rest remains a valid standard header.
  unknown[20] = 0x01;
  long_header stereo16;
  stereo16.channels = 2;
  struct row {
    const char* what;
    bytes header;
    int32 available;
    // An empty message means a refusal without a word: a sound with no whole frame to play is not
    // reported as damaged.
    std::string message;
  } rows[] = {
      {"compressed 'sowt'", extended_header(bytes(8, 0), sowt), WHOLE,
       "Unsupported compressed sound header format 'sowt', ID -1\n"},
      {"another compression ID", extended_header(bytes(8, 0), other_id), WHOLE,
       "Unsupported compressed sound header format 'twos', ID -2\n"},
      {"an unknown encoding", unknown, WHOLE, "Unknown sound header type 01\n"},
      {"no samples", standard_header(bytes()), WHOLE, ""},
      {"less than one frame", extended_header(bytes(3, 0), stereo16), WHOLE, ""},
      {"a standard header cut short", standard_header(bytes(8, 128)), 20, "Sound header cut short (20 bytes)\n"},
      {"an extended header cut short", extended_header(bytes(8, 0)), 63, "Sound header cut short (63 bytes)\n"},
      {"one byte", bytes(1, 0), WHOLE, "Sound header cut short (1 bytes)\n"},
      {"a negative count", bytes(30, 0), -5, "Sound header cut short (0 bytes)\n"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // Set before each parse so that the checks below prove the refusal itself silences the
    // channel. Left from the previous row, these fields would already be false and 0.
    c.active = true;
    c.length = 99;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(parse_sound_header(&c, r.header.data(), r.available == WHOLE ? int32(r.header.size()) : r.available,
                                    FIXED_ONE));
    EXPECT_EQ(r.message, testing::internal::GetCapturedStderr());
    EXPECT_FALSE(c.active) << "nothing is heard on the channel";
    EXPECT_EQ(0, c.length);
    // The output is stereo, so 16 frames give 32 samples, and each must be zero.
    const std::vector<int32> out = run_mixer(16);
    EXPECT_EQ(std::vector<int32>(32, 0), out);
  }
}

} // namespace
