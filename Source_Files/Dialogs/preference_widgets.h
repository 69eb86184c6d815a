// The widgets made for the preference dialogs: key fields without
// duplicates, the linked stereo and panning toggles, the volume slider and
// the data-file selector with its chooser.
#ifndef CORVANE_PREFERENCE_WIDGETS_H
#define CORVANE_PREFERENCE_WIDGETS_H

#include <vector>

#include "FileHandler.h"
#include "preference_records.h"
#include "sdl_widgets.h"

class dialog;

// A key field of the keyboard dialog: refuses the keys other game functions
// own, and takes its key away from every other field of the table.
class w_prefs_key : public w_key {
public:
  w_prefs_key(const char* name, int key);
  void set_key(int key) override;
};

// The 21 key fields of the keyboard dialog being shown, by key position;
// emptied whenever that dialog is built.
extern w_prefs_key* key_widgets[NUMBER_OF_KEYS];
void clear_key_widgets();

// The sound dialog's two linked toggles: stereo off turns panning off,
// panning on turns stereo on.
class w_stereo_toggle : public w_toggle {
public:
  w_stereo_toggle(const char* name, bool selection, const char* const* labels = w_toggle::onoff_labels);
  void selection_changed() override;
};

class w_dynamic_toggle : public w_toggle {
public:
  w_dynamic_toggle(const char* name, bool selection, const char* const* labels = w_toggle::onoff_labels);
  void selection_changed() override;
};

// The toggles of the sound dialog being shown; set when it creates them.
extern w_stereo_toggle* stereo_toggle_widget;
extern w_dynamic_toggle* dynamic_toggle_widget;

// Plays the test sound at each new position.
class w_volume_slider : public w_slider {
public:
  w_volume_slider(const char* name, int num_positions, int selection);
  void selection_changed() override;
};

// The sound the volume slider plays.
const int16 VOLUME_TEST_SOUND = 18;

// The chooser's kind for theme directories.
const int32 THEME_FILE_TYPE = 11;

// A selector of a data file (or a theme directory) along the data search
// path; pressing it opens the chooser.
class w_env_select : public w_select_button {
public:
  w_env_select(const char* name, const char* path, const char* menu_title, int32 file_type, dialog* parent);

  FileSpecifier& get_file() { return file; }
  const char* get_item_label() const { return item_label; }
  // Takes the file (made canonical) and shows its leaf name.
  void set_path(const char* path);
  // Runs the chooser; the selector takes the chosen row's file.
  void choose_item();

private:
  dialog* parent;
  const char* menu_title;
  FileSpecifier file;
  int32 type;
  char item_label[PREFERENCES_PATH_LENGTH];
};

// One row of the chooser: a directory heading or a file.
struct env_item {
  env_item() : indent(0), selectable(false) { name[0] = 0; }
  env_item(const FileSpecifier& file, int32 indent, bool selectable);

  FileSpecifier file; // the directory of a heading row
  char name[PREFERENCES_PATH_LENGTH];
  int32 indent;
  bool selectable;
};

// The candidates of a chooser of that kind, in data-search-path order.
std::vector<FileSpecifier> find_env_candidates(int32 file_type);
// Heading rows before each new directory, file rows indented beneath them.
std::vector<env_item> build_env_items(const std::vector<FileSpecifier>& candidates);

// The chooser's list; choosing a file row closes the chooser.
class w_env_list : public w_list<env_item> {
public:
  w_env_list(const std::vector<env_item>& items, uint16 width, size_t shown, size_t selection, dialog* d);

  bool is_item_selectable(size_t row) override;
  void item_selected() override;
  void draw_item(const env_item& item, SDL_Surface* s, int16 x, int16 y, uint16 width, bool selected) const override;
  const std::vector<env_item>& get_items() const { return *items; }

private:
  dialog* parent;
};

// The keyboard dialog's DEFAULTS: key set 0, or the mouse layout while the
// controls dialog's "Mouse Control" shows "On".
void set_key_widgets_to_defaults(void* keyboard_dialog);

// The controls dialog's "Mouse Control" toggle while that dialog is open.
extern w_toggle* mouse_control_widget;

#endif
