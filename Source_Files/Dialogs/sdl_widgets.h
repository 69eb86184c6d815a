// The widget library: the themed controls placed in a dialog.
#ifndef CORVANE_SDL_WIDGETS_H
#define CORVANE_SDL_WIDGETS_H

#include <string>

#include "widget.h"

// An empty gap of a fixed height.
class w_spacer : public widget {
public:
  explicit w_spacer(uint16 height);
  void draw(SDL_Surface*) const override {}
  bool accepts_focus() const override { return false; }
};

// A line of text in a theme font and colour; the text is copied.
class w_static_text : public widget {
public:
  w_static_text(const char* text, int theme_font, int theme_color);
  void draw(SDL_Surface* s) const override;
  bool accepts_focus() const override { return false; }
  // Keeps the rectangle: a longer text is drawn past it.
  void set_text(const char* text);
  const char* get_text() const { return text.c_str(); }

private:
  std::string text;
  int32 color;
};

// A 'PICT' resource of the open resource files; 0x0 when there is none.
class w_pict : public widget {
public:
  explicit w_pict(int resource_id);
  ~w_pict() override;
  void draw(SDL_Surface* s) const override;
  bool accepts_focus() const override { return false; }

private:
  SDL_Surface* picture;
};

// A push button; the text is the caller's and must outlive the button.
class w_button : public widget {
public:
  w_button(const char* text, action_proc action, void* argument);
  ~w_button() override;
  void draw(SDL_Surface* s) const override;
  void press(int x, int y) override;
  void set_callback(action_proc new_action, void* new_argument);

protected:
  const char* text;
  action_proc action;
  void* argument;
  SDL_Surface* left_image;
  SDL_Surface* centre_image;
  SDL_Surface* right_image;
};

// Centred 50 pixels left of the centre line; shares its row with the next widget.
class w_left_button : public w_button {
public:
  using w_button::w_button;
  int16 layout() override;
};

// Centred 50 pixels right of the centre line.
class w_right_button : public w_button {
public:
  using w_button::w_button;
  int16 layout() override;
};

#include "w_select.h"
#include "w_select_button.h"
#include "w_text_entry.h"
#include "w_list.h"

#endif
