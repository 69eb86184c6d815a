// A map file's text resources: from the resource fork beside it or the file
// itself as a fork, else from the 'text' tag of its wad of that number;
// damaged or missing ones are none, and the caller's pending error stays.
#include <gtest/gtest.h>

#include <string>

#include "FileHandler.h"
#include "csalerts.h"
#include "fork_fixtures.h"
#include "map_file_texts.h"
#include "resource_manager.h"
#include "wad_fixtures.h"

namespace {

std::string text_of(const std::string& path, int16 id)
{
  ResourceBlock block;
  if (!map_file_text_resource(FileSpecifier(path), id, block))
    return "none";
  return std::string(static_cast<const char*>(block.get_pointer()), block.get_length());
}

fixture_resource text(int16 id, const std::string& content)
{
  return {four_chars("TEXT"), id, bytes(content.begin(), content.end()), ""};
}

class MapFileTexts : public testing::Test {
protected:
  void TearDown() override { game_error_clear(); }
  wadfx::scratch_dir dir;
};

TEST_F(MapFileTexts, TheForkComesFirstThenTheWads)
{
  // Wads 0 and 1; wad 1 holds a text, wad 0 none.
  wadfx::layout wads = wadfx::one_wad(4, {{wadfx::code("PNTS"), wadfx::byte_vector(4, 0)}});
  wads.wads.push_back(wadfx::wad());
  wads.wads[1].index = 1;
  wads.wads[1].entries = {{wadfx::code("text"), wadfx::text_bytes("from the wad")}};
  const std::string map = dir.file("Map");
  wadfx::write_file(map, wadfx::build(wads).bytes);
  EXPECT_EQ("from the wad", text_of(map, 1));
  EXPECT_EQ("none", text_of(map, 0));
  EXPECT_EQ("none", text_of(map, 2));

  // A fork beside it lists text 1 (it wins) and text 5; an empty text is none.
  write_bytes(map + ".resources", build_resource_fork({text(1, "from the fork"), text(5, "five"), text(6, "")}));
  EXPECT_EQ("from the fork", text_of(map, 1));
  EXPECT_EQ("five", text_of(map, 5));
  EXPECT_EQ("none", text_of(map, 6));

  // A map file that is itself a fork.
  const std::string bare = dir.file("Bare");
  write_bytes(bare, build_resource_fork({text(128, "<solenari_levels/>")}));
  EXPECT_EQ("<solenari_levels/>", text_of(bare, 128));
  EXPECT_EQ("none", text_of(bare, 129));
}

TEST_F(MapFileTexts, MissingAndDamagedFilesGiveNoneAndLeaveThePendingError)
{
  // A text whose length runs past the end of the fork.
  bytes fork = build_resource_fork({text(3, "cut short")});
  const std::string damaged = dir.file("Damaged");
  fork.at(256) = 0x7F; // the high byte of the first resource's length
  write_bytes(damaged, fork);
  const std::string garbage = dir.file("Garbage");
  write_bytes(garbage, bytes(40, 0xEE));
  for (const std::string& path : {dir.file("Missing"), damaged, garbage, std::string()}) {
    SCOPED_TRACE(path);
    game_error_set(gameError, errWadIndexOutOfRange);
    EXPECT_EQ("none", text_of(path, 3));
    int16 type = 0;
    EXPECT_EQ(errWadIndexOutOfRange, game_error_get(&type));
    EXPECT_EQ(gameError, type);
    game_error_clear();
    EXPECT_EQ("none", text_of(path, 3));
    EXPECT_FALSE(game_error_pending());
  }
}

} // namespace
