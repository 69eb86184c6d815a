// The modal dialog framework and the theme.
#ifndef CORVANE_SDL_DIALOGS_H
#define CORVANE_SDL_DIALOGS_H

#include <cstddef>
#include <vector>

#include "cstypes.h"

class widget;
class XML_ElementParser;
struct sdl_font_info;

// A modal dialog: widgets in reading order, run until one of them closes it.
class dialog {
public:
  dialog();
  // Frees the widgets.
  ~dialog();
  dialog(const dialog&) = delete;
  dialog& operator=(const dialog&) = delete;
  // The dialog owns the widget from then on.
  void append_widget(widget* w);
  // The dialog's result: 0 accepted, -1 cancelled.
  int run_modal(bool with_sounds = true);
  void quit(int value);

private:
  std::vector<widget*> widgets;
  int result;
  bool done;
};

// The dialog that runs at the moment; null while none runs.
extern dialog* top_dialog;

// A button action: closes the dialog (the argument) with the result 0.
void close_dialog_accept(void* argument);

// The theme's spaces (index below 21) in pixels, and fonts (index below 7).
int get_dialog_space(size_t index);
const sdl_font_info* get_dialog_font(int index, uint16& style);

// The "theme" element for the configuration tree.
XML_ElementParser* build_theme_parser_tree();

// Declared ahead of its module.
#include <vector>
struct entry_point;
void handle_preferences();
int16 run_start_level_dialog(const std::vector<entry_point>& levels);
class FileSpecifier;
void initialize_dialogs(FileSpecifier& theme);

#endif
