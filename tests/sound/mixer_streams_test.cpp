// The music, sound-resource and network-audio channels: refills from the
// music player, blocks from the network speaker, and their stops.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mixer_fixtures.h"
#include "Logging.h"
#include "log_capture.h"
#include "network_speaker.h"
#include "sound_manager.h"

namespace {

typedef std::vector<uint8> audio;

// Output frames of one network-audio byte (11025 Hz on 22050 Hz output) and
// of the speaker's noise.
const int FRAMES_PER_BYTE = 2;
const int NOISE_FRAMES = NETWORK_SPEAKER_NOISE_SIZE * FRAMES_PER_BYTE;

class MixerStreams : public ::testing::Test {
protected:
  void SetUp() override
  {
    reset_mixer();
    open_network_speaker();
  }
  void TearDown() override
  {
    close_network_speaker();
    reset_log_settings();
  }

  // Whether the speaker takes one more block, or has every buffer in use.
  static bool speaker_takes_a_block()
  {
    LogCapture log;
    set_log_threshold(logDomain, logDumpLevel + 1);
    queue_network_speaker_data(audio{0x80}.data(), 1);
    return log.body().find("No sound data buffer space available") == std::string::npos;
  }
};

TEST_F(MixerStreams, MusicPlaysWholeFramesUntilThePlayerHasNoMore)
{
  // No music file is open: the player has nothing after this block.
  bytes first = be16_samples({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  first.push_back(0x77); // a partial frame at the block's end is not played
  mixer_channel& c = mixer_channels[MUSIC_MIXER_CHANNEL];
  c.sixteen_bit = true;
  c.stereo = true;
  c.bytes_per_frame = 4;
  c.rate = 0x10000;
  c.data = first.data();
  c.length = int32(first.size());
  c.active = true;

  EXPECT_EQ((std::vector<int32>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0, 0}), run_mixer(6));
  EXPECT_FALSE(c.active) << "the player had nothing left";
  EXPECT_EQ(4, c.bytes_per_frame);
}

TEST_F(MixerStreams, ASoundResourcePlaysOnceAndStopsUnderTheLock)
{
  ASSERT_TRUE(start_channel(RESOURCE_MIXER_CHANNEL, standard_header({0x90, 0x90, 0x90}, RATE_22050, 0, 3)));
  EXPECT_EQ((std::vector<int32>{4096, 4096, 4096, 0}), left_of(run_mixer(4)));
  EXPECT_FALSE(mixer_channels[RESOURCE_MIXER_CHANNEL].active);

  ASSERT_TRUE(start_channel(RESOURCE_MIXER_CHANNEL, standard_header(bytes(100, 0x90))));
  run_mixer(2);
  stop_sound_resource();
  EXPECT_FALSE(mixer_channels[RESOURCE_MIXER_CHANNEL].active);
  EXPECT_EQ(std::vector<int32>(4, 0), run_mixer(2));
}

TEST_F(MixerStreams, NetworkAudioPlaysTheSpeakersBlocksAfterItsNoiseAndHandsTheirBuffersBack)
{
  queue_network_speaker_data(audio{0x90, 0x70}.data(), 2);
  queue_network_speaker_data(audio{0xA0}.data(), 1);
  network_speaker_idle_proc(); // audio waits: the channel starts
  mixer_channel& ch = mixer_channels[NETWORK_AUDIO_MIXER_CHANNEL];
  ASSERT_TRUE(ch.active);
  EXPECT_EQ(0x8000u, ch.rate) << "11025 Hz on a 22050 Hz output";
  EXPECT_FALSE(ch.sixteen_bit);
  EXPECT_FALSE(ch.stereo);
  EXPECT_FALSE(ch.signed_8bit);
  EXPECT_EQ(1, ch.bytes_per_frame);
  EXPECT_EQ(0, ch.loop_length);
  EXPECT_EQ(NETWORK_SPEAKER_NOISE_SIZE, ch.length) << "the noise comes first";

  start_network_audio_channel(); // playing already: takes nothing
  network_speaker_idle_proc();
  const std::vector<int32> out = left_of(run_mixer(NOISE_FRAMES + 6));
  EXPECT_EQ((std::vector<int32>{4096, 4096, -4096, -4096, 8192, 8192}),
            std::vector<int32>(out.end() - 6, out.end()));
  EXPECT_TRUE(ch.active) << "the noise once more";
  run_mixer(NOISE_FRAMES + 2);
  EXPECT_FALSE(ch.active) << "the speaker ran dry";
  start_network_audio_channel(); // nothing waits
  EXPECT_FALSE(ch.active);
  network_speaker_idle_proc();
  EXPECT_FALSE(ch.active);

  // Both blocks' buffers came back: all eight take audio again.
  for (int i = 0; i < NETWORK_SPEAKER_BUFFER_COUNT; ++i)
    EXPECT_TRUE(speaker_takes_a_block()) << "buffer " << i;
  EXPECT_FALSE(speaker_takes_a_block());
}

TEST_F(MixerStreams, StoppingNetworkAudioHandsBackTheBlockItPlaysOnce)
{
  for (int i = 0; i < NETWORK_SPEAKER_BUFFER_COUNT; ++i)
    ASSERT_TRUE(speaker_takes_a_block());
  start_network_audio_channel();
  run_mixer(NOISE_FRAMES + 1); // into the first block
  mixer_channel& ch = mixer_channels[NETWORK_AUDIO_MIXER_CHANNEL];
  ASSERT_TRUE(ch.active);
  stop_network_audio_channel();
  EXPECT_FALSE(ch.active);
  stop_network_audio_channel(); // nothing held: nothing handed back twice
  EXPECT_TRUE(speaker_takes_a_block());
  EXPECT_FALSE(speaker_takes_a_block());
}

} // namespace
