/*
 * Connects dialog logic to SDL widgets: the logic's calls are passed on to the wrapped widget, and
 * the widget's events come back through a callback that the logic has set. Where a widget has
 * events, the constructor registers a lambda with it, the lambda calls a method of the wrapper,
 * and that method invokes the stored callback with the new value or the chosen player, if there is
 * one to pass. Until a callback is set, events end there without effect. The widget pointers are
 * held without ownership, so a widget must still exist when its wrapper's getters or setters are
 * called.
 */
#include "network_dialogs_sdl_wrappers.h"

#include "sdl_widgets.h"
#include "w_room_lists.h"

// Each widget's callback reaches its wrapper through a shared link that the
// wrapper's destructor empties, so a widget that outlives its wrapper only
// drops its events.

// ---- Buttons and texts ----

ButtonWidget::ButtonWidget(w_button* button)
    : SDLWidgetWidget(button), component(button), link(std::make_shared<ButtonWidget*>(this))
{
  // The lambda holds its own reference to the shared link, so the pointer it tests can still be
  // read, as null, after the wrapper has been destroyed.
  component->set_callback(
      [link = link](void*) {
        if (ButtonWidget* wrapper = *link)
          wrapper->clicked();
      },
      nullptr);
}

ButtonWidget::~ButtonWidget() { *link = nullptr; }

void ButtonWidget::clicked()
{
  // Calling an empty std::function throws, so a press before set_callback has to be filtered out
  // here.
  if (callback)
    callback();
}

StaticTextWidget::StaticTextWidget(w_static_text* text) : SDLWidgetWidget(text), component(text) {}

void StaticTextWidget::set_text(const std::string& text)
{
  component->set_text(text.c_str());
  component->dirty = true;
}

std::string StaticTextWidget::get_text() const { return component->get_text(); }

// ---- Selectors ----

SelectSelectorWidget::SelectSelectorWidget(w_select* s)
    : SelectorWidget(s), select(s), link(std::make_shared<SelectSelectorWidget*>(this))
{
  select->set_selection_changed_callback([link = link](w_select*) {
    if (SelectSelectorWidget* wrapper = *link)
      wrapper->selection_changed();
  });
}

SelectSelectorWidget::~SelectSelectorWidget() { *link = nullptr; }

void SelectSelectorWidget::set_labels_from_stringset(int string_set) { select->set_labels_stringset(int16(string_set)); }

void SelectSelectorWidget::set_labels(const std::vector<std::string>&) {}

int SelectSelectorWidget::get_value()
{
  return select->get_num_labels() > 0 ? int(select->get_selection()) : 65535;
}

void SelectSelectorWidget::set_value(int value)
{
  // Values come from preferences a player may have edited: one that names
  // no label must not reach the select.
  const bool is_label = value >= 0 && uint32(value) < select->get_num_labels();
  // With eight labels, 7 is selected as it stands, while 8 and -1 both become 0.
  select->set_selection(is_label ? size_t(value) : 0, false);
}

void SelectSelectorWidget::selection_changed()
{
  if (callback)
    callback(get_value());
}

ColourSelectorWidget::ColourSelectorWidget(w_player_color* colour) : SelectSelectorWidget(colour) {}

// Together with the base's empty set_labels, this override closes both ways of replacing the
// colour names.
void ColourSelectorWidget::set_labels_from_stringset(int) {}

PopupSelectorWidget::PopupSelectorWidget(w_select_popup* p)
    : SelectorWidget(p), popup(p), link(std::make_shared<PopupSelectorWidget*>(this))
{
  popup->set_popup_callback(
      [link = link](void*) {
        if (PopupSelectorWidget* wrapper = *link)
          wrapper->popup_chosen();
      },
      nullptr);
}

PopupSelectorWidget::~PopupSelectorWidget() { *link = nullptr; }

void PopupSelectorWidget::set_labels(const std::vector<std::string>& labels) { popup->set_labels(labels); }

int PopupSelectorWidget::get_value() { return popup->get_selection(); }

void PopupSelectorWidget::set_value(int value) { popup->set_selection(value); }

void PopupSelectorWidget::popup_chosen()
{
  if (callback)
    callback(get_value());
}

// ---- The joining players ----

JoiningPlayerListWidget::JoiningPlayerListWidget(w_items_in_room<prospective_joiner_info>* l)
    : list(l), link(std::make_shared<JoiningPlayerListWidget*>(this))
{
  list->set_item_chosen_callback([link = link](const prospective_joiner_info& joiner) {
    if (JoiningPlayerListWidget* wrapper = *link)
      wrapper->item_clicked(joiner);
  });
}

JoiningPlayerListWidget::~JoiningPlayerListWidget() { *link = nullptr; }

void JoiningPlayerListWidget::item_clicked(const prospective_joiner_info& joiner)
{
  if (callback)
    callback(joiner);
}
