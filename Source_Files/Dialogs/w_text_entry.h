// Text, number and key entry.
#ifndef CORVANE_W_TEXT_ENTRY_H
#define CORVANE_W_TEXT_ENTRY_H

#include <functional>

#include "widget.h"

// A name and a one-line text field, edited only at its end. The name is the
// caller's and must outlive the entry.
class w_text_entry : public widget {
public:
  typedef std::function<void(w_text_entry*)> callback;

  w_text_entry(const char* name, int max_chars, const char* initial_text);
  ~w_text_entry() override;

  int16 layout() override;
  void capture_layout_information(int16 leftmost_x, int16 available_width) override;
  void draw(SDL_Surface* s) const override;
  void event(SDL_Event& e) override;

  // At most max chars characters of the text are kept; null empties it.
  void set_text(const char* text);
  const char* get_text() const { return buffer; }
  void set_name(const char* new_name);

  void set_enter_pressed_callback(callback proc) { enter_pressed_callback = proc; }
  void set_value_changed_callback(callback proc) { value_changed_callback = proc; }

  int16 get_text_x() const { return text_x; }
  uint16 get_max_text_width() const { return max_text_width; }
  bool has_pending_geometry() const { return pending; }

protected:
  // Every change of the text ends here: redraw and tell the callback.
  void modified_text();

  char* buffer;
  callback enter_pressed_callback;
  callback value_changed_callback;
  const char* name;
  const sdl_font_info* text_font;
  uint16 text_style;
  int32 num_chars;
  int32 max_chars;
  int16 text_x;
  uint16 max_text_width;
  bool pending;
  int16 pending_x;
  uint16 pending_w;
  int16 pending_text_x;

private:
  void delete_last_char();
  void commit_pending();
};

// A text entry for digits that shows a number.
class w_number_entry : public w_text_entry {
public:
  w_number_entry(const char* name, int number);

  void event(SDL_Event& e) override;
  void set_number(int n);
  // The leading digits read as a number (with a sign set by set_number); 0 when none.
  int get_number() const;
};

// Key codes 65 to 72 stand for mouse buttons 1 to 8.
enum { KEY_CODE_MOUSE_BUTTON_BASE = 64 };

// A name and the key bound to an action; a press waits for a new key.
class w_key : public widget {
public:
  w_key(const char* name, int key);

  int16 layout() override;
  void draw(SDL_Surface* s) const override;
  void press(int x, int y) override;
  void event(SDL_Event& e) override;

  virtual void set_key(int new_key) { key = new_key; }
  int get_key() const { return key; }
  bool is_binding() const { return binding; }

  // The name shown for a key code.
  static const char* key_name(int key_code);

protected:
  const char* name;
  uint16 key_x;
  int32 key;
  bool binding;
};

#endif
