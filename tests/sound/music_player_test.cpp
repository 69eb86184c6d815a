// The music player on the music channel: intro music and level songs start,
// stream block by block as the mixer asks, loop or move on, and fade out in
// the time given.  The mixer is played here by draining the channel the way
// its callback does at the end of each block.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "FileHandler.h"
#include "csalerts.h"
#include "mixer.h"
#include "music.h"
#include "music_fixtures.h"
#include "fake_machine_clock.h"
#include "standin_records.h"
#include "wad_fixtures.h"

using namespace musicfx;

namespace {

const int32 BLOCK = 262144;

// The machine clock, moved by the tests alone.
uint32 now = 5000;
// Time stands still unless a test moves now. The value carries over from one test to the next, so
// tests measure from a start they take themselves.
uint32 test_clock() { return now; }

class MusicPlayer : public testing::Test {
protected:
  // The device is marked open first because music starts only on an open device, and the clock is
  // replaced so that fades run on test time.
  void SetUp() override
  {
    game_error_clear();
    set_pending_sound_device_open(true);
    install_function_clock(test_clock);
  }
  void TearDown() override
  {
    // The player, its playlist and the mixer channel are global and outlive the fixture, so a song
    // left playing here would reach the next test.
    stop_and_close_music();
    // AnEmptyPlaylistStartsNothing sets no playlist of its own and relies on this one being
    // emptied.
    set_level_playlist({});
    set_pending_sound_device_open(false);
    install_function_clock(nullptr);
  }

  mixer_channel& channel() { return mixer_channels[MUSIC_MIXER_CHANNEL]; }

  // The format words decide the channel fields a test expects later: "-r 22050 -b 16 -c 2" gives 4
  // bytes per frame and a rate of 0x10000.
  std::string music_file(const char* name, const std::string& format_words, const std::string& seconds)
  {
    const bytes b = synthesised(format_words, seconds);
    const std::string path = dir.file(name);
    wadfx::write_file(path, wadfx::byte_vector(b.begin(), b.end()));
    return path;
  }

  // The bytes are copied out, so a block kept by a test stays as it was when the next refill
  // changes the channel.
  bytes current_block() { return bytes(channel().data, channel().data + channel().length); }

  // What the mixer hears from here to the end of the file; the channel then
  // stops as the callback stops it.
  bytes play_to_end()
  {
    bytes heard;
    // The first block is already in the channel when the music starts, so it is taken before the
    // first refill is asked for. The music must be playing when this is called.
    do {
      const bytes block = current_block();
      heard.insert(heard.end(), block.begin(), block.end());
    } while (fill_music_buffer());
    // No callback runs here to clear the flag. Callers expect the music to count as stopped from
    // here on, which is what lets music_idle loop the intro or move to the next song.
    channel().active = false;
    return heard;
  }

  wadfx::scratch_dir dir;
};

TEST_F(MusicPlayer, TheIntroAiffPlaysWholeAndLoops)
{
  // 3.5 seconds make 308700 bytes: one full block of 262144 and a second of 46556, so the refill
  // is tested as well as the start.
  const std::string path = music_file("Music", "-r 22050 -b 16 -c 2 -t aiff", "3.5");
  FileSpecifier file(path);
  set_intro_music_file(file);
  EXPECT_FALSE(music_is_playing()) << "opened, not started";
  play_intro_music();
  ASSERT_TRUE(music_is_playing());
  EXPECT_TRUE(channel().stereo);
  EXPECT_TRUE(channel().sixteen_bit);
  EXPECT_EQ(4, channel().bytes_per_frame);
  // The rate is 16.16 fixed point, the file's rate over the output's: 22050 / 22050 is 1.0, or
  // 0x10000.
  EXPECT_EQ(0x10000u, channel().rate);
  EXPECT_EQ(0u, channel().position);
  EXPECT_EQ(0, channel().loop_length);
  EXPECT_EQ(256, channel().left_volume);
  EXPECT_EQ(256, channel().right_volume);
  EXPECT_EQ(BLOCK, channel().length) << "a first block of 256 KB";

  const bytes expected = sox_samples(path, 16);
  ASSERT_GT(expected.size(), size_t(BLOCK));
  EXPECT_TRUE(play_to_end() == expected);
  EXPECT_FALSE(music_is_playing());

  music_idle();
  ASSERT_TRUE(music_is_playing()) << "the intro loops";
  EXPECT_TRUE(bytes(expected.begin(), expected.begin() + BLOCK) == current_block());
}

TEST_F(MusicPlayer, AWaveSongReachesTheMixerBigEndian)
{
  const std::string path = music_file("song.wav", "-r 22050 -b 16 -c 2 -t wav", "3.2");
  set_level_playlist({FileSpecifier(path)});
  start_level_music();
  EXPECT_FALSE(music_is_playing()) << "it starts at the next idle step";
  music_idle();
  ASSERT_TRUE(music_is_playing());
  EXPECT_EQ(4, channel().bytes_per_frame);
  EXPECT_EQ(0x10000u, channel().rate);
  // A WAVE file stores 16-bit samples low byte first and an AIFF high byte first. Both are held to
  // the same kind of reference samples, so the player has to swap the WAVE's bytes.
  EXPECT_TRUE(play_to_end() == sox_samples(path, 16));
}

TEST_F(MusicPlayer, The8BitKindsKeepTheirEncodings)
{
  const std::string aiff = music_file("8.aiff", "-r 11025 -b 8 -c 1 -t aiff", "0.2");
  const std::string wave = music_file("8.wav", "-r 11025 -b 8 -c 1 -t wav", "0.2");
  // In 8 bits an AIFF holds signed samples and a WAVE unsigned ones. The bytes reach the mixer
  // unchanged, and signed_8bit tells it how to read them.
  for (const auto& [path, is_signed] : {std::pair<std::string, bool>{aiff, true}, {wave, false}}) {
    SCOPED_TRACE(path);
    set_level_playlist({FileSpecifier(path)});
    start_level_music();
    music_idle();
    ASSERT_TRUE(music_is_playing());
    EXPECT_FALSE(channel().sixteen_bit);
    EXPECT_FALSE(channel().stereo);
    EXPECT_EQ(is_signed, channel().signed_8bit);
    EXPECT_EQ(1, channel().bytes_per_frame);
    EXPECT_EQ(0x8000u, channel().rate) << "11025 Hz on a 22050 Hz output";
    EXPECT_TRUE(play_to_end() == sox_samples(path, 8, is_signed ? "signed-integer" : "unsigned-integer"));
    stop_and_close_music();
  }
}

TEST_F(MusicPlayer, APlaylistAdvancesWhenASongEnds)
{
  const std::string first = music_file("first.wav", "-r 22050 -b 16 -c 2 -t wav", "0.2");
  // This song differs from the first in both frame size and rate, 1 byte and 44100 / 22050 = 2.0
  // or 0x20000, so the checks can tell which of the two is playing.
  const std::string second = music_file("second.aiff", "-r 44100 -b 8 -c 1 -t aiff", "0.2");
  set_level_playlist({FileSpecifier(first), FileSpecifier(second)});
  start_level_music();
  music_idle();
  ASSERT_TRUE(music_is_playing());
  EXPECT_TRUE(play_to_end() == sox_samples(first, 16));

  music_idle();
  ASSERT_TRUE(music_is_playing()) << "the next song";
  EXPECT_EQ(1, channel().bytes_per_frame);
  EXPECT_EQ(0x20000u, channel().rate);
  EXPECT_TRUE(play_to_end() == sox_samples(second, 8));

  music_idle();
  ASSERT_TRUE(music_is_playing()) << "the first song comes round again";
  EXPECT_EQ(4, channel().bytes_per_frame);
  EXPECT_TRUE(play_to_end() == sox_samples(first, 16));

  stop_and_close_music();
  music_idle();
  EXPECT_FALSE(music_is_playing()) << "closed music does not move on";
}

TEST_F(MusicPlayer, AnEmptyPlaylistStartsNothing)
{
  start_level_music();
  music_idle();
  EXPECT_FALSE(music_is_playing());
}

TEST_F(MusicPlayer, AFadeEndsTheMusicInTheTimeGiven)
{
  FileSpecifier file(music_file("Music", "-r 22050 -b 16 -c 2 -t aiff", "0.5"));
  set_intro_music_file(file);
  play_intro_music();
  ASSERT_TRUE(music_is_playing());

  // The volume expected is 256 - elapsed * 256 / 500 in whole numbers. At 400 ms that is 256 - 204
  // = 52, at 499 ms 256 - 255 = 1, and at 500 ms it reaches 0 and the music stops.
  fade_out_music(500);
  const struct {
    uint32 at;
    int16 volume; // 0: stopped
  } steps[] = {{0, 256}, {1, 256}, {250, 128}, {400, 52}, {499, 1}, {500, 0}};
  const uint32 start = now;
  for (const auto& s : steps) {
    now = start + s.at;
    music_idle();
    if (s.volume) {
      ASSERT_TRUE(music_is_playing()) << s.at;
      EXPECT_EQ(s.volume, channel().left_volume) << s.at;
      EXPECT_EQ(s.volume, channel().right_volume) << s.at;
    } else {
      EXPECT_FALSE(music_is_playing()) << s.at;
    }
  }
  now = start + 2000;
  music_idle();
  EXPECT_FALSE(music_is_playing()) << "a faded intro does not loop";
}

TEST_F(MusicPlayer, ASecondFadeWhileNotPlayingDoesNothing)
{
  FileSpecifier file(music_file("Music", "-r 22050 -b 16 -c 2 -t aiff", "0.5"));
  set_intro_music_file(file);
  play_intro_music();
  const uint32 start = now;
  fade_out_music(500);
  now = start + 250;
  // This request comes while the first fade is halfway through. It must neither restart the fade
  // nor shorten it to 100 ms.
  fade_out_music(100);
  now = start + 300;
  music_idle();
  ASSERT_TRUE(music_is_playing());
  // The first fade's line still holds at 300 ms: 300 * 256 / 500 is 153 in whole numbers, which
  // leaves 103.
  EXPECT_EQ(256 - 300 * 256 / 500, channel().left_volume);
}

TEST_F(MusicPlayer, AFadeOfNoLengthStopsAtOnce)
{
  FileSpecifier file(music_file("Music", "-r 22050 -b 16 -c 2 -t aiff", "0.5"));
  set_intro_music_file(file);
  // The intro file is set once before the loop, so the second round also shows that an intro
  // stopped by a fade can be started again.
  for (int16 duration : {int16(0), int16(-20)}) {
    play_intro_music();
    ASSERT_TRUE(music_is_playing());
    fade_out_music(duration);
    music_idle();
    EXPECT_FALSE(music_is_playing()) << duration;
  }
}

TEST_F(MusicPlayer, AskingForThePlayingIntroRewindsItWithoutReopening)
{
  const std::string path = music_file("Music", "-r 22050 -b 16 -c 2 -t aiff", "3.5");
  FileSpecifier file(path);
  set_intro_music_file(file);
  play_intro_music();
  const bytes first = current_block();
  // The second block has to differ from the first, or the comparison after the rewind would prove
  // nothing. That is why the song is longer than one block.
  ASSERT_TRUE(fill_music_buffer());
  ASSERT_NE(first, current_block());
  // On POSIX systems removing the name leaves an already open file readable, so a rewind still
  // works where opening the path again could not.
  ASSERT_EQ(0, std::remove(path.c_str())) << "a reopening would now fail";

  play_intro_music();
  ASSERT_TRUE(music_is_playing());
  EXPECT_TRUE(first == current_block());
  EXPECT_EQ(0u, channel().position);
}

TEST_F(MusicPlayer, NothingStartsWhileTheDeviceIsClosed)
{
  FileSpecifier file(music_file("Music", "-r 22050 -b 16 -c 2 -t aiff", "0.2"));
  set_intro_music_file(file);
  // The device is closed after the file has been set, so it is the start that is held back and not
  // the opening.
  set_pending_sound_device_open(false);
  play_intro_music();
  music_idle();
  EXPECT_FALSE(music_is_playing());
}

TEST_F(MusicPlayer, AFileThatCannotBeOpenedIsSaidAndLeavesNoGameError)
{
  FileSpecifier missing(dir.file("no such music"));
  testing::internal::CaptureStdout();
  set_intro_music_file(missing);
  EXPECT_EQ("failed open music file 1\n", testing::internal::GetCapturedStdout());
  EXPECT_FALSE(game_error_pending());
  play_intro_music();
  music_idle();
  EXPECT_FALSE(music_is_playing());
}

TEST_F(MusicPlayer, AFileOfAnotherKindPlaysNothingAndIsNamed)
{
  const std::string path = dir.file("not music");
  // 300 bytes of the letter A carry neither a FORM nor a RIFF header, so the file is neither AIFF
  // nor WAVE.
  wadfx::write_file(path, wadfx::byte_vector(300, 0x41));
  set_level_playlist({FileSpecifier(path)});
  testing::internal::CaptureStderr();
  start_level_music();
  music_idle();
  EXPECT_FALSE(music_is_playing());
  EXPECT_EQ("The music file \"" + path + "\" is damaged; playing on without it.\n",
            testing::internal::GetCapturedStderr());
}

// A level song whose samples stop short of what its header claims plays the
// samples it holds, and the player is told once; the next song follows.
TEST_F(MusicPlayer, ASongCutShortPlaysWhatIsLeftAndIsNamedOnce)
{
  const std::string whole = music_file("whole.wav", "-r 22050 -b 16 -c 2 -t wav", "0.2");
  wadfx::byte_vector cut = wadfx::read_file(whole);
  // With 4-byte frames, 1001 missing bytes are 250 whole frames and one byte of another. The 3
  // bytes left of that frame cannot be played, so 1004 bytes are lost in all.
  cut.resize(cut.size() - 1001);
  const std::string path = dir.file("cut.wav");
  wadfx::write_file(path, cut);
  // The cut file stands in the list twice, so it is opened a second time while the message may
  // still appear just once.
  set_level_playlist({FileSpecifier(path), FileSpecifier(path)});
  testing::internal::CaptureStderr();
  start_level_music();
  music_idle();
  ASSERT_TRUE(music_is_playing());
  const bytes heard = play_to_end();
  bytes expected = sox_samples(whole, 16);
  expected.resize(expected.size() - 1004); // whole frames of what is left
  EXPECT_TRUE(heard == expected);
  music_idle();
  EXPECT_TRUE(music_is_playing()) << "the next song";
  EXPECT_EQ("The music file \"" + path + "\" is cut short; playing what is left of it.\n",
            testing::internal::GetCapturedStderr());
}

TEST_F(MusicPlayer, StopAndCloseEndsTheSongForGood)
{
  const std::string path = music_file("song.wav", "-r 22050 -b 16 -c 2 -t wav", "0.2");
  set_level_playlist({FileSpecifier(path)});
  start_level_music();
  music_idle();
  ASSERT_TRUE(music_is_playing());
  stop_and_close_music();
  EXPECT_FALSE(music_is_playing());
  // A song that has merely run out can loop or move on, but a closed one has no file behind it, so
  // both the refill and the idle step must do nothing.
  EXPECT_FALSE(fill_music_buffer()) << "nothing left to refill from";
  music_idle();
  EXPECT_FALSE(music_is_playing());
}

} // namespace
