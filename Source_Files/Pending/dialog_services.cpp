// Stand-ins for the dialog framework, the widgets, the theme, the player
// name element, the preferences dialog and the start-level chooser.
#include "sdl_dialogs.h"
#include "sdl_widgets.h"
#include "player_name.h"
#include "sdl_fonts.h"
#include "accept_any_parser.h"
#include "standin_font.h"

#include <cstdio>
#include "game_wad.h"
#include "standin_hooks.h"

widget::~widget() {}

w_spacer::w_spacer(int height, int width) : height(height), width(width) {}

w_static_text::w_static_text(const char* text, int theme_font, int theme_color)
    : text(text ? text : ""), theme_font(theme_font), theme_color(theme_color)
{
}

w_button::w_button(const char* label, widget_action_proc action, void* argument)
    : label(label ? label : ""), action(action), argument(argument)
{
}

void w_button::press()
{
  if (action)
    action(argument);
}

dialog* top_dialog = nullptr;

dialog::dialog() : result(0), done(false) {}

dialog::~dialog()
{
  for (widget* w : widgets)
    delete w;
}

void dialog::append_widget(widget* w)
{
  widgets.push_back(w);
}

// Stands in for the modal run loop: shows the texts and presses the last button.
int dialog::run_modal(bool /*with_sounds*/)
{
  dialog* previous = top_dialog;
  top_dialog = this;
  done = false;
  w_button* last_button = nullptr;
  for (widget* w : widgets) {
    if (w_static_text* t = dynamic_cast<w_static_text*>(w))
      fprintf(stderr, "%s\n", t->text.c_str());
    if (w_button* b = dynamic_cast<w_button*>(w)) {
      fprintf(stderr, "[%s]\n", b->label.c_str());
      last_button = b;
    }
  }
  if (last_button)
    last_button->press();
  top_dialog = previous;
  return result;
}

void dialog::quit(int value)
{
  result = value;
  done = true;
}

// Stands in for the dialog framework's accepting button action.
void close_dialog_accept(void* argument)
{
  static_cast<dialog*>(argument)->quit(0);
}

// Stands in for the theme's spaces.
int get_dialog_space(size_t /*index*/)
{
  return 4;
}

// Stands in for the theme's fonts: one fixed-width font.
const sdl_font_info* get_dialog_font(int /*index*/, uint16& style)
{
  static const sdl_font_info* font = standin_fixed_width_font(32, 255, 6);
  style = 0;
  return font;
}


// The dialogs' "theme" and "player_name" elements accept their content silently until they are built.
XML_ElementParser* build_theme_parser_tree()
{
  static XML_AcceptAnyParser parser("theme");
  return &parser;
}

XML_ElementParser* get_player_name_parser()
{
  static XML_AcceptAnyParser parser("player_name");
  return &parser;
}

// Stand in for the preferences dialog and the start-level chooser, which
// takes the first level.
void handle_preferences() { standin_says("handle_preferences"); }
int16 run_start_level_dialog(const std::vector<entry_point>& levels)
{
  return int16(report_standin_call("run_start_level_dialog", {int32(levels.size())}, levels.empty() ? -1 : 0));
}

// Stand in for the start-up of this subsystem until it is built.
void initialize_dialogs(FileSpecifier&) { standin_says("initialize_dialogs"); }
