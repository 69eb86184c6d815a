// Select buttons, pop-ups and the file chooser.
#include "w_select_button.h"

#include <cstring>

#include "gp2x_menus.h"
#include "screen_drawing.h"
#include "sdl_dialogs.h"
#include "sdl_widgets.h"
#include "select_drawing.h"

namespace {

const int VALUE_COLUMN_WIDTH = 200;
const char NO_SELECTION_TEXT[] = "(no valid selection)";

// Copies text into a buffer of TEXT_CAPACITY bytes, cut so it stays terminated.
void copy_bounded(char* buffer, const char* text)
{
  // A null text counts as empty, and the copy is then skipped so that memcpy never receives the
  // null pointer. Longer texts keep their first TEXT_CAPACITY - 1 bytes, leaving room for the
  // terminator.
  size_t length = text ? strnlen(text, w_file_chooser::TEXT_CAPACITY - 1) : 0;
  if (length)
    memcpy(buffer, text, length);
  buffer[length] = '\0';
}

} // namespace

// ---- w_select_button ----

w_select_button::w_select_button(const char* name, const char* label, action_proc action, void* argument)
    : widget(2), name(name), label(label), action(action), arg(argument), label_x(0)
{
}

int16 w_select_button::layout()
{
  int name_width = text_pixel_width(name, font, style);
  label_x = static_cast<int16>(static_cast<uint16>(name_width + get_dialog_space(5)));
  rect.x = name_value_left(name_width);
  // The value column has a fixed width, so changing the label needs a redraw but no new layout.
  rect.w = static_cast<uint16>(label_x + VALUE_COLUMN_WIDTH);
  rect.h = static_cast<uint16>(select_font_height(font));
  return static_cast<int16>(rect.h);
}

void w_select_button::draw(SDL_Surface* s) const
{
  int baseline = rect.y + select_font_ascent(font);
  draw_select_text(s, *this, name, rect.x, baseline, name_color_index(*this));
  // A long value is cut at the widget's right edge.
  limit_drawing_to_rect(0, static_cast<int16>(rect.x + label_x), static_cast<int16>(s->h),
                        static_cast<int16>(rect.x + rect.w));
  draw_select_text(s, *this, label, rect.x + label_x, baseline, value_color_index(*this));
  // Opens the clip to the whole 16-bit range again; otherwise later drawing would stay confined to
  // this value column.
  limit_drawing_to_rect(-32768, -32768, 32767, 32767);
}

void w_select_button::press(int, int)
{
  if (enabled && action)
    action(arg);
}

void w_select_button::set_label(const char* text)
{
  label = text;
  dirty = true;
}

void w_select_button::set_callback(action_proc new_action, void* new_argument)
{
  action = new_action;
  arg = new_argument;
}

// ---- w_select_popup ----

w_select_popup::w_select_popup(const char* name, action_proc action, void* argument)
    : w_select_button(name, "", &w_select_popup::open_choices, nullptr), selection(-1), popup_action(action),
      popup_arg(argument)
{
  // open_choices receives only a void pointer, so the button's argument must be the pop-up itself.
  // The caller's own action and argument are kept apart in popup_action and popup_arg.
  arg = this;
}

// With three labels, 2 is kept, while 3 or any negative index gives -1 and an empty label.
void w_select_popup::set_selection(int s)
{
  if (s >= 0 && s < static_cast<int>(labels.size())) {
    selection = s;
    shown_label = labels[s];
  } else {
    selection = -1;
    shown_label.clear();
  }
  set_label(shown_label.c_str());
}

void w_select_popup::set_popup_callback(action_proc new_action, void* new_argument)
{
  popup_action = new_action;
  popup_arg = new_argument;
}

void w_select_popup::open_choices(void* argument)
{
  w_select_popup* popup = static_cast<w_select_popup*>(argument);
  // With one label or none there is nothing to choose, so the dialog is skipped and the action
  // below runs directly.
  if (popup->labels.size() > 1) {
    // A selection left over from a replaced, shorter list starts on the first row.
    int first = popup->selection;
    if (first < 0 || first >= static_cast<int>(popup->labels.size()))
      first = 0;
    dialog choices;
    // The list points at popup->labels rather than copying them, so they must not change while the
    // dialog is open.
    w_string_list* list = new w_string_list(popup->labels, &choices, static_cast<size_t>(first));
    choices.append_widget(list);
    choices.run_modal(true);
    // The moved selection is kept however the choice ended.
    popup->set_selection(static_cast<int>(list->get_selection()));
  }
  // Runs after the nested dialog has gone out of scope, and also when the choice was cancelled or
  // left unchanged.
  if (popup->popup_action)
    popup->popup_action(popup->popup_arg);
}

// ---- w_tab_popup ----

w_tab_popup::w_tab_popup(const char* name) : w_select_popup(name, &w_tab_popup::switch_tab, nullptr)
{
  // Same arrangement as in w_select_popup: switch_tab gets the tab pop-up back through its
  // argument.
  popup_arg = this;
}

void w_tab_popup::switch_tab(void* argument)
{
  w_tab_popup* popup = static_cast<w_tab_popup*>(argument);
  if (!popup->owner)
    return;
  // Tabs are numbered from one past the pop-up's identifier: identifier 10 with selection 2 gives
  // tab 13. Until an owner is set, a choice switches nothing.
  popup->owner->set_current_tab(popup->identifier + 1 + popup->selection);
  popup->owner->redraw_all();
}

// ---- w_file_chooser ----

w_file_chooser::w_file_chooser(const char* name, const char* prompt, int32 file_type)
    : w_select_button(name, NO_SELECTION_TEXT, action_proc(), nullptr), typecode(file_type)
{
  filename[0] = '\0';
  copy_bounded(dialog_prompt, prompt);
}

void w_file_chooser::set_file(const FileSpecifier& new_file)
{
  file = new_file;
  update_label();
}

void w_file_chooser::update_label()
{
  // Only the label depends on the file existing; the stored file is kept even while the label
  // shows no selection.
  if (!file.get_path_string().empty() && file.exists_as_file()) {
    file.get_leaf_name(filename, sizeof filename);
    set_label(filename);
  } else {
    set_label(NO_SELECTION_TEXT);
  }
}

void w_file_chooser::press(int, int)
{
  if (!enabled)
    return;
  // Works on a copy, so a choice that returns false leaves both the stored file and the label
  // untouched.
  FileSpecifier chosen = file;
  if (choose_saved_game_slot(chosen, static_cast<int16>(typecode), &file)) {
    file = chosen;
    update_label();
  }
}
