// Select buttons, pop-ups and the file chooser.
#ifndef CORVANE_W_SELECT_BUTTON_H
#define CORVANE_W_SELECT_BUTTON_H

#include <string>
#include <vector>

#include "FileHandler.h"
#include "widget.h"

// A name and a value text; pressing runs an action (usually another dialog).
// The name and the label are the caller's and must outlive the widget.
class w_select_button : public widget {
public:
  w_select_button(const char* name, const char* label, action_proc action, void* argument);

  int16 layout() override;
  void draw(SDL_Surface* s) const override;
  void press(int x, int y) override;

  // Keeps the pointer.
  void set_label(const char* text);
  const char* get_label() const { return label; }
  void set_callback(action_proc new_action, void* new_argument);

protected:
  const char* name;
  const char* label;
  action_proc action;
  void* arg;
  int16 label_x;
};

// A select button over a list of labels: pressing opens a nested dialog
// with the labels to choose one, then runs the popup's own action.
class w_select_popup : public w_select_button {
public:
  w_select_popup(const char* name, action_proc action = action_proc(), void* argument = nullptr);

  // -1 when none.
  int get_selection() const { return selection; }
  // s when it is a label's index, else -1 (shown as the empty text).
  void set_selection(int s);
  // Replaces the labels; the selection and the shown text stay until the
  // next set_selection.
  void set_labels(const std::vector<std::string>& new_labels) { labels = new_labels; }
  const std::vector<std::string>& get_labels() const { return labels; }
  void set_popup_callback(action_proc new_action, void* new_argument);

  // The press action; the argument is the popup.
  static void open_choices(void* popup);

protected:
  int32 selection;
  std::vector<std::string> labels;
  action_proc popup_action;
  void* popup_arg;

private:
  // The shown text, a copy so that replacing the labels leaves it valid.
  std::string shown_label;
};

// A popup whose choice shows the owner's tab identifier + 1 + selection.
class w_tab_popup : public w_select_popup {
public:
  explicit w_tab_popup(const char* name);

  // The popup's action; the argument is the tab popup.
  static void switch_tab(void* popup);
};

// Shows the leaf name of a chosen file; pressing asks for another file of
// its kind.
class w_file_chooser : public w_select_button {
public:
  enum { TEXT_CAPACITY = 256 };

  // The prompt is copied (cut to fit).
  w_file_chooser(const char* name, const char* prompt, int32 file_type);

  void press(int x, int y) override;

  void set_file(const FileSpecifier& new_file);
  const FileSpecifier& get_file() const { return file; }
  const char* get_prompt() const { return dialog_prompt; }
  // The file's leaf name when it can be read, else "(no valid selection)".
  void update_label();

protected:
  FileSpecifier file;
  char filename[TEXT_CAPACITY];
  char dialog_prompt[TEXT_CAPACITY];
  int32 typecode;
};

#endif
