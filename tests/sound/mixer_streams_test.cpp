// The music, sound-resource and network-audio channels: refills from the
// music player, blocks from the network speaker, and their stops.
#include <gtest/gtest.h>

#include <deque>

#include "mixer_fixtures.h"
#include "network.h"
#include "sound_manager.h"
#include "standin_hooks.h"

namespace {

// The network speaker's queue and the buffers handed back, for the hooks.
std::deque<network_audio_block> speaker_queue;
std::vector<const uint8*> released;
// The music player's next blocks.

class MixerStreams : public ::testing::Test {
protected:
  void SetUp() override
  {
    reset_mixer();
    speaker_queue.clear();
    released.clear();
    standin_speaker_block = [](network_audio_block* block) {
      if (speaker_queue.empty())
        return false;
      *block = speaker_queue.front();
      speaker_queue.pop_front();
      return true;
    };
    standin_speaker_buffer_released = [](const uint8* data) { released.push_back(data); };
  }
  void TearDown() override
  {
    stop_network_audio_channel();
    standin_speaker_block = nullptr;
    standin_speaker_buffer_released = nullptr;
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

TEST_F(MixerStreams, NetworkAudioPlaysTheSpeakersBlocksAndHandsBackThoseMarkedForIt)
{
  bytes a = {0x90, 0x70};
  bytes b = {0xA0};
  bytes c = {0x80, 0x80};
  speaker_queue = {{a.data(), 2, NETWORK_AUDIO_BLOCK_RELEASE}, {nullptr, 0, NETWORK_AUDIO_BLOCK_RELEASE},
                   {b.data(), 1, 0}, {c.data(), 2, NETWORK_AUDIO_BLOCK_RELEASE}};
  start_network_audio_channel();
  mixer_channel& ch = mixer_channels[NETWORK_AUDIO_MIXER_CHANNEL];
  ASSERT_TRUE(ch.active);
  EXPECT_EQ(0x8000u, ch.rate) << "11025 Hz on a 22050 Hz output";
  EXPECT_FALSE(ch.sixteen_bit);
  EXPECT_FALSE(ch.stereo);
  EXPECT_FALSE(ch.signed_8bit);
  EXPECT_EQ(1, ch.bytes_per_frame);
  EXPECT_EQ(0, ch.loop_length);

  start_network_audio_channel(); // playing already: takes nothing
  EXPECT_EQ(3u, speaker_queue.size());

  EXPECT_EQ((std::vector<int32>{4096, 4096, -4096, -4096, 8192, 8192, 0, 0}), left_of(run_mixer(8)));
  EXPECT_EQ((std::vector<const uint8*>{a.data(), nullptr}), released) << "the empty block too, b is kept";
  EXPECT_TRUE(ch.active) << "c is playing";
  stop_network_audio_channel();
  EXPECT_FALSE(ch.active);
  EXPECT_EQ((std::vector<const uint8*>{a.data(), nullptr, c.data()}), released);
  stop_network_audio_channel(); // nothing held: nothing handed back twice
  EXPECT_EQ(3u, released.size());
}

TEST_F(MixerStreams, NetworkAudioStopsWhenTheSpeakerRunsDry)
{
  bytes a = {0x90};
  speaker_queue = {{a.data(), 1, NETWORK_AUDIO_BLOCK_RELEASE}};
  start_network_audio_channel();
  run_mixer(4);
  EXPECT_FALSE(mixer_channels[NETWORK_AUDIO_MIXER_CHANNEL].active);
  EXPECT_EQ((std::vector<const uint8*>{a.data()}), released);
  start_network_audio_channel(); // nothing waits
  EXPECT_FALSE(mixer_channels[NETWORK_AUDIO_MIXER_CHANNEL].active);
}

} // namespace
