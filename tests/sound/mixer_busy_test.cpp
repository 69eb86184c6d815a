// A busy mix pinned by its bytes: all fifteen channels at once in every
// sample format, rate and volume the mixer meets, with loops, chained sounds
// and sounds that end inside a buffer, through callbacks of uneven lengths,
// in each output format and at several master volumes.
#include <gtest/gtest.h>

#include "mixer_fixtures.h"

namespace {

struct channel_setup {
  bool standard;      // a standard header (8-bit mono); else extended
  uint32 channels;    // extended: 1 or 2
  uint16 sample_size; // extended: 8 or 16
  bool signed_8bit;
  uint32 rate_hz;
  _fixed pitch;
  int32 frames;
  int32 loop_start, loop_end; // frames; equal: no loop
  int16 left, right;
  bool chained; // a second sound queued behind the first
};

// Deterministic samples, mostly at a quarter of full scale with loud runs at
// its ends, so that sums clamp now and then at full master volume.
bytes noise(const channel_setup& s, int32 samples, uint32 seed)
{
  const bool sixteen_bit = !s.standard && s.sample_size == 16;
  bytes b;
  uint32 x = seed * 2654435761u + 1;
  for (int32 i = 0; i < samples; ++i) {
    x = x * 1103515245u + 12345u;
    const int32 r = int32((x >> 16) & 0x7FFF);
    const int32 high = (i / 97) % 13 == 3 ? (r & 1 ? 127 : -128) : r % 33 - 16;
    const int32 byte = s.signed_8bit || sixteen_bit ? (high & 0xFF) : high + 128;
    b.push_back(uint8(byte));
    if (sixteen_bit)
      b.push_back(uint8(x >> 3));
  }
  return b;
}

// Volumes from silent to far above full, rates below, at and above the
// output's, and sounds shorter than one buffer.
const channel_setup setups[NUMBER_OF_MIXER_CHANNELS] = {
    {true, 1, 8, false, 22050, FIXED_ONE, 3000, 100, 2900, 256, 256, false},
    {false, 1, 16, false, 22050, FIXED_ONE - 0x1000, 2500, 0, 2500, 128, 256, false},
    {false, 1, 16, false, 11025, FIXED_ONE, 400, 0, 0, 300, 37, true},
    {false, 2, 8, false, 44100, FIXED_ONE, 5000, 17, 4000, 255, 1, false},
    {false, 2, 16, false, 32000, FIXED_ONE + 0x4D00, 3100, 50, 3000, 200, 511, false},
    {true, 1, 8, false, 11025, FIXED_ONE, 150, 0, 0, 256, 0, true},
    {false, 1, 8, false, 8000, FIXED_ONE / 2, 900, 3, 897, 0, 256, false},
    {false, 1, 16, false, 22050, 2 * FIXED_ONE + 0xB000, 7000, 1, 6999, 1024, 700, false},
    {true, 1, 8, true, 22050, FIXED_ONE + 0x0300, 333, 0, 0, 192, 192, false},
    {false, 2, 16, false, 11025, FIXED_ONE, 600, 0, 0, 32767, 32767, false},
    {false, 1, 16, false, 44100, 3 * FIXED_ONE, 4000, 1000, 3990, 64, 96, false},
    {false, 2, 8, false, 22050, FIXED_ONE, 257, 0, 0, 256, 256, true},
    {false, 2, 8, true, 22050, FIXED_ONE, 4410, 0, 4410, 224, 160, false}, // music
    {true, 1, 8, false, 11025, FIXED_ONE, 2000, 0, 0, 256, 256, false},    // sound resource: plays once
    {true, 1, 8, false, 11025, FIXED_ONE, 1500, 0, 1500, 256, 256, false}, // network audio
};

class MixerBusy : public ::testing::Test {
protected:
  void TearDown() override
  {
    for (mixer_channel& c : mixer_channels)
      c.ended_buffer_count = nullptr;
  }

  bytes header_for(const channel_setup& s, uint32 seed)
  {
    const int32 frame = s.standard ? 1 : int32(s.channels * (s.sample_size / 8));
    const bytes samples = noise(s, s.frames * frame / (s.sample_size == 16 && !s.standard ? 2 : 1), seed);
    const uint32 rate = s.rate_hz << 16;
    const uint32 loop_start = uint32(s.loop_start * frame), loop_end = uint32(s.loop_end * frame);
    if (s.standard)
      return standard_header(samples, rate, loop_start, loop_end);
    long_header h;
    h.channels = s.channels;
    h.sample_size = s.sample_size;
    h.rate = rate;
    h.loop_start = loop_start;
    h.loop_end = loop_end;
    return extended_header(samples, h);
  }

  void start_all(bool sixteen_bit, bool stereo)
  {
    reset_mixer(sixteen_bit, stereo);
    for (int i = 0; i < NUMBER_OF_MIXER_CHANNELS; ++i) {
      const channel_setup& s = setups[i];
      SCOPED_TRACE(i);
      ASSERT_TRUE(start_channel(i, header_for(s, uint32(i)), s.pitch, s.left, s.right)) << i;
      ended[i] = 0;
      mixer_channels[i].ended_buffer_count = i < NUMBER_OF_SOUND_MIXER_CHANNELS ? &ended[i] : nullptr;
      if (s.chained) {
        channel_setup second = s;
        second.frames = s.frames / 2 + 100;
        second.loop_start = 10;
        second.loop_end = second.frames - 5;
        queued[i] = header_for(second, uint32(100 + i));
        mixer_channels[i].next_header = queued[i].data();
        mixer_channels[i].next_header_bytes = int32(queued[i].size());
        mixer_channels[i].next_pitch = s.pitch + 0x0800;
      }
    }
    for (int i = 0; i < NUMBER_OF_MIXER_CHANNELS; ++i)
      mixer_channels[i].signed_8bit = setups[i].signed_8bit;
    mixer_channels[10].rate = 0x01800000; // past any sound's
  }

  // Channels of each sample format at rates of many frames per output frame,
  // and one whose position lies past a whole frame, as no sound starts.
  void start_far_steps(bool sixteen_bit, bool stereo)
  {
    reset_mixer(sixteen_bit, stereo);
    const int picks[] = {0, 3, 1, 4, 12, 8};
    const uint32 rates[] = {0x00800000, 0x02000000, 0x00FFFFFF, 0x01000000, 0x00C00000, 0x10000};
    for (int k = 0; k < 6; ++k) {
      const channel_setup& s = setups[picks[k]];
      SCOPED_TRACE(k);
      ASSERT_TRUE(start_channel(k, header_for(s, uint32(50 + k)), FIXED_ONE, s.left, s.right));
      mixer_channels[k].signed_8bit = s.signed_8bit;
      mixer_channels[k].rate = rates[k];
      ended[k] = 0;
    }
    mixer_channels[5].position = 0x2C000;
  }

  int16 ended[NUMBER_OF_MIXER_CHANNELS] = {};
  bytes queued[NUMBER_OF_MIXER_CHANNELS];
};

// FNV-1a over the output samples (as little-endian 16-bit or 8-bit values)
// and the channels' states after each callback.
struct fnv {
  uint32 h = 2166136261u;
  void add(uint8 b)
  {
    h ^= b;
    h *= 16777619u;
  }
};

uint32 busy_mix_hash(const int16* ended, int16 master)
{
  mixer_master_volume = master;
  fnv hash;
  // Uneven callback lengths: partial blocks, one frame, several blocks.
  const int lengths[] = {256, 1, 37, 700, 255, 256, 3, 1024, 511, 129, 2048, 64, 999, 257, 2, 1500};
  int changed = 0;
  for (int round = 0; round < 2; ++round) {
    for (int frames : lengths) {
      const std::vector<int32> out = run_mixer(frames);
      for (int32 v : out) {
        hash.add(uint8(v));
        if (mixer_output.sixteen_bit)
          hash.add(uint8(uint32(v) >> 8));
      }
      for (int i = 0; i < NUMBER_OF_MIXER_CHANNELS; ++i) {
        hash.add(mixer_channels[i].active ? 1 : 0);
        hash.add(uint8(ended[i]));
      }
      // Volumes change between callbacks, as the sound manager changes them.
      ++changed;
      mixer_channels[changed % 12].left_volume = int16((changed * 37) % 400);
      mixer_channels[(changed + 5) % 12].right_volume = int16((changed * 53) % 300);
    }
  }
  return hash.h;
}

TEST_F(MixerBusy, FifteenChannelsMixToTheSameBytesInEveryOutputFormat)
{
  struct row {
    bool sixteen_bit, stereo;
    int16 master;
    uint32 hash;
  } rows[] = {
      {true, true, 256, 0xe2deccf5},
      {true, true, 192, 0x52a76773},
      {true, true, 512, 0xb9a9a4cc},
      {true, true, 0, 0xdb77c094},
      {true, true, 32767, 0xb04176e0},
      {true, false, 256, 0x7d07e65d},
      {true, false, 448, 0xd4404576},
      {true, false, 64, 0xbc6c8995},
      {false, true, 256, 0xda64538f},
      {false, true, 320, 0x5586df41},
      {false, true, 128, 0xaf8083dd},
      {false, false, 256, 0x64bd9dfd},
      {false, false, 512, 0x7dd766f2},
      {false, false, 1, 0xbd07e424},
      {true, true, -256, 0x8b0aa079}, // never set by the game, but it does not wrap around either
      {false, false, -64, 0x600dbfbd},
  };
  for (const row& r : rows) {
    start_all(r.sixteen_bit, r.stereo);
    const uint32 h = busy_mix_hash(ended, r.master);
    EXPECT_EQ(r.hash, h) << (r.sixteen_bit ? 16 : 8) << "-bit " << (r.stereo ? "stereo" : "mono") << " at master "
                         << r.master;
  }
}

TEST_F(MixerBusy, RatesOfManyFramesAndPositionsPastAFrameMixToTheSameBytes)
{
  struct row {
    bool sixteen_bit, stereo;
    uint32 hash;
  } rows[] = {
      {true, true, 0x7a67ef48},
      {true, false, 0x3c13e17e},
      {false, true, 0xea0526a3},
      {false, false, 0x7aa81f4f},
  };
  for (const row& r : rows) {
    start_far_steps(r.sixteen_bit, r.stereo);
    const uint32 h = busy_mix_hash(ended, 256);
    EXPECT_EQ(r.hash, h) << (r.sixteen_bit ? 16 : 8) << "-bit " << (r.stereo ? "stereo" : "mono");
  }
}

} // namespace
