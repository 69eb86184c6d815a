// Dialog items addressed by identifier: the classic helpers, the QQ_
// helpers and the unchecked ones.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "csdialogs.h"
#include "csstrings.h"
#include "dialog_driver.h"
#include "sdl_dialogs.h"
#include "sdl_widgets.h"

namespace {

// Drives dialog widgets through helpers that find them by number, and checks each effect on the
// widget itself. The fixture builds a fresh dialog for every test, gives its widgets identifiers
// and keeps typed pointers to them, so a test can write through a helper and read the widget, or
// the other way round. Two counters record the change callbacks, which these helpers must not run.
// The classic helpers abort on a missing dialog, item or kind, so those cases run as death tests
// on the same fixture.
const char* const three_labels[] = {"red", "green", "blue", nullptr};

// ITEM_MISSING is never given to a widget in SetUp, so a lookup for it finds nothing. A new item
// must not take 99.
enum {
  ITEM_SELECT = 1,
  ITEM_TOGGLE,
  ITEM_POPUP,
  ITEM_ENTRY,
  ITEM_NUMBER,
  ITEM_STATIC,
  ITEM_EMPTY_SELECT,
  ITEM_BUTTON,
  ITEM_MISSING = 99
};

// One dialog with an item of every kind the helpers know.
class DialogItems : public testing::Test {
protected:
  // The environment comes first because the dialog and widgets are built under it. If it raises a
  // fatal failure, SetUp returns at once and no widget is made.
  void SetUp() override
  {
    ASSERT_NO_FATAL_FAILURE(environment.reset(new dialogfx::dialog_environment()));
    d.reset(new dialog);
    // No label count is passed: the nullptr at the end of the array marks where the labels stop.
    // The selector starts on index 1, "green".
    select = add(new w_select("Colour", 1, three_labels), ITEM_SELECT);
    select->set_selection_changed_callback([this](w_select*) { ++select_notified; });
    toggle = add(new w_toggle("Sound", false), ITEM_TOGGLE);
    toggle->set_selection_changed_callback([this](w_select*) { ++toggle_notified; });
    popup = add(new w_select_popup("Level"), ITEM_POPUP);
    // The labels go in before the selection, because an index past the end of the labels leaves a
    // popup with no selection.
    popup->set_labels({"one", "two", "three"});
    popup->set_selection(1);
    entry = add(new w_text_entry("Name", 300, "Kara"), ITEM_ENTRY);
    number = add(new w_number_entry("Limit", 10), ITEM_NUMBER);
    text = add(new w_static_text("Message", 0, 0), ITEM_STATIC);
    // With no labels the selector has no valid index. It reads as 65535 through the QQ_ helper and
    // as 0 through the classic one, which adds one in 16 bits.
    empty_select = add(new w_select("None", 4, nullptr), ITEM_EMPTY_SELECT);
    button = add(new w_button("OK", action_proc(), nullptr), ITEM_BUTTON);
  }
  // The dialog is destroyed while its environment still exists. After that the widget pointers of
  // the fixture must not be used.
  void TearDown() override
  {
    d.reset();
    environment.reset();
  }

  // Returns the widget with its own type, so SetUp can store it and go on calling members the base
  // widget lacks.
  template <class T>
  T* add(T* w, int16 id)
  {
    w->identifier = id;
    d->append_widget(w);
    return w;
  }

  // Declared before the dialog, so that even without TearDown the members would be destroyed in
  // the right order, dialog first.
  std::unique_ptr<dialogfx::dialog_environment> environment;
  std::unique_ptr<dialog> d;
  w_select* select;
  w_toggle* toggle;
  w_select_popup* popup;
  w_text_entry* entry;
  w_number_entry* number;
  w_static_text* text;
  w_select* empty_select;
  w_button* button;
  // googletest makes a new fixture object for every test, so both counters start from 0 each time.
  int select_notified = 0;
  int toggle_notified = 0;
};

// Code -1 leaves the item as it is, 1 enables it, and the other codes tried here (0, 2, 255)
// disable it. All three classic helpers must agree on this.
TEST_F(DialogItems, EnableCodesEnableDisableOrLeaveTheItem)
{
  const struct {
    bool before;
    int16 code;
    bool after;
  } cases[] = {
      {true, -1, true}, {false, -1, false}, {true, 0, false}, {true, 255, false},
      {true, 2, false}, {false, 1, true},   {true, 1, true},
  };
  for (const auto& c : cases) {
    // Helpers 1 and 2 get the value -1, which means no change of value. That is why the boolean
    // helper may be pointed at a plain selector here, while with a real value it would abort.
    for (int helper = 0; helper < 3; ++helper) {
      // Set again before every call, since the helper before it may have changed the state.
      select->set_enabled(c.before);
      if (helper == 0)
        modify_control_enabled(d.get(), ITEM_SELECT, c.code);
      else if (helper == 1)
        modify_selection_control(d.get(), ITEM_SELECT, c.code, -1);
      else
        modify_boolean_control(d.get(), ITEM_SELECT, c.code, -1);
      EXPECT_EQ(select->enabled, c.after) << "code " << c.code << ", helper " << helper;
    }
  }
  EXPECT_EQ(select->get_selection(), 1u);
}

TEST_F(DialogItems, ClassicSelectorsSpeakFromOneTogglesFromZero)
{
  // The classic value 1 is index 0 in the widget, and 3 is index 2. The same offset is undone on
  // reading.
  modify_selection_control(d.get(), ITEM_SELECT, -1, 1);
  EXPECT_EQ(select->get_selection(), 0u);
  EXPECT_EQ(get_selection_control_value(d.get(), ITEM_SELECT), 1);
  modify_selection_control(d.get(), ITEM_SELECT, -1, 3);
  EXPECT_EQ(get_selection_control_value(d.get(), ITEM_SELECT), 3);
  // A toggle is a selector too.
  modify_selection_control(d.get(), ITEM_TOGGLE, -1, 2);
  // Value 2 is index 1, which is the "on" state, so the boolean reader gives true for it.
  EXPECT_EQ(get_selection_control_value(d.get(), ITEM_TOGGLE), 2);
  EXPECT_TRUE(get_boolean_control_value(d.get(), ITEM_TOGGLE));
  modify_boolean_control(d.get(), ITEM_TOGGLE, 0, 0);
  EXPECT_FALSE(get_boolean_control_value(d.get(), ITEM_TOGGLE));
  EXPECT_FALSE(toggle->enabled);
  // The call above disabled the toggle and -1 keeps it so. A disabled item still takes a new
  // value.
  modify_boolean_control(d.get(), ITEM_TOGGLE, -1, 1);
  EXPECT_EQ(toggle->get_selection(), 1u);
  // Set without running the selectors' callbacks.
  EXPECT_EQ(select_notified, 0);
  EXPECT_EQ(toggle_notified, 0);
  // No labels: 65535 + 1 in 16 bits.
  EXPECT_EQ(get_selection_control_value(d.get(), ITEM_EMPTY_SELECT), 0);
}

TEST_F(DialogItems, ClassicTextHelpersCopyPstringsBothWays)
{
  // A Pascal string is a length byte and up to 255 characters, hence 256 bytes.
  unsigned char pstring[256];
  copy_string_to_pstring("Vel", pstring);
  copy_pstring_to_text_field(d.get(), ITEM_ENTRY, pstring);
  EXPECT_STREQ(entry->get_text(), "Vel");
  copy_string_to_pstring("Ready", pstring);
  copy_pstring_to_static_text(d.get(), ITEM_STATIC, pstring);
  EXPECT_STREQ(text->get_text(), "Ready");

  // The 300-character text is cut to 255, the most a length byte can count.
  const struct {
    std::string held;
    std::string read;
  } cases[] = {
      {"", ""},
      {"Kara", "Kara"},
      {std::string(255, 'k'), std::string(255, 'k')},
      {std::string(300, 'k'), std::string(255, 'k')},
  };
  for (const auto& c : cases) {
    entry->set_text(c.held.c_str());
    // One byte more than the helper may write. The marker in the last one shows an overrun, which
    // the 255 and 300 character cases would cause first.
    unsigned char out[257];
    out[256] = 0xAB;
    copy_pstring_from_text_field(d.get(), ITEM_ENTRY, out);
    EXPECT_EQ(pstring_to_std_string(out), c.read);
    EXPECT_EQ(out[256], 0xAB) << "written past the 256-byte buffer";
  }
}

// Reading takes the leading number and stops at the first other character: "12ab" gives 12, and
// "ab" or an empty text gives 0. Leading zeros do not mean octal, so "0042" is 42.
TEST_F(DialogItems, NumbersAreShownAndReadInDecimal)
{
  const struct {
    const char* held;
    long read;
  } cases[] = {{"12ab", 12}, {"ab", 0}, {"", 0}, {"0042", 42}, {"-7", -7}, {"2147483647", 2147483647L}};
  for (const auto& c : cases) {
    number->set_text(c.held);
    EXPECT_EQ(extract_number_from_text_item(d.get(), ITEM_NUMBER), c.read) << c.held;
    EXPECT_EQ(QQ_extract_number_from_text_control(d.get(), ITEM_NUMBER), c.read) << c.held;
  }
  insert_number_into_text_item(d.get(), ITEM_NUMBER, -305);
  EXPECT_STREQ(number->get_text(), "-305");
  QQ_insert_number_into_text_control(d.get(), ITEM_NUMBER, 1800);
  EXPECT_STREQ(number->get_text(), "1800");
  // Not number entries: left alone, read as 0.
  QQ_insert_number_into_text_control(d.get(), ITEM_ENTRY, 5);
  EXPECT_STREQ(entry->get_text(), "Kara");
  EXPECT_EQ(QQ_extract_number_from_text_control(d.get(), ITEM_ENTRY), 0);
  EXPECT_EQ(QQ_extract_number_from_text_control(d.get(), ITEM_MISSING), 0);
}

TEST_F(DialogItems, QQReadsByKindAndGivesNothingForOtherItems)
{
  // Turned on so that one row of the table expects true. Otherwise a reader that always gave false
  // would pass.
  toggle->set_selection(1, false);
  // QQ_ selector values count from zero, unlike the classic ones. The static text reads as empty
  // although it shows "Message": the text reader does not cover that kind, while the text setter
  // does.
  const struct {
    int item;
    int selector;
    bool boolean;
    std::string text;
  } cases[] = {
      {ITEM_SELECT, 1, false, ""},
      {ITEM_TOGGLE, 1, true, ""},
      {ITEM_POPUP, 1, false, ""},
      {ITEM_ENTRY, 0, false, "Kara"},
      {ITEM_NUMBER, 0, false, "10"},
      {ITEM_STATIC, 0, false, ""},
      {ITEM_EMPTY_SELECT, 65535, false, ""},
      {ITEM_BUTTON, 0, false, ""},
      {ITEM_MISSING, 0, false, ""},
      // Only the low 16 bits name the item.
      {0x10000 + ITEM_TOGGLE, 1, true, ""},
  };
  // All three readers are tried on every item, so the wrong kind must give 0, false or an empty
  // string instead of aborting. The last row passes 0x10002, whose low 16 bits are 2, the toggle.
  for (const auto& c : cases) {
    EXPECT_EQ(QQ_get_selector_control_value(d.get(), c.item), c.selector) << c.item;
    EXPECT_EQ(QQ_get_boolean_control_value(d.get(), c.item), c.boolean) << c.item;
    EXPECT_EQ(QQ_copy_string_from_text_control(d.get(), c.item), c.text) << c.item;
  }
  // A popup without a selection reads as -1, whereas a selector without labels reads as 65535.
  popup->set_selection(-1);
  EXPECT_EQ(QQ_get_selector_control_value(d.get(), ITEM_POPUP), -1);
}

TEST_F(DialogItems, QQSetsByKindAndLeavesOtherItemsAlone)
{
  QQ_set_selector_control_value(d.get(), ITEM_SELECT, 2);
  EXPECT_EQ(select->get_selection(), 2u);
  QQ_set_boolean_control_value(d.get(), ITEM_TOGGLE, true);
  EXPECT_EQ(toggle->get_selection(), 1u);
  QQ_set_boolean_control_value(d.get(), ITEM_TOGGLE, false);
  EXPECT_EQ(toggle->get_selection(), 0u);
  EXPECT_EQ(select_notified, 0);
  EXPECT_EQ(toggle_notified, 0);

  QQ_set_selector_control_value(d.get(), ITEM_POPUP, 2);
  EXPECT_EQ(popup->get_selection(), 2);
  EXPECT_STREQ(popup->get_label(), "three");
  // Three labels and value 5: no selection, empty text.
  QQ_set_selector_control_value(d.get(), ITEM_POPUP, 5);
  EXPECT_EQ(popup->get_selection(), -1);
  EXPECT_STREQ(popup->get_label(), "");

  QQ_copy_string_to_text_control(d.get(), ITEM_ENTRY, "Zed");
  EXPECT_STREQ(entry->get_text(), "Zed");
  QQ_copy_string_to_text_control(d.get(), ITEM_STATIC, "Joined");
  EXPECT_STREQ(text->get_text(), "Joined");

  QQ_set_boolean_control_value(d.get(), ITEM_SELECT, true); // not a toggle
  EXPECT_EQ(select->get_selection(), 2u);
  // These calls name an item of the wrong kind or none at all. They have to return quietly and
  // leave the entry's "Zed" in place.
  QQ_set_selector_control_value(d.get(), ITEM_ENTRY, 1);
  QQ_copy_string_to_text_control(d.get(), ITEM_BUTTON, "x");
  QQ_set_selector_control_value(d.get(), ITEM_MISSING, 1);
  QQ_copy_string_to_text_control(d.get(), ITEM_MISSING, "x");
  EXPECT_STREQ(entry->get_text(), "Zed");

  // Disabling comes first because the entry starts enabled, so both calls make a visible change.
  const struct {
    void (*helper)(dialog*, int);
    bool after;
  } activity[] = {{QQ_disable_control, false}, {QQ_enable_control, true}};
  for (const auto& a : activity) {
    a.helper(d.get(), ITEM_ENTRY);
    EXPECT_EQ(entry->enabled, a.after);
    a.helper(d.get(), ITEM_MISSING);
  }
  QQ_set_control_activity(d.get(), ITEM_BUTTON, false);
  EXPECT_FALSE(button->enabled);
}

TEST_F(DialogItems, QQLabelsReplaceAPopupsListAndASelectorsLabels)
{
  QQ_set_selector_control_labels(d.get(), ITEM_POPUP, {"a", "b", "c", "d"});
  EXPECT_EQ(popup->get_labels(), (std::vector<std::string>{"a", "b", "c", "d"}));
  // The selection and the shown text stay until the selection is next set.
  EXPECT_EQ(popup->get_selection(), 1);
  EXPECT_STREQ(popup->get_label(), "two");
  // Setting the index it already has still refreshes the shown text, from "two" to "b". A shortcut
  // for an unchanged index would leave the old text showing.
  QQ_set_selector_control_value(d.get(), ITEM_POPUP, 1);
  EXPECT_STREQ(popup->get_label(), "b");

  const std::vector<std::string> set = string_vector_from_string_set(129);
  // Fatal if it fails, because set[2] is read below.
  ASSERT_GE(set.size(), 3u);
  QQ_set_selector_control_labels_from_stringset(d.get(), ITEM_POPUP, 129);
  EXPECT_EQ(popup->get_labels(), set);
  QQ_set_selector_control_labels_from_stringset(d.get(), ITEM_SELECT, 129);
  ASSERT_EQ(select->get_num_labels(), set.size());
  EXPECT_EQ(std::string(select->get_labels()[2]), set[2]);
  EXPECT_EQ(select->get_selection(), 1u);

  // Other items take no labels.
  QQ_set_selector_control_labels(d.get(), ITEM_SELECT, {"x"});
  EXPECT_EQ(select->get_num_labels(), set.size());
  QQ_set_selector_control_labels(d.get(), ITEM_MISSING, {"x"});
  QQ_set_selector_control_labels_from_stringset(d.get(), ITEM_ENTRY, 129);
}

// These helpers accept a null dialog or an unknown identifier and do nothing. The final check
// shows that the calls with a null dialog did not reach the real button.
TEST_F(DialogItems, UncheckedHelpersSkipWhatIsNotThere)
{
  EXPECT_TRUE(dialog_item_exists(d.get(), ITEM_BUTTON));
  EXPECT_FALSE(dialog_item_exists(d.get(), ITEM_MISSING));
  EXPECT_FALSE(dialog_item_exists(nullptr, ITEM_BUTTON));
  disable_dialog_item(d.get(), ITEM_BUTTON);
  EXPECT_FALSE(button->enabled);
  enable_dialog_item(d.get(), ITEM_BUTTON);
  EXPECT_TRUE(button->enabled);
  disable_dialog_item(d.get(), ITEM_MISSING);
  enable_dialog_item(nullptr, ITEM_BUTTON);
  disable_dialog_item(nullptr, ITEM_BUTTON);
  EXPECT_TRUE(button->enabled);
}

using DialogItemsDeathTest = DialogItems;

// Two rows pass -1 for "leave alone" on a missing item and must still abort: the item is looked up
// before the code is considered.
TEST_F(DialogItemsDeathTest, ClassicHelpersStopForAMissingDialogItemOrKind)
{
  unsigned char pstring[256] = {0};
  // Checked in this order: the dialog, the item, then its kind. The message
  // spells NULL as the C library's headers define it for C++.
  const struct {
    const char* name;
    std::function<void(dialog*)> call;
    // A regular expression searched for in what the dying process prints, so the alternatives in
    // brackets cover both spellings.
    const char* message;
  } cases[] = {
      {"enable without a dialog", [](dialog*) { modify_control_enabled(nullptr, ITEM_SELECT, 1); },
       "inDialog != (__null|nullptr)"},
      {"enable a missing item", [](dialog* dd) { modify_control_enabled(dd, ITEM_MISSING, -1); },
       "theWidget != (__null|nullptr)"},
      {"select a missing item", [](dialog* dd) { modify_selection_control(dd, ITEM_MISSING, -1, -1); },
       "theWidget != (__null|nullptr)"},
      {"select an entry", [](dialog* dd) { modify_selection_control(dd, ITEM_ENTRY, -1, 1); }, "theItem != (__null|nullptr)"},
      {"switch a plain selector", [](dialog* dd) { modify_boolean_control(dd, ITEM_SELECT, -1, 1); },
       "theItem != (__null|nullptr)"},
      {"read a popup as a selector", [](dialog* dd) { get_selection_control_value(dd, ITEM_POPUP); },
       "theItem != (__null|nullptr)"},
      {"read a selector as a toggle", [](dialog* dd) { get_boolean_control_value(dd, ITEM_SELECT); },
       "theItem != (__null|nullptr)"},
      {"text into a static text", [&](dialog* dd) { copy_pstring_to_text_field(dd, ITEM_STATIC, pstring); },
       "theItem != (__null|nullptr)"},
      {"static text into an entry", [&](dialog* dd) { copy_pstring_to_static_text(dd, ITEM_ENTRY, pstring); },
       "theItem != (__null|nullptr)"},
      {"text from a missing item", [&](dialog* dd) { copy_pstring_from_text_field(dd, ITEM_MISSING, pstring); },
       "theWidget != (__null|nullptr)"},
      {"number into a text entry", [](dialog* dd) { insert_number_into_text_item(dd, ITEM_ENTRY, 1); },
       "theItem != (__null|nullptr)"},
      {"number from a missing item", [](dialog*) { extract_number_from_text_item(nullptr, ITEM_NUMBER); },
       "inDialog != (__null|nullptr)"},
      {"QQ without a dialog", [](dialog*) { QQ_get_selector_control_value(nullptr, ITEM_SELECT); },
       "inDialog != (__null|nullptr)"},
      {"QQ enable without a dialog", [](dialog*) { QQ_enable_control(nullptr, ITEM_SELECT); }, "inDialog != (__null|nullptr)"},
  };
  // EXPECT_DEATH runs the call in a child process, so the fixture's dialog is unchanged for the
  // next row.
  for (const auto& c : cases)
    EXPECT_DEATH(c.call(d.get()), c.message) << c.name;
}

} // namespace
