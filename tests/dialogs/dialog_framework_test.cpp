// The dialog framework: layout, focus, the modal loop and its results,
// nesting, and the widget base's setters, driven headless.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "dialog_driver.h"
#include "gp2x_buttons.h"
#include "images_writer.h"
#include "main_loop.h"
#include "resource_fork_writer.h"
#include "resource_manager.h"
#include "sdl_dialogs.h"
#include "sdl_fonts.h"
#include "sdl_widgets.h"
#include "wad_fixtures.h"
#include "wad_writer.h"

namespace {

// A plain widget of a given size, placed by the base (or at a fixed x),
// that counts what reaches it.
class box : public widget {
public:
  // The size goes straight into the base's rect, so the layout tests can predict each row from the
  // numbers given here.
  box(uint16 w, uint16 h, bool focusable = true) : focusable(focusable)
  {
    rect.w = w;
    rect.h = h;
  }
  // The base lays the widget out first, and then a fixed x replaces the one it chose. The base's
  // height is returned unchanged, so a fixed x has no effect on how rows stack.
  int16 layout() override
  {
    const int16 height = widget::layout();
    if (fixed_x)
      rect.x = x;
    return height;
  }
  void draw(SDL_Surface*) const override { ++draws; }
  // Both the box's own flag and the base's enabled state must hold, so set_enabled(false) takes a
  // focusable box out of the focus order.
  bool accepts_focus() const override { return focusable && enabled; }
  void press(int px, int py) override { presses.push_back({px, py}); }
  void pointer_move(int px, int py) override { moves.push_back({px, py}); }
  // The type is recorded before it may be changed, so a consumed key still shows as SDL_KEYDOWN in
  // events. The event comes by reference: turning it into SDL_NOEVENT is what keeps the dialog
  // from acting on the key afterwards.
  void event(SDL_Event& e) override
  {
    events.push_back(e.type);
    if (e.type == SDL_KEYDOWN && e.key.keysym.sym == consumes)
      e.type = SDL_NOEVENT;
  }
  // The position counts from the dialog's centre line, not from its left edge. With content 80
  // wide, the line is at 6 + 40 = 46, so place_at(10) ends up at x = 56.
  void place_at(int16 at)
  {
    fixed_x = true;
    x = at;
  }

  bool focusable;
  bool fixed_x = false;
  int16 x = 0;
  // The one key whose press event() swallows. The default is a key that no test here pushes, so a
  // box lets everything through unless told otherwise.
  SDLKey consumes = SDLK_UNKNOWN;
  // Mutable because draw() is const and still has to count.
  mutable int draws = 0;
  std::vector<std::pair<int, int>> presses, moves;
  std::vector<uint8> events;
};

// Default theme: frame spaces 6 on every side.
const int FRAME = 6;

// GoogleTest builds a new fixture for each TEST_F, so every such test starts with its own
// environment. The quit test below uses plain TEST, and its child process builds an environment
// itself.
class DialogFramework : public testing::Test {
protected:
  dialogfx::dialog_environment env;
};

// ---- Layout ----

TEST_F(DialogFramework, LayoutStacksRowsCentresThemAndSizesTheDialog)
{
  // A widget's rectangle relative to the dialog's corner, frame included: the first row starts at
  // 6, not 0.
  struct placed {
    int16 x, y;
    uint16 w, h;
  };
  // The expected rectangles are in the order in which build appends the widgets, since they are
  // compared by index.
  struct layout_case {
    const char* name;
    std::function<void(dialog&)> build;
    uint16 dialog_w, dialog_h;
    std::vector<placed> expected;
  };
  const layout_case cases[] = {
      {"two rows centred",
       [](dialog& d) {
         // The wider row sets the content width. The 40-pixel box is centred in it at 6 + (100 -
         // 40) / 2 = 36 and starts below the first at 6 + 10 = 16.
         d.append_widget(new box(100, 10));
         d.append_widget(new box(40, 20));
       },
       100 + 2 * FRAME, 6 + 30 + 6, {{6, 6, 100, 10}, {36, 16, 40, 20}}},
      {"tabs run in parallel columns; a widget on every tab starts below the longer",
       [](dialog& d) {
         // Tab 1 ends at 6 + 10 + 10 = 26 and tab 2 at 6 + 30 = 36. The last box belongs to every
         // tab, so it starts at the larger, 36.
         d.append_widget_on_tab(new box(20, 10), 1);
         d.append_widget_on_tab(new box(20, 10), 1);
         d.append_widget_on_tab(new box(20, 30), 2);
         d.append_widget(new box(20, 5));
       },
       20 + 2 * FRAME, 6 + 30 + 5 + 6, {{6, 6, 20, 10}, {6, 16, 20, 10}, {6, 6, 20, 30}, {6, 36, 20, 5}}},
      {"left-heavy content stays centred on the line",
       [](dialog& d) {
         // This box reaches 100 pixels left of the centre line and nothing reaches as far right.
         // The width is still twice the longer side, 200, which keeps the line in the middle: the
         // second box sits at 6 + 100 - 5 = 101.
         box* b = new box(20, 10);
         b->place_at(-100);
         d.append_widget(b);
         d.append_widget(new box(10, 10));
       },
       200 + 2 * FRAME, 6 + 20 + 6, {{6, 6, 20, 10}, {6 + 95, 16, 10, 10}}},
      {"a widget with a label shares its row, bottoms aligned",
       [](dialog& d) {
         // The label covers -40 to -10 and the value 10 to 40, so the content is 80 wide. The
         // taller label makes the row 12 high; the value, 8 high, drops by 4 to y = 10 to align
         // the bottoms. The next row starts at 6 + 12 = 18.
         box* label = new box(30, 12);
         label->place_at(-40);
         box* value = new box(30, 8);
         value->place_at(10);
         value->set_label_widget(label);
         d.append_widget(label);
         d.append_widget(value);
         d.append_widget(new box(10, 4));
       },
       80 + 2 * FRAME, 6 + 12 + 4 + 6, {{6, 6, 30, 12}, {56, 10, 30, 8}, {41, 18, 10, 4}}},
      {"alignments and full width with a width reduction",
       [](dialog& d) {
         // This box fixes the content width at 200 for the rows below. A 20-pixel box then starts
         // at 6 on the left, 6 + 90 = 96 in the centre and 6 + 180 = 186 on the right. The
         // full-width box gives up its neighbour's 30 pixels and becomes 170 wide, although the
         // two are on different rows here.
         d.append_widget(new box(200, 2));
         box* left = new box(20, 2);
         left->set_alignment(WIDGET_ALIGN_LEFT);
         box* centre = new box(20, 2);
         centre->set_alignment(WIDGET_ALIGN_CENTER);
         box* right = new box(20, 2);
         right->set_alignment(WIDGET_ALIGN_RIGHT);
         box* neighbour = new box(30, 2);
         box* full = new box(20, 2);
         full->set_alignment(WIDGET_ALIGN_LEFT);
         full->set_full_width();
         full->reduce_width_by(*neighbour);
         d.append_widget(left);
         d.append_widget(centre);
         d.append_widget(right);
         d.append_widget(neighbour);
         d.append_widget(full);
       },
       200 + 2 * FRAME, 6 + 12 + 6,
       {{6, 6, 200, 2}, {6, 8, 20, 2}, {96, 10, 20, 2}, {186, 12, 20, 2}, {91, 14, 30, 2}, {6, 16, 170, 2}}},
  };
  for (const layout_case& c : cases) {
    SCOPED_TRACE(c.name);
    dialog d;
    c.build(d);
    dialogfx::dialog_driver driver;
    // The checks run inside the first pass because the dialog gets its size and position when it
    // is started, not when the widgets are appended.
    driver.then([&](dialog& running) {
      EXPECT_EQ(running.rect.w, c.dialog_w);
      EXPECT_EQ(running.rect.h, c.dialog_h);
      // The dialog is centred on the 640 by 480 screen. The first case is 112 by 42, which puts it
      // at (264, 219).
      EXPECT_EQ(running.rect.x, (640 - c.dialog_w) / 2);
      EXPECT_EQ(running.rect.y, (480 - c.dialog_h) / 2);
      const std::vector<widget*>& ws = running.get_widgets();
      ASSERT_EQ(ws.size(), c.expected.size());
      for (size_t i = 0; i < ws.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ws[i]->rect.x, c.expected[i].x);
        EXPECT_EQ(ws[i]->rect.y, c.expected[i].y);
        EXPECT_EQ(ws[i]->rect.w, c.expected[i].w);
        EXPECT_EQ(ws[i]->rect.h, c.expected[i].h);
      }
      running.close_with(0);
    });
    // The value given to close_with() comes back as the result of the run.
    EXPECT_EQ(driver.run(d), 0);
  }
}

TEST_F(DialogFramework, ButtonsShareARowFiftyPixelsEitherSideOfTheCentre)
{
  dialog d;
  w_left_button* left = new w_left_button("ACCEPT", nullptr, nullptr);
  w_right_button* right = new w_right_button("CANCEL", nullptr, nullptr);
  w_static_text* text = new w_static_text("below", 4, 8);
  d.append_widget(left);
  d.append_widget(right);
  d.append_widget(text);
  dialogfx::dialog_driver driver;
  driver.then([&](dialog& running) {
    // Widget positions are relative to the dialog, so half its width is the centre line and the
    // dialog's own screen position is not added.
    const int centre = running.rect.w / 2;
    EXPECT_EQ(left->rect.y, right->rect.y);
    EXPECT_EQ(left->rect.x + left->rect.w / 2, centre - 50);
    EXPECT_EQ(right->rect.x + right->rect.w / 2, centre + 50);
    // The two buttons count as one row in the stack: the text follows directly under them, not one
    // button height further down.
    EXPECT_EQ(text->rect.y, right->rect.y + right->rect.h);
    EXPECT_EQ(left->rect.h, 14) << "the theme's button height";
    running.close_with(0);
  });
  driver.run(d);
}

// ---- Focus ----

TEST_F(DialogFramework, FocusMovesByKeysAndButtonsSkippingWhatCannotTakeIt)
{
  // Widgets: 0 focusable, 1 static (never), 2 focusable, 3 disabled, 4 on
  // another tab, 5 focusable.
  struct focus_case {
    // focused_after needs one entry per step, as the loop below looks at the focus once after
    // each.
    const char* name;
    std::vector<dialogfx::step> steps;
    std::vector<int> focused_after; // after each step
  };
  // Only 0, 2 and 5 can take the focus. Going forward from 0 gives 2, 5, then 0 again and 2; going
  // back gives 5, 2, 0 and 5.
  const focus_case cases[] = {
      {"down, right and tab go forward and wrap",
       {dialogfx::key(SDLK_DOWN), dialogfx::key(SDLK_RIGHT), dialogfx::key(SDLK_TAB), dialogfx::key(SDLK_DOWN)},
       {2, 5, 0, 2}},
      {"up, left and shift-tab go back and wrap",
       {dialogfx::key(SDLK_UP), dialogfx::key(SDLK_LEFT), dialogfx::key(SDLK_TAB, KMOD_LSHIFT),
        dialogfx::key(SDLK_TAB, KMOD_RSHIFT)},
       {5, 2, 0, 5}},
  };
  for (const focus_case& c : cases) {
    SCOPED_TRACE(c.name);
    dialog d;
    d.append_widget(new box(10, 10));
    d.append_widget(new w_static_text("static", 4, 8));
    d.append_widget(new box(10, 10));
    box* disabled = new box(10, 10);
    disabled->set_enabled(false);
    d.append_widget(disabled);
    d.append_widget_on_tab(new box(10, 10), 3);
    d.append_widget(new box(10, 10));
    std::vector<int> seen;
    dialogfx::dialog_driver driver;
    // This look at the start state is not stored in seen, which holds only what follows a step.
    driver.then([&](dialog& running) { EXPECT_EQ(dialogfx::focused_index(running), 0) << "the first that can"; });
    for (size_t i = 0; i < c.steps.size(); ++i) {
      // Each step takes two passes, one to push the event and one to read its effect.
      driver.then(c.steps[i]);
      // The step's event was handled in its pass: look at the next.
      driver.then([&seen](dialog& running) { seen.push_back(dialogfx::focused_index(running)); });
    }
    driver.then(dialogfx::close_with(0));
    driver.run(d);
    EXPECT_EQ(seen, c.focused_after);
  }
}

TEST_F(DialogFramework, APadPressMovesTheFocusOnceAndTakesThePlaceOfAKeyPolledInItsPass)
{
  dialog d;
  for (int i = 0; i < 4; ++i)
    d.append_widget(new box(10, 10));
  std::vector<int> seen;
  auto look = [&seen](dialog& running) { seen.push_back(dialogfx::focused_index(running)); };
  dialogfx::dialog_driver driver;
  // The Escape polled in the pass of the press never arrives; the passes
  // after it, the button still held, move nothing.
  driver.then([this](dialog&) {
          // The press and the Escape are offered in the same pass, so that they compete. If both
          // took effect, the dialog would close before the first look.
          env.input().hold_buttons(GP2X_DOWN);
          dialogfx::push_key(SDLK_ESCAPE);
        })
      .then(look)
      .then(look)
      .then([&](dialog& running) {
        // The button goes up before another one is held, so the later UP starts from a state with
        // nothing pressed.
        env.input().hold_buttons(0);
        look(running);
      })
      .then(look)
      .then([this](dialog&) { env.input().hold_buttons(GP2X_UP); })
      .then(look)
      .then([&](dialog& running) {
        env.input().hold_buttons(0);
        look(running);
      })
      .then(dialogfx::close_with(0));
  // Escape would have ended the run with -1, so 0 shows that the key polled along with the press
  // was dropped.
  EXPECT_EQ(driver.run(d), 0);
  // The first four looks see one move down, however long the button is held or after it is
  // released. The last two see one move up, also only once although UP stays held into the second.
  EXPECT_EQ(seen, (std::vector<int>{1, 1, 1, 1, 0, 0}));
}

TEST_F(DialogFramework, TheOnlyFocusableWidgetKeepsTheFocusAndIsNotRedrawn)
{
  dialog d;
  box* only = new box(10, 10);
  d.append_widget(only);
  d.append_widget(new w_spacer(8));
  int draws_before = 0;
  dialogfx::dialog_driver driver;
  // The opening draw has already happened when the first pass runs, so the count taken here can
  // only grow through the two key presses. Both look for another focusable widget and come back to
  // the same one, as the spacer takes no focus.
  driver.then([&](dialog&) { draws_before = only->draws; })
      .then(dialogfx::key(SDLK_DOWN))
      .then(dialogfx::key(SDLK_UP))
      .then([&](dialog& running) {
        EXPECT_EQ(dialogfx::focused_index(running), 0);
        EXPECT_EQ(only->draws, draws_before);
        running.close_with(0);
      });
  driver.run(d);
}

TEST_F(DialogFramework, DisablingWidgetsMovesTheFocusOrOnlyMarksThemDirty)
{
  dialog d;
  box* first = new box(10, 10);
  box* second = new box(10, 10);
  d.append_widget(first);
  d.append_widget(second);
  dialogfx::dialog_driver driver;
  driver.then([&](dialog& running) {
    // This also relies on the opening draw having cleared the dirty mark.
    second->set_enabled(true);
    EXPECT_FALSE(second->dirty) << "the same value changes nothing";
    second->set_enabled(false);
    EXPECT_TRUE(second->dirty);
    EXPECT_EQ(dialogfx::focused_index(running), 0) << "an unfocused widget only gets dirty";
    // The second box must be able to take the focus again before the first is disabled; otherwise
    // the focus would go straight to -1 and the move would not be seen.
    second->set_enabled(true);
    first->set_enabled(false);
    EXPECT_EQ(dialogfx::focused_index(running), 1) << "the focus moves on";
    EXPECT_FALSE(first->active);
    second->set_enabled(false);
    EXPECT_EQ(dialogfx::focused_index(running), -1) << "no widget left to take it";
    running.close_with(0);
  });
  driver.run(d);
}

// ---- Input and results ----

TEST_F(DialogFramework, TheLoopEndsByButtonsKeysAndTheHandheldWithTheirResultsAndSounds)
{
  // The act gets the environment and the dialog as arguments because the dialog is made anew for
  // each case, after this table.
  struct ending {
    const char* name;
    std::function<void(dialogfx::dialog_environment&, dialog&)> act;
    int result;
    int16 end_sound;
  };
  const ending cases[] = {
      {"Escape cancels", [](dialogfx::dialog_environment&, dialog&) { dialogfx::push_key(SDLK_ESCAPE); }, -1, 178},
      {"Return presses the focused OK", [](dialogfx::dialog_environment&, dialog&) { dialogfx::push_key(SDLK_RETURN); },
       0, 16},
      {"the handheld's X presses it",
       [](dialogfx::dialog_environment& e, dialog&) { e.input().hold_buttons(GP2X_X); }, 0, 16},
      {"the handheld's L presses it",
       [](dialogfx::dialog_environment& e, dialog&) { e.input().hold_buttons(GP2X_L); }, 0, 16},
      {"START cancels on the event of its own press",
       [](dialogfx::dialog_environment& e, dialog&) {
         // Unlike X and L above, which are only held, START comes with a joystick event in the
         // same pass.
         e.input().hold_buttons(GP2X_START);
         SDL_Event j = SDL_Event();
         j.type = SDL_JOYBUTTONDOWN;
         dialogfx::push_event(j);
       },
       -1, 178},
      {"a click on the cancel button",
       [](dialogfx::dialog_environment&, dialog& d) {
         // The button is found by the identifier set in the loop below. Its position is relative
         // to the dialog, so it is turned into screen coordinates for the mouse event.
         widget* cancel = d.widget_by_id(2);
         dialogfx::push_mouse_down(dialogfx::screen_x_of(d, *cancel), dialogfx::screen_y_of(d, *cancel));
       },
       -1, 178},
      {"any code closing it", [](dialogfx::dialog_environment&, dialog& d) { d.close_with(7); }, 7, 178},
  };
  for (const ending& c : cases) {
    SCOPED_TRACE(c.name);
    dialog d;
    w_button* ok = new w_button("OK", close_dialog_accept, &d);
    ok->identifier = 1;
    w_button* cancel = new w_button("CANCEL", close_dialog_reject, &d);
    cancel->identifier = 2;
    d.append_widget(ok);
    d.append_widget(cancel);
    dialogfx::sound_recorder sounds;
    dialogfx::dialog_driver driver;
    driver.then([&](dialog& running) { c.act(env, running); });
    EXPECT_EQ(driver.run(d), c.result);
    // The environment is shared by all the cases, so a button left held would still be down when
    // the next dialog opens.
    env.input().hold_buttons(0);
    EXPECT_EQ(driver.passes(), 1);
    // The first sound, 16, belongs to the opening. The second depends on the result: 16 for 0 and
    // 178 for the others, so closing with 7 gives 16 and then 178.
    EXPECT_EQ(sounds.sounds(), (std::vector<int16>{16, c.end_sound}));
    EXPECT_EQ(top_dialog, nullptr);
    EXPECT_FALSE(d.is_done()) << "ready to run again";
  }
}

TEST_F(DialogFramework, TheFocusedWidgetSeesEventsFirstAndMayConsumeThem)
{
  dialog d;
  box* b = new box(10, 10);
  // The box is appended first and so has the focus; that is how it gets the Escape before the
  // dialog does.
  b->consumes = SDLK_ESCAPE;
  d.append_widget(b);
  d.append_widget(new w_button("OK", close_dialog_accept, &d));
  dialogfx::dialog_driver driver;
  driver.then(dialogfx::key(SDLK_ESCAPE))
      .then([&](dialog& running) {
        EXPECT_FALSE(running.is_done()) << "the consumed Escape keeps it open";
        ASSERT_FALSE(b->events.empty());
        EXPECT_EQ(b->events.back(), SDL_KEYDOWN);
        // Alt+Return switches the screen mode (twice here, back to the
        // window) and never reaches the widget.
        dialogfx::push_key(SDLK_RETURN, KMOD_LALT);
        dialogfx::push_key(SDLK_RETURN, KMOD_RMETA);
      })
      .then([&](dialog& running) {
        // The count is still 1, from the Escape of the first pass: neither of the two Returns was
        // passed on, and neither pressed the box.
        EXPECT_EQ(b->events.size(), 1u);
        EXPECT_TRUE(b->presses.empty());
        EXPECT_FALSE(running.is_done());
        // The handheld's buttons act even on an event the widget consumed.
        env.input().hold_buttons(GP2X_DOWN);
        dialogfx::push_key(SDLK_ESCAPE);
      })
      .then([&](dialog& running) {
        env.input().hold_buttons(0);
        // The focus moved in the same pass in which the box swallowed the Escape.
        EXPECT_EQ(dialogfx::focused_index(running), 1);
        running.close_with(0);
      });
  // A result of 0 also shows that the second Escape did not cancel the dialog.
  EXPECT_EQ(driver.run(d), 0);
}

TEST_F(DialogFramework, ThePointerFocusesWhatItCrossesAndClicksReachAnyWidget)
{
  dialog d;
  box* focusable = new box(40, 20);
  box* inert = new box(40, 20, false);
  d.append_widget(focusable);
  d.append_widget(inert);
  d.append_widget(new box(40, 20));
  dialogfx::dialog_driver driver;
  driver.then([&](dialog& running) {
          // The three events are queued in this order and handled after the lambda returns. The
          // key moves the focus from 0 to 2, past the inert box, so the motion that follows could
          // only change it by focusing what it crosses.
          dialogfx::push_key(SDLK_DOWN);
          // Over the inert widget: the focus stays, the move reaches it.
          dialogfx::push_mouse_motion(running.rect.x + inert->rect.x + 3, running.rect.y + inert->rect.y + 4);
          dialogfx::push_mouse_down(running.rect.x + inert->rect.x + 5, running.rect.y + inert->rect.y + 6);
        })
      .then([&](dialog& running) {
        EXPECT_EQ(dialogfx::focused_index(running), 2);
        // The widget gets the position relative to itself: the dialog's and the widget's offsets
        // are taken off, leaving the 3 and 4 that were added above.
        EXPECT_EQ(inert->moves, (std::vector<std::pair<int, int>>{{3, 4}})) << "moved over, not focused";
        EXPECT_EQ(inert->presses, (std::vector<std::pair<int, int>>{{5, 6}}));
        dialogfx::push_mouse_motion(running.rect.x + focusable->rect.x + 1, running.rect.y + focusable->rect.y + 2);
        // The right and bottom edges lie outside.
        dialogfx::push_mouse_down(running.rect.x + focusable->rect.x + 40, running.rect.y + focusable->rect.y + 2);
      })
      .then([&](dialog& running) {
        EXPECT_EQ(dialogfx::focused_index(running), 0);
        EXPECT_EQ(focusable->moves, (std::vector<std::pair<int, int>>{{1, 2}}));
        // The box is 40 wide, so offsets 0 to 39 are inside it and the click at 40 missed.
        EXPECT_TRUE(focusable->presses.empty());
        EXPECT_EQ(inert->presses.size(), 1u);
        // One pixel in from the corner is still in the 6-pixel frame, where there is no widget.
        EXPECT_EQ(running.widget_index_at(running.rect.x + 1, running.rect.y + 1), -1);
        running.close_with(0);
      });
  driver.run(d);
}

TEST_F(DialogFramework, NestedDialogsStackAndTheOuterIsRedrawnWhenTheInnerEnds)
{
  dialog outer;
  dialog inner;
  inner.append_widget(new w_static_text("inner text", 4, 8));
  inner.append_widget(new w_button("BACK", close_dialog_accept, &inner));
  // Starts at a value that neither a close by BACK nor a cancel gives, so the check at the end
  // fails if the inner dialog never ran.
  int inner_result = 1;
  outer.append_widget(new w_static_text("outer text", 4, 8));
  // The inner loop runs inside the outer dialog's handling of the button press. The outer loop
  // waits until it returns, and the one script serves the passes of both in turn.
  outer.append_widget(new w_button("MORE", [&](void*) { inner_result = inner.run_modal(true); }, nullptr));
  dialogfx::text_recorder drawn;
  dialogfx::dialog_driver driver;
  driver.then([&](dialog& running) {
          EXPECT_EQ(&running, &outer);
          dialogfx::push_key(SDLK_RETURN);
        })
      .then([&](dialog& running) {
        EXPECT_EQ(&running, &inner);
        EXPECT_EQ(top_dialog, &inner);
        // Clearing here leaves only what is drawn from this pass on, so the outer text found later
        // cannot come from the opening draw.
        drawn.clear();
        dialogfx::push_key(SDLK_RETURN);
      })
      .then([&](dialog& running) {
        EXPECT_EQ(&running, &outer);
        EXPECT_EQ(top_dialog, &outer);
        EXPECT_NE(drawn.last("outer text"), nullptr) << "the outer dialog drew itself again";
        EXPECT_EQ(drawn.last("inner text"), nullptr);
        running.close_with(-1);
      });
  EXPECT_EQ(driver.run(outer), -1);
  EXPECT_EQ(inner_result, 0);
  EXPECT_EQ(top_dialog, nullptr);

  // The same dialog runs again.
  dialogfx::dialog_driver again;
  again.then(dialogfx::key(SDLK_ESCAPE));
  EXPECT_EQ(again.run(inner), -1);
}

// A quit (the window's close, SIGTERM, SIGINT) cancels every dialog open,
// the inner and the outer, and is kept for the main loop, which ends the
// program as Quit does: the dialogs do not end it themselves.
enum quit_kind { WINDOW_CLOSE, SIGTERM_QUIT, SIGINT_QUIT };

// Runs in the child process of a death test and reports through its exit status: 3 when every
// condition holds, 4 otherwise.
[[noreturn]] void quit_in_nested_dialogs(quit_kind kind)
{
  dialogfx::dialog_environment env;
  // Needed before the raise() below: without a handler, either signal would by default end the
  // process and no status would be reported.
  install_quit_signal_handlers();
  dialog outer;
  dialog inner;
  inner.append_widget(new w_button("BACK", close_dialog_accept, &inner));
  int inner_result = 1;
  outer.append_widget(new w_button("MORE", [&](void*) { inner_result = inner.run_modal(true); }, nullptr));
  dialogfx::dialog_driver driver;
  // Return presses MORE in the outer dialog, so the second step runs in the inner one and the quit
  // arrives with both open.
  driver.then(dialogfx::key(SDLK_RETURN)).then([kind](dialog&) {
    if (kind == WINDOW_CLOSE) {
      SDL_Event quit = SDL_Event();
      quit.type = SDL_QUIT;
      dialogfx::push_event(quit);
    } else {
      // raise() returns only after the handler has run, so the request is already noted when this
      // pass goes on.
      raise(kind == SIGTERM_QUIT ? SIGTERM : SIGINT);
    }
  });
  const int outer_result = driver.run(outer);
  const bool cancelled = outer_result == -1 && inner_result == -1 && top_dialog == nullptr;
  // Read after both loops have ended, to show that cancelling the dialogs did not use up the
  // request.
  const bool kept = take_quit_request();
  // Nothing more was asked of the dialogs: neither was left to the script.
  std::exit(cancelled && kept && driver.steps_left() == 0 ? 3 : 4);
}

TEST(DialogFrameworkDeathTest, AQuitCancelsEveryOpenDialogAndIsKeptForTheMainLoop)
{
  const struct {
    const char* what;
    quit_kind kind;
  } quits[] = {{"the window's close", WINDOW_CLOSE}, {"SIGTERM", SIGTERM_QUIT}, {"SIGINT", SIGINT_QUIT}};
  // Each EXPECT_EXIT runs the function in a process of its own, so neither its exit nor the
  // pending quit reaches the next case.
  for (const auto& q : quits) {
    SCOPED_TRACE(q.what);
    EXPECT_EXIT(quit_in_nested_dialogs(q.kind), testing::ExitedWithCode(3), "");
  }
}

TEST_F(DialogFramework, ADialogRunStepByStepAndItsProcessingFunction)
{
  dialog d;
  d.append_widget(new w_static_text("working", 4, 8));
  int processed = 0;
  d.set_processing_function([&](dialog* which) {
    EXPECT_EQ(which, &d);
    if (++processed == 3)
      which->close_with(0);
  });
  dialogfx::dialog_driver driver;
  // More idle passes than needed: the processing function closes the dialog in the third, well
  // before the script runs out.
  driver.idle(10);
  EXPECT_EQ(driver.run(d), 0);
  EXPECT_EQ(processed, 3) << "once a pass while no event comes";

  // Without the loop: start, pump, end (the progress dialog's way).
  dialogfx::dialog_driver steps;
  // The processing function is still set on the dialog, but its counter is already at 3, so
  // further calls go past that value and do not close it. The second step does.
  steps.idle(1).then(dialogfx::close_with(-1));
  steps.install();
  dialogfx::sound_recorder sounds;
  d.start(false);
  EXPECT_EQ(top_dialog, &d);
  // pump_events() tells whether the dialog is done: false after the idle pass, true after the one
  // that closes it. end_run() then hands over the result and takes the dialog off the top.
  EXPECT_FALSE(d.pump_events());
  EXPECT_TRUE(d.pump_events());
  EXPECT_EQ(d.end_run(false), -1);
  // With false passed to both start() and end_run(), neither the opening nor the closing sound is
  // played.
  EXPECT_TRUE(sounds.sounds().empty());
  EXPECT_EQ(top_dialog, nullptr);
}

// ---- The simple widgets ----

TEST_F(DialogFramework, TextColoursFollowTheWidgetsState)
{
  dialog d;
  w_button* focused = new w_button("ONE", nullptr, nullptr);
  w_button* plain = new w_button("TWO", nullptr, nullptr);
  w_button* disabled = new w_button("THREE", nullptr, nullptr);
  disabled->set_enabled(false);
  w_static_text* title = new w_static_text("Title", 0, 1);
  d.append_widget(title);
  d.append_widget(focused);
  d.append_widget(plain);
  d.append_widget(disabled);
  dialogfx::text_recorder drawn;
  dialogfx::dialog_driver driver;
  driver.then([&](dialog& running) {
    ASSERT_NE(drawn.last("ONE"), nullptr);
    // ONE has the focus because the title before it cannot take it. The disabled button is drawn
    // in the same colour as the plain one; only the focus makes a difference here.
    EXPECT_EQ(drawn.last("ONE")->pixel, get_dialog_color(3));
    EXPECT_EQ(drawn.last("TWO")->pixel, get_dialog_color(2));
    EXPECT_EQ(drawn.last("THREE")->pixel, get_dialog_color(2));
    EXPECT_EQ(drawn.last("Title")->pixel, get_dialog_color(1));
    // Baselines: the text's top plus the font's ascent.
    uint16 style;
    const sdl_font_info* font = get_dialog_font(0, style);
    EXPECT_EQ(drawn.last("Title")->y, title->rect.y + font->ascent);
    EXPECT_EQ(drawn.last("ONE")->x, focused->rect.x + get_dialog_space(18));

    // A longer text keeps the old width.
    const uint16 width = title->rect.w;
    title->set_text("A much longer title");
    EXPECT_TRUE(title->dirty);
    EXPECT_EQ(title->rect.w, width);
    // Draws the changed title at once, so the recorder can be checked in this same pass.
    running.draw_dirty_widgets();
    EXPECT_NE(drawn.last("A much longer title"), nullptr);
    running.close_with(0);
  });
  driver.run(d);
}

TEST_F(DialogFramework, ButtonsRunTheirActionOnlyWhenEnabled)
{
  int pressed = 0;
  void* given = nullptr;
  int marker = 0;
  // The button works without a dialog. Its action receives the pointer given here, not the
  // position of the press.
  w_button b("GO", [&](void* argument) {
    ++pressed;
    given = argument;
  }, &marker);
  b.press(3, 4);
  EXPECT_EQ(pressed, 1);
  EXPECT_EQ(given, &marker);
  b.set_enabled(false);
  b.press(0, 0);
  EXPECT_EQ(pressed, 1);
  b.set_enabled(true);
  b.set_callback(nullptr, nullptr);
  b.press(0, 0); // no action: nothing happens
  EXPECT_EQ(pressed, 1);

  w_spacer gap(get_dialog_space(4));
  EXPECT_EQ(gap.rect.h, 8);
  EXPECT_EQ(gap.rect.w, 0);
  EXPECT_FALSE(gap.accepts_focus());
  // No picture with this number is provided, and the widget then takes no room instead of failing.
  w_pict none(12345);
  EXPECT_EQ(none.rect.w, 0);
  EXPECT_EQ(none.rect.h, 0);
  EXPECT_FALSE(none.accepts_focus());
}

} // namespace

namespace {

TEST_F(DialogFramework, TextEntryCallbacksPressAndEnableWidgetOne)
{
  dialog d;
  w_text_entry* entry = new w_text_entry("Name", 20, "");
  w_button* ok = new w_button("OK", close_dialog_accept, &d);
  // Both callbacks look for the widget with identifier 1 in the entry's dialog, so this number is
  // what ties the button to the entry.
  ok->identifier = 1;
  d.append_widget(entry);
  d.append_widget(ok);
  dialogfx::dialog_driver driver;
  driver.then([&](dialog& running) {
    enable_default_button_if_text(entry);
    EXPECT_FALSE(ok->enabled) << "no text";
    entry->set_text("Ann");
    enable_default_button_if_text(entry);
    EXPECT_TRUE(ok->enabled);
    press_default_button(entry);
    // The press runs close_dialog_accept directly, so the dialog is done before the pass is over
    // and the run returns 0.
    EXPECT_TRUE(running.is_done());
  });
  EXPECT_EQ(driver.run(d), 0);

  // Widget 1 that is no button is not pressed.
  dialog other;
  w_text_entry* lone = new w_text_entry("Name", 20, "x");
  box* not_a_button = new box(10, 10);
  not_a_button->identifier = 1;
  other.append_widget(lone);
  other.append_widget(not_a_button);
  // This dialog is never run: the callback finds its way from the entry to the dialog through
  // append_widget() alone.
  press_default_button(lone);
  EXPECT_TRUE(not_a_button->presses.empty());
  EXPECT_FALSE(other.is_done());
}

} // namespace

namespace {

TEST_F(DialogFramework, APictureComesFromTheOpenResourceFilesWithWhiteTransparent)
{
  scenario::indexed_picture art;
  // Rows of 8 pixels: a PICT packs rows of at least 8 bytes.
  art.width = 8;
  art.height = 2;
  // Index 0 is white, which should stay transparent, and index 1 is red.
  art.palette = {{255, 255, 255}, {255, 0, 0}};
  art.pixels = {0, 1, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 1};
  wadfx::scratch_dir dir;
  std::string error;
  ASSERT_TRUE(scenario::write_resource_file(dir.file("pictures"),
                                            {{scenario::tag_code("PICT"), 200, scenario::pict_16bit_bytes(art)}}, error))
      << error;
  // Declared before the picture widget and so closed after it: the file stays open while the
  // widget looks up picture 200.
  ResourceFileHandle file;
  FileSpecifier path(dir.file("pictures"));
  ASSERT_TRUE(path.open_resource_file(file));

  w_pict pict(200);
  ASSERT_EQ(pict.rect.w, 8);
  ASSERT_EQ(pict.rect.h, 2);
  // Fills the surface with the background first, so a pixel the picture leaves out can be told
  // from a white one.
  SDL_FillRect(dialog_surface, nullptr, get_dialog_color(0));
  // There is no dialog to lay the widget out, so its position is set by hand.
  pict.rect.x = 10;
  pict.rect.y = 20;
  pict.draw(dialog_surface);
  // The pitch is in bytes, so the row is found through a byte pointer and only then read as 16-bit
  // pixels.
  const uint16* row0 = reinterpret_cast<const uint16*>(static_cast<const uint8*>(dialog_surface->pixels) +
                                                       20 * dialog_surface->pitch);
  const uint16* row1 = reinterpret_cast<const uint16*>(static_cast<const uint8*>(dialog_surface->pixels) +
                                                       21 * dialog_surface->pitch);
  const uint16 red = uint16(SDL_MapRGB(dialog_surface->format, 255, 0, 0)), black = 0;
  // The first three pixels of each row: 0, 1, 0 leaves red only in the middle, and 1, 1, 1 is red
  // throughout. The background reads as black.
  EXPECT_EQ((std::vector<uint16>{row0[10], row0[11], row0[12], row1[10], row1[11], row1[12]}),
            (std::vector<uint16>{black, red, black, red, red, red}));
  // Column 17 is 10 + 7, the picture's last pixel, which is set in the second row; column 18 is
  // the first outside.
  EXPECT_EQ(row1[17], red);
  EXPECT_EQ(row1[18], black) << "nothing past the picture";
}

} // namespace
