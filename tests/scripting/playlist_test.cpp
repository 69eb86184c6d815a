// The level playlist: songs in the order they were queued, again from the
// first after the last, or drawn by the playlist's own generator, which is
// checked against a version of it written apart in Python.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "FileHandler.h"
#include "XML_LevelScript.h"

namespace {

// What the Python version prints: the generator's next values after a
// level start seeded with ms.
std::vector<uint32> python_values(uint32 ms, int count)
{
  const std::string command = "python3 '" + std::string(CORVANE_SOURCE_DIR) + "/tests/scripting/playlist_kiss.py' " +
                              std::to_string(ms) + " " + std::to_string(count);
  std::vector<uint32> values;
  FILE* out = popen(command.c_str(), "r");
  if (!out) {
    ADD_FAILURE() << "python3 did not start";
    return values;
  }
  unsigned long value = 0;
  while (fscanf(out, "%lu", &value) == 1)
    values.push_back(uint32(value));
  EXPECT_EQ(0, pclose(out));
  return values;
}

class Playlist : public testing::Test {
protected:
  void SetUp() override { fill({}); }
  void TearDown() override { fill({}); }

  static void fill(const std::vector<std::string>& names)
  {
    empty_level_playlist();
    set_playlist_random_order(false);
    for (const std::string& name : names)
      append_to_level_playlist(FileSpecifier("/songs/" + name));
  }
  static std::vector<std::string> next(int n)
  {
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i) {
      FileSpecifier song;
      std::string directory, leaf = "none";
      if (next_song_in_playlist(song))
        song.split_into_directory_and_leaf(directory, leaf);
      names.push_back(leaf);
    }
    return names;
  }
};

TEST_F(Playlist, TheGeneratorIsMarsagliasKissSeededAsTheLevelStartSeedsIt)
{
  for (const uint32 ms : {0u, 1u, 1234u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(ms);
    const std::vector<uint32> expected = python_values(ms, 20);
    ASSERT_EQ(20u, expected.size());
    seed_playlist_generator(ms);
    std::vector<uint32> ours;
    for (int i = 0; i < 20; ++i)
      ours.push_back(next_playlist_random());
    EXPECT_EQ(expected, ours);
  }
}

TEST_F(Playlist, RandomOrderDrawsEachSongByTheGeneratorsValue)
{
  const std::vector<uint32> values = python_values(77, 30);
  ASSERT_EQ(30u, values.size());
  fill({"0", "1", "2"});
  set_playlist_random_order(true);
  seed_playlist_generator(77);
  std::vector<std::string> expected;
  for (const uint32 v : values)
    expected.push_back(std::to_string(v % 3));
  EXPECT_EQ(expected, next(30));
}

TEST_F(Playlist, InOrderTheSongsComeRoundAgainAndOneSongDrawsNothing)
{
  fill({"a", "b", "c"});
  EXPECT_EQ((std::vector<std::string>{"a", "b", "c", "a", "b", "c", "a"}), next(7));

  const std::vector<uint32> values = python_values(5, 1);
  ASSERT_EQ(1u, values.size());
  for (const bool random : {false, true}) {
    fill({"only"});
    set_playlist_random_order(random);
    seed_playlist_generator(5);
    EXPECT_EQ((std::vector<std::string>{"only", "only", "only"}), next(3));
    EXPECT_EQ(values[0], next_playlist_random()) << "no value was drawn";
  }

  fill({});
  EXPECT_EQ((std::vector<std::string>{"none"}), next(1));
}

// The song handed out is the caller's own: emptying the playlist, as a
// level start does while the song still plays, leaves it whole.
TEST_F(Playlist, TheSongHandedOutOutlivesThePlaylist)
{
  fill({"first", "second"});
  FileSpecifier song;
  ASSERT_TRUE(next_song_in_playlist(song));
  fill({});
  for (int i = 0; i < 64; ++i)
    append_to_level_playlist(FileSpecifier("/elsewhere/x" + std::to_string(i)));
  EXPECT_EQ("/songs/first", song.get_path_string());
}

} // namespace
