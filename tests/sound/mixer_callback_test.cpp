// The audio callback: what comes out of the channels, their volumes and the
// master volume, in each output format.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>

#include "mixer_fixtures.h"

namespace {

// Plays short hand-made sounds through the mixer's global channels and compares the output sample
// by sample. A typical test wraps samples in a sound header, starts it on a channel, perhaps
// changes the channel's fields or the master volume, then runs the callback for a number of
// frames. Stereo output comes back interleaved, left before right, and left_of and right_of take
// one side of it. Channels, master volume and output format are shared state that outlives a test,
// so the mixer is reset before each one. In the expected values a volume of 256 means unchanged.
class MixerCallback : public ::testing::Test {
protected:
  void SetUp() override { reset_mixer(); }
};

// Both 16-bit extremes are here so that doubling has to clamp at each end, and ±7 so that small
// values show their sign and exact scaling.
const std::vector<int16> ramp = {1000, -2000, 3000, -4000, 32767, -32768, 7, -7};

TEST_F(MixerCallback, AFullVolumeChannelComesOutUnchangedAndMasterVolumeScalesAndClamps)
{
  long_header h;
  const bytes header = extended_header(be16_samples(ramp), h);
  ASSERT_TRUE(start_channel(0, header));
  const std::vector<int32> out = run_mixer(8);
  EXPECT_EQ(std::vector<int32>(ramp.begin(), ramp.end()), left_of(out));
  EXPECT_EQ(std::vector<int32>(ramp.begin(), ramp.end()), right_of(out));
  EXPECT_FALSE(mixer_channels[0].active) << "the data ran out on the last frame";

  ASSERT_TRUE(start_channel(0, header));
  mixer_master_volume = 512;
  // 512 is twice full volume: 1000 becomes 2000, while 32767 would become 65534 and is held at
  // 32767.
  EXPECT_EQ((std::vector<int32>{2000, -4000, 6000, -8000, 32767, -32768, 14, -14}), left_of(run_mixer(8)));
  ASSERT_TRUE(start_channel(0, header));
  mixer_master_volume = 0;
  EXPECT_EQ(std::vector<int32>(8, 0), left_of(run_mixer(8)));
}

TEST_F(MixerCallback, ChannelVolumesSetEachSideAndChannelsAddUp)
{
  const bytes a = extended_header(be16_samples({1000, 1000, 1000, 1000}));
  const bytes b = extended_header(be16_samples({-300, -300, -300, -300}));
  // 384 / 256 is one and a half, so 1000 gives 1500 on the left; 64 / 256 is a quarter, giving 250
  // on the right.
  ASSERT_TRUE(start_channel(3, a, FIXED_ONE, 384, 64));
  ASSERT_TRUE(start_channel(11, b, FIXED_ONE, 256, 0));
  const std::vector<int32> out = run_mixer(4);
  EXPECT_EQ(std::vector<int32>(4, 1500 - 300), left_of(out));
  EXPECT_EQ(std::vector<int32>(4, 250), right_of(out));
  // Negative products shift arithmetically: -1 × 255 >> 8 is -1.
  const bytes tiny = extended_header(be16_samples({-1}));
  ASSERT_TRUE(start_channel(0, tiny, FIXED_ONE, 255, 1));
  // Division rounding toward zero would give 0 on both sides here.
  EXPECT_EQ((std::vector<int32>{-1, -1}), run_mixer(1));
}

TEST_F(MixerCallback, EightBitSamplesAreWidenedByTheirSign)
{
  long_header stereo8;
  stereo8.channels = 2;
  stereo8.sample_size = 8;
  const bytes samples = {0x00, 0xFF, 0x80, 0x7F};
  ASSERT_TRUE(start_channel(0, extended_header(samples, stereo8)));
  // Unsigned bytes have 128 taken off and are then multiplied by 256: 0x00 gives -32768, 0x80
  // gives 0 and 0x7F gives -256.
  EXPECT_EQ((std::vector<int32>{-32768, 127 * 256, 0, -256}), run_mixer(2)) << "unsigned, offset 128";

  ASSERT_TRUE(start_channel(0, extended_header(samples, stereo8)));
  mixer_channels[0].signed_8bit = true;
  // The same bytes as two's complement: 0xFF is -1 and gives -256, 0x80 is -128 and gives -32768.
  EXPECT_EQ((std::vector<int32>{0, -256, -32768, 127 * 256}), run_mixer(2)) << "signed";

  // The channel was signed in the case before. 0x90 coming out as 16 × 256 shows that a new start
  // makes it unsigned again; signed, it would be -112 × 256.
  ASSERT_TRUE(start_channel(0, standard_header({0x90, 0x70})));
  EXPECT_EQ((std::vector<int32>{16 * 256, 16 * 256, -16 * 256, -16 * 256}), run_mixer(2)) << "mono on both sides";
}

TEST_F(MixerCallback, AnElevenKilohertzSoundOutputsEachFrameTwice)
{
  long_header h;
  h.rate = RATE_11025;
  ASSERT_TRUE(start_channel(0, extended_header(be16_samples({10, 20, 30}), h)));
  // The rate is a 16.16 fixed-point step in input frames per output frame, so 0x8000 is half a
  // frame.
  EXPECT_EQ(0x8000u, mixer_channels[0].rate);
  EXPECT_EQ((std::vector<int32>{10, 10, 20, 20, 30, 30, 0, 0}), left_of(run_mixer(8)));

  // Twice the rate skips every other frame.
  h.rate = 44100u << 16;
  ASSERT_TRUE(start_channel(0, extended_header(be16_samples({10, 20, 30, 40, 50}), h)));
  // Steps of two frames read positions 0, 2 and 4; the next, 6, is past the five frames, so
  // silence follows.
  EXPECT_EQ((std::vector<int32>{10, 30, 50, 0}), left_of(run_mixer(4)));
}

TEST_F(MixerCallback, MonoAndEightBitOutputFollowTheirRules)
{
  const bytes loud = extended_header(be16_samples({30000, -30000, 5, -5}));
  struct row {
    const char* what;
    bool sixteen_bit, stereo;
    int16 master;
    int16 left, right;
    // Stereo rows hold two values a frame, mono rows one. Eight-bit output keeps the high byte by
    // an arithmetic shift, so 30000 gives 117 but -30000 gives -118, and -5 gives -1. In the last
    // row the silent right side halves 30000 to 15000 first, which gives 58.
    std::vector<int32> out;
  } rows[] = {
      // (30000 × 256 + 30000 × 128) / 2 … the halving truncates toward zero.
      {"16-bit mono", true, false, 256, 256, 128, {22500, -22500, 3, -4}},
      {"16-bit mono doubled", true, false, 512, 256, 256, {32767, -32768, 10, -10}},
      {"8-bit stereo", false, true, 256, 256, 256, {117, 117, -118, -118, 0, 0, -1, -1}},
      {"8-bit stereo clamped", false, true, 512, 256, 256, {127, 127, -128, -128, 0, 0, -1, -1}},
      {"8-bit mono", false, false, 256, 256, 0, {58, -59, 0, -1}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    reset_mixer(r.sixteen_bit, r.stereo);
    mixer_master_volume = r.master;
    ASSERT_TRUE(start_channel(0, loud, FIXED_ONE, r.left, r.right));
    EXPECT_EQ(r.out, run_mixer(4));
  }
}

TEST_F(MixerCallback, FifteenLoudChannelsClampInsteadOfWrappingAround)
{
  const bytes loud = extended_header(be16_samples(std::vector<int16>(4, 32767)));
  const bytes low = extended_header(be16_samples(std::vector<int16>(4, -32768)));
  for (int i = 0; i < NUMBER_OF_MIXER_CHANNELS; ++i)
    ASSERT_TRUE(start_channel(i, i % 2 ? low : loud, FIXED_ONE, 32767, 32767));
  // Each loud channel alone comes to about 4.19 million after its volume. Eight high against seven
  // low leave a similar sum, and multiplying that by this master volume goes far beyond 32 bits.
  mixer_master_volume = 32767;
  const std::vector<int32> out = run_mixer(4);
  EXPECT_EQ(std::vector<int32>(8, 32767), out) << "eight high channels outweigh seven low ones";
  reset_mixer(false, true);
  for (int i = 0; i < NUMBER_OF_MIXER_CHANNELS; ++i)
    ASSERT_TRUE(start_channel(i, i % 2 ? loud : low, FIXED_ONE, 32767, 32767));
  mixer_master_volume = 32767;
  EXPECT_EQ(std::vector<int32>(8, -128), run_mixer(4));
}

TEST_F(MixerCallback, ALoopPlaysUntilStoppedAndAShortLoopPlaysOnce)
{
  // Loop points are byte offsets with the end excluded: 2 to 6 repeats 0x83 to 0x86, so after 1536
  // the output goes back to 768.
  const bytes looped = standard_header({0x81, 0x82, 0x83, 0x84, 0x85, 0x86}, RATE_22050, 2, 6);
  ASSERT_TRUE(start_channel(0, looped));
  std::vector<int32> out = left_of(run_mixer(10));
  EXPECT_EQ((std::vector<int32>{256, 512, 768, 1024, 1280, 1536, 768, 1024, 1280, 1536}), out);
  for (int i = 0; i < 100; ++i)
    run_mixer(256);
  EXPECT_TRUE(mixer_channels[0].active) << "a loop never ends by itself";
  mixer_channels[0].active = false; // as the sound manager stops a sound
  EXPECT_EQ(std::vector<int32>(8, 0), run_mixer(4));

  // This loop is three bytes long and is ignored, whereas the four-byte loop above repeats.
  ASSERT_TRUE(start_channel(0, standard_header({0x81, 0x82, 0x83, 0x84, 0x85, 0x86}, RATE_22050, 2, 5)));
  EXPECT_EQ((std::vector<int32>{256, 512, 768, 1024, 1280, 1536, 0, 0}), left_of(run_mixer(8)));
  EXPECT_FALSE(mixer_channels[0].active);
}

TEST_F(MixerCallback, AQueuedSoundFollowsSeamlesslyAndCountsOneEndedBuffer)
{
  int16 ended = 0;
  mixer_channels[2].ended_buffer_count = &ended;
  long_header half;
  half.rate = RATE_11025;
  const bytes first = extended_header(be16_samples({1, 2, 3}), half);
  const bytes second = extended_header(be16_samples({40, 50}));
  ASSERT_TRUE(start_channel(2, first));
  // The queued header is handed over as a pointer and is needed once the first sound ends, so its
  // bytes must stay alive until then.
  mixer_channels[2].next_header = second.data();
  mixer_channels[2].next_header_bytes = int32(second.size());
  mixer_channels[2].next_pitch = FIXED_ONE;

  const std::vector<int32> out = left_of(run_mixer(10));
  // Three half-rate frames fill six output frames, then the second sound starts in the same buffer
  // at its own rate, with no gap.
  EXPECT_EQ((std::vector<int32>{1, 1, 2, 2, 3, 3, 40, 50, 0, 0}), out);
  EXPECT_EQ(2, ended) << "the first sound and the queued one";
  EXPECT_EQ(nullptr, mixer_channels[2].next_header);
  EXPECT_FALSE(mixer_channels[2].active);
}

TEST_F(MixerCallback, AStoppedChannelForgetsItsQueuedSoundWhenItStartsAgain)
{
  const bytes first = extended_header(be16_samples({1, 2}));
  const bytes stale = extended_header(be16_samples({99, 99}));
  const bytes next = extended_header(be16_samples({7}));
  ASSERT_TRUE(start_channel(0, first));
  mixer_channels[0].next_header = stale.data();
  mixer_channels[0].next_header_bytes = int32(stale.size());
  mixer_channels[0].active = false; // stopped before its queued sound began

  ASSERT_TRUE(start_channel(0, next));
  // Three frames are run because a surviving stale sound would show as 99, 99 right after the 7.
  EXPECT_EQ((std::vector<int32>{7, 0, 0}), left_of(run_mixer(3))) << "the stale sound never plays";
}

TEST_F(MixerCallback, TheFractionOfThePositionCarriesAcrossLoopsChainsAndBuffers)
{
  // Three quarters of a frame per output frame over a two-frame loop: output
  // frame f plays input frame floor(0.75 f) mod 2.
  long_header h;
  // Four bytes are two 16-bit mono frames.
  h.loop_end = 4;
  ASSERT_TRUE(start_channel(0, extended_header(be16_samples({100, 200}), h)));
  mixer_channels[0].rate = 0xC000;
  std::vector<int32> out;
  for (int i = 0; i < 4; ++i) { // the buffers split the run anywhere
    const std::vector<int32> part = left_of(run_mixer(2));
    out.insert(out.end(), part.begin(), part.end());
  }
  // At output frame 3 the position 2.25 wraps to 0.25. If the wrap dropped that quarter, frame 4
  // would play 100 instead of 200.
  EXPECT_EQ((std::vector<int32>{100, 100, 200, 100, 200, 200, 100, 200}), out);
}

TEST_F(MixerCallback, BuffersLongerThanOneBlockAndOddLengthsAreFilledWhole)
{
  // Each sample equals its index, so a skipped or repeated frame at a block boundary shows at
  // once; 700 samples outlast the 600 frames asked for.
  std::vector<int16> samples(700);
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = int16(i);
  ASSERT_TRUE(start_channel(0, extended_header(be16_samples(samples))));
  bytes out(600 * 4 + 3, 0xEE);
  // The callback is called directly because its length is in bytes, which allows three bytes
  // beyond the last whole four-byte frame.
  mixer_callback(nullptr, out.data(), int(out.size()));
  for (int f = 0; f < 600; ++f) {
    int16 l, r;
    std::memcpy(&l, &out[size_t(4 * f)], 2);
    std::memcpy(&r, &out[size_t(4 * f + 2)], 2);
    ASSERT_EQ(f, l);
    ASSERT_EQ(f, r);
  }
  EXPECT_EQ((bytes{0xEE, 0xEE, 0xEE}), bytes(out.end() - 3, out.end())) << "a partial frame is left alone";
}

TEST_F(MixerCallback, AChannelWithoutAWholeFrameIsStoppedNotRead)
{
  const bytes one = extended_header(be16_samples({5, 6}));
  ASSERT_TRUE(start_channel(1, one));
  // The length counts bytes, and a 16-bit mono frame needs two.
  mixer_channels[1].length = 1; // started by hand with less than a frame
  EXPECT_EQ(std::vector<int32>(4, 0), run_mixer(2));
  EXPECT_FALSE(mixer_channels[1].active);

  // Data handed over by hand that ends in a partial frame: the partial frame
  // is not read.
  const bytes thirteen = {0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0x7F};
  mixer_channels[1].active = true;
  mixer_channels[1].sixteen_bit = true;
  mixer_channels[1].stereo = true;
  mixer_channels[1].rate = 0x10000;
  mixer_channels[1].data = thirteen.data();
  mixer_channels[1].length = int32(thirteen.size());
  // Twelve of the thirteen bytes make three big-endian stereo frames; the fourth output frame is
  // silence.
  EXPECT_EQ((std::vector<int32>{1, 2, 3, 4, 5, 6, 0, 0}), run_mixer(4));
  EXPECT_FALSE(mixer_channels[1].active);

  mixer_channels[1].active = true;
  mixer_channels[1].data = nullptr;
  // The channel is still 16-bit stereo, so four bytes would be a whole frame, and the null data
  // pointer alone must stop it.
  mixer_channels[1].length = 4;
  EXPECT_EQ(std::vector<int32>(4, 0), run_mixer(2));
  EXPECT_FALSE(mixer_channels[1].active);
}

TEST_F(MixerCallback, OpeningTheDeviceSetsTheOutputFormatAndClearsTheChannels)
{
  ASSERT_TRUE(start_channel(5, extended_header(be16_samples({5, 6}))));
  // An unusual volume, so that the check for 256 after opening proves it was reset.
  mixer_channels[5].left_volume = 3;
  ASSERT_TRUE(open_mixer(2 * FIXED_ONE, false, false)) << SDL_GetError();
  // Twice FIXED_ONE asks for twice the base rate of 22050.
  EXPECT_EQ(44100, mixer_output.frequency);
  EXPECT_FALSE(mixer_output.sixteen_bit);
  EXPECT_FALSE(mixer_output.stereo);
  EXPECT_EQ(256, mixer_output.buffer_frames);
  EXPECT_FALSE(mixer_channels[5].active);
  EXPECT_EQ(256, mixer_channels[5].left_volume);
  close_mixer();
}

} // namespace
