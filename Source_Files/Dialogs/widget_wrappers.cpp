/*
 * Connects dialog logic and preferences to the themed widgets. Wrappers switch their widget on and
 * off and pass its changes to callbacks that can be replaced, while preference bindings load a
 * field into a widget and store the widget's value back on destruction. Bindings must therefore
 * end while their widgets still exist. Toggle and text wrappers may go before their widget, which
 * reaches them through a shared link; text box wrappers may outlive theirs and are told through a
 * list of live wrappers. A chat history sends its appends and clears to the one text box
 * registered with it.
 */
#include "widget_wrappers.h"

#include <algorithm>
#include <cstring>

#include "csstrings.h"
#include "network_dialog_widgets.h"
#include "player.h"
#include "preference_records.h"
#include "sdl_dialogs.h"
#include "sdl_widgets.h"

// ---- The wrapper base ----

SDLWidgetWidget::SDLWidgetWidget(widget* w) : wrapped_widget(w), hidden(false), inactive(false) {}

static void enable_wrapped(widget* w, bool enable)
{
  if (w)
    w->set_enabled(enable);
}

// The two flags are independent, and the widget is enabled only when neither is set. After hide
// and then activate it stays disabled until show; after deactivate, show alone does not enable it.
void SDLWidgetWidget::hide()
{
  hidden = true;
  enable_wrapped(wrapped_widget, false);
}

void SDLWidgetWidget::show()
{
  hidden = false;
  enable_wrapped(wrapped_widget, !inactive);
}

void SDLWidgetWidget::activate()
{
  inactive = false;
  enable_wrapped(wrapped_widget, !hidden);
}

void SDLWidgetWidget::deactivate()
{
  inactive = true;
  enable_wrapped(wrapped_widget, false);
}

// ---- Selectors, toggles, entries ----

SelectorWidget::SelectorWidget(widget* selection_widget)
    : SDLWidgetWidget(selection_widget), component(selection_widget)
{
}

SelectorWidget::~SelectorWidget() {}

void SelectorWidget::set_callback(value_changed_callback new_callback) { callback = new_callback; }

void SelectorWidget::set_labels_from_stringset(int string_set)
{
  set_labels(string_vector_from_string_set(int16(string_set)));
}

// The widget's own callback goes through the wrapper's, which the wrapper
// may replace at any time; a wrapper deleted before its widget is simply no
// longer called.
ToggleWidget::ToggleWidget(w_toggle* toggle)
    : SDLWidgetWidget(toggle), component(toggle), link(std::make_shared<ToggleWidget*>(this))
{
  // The lambda holds its own copy of the shared link rather than this, because the toggle may call
  // it after the wrapper has been deleted. The callback is looked up at each change, so a later
  // set_callback takes effect without registering again.
  component->set_selection_changed_callback([link = link](w_select* select) {
    ToggleWidget* wrapper = *link;
    if (wrapper && wrapper->callback)
      wrapper->callback(select->get_selection() != 0);
  });
}

// The lambda in the toggle keeps the shared pointer alive, so this null is what it finds on the
// next change.
ToggleWidget::~ToggleWidget() { *link = nullptr; }

EditTextWidget::EditTextWidget(w_text_entry* entry)
    : SDLWidgetWidget(entry), component(entry), link(std::make_shared<EditTextWidget*>(this))
{
  component->set_value_changed_callback([link = link](w_text_entry* changed) {
    EditTextWidget* wrapper = *link;
    if (wrapper && wrapper->callback)
      wrapper->callback(changed->get_text());
  });
}

EditTextWidget::~EditTextWidget() { *link = nullptr; }

void EditTextWidget::set_enter_callback(enter_pressed_callback new_callback)
{
  enter_callback = new_callback;
  // The entry gets a forwarder, not the callback itself: it does nothing once the wrapper is gone,
  // and an empty enter_callback is caught in enter_pressed.
  component->set_enter_pressed_callback([link = link](w_text_entry*) {
    if (EditTextWidget* wrapper = *link)
      wrapper->enter_pressed();
  });
}

void EditTextWidget::enter_pressed()
{
  if (enter_callback)
    enter_callback('\r');
}

// ---- Text boxes that may outlive their widget ----

// The text-box wrappers that exist; a widget's destructor looks here.
// Never destroyed, so that widgets destroyed at exit may still look.
static std::vector<TextBoxWrapper*>& live_text_box_wrappers()
{
  static std::vector<TextBoxWrapper*>* wrappers = new std::vector<TextBoxWrapper*>;
  return *wrappers;
}

TextBoxWrapper::TextBoxWrapper(w_text_box* box) : SDLWidgetWidget(box), component(box)
{
  live_text_box_wrappers().push_back(this);
}

TextBoxWrapper::~TextBoxWrapper()
{
  std::vector<TextBoxWrapper*>& wrappers = live_text_box_wrappers();
  wrappers.erase(std::remove(wrappers.begin(), wrappers.end(), this), wrappers.end());
}

void TextBoxWrapper::append_line(const std::string& line)
{
  if (component)
    component->append_text(line);
}

void forget_destroyed_widget(widget* w)
{
  // Called for widgets of every kind, so usually nothing matches. The search goes on after a match
  // because several wrappers may hold the same box. Clearing both pointers makes box_is_gone true
  // and turns hide, show and append_line into no-ops.
  for (TextBoxWrapper* wrapper : live_text_box_wrappers()) {
    if (wrapper->wrapped_widget == w) {
      wrapper->wrapped_widget = nullptr;
      wrapper->component = nullptr;
    }
  }
}

// ---- The players of the topology ----

PlayersInGameWidget::PlayersInGameWidget(w_players_in_game2* players) : SDLWidgetWidget(players), component(players)
{
}

void PlayersInGameWidget::redraw()
{
  component->topology_mode = true;
  component->refresh_from_game();
  // Without an owner there is no dialog to draw, and only the list is refreshed.
  if (component->owner)
    component->owner->draw_dirty_widgets();
}

// ---- Preference-bound wrappers ----

TogglePrefWidget::TogglePrefWidget(ToggleWidget* wrapper, bool* bound_field) : PrefWidget(wrapper, bound_field)
{
  wrapped->component->set_selection(*field ? 1 : 0, false);
}

// The store has to happen in this destructor: the base destructor, which runs afterwards, deletes
// the wrapper that store_value reads. The other bindings follow the same order.
TogglePrefWidget::~TogglePrefWidget() { TogglePrefWidget::store_value(); }

void TogglePrefWidget::store_value()
{
  const w_toggle* toggle = wrapped->component;
  *field = toggle->get_selection() != 0 || toggle->get_num_labels() == 0;
}

AutogatherWidget::AutogatherWidget(ToggleWidget* wrapper) : TogglePrefWidget(wrapper, &network_prefs->autogather) {}

JoinByAddressWidget::JoinByAddressWidget(ToggleWidget* wrapper)
    : TogglePrefWidget(wrapper, &network_prefs->join_by_address)
{
}

SelectorPrefWidget::SelectorPrefWidget(SelectorWidget* wrapper, int16* bound_field) : PrefWidget(wrapper, bound_field)
{
  wrapped->set_value(*field);
}

SelectorPrefWidget::~SelectorPrefWidget() { SelectorPrefWidget::store_value(); }

void SelectorPrefWidget::store_value() { *field = int16(wrapped->get_value()); }

TeamWidget::TeamWidget(SelectorWidget* wrapper) : SelectorPrefWidget(wrapper, &player_prefs->team) {}

ColourWidget::ColourWidget(SelectorWidget* wrapper) : SelectorPrefWidget(wrapper, &player_prefs->color) {}

// The field's length byte comes from the preferences file: never trusted
// past the field's capacity.
EditPStringPrefWidget::EditPStringPrefWidget(EditTextWidget* wrapper, unsigned char* bound_field, size_t max_chars)
    : PrefWidget(wrapper, bound_field), max_chars(max_chars)
{
  // The first byte is the character count and the text follows without a terminator. With
  // max_chars 31, a count of 200 reads 31 characters and a count of 0 gives an empty text. An
  // entry with a smaller limit cuts the text further, and the cut text is what gets stored later.
  const size_t length = std::min<size_t>(field[0], max_chars);
  const std::string text(reinterpret_cast<const char*>(field + 1), length);
  wrapped->component->set_text(text.c_str());
}

EditPStringPrefWidget::~EditPStringPrefWidget() { EditPStringPrefWidget::store_value(); }

void EditPStringPrefWidget::store_value()
{
  copy_string_to_pstring(wrapped->component->get_text(), field, int(max_chars));
}

static_assert(MAXIMUM_PLAYER_NAME_LENGTH <= PREFERENCES_NAME_LENGTH, "the name field holds a whole player name");

NameWidget::NameWidget(EditTextWidget* wrapper)
    : EditPStringPrefWidget(wrapper, player_prefs->name, MAXIMUM_PLAYER_NAME_LENGTH)
{
}

EditCStringPrefWidget::EditCStringPrefWidget(EditTextWidget* wrapper, char* bound_field, size_t field_size)
    : PrefWidget(wrapper, bound_field), field_size(field_size)
{
  // At most field_size - 1 bytes are read, so a field without a terminator is not read past its
  // end. field_size must be at least 1, since 0 - 1 would wrap to a huge size_t.
  const std::string text(field, strnlen(field, field_size - 1));
  wrapped->component->set_text(text.c_str());
}

EditCStringPrefWidget::~EditCStringPrefWidget() { EditCStringPrefWidget::store_value(); }

void EditCStringPrefWidget::store_value()
{
  copy_string_to_cstring(wrapped->component->get_text(), field, int(field_size - 1));
}

// The size comes from sizeof, so join_address has to remain an array; for a pointer this would
// give the pointer's size.
JoinAddressWidget::JoinAddressWidget(EditTextWidget* wrapper)
    : EditCStringPrefWidget(wrapper, network_prefs->join_address, sizeof network_prefs->join_address)
{
}

// ---- Chat histories ----

void ChatHistory::append(const std::string& line)
{
  // The line is stored before the adapter hears of it, so it is kept even when the adapter finds
  // its box gone and unregisters itself during the call.
  lines.push_back(line);
  if (adapter)
    adapter->on_line_appended(line);
}

void ChatHistory::clear()
{
  lines.clear();
  if (adapter)
    adapter->on_cleared();
}

HistoricTextboxWidget::HistoricTextboxWidget(TextBoxWrapper* text_box) : text_box(text_box), history(nullptr) {}

HistoricTextboxWidget::~HistoricTextboxWidget()
{
  // The history must be left first, or it would keep an adapter pointer to a destroyed object. The
  // history itself is not owned and has to live until it is left.
  leave_history();
  delete text_box;
}

// Another text box may have been attached to the history since: its
// adapter is left alone.
void HistoricTextboxWidget::leave_history()
{
  if (history && history->get_notification_adapter() == this)
    history->set_notification_adapter(nullptr);
  history = nullptr;
}

void HistoricTextboxWidget::empty_text_box()
{
  if (text_box->component)
    text_box->component->clear_text();
}

void HistoricTextboxWidget::attach_history(ChatHistory* new_history)
{
  // Leaving comes before the check, so a widget whose box is gone ends up with no history at all.
  leave_history();
  if (text_box->box_is_gone())
    return;
  history = new_history;
  empty_text_box();
  if (history) {
    // The loop runs over a copy, so it stays valid even if the history changes while its lines are
    // being shown.
    const std::vector<std::string> lines = history->get_lines();
    for (const std::string& line : lines)
      text_box->append_line(line);
    // Registering replaces the adapter of any other text box on this history; that box keeps its
    // lines but receives no new ones.
    history->set_notification_adapter(this);
  }
}

// A box destroyed with its dialog takes nothing more: the history is left.
void HistoricTextboxWidget::on_line_appended(const std::string& line)
{
  if (text_box->box_is_gone()) {
    leave_history();
    return;
  }
  text_box->append_line(line);
}

void HistoricTextboxWidget::on_cleared()
{
  if (text_box->box_is_gone()) {
    leave_history();
    return;
  }
  empty_text_box();
}
