/*
 * Backs the controls of the preference dialogs: key fields that keep a key from serving two
 * actions, two sound toggles that hold each other consistent, a volume slider that plays a sound,
 * and a button that opens a chooser of data files. Key fields and toggles reach one another
 * through global pointers, which may be null and are tested before use. A file choice runs from
 * the button's callback through a search of the data directories, rows grouped under their
 * directories and a modal dialog, then back into set_path.
 */
#include "preference_widgets.h"

#include <cstring>
#include <string>

#include "csalerts.h"
#include "find_files.h"
#include "input_task.h"
#include "screen.h"
#include "screen_drawing.h"
#include "sdl_dialogs.h"
#include "sdl_fonts.h"
#include "sound_manager.h"

w_prefs_key* key_widgets[NUMBER_OF_KEYS];
w_stereo_toggle* stereo_toggle_widget = nullptr;
w_dynamic_toggle* dynamic_toggle_widget = nullptr;
w_toggle* mouse_control_widget = nullptr;

// Forgets the widgets without deleting them, so that later key changes do not reach fields that
// are gone.
void clear_key_widgets()
{
  for (w_prefs_key*& k : key_widgets)
    k = nullptr;
}

// ---- Key fields ----

namespace {

const int16 ALERT_STRINGS = 128;

// The entry of string set 128 that refuses the key, or -1 when it is free.
int16 refusal_for_key(int key)
{
  // The result is an index into the string set, so groups sharing a message share a case. The
  // function keys F1 to F12 are tested as a range in the default branch.
  switch (key) {
  case ',':
  case '.':
    return 10;
  case '-':
  case '=':
    return 11;
  case '[':
  case ']':
    return 12;
  case SDLK_BACKSPACE:
  case SDLK_ESCAPE:
  case '?':
  case '\\':
    return 13;
  default:
    return key >= SDLK_F1 && key <= SDLK_F12 ? 13 : -1;
  }
}

// Mouse buttons 1 and 3 are 65 and 67.
const int16 mouse_key_layout[NUMBER_OF_KEYS] = {119, 120, 276, 275, 97,  100, 113, 101, 273, 274, 256,
                                                99,  122, 65,  67,  303, 304, 306, 115, 9,   96};

} // namespace

w_prefs_key::w_prefs_key(const char* name, int key) : w_key(name, key) {}

// A refused key shows its alert and leaves the old binding in place. An accepted one is taken away
// from any other field that holds it.
void w_prefs_key::set_key(int new_key)
{
  int16 refusal = refusal_for_key(new_key);
  if (refusal >= 0) {
    show_string_set_alert(infoError, ALERT_STRINGS, refusal, 0);
    return;
  }
  w_key::set_key(new_key);
  // 0 means no key, and several fields may hold it at once. Returning here also ends the nested
  // set_key(0) call made below.
  if (new_key == 0)
    return;
  for (w_prefs_key* other : key_widgets) {
    if (other && other != this && other->get_key() == new_key) {
      other->set_key(0);
      other->dirty = true;
    }
  }
}

// The mouse layout applies only if the mouse control widget exists and its selection is not 0.
// Codes go to the fields by index, so both layouts must follow the order of key_widgets.
void set_key_widgets_to_defaults(void* keyboard_dialog)
{
  int16 codes[NUMBER_OF_KEYS];
  if (mouse_control_widget && mouse_control_widget->get_selection() != 0)
    std::memcpy(codes, mouse_key_layout, sizeof(codes));
  else
    set_default_keys(codes, 0);
  // Goes through set_key, so a field still holding an old key is cleared when an earlier field
  // takes it, then gets its own code in its turn.
  for (int i = 0; i < NUMBER_OF_KEYS; ++i)
    if (key_widgets[i])
      key_widgets[i]->set_key(codes[i]);
  if (keyboard_dialog)
    static_cast<dialog*>(keyboard_dialog)->redraw_all();
}

// ---- The sound dialog's toggles and slider ----

w_stereo_toggle::w_stereo_toggle(const char* name, bool selection, const char* const* labels)
    : w_toggle(name, selection, labels)
{
}

// Turning stereo off turns dynamic off, and turning dynamic on turns stereo on. Each toggle reacts
// to one direction only, so the two cannot keep switching each other.
void w_stereo_toggle::selection_changed()
{
  w_toggle::selection_changed();
  if (get_selection() == 0 && dynamic_toggle_widget)
    dynamic_toggle_widget->set_selection(0, false);
}

w_dynamic_toggle::w_dynamic_toggle(const char* name, bool selection, const char* const* labels)
    : w_toggle(name, selection, labels)
{
}

void w_dynamic_toggle::selection_changed()
{
  w_toggle::selection_changed();
  if (get_selection() == 1 && stereo_toggle_widget)
    stereo_toggle_widget->set_selection(1, false);
}

w_volume_slider::w_volume_slider(const char* name, int num_positions, int selection)
    : w_slider(name, num_positions, selection)
{
}

// The slider position itself is passed as the volume, so the user hears each new setting.
void w_volume_slider::selection_changed()
{
  play_sound_at_volume(int16(get_selection()), VOLUME_TEST_SOUND);
}

// ---- The data-file selector and its chooser ----

namespace {

// The leaf of the path, cut to fit a path field with its terminator.
void copy_leaf_name(const FileSpecifier& file, char* buffer)
{
  file.get_leaf_name(buffer, PREFERENCES_PATH_LENGTH);
}

// Runs the chooser over the rows; the chosen row's index, or -1.
int run_env_chooser(const std::vector<env_item>& items, const char* title, const FileSpecifier& current);

} // namespace

w_env_select::w_env_select(const char* name, const char* path, const char* title, int32 file_type, dialog* parent_dialog)
    : w_select_button(name, "", action_proc(), nullptr), parent(parent_dialog), menu_title(title), type(file_type)
{
  item_label[0] = 0;
  // Set in the body because the callback needs this object as its argument; the base gets an empty
  // one until then.
  set_callback([](void* arg) { static_cast<w_env_select*>(arg)->choose_item(); }, this);
  set_path(path);
}

// A null path is treated as an empty one. The label shows only the leaf name, while file keeps the
// path.
void w_env_select::set_path(const char* path)
{
  file = FileSpecifier(path ? path : "");
  copy_leaf_name(file, item_label);
  set_label(item_label);
}

void w_env_select::choose_item()
{
  std::vector<env_item> items = build_env_items(find_env_candidates(type));
  int chosen = run_env_chooser(items, menu_title, file);
  // Cancelling or an empty list leaves the current file and label as they were.
  if (chosen < 0 || size_t(chosen) >= items.size())
    return;
  set_path(items[size_t(chosen)].file.get_path());
  if (owner)
    owner->draw_widget(this, true);
}

env_item::env_item(const FileSpecifier& path, int32 indent_level, bool can_select)
    : file(path), indent(indent_level), selectable(can_select)
{
  copy_leaf_name(file, name);
}

// Searches the directories in the order of data_search_path. Themes are looked for only in the
// Themes subdirectory, other types from the data directory itself.
std::vector<FileSpecifier> find_env_candidates(int32 file_type)
{
  std::vector<FileSpecifier> candidates;
  std::vector<std::string> searched;
  for (const FileSpecifier& data_dir : data_search_path) {
    // The local and the default data directory may be one: list it once.
    FileSpecifier dir(data_dir.get_path_string());
    bool seen = false;
    for (const std::string& s : searched)
      seen = seen || s == dir.get_path_string();
    if (seen)
      continue;
    // Recorded before "Themes" is appended, since the comparison above uses the plain data
    // directory.
    searched.push_back(dir.get_path_string());
    if (file_type == THEME_FILE_TYPE) {
      dir.append_part("Themes");
      FindThemes finder(candidates);
      finder.search(dir, _file_type_none, true);
    } else {
      FindAllFiles finder(candidates);
      finder.search(dir, file_type_code(file_type), true);
    }
  }
  return candidates;
}

// Puts an unselectable directory row before each run of files from one directory: a/x, a/y, b/z
// become the five rows a, x, y, b, z. Only the previous directory is remembered, so candidates
// should come grouped, or a heading appears again.
std::vector<env_item> build_env_items(const std::vector<FileSpecifier>& candidates)
{
  std::vector<env_item> items;
  std::string last_directory;
  int32 indent = 0;
  for (size_t i = 0; i < candidates.size(); ++i) {
    std::string directory, leaf;
    candidates[i].split_into_directory_and_leaf(directory, leaf);
    if (i == 0 || directory != last_directory) {
      items.emplace_back(FileSpecifier(directory), 0, false);
      indent = 1;
      last_directory = directory;
    }
    items.emplace_back(candidates[i], indent, true);
  }
  return items;
}

w_env_list::w_env_list(const std::vector<env_item>& items, uint16 width, size_t shown, size_t selection, dialog* d)
    : w_list<env_item>(items, width, shown, selection), parent(d)
{
}

bool w_env_list::is_item_selectable(size_t row)
{
  return row < items->size() && (*items)[row].selectable;
}

// Closes with 0, the result run_env_chooser takes as a choice.
void w_env_list::item_selected()
{
  if (parent)
    parent->close_with(0);
}

void w_env_list::draw_item(const env_item& item, SDL_Surface* s, int16 x, int16 y, uint16 width, bool selected) const
{
  // Clips to the list's width, so a long name does not run past its right edge.
  limit_drawing_to_rect(0, x, int16(s->h), int16(x + width));
  int color = !item.selectable ? 4 : (selected ? 7 : 6);
  // Each indent level shifts the name by 8 pixels: at x = 10, a file with indent 1 starts at 18.
  draw_text_string(s, item.name, strlen(item.name), int16(x + 8 * item.indent), int16(y + font->ascent),
                   get_dialog_color(color), font, style);
  // Opens the clip to the full int16 range again, or later text would still be cut to this row's
  // columns.
  limit_drawing_to_rect(-32768, -32768, 32767, 32767);
}

namespace {

int run_env_chooser(const std::vector<env_item>& items, const char* title, const FileSpecifier& current)
{
  dialog d;
  d.append_widget(new w_static_text(title, 0, 1));
  d.append_widget(new w_spacer(get_dialog_space(4)));
  w_env_list* list = new w_env_list(items, 400, 15, 0, &d);
  // Starts on the row of the file in use; if it is not listed, the selection stays at row 0 as
  // constructed.
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i].file == current) {
      list->set_selection(i);
      break;
    }
  }
  d.append_widget(list);
  d.append_widget(new w_spacer(get_dialog_space(4)));
  d.append_widget(new w_button("CANCEL", close_dialog_reject, &d));
  blank_screen();
  // An empty list has no row to return, whatever the way the dialog was closed.
  if (d.run_modal(true) != 0 || items.empty())
    return -1;
  return int(list->get_selection());
}

} // namespace
