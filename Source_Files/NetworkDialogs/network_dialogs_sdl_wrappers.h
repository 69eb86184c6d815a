// The wrappers through which the network dialogs' logic drives the widgets
// that their front ends build: buttons, static texts, selectors and the list
// of joining players. The front end keeps the widgets; the logic that is
// handed a wrapper deletes it. A wrapper deleted before its widget is no
// longer reached by the widget's events.
#ifndef CORVANE_NETWORK_DIALOGS_SDL_WRAPPERS_H
#define CORVANE_NETWORK_DIALOGS_SDL_WRAPPERS_H

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "network.h" // prospective_joiner_info
#include "widget_wrappers.h"

class w_button;
class w_static_text;
class w_select;
class w_player_color;
class w_select_popup;
template <typename T> class w_items_in_room;

// The text-box wrapper that a HistoricTextboxWidget holds.
typedef TextBoxWrapper TextboxWidget;

class ButtonWidget : public SDLWidgetWidget {
public:
  typedef std::function<void()> clicked_callback;

  // Takes over the button's action.
  explicit ButtonWidget(w_button* button);
  ~ButtonWidget();
  ButtonWidget(const ButtonWidget&) = delete;
  ButtonWidget& operator=(const ButtonWidget&) = delete;

  void set_callback(clicked_callback new_callback) { callback = new_callback; }
  // What a press of the button does.
  void clicked();

  w_button* component;
  clicked_callback callback;

private:
  std::shared_ptr<ButtonWidget*> link;
};

class StaticTextWidget : public SDLWidgetWidget {
public:
  explicit StaticTextWidget(w_static_text* text);
  void set_text(const std::string& text);
  std::string get_text() const;

  w_static_text* component;
};

// A selector over a w_select: its labels come from string sets only, and
// its value is the selection (65535 while it has no labels).
class SelectSelectorWidget : public SelectorWidget {
public:
  explicit SelectSelectorWidget(w_select* select);
  ~SelectSelectorWidget() override;
  SelectSelectorWidget(const SelectSelectorWidget&) = delete;
  SelectSelectorWidget& operator=(const SelectSelectorWidget&) = delete;

  void set_labels_from_stringset(int string_set) override;
  // Leaves the labels as they are.
  void set_labels(const std::vector<std::string>& labels) override;
  int get_value() override;
  // An index that is not a label's selects the first label.
  void set_value(int value) override;
  // What a change of the selection does.
  void selection_changed();

  w_select* select;

private:
  std::shared_ptr<SelectSelectorWidget*> link;
};

// A player colour selector: its eight colour names stay whatever labels it
// is given.
class ColourSelectorWidget : public SelectSelectorWidget {
public:
  explicit ColourSelectorWidget(w_player_color* colour);
  void set_labels_from_stringset(int string_set) override;
};

// A selector over a pop-up: labels from a vector or a string set, its value
// the pop-up's selection (-1 for none).
class PopupSelectorWidget : public SelectorWidget {
public:
  // Takes over the pop-up's action.
  explicit PopupSelectorWidget(w_select_popup* popup);
  ~PopupSelectorWidget() override;
  PopupSelectorWidget(const PopupSelectorWidget&) = delete;
  PopupSelectorWidget& operator=(const PopupSelectorWidget&) = delete;

  void set_labels(const std::vector<std::string>& labels) override;
  int get_value() override;
  void set_value(int value) override;
  // What a choice in the pop-up does.
  void popup_chosen();

  w_select_popup* popup;

private:
  std::shared_ptr<PopupSelectorWidget*> link;
};

// The gatherer's list of players waiting to be admitted. The logic replaces
// the list's rows itself.
class JoiningPlayerListWidget {
public:
  typedef std::function<void(prospective_joiner_info)> item_clicked_callback;

  // Takes over the list's row callback.
  explicit JoiningPlayerListWidget(w_items_in_room<prospective_joiner_info>* list);
  ~JoiningPlayerListWidget();
  JoiningPlayerListWidget(const JoiningPlayerListWidget&) = delete;
  JoiningPlayerListWidget& operator=(const JoiningPlayerListWidget&) = delete;

  void set_callback(item_clicked_callback new_callback) { callback = new_callback; }
  // What a choice of a row does.
  void item_clicked(const prospective_joiner_info& joiner);

  w_items_in_room<prospective_joiner_info>* list;
  item_clicked_callback callback;

private:
  std::shared_ptr<JoiningPlayerListWidget*> link;
};

#endif
