// Text drawn straight into surfaces in the sample fonts: glyph placement,
// styles, clipping, and the layout of text inside rectangles.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <SDL.h>

#include "drawing_pictures.h"
#include "font_fixtures.h"
#include "screen_drawing.h"
#include "sdl_fonts.h"

using drawfx::picture_of;
using drawfx::scratch_surface;
typedef std::vector<std::string> rows;

namespace {

// Monaco 9 of the sample fonts: 5-pixel glyphs advancing 6, ascent 7.
class TextDrawing : public testing::Test {
protected:
  static void SetUpTestSuite()
  {
    fonts.reset(new fontfx::fonts_directory);
    font = open_bitmap_font({4, styleNormal, 9});
  }
  static void TearDownTestSuite()
  {
    release_bitmap_font(font);
    fonts.reset();
  }
  void SetUp() override { ASSERT_NE(font, nullptr); }
  void TearDown() override { limit_drawing_to_rect(-1, -1, -1, -1); }

  // "A" with its pen at x 1 and its baseline at row 8 of an 8 by 10 surface.
  rows draw_a(uint16 style, int* advance = nullptr, int depth = 8, uint32 ink = 1)
  {
    scratch_surface s(8, 10, depth);
    const int total = draw_text_string(s.surface, "A", 1, 1, 8, ink, font, style);
    if (advance)
      *advance = total;
    return picture_of(s.surface, ink);
  }

  static std::unique_ptr<fontfx::fonts_directory> fonts;
  static sdl_font_info* font;
};
std::unique_ptr<fontfx::fonts_directory> TextDrawing::fonts;
sdl_font_info* TextDrawing::font = nullptr;

const rows plain_a = {
    "........", "..###...", ".#...#..", ".#...#..", ".#...#..",
    ".#####..", ".#...#..", ".#...#..", "........", "........",
};

} // namespace

TEST_F(TextDrawing, GlyphsInEachStyle)
{
  int advance = 0;
  EXPECT_EQ(plain_a, draw_a(styleNormal, &advance));
  EXPECT_EQ(6, advance);

  // Bold: once more one pixel to the right, one pixel wider.
  const rows bold = {
      "........", "..####..", ".##..##.", ".##..##.", ".##..##.",
      ".######.", ".##..##.", ".##..##.", "........", "........",
  };
  EXPECT_EQ(bold, draw_a(styleBold, &advance));
  EXPECT_EQ(7, advance);

  // Italic: the top rows ascent / 2 - 1 = 2 pixels right, one less every
  // second row.
  const rows italic = {
      "........", "....###.", "...#...#", "..#...#.", "..#...#.",
      ".#####..", ".#...#..", "#...#...", "........", "........",
  };
  EXPECT_EQ(italic, draw_a(styleItalic, &advance));
  EXPECT_EQ(6, advance);

  // Underline: the advance's worth of the baseline row.
  rows underlined = plain_a;
  underlined[8] = ".######.";
  EXPECT_EQ(underlined, draw_a(styleUnderline, &advance));
  EXPECT_EQ(6, advance);

  // Outline: drawn at the nine places around the pen; a full stop's 2 by 2
  // dot becomes 4 by 4.
  scratch_surface dot(8, 10);
  EXPECT_EQ(6, draw_text_string(dot.surface, ".", 1, 1, 8, 1, font, styleOutline));
  const rows outlined = {
      "........", "........", "........", "........", "........",
      ".####...", ".####...", ".####...", ".####...", "........",
  };
  EXPECT_EQ(outlined, picture_of(dot.surface));
}

TEST_F(TextDrawing, EveryDepthDrawsTheSamePixels)
{
  const struct {
    int depth;
    uint32 ink;
  } depths[] = {{8, 7}, {16, 0xF81F}, {32, 0x00ABCDEF}};
  for (const auto& d : depths) {
    EXPECT_EQ(plain_a, draw_a(styleNormal, nullptr, d.depth, d.ink)) << d.depth;
  }
}

TEST_F(TextDrawing, CharactersOutsideTheFontNeitherDrawNorAdvance)
{
  scratch_surface s(8, 10);
  EXPECT_EQ(6, draw_text_string(s.surface, "\x01" "A\x7F\xE9", 4, 1, 8, 1, font, styleNormal));
  EXPECT_EQ(plain_a, picture_of(s.surface));
  EXPECT_EQ(6, text_pixel_width("\x01" "A\x7F", font, styleNormal));
  EXPECT_EQ(0, draw_text_string(s.surface, "A", 1, 1, 8, 1, nullptr, styleNormal)) << "no font, nothing drawn";

  // Widths of a text and of its first characters, and what fits.
  EXPECT_EQ(30, text_pixel_width("Hello", font, styleNormal));
  EXPECT_EQ(35, text_pixel_width("Hello", font, styleBold));
  EXPECT_EQ(12, text_pixel_width_n("Hello", 2, font, styleNormal));
  EXPECT_EQ(12, text_pixel_width_n("Hi", 9, font, styleNormal)) << "stops at the end of the text";
  EXPECT_EQ(size_t(2), chars_fitting_width("Hello", 17, font, styleNormal));
  EXPECT_EQ(size_t(3), chars_fitting_width("Hello", 18, font, styleNormal));
  EXPECT_EQ(size_t(5), chars_fitting_width("Hello", 100, font, styleNormal));
}

TEST_F(TextDrawing, TheDrawingLimitCutsGlyphsAndItsRemovalRestoresTheSurface)
{
  // Rows 3 to 5 and columns 2 to 4 (bottom and right outside).
  limit_drawing_to_rect(3, 2, 6, 5);
  scratch_surface s(8, 10);
  draw_text_string(s.surface, "A", 1, 1, 8, 1, font, styleUnderline);
  rows expected = plain_a;
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 8; ++x)
      if (y < 3 || y >= 6 || x < 2 || x >= 5)
        expected[size_t(y)][size_t(x)] = '.';
  EXPECT_EQ(expected, picture_of(s.surface));
  ASSERT_NE(nullptr, drawing_clip_rect());

  // A top with bit 15 set removes the limit.
  limit_drawing_to_rect(-1, 0, 0, 0);
  EXPECT_EQ(nullptr, drawing_clip_rect());
  EXPECT_EQ(plain_a, draw_a(styleNormal));
}

// A limit reaching past the surface, and text running off every side,
// write nothing outside the surface (the sanitizers watch).
TEST_F(TextDrawing, TextOffTheSurfaceStaysInside)
{
  limit_drawing_to_rect(-200, -300, 1000, 1000);
  limit_drawing_to_rect(0, -300, 1000, 1000);
  const char* text = "Off every side";
  const int16 places[][2] = {{-40, 4}, {3, -2}, {3, 14}, {20, 8}, {-32000, 32000}, {32000, -32000}};
  for (int depth : {8, 16, 32}) {
    scratch_surface s(6, 6, depth);
    for (const auto& p : places)
      draw_text_string(s.surface, text, strlen(text), p[0], p[1], 1, font, styleBold | styleItalic | styleOutline | styleUnderline);
  }
}

namespace {

struct drawn_line {
  std::string text;
  int x, y;
  bool operator==(const drawn_line& o) const { return text == o.text && x == o.x && y == o.y; }
};
std::ostream& operator<<(std::ostream& out, const drawn_line& l)
{
  return out << "\"" << l.text << "\" at " << l.x << "," << l.y;
}
std::vector<drawn_line>* lines = nullptr;
void keep_line(const char* text, size_t length, int16 x, int16 y, uint32)
{
  lines->push_back({std::string(text, length), x, y});
}

// Interface font 0 (Monaco 9 bold: 7 pixels a character, ascent + leading
// 8, line height 10) on a 200 by 100 video surface.
class TextInRectangles : public testing::Test {
protected:
  void SetUp() override
  {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    ASSERT_NE(nullptr, SDL_SetVideoMode(200, 100, 8, SDL_SWSURFACE)) << SDL_GetError();
    fonts.reset(new fontfx::fonts_directory);
    open_interface_fonts();
    ASSERT_NE(nullptr, interface_font_info(0));
    ASSERT_EQ(10, interface_font_line_height(0));
    lines = &drawn;
    kept = set_text_drawing_observer(keep_line);
  }
  void TearDown() override
  {
    set_text_drawing_observer(kept);
    lines = nullptr;
    close_interface_fonts();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  std::vector<drawn_line> draw(const char* text, screen_rectangle r, int16 flags)
  {
    drawn.clear();
    draw_text_in_rect(text, &r, flags, 0, 14);
    return drawn;
  }

  std::unique_ptr<fontfx::fonts_directory> fonts;
  std::vector<drawn_line> drawn;
  text_drawing_observer kept = nullptr;
};

} // namespace

TEST_F(TextInRectangles, PlacementByFlags)
{
  const screen_rectangle r = {10, 20, 30, 120}; // 100 wide, 20 high
  const struct {
    int16 flags;
    drawn_line line;
  } cases[] = {
      {0, {"Hi", 20, 30}},
      {_center_horizontal, {"Hi", 20 + (100 - 14) / 2, 30}},
      {_right_justified, {"Hi", 120 - 14, 30}},
      {_center_horizontal | _right_justified, {"Hi", 63, 30}},
      {_top_justified, {"Hi", 20, 10 + 8}},
      // bottom - (12 mod 2) - 12 / 2 - 1
      {_center_vertical, {"Hi", 20, 30 - 0 - 6 - 1}},
      {_center_vertical | _top_justified, {"Hi", 20, 23}},
      {0x10 | 0x40, {"Hi", 20, 30}},
  };
  for (const auto& c : cases)
    EXPECT_EQ((std::vector<drawn_line>{c.line}), draw("Hi", r, c.flags)) << "flags " << c.flags;

  // Lower than the ascent and leading: centred sits at the top,
  // top-justified at the bottom.
  const screen_rectangle low = {10, 20, 15, 120};
  EXPECT_EQ((std::vector<drawn_line>{{"Hi", 20, 10}}), draw("Hi", low, _center_vertical));
  EXPECT_EQ((std::vector<drawn_line>{{"Hi", 20, 15}}), draw("Hi", low, _top_justified));

  // Too wide without wrapping: cut to what fits.
  const screen_rectangle narrow = {10, 20, 30, 50};
  EXPECT_EQ((std::vector<drawn_line>{{"abcd", 20, 30}}), draw("abcdefgh", narrow, 0));
}

TEST_F(TextInRectangles, WrappingPutsTheRestOnTheLinesBelow)
{
  // 50 wide: "one two " reaches 56 at its eighth character; "three" goes
  // one line down, both lines top-justified and centred.
  const screen_rectangle r = {10, 0, 30, 50};
  const std::vector<drawn_line> two = {{"three", (50 - 35) / 2, 20 + 8}, {"one two", 0, 10 + 8}};
  EXPECT_EQ(two, draw("one two three", r, _wrap_text | _center_horizontal));
  EXPECT_EQ(two, draw("one two three", r, _wrap_text | _center_horizontal | _center_vertical));
  EXPECT_EQ((std::vector<drawn_line>{{"one", 0, 30}}), draw("one", r, _wrap_text)) << "a fitting text stays";

  // A word longer than the line breaks where the line is full, losing
  // nothing.  Each line's rectangle keeps its bottom: the third, no higher
  // than the font, stands on that bottom.
  const std::vector<drawn_line> word = {{"ij", 0, 30}, {"efgh", 0, 28}, {"abcd", 0, 18}};
  EXPECT_EQ(word, draw("abcdefghij", {10, 0, 30, 30}, _wrap_text));

  // Longer than the 255 characters kept.
  std::string long_text(300, 'x');
  std::vector<drawn_line> cut = draw(long_text.c_str(), {0, 0, 100, 2000}, 0);
  ASSERT_EQ(size_t(1), cut.size());
  EXPECT_EQ(std::string(255, 'x'), cut[0].text);
}

TEST_F(TextInRectangles, ClosedFontsDrawNothingAndBadIndexesAreFatal)
{
  FontDescriptor closed = FontDescriptor();
  strcpy(closed.file, "#4");
  closed.size = 10; // no such size
  font_spec_first_open(closed);
  EXPECT_EQ(nullptr, closed.info);
  EXPECT_EQ(0, closed.line_height);
  EXPECT_EQ(0, string_pixel_width(closed, "Hello"));

  EXPECT_DEATH(draw_text_in_rect("x", interface_rectangle_at(0), 0, 7, 14),
               "Assertion failed: font_index>=0 && font_index<NUMBER_OF_INTERFACE_FONTS");
  EXPECT_DEATH(interface_font_info(-1), "Assertion failed: font_index>=0 && font_index<NUMBER_OF_INTERFACE_FONTS");
  EXPECT_DEATH(interface_text_width(7, "x"), "Assertion failed: font_id >= 0 && font_id < NUMBER_OF_INTERFACE_FONTS");
}
