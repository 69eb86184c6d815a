// The classic helpers' checks stop the program in every build.
#undef NDEBUG
#include <cassert>

// The system's assert, its expression printed as expanded (NULL as the
// compiler spells it).
#define item_assert(expression) assert(expression)

#include "csdialogs.h"

#include <cstdlib>

#include "csstrings.h"
#include "sdl_dialogs.h"
#include "sdl_widgets.h"

// A selector without labels reads as 65535.
static const uint32 NO_LABELS_SELECTION = 65535;

// The label count is asked first because without labels there is no selection worth reading.
static uint32 selector_value(const w_select* select)
{
  return select->get_num_labels() > 0 ? uint32(select->get_selection()) : NO_LABELS_SELECTION;
}

static void apply_enable_code(widget* theWidget, int16 code)
{
  if (code == CONTROL_ENABLE_UNCHANGED)
    return;
  // Any code but 1 that gets this far disables the item, so 2 disables just as 0 does.
  theWidget->set_enabled(code == CONTROL_ACTIVE);
}

// ---- Classic helpers ----

// The dialog's item, which must be there.
static widget* checked_item(dialog* inDialog, int16 inWhichItem)
{
  item_assert(inDialog != NULL);
  widget* theWidget = inDialog->widget_by_id(inWhichItem);
  item_assert(theWidget != NULL);
  return theWidget;
}

// The item, which must be there and of kind T.
template <class T>
static T* checked_item_of_kind(dialog* inDialog, int16 inWhichItem)
{
  // The cast gives null for an item of another kind, while classes derived from T pass.
  T* theItem = dynamic_cast<T*>(checked_item(inDialog, inWhichItem));
  item_assert(theItem != NULL);
  return theItem;
}

// The item is looked up before the code is examined, so a missing item stops the program even when
// the code is -1.
void modify_control_enabled(dialog* inDialog, int16 inWhichItem, int16 inChangeEnable)
{
  apply_enable_code(checked_item(inDialog, inWhichItem), inChangeEnable);
}

// The enable code is applied first and works on a widget of any kind. The item has to be a
// w_select only when a value is to be set, so -1 can be used on other kinds.
void modify_selection_control(dialog* inDialog, int16 inWhichItem, int16 inChangeEnable, int16 inChangeValue)
{
  apply_enable_code(checked_item(inDialog, inWhichItem), inChangeEnable);
  if (inChangeValue == -1)
    return;
  w_select* theSelect = checked_item_of_kind<w_select>(inDialog, inWhichItem);
  // Callers count labels from 1 and the widget from 0: value 3 selects index 2.
  theSelect->set_selection(size_t(inChangeValue - 1), false);
}

void modify_boolean_control(dialog* inDialog, int16 inWhichItem, int16 inChangeEnable, int16 inChangeValue)
{
  apply_enable_code(checked_item(inDialog, inWhichItem), inChangeEnable);
  if (inChangeValue == -1)
    return;
  w_toggle* theToggle = checked_item_of_kind<w_toggle>(inDialog, inWhichItem);
  // Unlike the selection control's value, this one is passed on unshifted, as 0 and 1 are the
  // toggle's own selections.
  theToggle->set_selection(size_t(inChangeValue), false);
}

// Selection 0 comes back as 1. Without labels, 65535 + 1 = 65536, which the cast to int16 cuts to
// 0.
int16 get_selection_control_value(dialog* inDialog, int16 inWhichItem)
{
  return int16(selector_value(checked_item_of_kind<w_select>(inDialog, inWhichItem)) + 1);
}

bool get_boolean_control_value(dialog* inDialog, int16 inWhichItem)
{
  return checked_item_of_kind<w_toggle>(inDialog, inWhichItem)->get_selection() != 0;
}

void copy_pstring_to_text_field(dialog* inDialog, int16 inWhichItem, const unsigned char* inString)
{
  w_text_entry* theEntry = checked_item_of_kind<w_text_entry>(inDialog, inWhichItem);
  // The converted string is a temporary that lives only until the end of this statement.
  theEntry->set_text(pstring_to_std_string(inString).c_str());
}

// Takes static text only; an editable field stops at the assert, and copy_pstring_to_text_field
// serves those.
void copy_pstring_to_static_text(dialog* inDialog, int16 inWhichItem, const unsigned char* inString)
{
  w_static_text* theText = checked_item_of_kind<w_static_text>(inDialog, inWhichItem);
  theText->set_text(pstring_to_std_string(inString).c_str());
}

void copy_pstring_from_text_field(dialog* inDialog, int16 inWhichItem, unsigned char* outString)
{
  w_text_entry* theEntry = checked_item_of_kind<w_text_entry>(inDialog, inWhichItem);
  // 255 is the most that the length byte of a Pascal string can count.
  copy_string_to_pstring(theEntry->get_text(), outString, 255);
}

void insert_number_into_text_item(dialog* inDialog, int16 inWhichItem, long inNumber)
{
  checked_item_of_kind<w_number_entry>(inDialog, inWhichItem)->set_number(int(inNumber));
}

// Parses the field's text as decimal up to the first character that does not fit: "12a" gives 12
// and an empty field gives 0.
long extract_number_from_text_item(dialog* inDialog, int16 inWhichItem)
{
  return strtol(checked_item_of_kind<w_number_entry>(inDialog, inWhichItem)->get_text(), nullptr, 10);
}

// ---- QQ_ helpers ----

// The item of kind T, or null.
template <class T>
static T* item_of_kind(dialog* inDialog, int inWhichItem)
{
  item_assert(inDialog != NULL);
  // Only the low 16 bits pick the item: 65541 finds item 5. Casting a null pointer gives null, so
  // a missing item and one of another kind look the same to the callers.
  return dynamic_cast<T*>(inDialog->widget_by_id(int16(inWhichItem)));
}

// Asks for the base kind widget, so an item of any kind can be switched.
void QQ_set_control_activity(dialog* inDialog, int inWhichItem, bool inActive)
{
  if (widget* theWidget = item_of_kind<widget>(inDialog, inWhichItem))
    theWidget->set_enabled(inActive);
}

void QQ_disable_control(dialog* inDialog, int inWhichItem) { QQ_set_control_activity(inDialog, inWhichItem, false); }

void QQ_enable_control(dialog* inDialog, int inWhichItem) { QQ_set_control_activity(inDialog, inWhichItem, true); }

void QQ_set_boolean_control_value(dialog* inDialog, int inWhichItem, bool inValue)
{
  if (w_toggle* theToggle = item_of_kind<w_toggle>(inDialog, inWhichItem))
    theToggle->set_selection(inValue ? 1 : 0, false);
}

// A missing item reads the same as a toggle that is off.
bool QQ_get_boolean_control_value(dialog* inDialog, int inWhichItem)
{
  w_toggle* theToggle = item_of_kind<w_toggle>(inDialog, inWhichItem);
  return theToggle && theToggle->get_selection() != 0;
}

// The item is tried as a w_select first, then as a pop-up. The 0 for a missing item is also the
// index of the first label, so callers who need the difference must test for the item themselves.
int QQ_get_selector_control_value(dialog* inDialog, int inWhichItem)
{
  if (w_select* theSelect = item_of_kind<w_select>(inDialog, inWhichItem))
    return int(selector_value(theSelect));
  if (w_select_popup* thePopup = item_of_kind<w_select_popup>(inDialog, inWhichItem))
    return thePopup->get_selection();
  return 0;
}

void QQ_set_selector_control_value(dialog* inDialog, int inWhichItem, int inValue)
{
  // The value goes in as a 0-based index, without the shift by one that modify_selection_control
  // makes.
  if (w_select* theSelect = item_of_kind<w_select>(inDialog, inWhichItem))
    theSelect->set_selection(size_t(inValue), false);
  else if (w_select_popup* thePopup = item_of_kind<w_select_popup>(inDialog, inWhichItem))
    thePopup->set_selection(inValue);
}

void QQ_insert_number_into_text_control(dialog* inDialog, int inWhichItem, long inNumber)
{
  if (w_number_entry* theEntry = item_of_kind<w_number_entry>(inDialog, inWhichItem))
    theEntry->set_number(int(inNumber));
}

long QQ_extract_number_from_text_control(dialog* inDialog, int inWhichItem)
{
  w_number_entry* theEntry = item_of_kind<w_number_entry>(inDialog, inWhichItem);
  return theEntry ? strtol(theEntry->get_text(), nullptr, 10) : 0;
}

// Writes to an editable field or, failing that, to static text. The reading counterpart knows only
// editable fields, so text put into a static item cannot be read back through it.
void QQ_copy_string_to_text_control(dialog* inDialog, int inWhichItem, const std::string& inString)
{
  if (w_text_entry* theEntry = item_of_kind<w_text_entry>(inDialog, inWhichItem))
    theEntry->set_text(inString.c_str());
  else if (w_static_text* theText = item_of_kind<w_static_text>(inDialog, inWhichItem))
    theText->set_text(inString.c_str());
}

std::string QQ_copy_string_from_text_control(dialog* inDialog, int inWhichItem)
{
  w_text_entry* theEntry = item_of_kind<w_text_entry>(inDialog, inWhichItem);
  return theEntry ? std::string(theEntry->get_text()) : std::string();
}

// Only pop-ups take labels from a vector; a w_select is left as it was.
void QQ_set_selector_control_labels(dialog* inDialog, int inWhichItem, std::vector<std::string> inLabels)
{
  if (w_select_popup* thePopup = item_of_kind<w_select_popup>(inDialog, inWhichItem))
    thePopup->set_labels(inLabels);
}

// A pop-up gets the strings themselves, while a w_select is given just the number of the string
// set.
void QQ_set_selector_control_labels_from_stringset(dialog* inDialog, int inWhichItem, int inStringSet)
{
  if (w_select_popup* thePopup = item_of_kind<w_select_popup>(inDialog, inWhichItem))
    thePopup->set_labels(string_vector_from_string_set(int16(inStringSet)));
  if (w_select* theSelect = item_of_kind<w_select>(inDialog, inWhichItem))
    theSelect->set_labels_stringset(int16(inStringSet));
}

// ---- Helpers without checks ----

static widget* item_if_any(dialog* inDialog, int16 inWhichItem)
{
  // The null test comes before the look-up, which lets the three calls below accept a missing
  // dialog where the other helpers would stop.
  return inDialog ? inDialog->widget_by_id(inWhichItem) : nullptr;
}

void disable_dialog_item(dialog* inDialog, int16 inWhichItem)
{
  if (widget* theWidget = item_if_any(inDialog, inWhichItem))
    theWidget->set_enabled(false);
}

void enable_dialog_item(dialog* inDialog, int16 inWhichItem)
{
  if (widget* theWidget = item_if_any(inDialog, inWhichItem))
    theWidget->set_enabled(true);
}

bool dialog_item_exists(dialog* inDialog, int16 inWhichItem) { return item_if_any(inDialog, inWhichItem) != nullptr; }
