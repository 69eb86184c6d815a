// Stand-ins for the dialog framework, the theme, the fonts and the shell calls
// that the alert dialog makes; each goes when its subsystem arrives.
#ifndef CORVANE_DIALOG_SERVICES_H
#define CORVANE_DIALOG_SERVICES_H

#include <string>
#include <vector>

#include "cstypes.h"
#include "shell_services.h"

// Stands in for the screen's bitmap font record.
struct sdl_font_info {
  uint8 first_character;
  uint8 last_character;
  int16 advance; // every glyph's width in this stand-in
};

const uint16 styleBold = 1;

// Stands in for the screen's glyph measure.
int glyph_advance(uint8 character, const sdl_font_info* font, uint16 style);

// Stands in for the widget library's base class.
class widget {
public:
  virtual ~widget();
  // What the stand-in dialog shows of this widget; empty for none.
  virtual std::string shown_text() const;
};

// Stands in for the widget library's spacer.
class w_spacer : public widget {
public:
  explicit w_spacer(int height, int width = 0);
  int height;
  int width;
};

// Stands in for the widget library's line of text.
class w_static_text : public widget {
public:
  w_static_text(const char* text, int theme_font, int theme_color);
  std::string shown_text() const override;
  std::string text;
  int theme_font;
  int theme_color;
};

typedef void (*widget_action_proc)(void* argument);

// Stands in for the widget library's button.
class w_button : public widget {
public:
  w_button(const char* label, widget_action_proc action, void* argument);
  std::string shown_text() const override;
  void press();
  std::string label;
  widget_action_proc action;
  void* argument;
};

// Stands in for the modal dialog: it writes its texts to standard error and
// presses its last button.
class dialog {
public:
  dialog();
  ~dialog();
  dialog(const dialog&) = delete;
  dialog& operator=(const dialog&) = delete;
  void append_widget(widget* w);
  int run_modal(bool with_sounds = true);
  void quit(int value);

private:
  std::vector<widget*> widgets;
  int result;
  bool done;
};

// Stands in for the dialog framework's running dialog.
extern dialog* top_dialog;

// Stands in for the dialog framework's accepting button action.
void close_dialog_accept(void* argument);

// Stand in for the theme's spaces and fonts.
int get_dialog_space(size_t index);
const sdl_font_info* get_dialog_font(int index, uint16& style);


#endif
