// The music files' heads: AIFF and WAVE written by sox read as sox reads
// them, and damaged files refused or cut to the samples they hold.
#include <gtest/gtest.h>

#include <string>

#include "FileHandler.h"
#include "music_file.h"
#include "music_fixtures.h"
#include "wad_fixtures.h"

using namespace musicfx;

namespace {

// The format and data mean something only when accepted is true; a refused file leaves data empty.
struct read_result {
  bool accepted = false;
  music_file_format format;
  bytes data; // the data as read from the data start
};

// Writes the bytes to "music" in the folder, replacing the previous case's file, and reads them
// back through the game's own file classes. The file stays there, so a caller can hand the same
// path to sox afterwards.
read_result read_bytes(const wadfx::scratch_dir& dir, const bytes& file_bytes)
{
  const std::string path = dir.file("music");
  wadfx::write_file(path, wadfx::byte_vector(file_bytes.begin(), file_bytes.end()));
  read_result r;
  FileSpecifier file(path);
  FileStream stream;
  EXPECT_TRUE(file.open_file(stream));
  r.accepted = read_music_file_format(stream, r.format);
  if (r.accepted) {
    r.data.resize(size_t(r.format.data_length));
    // Starts at a value no data start can have, so a failed position call cannot pass the next
    // check by chance.
    int32 at = -1;
    EXPECT_TRUE(stream.get_position(at));
    EXPECT_EQ(r.format.data_start, at) << "left at the data";
    if (!r.data.empty()) {
      // There is no seek before this read: it relies on the format reader having left the stream
      // at data_start.
      EXPECT_TRUE(stream.read(r.format.data_length, r.data.data()));
    }
  }
  return r;
}

// Turns 16-bit samples from one byte order to the other; an odd last byte stays where it is.
bytes swapped_pairs(bytes b)
{
  for (size_t i = 0; i + 1 < b.size(); i += 2)
    std::swap(b[i], b[i + 1]);
  return b;
}

} // namespace

TEST(MusicFile, SoxFilesReadAsSoxReadsThem)
{
  const struct {
    const char* format_words;
    bool wave;
    bool stereo;
    int bits;
    uint32 rate;
    int32 bytes_per_frame;
  } cases[] = {
      {"-r 22050 -b 16 -c 2 -t aiff", false, true, 16, 22050, 4},
      {"-r 44100 -b 8 -c 1 -t aiff", false, false, 8, 44100, 1},
      {"-r 11025 -b 16 -c 1 -t aiff", false, false, 16, 11025, 2},
      {"-r 8000 -b 8 -c 2 -t aiff", false, true, 8, 11025, 2}, // any other rate counts as 11025
      {"-r 22050 -b 16 -c 2 -t wav", true, true, 16, 22050, 4},
      {"-r 8000 -b 8 -c 1 -t wav", true, false, 8, 8000, 1},
      {"-r 48000 -b 16 -c 1 -t wav", true, false, 16, 48000, 2},
  };
  wadfx::scratch_dir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format_words);
    const read_result r = read_bytes(dir, synthesised(c.format_words, "0.3"));
    ASSERT_TRUE(r.accepted);
    EXPECT_EQ(c.stereo, r.format.stereo);
    EXPECT_EQ(c.bits == 16, r.format.sixteen_bit);
    EXPECT_EQ(c.rate, r.format.sample_rate);
    EXPECT_EQ(c.bytes_per_frame, r.format.bytes_per_frame);
    EXPECT_EQ(!c.wave, r.format.signed_8bit) << "AIFF's 8-bit samples are signed, WAVE's unsigned";
    EXPECT_EQ(c.wave && c.bits == 16, r.format.little_endian_16bit);
    // sox reads the file read_bytes has just written, so this must come after that call. The 8-bit
    // samples are asked for in the file's own signedness, so the bytes compare without conversion.
    const bytes expected = c.bits == 16 ? sox_samples(dir.file("music"), 16)
                                        : sox_samples(dir.file("music"), 8, c.wave ? "unsigned-integer" : "signed-integer");
    ASSERT_FALSE(expected.empty());
    // The reader hands over WAVE's 16-bit samples in the file's little-endian order, while
    // sox_samples gives them big-endian, so the expected pairs are swapped.
    EXPECT_EQ(c.wave && c.bits == 16 ? swapped_pairs(expected) : expected, r.data);
  }
}

TEST(MusicFile, AFloatWaveIsRefused)
{
  wadfx::scratch_dir dir;
  const bytes file = synthesised("-r 22050 -e floating-point -b 32 -c 1 -t wav", "0.1");
  ASSERT_GT(file.size(), 22u);
  // The format tag is the little-endian pair at offsets 20 and 21, after the 12-byte RIFF header
  // and the 8-byte chunk header. The size check above keeps these reads in range.
  ASSERT_EQ(3, file[20] | file[21] << 8) << "sox wrote format 3";
  EXPECT_FALSE(read_bytes(dir, file).accepted);
}

TEST(MusicFile, DamagedFilesAreRefusedOrCutToTheirSamples)
{
  // Two frames of 16-bit stereo, each byte different, so that data read from a wrong offset does
  // not match.
  const bytes eight = {1, 2, 3, 4, 5, 6, 7, 8};
  const bytes comm = aiff_chunk("COMM", comm_body(2, 2, 16, AIFF_22050));
  const bytes ssnd = aiff_chunk("SSND", ssnd_body(eight));
  const bytes fmt = wave_chunk("fmt ", fmt_body(1, 2, 22050, 16));
  const bytes data = wave_chunk("data", eight);
  // Used to end a file inside its format chunk. The data chunk goes first, so the length is 12 for
  // the file header, that chunk, 8 for the next chunk's header and then 6 or 10 bytes of its body.
  auto cut = [](bytes b, size_t n) {
    b.resize(n);
    return b;
  };
  auto joined = [](bytes a, const bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // Damage matters only if it hides a chunk that is still needed. A size of 0xFFFFFFFF on a junk
  // chunk is harmless once format and data have both been found, but refuses the file when it
  // comes before the data. In the same way, a form size of 4 + comm.size() covers the form type
  // and the format chunk only, so the data chunk lies outside it.
  const struct {
    const char* what;
    bytes file;
    bool accepted;
    // In whole frames: 7 bytes of data at 4 bytes per frame give 4.
    int32 data_length;
  } cases[] = {
      {"a whole AIFF", aiff_file({comm, ssnd}), true, 8},
      {"a whole WAVE", wave_file({fmt, data}), true, 8},
      {"the data chunk first", aiff_file({ssnd, comm}), true, 8},
      {"an unknown chunk between", aiff_file({comm, aiff_chunk("ANNO", {'h', 'i', '!'}), ssnd}), true, 8},
      {"a sound-data chunk shorter than its offset fields",
       aiff_file({comm, aiff_chunk("SSND", {0, 0, 0, 0}, 4)}), true, 0},
      {"sound data longer than the file", aiff_file({comm, aiff_chunk("SSND", ssnd_body(eight), 1000000)}), true, 8},
      {"WAVE data longer than the file", wave_file({fmt, wave_chunk("data", eight, 0x7FFFFFF0)}), true, 8},
      {"a part frame at the end", aiff_file({comm, aiff_chunk("SSND", ssnd_body({1, 2, 3, 4, 5, 6, 7}))}), true, 4},
      {"a chunk that jumps past the end after both", aiff_file({comm, ssnd, aiff_chunk("JUNK", {}, 0xFFFFFFFF)}),
       true, 8},
      {"a form size past the end", aiff_file({comm, ssnd}, 0xFFFFFFFF), true, 8},
      {"a chunk that jumps past the end before the data", aiff_file({comm, aiff_chunk("JUNK", {}, 0xFFFFFFFF), ssnd}),
       false, 0},
      {"a form size that ends before the data", aiff_file({comm, ssnd}, int64_t(4 + comm.size())), false, 0},
      {"no format chunk", aiff_file({ssnd}), false, 0},
      {"no data chunk", wave_file({fmt}), false, 0},
      {"the format chunk cut", cut(aiff_file({ssnd, comm}), 12 + ssnd.size() + 8 + 6), false, 0},
      {"the WAVE format chunk cut", cut(wave_file({data, fmt}), 12 + data.size() + 8 + 10), false, 0},
      {"a compressed WAVE", wave_file({wave_chunk("fmt ", fmt_body(2, 2, 22050, 16)), data}), false, 0},
      {"AIFF-C", joined(bytes{'F', 'O', 'R', 'M', 0, 0, 0, 4, 'A', 'I', 'F', 'C'}, comm), false, 0},
      {"a header cut short", bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V'}, false, 0},
      {"an empty file", bytes{}, false, 0},
  };
  wadfx::scratch_dir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const read_result r = read_bytes(dir, c.file);
    EXPECT_EQ(c.accepted, r.accepted);
    // The length is compared only when both sides accept, since a refused file's format holds
    // nothing to check; a mismatch has already failed above.
    if (r.accepted && c.accepted) {
      EXPECT_EQ(c.data_length, r.format.data_length);
      EXPECT_EQ(bytes(eight.begin(), eight.begin() + c.data_length), r.data);
    }
  }
}

// AIFF stores the rate as an 80-bit float, whose first 32 bits hold the exponent and the top of
// the mantissa. In 0x400DAC44 the exponent is 0x400D - 0x3FFF = 14 and 0xAC44 is 44100, so the
// rate is 44100 / 2 = 22050. One step up in the exponent gives 44100, one step down 11025.
TEST(MusicFile, AiffRatesAreToldApartByTheirFirst32Bits)
{
  EXPECT_EQ(22050u, aiff_sample_rate(0x400DAC44));
  EXPECT_EQ(44100u, aiff_sample_rate(0x400EAC44));
  EXPECT_EQ(11025u, aiff_sample_rate(0x400CAC44));
  EXPECT_EQ(11025u, aiff_sample_rate(0x400BFA00)); // 8000 Hz
  EXPECT_EQ(11025u, aiff_sample_rate(0));
}

// The rate is sample rate × 65536 / output, rounded down: 6553600000 / 22050 gives 297215. The
// product needs more than 32 bits, and so would the result for 0xFFFFFFFF, which is refused, as is
// an output of 0.
TEST(MusicFile, RatesAreComputedWithoutOverflow)
{
  const struct {
    uint32 sample_rate, output;
    bool fits;
    uint32 rate;
  } cases[] = {
      {22050, 22050, true, 0x10000},  {11025, 22050, true, 0x8000}, {44100, 22050, true, 0x20000},
      {22050, 44100, true, 0x8000},   {100000, 22050, true, 297215}, // 100000 × 65536 needs 33 bits
      {0xFFFFFFFF, 22050, false, 0},  {22050, 0, false, 0},
  };
  for (const auto& c : cases) {
    uint32 rate = 0;
    EXPECT_EQ(c.fits, music_rate(c.sample_rate, c.output, rate)) << c.sample_rate << " on " << c.output;
    // After a refusal only the return value counts; what the call leaves in rate is not checked.
    if (c.fits) {
      EXPECT_EQ(c.rate, rate) << c.sample_rate << " on " << c.output;
    }
  }
}
