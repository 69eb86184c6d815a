// Select buttons, pop-ups with their nested choice dialog, the tab popup and
// the file chooser.
#include <gtest/gtest.h>

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "FileHandler.h"
#include "dialog_driver.h"
#include "gp2x_buttons.h"
#include "held_buttons.h"
#include "input_source.h"
#include "screen_drawing.h"
#include "fake_machine_clock.h"
#include "sdl_dialogs.h"
#include "sdl_widgets.h"
#include "select_drawing.h"
#include "wad_fixtures.h"

namespace {

// Keeps a dialog environment alive for the length of each test. Its input() is also the source to
// restore after a test has installed its own.
class SelectButtons : public testing::Test {
protected:
  dialogfx::dialog_environment env;
};

// Measures with the widget's own font and style, so the result can be compared with the widget's
// layout.
int text_width(const widget& w, const char* text) { return text_pixel_width(text, w.font, w.style); }

// The row is centred on x = 0: with a gap of 10 and a name 60 wide, x is -65, the name ends at -5,
// the value starts at 5 and the width is 60 + 10 + 200 = 270.
TEST_F(SelectButtons, LayoutPlacesTheValueColumnAfterTheGap)
{
  w_static_text label("Row", 0, 1);
  // Much taller than a line of text, so a height taken from the label would show in the
  // comparisons.
  label.rect.h = 50;
  for (bool with_label : {false, true}) {
    w_select_button b("Server", "localhost", action_proc(), nullptr);
    if (with_label)
      b.set_label_widget(&label);
    b.rect.y = 12;
    const int16 height = b.layout();
    const int nw = text_width(b, "Server");
    EXPECT_EQ(b.rect.x, -(get_dialog_space(5) / 2) - nw);
    EXPECT_EQ(b.rect.w, nw + get_dialog_space(5) + 200);
    EXPECT_EQ(b.rect.h, select_font_height(b.font));
    EXPECT_EQ(height, b.rect.h) << "a select button never shares a row";
    EXPECT_EQ(b.rect.y, 12);
  }
}

TEST_F(SelectButtons, PressRunsTheActionWhenEnabledAndALongValueIsCut)
{
  int runs = 0;
  void* seen = nullptr;
  int argument = 0;
  w_select_button b("Name", "value", [&](void* a) { runs++; seen = a; }, &argument);
  b.press(3, 4);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(seen, &argument);
  b.set_enabled(false);
  b.press(0, 0);
  EXPECT_EQ(runs, 1);
  b.set_enabled(true);

  // Wide enough to overrun the 200 pixels of the value column.
  const std::string long_value(120, 'W');
  b.dirty = false;
  b.set_label(long_value.c_str());
  EXPECT_TRUE(b.dirty);
  b.layout();
  // Placed by hand after layout, which leaves x negative and the button partly off the surface.
  b.rect.x = 10;
  b.rect.y = 20;
  const uint32 background = get_dialog_color(0);
  // A plain background lets the test count a pixel of any other colour as drawn text.
  SDL_FillRect(dialog_surface, nullptr, background);
  b.draw(dialog_surface);
  // Counts drawn pixels in the button's rows, from from_x up to but not including to_x.
  auto pixels_in = [&](int from_x, int to_x) {
    int count = 0;
    // Reads the surface as 16-bit pixels; pitch is in bytes, so half of it is the step from one
    // row to the next.
    const uint16* p = static_cast<const uint16*>(dialog_surface->pixels);
    for (int y = b.rect.y; y < b.rect.y + b.rect.h; y++)
      for (int x = from_x; x < to_x; x++)
        count += p[y * dialog_surface->pitch / 2 + x] != background;
    return count;
  };
  const int right = b.rect.x + b.rect.w;
  EXPECT_GT(pixels_in(right - 40, right), 0) << "the value reaches the right edge";
  EXPECT_EQ(pixels_in(right, dialog_surface->w), 0) << "and is cut there";
  EXPECT_EQ(drawing_clip_rect(), nullptr) << "the clipping is removed after drawing";
}

TEST_F(SelectButtons, PopupSelectionOutsideTheLabelsShowsNothing)
{
  w_select_popup p("Game");
  EXPECT_EQ(p.get_selection(), -1);
  EXPECT_STREQ(p.get_label(), "");
  p.set_labels({"One", "Two"});
  // With two labels the valid selections are 0 and 1; 2 and the negative values all end as -1 with
  // an empty label.
  const struct {
    int set, selection;
    const char* shown;
  } cases[] = {{1, 1, "Two"}, {0, 0, "One"}, {2, -1, ""}, {-1, -1, ""}, {-7, -1, ""}};
  for (const auto& c : cases) {
    p.set_selection(c.set);
    EXPECT_EQ(p.get_selection(), c.selection) << c.set;
    EXPECT_STREQ(p.get_label(), c.shown) << c.set;
  }
  // New labels leave the shown text until the selection is set again.
  p.set_selection(1);
  p.set_labels({"Alpha"});
  EXPECT_STREQ(p.get_label(), "Two");
  EXPECT_EQ(p.get_selection(), 1);
  // Selection 1 lies outside the single new label, so setting it again clears the shown text.
  p.set_selection(p.get_selection());
  EXPECT_STREQ(p.get_label(), "");
}

// An outer dialog with the popup focused, pressed by Return; the nested
// choice dialog gets the steps in between.
struct popup_run {
  // Must end with a key that closes the nested dialog, because the step added after them expects
  // the outer one.
  std::vector<dialogfx::step> nested_steps;
  // Also the index of the expected colour among the three labels.
  int expected_selection;
  int nested_result_sound;
};

// Each run starts on "Green". Down and Return give 2, Up and Escape give 0 because the moved
// selection is kept, and Return alone leaves 1.
TEST_F(SelectButtons, PopupChoosesInANestedDialogAndKeepsAMovedSelectionWhenCancelled)
{
  const popup_run runs[] = {
      {{dialogfx::key(SDLK_DOWN), dialogfx::key(SDLK_RETURN)}, 2, 16},
      {{dialogfx::key(SDLK_UP), dialogfx::key(SDLK_ESCAPE)}, 0, 178},
      {{dialogfx::key(SDLK_RETURN)}, 1, 16},
  };
  for (const popup_run& r : runs) {
    SCOPED_TRACE(r.expected_selection);
    int actions = 0;
    dialog d;
    w_select_popup* popup = new w_select_popup("Colour", [&](void* a) {
      EXPECT_EQ(a, &actions);
      actions++;
    }, &actions);
    popup->set_labels({"Red", "Green", "Blue"});
    popup->set_selection(1);
    d.append_widget(popup);
    d.append_widget(new w_button("OK", close_dialog_accept, &d));

    dialogfx::dialog_driver driver;
    dialogfx::sound_recorder sounds;
    // The popup is the first widget and has the focus, so this Return opens the nested dialog.
    driver.then(dialogfx::key(SDLK_RETURN));
    for (const dialogfx::step& s : r.nested_steps)
      driver.then(s);
    driver.then([&](dialog& shown) {
      EXPECT_EQ(&shown, &d) << "the nested dialog has ended";
      EXPECT_EQ(top_dialog, &d);
      shown.close_with(0);
    });
    EXPECT_EQ(driver.run(d, false), 0);
    // The outer dialog and one nested dialog, no more.
    ASSERT_EQ(driver.dialogs_seen().size(), 2u);
    EXPECT_EQ(popup->get_selection(), r.expected_selection);
    EXPECT_STREQ(popup->get_label(), (std::vector<std::string>{"Red", "Green", "Blue"})[r.expected_selection].c_str());
    // The action runs once after the nested dialog ends, whether it was accepted or cancelled.
    EXPECT_EQ(actions, 1);
    EXPECT_EQ(sounds.sounds(), (std::vector<int16>{16, int16(r.nested_result_sound)}))
        << "the nested dialog plays its sounds";
  }
}

TEST_F(SelectButtons, PopupWithOneLabelOrNoneOnlyRunsItsAction)
{
  for (const std::vector<std::string>& labels : {std::vector<std::string>{"Only"}, std::vector<std::string>{}}) {
    int actions = 0;
    w_select_popup popup("Colour", [&](void*) { actions++; }, nullptr);
    popup.set_labels(labels);
    popup.set_selection(0);
    dialogfx::dialog_driver driver;
    driver.install(); // a nested dialog would be closed at its first pass
    popup.press(0, 0);
    // The driver has no steps, so a count of zero passes means that no dialog ran.
    EXPECT_EQ(driver.passes(), 0) << "no nested dialog";
    EXPECT_EQ(actions, 1);
  }
  // Without an action of its own a popup of one label does nothing at all.
  w_select_popup bare("Colour");
  bare.set_labels({"Only"});
  bare.press(0, 0);
}

TEST_F(SelectButtons, PopupStartsTheListOnTheFirstRowForAStaleSelection)
{
  // The selection is left from a longer list; the nested list starts at 0.
  dialog d;
  w_select_popup* popup = new w_select_popup("Map");
  popup->set_labels({"a", "b", "c", "d"});
  popup->set_selection(3);
  popup->set_labels({"x", "y"});
  d.append_widget(popup);
  dialogfx::dialog_driver driver;
  // The first Return opens the list, the second takes the highlighted row, and the last step
  // closes the outer dialog. Selection 3 is past the two rows, so row 0 is taken.
  driver.then(dialogfx::key(SDLK_RETURN)).then(dialogfx::key(SDLK_RETURN)).then(dialogfx::close_with(0));
  EXPECT_EQ(driver.run(d, false), 0);
  EXPECT_EQ(popup->get_selection(), 0);
  EXPECT_STREQ(popup->get_label(), "x");
}

// A tab's number is the popup's identifier plus one plus the selection: with identifier 40, the
// three labels stand for tabs 41, 42 and 43.
TEST_F(SelectButtons, TabPopupSwitchesAmongTheTabsAfterItsIdentifier)
{
  dialog d;
  w_tab_popup* tabs = new w_tab_popup("Page");
  tabs->identifier = 40;
  tabs->set_labels({"General", "Sound", "Video"});
  tabs->set_selection(0);
  d.append_widget(tabs);
  w_static_text* pages[3];
  for (int i = 0; i < 3; i++) {
    pages[i] = new w_static_text(("page " + std::to_string(i)).c_str(), 4, 8);
    d.append_widget_on_tab(pages[i], 41 + i);
  }
  // Matches selection 0, so popup and page agree before the first key.
  d.set_current_tab(41);

  dialogfx::dialog_driver driver;
  dialogfx::text_recorder drawn;
  std::vector<int> tabs_shown;
  // Notes the current tab and checks that its page alone is visible. The popup is widget 0, so
  // page i is widget i + 1.
  auto look = [&](dialog& shown) {
    tabs_shown.push_back(shown.get_current_tab());
    for (int i = 0; i < 3; i++)
      EXPECT_EQ(shown.widget_is_visible(size_t(i + 1)), shown.get_current_tab() == 41 + i);
  };
  // Choose "Video" through the nested list, then "Sound", then back to
  // "General" directly.
  driver.then(dialogfx::key(SDLK_RETURN)).then(dialogfx::key(SDLK_DOWN)).then(dialogfx::key(SDLK_DOWN));
  driver.then(dialogfx::key(SDLK_RETURN)).then([&](dialog& shown) {
    look(shown);
    EXPECT_NE(drawn.last("page 2"), nullptr) << "the dialog was redrawn with the new tab";
    EXPECT_STREQ(tabs->get_label(), "Video");
  });
  // The list opens on "Video", so one Up reaches "Sound", tab 42.
  driver.then(dialogfx::key(SDLK_RETURN)).then(dialogfx::key(SDLK_UP)).then(dialogfx::key(SDLK_RETURN));
  driver.then(look).then([&](dialog& shown) {
    tabs->set_selection(0);
    w_tab_popup::switch_tab(tabs);
    look(shown);
    shown.close_with(0);
  });
  EXPECT_EQ(driver.run(d, false), 0);
  EXPECT_EQ(tabs_shown, (std::vector<int>{43, 42, 41}));
}

class FileChooser : public SelectButtons {
protected:
  // The directory is a global that a test may redirect; the former value is kept for TearDown.
  void SetUp() override { kept_saved_games = saved_games_dir; }
  void TearDown() override { saved_games_dir = kept_saved_games; }
  // The three bytes have no meaning; the tests need a file that exists and can be read.
  std::string make_file(const std::string& name)
  {
    const std::string path = dir.file(name);
    wadfx::write_file(path, {1, 2, 3});
    return path;
  }

  wadfx::scratch_dir dir;
  FileSpecifier kept_saved_games;
};

TEST_F(FileChooser, ShowsTheLeafOfAReadableFileOnly)
{
  w_file_chooser chooser("Map", "Choose a map", 1);
  EXPECT_STREQ(chooser.get_label(), "(no valid selection)");
  EXPECT_STREQ(chooser.get_prompt(), "Choose a map");

  const struct {
    std::string path;
    const char* shown;
  } cases[] = {
      {make_file("Sample Map"), "Sample Map"},
      {dir.file("missing"), "(no valid selection)"},
      {dir.path(), "(no valid selection)"}, // a directory
      {"", "(no valid selection)"},
  };
  for (const auto& c : cases) {
    chooser.dirty = false;
    chooser.set_file(FileSpecifier(c.path));
    EXPECT_STREQ(chooser.get_label(), c.shown) << c.path;
    // The chooser is marked for redrawing even when the shown text stays the same.
    EXPECT_TRUE(chooser.dirty);
  }
}

TEST_F(FileChooser, APromptOf256CharactersOrMoreIsCut)
{
  // 255 characters fit whole, 256 is the first length to be cut, and 1000 lies well beyond.
  for (size_t length : {255u, 256u, 1000u}) {
    const std::string prompt(length, 'p');
    w_file_chooser chooser("Map", prompt.c_str(), 1);
    EXPECT_EQ(std::string(chooser.get_prompt()), prompt.substr(0, 255)) << length;
  }
  w_file_chooser none("Map", nullptr, 1);
  EXPECT_STREQ(none.get_prompt(), "");
}

TEST_F(FileChooser, PressAsksTheSlotListAndShowsTheChosenFile)
{
  saved_games_dir = FileSpecifier(dir.path());
  make_file("Save 1");
  w_file_chooser chooser("Game", "Choose a game", 2);

  // The list is steered by presses once it is open.
  static uint32 now = 0;
  // Each reading moves the time on by 5, so waits end without real time passing. The variable is
  // static so that lambdas without captures can use it.
  install_function_clock([] { return now += 5; });
  heldfx::HeldButtons list_buttons([] { return now; });
  set_input_source(&list_buttons);

  // A cancels the list: nothing changes.
  list_buttons.pause(1200).tap(GP2X_A);
  chooser.press(0, 0);
  // The press returns once the list has closed; the script not having run out shows that the tap
  // closed it.
  EXPECT_FALSE(list_buttons.ran_out);
  EXPECT_STREQ(chooser.get_label(), "(no valid selection)");

  // X takes the first slot, which exists.
  list_buttons.clear();
  list_buttons.pause(1200).tap(GP2X_X);
  chooser.press(0, 0);
  EXPECT_FALSE(list_buttons.ran_out);
  // The scripted source is local to this test, so the environment's own input is put back; the
  // last part also holds buttons through it.
  set_input_source(&env.input());
  EXPECT_STREQ(chooser.get_label(), "Save 1");
  EXPECT_EQ(chooser.get_file().get_path_string(), FileSpecifier(dir.file("Save 1")).get_path_string());

  // Disabled, it asks nothing (a held X would pick the slot again).
  chooser.set_file(FileSpecifier(""));
  chooser.set_enabled(false);
  env.input().hold_buttons(GP2X_X);
  chooser.press(0, 0);
  env.input().hold_buttons(0);
  EXPECT_STREQ(chooser.get_label(), "(no valid selection)");
}

} // namespace
