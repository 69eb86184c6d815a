// The widget wrappers, the preference-bound wrappers, chat histories and the
// text box that shows one.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "csstrings.h"
#include "dialog_driver.h"
#include "network_dialog_widgets.h"
#include "network_private.h"
#include "preferences.h"
#include "sdl_dialogs.h"
#include "sdl_widgets.h"
#include "widget_wrappers.h"

namespace {

// Gives each test a fresh dialog environment and puts the two global preference structs back
// afterwards. The preference-bound wrappers load from these structs when they are built and store
// into them when they are destroyed, so a test sets a field, builds a binding, changes the widget,
// deletes the binding and reads the field again.
class WidgetWrappers : public testing::Test {
protected:
  void SetUp() override
  {
    // A fatal assertion inside the constructor would only leave the constructor; this macro
    // carries it up to SetUp, and the test body is then skipped.
    ASSERT_NO_FATAL_FAILURE(environment.reset(new dialogfx::dialog_environment()));
    kept_network = *network_prefs;
    kept_player = *player_prefs;
  }
  void TearDown() override
  {
    *network_prefs = kept_network;
    *player_prefs = kept_player;
    environment.reset();
  }

  std::unique_ptr<dialogfx::dialog_environment> environment;
  // Both structs are copied whole by assignment, so a test may change fields without restoring
  // them itself.
  network_preferences_data kept_network;
  player_preferences_data kept_player;
};

// A selector wrapper over a w_select, as the network dialogs build theirs.
class TestSelector : public SelectorWidget {
public:
  explicit TestSelector(w_select* s) : SelectorWidget(s), select(s) {}
  // Keeps the labels instead of passing them to the select, so a test can read exactly what the
  // base class handed over.
  void set_labels(const std::vector<std::string>& labels) override { given_labels = labels; }
  // A select without labels answers 65535 instead of its selection. The team and colour test uses
  // this as a value that does not fit in a signed 16-bit field.
  int get_value() override { return select->get_num_labels() ? int(select->get_selection()) : 65535; }
  void set_value(int value) override { select->set_selection(size_t(value), false); }

  w_select* select;
  std::vector<std::string> given_labels;
};

// The null entry ends the list, as no count is passed with it. Eight labels allow the selections 0
// to 7.
const char* const colour_labels[] = {"a", "b", "c", "d", "e", "f", "g", "h", nullptr};

// Hidden and inactive are two separate conditions, and the toggle is enabled only while neither
// holds. In "hdsa" showing the widget again is not enough, because it is still inactive; only the
// final activate enables it.
TEST_F(WidgetWrappers, HiddenOrInactiveWrappersKeepTheirWidgetDisabled)
{
  // h hide, s show, a activate, d deactivate; the widget's state after each.
  const struct {
    const char* steps;
    std::vector<bool> enabled;
  } cases[] = {
      {"da", {false, true}},
      {"ha", {false, false}},
      {"hs", {false, true}},
      {"hds", {false, false, false}},
      {"hdsa", {false, false, false, true}},
      {"dhas", {false, false, false, true}},
      {"sa", {true, true}},
  };
  for (const auto& c : cases) {
    // A new toggle and wrapper for each case, so every sequence starts shown and active; "sa" is
    // enabled from its first step on.
    w_toggle toggle("Auto", false);
    ToggleWidget wrapper(&toggle);
    std::vector<bool> seen;
    for (const char* step = c.steps; *step; ++step) {
      switch (*step) {
      case 'h': wrapper.hide(); break;
      case 's': wrapper.show(); break;
      case 'a': wrapper.activate(); break;
      case 'd': wrapper.deactivate(); break;
      }
      seen.push_back(toggle.enabled);
    }
    EXPECT_EQ(seen, c.enabled) << c.steps;
  }
}

TEST_F(WidgetWrappers, ToggleAndEntryWrappersReportChangesToTheirCallbackWhileTheyExist)
{
  w_toggle toggle("Auto", false);
  w_text_entry entry("Name", 32, "");
  std::vector<bool> toggled;
  std::vector<std::string> typed;
  {
    // The wrappers live in an inner block so that they end before their widgets do. The widgets
    // must then have let go of them, or the later press and set_text would call into destroyed
    // objects.
    ToggleWidget toggle_wrapper(&toggle);
    EditTextWidget entry_wrapper(&entry);
    toggle.press(0, 0); // on, before any callback is set
    toggle_wrapper.set_callback([&](bool on) { toggled.push_back(on); });
    entry_wrapper.set_callback([&](const std::string& text) { typed.push_back(text); });
    toggle.press(0, 0);
    toggle.press(0, 0);
    entry.set_text("Kara");
    // Three presses but two reports: the first press switched the toggle on before a callback was
    // set, the second reports off and the third on.
    EXPECT_EQ(toggled, (std::vector<bool>{false, true}));
    EXPECT_EQ(typed, (std::vector<std::string>{"Kara"}));
  }
  // The wrappers are gone, the widgets stay: their changes reach nobody.
  toggle.press(0, 0);
  entry.set_text("Zed");
  EXPECT_EQ(toggled.size(), 2u);
  EXPECT_EQ(typed.size(), 1u);
}

TEST_F(WidgetWrappers, SelectorWrapperTakesItsLabelsFromAStringSet)
{
  w_select select("Colour", 0, colour_labels);
  TestSelector wrapper(&select);
  wrapper.set_labels_from_stringset(128);
  const std::vector<std::string> expected = string_vector_from_string_set(128);
  // Guards the comparison below: given_labels starts empty, so an empty set 128 would match even
  // if nothing had been handed over.
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(wrapper.given_labels, expected);
  // The wrapper still holds the labels of set 128 here, so an empty list afterwards shows that an
  // unknown set replaces the old labels rather than leaving them.
  wrapper.set_labels_from_stringset(30000); // no such set
  EXPECT_TRUE(wrapper.given_labels.empty());
}

TEST_F(WidgetWrappers, TogglePrefWidgetsLoadWithoutNotifyingAndStoreTheLastValue)
{
  // Each press switches the toggle; the field is read after the binding ends.
  const struct {
    const char* name;
    bool initial;
    int presses;
    bool stored;
  } cases[] = {
      {"on, untouched", true, 0, true},
      {"on, switched off", true, 1, false},
      {"off, switched on", false, 1, true},
      {"off, switched twice", false, 2, false},
  };
  // Runs the same cases over two fields, each with its own binding class: first autogather, then
  // join_by_address.
  for (int which = 0; which < 2; ++which) {
    bool& field = which == 0 ? network_prefs->autogather : network_prefs->join_by_address;
    for (const auto& c : cases) {
      field = c.initial;
      // The toggle starts as the opposite of the field, so agreement after binding proves that the
      // value was loaded and was not there by chance.
      w_toggle toggle("Auto", !c.initial);
      int notified = 0;
      auto* wrapper = new ToggleWidget(&toggle);
      // The callback is set before the binding is built, so a notification sent while loading
      // would be counted. The presses come only after the count has been checked.
      wrapper->set_callback([&](bool) { ++notified; });
      std::unique_ptr<TogglePrefWidget> bound;
      if (which == 0)
        bound.reset(new AutogatherWidget(wrapper));
      else
        bound.reset(new JoinByAddressWidget(wrapper));
      EXPECT_EQ(toggle.get_selection(), c.initial ? 1u : 0u) << c.name;
      EXPECT_EQ(notified, 0) << c.name;
      for (int i = 0; i < c.presses; ++i)
        toggle.press(0, 0);
      EXPECT_EQ(field, c.initial) << c.name << ": stored only when the binding ends";
      // Ending the binding is what stores. With "off, switched twice" the toggle went on and off
      // again, and off is stored: the last value counts, not the fact that something changed.
      bound.reset();
      EXPECT_EQ(field, c.stored) << c.name;
    }
  }
}

TEST_F(WidgetWrappers, AToggleWithoutLabelsStoresOn)
{
  // Starts off, so the on read at the end can only come from the binding's store.
  network_prefs->autogather = false;
  const char* const no_labels[] = {nullptr};
  w_toggle toggle("Auto", false, no_labels);
  // Built and deleted in one expression: the binding loads and stores with no user action between.
  delete new AutogatherWidget(new ToggleWidget(&toggle));
  EXPECT_TRUE(network_prefs->autogather);
}

TEST_F(WidgetWrappers, SelectorPrefWidgetsLoadAndStoreTeamAndColour)
{
  player_prefs->team = 3;
  player_prefs->color = 5;
  w_select team_select("Team", 0, colour_labels);
  w_select colour_select("Colour", 0, colour_labels);
  // Two bindings exist at once on different fields. Only the team select is moved, from 3 to 7, so
  // the colour must come back as the 5 it was loaded with.
  auto* team = new TeamWidget(new TestSelector(&team_select));
  auto* colour = new ColourWidget(new TestSelector(&colour_select));
  EXPECT_EQ(team_select.get_selection(), 3u);
  EXPECT_EQ(colour_select.get_selection(), 5u);
  team_select.set_selection(7, false);
  delete team;
  delete colour;
  EXPECT_EQ(player_prefs->team, 7);
  EXPECT_EQ(player_prefs->color, 5);

  // A value beyond 16 bits is cut: a selector without labels reads 65535.
  w_select empty("Team", 0, nullptr);
  // The selector's 65535 is 0xFFFF, which reads as -1 once cut to a signed 16-bit value.
  delete new TeamWidget(new TestSelector(&empty));
  EXPECT_EQ(player_prefs->team, -1);
}

TEST_F(WidgetWrappers, NameWidgetKeepsTheNameFieldWithinItsThirtyTwoCharacters)
{
  const std::string long_name(40, 'n');
  const struct {
    std::string typed;
    std::string stored;
  } cases[] = {
      {"Kara", "Kara"},
      {"", ""},
      {std::string(32, 'x'), std::string(32, 'x')},
      {long_name, std::string(32, 'n')},
  };
  for (const auto& c : cases) {
    // The name is a length-prefixed string: byte 0 holds the count and the characters follow. The
    // field is cleared first so that no characters of the case before remain, then "Old" is
    // written with its length of 3.
    memset(player_prefs->name, 0, sizeof player_prefs->name);
    player_prefs->name[0] = 3;
    memcpy(player_prefs->name + 1, "Old", 3);
    // The entry takes 64 characters, more than the field, so the 40-character case reaches the
    // binding uncut and it is the store that shortens it to 32.
    w_text_entry entry("Name", 64, "");
    auto* bound = new NameWidget(new EditTextWidget(&entry));
    EXPECT_STREQ(entry.get_text(), "Old");
    entry.set_text(c.typed.c_str());
    delete bound;
    EXPECT_EQ(pstring_to_std_string(player_prefs->name), c.stored);
  }
}

TEST_F(WidgetWrappers, NameWidgetReadsNoMoreThanTheFieldFromADamagedLengthByte)
{
  // Fills the length byte too, which is then set to 200. Loading must stop after the 32 characters
  // of the field, and storing writes the true length of 32 back over the damaged one.
  memset(player_prefs->name, 'q', sizeof player_prefs->name);
  player_prefs->name[0] = 200;
  w_text_entry entry("Name", 255, "");
  delete new NameWidget(new EditTextWidget(&entry));
  EXPECT_EQ(std::string(entry.get_text()), std::string(32, 'q'));
  EXPECT_EQ(player_prefs->name[0], 32);
}

TEST_F(WidgetWrappers, JoinAddressWidgetStoresATerminatedAddressInItsField)
{
  const struct {
    std::string typed;
    std::string stored;
  } cases[] = {
      {"192.168.0.7", "192.168.0.7"},
      {"", ""},
      {std::string(300, 'a'), std::string(255, 'a')},
  };
  for (const auto& c : cases) {
    strcpy(network_prefs->join_address, "old.host");
    // The entry has room for 400 characters, so the 300 typed ones reach the store whole. There
    // they are cut to 255, which leaves a byte for the terminating zero.
    w_text_entry entry("Address", 400, "");
    auto* bound = new JoinAddressWidget(new EditTextWidget(&entry));
    EXPECT_STREQ(entry.get_text(), "old.host");
    entry.set_text(c.typed.c_str());
    delete bound;
    EXPECT_EQ(std::string(network_prefs->join_address), c.stored);
  }

  // An unterminated field read from a damaged file is read within its bytes.
  memset(network_prefs->join_address, 'z', sizeof network_prefs->join_address);
  w_text_entry entry("Address", 400, "");
  delete new JoinAddressWidget(new EditTextWidget(&entry));
  EXPECT_EQ(std::string(entry.get_text()), std::string(255, 'z'));
}

TEST_F(WidgetWrappers, BoundWidgetsInARunningDialogStoreWhatTheUserLeftThere)
{
  // As the join dialog: a toggle and a name entry, changed by keys, then
  // accepted; the bindings end after the dialog has run.
  network_prefs->join_by_address = false;
  copy_string_to_pstring("Kara", player_prefs->name);
  // The dialog destroys the widgets appended to it, so both bindings are deleted while it still
  // exists: on ending they read the widgets.
  dialog d;
  auto* toggle = new w_toggle("By address", false);
  auto* entry = new w_text_entry("Name", 32, "");
  d.append_widget(toggle);
  d.append_widget(entry);
  auto* by_address = new JoinByAddressWidget(new ToggleWidget(toggle));
  auto* name = new NameWidget(new EditTextWidget(entry));
  dialogfx::dialog_driver driver;
  // Right switches the toggle on and Down moves the focus to the name entry. Backspace turns
  // "Kara" into "Kar", and the typed i makes it "Kari".
  driver.then(dialogfx::key(SDLK_RIGHT))
      .then(dialogfx::key(SDLK_DOWN))
      .then(dialogfx::key(SDLK_BACKSPACE))
      .then(dialogfx::key(SDLK_i, KMOD_NONE, 'i'))
      .then(dialogfx::close_with(0));
  EXPECT_EQ(driver.run(d), 0);
  EXPECT_FALSE(network_prefs->join_by_address) << "nothing is stored before the binding ends";
  delete by_address;
  delete name;
  EXPECT_TRUE(network_prefs->join_by_address);
  EXPECT_EQ(pstring_to_std_string(player_prefs->name), "Kari");
}

TEST_F(WidgetWrappers, PlayersInGameRedrawDrawsItsDialogWhileItRuns)
{
  dialog d;
  auto* players = new w_players_in_game2(false);
  d.append_widget(players);
  d.append_widget(new w_button("OK", close_dialog_accept, &d));
  PlayersInGameWidget wrapper(players);
  dialogfx::dialog_driver driver;
  // Starts true so that the test fails if the driver's step never runs.
  bool dirty_after = true;
  // The flag is read in the same step as the redraw, before the dialog's own loop gets a turn to
  // draw the widget and clear it.
  driver.then([&](dialog&) {
    wrapper.redraw();
    dirty_after = players->dirty;
  });
  driver.then(dialogfx::close_with(0));
  EXPECT_EQ(driver.run(d), 0);
  EXPECT_TRUE(players->topology_mode);
  EXPECT_FALSE(dirty_after) << "the refreshed widget is drawn at once";
}

// ---- Chat histories ----

class ChatHistories : public WidgetWrappers {
protected:
  // A text box in a dialog, as the network dialogs show a chat.
  w_text_box* add_box(dialog& d)
  {
    // The dialog owns the box, so the returned pointer is good only as long as the dialog lives.
    auto* box = new w_text_box(300, 4);
    d.append_widget(box);
    return box;
  }
};

TEST_F(ChatHistories, AHistoryShowsItsLinesInEveryTextBoxAttachedToIt)
{
  ChatHistory history;
  history.append("one");
  history.append("two");
  EXPECT_EQ(history.get_notification_adapter(), nullptr);
  history.append("three");
  EXPECT_EQ(history.get_lines(), (std::vector<std::string>{"one", "two", "three"}));

  dialog d;
  w_text_box* box = add_box(d);
  // A line the history does not know. It must be gone after attaching, which replaces the contents
  // of the box instead of adding to them.
  box->append_text("stale");
  // Declared after the dialog, so it is destroyed first, while the box it shows still exists.
  HistoricTextboxWidget shown(new TextBoxWrapper(box));
  shown.attach_history(&history);
  EXPECT_EQ(box->get_lines(), (std::vector<std::string>{"one", "two", "three"}));
  EXPECT_EQ(box->get_num_items(), 3u);
  EXPECT_NE(history.get_notification_adapter(), nullptr);

  history.append("four");
  EXPECT_EQ(box->get_lines().back(), "four");
  history.clear();
  EXPECT_TRUE(box->get_lines().empty());
  EXPECT_EQ(box->get_num_items(), 0u);
  EXPECT_TRUE(history.get_lines().empty());

  // Attaching none empties the box and follows nothing.
  history.append("five");
  shown.attach_history(nullptr);
  EXPECT_TRUE(box->get_lines().empty());
  EXPECT_EQ(history.get_notification_adapter(), nullptr);
  history.append("six");
  EXPECT_TRUE(box->get_lines().empty());
}

TEST_F(ChatHistories, LongLinesAreWordWrappedInTheBox)
{
  ChatHistory history;
  // Three words of 30 letters and two spaces, 92 characters in all, are too wide for one line of
  // the box and offer a break at each space.
  const std::string long_line = std::string(30, 'w') + " " + std::string(30, 'v') + " " + std::string(30, 'u');
  history.append(long_line);
  dialog d;
  w_text_box* box = add_box(d);
  HistoricTextboxWidget shown(new TextBoxWrapper(box));
  shown.attach_history(&history);
  ASSERT_GT(box->get_lines().size(), 1u);
  // The pieces are joined with nothing between them and must give the original line, so wrapping
  // keeps the space at each break.
  std::string joined;
  for (const std::string& line : box->get_lines())
    joined += line;
  EXPECT_EQ(joined, long_line);
}

TEST_F(ChatHistories, ATextBoxLeavesOnlyItsOwnPlaceInTheHistory)
{
  ChatHistory history;
  history.append("one");
  dialog d;
  w_text_box* first_box = add_box(d);
  w_text_box* second_box = add_box(d);
  auto* first = new HistoricTextboxWidget(new TextBoxWrapper(first_box));
  HistoricTextboxWidget second(new TextBoxWrapper(second_box));
  first->attach_history(&history);
  second.attach_history(&history); // the dialog was rebuilt: the newest box follows
  // A history has one adapter at a time: attaching the second box took the place of the first. The
  // pointer is kept to show later that it is still the second's.
  ChatHistory::NotificationAdapter* followed = history.get_notification_adapter();
  ASSERT_NE(followed, nullptr);

  // The first box was left behind; neither leaving it again nor destroying
  // it takes the history from the second.
  first->attach_history(nullptr);
  EXPECT_EQ(history.get_notification_adapter(), followed);
  // The first box takes the history over and the second takes it back, so the first is once more a
  // box that was replaced when it is deleted.
  first->attach_history(&history);
  second.attach_history(&history);
  delete first;
  EXPECT_EQ(history.get_notification_adapter(), followed);
  history.append("two");
  EXPECT_EQ(second_box->get_lines(), (std::vector<std::string>{"one", "two"}));

  // Destroying the box that is followed leaves the history on its own.
  HistoricTextboxWidget* third = new HistoricTextboxWidget(new TextBoxWrapper(add_box(d)));
  third->attach_history(&history);
  delete third;
  // The second box still exists but does not get the history back: it was replaced when the third
  // was attached.
  EXPECT_EQ(history.get_notification_adapter(), nullptr);
  history.append("three");
  EXPECT_EQ(history.get_lines().size(), 3u);
}

TEST_F(ChatHistories, ABoxDestroyedWithItsDialogIsLeftBeforeTheNextLine)
{
  ChatHistory history;
  history.append("one");
  // Declared outside the block because the wrapper must outlive the dialog that owns its box.
  HistoricTextboxWidget* shown = nullptr;
  {
    dialog d;
    shown = new HistoricTextboxWidget(new TextBoxWrapper(add_box(d)));
    shown->attach_history(&history);
  }
  // The box went with its dialog; the chat goes on without it.
  history.append("two");
  // Adding the line was enough to make the history drop its adapter, since the box behind it no
  // longer exists.
  EXPECT_EQ(history.get_notification_adapter(), nullptr);
  history.clear();
  // Attaching again through a wrapper whose box has gone does nothing, and the history stays
  // without an adapter.
  shown->attach_history(&history);
  EXPECT_EQ(history.get_notification_adapter(), nullptr);
  delete shown;
  history.append("three");
  EXPECT_EQ(history.get_lines(), (std::vector<std::string>{"three"}));
}

// ---- The players of the topology ----

TEST_F(WidgetWrappers, PlayersInGameRedrawRefreshesFromTheTopology)
{
  TopologyRecord gathered = TopologyRecord();
  gathered.player_count = 2;
  for (int i = 0; i < 2; ++i) {
    player_info& info = gathered.players[i].player_data;
    // Names in the topology are length-prefixed: a count of 3, then the letters. The entries read
    // at the end hold them as zero-terminated strings.
    info.name[0] = 3;
    memcpy(info.name + 1, i == 0 ? "Ann" : "Bob", 3);
    info.team = int16(i);
  }
  // The widget reads the topology and the network state from globals. The first is pointed at a
  // local record, so both old values are kept to be put back.
  TopologyRecord* kept_topology = topology;
  const int16 kept_state = netState.load();
  topology = &gathered;
  netState = netGathering;
  dialog d;
  auto* players = new w_players_in_game2(false);
  d.append_widget(players);
  PlayersInGameWidget wrapper(players);
  EXPECT_FALSE(wrapper.hidden);
  EXPECT_FALSE(wrapper.inactive);
  EXPECT_EQ(wrapper.wrapped_widget, players);
  wrapper.redraw();
  // Put back right after the redraw and before the assertions: a failed ASSERT returns early and
  // would otherwise leave the global pointing at a record that no longer exists.
  topology = kept_topology;
  netState = kept_state;
  EXPECT_TRUE(players->topology_mode);
  ASSERT_EQ(players->get_player_entries().size(), 2u);
  EXPECT_STREQ(players->get_player_entries()[0].name, "Ann");
  EXPECT_STREQ(players->get_player_entries()[1].name, "Bob");
}

} // namespace
