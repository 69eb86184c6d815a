// The start-level chooser: the oath (built in or from a string set), the
// level list, choosing and cancelling.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "TextStrings.h"
#include "XML_ElementParser.h"
#include "dialog_driver.h"
#include "game_flow.h"
#include "game_wad.h"
#include "game_window.h"
#include "gp2x_buttons.h"
#include "sdl_dialogs.h"
#include "sdl_widgets.h"
#include "zml_fixtures.h"

namespace {

// A set no built-in text uses.
const int16 OATH_SET = 4000;

// The level numbers 0, 5 and 9 have gaps so that, past the first entry, a list index returned by
// mistake cannot pass for a level number.
std::vector<entry_point> three_levels()
{
  std::vector<entry_point> levels(3);
  const char* names[] = {"Arrival", "Breach", "Core"};
  const int16 numbers[] = {0, 5, 9};
  for (size_t i = 0; i < 3; i++) {
    levels[i].level_number = numbers[i];
    strcpy(levels[i].level_name, names[i]);
  }
  return levels;
}

// What the dialog shows, one entry per widget.
std::vector<std::string> widgets_shown(const dialog& d)
{
  std::vector<std::string> shown;
  for (widget* w : d.get_widgets()) {
    // A static text is shown by its words, so an empty one gives "" and stays distinct from a
    // spacer. The string set test relies on that difference.
    if (auto text = dynamic_cast<w_static_text*>(w))
      shown.push_back(text->get_text());
    else if (dynamic_cast<w_spacer*>(w))
      shown.push_back("<spacer>");
    else if (dynamic_cast<w_levels*>(w))
      shown.push_back("<levels>");
    else if (dynamic_cast<w_button*>(w))
      shown.push_back("<button>");
    else
      shown.push_back("<other>");
  }
  return shown;
}

class StartLevelDialog : public testing::Test {
protected:
  // A set left over or already in use under this number would change what the tests see, so each
  // test stops here if one exists.
  void SetUp() override { ASSERT_FALSE(string_set_exists(OATH_SET)); }
  void TearDown() override
  {
    // The interface setting and the string sets outlive the fixture, so both are undone here to
    // keep one test's oath out of the next.
    set_oath_string_set("");
    delete_string_set(OATH_SET);
  }

  // Sets the interface's oath string set through its element.
  void set_oath_string_set(const std::string& attributes)
  {
    // The nameless root stands above the document, so that the interface element can be found as
    // its child.
    XML_ElementParser root("");
    root.attach_child(interface_parser_tree());
    RecordingDataBlock block;
    // The attributes are pasted in as written, so callers pass a complete name="value" text or an
    // empty string.
    ASSERT_TRUE(parse_block(block, &root, "<interface><grimwatch " + attributes + "/></interface>"));
  }

  // Runs the chooser over the levels with the steps, looking at the dialog
  // on the first pass.
  int16 run(const std::vector<entry_point>& levels, const std::vector<dialogfx::step>& steps)
  {
    dialogfx::dialog_driver driver;
    // Taking the snapshot leaves the dialog open, so the caller's steps must end it. Each run
    // replaces the previous snapshot.
    driver.then([this](dialog& d) { shown = widgets_shown(d); });
    for (const auto& s : steps)
      driver.then(s);
    // The chooser creates and runs its own dialog, so the driver has to be in place before the
    // call rather than being given the dialog.
    driver.install();
    return run_start_level_dialog(levels);
  }

  dialogfx::dialog_environment env;
  std::vector<std::string> shown;
};

// The first two lines are the preamble and the oath starts at index 3, after the spacer. A hex
// escape takes in any hex digits that follow it, so a line changed to begin with A to F after one
// would need its literal split.
const std::vector<std::string> built_in_oath = {
    "Before proceeding any further, you",
    "must take the oath of the grimwatch:",
    "<spacer>",
    "\xD2I pledge to punch all switches,",
    "to never shoot where I could use grenades,",
    "to admit the existence of no level",
    "except Total Carnage,",
    "to never use Caps Lock as my \xD4run\xD5 key,",
    "and to never, ever, leave a single Vesk alive.\xD3",
};

// Adds the widgets that follow any oath. The parameter is a copy, so the shared built_in_oath is
// not altered.
std::vector<std::string> with_list(std::vector<std::string> oath)
{
  for (const char* s : {"<spacer>", "Start at level:", "<levels>", "<spacer>", "<button>"})
    oath.push_back(s);
  return oath;
}

TEST_F(StartLevelDialog, ShowsTheBuiltInOathAndCancelsWithMinusOne)
{
  dialogfx::text_recorder texts;
  // Cancelling gives -1 and not 0, because 0 is the level number of the first entry.
  EXPECT_EQ(run(three_levels(), {dialogfx::key(SDLK_ESCAPE)}), -1);
  EXPECT_EQ(shown, with_list(built_in_oath));
  // The preamble and the prompt in colour 1, the oath itself in colour 8.
  ASSERT_NE(texts.last(built_in_oath[0]), nullptr);
  EXPECT_EQ(texts.last(built_in_oath[0])->pixel, get_dialog_color(1));
  EXPECT_EQ(texts.last("Start at level:")->pixel, get_dialog_color(1));
  // Starts at 3 to pass over the two preamble lines and the spacer, which has no text to find.
  for (size_t i = 3; i < built_in_oath.size(); i++) {
    ASSERT_NE(texts.last(built_in_oath[i]), nullptr) << built_in_oath[i];
    EXPECT_EQ(texts.last(built_in_oath[i])->pixel, get_dialog_color(8));
  }
  // The list shows the level number plus one, so levels 0 and 5 appear as 1 and 6.
  ASSERT_NE(texts.last("1 - Arrival"), nullptr);
  ASSERT_NE(texts.last("6 - Breach"), nullptr);
}

TEST_F(StartLevelDialog, ShowsTheOathOfTheStringSet)
{
  put_string_in_set(OATH_SET, 0, "Swear this:");
  // The [QUOTE] prefix is removed and selects colour 8. An empty string becomes a spacer, while a
  // bare prefix becomes a text widget with no words.
  put_string_in_set(OATH_SET, 1, "[QUOTE]Nothing but the truth");
  put_string_in_set(OATH_SET, 2, "");
  put_string_in_set(OATH_SET, 3, "[QUOTE]");
  put_string_in_set(OATH_SET, 4, "Signed");
  // The number in the attribute must match OATH_SET, where the strings above were stored.
  set_oath_string_set("stringset_index=\"4000\"");
  dialogfx::text_recorder texts;
  EXPECT_EQ(run(three_levels(), {dialogfx::key(SDLK_ESCAPE)}), -1);
  EXPECT_EQ(shown, with_list({"Swear this:", "Nothing but the truth", "<spacer>", "", "Signed"}));
  EXPECT_EQ(texts.last("Swear this:")->pixel, get_dialog_color(1));
  EXPECT_EQ(texts.last("Nothing but the truth")->pixel, get_dialog_color(8));
  EXPECT_EQ(texts.last("Signed")->pixel, get_dialog_color(1));
}

TEST_F(StartLevelDialog, AMissingOrEmptyStringSetGivesTheBuiltInOath)
{
  // The index is set although no such set exists yet, which covers the missing case. It stays in
  // force for the second run, where the set exists without an entry 0.
  set_oath_string_set("stringset_index=\"4000\"");
  EXPECT_EQ(run(three_levels(), {dialogfx::key(SDLK_ESCAPE)}), -1);
  EXPECT_EQ(shown, with_list(built_in_oath));
  // A set whose first entry is missing counts as empty.
  put_string_in_set(OATH_SET, 1, "never shown");
  EXPECT_EQ(run(three_levels(), {dialogfx::key(SDLK_ESCAPE)}), -1);
  EXPECT_EQ(shown, with_list(built_in_oath));
}

TEST_F(StartLevelDialog, ChoosingGivesTheEntrysLevelNumber)
{
  // Two steps down reach the third entry and return its level number 9, not its index 2. Tab moves
  // from the list to the button, so the same Return key then cancels.
  const struct {
    const char* what;
    std::vector<dialogfx::step> steps;
    int16 result;
  } cases[] = {
      {"Return on the first", {dialogfx::key(SDLK_RETURN, KMOD_NONE, 13)}, 0},
      {"down twice and Return",
       {dialogfx::key(SDLK_DOWN), dialogfx::key(SDLK_DOWN), dialogfx::key(SDLK_RETURN, KMOD_NONE, 13)},
       9},
      {"down and the X button",
       {dialogfx::key(SDLK_DOWN), [this](dialog&) { env.input().hold_buttons(GP2X_X); }}, 5},
      {"the CANCEL button", {dialogfx::key(SDLK_TAB), dialogfx::key(SDLK_RETURN, KMOD_NONE, 13)}, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(run(three_levels(), c.steps), c.result);
    // Lets go of the X button, which would otherwise still be held when the next case opens its
    // dialog.
    env.input().hold_buttons(0);
  }
}

} // namespace
