// The interface rectangles, colours and fonts with their elements, the
// drawing surface, rectangles and frames, and the text layout helper.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <SDL.h>

#include "ColorParser.h"
#include "TextLayoutHelper.h"
#include "drawing_pictures.h"
#include "font_fixtures.h"
#include "screen_drawing.h"
#include "screen_drawing_internal.h"
#include "sdl_fonts.h"
#include "zml_fixtures.h"

using drawfx::picture_of;
using drawfx::scratch_surface;

namespace {

// Exact comparison of all four edges. The tests build rectangles as {top, left, bottom, right}, so
// {1, -2, 300, 4} has its left edge at -2.
bool same(const screen_rectangle& a, const screen_rectangle& b)
{
  return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

} // namespace

TEST(InterfaceTables, BuiltInValues)
{
  // Spot checks across the table, from index 0 to 18, the last valid one. Rectangle 18 is all
  // zeros here and is overwritten by a later test, so this test depends on that fixture putting
  // the table back.
  const struct {
    int16 index;
    screen_rectangle rect;
  } rects[] = {{0, {326, 300, 338, 473}}, {3, {338, 17, 0, 0}}, {7, {179, 101, 210, 268}},
               {15, {206, 246, 347, 382}}, {16, {263, 500, 294, 585}}, {18, {0, 0, 0, 0}}};
  for (const auto& r : rects)
    EXPECT_TRUE(same(r.rect, *interface_rectangle_at(r.index))) << r.index;

  // Components are compared at the 8 bits an SDL_Color holds, while the player colours below are
  // compared at 16 bits.
  const struct {
    int16 index;
    uint8 r, g, b;
  } colors[] = {{0, 0, 255, 0},     {1, 0, 20, 0},      {6, 36, 95, 163},   {11, 246, 88, 0},
                {16, 39, 0, 0},     {22, 0, 176, 201},  {23, 255, 231, 0},  {25, 12, 0, 255}};
  for (const auto& c : colors) {
    SDL_Color color;
    interface_color_to_sdl(c.index, color);
    EXPECT_EQ(c.r, color.r) << c.index;
    EXPECT_EQ(c.g, color.g) << c.index;
    EXPECT_EQ(c.b, color.b) << c.index;
  }

  // The player colours are interface colours 6 to 13.
  const rgb_color players[8] = {{9216, 24320, 41728}, {65535, 0, 0},         {45056, 0, 24064}, {65535, 65535, 0},
                                {60000, 60000, 60000}, {62976, 22528, 0},    {3072, 0, 65535},  {0, 65535, 0}};
  // A 16-bit component is the 8-bit one times 256, except that full intensity is 65535. Player 0
  // is colour 6: 36 * 256 = 9216, 95 * 256 = 24320, 163 * 256 = 41728. Player 5 is colour 11: 246
  // * 256 = 62976 and 88 * 256 = 22528.
  for (int16 i = 0; i < 8; ++i) {
    rgb_color c;
    player_color_rgb(i, c);
    EXPECT_EQ(players[i].red, c.red) << i;
    EXPECT_EQ(players[i].green, c.green) << i;
    EXPECT_EQ(players[i].blue, c.blue) << i;
  }
}

// Each call runs in a child process whose stderr has to match the text, so a fatal assertion does
// not end the test run. The suite name ends in DeathTest, which makes googletest run it ahead of
// the ordinary suites.
TEST(InterfaceTablesDeathTest, IndexesOutsideTheTablesAreFatal)
{
  SDL_Color color;
  rgb_color rgb;
  // The indexes used are the first ones past each table: 19 rectangles, 26 colours, 8 player
  // colours and 7 fonts.
  EXPECT_DEATH(interface_rectangle_at(19), "Assertion failed: index>=0 && index<NUMBER_OF_INTERFACE_RECTANGLES");
  // This pattern pins the source line of the assertion, so moving code above it in
  // screen_drawing.cpp means updating the number here.
  EXPECT_DEATH(interface_rectangle_at(-1), "screen_drawing.cpp:184");
  EXPECT_DEATH(interface_color_to_sdl(26, color), "Assertion failed: color_index>=0 && color_index<NumInterfaceColors");
  EXPECT_DEATH(player_color_rgb(8, rgb),
               "Assertion failed: color_index>=0 && color_index<NUMBER_OF_PLAYER_COLORS");
  EXPECT_DEATH(interface_font_line_height(7), "Assertion failed: font_index>=0 && font_index<NUMBER_OF_INTERFACE_FONTS");
}

namespace {

// The elements under an unnamed root, as the interface element holds them.
class InterfaceElements : public testing::Test {
protected:
  // googletest builds a new fixture object for each test, so the root starts without children and
  // the three elements are attached once per test.
  InterfaceElements()
  {
    root.attach_child(get_interface_rect_parser());
    root.attach_child(get_font_parser());
    root.attach_child(get_color_parser());
  }
  // The tests write to the live interface tables, so both are copied out first. Rectangles are
  // copied one by one because the accessor gives a pointer to a single entry; the colours are one
  // contiguous list.
  void SetUp() override
  {
    fonts.reset(new fontfx::fonts_directory);
    for (int i = 0; i < NUMBER_OF_INTERFACE_RECTANGLES; ++i)
      kept_rects[i] = *interface_rectangle_at(int16(i));
    // sizeof works here because kept_colors is a real array member; it covers all
    // NumInterfaceColors entries.
    memcpy(kept_colors, interface_color_list(), sizeof(kept_colors));
  }
  // Writes back through the same pointers that SetUp read from. The fonts directory is a member
  // and is destroyed only with the fixture, so it still exists while the fonts are closed.
  void TearDown() override
  {
    for (int i = 0; i < NUMBER_OF_INTERFACE_RECTANGLES; ++i)
      *interface_rectangle_at(int16(i)) = kept_rects[i];
    memcpy(interface_color_list(), kept_colors, sizeof(kept_colors));
    close_interface_fonts();
  }

  // The interpret errors' messages (after the last ": ").
  std::vector<std::string> parse(const std::string& text)
  {
    // A new block for each call, so the messages returned belong to this text alone.
    RecordingDataBlock block;
    parse_block(block, &root, text);
    // The streamed part is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(block.parse_errors.empty()) << block.parse_errors.front();
    std::vector<std::string> messages;
    // Cutting after the last separator drops whatever location text precedes the reason, so tests
    // can compare the bare reason, such as "out of range".
    for (const std::string& error : block.interpret_errors)
      messages.push_back(error.substr(error.rfind(": ") + 2));
    return messages;
  }
  // A bare braced list cannot be passed to EXPECT_EQ, so these helpers give the expected lists a
  // type. Comparing whole vectors also checks the number and order of the messages.
  static std::vector<std::string> none() { return {}; }
  static std::vector<std::string> one(const char* message) { return {message}; }
  // A refused attribute leaves the element without one it needs.
  static std::vector<std::string> refused(const char* message) { return {message, "attributes missing"}; }

  // The descriptor starts value-initialised and gets only the request: name, file, size and style.
  // Its metrics and open font are filled in when it is opened.
  static FontDescriptor descriptor(const char* file, int16 size, int16 style)
  {
    FontDescriptor font = FontDescriptor();
    strcpy(font.name, "Monaco");
    strcpy(font.file, file);
    font.size = size;
    font.style = style;
    return font;
  }

  // Declared before the data members the tests use and initialised before the constructor body,
  // which attaches children to it.
  XML_ElementParser root{""};
  std::unique_ptr<fontfx::fonts_directory> fonts;
  screen_rectangle kept_rects[NUMBER_OF_INTERFACE_RECTANGLES];
  rgb_color kept_colors[NumInterfaceColors];
};

} // namespace

TEST_F(InterfaceElements, RectSetsOneRectangleWhenAllFiveAttributesCome)
{
  // Rectangle 18 is all zeros by default, so every edge that arrives is visible in the result.
  // Negative edges are accepted.
  EXPECT_EQ(none(), parse("<rect index=\"18\" top=\"1\" left=\"-2\" bottom=\"300\" right=\"4\"/>"));
  EXPECT_TRUE(same({1, -2, 300, 4}, *interface_rectangle_at(18)));

  // Copied by value. A reference or pointer would follow the table and the comparison at the end
  // could not fail.
  const screen_rectangle before = *interface_rectangle_at(5);
  // A missing edge alone gives one message. In the next three elements an attribute is refused and
  // at least one needed attribute never counts as given, so the second message follows.
  EXPECT_EQ(one("attributes missing"), parse("<rect index=\"5\" top=\"1\" left=\"2\" bottom=\"3\"/>"));
  EXPECT_EQ(refused("out of range"), parse("<rect index=\"19\" top=\"1\" left=\"2\" bottom=\"3\" right=\"4\"/>"));
  EXPECT_EQ(refused("unrecognized tag"), parse("<rect index=\"5\" width=\"1\"/>"));
  EXPECT_EQ(refused("bad numerical value"), parse("<rect index=\"5\" top=\"x\" left=\"2\" bottom=\"3\" right=\"4\"/>"));
  EXPECT_TRUE(same(before, *interface_rectangle_at(5))) << "refused elements change nothing";

  root.reset_descendant_values();
  EXPECT_TRUE(same({1, -2, 300, 4}, *interface_rectangle_at(18))) << "a reset keeps the rectangles";
}

TEST_F(InterfaceElements, FontChangesTheBoundDescriptorsAndReopensThem)
{
  FontDescriptor list[2] = {descriptor("#4", 9, 0), descriptor("#4", 9, 0)};
  // Both descriptors are opened first, so the element has to replace a font that is already in use
  // and not merely fill an empty slot.
  font_spec_first_open(list[0]);
  font_spec_first_open(list[1]);
  ASSERT_NE(nullptr, list[1].info);
  // With a count of 2, the index attribute is required and may be 0 or 1.
  bind_font_parser(list, 2);

  EXPECT_EQ(none(), parse("<font index=\"1\" name=\"Courier\" size=\"14\" style=\"1\" file=\"#22\"/>"));
  EXPECT_STREQ("Courier", list[1].name);
  EXPECT_EQ(14, list[1].size);
  EXPECT_EQ(1, list[1].style);
  ASSERT_NE(nullptr, list[1].info);
  // The figures fit together: 11 + 3 = 14 is the glyph rectangle, 11 + 1 = 12 the height, and 11 +
  // 3 + 1 = 15 the line height.
  EXPECT_EQ(14, list[1].info->rectangle_height);
  // Size 14: ascent 11, descent 3, leading 1; widths of the bold style.
  EXPECT_EQ(11, list[1].ascent);
  EXPECT_EQ(12, list[1].height);
  EXPECT_EQ(15, list[1].line_height);
  EXPECT_EQ(glyph_advance('A', list[1].info, styleBold), list[1].widths['A']);
  EXPECT_EQ(0, list[1].widths[200]);
  // A string's width is the plain sum of its characters' widths, with nothing added between them.
  EXPECT_EQ(5 * list[1].widths['A'], string_pixel_width(list[1], "AAAAA"));
  EXPECT_STREQ("Monaco", list[0].name) << "only the indexed descriptor changes";

  EXPECT_EQ(refused("out of range"), parse("<font index=\"2\" size=\"12\"/>"));
  EXPECT_EQ(one("attributes missing"), parse("<font size=\"12\"/>"));
  // Only the index is required by this element and it was accepted, so an unknown or malformed
  // attribute gives a single message, unlike the rect element, where five are needed.
  EXPECT_EQ(one("unrecognized tag"), parse("<font index=\"0\" colour=\"1\"/>"));
  EXPECT_EQ(one("bad numerical value"), parse("<font index=\"0\" size=\"big\"/>"));
  EXPECT_EQ(9, list[0].size);

  // Names and files keep 63 characters.
  const std::string long_name(80, 'n');
  EXPECT_EQ(none(), parse("<font index=\"0\" name=\"" + long_name + "\"/>"));
  EXPECT_EQ(std::string(63, 'n'), list[0].name);
  EXPECT_NE(nullptr, list[0].info) << "reopened with its old file";

  // Bound with no count: one descriptor, no index.
  FontDescriptor single = descriptor("#4", 9, 0);
  // The element is rebound to another list here. With a count of 0 the index is no longer part of
  // the element, which is why the same attribute that was required above is now an unrecognized
  // tag.
  bind_font_parser(&single, 0);
  EXPECT_EQ(none(), parse("<font size=\"12\"/>"));
  EXPECT_EQ(12, single.size);
  ASSERT_NE(nullptr, single.info);
  EXPECT_EQ(12, single.info->rectangle_height);
  EXPECT_EQ(one("unrecognized tag"), parse("<font index=\"0\" size=\"12\"/>"));

  // A file name that is not a resource id leaves the descriptor without a font.
  testing::internal::CaptureStderr();
  EXPECT_EQ(none(), parse("<font file=\"Monaco.ttf\"/>"));
  // Ends the capture begun before the parse and demands the exact text, so a second warning would
  // fail the check.
  EXPECT_EQ("WARNING: Font file names not (yet) supported\n", testing::internal::GetCapturedStderr());
  // The previous font is given up even though the new file cannot be opened; code that uses a
  // descriptor has to expect a null info after such an element.
  EXPECT_EQ(nullptr, single.info);

  // The element keeps the list it was bound to, and both lists are locals of this test. Unbinding
  // prevents it from pointing at them after they go out of scope, and sets up the assertion
  // checked next.
  bind_font_parser(nullptr, 0);
  EXPECT_DEATH(parse("<font size=\"12\"/>"), "FontHandler.cpp:733: Assertion failed: FontList");
}

TEST_F(InterfaceElements, ColorsAndFontsBindToTheInterfaceTables)
{
  // Paired with close_interface_fonts in TearDown, which runs even when a check below fails.
  open_interface_fonts();
  // Columns are the index, size, style and line height. In these fonts the line height is one more
  // than the size: 9 gives 10, 12 gives 13 and 14 gives 15.
  const struct {
    int16 index;
    int16 size, style, line_height;
  } built_in[] = {{0, 9, 1, 10}, {2, 9, 1, 10}, {3, 9, 0, 10}, {4, 12, 0, 13}, {5, 14, 1, 15}, {6, 9, 0, 10}};
  for (const auto& f : built_in) {
    ASSERT_NE(nullptr, interface_font_info(f.index)) << f.index;
    EXPECT_EQ(f.size, interface_font_info(f.index)->rectangle_height) << f.index;
    EXPECT_EQ(f.style, interface_font_style(f.index)) << f.index;
    EXPECT_EQ(f.line_height, interface_font_line_height(f.index)) << f.index;
  }
  // Both fonts have a fixed width, so two characters measure twice one advance: 7 pixels each here
  // and 8 in the next line.
  EXPECT_EQ(2 * 7, interface_text_width(0, "Hi")) << "bold Monaco 9";
  EXPECT_EQ(2 * 8, interface_text_width(4, "Hi")) << "Courier 12";

  // From here on the color and font elements address the interface tables, with 26 colours and 7
  // fonts as their index limits.
  bind_interface_color_and_font_parsers();
  EXPECT_EQ(none(), parse("<color index=\"25\" red=\"1\" green=\"0.5\" blue=\"0\"/>"));
  SDL_Color color;
  interface_color_to_sdl(25, color);
  EXPECT_EQ(255, color.r);
  // Half of 65535 is 32767.5. Rounded up to 32768 its high byte is 128; cut down to 32767 it would
  // be 127, so this value checks the rounding.
  EXPECT_EQ(128, color.g);
  EXPECT_EQ(0, color.b);
  EXPECT_EQ(refused("out of range"), parse("<color index=\"26\" red=\"1\" green=\"1\" blue=\"1\"/>"));

  EXPECT_EQ(none(), parse("<font index=\"6\" size=\"18\"/>"));
  EXPECT_EQ(18, interface_font_info(6)->rectangle_height);
  EXPECT_EQ(refused("out of range"), parse("<font index=\"7\" size=\"18\"/>"));
  // Puts the size back by hand, because the fixture saves and restores rectangles and colours but
  // not font descriptors.
  EXPECT_EQ(none(), parse("<font index=\"6\" size=\"9\"/>"));
  EXPECT_EQ(9, interface_font_info(6)->rectangle_height);
}

// The copy carries name, file, size and style. Metrics and the open font stay behind, so a copied
// descriptor has to be opened itself before it can measure anything.
TEST(FontDescriptors, CopyTakesTheRequestNotTheFont)
{
  FontDescriptor from = FontDescriptor();
  strcpy(from.name, "Courier");
  strcpy(from.file, "#22");
  from.size = 14;
  from.style = 5;
  // A recognisable value that must not arrive in the copy.
  from.ascent = 99;
  FontDescriptor to = FontDescriptor();
  copy_font_spec(to, from);
  EXPECT_STREQ("Courier", to.name);
  EXPECT_STREQ("#22", to.file);
  EXPECT_EQ(14, to.size);
  EXPECT_EQ(5, to.style);
  EXPECT_EQ(0, to.ascent);
  EXPECT_EQ(nullptr, to.info);
}

namespace {

// A 16 by 12 video surface; pixels are compared as the colours map.
class DrawingSurface : public testing::Test {
protected:
  // A failed ASSERT here keeps the test body from running, so the tests can use video without
  // checking it.
  void SetUp() override
  {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    // SDL owns this surface and releases it when the video subsystem quits, so the fixture never
    // frees it.
    video = SDL_SetVideoMode(16, 12, 32, SDL_SWSURFACE);
    ASSERT_NE(nullptr, video) << SDL_GetError();
  }
  void TearDown() override { SDL_QuitSubSystem(SDL_INIT_VIDEO); }
  // Maps the colour through the surface's own pixel format, so the result can be compared with a
  // raw pixel whatever order the channels have.
  uint32 mapped(int16 color_index)
  {
    SDL_Color c;
    interface_color_to_sdl(color_index, c);
    return SDL_MapRGB(video->format, c.r, c.g, c.b);
  }
  SDL_Surface* video = nullptr;
};

} // namespace

TEST_F(DrawingSurface, FillsAndFramesGoToTheDrawingSurface)
{
  EXPECT_EQ(video, current_drawing_surface());
  fill_surface_with_color(14);
  EXPECT_EQ(mapped(14), drawfx::pixel_at(video, 0, 0));
  EXPECT_EQ(mapped(14), drawfx::pixel_at(video, 15, 11));

  // Top 2, left 3, bottom 5, right 7 covers columns 3 to 6 and rows 2 to 4. The probes take x
  // first: (3, 2) and (6, 4) are opposite corners inside, and the two after them lie just past the
  // exclusive edges.
  const screen_rectangle r = {2, 3, 5, 7};
  fill_rect_with_interface_color(&r, 17);
  EXPECT_EQ(mapped(17), drawfx::pixel_at(video, 3, 2));
  EXPECT_EQ(mapped(17), drawfx::pixel_at(video, 6, 4));
  EXPECT_EQ(mapped(14), drawfx::pixel_at(video, 7, 4)) << "right outside";
  EXPECT_EQ(mapped(14), drawfx::pixel_at(video, 6, 5)) << "bottom outside";

  // A rectangle running off the surface is cut to it.
  const screen_rectangle off = {10, 14, 40, 40};
  // Top 10 and left 14 leave columns 14 and 15 and rows 10 and 11 on the 16 by 12 surface; the
  // probe is the last pixel of that.
  fill_rect_with_interface_color(&off, 17);
  EXPECT_EQ(mapped(17), drawfx::pixel_at(video, 15, 11));

  scratch_surface s(7, 5);
  // The arguments are x, y, width and height, not edges: from (1, 1), 5 wide and 3 high, with a
  // line one pixel thick.
  frame_sdl_rect(s.surface, 1, 1, 5, 3, 1);
  const std::vector<std::string> frame = {".......", ".#####.", ".#...#.", ".#####.", "......."};
  EXPECT_EQ(frame, picture_of(s.surface));

  // Drawing redirected to a world surface that does not exist yet draws
  // nothing; restored, it reaches the video surface again.
  fill_surface_with_color(2);
  redirect_drawing_to_world();
  // While redirected, the current surface can be null, so each drawing function has to cope with
  // that; the four calls below check it.
  EXPECT_EQ(nullptr, current_drawing_surface());
  fill_surface_with_color(14);
  frame_interface_rect(&r, 14);
  draw_text_in_rect("x", &r, 0, 0, 14);
  draw_shape_at(0, 0, 0);
  restore_drawing_surface();
  // Pixel (3, 2) is the top left corner of r, so a fill or a frame that had reached the video
  // surface would have left colour 14 there.
  EXPECT_EQ(mapped(2), drawfx::pixel_at(video, 3, 2));
  EXPECT_EQ(video, current_drawing_surface());

  redirect_drawing_to_screen();
  frame_interface_rect(&r, 14);
  restore_drawing_surface();
  EXPECT_EQ(mapped(14), drawfx::pixel_at(video, 3, 2));
  // The rectangle is 4 by 3, so a one-pixel frame leaves only (4, 3) and (5, 3) untouched inside.
  EXPECT_EQ(mapped(2), drawfx::pixel_at(video, 4, 3)) << "the inside stays";

  // A shape that has no frame is not drawn.
  const screen_rectangle whole = {0, 0, 12, 16};
  draw_shape_in_rect(0xFFFF, &whole, nullptr);
  EXPECT_EQ(mapped(2), drawfx::pixel_at(video, 8, 8));
}

// A redirection saves the surface it replaces in a single place, so a second one before the
// restore would lose the first. Each of the three redirect functions has its own assertion, and
// each is tried.
TEST_F(DrawingSurface, RedirectionIsOneLevelDeep)
{
  redirect_drawing_to_hud();
  EXPECT_DEATH(redirect_drawing_to_screen(), "screen_drawing_sdl.h:59: Assertion failed: old_draw_surface == NULL");
  EXPECT_DEATH(redirect_drawing_to_world(), "screen_drawing_sdl.h:66");
  EXPECT_DEATH(redirect_drawing_to_hud(), "screen_drawing_sdl.h:73");
  // The fatal calls happened in child processes, so here the HUD redirection is still the only one
  // in force and one restore undoes it.
  restore_drawing_surface();
  EXPECT_EQ(video, current_drawing_surface());
}

// The shapes' blit: an 8-bit picture onto 16-bit surfaces gives SDL's
// pixels and rectangles, the picture whole or in part, inside the target,
// across each edge and outside it, the target's rows starting at either
// half of a word; a picture with a colour key is SDL's own blit.
TEST(ShapeBlits, AnIndexedPictureLandsAsSdlBlitsIt)
{
  // When whole is set, a null source rectangle is passed and the from fields are ignored.
  struct blit_case {
    bool whole;
    int from_x, from_y, from_w, from_h, to_x, to_y;
  };
  // The picture is 45 by 11 and the target 73 by 15. At (60, 9), 13 columns and 6 rows remain. In
  // the last case the source rectangle is cut to 5 by 3 by the picture and then to 3 by 3 by the
  // target. Odd columns such as 1 and 7 start in the second half of a 32-bit word.
  const blit_case cases[] = {
      {true, 0, 0, 0, 0, 0, 0},       {true, 0, 0, 0, 0, 1, 3},      {true, 0, 0, 0, 0, -5, -2},
      {true, 0, 0, 0, 0, 60, 9},      {true, 0, 0, 0, 0, 200, 0},    {false, 3, 2, 40, 5, 7, 1},
      {false, -2, -1, 30, 4, 0, 0},   {false, 10, 0, 100, 20, 2, 2}, {false, 0, 0, 0, 3, 4, 4},
      {false, 40, 8, 9, 9, 70, 12},
  };
  // A fixed seed makes every run use the same bytes, so a failure can be repeated. The low bits of
  // such a generator repeat quickly, so bits 16 to 23 are taken: the first state is 1222621274,
  // which yields 223.
  uint32 seed = 5;
  const auto next = [&seed]() {
    seed = seed * 1103515245u + 12345u;
    return uint8(seed >> 16);
  };
  SDL_Surface* picture = SDL_CreateRGBSurface(SDL_SWSURFACE, 45, 11, 8, 0, 0, 0, 0);
  ASSERT_NE(nullptr, picture);
  SDL_Color palette[256];
  // Values in a braced list are evaluated from left to right, so the palette is the same with
  // every compiler.
  for (SDL_Color& c : palette)
    c = {next(), next(), next(), 0};
  SDL_SetColors(picture, palette, 0, 256);
  // The two 16-bit layouts, with six and with five bits of green.
  const struct {
    Uint32 r, g, b;
  } formats[] = {{0xF800, 0x07E0, 0x001F}, {0x7C00, 0x03E0, 0x001F}};
  for (bool keyed : {false, true}) {
    // A flag of 0 removes the key again. Key 7 is also the value planted in the picture below.
    SDL_SetColorKey(picture, keyed ? SDL_SRCCOLORKEY : 0, 7);
    for (const auto& format : formats)
      for (const blit_case& c : cases) {
        // Rows are addressed by pitch, since SDL may pad a 45-byte row. About one pixel in sixteen
        // is forced to 7, so the keyed runs have enough transparent pixels to matter.
        for (int y = 0; y < picture->h; ++y)
          for (int x = 0; x < picture->w; ++x)
            static_cast<uint8*>(picture->pixels)[y * picture->pitch + x] = next() % 16 == 0 ? 7 : next();
        SDL_Surface* by_sdl = SDL_CreateRGBSurface(SDL_SWSURFACE, 73, 15, 16, format.r, format.g, format.b, 0);
        SDL_Surface* ours = SDL_CreateRGBSurface(SDL_SWSURFACE, 73, 15, 16, format.r, format.g, format.b, 0);
        ASSERT_TRUE(by_sdl && ours);
        // The row padding is filled as well, and both surfaces start out identical. The comparison
        // of whole buffers therefore also catches a write outside the visible pixels.
        for (int i = 0; i < by_sdl->pitch * by_sdl->h; ++i)
          static_cast<uint8*>(by_sdl->pixels)[i] = next();
        memcpy(ours->pixels, by_sdl->pixels, size_t(by_sdl->pitch * by_sdl->h));
        SDL_Rect from = {Sint16(c.from_x), Sint16(c.from_y), Uint16(c.from_w), Uint16(c.from_h)};
        // Each blit gets its own rectangles because the destination is also an output: SDL writes
        // the clipped area into it. The initial 3 by 3 size is there to be overwritten.
        SDL_Rect sdl_from = from, sdl_to = {Sint16(c.to_x), Sint16(c.to_y), 3, 3}, to = sdl_to;
        SDL_BlitSurface(picture, c.whole ? nullptr : &sdl_from, by_sdl, &sdl_to);
        blit_picture(picture, c.whole ? nullptr : &from, ours, &to);
        const std::string where = std::string(keyed ? "keyed, " : "") + "red mask " + std::to_string(format.r) +
                                  ", to " + std::to_string(c.to_x) + "," + std::to_string(c.to_y);
        EXPECT_EQ(0, memcmp(by_sdl->pixels, ours->pixels, size_t(by_sdl->pitch * by_sdl->h))) << where;
        EXPECT_EQ(sdl_to.w, to.w) << where;
        EXPECT_EQ(sdl_to.h, to.h) << where;
        // When nothing is left after clipping, only the empty size has to agree with SDL; the
        // position is not compared.
        if (sdl_to.w && sdl_to.h) {
          EXPECT_EQ(sdl_to.x, to.x) << where;
          EXPECT_EQ(sdl_to.y, to.y) << where;
        }
        SDL_FreeSurface(ours);
        SDL_FreeSurface(by_sdl);
      }
  }
  SDL_FreeSurface(picture);
}

TEST(TextLayout, OverlappingLabelsStackUpward)
{
  // Arguments are left, width, bottom and height; the result is the bottom actually given, and the
  // box above it is reserved. This first one takes columns 10 to 50 and heights 88 to 100. Smaller
  // values are higher up.
  TextLayoutHelper layout;
  // Two labels over overlapping columns with the same start: the second
  // stands on the first one's top.
  EXPECT_EQ(100, layout.reserveSpaceFor(10, 40, 100, 12));
  // Columns 30 to 70 cross the first box, so the bottom moves to 88 and the box spans 76 to 88.
  // Near the end, height 13 from 105 moves to 88, but then reaches 75, into the box spanning 64 to
  // 76, and so ends at 64. A height of 12 would have fitted the gap.
  EXPECT_EQ(88, layout.reserveSpaceFor(30, 40, 100, 12));
  // Apart from both: its own place.
  EXPECT_EQ(100, layout.reserveSpaceFor(200, 20, 100, 12));
  // Touching the first one's right edge only: no overlap.
  EXPECT_EQ(100, layout.reserveSpaceFor(50, 10, 100, 12));
  // Over the first two: above both.
  EXPECT_EQ(76, layout.reserveSpaceFor(0, 80, 100, 12));
  // Higher than every box in its columns: where it asked.
  EXPECT_EQ(50, layout.reserveSpaceFor(10, 40, 50, 12));
  // A lower start overlapping the stack's bottom box climbs the stack: to
  // the bottom box's top, then above the box over it.
  EXPECT_EQ(64, layout.reserveSpaceFor(20, 5, 105, 13));
  // No height: it still climbs out of the box it lies in.
  EXPECT_EQ(51, layout.reserveSpaceFor(20, 5, 60, 0));
}
