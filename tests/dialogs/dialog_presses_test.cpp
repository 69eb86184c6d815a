// Buttons and arrow keys held as a person holds them in running dialogs:
// one press is one step, a held one repeats after a delay, and what is held
// as a dialog opens or as the dialog above it ends waits for its release.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "dialog_driver.h"
#include "gp2x_buttons.h"
#include "held_buttons.h"
#include "sdl_dialogs.h"
#include "sdl_widgets.h"
#include "fake_machine_clock.h"

namespace {

// The result of a dialog the test closed once the script was over.
const int CLOSED_BY_TEST = 55;
// How long the dialogs go on after the script, for late steps to show.
const uint32 AFTER_SCRIPT_MS = 300;

// Moves on at every read, so that waits end, and by a pass's length at
// every pass of the dialogs (below).
uint32 clock_now = 0;
uint32 moving_clock() { return ++clock_now; }

struct key_of_button {
  uint32 bit;
  SDLKey key;
};
const key_of_button pad_keys[] = {{GP2X_UP, SDLK_UP}, {GP2X_DOWN, SDLK_DOWN}, {GP2X_LEFT, SDLK_LEFT},
                                  {GP2X_RIGHT, SDLK_RIGHT}};

class DialogPresses : public testing::TestWithParam<heldfx::button_path> {
protected:
  void SetUp() override
  {
    install_function_clock(moving_clock);
    held.set_path(GetParam());
    set_input_source(&held);
  }

  bool on_keyboard() const { return GetParam() == heldfx::KEYBOARD_PATH; }

  // Runs the dialog while the script plays and a while after it, then
  // closes whatever dialog is open with CLOSED_BY_TEST; each_pass sees the
  // dialog pumping and the milliseconds since the script began. Every pass
  // takes about the 10 ms of the program's loop. On the keyboard path an
  // arrow going down comes as its key event too, as the window system gives
  // it (once: SDL's own key repeat is off).
  typedef std::function<void(dialog&, uint32)> pass_look;
  int run(dialog& d, uint32 script_ms, const pass_look& each_pass = nullptr)
  {
    uint32 before = held.word_now();
    const uint32 start = clock_now;
    dialogfx::dialog_driver driver;
    std::function<void(dialog&)> pass;
    pass = [&](dialog& running) {
      clock_now += 9;
      const uint32 word = held.word_now();
      if (on_keyboard())
        for (const key_of_button& k : pad_keys)
          if ((word & k.bit) && !(before & k.bit))
            dialogfx::push_key(k.key);
      before = word;
      const uint32 elapsed = clock_now - start;
      if (each_pass)
        each_pass(running, elapsed);
      if (elapsed >= script_ms + AFTER_SCRIPT_MS)
        running.close_with(CLOSED_BY_TEST);
      else
        driver.then(pass);
    };
    driver.then(pass);
    return driver.run(d);
  }
  // The script of steps, and its length.
  uint32 script(const std::vector<heldfx::held_step>& steps)
  {
    held.clear();
    uint32 length = 0;
    for (const heldfx::held_step& s : steps) {
      held.hold(s.word, s.milliseconds);
      length += s.milliseconds;
    }
    return length;
  }

  dialogfx::dialog_environment env;
  heldfx::HeldButtons held{[] { return clock_now; }};
};

INSTANTIATE_TEST_SUITE_P(BothButtonPaths, DialogPresses, testing::ValuesIn(heldfx::button_paths()),
                         [](const testing::TestParamInfo<heldfx::button_path>& info) {
                           return std::string(heldfx::path_name(info.param));
                         });

// A dialog of buttons that count their presses.
struct button_column {
  explicit button_column(dialog& d, int count = 6)
  {
    for (int i = 0; i < count; ++i)
      d.append_widget(new w_button("Button", [this](void*) { ++presses; }, nullptr));
  }
  int presses = 0;
};

const uint32 TAP = heldfx::TAP_MS, GAP = heldfx::TAP_GAP_MS;

// The focus moves once for a press up to the repeat's delay (400 ms), then
// again every 150 ms: 0, 400, 550 and 700 ms into an 800 ms hold.
TEST_P(DialogPresses, OnePressMovesTheFocusOneStepAndAHeldOneRepeats)
{
  const struct {
    uint32 milliseconds;
    int fewest, most;
  } holds[] = {{80, 1, 1}, {300, 1, 1}, {500, 2, 2}, {800, 3, 4}};
  for (const auto& h : holds) {
    SCOPED_TRACE(h.milliseconds);
    dialog d;
    button_column buttons(d);
    const uint32 length = script({{0, 100}, {GP2X_DOWN, h.milliseconds}});
    int focused = -1;
    EXPECT_EQ(run(d, length, [&](dialog& running, uint32) { focused = dialogfx::focused_index(running); }),
              CLOSED_BY_TEST);
    EXPECT_GE(focused, h.fewest);
    EXPECT_LE(focused, h.most);
    EXPECT_EQ(buttons.presses, 0);
  }
}

// A selector steps once a press, and so does a list; alone in their
// dialogs they keep the focus.
TEST_P(DialogPresses, ASelectorAndAListStepOnceAPress)
{
  {
    SCOPED_TRACE("selector");
    static const char* const labels[] = {"One", "Two", "Three", "Four", "Five", nullptr};
    dialog d;
    w_select* selector = new w_select("Count", 0, labels);
    d.append_widget(selector);
    const uint32 length = script({{0, 100}, {GP2X_RIGHT, TAP}, {0, GAP}, {GP2X_RIGHT, TAP}, {0, GAP},
                                  {GP2X_RIGHT, TAP}, {0, GAP}, {GP2X_LEFT, TAP}, {0, GAP}});
    std::vector<size_t> seen;
    run(d, length, [&](dialog&, uint32) {
      if (seen.empty() || seen.back() != selector->get_selection())
        seen.push_back(selector->get_selection());
    });
    EXPECT_EQ(seen, (std::vector<size_t>{0, 1, 2, 3, 2}));
  }
  {
    SCOPED_TRACE("list");
    const std::vector<std::string> names = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"};
    dialog d;
    w_string_list* list = new w_string_list(names, &d, 0);
    d.append_widget(list);
    const uint32 length = script({{0, 100}, {GP2X_DOWN, TAP}, {0, GAP}, {GP2X_DOWN, TAP}, {0, GAP},
                                  {GP2X_DOWN, TAP}, {0, GAP}, {GP2X_UP, 500}});
    EXPECT_EQ(run(d, length), CLOSED_BY_TEST);
    EXPECT_EQ(list->get_selection(), 1u) << "down three times, then up twice in 500 ms";
  }
}

// What is held as the dialog opens (the X or START that opened it, an
// arrow key still down) acts only after it has been let go.
TEST_P(DialogPresses, WhatIsHeldAsTheDialogOpensActsOnlyAfterItsRelease)
{
  dialog d;
  button_column buttons(d);
  if (on_keyboard()) {
    const uint32 length = script({{GP2X_DOWN, 800}, {0, 100}, {GP2X_DOWN, TAP}, {0, GAP}});
    std::vector<int> focus_while_held, focus_after;
    run(d, length, [&](dialog& running, uint32 elapsed) {
      (elapsed < 800 ? focus_while_held : focus_after).push_back(dialogfx::focused_index(running));
    });
    EXPECT_EQ(std::count(focus_while_held.begin(), focus_while_held.end(), 0), int(focus_while_held.size()));
    ASSERT_FALSE(focus_after.empty());
    EXPECT_EQ(focus_after.back(), 1) << "the tap after the release";
  } else {
    const uint32 length = script({{GP2X_X | GP2X_START, 800}, {0, 100}, {GP2X_X, TAP}, {0, GAP}});
    EXPECT_EQ(run(d, length), CLOSED_BY_TEST) << "START did not cancel";
    EXPECT_EQ(buttons.presses, 1) << "only the X pressed after the release";
  }
}

// The handheld alone: the popup's choices opened by X do not take that X,
// and the button that ends them does not act in the popup's dialog.
class HandheldDialogPresses : public DialogPresses {};
INSTANTIATE_TEST_SUITE_P(Handheld, HandheldDialogPresses, testing::Values(heldfx::HANDHELD_PATH),
                         [](const testing::TestParamInfo<heldfx::button_path>& info) {
                           return std::string(heldfx::path_name(info.param));
                         });

TEST_P(HandheldDialogPresses, APopupsChoicesAndItsDialogEachWaitForTheButtonThatOpenedOrEndedTheOther)
{
  const struct {
    const char* what;
    std::vector<heldfx::held_step> script;
    int selection;
  } cases[] = {
      // X held opens the choices and chooses nothing there; DOWN moves to
      // the second; START ends the choices (which keep the move) and not
      // the popup's dialog.
      {"X held, then START", {{0, 100}, {GP2X_X, 600}, {0, 100}, {GP2X_DOWN, TAP}, {0, GAP}, {GP2X_START, 600}}, 1},
      // X chooses the third; held on, it does not open them again.
      {"X chooses", {{0, 100}, {GP2X_X, TAP}, {0, GAP}, {GP2X_DOWN, TAP}, {0, GAP}, {GP2X_DOWN, TAP}, {0, GAP},
                     {GP2X_X, 800}},
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dialog d;
    w_select_popup* popup = new w_select_popup("Colour");
    popup->set_labels({"Red", "Green", "Blue"});
    popup->set_selection(0);
    d.append_widget(popup);
    const uint32 length = script(c.script);
    int opens = 0;
    dialog* last = &d;
    EXPECT_EQ(run(d, length,
                  [&](dialog& running, uint32) {
                    if (&running != &d && last == &d)
                      ++opens;
                    last = &running;
                  }),
              CLOSED_BY_TEST);
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(popup->get_selection(), c.selection);
  }
}

} // namespace
