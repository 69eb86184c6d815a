// Text, number and key entry: editing and its limits, callbacks and
// sounds, layout and renaming, drawing, and binding keys.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dialog_driver.h"
#include "gp2x_buttons.h"
#include "screen_drawing.h"
#include "sdl_dialogs.h"
#include "sdl_fonts.h"
#include "sdl_widgets.h"
#include "widget_presses.h"

namespace {

// The event starts zeroed, so the modifiers and whatever else is not set here read as 0. A unicode
// of 0 stands for a key that gives no character, such as an arrow.
SDL_Event key_press(SDLKey k, uint16 unicode = 0)
{
  SDL_Event e = {};
  e.type = SDL_KEYDOWN;
  e.key.type = SDL_KEYDOWN;
  e.key.keysym.sym = k;
  e.key.keysym.unicode = unicode;
  return e;
}

// Types the character as a key press; whether the entry consumed it.
bool type(widget& w, char c)
{
  // The char goes through uint8 first, because a signed char above 127 would otherwise widen to
  // 0xFFxx. For 'a' both the key symbol and the unicode value are 97.
  SDL_Event e = key_press(SDLKey(c), uint16(uint8(c)));
  w.event(e);
  // A widget consumes an event by overwriting its type, so the answer has to be read from the same
  // event object that was handed over.
  return e.type == SDL_NOEVENT;
}

bool send(widget& w, SDLKey k, uint16 unicode = 0)
{
  SDL_Event e = key_press(k, unicode);
  w.event(e);
  return e.type == SDL_NOEVENT;
}

// Measures with the font and style the theme gives for that font index. Expected positions built
// on this hold whatever widths the loaded fonts have.
int width_in(int theme_font, const char* text)
{
  uint16 style;
  const sdl_font_info* f = get_dialog_font(theme_font, style);
  return text_pixel_width(text, f, style);
}

class TextEntryTest : public testing::Test {
protected:
  // The fixture is built anew for each test, so the environment is in place before the body makes
  // its first widget.
  dialogfx::dialog_environment env;
};

TEST_F(TextEntryTest, SetTextKeepsMaxCharsButTypingOneFewer)
{
  // The constructor cuts the 26 letters to 16, ending at p, while the typing further down stops
  // after 15, at O.
  w_text_entry entry("Name", 16, "abcdefghijklmnopqrstuvwxyz");
  EXPECT_STREQ(entry.get_text(), "abcdefghijklmnop");
  // A null text empties the entry.
  entry.set_text(nullptr);
  EXPECT_STREQ(entry.get_text(), "");
  for (char c : std::string("ABCDEFGHIJKLMNOPQRST"))
    type(entry, c);
  EXPECT_STREQ(entry.get_text(), "ABCDEFGHIJKLMNO");
  // Backspace removes the O and leaves 14 characters. The x then fills the fifteenth place and the
  // y is refused.
  send(entry, SDLK_BACKSPACE);
  type(entry, 'x');
  type(entry, 'y');
  EXPECT_STREQ(entry.get_text(), "ABCDEFGHIJKLMNx");
}

TEST_F(TextEntryTest, KeysEditTheEndWithTheirSounds)
{
  const struct {
    const char* what;
    const char* before;
    SDLKey key;
    // The character can decide what happens, not the key alone: the H key with 8 deletes like
    // Backspace, the Delete key with 127 is entered as a character, and Tab with 9 does nothing.
    uint16 unicode;
    const char* after;
    // Doubles as the expectation of a change: a row with a sound must also run the change callback
    // once, and a row without one must not run it.
    std::vector<int16> sounds;
    // Editing keys change the text but leave the event as it was. In these rows just the arrows,
    // Return and keypad Enter are consumed.
    bool consumed;
  } cases[] = {
      {"a printable character", "ab", SDLK_c, 'c', "abc", {143}, false},
      {"the last printable, 127", "ab", SDLK_DELETE, 127, "ab\x7f", {143}, false},
      {"a control character", "ab", SDLK_TAB, 9, "ab", {}, false},
      {"above 127", "ab", SDLK_WORLD_0, 0xE9, "ab", {}, false},
      {"Backspace", "ab", SDLK_BACKSPACE, 8, "a", {73}, false},
      {"Backspace on an empty text", "", SDLK_BACKSPACE, 8, "", {}, false},
      {"Ctrl-H", "ab", SDLK_h, 8, "a", {73}, false},
      {"Ctrl-D", "ab", SDLK_d, 4, "a", {73}, false},
      {"Ctrl-U", "abc", SDLK_u, 21, "", {60}, false},
      {"Left", "ab", SDLK_LEFT, 0, "ab", {}, true},
      {"Right", "ab", SDLK_RIGHT, 0, "ab", {}, true},
      {"Return without a callback", "ab", SDLK_RETURN, 13, "ab", {}, true},
      {"keypad Enter", "ab", SDLK_KP_ENTER, 13, "ab", {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    w_text_entry entry("Name", 16, c.before);
    int changes = 0;
    entry.set_value_changed_callback([&](w_text_entry* e) {
      EXPECT_EQ(e, &entry);
      changes++;
    });
    // Made afresh for each row, so the list compared below holds the sounds of this key press
    // alone.
    dialogfx::sound_recorder sounds;
    bool consumed = send(entry, c.key, c.unicode);
    EXPECT_STREQ(entry.get_text(), c.after);
    EXPECT_EQ(sounds.sounds(), c.sounds);
    EXPECT_EQ(consumed, c.consumed);
    EXPECT_EQ(changes, c.sounds.empty() ? 0 : 1) << "each change reports itself";
  }
}

TEST_F(TextEntryTest, ReturnRunsTheEnterCallback)
{
  w_text_entry entry("Name", 16, "ab");
  std::vector<w_text_entry*> entered;
  entry.set_enter_pressed_callback([&](w_text_entry* e) { entered.push_back(e); });
  // Return is consumed here as it is in the table above, where no enter callback is set.
  EXPECT_TRUE(send(entry, SDLK_RETURN, 13));
  // Comparing the whole list checks both that the callback ran exactly once and that it was given
  // this entry.
  EXPECT_EQ(entered, std::vector<w_text_entry*>({&entry}));
  // Other events pass untouched.
  SDL_Event motion = {};
  motion.type = SDL_MOUSEMOTION;
  entry.event(motion);
  EXPECT_EQ(motion.type, SDL_MOUSEMOTION);
}

TEST_F(TextEntryTest, ReturnInAnEntryPressesNoButton)
{
  dialog d;
  w_text_entry* entry = new w_text_entry("Name", 16, "ab");
  d.append_widget(entry);
  d.append_widget(new w_button("OK", close_dialog_accept, &d));
  dialogfx::dialog_driver driver;
  // Had either key reached the OK button, the dialog would have closed with the button's result.
  // SCRIPT_ENDED shows that it was still open when the steps ran out.
  driver.then(dialogfx::key(SDLK_RETURN, KMOD_NONE, 13)).then(dialogfx::key(SDLK_KP_ENTER, KMOD_NONE, 13)).idle();
  EXPECT_EQ(driver.run(d), dialogfx::SCRIPT_ENDED);
  // Typing in a running dialog reaches the entry.
  dialog d2;
  w_text_entry* typed = new w_text_entry("Name", 16, nullptr);
  d2.append_widget(typed);
  dialogfx::dialog_driver driver2;
  // The third argument carries the character, which the entry needs to add text. The key symbol
  // alone would not do.
  driver2.then(dialogfx::key(SDLK_h, KMOD_NONE, 'h')).then(dialogfx::key(SDLK_i, KMOD_NONE, 'i')).idle();
  driver2.run(d2);
  EXPECT_STREQ(typed->get_text(), "hi");
}

TEST_F(TextEntryTest, LayoutPutsTheGapOnTheCentreLine)
{
  w_text_entry entry("Player Name", 32, "x");
  int name_w = width_in(2, "Player Name");
  int space = get_dialog_space(5);
  entry.layout();
  EXPECT_EQ(entry.get_text_x(), name_w + space);
  // The gap between name and text is centred on x = 0. With a name 70 wide and a gap of 16, the
  // rectangle starts at -78, the text column begins 86 further on, at 8, and the whole is 70 + 16
  // + 200 = 286 wide.
  EXPECT_EQ(entry.rect.x, -(space / 2) - name_w);
  EXPECT_EQ(entry.rect.w, name_w + space + 200);
  EXPECT_EQ(entry.get_max_text_width(), 200);

  // Stretched, the text column takes what the name leaves.
  entry.set_full_width();
  entry.rect.x = 10;
  // The entry is given its final place and width by hand, as no dialog lays it out here. With a
  // name of 70 and a gap of 16, a width of 500 leaves 414 for the text.
  entry.capture_layout_information(10, 500);
  EXPECT_EQ(entry.rect.w, 500);
  EXPECT_EQ(entry.get_max_text_width(), 500 - (name_w + space));
}

TEST_F(TextEntryTest, RenamingGrowsAtOnceAndShrinksLater)
{
  const char* short_name = "Ab";
  const char* long_name = "Abcdefgh";
  const int grow = width_in(2, long_name) - width_in(2, short_name);
  // With equal widths the checks below would hold even if renaming moved nothing.
  ASSERT_GT(grow, 0);
  const struct {
    int alignment;
    // Where the shift is -grow, the right edge and the text column stay where they were on the
    // screen, since the text offset grows by the same amount. Left alignment keeps the left edge,
    // so the text moves right. Centred entries split the growth between both sides.
    int x_shift; // of a growing entry
  } cases[] = {
      {WIDGET_ALIGN_NONE, -grow},
      {WIDGET_ALIGN_RIGHT, -grow},
      {WIDGET_ALIGN_CENTER, -(grow / 2)},
      {WIDGET_ALIGN_LEFT, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.alignment);
    w_text_entry entry(short_name, 16, nullptr);
    entry.set_alignment(c.alignment);
    // Renaming adjusts the rectangle of an entry that has been laid out. The last lines of the
    // test show that an unplaced one keeps a width of 0.
    entry.layout();
    const SDL_Rect before = entry.rect;
    const int16 text_x = entry.get_text_x();

    entry.set_name(long_name);
    EXPECT_FALSE(entry.has_pending_geometry());
    EXPECT_EQ(entry.rect.w, before.w + grow);
    EXPECT_EQ(entry.rect.x, before.x + c.x_shift);
    EXPECT_EQ(entry.get_text_x(), text_x + grow);

    // Back to the short name: the rectangle keeps its size until the next rename.
    entry.set_name(short_name);
    // A shrink is held back: the old size stays and the entry reports pending geometry.
    EXPECT_TRUE(entry.has_pending_geometry());
    EXPECT_EQ(entry.rect.w, before.w + grow);
    // The name is the same as before, but the call still applies the waiting shrink, bringing
    // width, position and text offset back to their first values.
    entry.set_name(short_name);
    EXPECT_FALSE(entry.has_pending_geometry());
    EXPECT_EQ(entry.rect.w, before.w);
    EXPECT_EQ(entry.rect.x, before.x);
    EXPECT_EQ(entry.get_text_x(), text_x);
  }
  // Before layout only the name changes.
  w_text_entry unplaced(short_name, 16, nullptr);
  unplaced.set_name(long_name);
  EXPECT_EQ(unplaced.rect.w, 0);
}

TEST_F(TextEntryTest, ALongTextKeepsItsEndInTheColumn)
{
  const std::string text(40, 'm');
  w_text_entry entry("N", 64, text.c_str());
  entry.layout();
  // Layout puts the rectangle left of x = 0, around the centre line, so it is moved onto the
  // surface before drawing.
  entry.rect.x = 20;
  const int tw = width_in(5, text.c_str());
  // The text has to be wider than the 200 pixel column, or there would be nothing to shift.
  ASSERT_GT(tw, 200);
  dialogfx::text_recorder texts;
  entry.draw(dialog_surface);
  const dialogfx::drawn_text* drawn = texts.last(text);
  ASSERT_NE(drawn, nullptr);
  // The text starts left of the column by the excess, so that its end meets the column's right
  // edge. A text 320 wide starts 120 pixels early.
  EXPECT_EQ(drawn->x, 20 + entry.get_text_x() - (tw - 200));
  EXPECT_EQ(drawn->pixel, get_dialog_color(9));
  ASSERT_NE(texts.last("N"), nullptr);
  EXPECT_EQ(texts.last("N")->pixel, get_dialog_color(4));

  // Focused: the cursor follows the last character.
  entry.active = true;
  // Clearing the surface makes sure that the cursor pixel read below comes from the second
  // drawing.
  SDL_FillRect(dialog_surface, nullptr, 0);
  entry.draw(dialog_surface);
  // The pixels are read directly, and SDL asks for a lock around that on surfaces that need one.
  SDL_LockSurface(dialog_surface);
  auto pixel_at = [](int x, int y) {
    // The surface has two bytes per pixel. The pitch counts bytes, so it is halved to step by rows
    // of Uint16.
    return static_cast<Uint16*>(dialog_surface->pixels)[y * dialog_surface->pitch / 2 + x];
  };
  // The column is 200 pixels wide, so its last pixel lies 199 past its start. The cursor is held
  // there although the text is longer than the column.
  int cursor_x = 20 + entry.get_text_x() + 200 - 1;
  EXPECT_EQ(pixel_at(cursor_x, entry.rect.y + entry.rect.h - 1), get_dialog_color(11));
  SDL_UnlockSurface(dialog_surface);
}

TEST_F(TextEntryTest, NumberEntryTakesDigitsOnly)
{
  w_number_entry entry("Port", 4226);
  EXPECT_STREQ(entry.get_text(), "4226");
  EXPECT_EQ(entry.get_number(), 4226);
  // A refused character is consumed, while an accepted digit leaves the event as it was. That is
  // the reverse of what the return value might suggest.
  EXPECT_TRUE(type(entry, 'a'));
  EXPECT_TRUE(type(entry, '-'));
  EXPECT_TRUE(type(entry, ' '));
  EXPECT_FALSE(type(entry, '7'));
  EXPECT_STREQ(entry.get_text(), "42267");
  send(entry, SDLK_BACKSPACE, 8);
  send(entry, SDLK_BACKSPACE, 8);
  EXPECT_STREQ(entry.get_text(), "422");
  std::vector<w_text_entry*> entered;
  entry.set_enter_pressed_callback([&](w_text_entry* e) { entered.push_back(e); });
  EXPECT_TRUE(send(entry, SDLK_RETURN, 13));
  EXPECT_EQ(entered.size(), 1u);

  // A minus sign cannot be typed, but setting a negative number puts one in the text and reading
  // it back keeps the sign.
  entry.set_number(-42);
  EXPECT_STREQ(entry.get_text(), "-42");
  EXPECT_EQ(entry.get_number(), -42);
  // Fifteen digits fit; the number read back is bounded.
  w_number_entry big("Big", 0);
  big.set_text(nullptr);
  for (int i = 0; i < 20; i++)
    type(big, '9');
  EXPECT_EQ(std::string(big.get_text()), std::string(15, '9'));
  // Fifteen nines are far more than 32 bits can hold, so the reading stops at the largest signed
  // 32-bit value instead of wrapping.
  EXPECT_EQ(big.get_number(), 2147483647);
}

// ---- Keys ----

TEST_F(TextEntryTest, KeyBindingTakesTheNextKeyOrMouseButton)
{
  const struct {
    const char* what;
    // Left empty in the rows for handheld buttons. That is how the loop tells them from the rows
    // that send an SDL event.
    std::function<SDL_Event()> event;
    uint32 buttons;
    // Mouse buttons are stored in the same number as keys, as 64 plus the button: button 1 becomes
    // 65 and button 8 becomes 72. Where the binding is given up or still waits, the old key stays.
    int key_after;
    bool still_binding;
  } cases[] = {
      {"a key", [] { return key_press(SDLK_q); }, 0, SDLK_q, false},
      {"Escape keeps the key", [] { return key_press(SDLK_ESCAPE); }, 0, SDLK_a, false},
      {"mouse button 1",
       [] {
         SDL_Event e = {};
         e.type = SDL_MOUSEBUTTONDOWN;
         e.button.button = 1;
         return e;
       },
       0, 65, false},
      {"mouse button 8",
       [] {
         SDL_Event e = {};
         e.type = SDL_MOUSEBUTTONDOWN;
         e.button.button = 8;
         return e;
       },
       0, 72, false},
      {"mouse motion waits on",
       [] {
         SDL_Event e = {};
         e.type = SDL_MOUSEMOTION;
         return e;
       },
       0, SDLK_a, true},
      // A press of a handheld button, which comes as an event of its own.
      {"the X button", nullptr, GP2X_X, SDLK_a, false},
      {"pad down", nullptr, GP2X_DOWN, SDLK_a, false},
      {"SELECT", nullptr, GP2X_SELECT, SDLK_a, false},
      {"START waits on", nullptr, GP2X_START, SDLK_a, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    w_key key("Fire", SDLK_a);
    key.layout();
    key.press(0, 0);
    // Many rows expect binding to be over afterwards, which would hold for nothing if it had never
    // begun.
    ASSERT_TRUE(key.is_binding());
    if (!c.event) {
      EXPECT_EQ(pressfx::press_buttons(env.input(), key, c.buttons).size(), 1u);
      EXPECT_EQ(key.get_key(), c.key_after);
      EXPECT_EQ(key.is_binding(), c.still_binding);
      continue;
    }
    SDL_Event e = c.event();
    // Noted before the call, because the widget rewrites the event. A mouse press also comes out
    // as a Down key, so the type afterwards no longer tells what went in.
    const bool was_key = e.type == SDL_KEYDOWN || e.type == SDL_MOUSEBUTTONDOWN;
    key.event(e);
    EXPECT_EQ(key.get_key(), c.key_after);
    EXPECT_EQ(key.is_binding(), c.still_binding);
    if (was_key) {
      // The dialog then moves the focus on.
      EXPECT_EQ(e.type, SDL_KEYDOWN);
      EXPECT_EQ(e.key.keysym.sym, SDLK_DOWN);
    }
    if (c.still_binding && c.buttons == 0) {
      EXPECT_EQ(e.type, SDL_NOEVENT) << "the pointer does not move the focus while waiting";
    }
  }
}

TEST_F(TextEntryTest, KeyWidgetIdleIgnoresEventsAndDisabledDoesNotBind)
{
  w_key key("Fire", SDLK_a);
  SDL_Event e = key_press(SDLK_q);
  key.event(e);
  EXPECT_EQ(key.get_key(), SDLK_a);
  // An idle widget neither takes the key nor turns it into Down, as it does while binding.
  EXPECT_EQ(e.key.keysym.sym, SDLK_q);
  key.set_enabled(false);
  key.press(0, 0);
  EXPECT_FALSE(key.is_binding());
}

TEST_F(TextEntryTest, KeyNamesAndDrawing)
{
  const struct {
    int code;
    const char* name;
  } names[] = {{65, "Left Mouse"},     {66, "Middle Mouse"},   {67, "Right Mouse"},    {68, "Mouse Button 4"},
               {69, "Mouse Button 5"}, {70, "Mouse Button 6"}, {71, "Mouse Button 7"}, {72, "Mouse Button 8"},
               {SDLK_q, "q"},          {SDLK_SPACE, "space"},  {64, "@"}};
  // SDL has no key symbols for capital letters, which leaves 65 to 72 free for the mouse buttons.
  // The row for 64 shows that the number just below them is still named as a key.
  for (const auto& n : names)
    EXPECT_STREQ(w_key::key_name(n.code), n.name) << n.code;

  w_key key("Fire", 65);
  key.layout();
  const int name_w = width_in(2, "Fire");
  EXPECT_EQ(key.rect.x, -(get_dialog_space(5) / 2) - name_w);
  // The width makes room for the waiting prompt and not for the present key name, so starting to
  // bind does not need a new layout.
  EXPECT_EQ(key.rect.w, name_w + get_dialog_space(5) + width_in(2, "waiting for new key"));
  key.rect.x = 30;
  dialogfx::text_recorder texts;
  key.draw(dialog_surface);
  ASSERT_NE(texts.last("Left Mouse"), nullptr);
  EXPECT_EQ(texts.last("Left Mouse")->x, 30 + name_w + get_dialog_space(5));
  EXPECT_EQ(texts.last("Left Mouse")->pixel, get_dialog_color(6));
  key.press(0, 0);
  // Without this the old key name, recorded by the first drawing, would still be found and the
  // last check would fail.
  texts.clear();
  key.draw(dialog_surface);
  ASSERT_NE(texts.last("waiting for new key"), nullptr);
  EXPECT_EQ(texts.last("waiting for new key")->pixel, get_dialog_color(7));
  EXPECT_EQ(texts.last("Left Mouse"), nullptr);
}

TEST_F(TextEntryTest, BindingInADialogMovesTheFocusOnAndEscapeKeepsItOpen)
{
  dialog d;
  w_key* fire = new w_key("Fire", SDLK_a);
  w_key* jump = new w_key("Jump", SDLK_b);
  d.append_widget(fire);
  d.append_widget(jump);
  dialogfx::dialog_driver driver;
  // Starts at a value the check does not accept, so a step that never ran would show up.
  int focus_after_bind = -2;
  // Return starts binding the first widget, and z binds it and moves the focus to index 1. The
  // second Return starts binding there, and Escape ends just that binding. The dialog must
  // therefore still be open when the steps run out.
  driver.then(dialogfx::key(SDLK_RETURN, KMOD_NONE, 13))
      .then(dialogfx::key(SDLK_z, KMOD_NONE, 'z'))
      .then([&](dialog& dd) { focus_after_bind = dialogfx::focused_index(dd); })
      .then(dialogfx::key(SDLK_RETURN, KMOD_NONE, 13))
      .then(dialogfx::key(SDLK_ESCAPE))
      .idle();
  EXPECT_EQ(driver.run(d), dialogfx::SCRIPT_ENDED);
  EXPECT_EQ(fire->get_key(), SDLK_z);
  EXPECT_EQ(focus_after_bind, 1);
  EXPECT_EQ(jump->get_key(), SDLK_b);
  EXPECT_FALSE(jump->is_binding());
}

} // namespace
