// The crosshair drawn into small surfaces: where its arms fall, its colour,
// the switch, and sizes from a damaged preferences file.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "crosshairs.h"
#include "preferences.h"

namespace {

// Draws the crosshair into small in-memory surfaces and compares the pixels with positions worked
// out by hand. The tests write straight into the shared settings and switch, so the fixture keeps
// a copy of both before a test and puts it back afterwards. A test makes its surface, sets the
// sizes and the switch, calls draw_crosshair, and reads the result back through pixel or picture.
// The surface member ties these steps together: make_surface overwrites the pointer, so a test
// that needs a second surface frees the first itself.
const Uint32 BACKGROUND = 0x00123456;

class Crosshair : public ::testing::Test {
protected:
  void SetUp() override
  {
    kept = *get_crosshair_settings();
    kept_on = crosshair_is_on();
  }
  void TearDown() override
  {
    *get_crosshair_settings() = kept;
    crosshair_set_on(kept_on);
    if (surface)
      SDL_FreeSurface(surface);
  }

  // A 32-bit surface of 0x00RRGGBB pixels filled with the background.
  SDL_Surface* make_surface(int w, int h)
  {
    // With no alpha mask, a pixel reads back as plain 0x00RRGGBB and can be compared directly with
    // BACKGROUND and the expected colour.
    surface = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0);
    EXPECT_NE(nullptr, surface);
    SDL_FillRect(surface, nullptr, BACKGROUND);
    return surface;
  }

  Uint32 pixel(int x, int y) const
  {
    // The pitch counts bytes and may exceed four times the width, so the row is found in bytes
    // before the cast to 32-bit pixels.
    const Uint8* row = static_cast<const Uint8*>(surface->pixels) + y * surface->pitch;
    return reinterpret_cast<const Uint32*>(row)[x];
  }

  // The surface as rows of '#' (any pixel but the background) and '.'.
  std::vector<std::string> picture() const
  {
    std::vector<std::string> rows;
    for (int y = 0; y < surface->h; ++y) {
      std::string row;
      for (int x = 0; x < surface->w; ++x)
        row += pixel(x, y) == BACKGROUND ? '.' : '#';
      rows.push_back(row);
    }
    return rows;
  }

  void set(int16 thickness, int16 from_center, int16 length)
  {
    crosshair_data* c = get_crosshair_settings();
    c->thickness = thickness;
    c->from_center = from_center;
    c->length = length;
    // Channels are 16 bits wide and the pixel takes their high bytes: 0xFFFF, 0x8000 and 0x00FF
    // become FF, 80 and 00, hence 0x00FF8000.
    c->color = {0xFFFF, 0x8000, 0x00FF};
  }

  SDL_Surface* surface = nullptr;
  crosshair_data kept;
  bool kept_on = false;
};

} // namespace

TEST_F(Crosshair, ThinArmsOnAViewOf320By160)
{
  make_surface(320, 160);
  set(1, 2, 4);
  crosshair_set_on(true);
  ASSERT_TRUE(draw_crosshair(surface));
  // The centre is (159, 79); each arm starts two pixels from it and is four
  // long.
  std::vector<std::pair<int, int>> expected;
  // The left arm ends just before 159 - 2 = 157 and begins at 157 - 4 = 153, while the right one
  // begins at 159 + 2 = 161 itself.
  for (int x = 153; x <= 156; ++x)
    expected.push_back({x, 79}); // left
  for (int x = 161; x <= 164; ++x)
    expected.push_back({x, 79}); // right
  for (int y = 73; y <= 76; ++y)
    expected.push_back({159, y}); // top
  for (int y = 81; y <= 84; ++y)
    expected.push_back({159, y}); // bottom
  // The count of 16 rules out stray pixels; the loop after it proves that the expected ones are
  // those drawn.
  int drawn = 0;
  for (int y = 0; y < 160; ++y)
    for (int x = 0; x < 320; ++x)
      if (pixel(x, y) != BACKGROUND)
        ++drawn;
  EXPECT_EQ(int(expected.size()), drawn);
  for (const auto& p : expected)
    EXPECT_EQ(0x00FF8000u, pixel(p.first, p.second)) << p.first << "," << p.second;
}

TEST_F(Crosshair, ThickArmsMeetingAtTheCentreOfAnOddSurface)
{
  make_surface(9, 7);
  set(3, 0, 2);
  crosshair_set_on(true);
  ASSERT_TRUE(draw_crosshair(surface));
  // Arms (x, y, w, h) around (3, 2): left (1, 1, 2, 3), right (3, 1, 2, 3),
  // top (2, 0, 3, 2), bottom (2, 2, 3, 2).
  const std::vector<std::string> arms = {
      "..###....", //
      ".####....", //
      ".####....", //
      ".####....", //
      ".........", //
      ".........", //
      ".........", //
  };
  // A thickness of 3 starts one pixel before the centre line, and overlapping arms merge: rows 1
  // to 3 join columns 1-2, 3-4 and 2-4.
  EXPECT_EQ(arms, picture());
}

TEST_F(Crosshair, OffItDrawsNothing)
{
  make_surface(32, 32);
  set(1, 2, 4);
  crosshair_set_on(false);
  EXPECT_FALSE(crosshair_is_on());
  EXPECT_FALSE(draw_crosshair(surface));
  EXPECT_EQ(std::vector<std::string>(32, std::string(32, '.')), picture());
  // The same surface and sizes now give a picture, so the blank result above came from the switch.
  crosshair_set_on(true);
  EXPECT_TRUE(crosshair_is_on());
  EXPECT_TRUE(draw_crosshair(surface));
  EXPECT_NE(std::vector<std::string>(32, std::string(32, '.')), picture());
}

TEST_F(Crosshair, SizesFromADamagedPreferencesFileStayInsideTheSurface)
{
  // Negative sizes and the int16 extremes; a sum such as 32767 + 32767 no longer fits in 16 bits.
  const struct {
    int16 thickness, from_center, length;
  } cases[] = {
      {-5, 2, 4}, {1, -32768, 32767}, {32767, 32767, 32767}, {2, 0, -20}, {-32768, -32768, -32768},
  };
  crosshair_set_on(true);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.thickness) + " " + std::to_string(c.from_center) + " " +
                 std::to_string(c.length));
    if (surface)
      SDL_FreeSurface(surface);
    make_surface(16, 16);
    set(c.thickness, c.from_center, c.length);
    EXPECT_TRUE(draw_crosshair(surface));
  }
  // Arms longer than the surface are cut at its edges.
  SDL_FreeSurface(surface);
  // Replaces the pointer just freed, which TearDown would otherwise free again.
  make_surface(8, 8);
  set(1, 0, 32767);
  EXPECT_TRUE(draw_crosshair(surface));
  const std::vector<std::string> cross = {
      "...#....", "...#....", "...#....", "########", "...#....", "...#....", "...#....", "...#....",
  };
  EXPECT_EQ(cross, picture());
}
