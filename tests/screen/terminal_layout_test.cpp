// Laying out terminal pages: where lines break, the picture's and the
// text's halves of the frame, pictures fitted into their place, and when a
// terminal is drawn.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "map.h"
#include "player.h"
#include "screen_drawing.h"
#include "terminal_fixtures.h"
#include "terminal_text.h"
#include "terminals.h"

namespace {

// Every character 7 pixels wide.
int seven(uint8) { return 7; }

terminal_record record_of(const std::string& text)
{
  terminal_record r;
  r.flags = 0;
  r.lines_per_page = 10;
  r.text.assign(text.begin(), text.end());
  r.text.push_back(0);
  return r;
}

TEST(TerminalLayout, LinesBreakAtReturnsSpacesOrTheWidth)
{
  const struct {
    const char* text;
    int32 width;
    int32 start;
    int32 end;
  } cases[] = {
      {"alpha beta\rgamma", 700, 0, 11},  // the return ends the line, after it
      {"alpha beta gamma", 70, 0, 11},    // reaching the width just before a space: after it
      {"alpha beta gamma", 56, 0, 6},     // within a word: after the last space
      {"abcdefghij", 35, 0, 5},           // no space: at the width
      {"alpha beta gamma", 70, 11, 16},   // the text's end
      {"ab cd", 1, 0, 1},                 // one character at the least
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.width));
    const terminal_record r = record_of(c.text);
    int32 end = -1;
    EXPECT_FALSE(calculate_line(r, c.width, c.start, end, seven));
    EXPECT_EQ(c.end, end);
  }
  const terminal_record r = record_of("ab");
  int32 end = -1;
  EXPECT_TRUE(calculate_line(r, 70, 2, end, seven)) << "at the end";
  EXPECT_TRUE(calculate_line(r, 70, 9, end, seven)) << "beyond the text";
}

TEST(TerminalLayout, LinesAreCountedToTheEndOfTheText)
{
  EXPECT_EQ(3, count_total_lines(record_of("one\rtwo\rthree"), 700, 0, seven));
  EXPECT_EQ(2, count_total_lines(record_of("one\rtwo\rthree"), 700, 4, seven));
  EXPECT_EQ(4, count_total_lines(record_of("abcdefghij"), 21, 0, seven)) << "3 + 3 + 3 + 1 characters";
  EXPECT_EQ(0, count_total_lines(record_of(""), 700, 0, seven));
  // An embedded zero ends the text.
  std::string zero("one\rtwo");
  zero[3] = 0;
  EXPECT_EQ(1, count_total_lines(record_of(zero), 700, 0, seven));
}

TEST(TerminalLayout, PicturesTakeAHalfOrTheCentre)
{
  const screen_rectangle frame = {27, 9, 213, 311}; // 302 wide, 186 high
  const struct {
    int16 flags;
    int16 w, h;
    screen_rectangle object, text;
  } cases[] = {
      {0, -1, -1, {27, 9, 213, 156}, {27, 164, 213, 311}},                      // left half
      {_draw_object_on_right, -1, -1, {27, 164, 213, 311}, {27, 9, 213, 156}},  // right half
      {_center_object, 100, 50, {95, 110, 145, 210}, {27, 9, 213, 311}},        // centred, fits
      {_center_object, 400, 50, {27, 9, 213, 311}, {27, 9, 213, 311}},          // centred, too wide
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    const screen_rectangle object = calculate_bounds_for_object(frame, c.flags, c.w, c.h);
    EXPECT_EQ(c.object.top, object.top);
    EXPECT_EQ(c.object.left, object.left);
    EXPECT_EQ(c.object.bottom, object.bottom);
    EXPECT_EQ(c.object.right, object.right);
    const screen_rectangle text = calculate_bounds_for_text_box(frame, c.flags);
    EXPECT_EQ(c.text.left, text.left);
    EXPECT_EQ(c.text.right, text.right);
    EXPECT_EQ(c.text.top, text.top);
  }
  const screen_rectangle area = terminal_text_area({0, 0, 240, 320});
  EXPECT_EQ(27, area.top);
  EXPECT_EQ(9, area.left);
  EXPECT_EQ(213, area.bottom);
  EXPECT_EQ(311, area.right);
}

TEST(TerminalLayout, ALargePictureShrinksWithItsProportionsAndASmallOneIsCentred)
{
  const screen_rectangle bounds = {0, 0, 100, 200}; // 200 wide, 100 high
  const struct {
    int32 w, h;
    screen_rectangle drawn;
  } cases[] = {
      {50, 20, {40, 75, 60, 125}},   // fits: its own size, centred
      {400, 100, {25, 0, 75, 200}},  // too wide: the width fills
      {100, 400, {0, 87, 100, 112}}, // too tall: the height fills
      {4000, 1, {49, 0, 50, 200}},   // never thinner than a pixel
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
    const screen_rectangle drawn = fit_picture_rectangle(bounds, c.w, c.h);
    EXPECT_EQ(c.drawn.top, drawn.top);
    EXPECT_EQ(c.drawn.left, drawn.left);
    EXPECT_EQ(c.drawn.bottom, drawn.bottom);
    EXPECT_EQ(c.drawn.right, drawn.right);
  }
}

TEST(TerminalLayout, ATerminalIsDrawnWhenMarkedAndOnlyThen)
{
  allocate_world_records();
  dynamic_world->player_count = 1;
  players[0] = player_data();
  players[0].object_index = NONE;
  current_player_index = 0;
  SDL_Surface* surface = SDL_CreateRGBSurface(SDL_SWSURFACE, 320, 240, 16, 0xF800, 0x07E0, 0x001F, 0);
  ASSERT_NE(nullptr, surface);
  redirect_drawing_to_surface(surface);
  const view_terminal_data frame = {0, 0, 240, 320, 0};

  load_test_terminals(1);
  open_terminal(0, 0, 0);
  ASSERT_TRUE(get_player_terminal_data(0)->flags & _terminal_is_dirty);
  render_computer_interface(&frame);
  EXPECT_FALSE(get_player_terminal_data(0)->flags & _terminal_is_dirty);
  mark_terminal_dirty(0);
  EXPECT_TRUE(get_player_terminal_data(0)->flags & _terminal_is_dirty);

  leave_terminal(0);
  mark_terminal_dirty(0);
  EXPECT_FALSE(get_player_terminal_data(0)->flags & _terminal_is_dirty) << "nobody reads";
  render_computer_interface(&frame);

  reset_terminal_states();
  restore_drawing_surface();
  SDL_FreeSurface(surface);
  dynamic_world->player_count = 0;
}

} // namespace

namespace {

TEST(TerminalLayout, APageSkipsItsFirstLinesAndStopsAtTheGroupsEnd)
{
  // Two groups; the first has no return at its end, so its last line would
  // run on into the second's text.
  terminal_record r = record_of("one\rtwo\rthreefour\rfive\r");
  r.lines_per_page = 2;
  const terminal_groupings first = terminal_group(_information_group, 0, 13);
  const struct {
    int16 first_line;
    std::vector<text_range> lines;
  } cases[] = {
      {0, {{0, 4}, {4, 8}}},   // the page holds two lines
      {1, {{4, 8}, {8, 13}}},  // the last cut at the group's end, inside "threefour"
      {2, {{8, 13}}},
      {3, {}},                 // beyond the group
      {9, {}},                 // beyond the text
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first_line);
    const std::vector<text_range> lines = page_line_ranges(r, first, 700, c.first_line, seven);
    ASSERT_EQ(c.lines.size(), lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(c.lines[i].start, lines[i].start) << i;
      EXPECT_EQ(c.lines[i].end, lines[i].end) << i;
    }
  }
  r.lines_per_page = 0;
  EXPECT_TRUE(page_line_ranges(r, first, 700, 0, seven).empty()) << "a page of no lines";
}

} // namespace
