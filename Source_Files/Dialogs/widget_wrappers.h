// Small wrappers around the themed widgets for dialog logic that should not
// know them, the preference-bound wrappers, and chat histories with the text
// box that shows one.
#ifndef CORVANE_WIDGET_WRAPPERS_H
#define CORVANE_WIDGET_WRAPPERS_H

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cstypes.h"

class widget;
class w_toggle;
class w_text_entry;
class w_text_box;
class w_players_in_game2;

// The base of every wrapper. The widget belongs to its dialog; a hidden
// wrapper keeps its widget disabled whatever activate says.
class SDLWidgetWidget {
public:
  void hide();
  void show();
  void activate();
  void deactivate();

  widget* wrapped_widget;
  bool hidden;
  bool inactive;

protected:
  explicit SDLWidgetWidget(widget* w);
};

// A wrapper of a selection widget; the concrete ones belong to the network
// dialogs.
class SelectorWidget : public SDLWidgetWidget {
public:
  typedef std::function<void(int)> value_changed_callback;

  virtual void set_callback(value_changed_callback new_callback);
  // Every string of the set, from index 0 up to the first missing one.
  virtual void set_labels_from_stringset(int string_set);
  virtual void set_labels(const std::vector<std::string>& labels) = 0;
  virtual int get_value() = 0;
  // Does not run the callback.
  virtual void set_value(int value) = 0;
  virtual ~SelectorWidget();

  value_changed_callback callback;
  widget* component;

protected:
  explicit SelectorWidget(widget* selection_widget);
};

// Runs its callback with the new state whenever the toggle changes.
class ToggleWidget : public SDLWidgetWidget {
public:
  typedef std::function<void(bool)> value_changed_callback;

  explicit ToggleWidget(w_toggle* toggle);
  ~ToggleWidget();
  ToggleWidget(const ToggleWidget&) = delete;
  ToggleWidget& operator=(const ToggleWidget&) = delete;
  void set_callback(value_changed_callback new_callback) { callback = new_callback; }

  w_toggle* component;
  value_changed_callback callback;

private:
  // The toggle's own callback reaches the wrapper through this; null once
  // the wrapper is gone.
  std::shared_ptr<ToggleWidget*> link;
};

// Runs its callback with the new text whenever the entry's text changes.
class EditTextWidget : public SDLWidgetWidget {
public:
  typedef std::function<void(const std::string&)> text_changed_callback;

  explicit EditTextWidget(w_text_entry* entry);
  ~EditTextWidget();
  EditTextWidget(const EditTextWidget&) = delete;
  EditTextWidget& operator=(const EditTextWidget&) = delete;
  void set_callback(text_changed_callback new_callback) { callback = new_callback; }
  // Return in the entry calls it with 13 from then on; it takes over the
  // entry's own enter callback.
  typedef std::function<void(char)> enter_pressed_callback;
  void set_enter_callback(enter_pressed_callback new_callback);
  void enter_pressed();

  w_text_entry* component;
  text_changed_callback callback;
  enter_pressed_callback enter_callback;

private:
  // As the toggle's.
  std::shared_ptr<EditTextWidget*> link;
};

// A text box that may be destroyed with its dialog before the wrapper is:
// from then on the wrapper knows it is gone and shows nothing.
class TextBoxWrapper : public SDLWidgetWidget {
public:
  explicit TextBoxWrapper(w_text_box* box);
  ~TextBoxWrapper();
  TextBoxWrapper(const TextBoxWrapper&) = delete;
  TextBoxWrapper& operator=(const TextBoxWrapper&) = delete;

  // Word-wrapped into the box; nothing once the box is gone.
  void append_line(const std::string& line);
  bool box_is_gone() const { return component == nullptr; }

  w_text_box* component;
};

// Every widget's destructor reports here, so that a wrapper never reaches a
// widget its dialog has destroyed.
void forget_destroyed_widget(widget* w);

// The players of the network topology.
class PlayersInGameWidget : public SDLWidgetWidget {
public:
  explicit PlayersInGameWidget(w_players_in_game2* players);
  // Rebuilds the list from the topology and draws what changed.
  void redraw();

  w_players_in_game2* component;
};

// One wrapper bound to one preference field: the field is loaded into the
// widget when the binding is made and the widget's value is stored into the
// field when it ends. The binding owns the wrapper.
template <typename Wrapper, typename Field>
class PrefWidget {
public:
  virtual ~PrefWidget() { delete wrapped; }
  PrefWidget(const PrefWidget&) = delete;
  PrefWidget& operator=(const PrefWidget&) = delete;

  virtual void store_value() = 0;

  Wrapper* wrapped;
  Field* field;

protected:
  PrefWidget(Wrapper* wrapper, Field* bound_field) : wrapped(wrapper), field(bound_field) {}
};

class TogglePrefWidget : public PrefWidget<ToggleWidget, bool> {
public:
  ~TogglePrefWidget() override;
  // On when the toggle is on or has no labels.
  void store_value() override;

protected:
  TogglePrefWidget(ToggleWidget* wrapper, bool* bound_field);
};

class AutogatherWidget : public TogglePrefWidget {
public:
  explicit AutogatherWidget(ToggleWidget* wrapper);
};

class JoinByAddressWidget : public TogglePrefWidget {
public:
  explicit JoinByAddressWidget(ToggleWidget* wrapper);
};

class SelectorPrefWidget : public PrefWidget<SelectorWidget, int16> {
public:
  ~SelectorPrefWidget() override;
  void store_value() override;

protected:
  SelectorPrefWidget(SelectorWidget* wrapper, int16* bound_field);
};

class TeamWidget : public SelectorPrefWidget {
public:
  explicit TeamWidget(SelectorWidget* wrapper);
};

class ColourWidget : public SelectorPrefWidget {
public:
  explicit ColourWidget(SelectorWidget* wrapper);
};

// A length-prefixed field of at most max_chars characters.
class EditPStringPrefWidget : public PrefWidget<EditTextWidget, unsigned char> {
public:
  ~EditPStringPrefWidget() override;
  void store_value() override;

protected:
  EditPStringPrefWidget(EditTextWidget* wrapper, unsigned char* bound_field, size_t max_chars);

private:
  size_t max_chars;
};

class NameWidget : public EditPStringPrefWidget {
public:
  explicit NameWidget(EditTextWidget* wrapper);
};

// A terminated field of field_size bytes.
class EditCStringPrefWidget : public PrefWidget<EditTextWidget, char> {
public:
  ~EditCStringPrefWidget() override;
  void store_value() override;

protected:
  EditCStringPrefWidget(EditTextWidget* wrapper, char* bound_field, size_t field_size);

private:
  size_t field_size;
};

class JoinAddressWidget : public EditCStringPrefWidget {
public:
  explicit JoinAddressWidget(EditTextWidget* wrapper);
};

// The lines of one chat, and the one observer that shows them.
class ChatHistory {
public:
  class NotificationAdapter {
  public:
    virtual void on_line_appended(const std::string& line) = 0;
    virtual void on_cleared() = 0;
    virtual ~NotificationAdapter() {}
  };

  void append(const std::string& line);
  void clear();
  const std::vector<std::string>& get_lines() const { return lines; }

  NotificationAdapter* get_notification_adapter() const { return adapter; }
  void set_notification_adapter(NotificationAdapter* new_adapter) { adapter = new_adapter; }

private:
  std::vector<std::string> lines;
  NotificationAdapter* adapter = nullptr;
};

// Shows a chat history in a text box and follows its appends and clears.
class HistoricTextboxWidget : private ChatHistory::NotificationAdapter {
public:
  // Takes the wrapper.
  explicit HistoricTextboxWidget(TextBoxWrapper* text_box);
  ~HistoricTextboxWidget() override;
  HistoricTextboxWidget(const HistoricTextboxWidget&) = delete;
  HistoricTextboxWidget& operator=(const HistoricTextboxWidget&) = delete;

  // Leaves the history shown so far, empties the box and shows every line of
  // the new one (none: the box stays empty).
  void attach_history(ChatHistory* new_history);
  ChatHistory* get_history() const { return history; }

private:
  void on_line_appended(const std::string& line) override;
  void on_cleared() override;
  void empty_text_box();
  void leave_history();

  TextBoxWrapper* text_box;
  ChatHistory* history;
};

#endif
