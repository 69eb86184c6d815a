// The wrappers the network dialogs' logic drives its widgets through: the
// callbacks they pass on, the values they read and set, and what they do
// once a callback is empty or the wrapper is gone.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "csstrings.h"
#include "dialog_driver.h"
#include "network_dialogs_sdl_wrappers.h"
#include "preferences.h"
#include "sdl_dialogs.h"
#include "sdl_widgets.h"
#include "w_room_lists.h"

namespace {

// Puts a wrapper over a real widget, then drives either the widget, with press or event, or the
// wrapper, with its set calls, and compares what the other side holds or was told. The fixture
// gives each test a new dialog environment. Most tests show no dialog at all; the popup test
// scripts keys because pressing a popup with several labels opens its choices. The colour
// preferences test works on the global player_prefs and puts it back at its end.
class DialogWrappers : public testing::Test {
protected:
  // A fatal failure while the environment is built ends SetUp too, and GoogleTest then skips the
  // test body.
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(environment.reset(new dialogfx::dialog_environment())); }
  // Runs after the locals of the test body are destroyed, so the widgets are gone before their
  // environment.
  void TearDown() override { environment.reset(); }

  std::unique_ptr<dialogfx::dialog_environment> environment;
};

// The null ends the array, as w_select is given no count. The labels have the indexes 0 to 2, so 3
// is the first index past them.
const char* const three_labels[] = {"one", "two", "three", nullptr};

// The event starts zeroed, so a widget that looks at the modifier keys finds none held.
SDL_Event key_down(SDLKey key)
{
  SDL_Event e = SDL_Event();
  e.type = SDL_KEYDOWN;
  e.key.state = SDL_PRESSED;
  e.key.keysym.sym = key;
  return e;
}

// The stream id is what the tests recognise a joiner by. The name is stored as a Pascal string and
// the other fields stay zero.
prospective_joiner_info joiner(int16 stream, const char* name)
{
  prospective_joiner_info j = prospective_joiner_info();
  j.stream_id = stream;
  copy_string_to_pstring(name, j.name, MAX_NET_PLAYER_NAME_LENGTH);
  return j;
}

TEST_F(DialogWrappers, EachWrapperCallsItsFunctionOnlyOnceItIsSet)
{
  int clicks = 0, toggles = 0;
  std::vector<int> selections, chosen;
  std::vector<char> enters;
  std::vector<int16> rows;

  w_button button("PRESS", close_dialog_accept, nullptr);
  w_toggle toggle("Auto", false);
  w_text_entry entry("Chat", 32, "");
  w_select select("Pick", 0, three_labels);
  w_items_in_room<prospective_joiner_info> list(nullptr, 200, 4);
  // The ids differ from the row numbers, so the values recorded below show that the callback gets
  // the joiner and not its row.
  list.set_items({joiner(7, "Ann"), joiner(9, "Bo")});

  ButtonWidget button_wrapper(&button);
  ToggleWidget toggle_wrapper(&toggle);
  EditTextWidget entry_wrapper(&entry);
  SelectSelectorWidget select_wrapper(&select);
  JoiningPlayerListWidget list_wrapper(&list);
  // An empty function handed over explicitly has to be ignored just like one that was never set.
  entry_wrapper.set_enter_callback(EditTextWidget::enter_pressed_callback());

  // One player action on each widget. The widgets change state even while nobody listens: the
  // select goes from 0 to 1 in the first call, which is why the second one reports 2.
  auto act = [&] {
    button.press(0, 0);
    toggle.press(0, 0);
    SDL_Event e = key_down(SDLK_RETURN);
    entry.event(e);
    select.press(0, 0);
    list.press(0, 0);
  };
  // Nothing set yet: every event is dropped (the button no longer runs its
  // own action, which would close a dialog it does not have).
  act();
  EXPECT_EQ(clicks + toggles, 0);
  EXPECT_TRUE(enters.empty() && selections.empty() && rows.empty());

  button_wrapper.set_callback([&] { ++clicks; });
  toggle_wrapper.set_callback([&](bool) { ++toggles; });
  entry_wrapper.set_enter_callback([&](char c) { enters.push_back(c); });
  select_wrapper.set_callback([&](int value) { selections.push_back(value); });
  list_wrapper.set_callback([&](prospective_joiner_info j) { rows.push_back(j.stream_id); });
  act();
  // The press within act reported row 0, stream 7; this one reports row 1, stream 9.
  list.set_selection(1);
  list.press(0, 0);
  // Exactly one: the events of the first act were dropped, not kept until a callback came.
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(toggles, 1);
  // The callback is given the character that ended the line, a carriage return for the Return key.
  EXPECT_EQ(enters, std::vector<char>{'\r'});
  EXPECT_EQ(selections, std::vector<int>{2}); // two presses in all step to the third label
  EXPECT_EQ(rows, (std::vector<int16>{7, 9}));

  // Emptied again: ignored.
  button_wrapper.set_callback(ButtonWidget::clicked_callback());
  select_wrapper.set_callback(SelectorWidget::value_changed_callback());
  list_wrapper.set_callback(JoiningPlayerListWidget::item_clicked_callback());
  entry_wrapper.set_enter_callback(EditTextWidget::enter_pressed_callback());
  act();
  // The toggle kept its callback, so its count is not compared here.
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(selections.size(), 1u);
  EXPECT_EQ(rows.size(), 2u);
  EXPECT_EQ(enters.size(), 1u);
}

TEST_F(DialogWrappers, WidgetsOutlivingTheirWrappersReachNobody)
{
  int calls = 0;
  w_button button("PRESS", nullptr, nullptr);
  w_select select("Pick", 0, three_labels);
  w_select_popup popup("Level");
  // No driver is installed in this test, so pressing the popup has to return without any scripted
  // input.
  popup.set_labels({"only"});
  w_text_entry entry("Chat", 32, "");
  w_items_in_room<prospective_joiner_info> list(nullptr, 200, 4);
  list.set_items({joiner(1, "Ann")});
  {
    // The wrappers end at the closing brace while the widgets live on. A widget that still called
    // its wrapper after that would reach a destroyed object.
    ButtonWidget b(&button);
    SelectSelectorWidget s(&select);
    PopupSelectorWidget p(&popup);
    EditTextWidget e(&entry);
    JoiningPlayerListWidget l(&list);
    b.set_callback([&] { ++calls; });
    s.set_callback([&](int) { ++calls; });
    p.set_callback([&](int) { ++calls; });
    e.set_enter_callback([&](char) { ++calls; });
    l.set_callback([&](prospective_joiner_info) { ++calls; });
  }
  button.press(0, 0);
  select.press(0, 0);
  popup.press(0, 0);
  SDL_Event e = key_down(SDLK_RETURN);
  entry.event(e);
  list.press(0, 0);
  // All the callbacks share one counter, so a call through any of the wrappers would show.
  EXPECT_EQ(calls, 0);
}

TEST_F(DialogWrappers, SelectSelectorsReadAndSetTheSelection)
{
  w_select select("Pick", 1, three_labels);
  SelectSelectorWidget wrapper(&select);
  std::vector<int> notified;
  wrapper.set_callback([&](int value) { notified.push_back(value); });
  EXPECT_EQ(wrapper.get_value(), 1);

  // Indexes that name no label, as a hand-edited preferences file gives
  // them, select the first instead of reaching the select.
  const struct {
    // 3 is one past the last label. 65535 is what a select without labels reads as, so writing
    // such a reading back to a select with labels gives 0.
    int set;
    int read;
  } cases[] = {{2, 2}, {0, 0}, {3, 0}, {-1, 0}, {65535, 0}, {1, 1}};
  for (const auto& c : cases) {
    wrapper.set_value(c.set);
    EXPECT_EQ(wrapper.get_value(), c.read) << c.set;
  }
  EXPECT_TRUE(notified.empty()); // setting never notifies

  // Labels from a vector leave the select's; a string set replaces them.
  wrapper.set_labels({"x", "y"});
  EXPECT_EQ(select.get_num_labels(), 3u);
  wrapper.set_labels_from_stringset(145);
  // The expected count comes from the string set itself, so the test does not depend on how many
  // strings it holds.
  EXPECT_EQ(select.get_num_labels(), string_vector_from_string_set(145).size());
  EXPECT_STREQ(select.get_labels()[0], "Kindergarten");

  // With no labels there is no first one to fall back to: the value reads 65535, and setting 4
  // leaves it so.
  w_select empty("None", 0, nullptr);
  SelectSelectorWidget empty_wrapper(&empty);
  EXPECT_EQ(empty_wrapper.get_value(), 65535);
  empty_wrapper.set_value(4);
  EXPECT_EQ(empty_wrapper.get_value(), 65535);
}

TEST_F(DialogWrappers, ColourSelectorsKeepTheColourNames)
{
  w_player_color colour("Color", 6);
  ColourSelectorWidget wrapper(&colour);
  const std::vector<std::string> names = string_vector_from_string_set(152);
  ASSERT_EQ(names.size(), 8u);
  // Neither way of giving labels may reach the colour widget; its names still have to match set
  // 152 below.
  wrapper.set_labels_from_stringset(145);
  wrapper.set_labels({"a", "b"});
  ASSERT_EQ(colour.get_num_labels(), 8u);
  for (size_t i = 0; i < names.size(); ++i)
    EXPECT_EQ(names[i], colour.get_labels()[i]);
  EXPECT_EQ(wrapper.get_value(), 6);
  // The last colour has the index 7, so 12 names none and selects 0.
  wrapper.set_value(12);
  EXPECT_EQ(wrapper.get_value(), 0);
}

// The player's colour and team bound to their preferences: values edited
// by hand past the eight colours load as the first and are stored so.
TEST_F(DialogWrappers, ColourPreferencesPastTheColoursLoadAsTheFirst)
{
  // The preferences are shared by the whole test program, so they are copied here and restored
  // after the cases.
  const player_preferences_data kept = *player_prefs;
  const struct {
    int16 colour, team;
    uint32 shown_colour, shown_team;
  } cases[] = {{2, 7, 2, 7}, {40, -3, 0, 0}, {8, 32767, 0, 0}};
  for (const auto& c : cases) {
    player_prefs->color = c.colour;
    player_prefs->team = c.team;
    // Both start at 5, which no case expects, so a matching selection must have come from the
    // preferences.
    w_player_color colour("Color", 5), team("Team", 5);
    {
      // The bound widgets load the preferences when made, and the stored values are checked once
      // they are gone. With 40 and -3 both selections read 0 inside the block, and both
      // preferences hold 0 after it.
      ColourWidget bound_colour(new ColourSelectorWidget(&colour));
      TeamWidget bound_team(new ColourSelectorWidget(&team));
      EXPECT_EQ(colour.get_selection(), c.shown_colour) << c.colour;
      EXPECT_EQ(team.get_selection(), c.shown_team) << c.team;
    }
    EXPECT_EQ(player_prefs->color, int16(c.shown_colour));
    EXPECT_EQ(player_prefs->team, int16(c.shown_team));
  }
  *player_prefs = kept;
}

TEST_F(DialogWrappers, PopupSelectorsTakeVectorsAndStringSetsAndReportTheChoice)
{
  w_select_popup popup("Level");
  PopupSelectorWidget wrapper(&popup);
  std::vector<int> chosen;
  wrapper.set_callback([&](int value) { chosen.push_back(value); });

  wrapper.set_labels({"North", "South", "East"});
  EXPECT_EQ(popup.get_labels().size(), 3u);
  // New labels leave nothing chosen, which a popup reads as -1.
  EXPECT_EQ(wrapper.get_value(), -1);
  wrapper.set_value(2);
  EXPECT_EQ(wrapper.get_value(), 2);
  // 3 is past the last label, 2. A popup then falls back to no choice, where a select falls back
  // to its first label.
  wrapper.set_value(3);
  EXPECT_EQ(wrapper.get_value(), -1);
  EXPECT_TRUE(chosen.empty());

  wrapper.set_labels_from_stringset(146);
  EXPECT_EQ(popup.get_labels(), string_vector_from_string_set(146));

  // The player opens the choices, steps down twice and takes that row.
  wrapper.set_value(0);
  // The press below returns only once the choices are closed, so the keys must be scripted first.
  // From row 0 two steps down reach row 2, which both the value and the callback then give.
  dialogfx::dialog_driver driver;
  driver.then(dialogfx::key(SDLK_DOWN)).then(dialogfx::key(SDLK_DOWN)).then(dialogfx::key(SDLK_RETURN));
  driver.install();
  popup.press(0, 0);
  EXPECT_EQ(wrapper.get_value(), 2);
  EXPECT_EQ(chosen, std::vector<int>{2});
}

TEST_F(DialogWrappers, StaticTextsAreSetAndRead)
{
  w_static_text text("NAME OF MAP", 4, 8);
  StaticTextWidget wrapper(&text);
  EXPECT_EQ(wrapper.get_text(), "NAME OF MAP");
  // Cleared first, so that the flag found below was raised by set_text.
  text.dirty = false;
  wrapper.set_text("Arena");
  EXPECT_STREQ(text.get_text(), "Arena");
  EXPECT_TRUE(text.dirty);
}

} // namespace
