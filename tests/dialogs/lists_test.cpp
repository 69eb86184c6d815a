// Lists: the scrolling arithmetic, keys and buttons, the pointer, choosing
// in a running dialog, the rows the families draw and the text box's
// word wrapping.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "dialog_driver.h"
#include "gp2x_buttons.h"
#include "screen_drawing.h"
#include "sdl_dialogs.h"
#include "sdl_fonts.h"
#include "sdl_widgets.h"
#include "wad_fixtures.h"
#include "w_room_lists.h"
#include "widget_presses.h"

namespace {

// A list over ints that records what it was asked to choose.
class probe_list : public w_list<int> {
public:
  // The width is fixed at 200, which the expected trough position and right margin rely on. Tests
  // keep the vector in a named local declared before the list, so that it outlives the list.
  probe_list(const std::vector<int>& items, size_t shown, size_t selection = 0)
      : w_list<int>(items, 200, shown, selection)
  {
  }
  // Notes the selection at the moment of choosing and does nothing more, so a test can tell
  // choosing from merely moving the selection.
  void item_selected() override { chosen.push_back(get_selection()); }
  void draw_item(const int&, SDL_Surface*, int16, int16, uint16, bool) const override {}
  std::vector<size_t> chosen;
};

// Gives 0 to count - 1. The max keeps a negative count from turning into a huge size.
std::vector<int> numbers(int count)
{
  std::vector<int> v(size_t(std::max(0, count)));
  for (int i = 0; i < count; i++)
    v[size_t(i)] = i;
  return v;
}

// Expected heights are computed from the loaded font, not written as constants, so the tests hold
// whatever font is in use. Font 3 is the one list rows are measured by, 6 the text box's.
int font_height(int theme_font)
{
  uint16 style;
  const sdl_font_info* f = get_dialog_font(theme_font, style);
  return f->ascent + f->descent + f->leading;
}

// The temporary stream is closed at the end of the statement, so the file is complete before
// load_theme reads it.
void write_text(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// Loads a theme whose list spaces are given and whose 8-row lists have a
// trough 100 pixels high (images stay the 1x1 defaults: the smallest thumb
// is 5 pixels).
class list_theme {
public:
  // The trough's height is the list's height less the trough's top and bottom spaces, and the
  // list's height is top + rows + 5. Solving for the top space makes the trough exactly 100. With
  // a 12-pixel font the rows take 96, trough_top is 10 and list_top is 100 + 10 + 3 - 5 - 96 = 12;
  // the list is then 113 high and 113 - 10 - 3 = 100.
  list_theme()
  {
    int rows = 8 * font_height(3);
    // Grows with the font so that list_top stays positive. Rows of 160 give a trough top of 70 and
    // a list_top of 8; a fixed 10 would give -52.
    int trough_top = std::max(10, rows - 90);
    list_top = 100 + trough_top + 3 - 5 - rows;
    write_text(dir.file("theme.zml"),
               "<solenari><theme><list top=\"" + std::to_string(list_top) +
                   "\" left=\"7\" right=\"9\" bottom=\"5\"><trough top=\"" + std::to_string(trough_top) +
                   "\" right=\"20\" bottom=\"3\" width=\"12\"/></list></theme></solenari>\n");
    FileSpecifier theme(dir.path());
    load_theme(theme);
  }
  // The theme is shared by the whole program, so a path that does not exist is loaded to drop this
  // one. The scratch directory is a member and is removed after this body has run.
  ~list_theme()
  {
    FileSpecifier none("/nonexistent-theme");
    load_theme(none);
  }
  // Where the first row starts inside the list. Pointer tests add it to their y positions.
  int list_top;

private:
  wadfx::scratch_dir dir;
};

class ListTest : public testing::Test {
protected:
  // Must stay above the theme, whose constructor already asks for a dialog font.
  dialogfx::dialog_environment env;
  list_theme theme;
};

// Ties the numbers of list_theme to what the list reports. The tests below depend on the trough of
// 100, so if this one fails, look here first.
TEST_F(ListTest, ThemeGivesTheTroughAndTheSmallestThumb)
{
  std::vector<int> items = numbers(20);
  probe_list list(items, 8);
  EXPECT_EQ(list.get_trough_h(), 100);
  EXPECT_EQ(list.get_trough_x(), 200 - 20);
  EXPECT_EQ(list.get_trough_w(), 12);
  EXPECT_EQ(list.rect.h, theme.list_top + 8 * font_height(3) + 5);
  EXPECT_EQ(list.get_row_height(), font_height(3));
}

TEST_F(ListTest, ThumbAndScrollingArithmetic)
{
  // thumb_y is given relative to the trough's top.
  const struct {
    // Rows that centre an item put it half a page down: item 10 gives top 10 - 8 / 2 = 6. Item 1
    // would give a negative top and stays at 0, and item 19 would give 15 and is held to the last
    // page.
    const char* what;
    int items;
    size_t shown;
    std::function<void(probe_list&)> act;
    // The top item never passes items - shown, here 20 - 8 = 12. Selecting 15 from the top makes
    // it the last visible row, so the top becomes 15 - 7 = 8.
    size_t top, selection;
    // The thumb's height is 100 * shown / items, 8 of 20 giving 40, and its offset is 100 * top /
    // items, 12 of 20 giving 60. With 1000 items the height would round to 0 and is raised to 5;
    // top 992 would give offset 99 and is held to 100 - 5 = 95.
    int thumb_h, thumb_y;
  } cases[] = {
      {"20 items, 8 rows", 20, 8, [](probe_list&) {}, 0, 0, 40, 0},
      {"last page", 20, 8, [](probe_list& l) { l.set_top_item(12); }, 12, 0, 40, 60},
      {"top capped at the last page", 20, 8, [](probe_list& l) { l.set_top_item(50); }, 12, 0, 40, 60},
      {"fewer items than rows", 5, 8, [](probe_list& l) { l.set_top_item(3); }, 0, 0, 100, 0},
      {"thumb raised to the smallest", 1000, 8, [](probe_list&) {}, 0, 0, 5, 0},
      {"thumb kept inside the trough", 1000, 8, [](probe_list& l) { l.set_top_item(992); }, 992, 0, 5, 95},
      {"selection below scrolls it to the last row", 20, 8, [](probe_list& l) { l.set_selection(15); }, 8, 15, 40,
       40},
      {"selection above scrolls it to the first row", 20, 8,
       [](probe_list& l) {
         // Moves the view to rows 8 to 15 first, so that item 2 lies above it and has to be
         // scrolled to.
         l.set_selection(15);
         l.set_selection(2);
       },
       2, 2, 40, 10},
      {"selection in view keeps the view", 20, 8,
       [](probe_list& l) {
         // Shows rows 4 to 11, so selecting 9 needs no scrolling.
         l.set_top_item(4);
         l.set_selection(9);
       },
       4, 9, 40, 20},
      {"centre near the top", 20, 8, [](probe_list& l) { l.center_item(1); }, 0, 0, 40, 0},
      {"centre", 20, 8, [](probe_list& l) { l.center_item(10); }, 6, 0, 40, 30},
      {"centre capped", 20, 8, [](probe_list& l) { l.center_item(19); }, 12, 0, 40, 60},
      {"no items", 0, 8,
       [](probe_list& l) {
         // With no items the view stays at 0, but the selection is stored as given, without a
         // check against the count. Code that reads the selected item has to test for an empty
         // list itself.
         l.set_top_item(5);
         l.set_selection(3);
       },
       0, 3, 100, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<int> items = numbers(c.items);
    probe_list list(items, c.shown);
    c.act(list);
    EXPECT_EQ(list.get_top_item(), c.top);
    EXPECT_EQ(list.get_selection(), c.selection);
    EXPECT_EQ(list.get_thumb_h(), c.thumb_h);
    EXPECT_EQ(list.get_thumb_y() - list.get_trough_y(), c.thumb_y);
  }
}

TEST_F(ListTest, ConstructionSelectsAndCentres)
{
  std::vector<int> items = numbers(20);
  // Starting on item 11 centres it, so the top is 11 - 8 / 2 = 7.
  probe_list list(items, 8, 11);
  EXPECT_EQ(list.get_selection(), 11u);
  EXPECT_EQ(list.get_top_item(), 7u);
  // New items put the selection and the view back at the start.
  list.new_items();
  EXPECT_EQ(list.get_selection(), 0u);
  EXPECT_EQ(list.get_top_item(), 0u);
}

// The braces zero the event, so no modifier keys are set.
SDL_Event key_event(SDLKey k)
{
  SDL_Event e = {};
  e.type = SDL_KEYDOWN;
  e.key.type = SDL_KEYDOWN;
  e.key.keysym.sym = k;
  return e;
}

// Up and down are consumed even at the ends, where the selection cannot move. Paging and jumping
// to an end move the selection but leave the event unconsumed. A page is the 8 rows shown: from 10
// up gives 2, from 15 down stops at 19.
TEST_F(ListTest, KeysAndButtonsMoveTheSelection)
{
  const struct {
    size_t from;
    SDLKey key; // SDLK_UNKNOWN: a button instead
    uint32 buttons;
    size_t to;
    // A widget marks an event as used by setting its type to SDL_NOEVENT, which is what the checks
    // below look for.
    bool consumed;
  } cases[] = {
      {5, SDLK_UP, 0, 4, true},
      {0, SDLK_UP, 0, 0, true},
      {5, SDLK_DOWN, 0, 6, true},
      {19, SDLK_DOWN, 0, 19, true},
      {5, SDLK_HOME, 0, 0, false},
      {5, SDLK_END, 0, 19, false},
      {10, SDLK_PAGEUP, 0, 2, false},
      {3, SDLK_PAGEUP, 0, 0, false},
      {8, SDLK_PAGEUP, 0, 0, false},
      {5, SDLK_PAGEDOWN, 0, 13, false},
      {15, SDLK_PAGEDOWN, 0, 19, false},
      {19, SDLK_PAGEDOWN, 0, 19, false},
      {5, SDLK_UNKNOWN, GP2X_UP, 4, true},
      {5, SDLK_UNKNOWN, GP2X_DOWN, 6, true},
      {10, SDLK_UNKNOWN, GP2X_L, 2, false},
      {15, SDLK_UNKNOWN, GP2X_R, 19, false},
      {5, SDLK_UNKNOWN, GP2X_A, 0, false},
      {5, SDLK_UNKNOWN, GP2X_B, 19, false},
      {0, SDLK_UNKNOWN, GP2X_UP, 0, true},
      {19, SDLK_UNKNOWN, GP2X_DOWN, 19, true},
  };
  std::vector<int> items = numbers(20);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "from " << c.from << " key " << c.key << " buttons " << c.buttons);
    probe_list list(items, 8);
    list.set_selection(c.from);
    if (c.key == SDLK_UNKNOWN) {
      // A press comes as an event of its own.
      const std::vector<uint8> after = pressfx::press_buttons(env.input(), list, c.buttons);
      // Fatal on a mismatch, since the next line reads the first element.
      ASSERT_EQ(after.size(), 1u);
      EXPECT_EQ(after[0] == SDL_NOEVENT, c.consumed);
    } else {
      SDL_Event e = key_event(c.key);
      list.event(e);
      EXPECT_EQ(e.type == SDL_NOEVENT, c.consumed);
    }
    EXPECT_EQ(list.get_selection(), c.to);
    EXPECT_TRUE(list.chosen.empty()) << "keys and buttons never choose";
  }
}

// An empty list has no last index, and count - 1 on an unsigned count would wrap to a huge number.
// The keys and the press must get through without choosing anything.
TEST_F(ListTest, KeysOnAnEmptyListChooseNothing)
{
  std::vector<int> none;
  probe_list list(none, 8);
  for (SDLKey k : {SDLK_UP, SDLK_DOWN, SDLK_HOME, SDLK_END, SDLK_PAGEUP, SDLK_PAGEDOWN}) {
    SDL_Event e = key_event(k);
    list.event(e);
  }
  list.press(10, 10);
  EXPECT_TRUE(list.chosen.empty());
}

TEST_F(ListTest, PointerSelectsRowsAndDragsTheThumb)
{
  std::vector<int> items = numbers(20);
  probe_list list(items, 8);
  const int row_h = list.get_row_height();
  const int first_row = theme.list_top;

  // Positions are relative to the list. x = 7 is the first column inside the left margin, and y
  // lies one pixel into the fourth row, index 3.
  list.pointer_move(7, first_row + 3 * row_h + 1);
  EXPECT_EQ(list.get_selection(), 3u);
  // Outside the rows (the left margin, the right margin) nothing changes.
  list.pointer_move(6, first_row + 5 * row_h);
  // x = 191 is the first column of the right margin and no longer counts as a row.
  list.pointer_move(200 - 9, first_row + 5 * row_h);
  EXPECT_EQ(list.get_selection(), 3u);
  // The press is on row 0 yet chooses item 3. A press chooses the current selection; moving the
  // selection is the pointer motion's work, so a real click needs the motion first.
  list.press(10, first_row + 1);
  EXPECT_EQ(list.chosen, std::vector<size_t>({3}));

  // A press anywhere in the trough starts a drag and does not scroll.
  list.press(list.get_trough_x() + 1, list.get_trough_y() + 80);
  EXPECT_TRUE(list.is_dragging());
  EXPECT_EQ(list.get_top_item(), 0u);
  EXPECT_EQ(list.chosen.size(), 1u);
  // The drag holds the point 80 below the thumb's top: with the thumb's top
  // 50 below the widget's, the top item is 50 * 20 / 100.
  list.pointer_move(0, 80 + 50);
  EXPECT_EQ(list.get_top_item(), 10u);
  // The offset of 80 would put the thumb above the trough, so the top item is held at 0. The move
  // to 1000 below is held at the last page, 12, in the same way.
  list.pointer_move(0, 0);
  EXPECT_EQ(list.get_top_item(), 0u);
  // x is 0 in all these moves, well outside the trough: while a drag lasts, only the height
  // matters.
  list.pointer_move(0, 1000);
  EXPECT_EQ(list.get_top_item(), 12u);
  // Releasing the mouse ends the drag. Until then pointer moves scroll the list and do not select
  // rows.
  SDL_Event up = {};
  up.type = SDL_MOUSEBUTTONUP;
  list.event(up);
  EXPECT_FALSE(list.is_dragging());

  // Below the last item the last one is selected.
  std::vector<int> few = numbers(3);
  probe_list short_list(few, 8);
  short_list.pointer_move(10, first_row + 6 * row_h);
  EXPECT_EQ(short_list.get_selection(), 2u);
}

// Pressing twice at the same spot shows that the test for a selectable item applies to the
// selection, not to the row under the pointer: refused with item 0 selected, accepted with item 1.
TEST_F(ListTest, UnselectableItemsAreNotChosen)
{
  class headed_list : public probe_list {
  public:
    using probe_list::probe_list;
    bool is_item_selectable(size_t i) override { return i != 0; }
  };
  std::vector<int> items = numbers(5);
  headed_list list(items, 8);
  list.press(10, theme.list_top + 1);
  EXPECT_TRUE(list.chosen.empty());
  list.set_selection(1);
  list.press(10, theme.list_top + 1);
  EXPECT_EQ(list.chosen, std::vector<size_t>({1}));
}

// ---- In a running dialog ----

const std::vector<std::string> ten_strings = {"zero", "one", "two", "three", "four",
                                              "five", "six", "seven", "eight", "nine"};

TEST_F(ListTest, AStringListIsChosenByReturnXOrAClick)
{
  const struct {
    const char* what;
    // The list is passed by reference because steps run later, inside the dialog, and need its
    // position then.
    std::function<void(dialogfx::dialog_driver&, dialogfx::dialog_environment&, w_string_list*&)> script;
    // Choosing ends the dialog with 0 and Escape with -1. Escape does not undo moves: one step
    // down from 1 leaves the selection at 2.
    int result;
    size_t selection;
  } cases[] = {
      {"Return", [](dialogfx::dialog_driver& dr, dialogfx::dialog_environment&,
                    w_string_list*&) { dr.then(dialogfx::key(SDLK_DOWN)).then(dialogfx::key(SDLK_DOWN)).then(dialogfx::key(SDLK_RETURN)); },
       0, 3},
      {"the X button",
       [](dialogfx::dialog_driver& dr, dialogfx::dialog_environment& e, w_string_list*&) {
         // The button is held and not let go within the script, so the loop below releases it.
         dr.then([&e](dialog&) { e.input().hold_buttons(GP2X_X); });
       },
       0, 1},
      {"a click on a row",
       [](dialogfx::dialog_driver& dr, dialogfx::dialog_environment&, w_string_list*& list) {
         dr.then([&list](dialog& d) {
           // Worked out inside the step, because the dialog's place on the screen is known once it
           // is running. The sum is the dialog's corner, the list's corner, the top space and six
           // rows, plus one pixel to land inside row 6.
           int x = d.rect.x + list->rect.x + 20;
           int y = d.rect.y + list->rect.y + get_dialog_space(6) + 6 * list->get_row_height() + 1;
           dialogfx::push_mouse_motion(x, y);
         });
         // A separate step after the motion, which must have selected row 6 before the press
         // chooses it.
         dr.then([&list](dialog& d) {
           dialogfx::push_mouse_down(d.rect.x + list->rect.x + 20,
                                     d.rect.y + list->rect.y + get_dialog_space(6) + 6 * list->get_row_height() + 1);
         });
         dr.idle();
       },
       0, 6},
      {"Escape", [](dialogfx::dialog_driver& dr, dialogfx::dialog_environment&,
                    w_string_list*&) { dr.then(dialogfx::key(SDLK_DOWN)).then(dialogfx::key(SDLK_ESCAPE)); },
       -1, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dialog d;
    w_string_list* list = new w_string_list(ten_strings, &d, 1);
    d.append_widget(list);
    dialogfx::dialog_driver driver;
    c.script(driver, env, list);
    EXPECT_EQ(driver.run(d), c.result);
    // The environment serves all the cases, so a button still held would carry over into the next
    // dialog.
    env.input().hold_buttons(0);
    EXPECT_EQ(list->get_selection(), c.selection);
  }
}

// ---- Rows ----

TEST_F(ListTest, RowsShowTheirTexts)
{
  std::vector<entry_point> levels(2);
  levels[0].level_number = 0;
  strcpy(levels[0].level_name, "Alpha");
  levels[1].level_number = 4;
  // A name filling its whole field, unterminated, is read no further.
  memset(levels[1].level_name, 'b', sizeof(levels[1].level_name));
  // As long as the whole field, so reading one byte too many or too few shows in the comparison.
  const std::string full_name(sizeof(levels[1].level_name), 'b');

  dialog d;
  const std::string long_text(300, 'x');
  std::vector<std::string> strings = {long_text, "short"};
  // Level numbers are stored from zero and shown from one: 0 is drawn as "1 - " and 4 as "5 - ".
  w_levels numbered(levels, &d);
  // The last argument turns the number prefix off.
  w_levels plain(levels, &d, 300, 4, 1, false);
  w_string_list string_list(strings, &d, 0);

  dialogfx::text_recorder texts;
  // The recorder exists before the first draw, and the expected texts follow the order of these
  // three calls. The 300-character string comes out cut to 255.
  numbered.draw(dialog_surface);
  plain.draw(dialog_surface);
  string_list.draw(dialog_surface);
  std::vector<std::string> drawn;
  for (const auto& t : texts.texts())
    drawn.push_back(t.text);
  EXPECT_EQ(drawn, std::vector<std::string>({"1 - Alpha", "5 - " + full_name, "Alpha", full_name,
                                             std::string(255, 'x'), "short"}));
  // Unfocused lists draw every row in colour 6.
  for (const auto& t : texts.texts())
    EXPECT_EQ(t.pixel, get_dialog_color(6));
}

// A list has the focus only in a running dialog, so the drawing is done from a step of the driver.
TEST_F(ListTest, TheFocusedSelectedRowIsHighlighted)
{
  dialog d;
  w_string_list* list = new w_string_list(ten_strings, &d, 2);
  d.append_widget(list);
  dialogfx::text_recorder texts;
  dialogfx::dialog_driver driver;
  driver.then([&](dialog&) {
    // Drops what the dialog itself has drawn so far. The texts checked afterwards come from the
    // focused list.
    texts.clear();
    list->draw(dialog_surface);
  });
  driver.run(d);
  // last() gives a null pointer when the text was not drawn, so this has to stop the test before
  // it is dereferenced.
  ASSERT_NE(texts.last("two"), nullptr);
  EXPECT_EQ(texts.last("two")->pixel, get_dialog_color(7));
  EXPECT_EQ(texts.last("three")->pixel, get_dialog_color(6));
}

TEST_F(ListTest, RoomListsCopyTheirItemsAndHandOverTheChosenOne)
{
  std::vector<std::string> chosen;
  w_players_in_room players([&](const MetaserverPlayerInfo& p) { chosen.push_back(p.name); }, 260, 8);
  std::vector<MetaserverPlayerInfo> rows(2);
  rows[0].name = "Ann";
  rows[0].color = {0xFF00, 0, 0};
  rows[1].name = "Bob";
  rows[1].team_color = {0, 0, 0xFFFF};
  players.set_items(rows);
  // Emptying the source shows that the list made its own copy; the count and drawing below would
  // otherwise change with it.
  rows.clear();
  EXPECT_EQ(players.get_num_items(), 2u);

  dialogfx::text_recorder texts;
  players.draw(dialog_surface);
  ASSERT_NE(texts.last("Ann"), nullptr);
  // The name starts 14 pixels into the row, which leaves room for the colour swatch before it.
  EXPECT_EQ(texts.last("Ann")->x, players.rect.x + get_dialog_space(7) + 14);
  // The player's colour swatch sits at the row's start.
  Uint8 r, g, b;
  // SDL requires some surfaces to be locked while their pixels are read directly.
  SDL_LockSurface(dialog_surface);
  int px = players.rect.x + get_dialog_space(7) + 2;
  int py = players.rect.y + get_dialog_space(6) + 2;
  // The pitch is in bytes and these pixels are two bytes wide, so halving it gives the pixels per
  // line. The read is valid for a 16-bit surface.
  Uint16 pixel = static_cast<Uint16*>(dialog_surface->pixels)[py * dialog_surface->pitch / 2 + px];
  SDL_UnlockSurface(dialog_surface);
  SDL_GetRGB(pixel, dialog_surface->format, &r, &g, &b);
  // Sixteen-bit pixels keep few bits per colour, so the checks use limits and not exact values.
  EXPECT_GT(r, 200);
  EXPECT_LT(g, 50);

  players.set_selection(1);
  // Again a press on the first row that hands over the selected item, Bob, and not the one under
  // the pointer.
  players.press(20, get_dialog_space(6) + 1);
  EXPECT_EQ(chosen, std::vector<std::string>({"Bob"}));

  // With no callback nothing is called.
  w_items_in_room<GameListMessage::GameListEntry> games(nullptr, 200, 3);
  std::vector<GameListMessage::GameListEntry> entries(1);
  entries[0].game_info.name = "Skirmish";
  games.set_items(entries);
  games.press(20, get_dialog_space(6) + 1);
  texts.clear();
  games.draw(dialog_surface);
  EXPECT_NE(texts.last("Skirmish"), nullptr);
}

// These functions need no dialog or theme, so the test uses no fixture.
TEST(ListItemNames, CopyTheNames)
{
  prospective_joiner_info joiner = {};
  joiner.name[0] = 3;
  memcpy(joiner.name + 1, "Cat", 3);
  EXPECT_EQ(prospective_joiner_name(joiner), "Cat");
  // A length byte past the field reads no further than the field.
  joiner.name[0] = 200;
  // Fills everything after the length byte and leaves no terminator, so the limit of 31 must come
  // from the field's size and not from its contents.
  memset(joiner.name + 1, 'z', sizeof(joiner.name) - 1);
  EXPECT_EQ(prospective_joiner_name(joiner), std::string(31, 'z'));

  GameListMessage::GameListEntry entry;
  EXPECT_EQ(game_list_entry_name(entry), "Untitled Game");
  MetaserverPlayerInfo player;
  player.name = "Dee";
  EXPECT_EQ(metaserver_player_name(player), "Dee");
}

// ---- Text box ----

class TextBoxTest : public ListTest {
public:
  uint16 font_style = 0;
  // Fills font_style as well as returning the font, since both are needed to measure text.
  const sdl_font_info* box_font() { return get_dialog_font(6, font_style); }
  // Measured in the box's own font, so the rooms in the table fit the loaded font to the pixel.
  int width_of(const std::string& s) { return text_pixel_width(s.c_str(), box_font(), font_style); }
  // A box whose text column is room pixels wide.
  uint16 box_width(int room) { return uint16(room + get_dialog_space(7) + get_dialog_space(8)); }
};

// A line breaks before the space, so the next one starts with it: " beta". A word too long is cut
// where the room ends. Each line takes at least one character even when nothing fits, or the
// wrapping would never get through the text.
TEST_F(TextBoxTest, WrapsAtSpacesAndCutsLongWords)
{
  const struct {
    const char* what;
    std::string text;
    // A function and not a number, because the widths depend on the font that the fixture has
    // loaded.
    std::function<int(TextBoxTest&)> room;
    std::vector<std::string> lines;
  } cases[] = {
      {"fits", "alpha beta", [](TextBoxTest& t) { return t.width_of("alpha beta"); }, {"alpha beta"}},
      {"two words", "alpha beta", [](TextBoxTest& t) { return t.width_of("alpha beta") - 1; }, {"alpha", " beta"}},
      {"a word longer than the box", "abcdefghij", [](TextBoxTest& t) { return t.width_of("abcde"); },
       {"abcde", "fghij"}},
      {"a box narrower than a glyph", "abc", [](TextBoxTest&) { return 1; }, {"a", "b", "c"}},
      {"no room at all", "ab", [](TextBoxTest&) { return -5; }, {"a", "b"}},
      {"empty", "", [](TextBoxTest&) { return 100; }, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    int room = c.room(*this);
    // The max keeps a negative width from wrapping when cast to 16 bits. A room of -5 with this
    // theme's margins of 7 and 9 gives a box 11 wide, less than its margins.
    w_text_box box(uint16(std::max(0, room + get_dialog_space(7) + get_dialog_space(8))), 4);
    box.append_text(c.text);
    EXPECT_EQ(box.get_lines(), c.lines);
    EXPECT_EQ(box.get_num_items(), c.lines.size());
  }
}

TEST_F(TextBoxTest, ShowsTheNewestLineAndClears)
{
  // Wide enough for every text to stay on one line, so twelve calls make twelve items.
  w_text_box box(box_width(400), 4);
  for (int i = 0; i < 12; i++)
    box.append_text("line " + std::to_string(i));
  EXPECT_EQ(box.get_num_items(), 12u);
  // Adding text scrolls to the end, 12 - 4 = 8, without moving the selection, which stays at 0.
  EXPECT_EQ(box.get_top_item(), 8u);
  EXPECT_EQ(box.get_selection(), 0u);

  dialogfx::text_recorder texts;
  box.draw(dialog_surface);
  std::vector<std::string> drawn;
  for (const auto& t : texts.texts()) {
    drawn.push_back(t.text);
    EXPECT_EQ(t.pixel, get_dialog_color(8));
  }
  EXPECT_EQ(drawn, std::vector<std::string>({"line 8", "line 9", "line 10", "line 11"}));

  box.clear_text();
  EXPECT_EQ(box.get_num_items(), 0u);
  EXPECT_TRUE(box.get_lines().empty());
  // Keys and presses on an empty box change nothing.
  SDL_Event e = key_event(SDLK_END);
  box.event(e);
  box.press(20, 20);
}

TEST_F(TextBoxTest, TakesTheFocusEvenWhenDisabled)
{
  w_text_box box(box_width(100), 4);
  box.set_enabled(false);
  EXPECT_TRUE(box.accepts_focus());
  // Its rows keep the height of the list font, drawn in the text box font.
  EXPECT_EQ(box.get_row_height(), font_height(3));
  uint16 style;
  EXPECT_EQ(box.font, get_dialog_font(6, style));
}

// ---- Themes that do not fit ----

void write_bmp(const std::string& path, int w, int h)
{
  // The masks put red in the high byte and leave no alpha channel.
  SDL_Surface* s = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 24, 0xFF0000, 0x00FF00, 0x0000FF, 0);
  SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 200, 10, 10));
  SDL_SaveBMP(s, path.c_str());
  SDL_FreeSurface(s);
}

// Uses its own environment and not ListTest, whose list_theme would load another theme. The
// corners, 300 by 400, are wider than the 200-pixel list, and the trough's margins together exceed
// any height the list can have.
TEST(ListThemes, CornersLargerThanTheListAndHugeTroughMarginsAreSurvived)
{
  dialogfx::dialog_environment env;
  wadfx::scratch_dir dir;
  write_bmp(dir.file("big.bmp"), 300, 400);
  write_bmp(dir.file("dot.bmp"), 4, 3);
  write_text(dir.file("theme.zml"),
             "<solenari><theme><list top=\"1\" bottom=\"1\">"
             "<image index=\"0\" file=\"big.bmp\"/><image index=\"2\" file=\"big.bmp\"/>"
             "<image index=\"5\" file=\"big.bmp\"/><image index=\"7\" file=\"big.bmp\"/>"
             "<trough top=\"60000\" bottom=\"60000\"/>"
             "<thumb><image index=\"1\" file=\"dot.bmp\"/><image index=\"3\" file=\"dot.bmp\"/></thumb>"
             "</list></theme></solenari>\n");
  FileSpecifier theme(dir.path());
  load_theme(theme);
  {
    // Lives in an inner block so that the list is gone before the shared images are checked.
    std::vector<int> items = numbers(50);
    probe_list list(items, 3);
    // The trough keeps at least one row; the thumb keeps its pieces.
    EXPECT_EQ(list.get_trough_h(), 1);
    // The thumb is three one-pixel default images with two 3-pixel images from dot.bmp between
    // them, 9 in all. It keeps that height although the trough is 1 pixel high.
    EXPECT_EQ(list.get_thumb_h(), 1 + 3 + 1 + 3 + 1);
    list.set_top_item(40);
    list.draw(dialog_surface);
    list.pointer_move(0, 0);
  }
  // The shared corner images are still the theme's after the list is gone.
  SDL_Surface* corner = get_dialog_image(8);
  EXPECT_EQ(corner->w, 300);
  EXPECT_EQ(corner->h, 400);
  // Puts the default theme back, so that later tests do not inherit these sizes.
  FileSpecifier none("/nonexistent-theme");
  load_theme(none);
}

} // namespace
