// The widget library: the themed controls placed in a dialog.  So far the
// widgets the alert dialog is made of.
#ifndef CORVANE_SDL_WIDGETS_H
#define CORVANE_SDL_WIDGETS_H

#include <string>

class widget {
public:
  virtual ~widget();
};

// Shows nothing; keeps its place.
class w_spacer : public widget {
public:
  explicit w_spacer(int height, int width = 0);
  int height;
  int width;
};

// A line of text in a theme font and colour; the text is copied.
class w_static_text : public widget {
public:
  w_static_text(const char* text, int theme_font, int theme_color);
  std::string text;
  int theme_font;
  int theme_color;
};

typedef void (*widget_action_proc)(void* argument);

// Pressing it calls the action with its argument.
class w_button : public widget {
public:
  w_button(const char* label, widget_action_proc action, void* argument);
  void press();
  std::string label;
  widget_action_proc action;
  void* argument;
};

#endif
