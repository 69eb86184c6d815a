// A picture's 'snd ' resource: the header its last buffer command points at,
// played on the sound resource's mixer channel at full volume.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "mixer.h"
#include "mixer_fixtures.h"
#include "resource_manager.h"
#include "sound_manager.h"
#include "sound_fixtures.h"
#include "sound_resource.h"
#include "standin_records.h"

namespace {


// A command of the resource: command, param1, param2.
void command(bytes& b, uint16 c, uint32 param2)
{
  // Numbers go in high byte first and param1 stays zero: command(b, 0x8051, 26) appends 80 51 00
  // 00 00 00 00 1A, eight bytes in all.
  for (int v : {c >> 8, c & 0xFF, 0, 0, int(param2 >> 24), int(param2 >> 16 & 0xFF), int(param2 >> 8 & 0xFF),
                int(param2 & 0xFF)})
    b.push_back(uint8(v));
}

// The filler is not a real header. It only makes the resource long enough for an offset just
// behind the commands to fall inside it.
bytes with_header_at_end(bytes b, size_t header_bytes = 26)
{
  b.resize(b.size() + header_bytes, 0x80);
  return b;
}

TEST(SoundResource, TheLastBufferCommandInsideTheResourceNamesTheHeader)
{
  // The command starts at 2 + 2 + 2 * 6 + 2 = 18, behind two data formats of six bytes, and ends
  // at 26, where the header begins.
  bytes format1 = {0, 1, 0, 2, 1, 2, 3, 4, 5, 6, 1, 2, 3, 4, 5, 6, 0, 1}; // two data formats, one command
  command(format1, 0x8051, 26);
  // Six bytes and three commands of eight put the header at 30. The first command's 10 lies inside
  // the resource too, so a search that stopped at the first match would return 10.
  bytes format2 = {0, 2, 0, 0, 0, 3};
  command(format2, 0x8051, 10);
  command(format2, 0x0003, 0); // not a buffer command
  command(format2, 0x8051, 30);
  // 22 bytes and 26 of filler make 48, so the second offset lies outside and the first must stand.
  bytes past_end = {0, 2, 0, 0, 0, 2};
  command(past_end, 0x8051, 22);
  command(past_end, 0x8051, 0x7FFFFFF0);
  bytes no_commands = {0, 2, 0, 0, 0, 0};
  // 0xFFFF is -1 as a signed 16-bit count. Read as 65535, it would let the command behind it name
  // 14.
  bytes negative_count = {0, 2, 0, 0, 0xFF, 0xFF};
  command(negative_count, 0x8051, 14);
  // Two commands are promised, but only four bytes follow the first, which fills bytes 6 to 13.
  // That whole command still counts.
  bytes cut_short = {0, 2, 0, 0, 0, 2};
  command(cut_short, 0x8051, 14);
  cut_short.resize(cut_short.size() + 4);
  bytes many_formats = {0, 1, 0xFF, 0xFF, 0, 1};
  bytes unknown = {0, 3, 0, 0, 0, 1};
  command(unknown, 0x8051, 14);

  const struct {
    const char* what;
    bytes data;
    int32 offset;
  } cases[] = {
      {"format 1 after its data formats", with_header_at_end(format1), 26},
      {"format 2, the last of two", with_header_at_end(format2), 30},
      {"a header past the end does not win", with_header_at_end(past_end), 22},
      {"no commands", with_header_at_end(no_commands), -1},
      {"a negative command count", with_header_at_end(negative_count), -1},
      {"commands cut short", cut_short, 14},
      {"more data formats than bytes", many_formats, -1},
      {"an unknown format", with_header_at_end(unknown), -1},
      {"one byte", bytes{0}, -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(sound_resource_header_offset(c.data.data(), int32(c.data.size())), c.offset) << c.what;
}

TEST(SoundResource, AnUnknownFormatIsSaidOnStandardError)
{
  const bytes unknown = {0, 7, 0, 0};
  testing::internal::CaptureStderr();
  EXPECT_EQ(sound_resource_header_offset(unknown.data(), int32(unknown.size())), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Unknown sound resource format 7\n");
}

TEST(SoundResource, ItsHeaderPlaysOnceOnTheResourceChannelAtFullVolume)
{
  started_sound_manager sound_manager;
  reset_mixer();
  // Six bytes and one command of eight put the header at 14, the offset the command carries.
  bytes data = {0, 2, 0, 0, 0, 1};
  command(data, 0x8051, 14);
  bytes samples(24, 0x80);
  samples[0] = 0x5A;
  const bytes header = standard_header(samples);
  data.insert(data.end(), header.begin(), header.end());
  ResourceBlock block;
  // The block gets memory from malloc, not the vector's storage, which the vector frees itself.
  void* copy = malloc(data.size());
  std::memcpy(copy, data.data(), data.size());
  block.set_data(copy, uint32(data.size()));
  mixer_channel& channel = mixer_channels[RESOURCE_MIXER_CHANNEL];
  // Other volumes beforehand, so that full volume afterwards must come from the play.
  channel.left_volume = 3;
  channel.right_volume = 4;

  play_sound_resource(block);
  EXPECT_TRUE(channel.active);
  ASSERT_NE(nullptr, channel.data);
  EXPECT_EQ(0x5A, channel.data[0]) << "the samples behind the header";
  EXPECT_EQ(24, channel.length);
  EXPECT_EQ(RATE_22050 / 22050u, channel.rate) << "at pitch 1";
  EXPECT_EQ(channel.left_volume, MIXER_FULL_VOLUME);
  EXPECT_EQ(channel.right_volume, MIXER_FULL_VOLUME);
  // Cleared by hand, so that a channel started by the empty block would show.
  channel.active = false;
  channel.data = nullptr;

  ResourceBlock empty;
  play_sound_resource(empty);
  EXPECT_FALSE(channel.active) << "an empty block plays nothing";
  EXPECT_EQ(nullptr, channel.data);
}

} // namespace
