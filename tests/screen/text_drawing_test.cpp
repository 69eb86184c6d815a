// Text drawn straight into surfaces in the sample fonts: glyph placement,
// styles, clipping, and the layout of text inside rectangles.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <SDL.h>

#include "Packing.h"
#include "drawing_pictures.h"
#include "font_fixtures.h"
#include "font_records.h"
#include "fonts_writer.h"
#include "wad_writer.h"
#include "screen_drawing.h"
#include "sdl_fonts.h"

using drawfx::guarded_surface;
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
// write nothing outside the surface, and what does fall inside is the part
// of the text a larger surface shows there.
TEST_F(TextDrawing, TextOffTheSurfaceStaysInside)
{
  const char* text = "Off every side";
  const uint16 style = styleBold | styleItalic | styleOutline | styleUnderline;
  const int16 places[][2] = {{-40, 4}, {3, -2}, {3, 14}, {20, 8}, {-32000, 32000}, {32000, -32000}};
  // The larger surface reaches this far past each side of the small one.
  const int16 margin = 128;
  for (int depth : {8, 16, 32}) {
    for (const auto& p : places) {
      SCOPED_TRACE(testing::Message() << depth << " bits, text at " << p[0] << "," << p[1]);
      limit_drawing_to_rect(0, -300, 1000, 1000);
      guarded_surface s(6, 6, depth);
      ASSERT_NE(nullptr, s.surface);
      draw_text_string(s.surface, text, strlen(text), p[0], p[1], 1, font, style);
      EXPECT_EQ("", s.spoiled_guard());

      rows expected(6, std::string(6, '.'));
      if (p[0] > -margin && p[0] < margin && p[1] > -margin && p[1] < margin) {
        limit_drawing_to_rect(margin, int16(margin - 300), int16(margin + 1000), int16(margin + 1000));
        scratch_surface large(6 + 2 * margin, 6 + 2 * margin, depth);
        draw_text_string(large.surface, text, strlen(text), int16(p[0] + margin), int16(p[1] + margin), 1, font,
                         style);
        const rows whole = picture_of(large.surface);
        for (int y = 0; y < 6; ++y)
          expected[size_t(y)] = whole[size_t(y + margin)].substr(size_t(margin), 6);
      }
      EXPECT_EQ(expected, picture_of(s.surface));
    }
  }
}

// The sample Monaco 9 strike with its kerning and the offset byte of "A"
// changed: every glyph's left column moves by the kerning, "A" by its offset
// too; the pen advances as before.
TEST(KernedText, GlyphsMoveByTheFontsKerningAndTheirOffset)
{
  const struct {
    int16 kerning;
    uint8 offset;
    int shift;
  } cases[] = {{0, 0, 0}, {2, 0, 2}, {-1, 0, -1}, {1, 1, 2}, {-1, 2, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "kerning " << c.kerning << ", offset " << int(c.offset));
    std::vector<uint8> strike = scenario::font_strike_bytes(9);
    stored_font_strike_header header;
    unpack_records(stored_font_strike_header_layout, strike.data(), &header, 1);
    header.maximum_kerning = c.kerning;
    pack_records(stored_font_strike_header_layout, strike.data(), &header, 1);
    font_strike_extent extent;
    ASSERT_TRUE(font_strike_extent_of(header, extent));
    strike.at(extent.width_offset + 2 * size_t('A' - scenario::FONT_FIRST_CHARACTER)) = c.offset;
    fontfx::fonts_directory fonts({{scenario::tag_code("FOND"), 302, scenario::font_family_bytes(302, {9})},
                                   {scenario::tag_code("NFNT"), scenario::font_strike_id(302, 9), strike}});
    sdl_font_info* font = open_bitmap_font({302, styleNormal, 9});
    ASSERT_NE(nullptr, font);

    // "AA" with the pen at x 2: the plain glyph's columns 1..5 from the pen,
    // so 3..7 and 9..13 without kerning, the second "A" six further on.
    scratch_surface s(18, 10);
    EXPECT_EQ(12, draw_text_string(s.surface, "AA", 2, 2, 8, 1, font, styleNormal));
    rows expected(10, std::string(18, '.'));
    for (size_t row = 0; row < plain_a.size(); ++row)
      for (int column = 0; column < 8; ++column)
        if (plain_a[row][size_t(column)] == '#')
          for (int pen : {2, 8})
            expected[row][size_t(pen - 1 + column + c.shift)] = '#';
    EXPECT_EQ(expected, picture_of(s.surface));
    release_bitmap_font(font);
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
