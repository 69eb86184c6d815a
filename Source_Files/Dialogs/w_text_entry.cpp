// Text, number and key entry.
#include "w_text_entry.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "gp2x_buttons.h"
#include "screen_drawing.h"
#include "sdl_dialogs.h"
#include "sdl_fonts.h"

namespace {

const int TEXT_COLUMN_WIDTH = 200;
const char WAITING_TEXT[] = "waiting for new key";
// Every button but START ends a key widget's wait.
const uint32 BINDING_ENDING_BUTTONS =
    GP2X_UP | GP2X_LEFT | GP2X_DOWN | GP2X_RIGHT | GP2X_L | GP2X_R | GP2X_A | GP2X_B | GP2X_X | GP2X_Y | GP2X_SELECT;

int ascent_of(const sdl_font_info* f) { return f ? f->ascent : 0; }
int descent_of(const sdl_font_info* f) { return f ? f->descent : 0; }
int leading_of(const sdl_font_info* f) { return f ? f->leading : 0; }

// The colour of a name/value widget's name by its state.
uint32 name_color(const widget& w) { return get_dialog_color(!w.enabled ? 2 : (w.active ? 5 : 4)); }

// The name column's x: the gap between name and value on the centre line.
int16 name_value_x(int name_width) { return int16(-(get_dialog_space(5) / 2) - name_width); }

void fill(SDL_Surface* s, int x, int y, int w, int h, uint32 pixel)
{
  SDL_Rect r = {Sint16(x), Sint16(y), Uint16(std::max(0, w)), Uint16(std::max(0, h))};
  SDL_FillRect(s, &r, pixel);
}

}

// ---- Text entry ----

w_text_entry::w_text_entry(const char* entry_name, int max_length, const char* initial_text)
    : widget(2), buffer(nullptr), name(entry_name), text_font(nullptr), text_style(0), num_chars(0),
      max_chars(std::max(0, max_length)), text_x(0), max_text_width(TEXT_COLUMN_WIDTH), pending(false), pending_x(0),
      pending_w(0), pending_text_x(0)
{
  // One byte beyond max_chars holds the terminator. A negative limit was raised to 0, so even then
  // there is room for an empty string.
  buffer = new char[max_chars + 1];
  set_text(initial_text);
  text_font = get_dialog_font(5, text_style);
}

w_text_entry::~w_text_entry() { delete[] buffer; }

void w_text_entry::set_text(const char* text)
{
  // Clearing all max_chars + 1 bytes first is what terminates the text, because strncpy adds no
  // zero when it fills its limit: with max_chars 4, "abcdef" becomes "abcd". The argument must not
  // be this entry's own get_text(), which is wiped before the copy.
  memset(buffer, 0, size_t(max_chars) + 1);
  if (text)
    strncpy(buffer, text, size_t(max_chars));
  num_chars = int32(strlen(buffer));
  modified_text();
}

void w_text_entry::modified_text()
{
  dirty = true;
  if (value_changed_callback)
    value_changed_callback(this);
}

int16 w_text_entry::layout()
{
  // Name and text share a baseline, so the row takes the larger ascent, descent and leading of the
  // two fonts. The height must be set before widget::layout, which reads it; the x set there is
  // replaced below.
  rect.h = uint16(std::max(ascent_of(font), ascent_of(text_font)) + std::max(descent_of(font), descent_of(text_font)) +
                  std::max(leading_of(font), leading_of(text_font)));
  int16 height = widget::layout();
  int name_width = text_pixel_width(name, font, style);
  max_text_width = TEXT_COLUMN_WIDTH;
  text_x = int16(uint16(name_width + get_dialog_space(5)));
  rect.x = name_value_x(name_width);
  rect.w = uint16(text_x + TEXT_COLUMN_WIDTH);
  return height;
}

// The base may move and stretch the rectangle, but text_x is an offset from its left edge and
// stays. The text column takes up the difference: a width of 400 with text_x 60 leaves 340 for the
// text.
void w_text_entry::capture_layout_information(int16 leftmost_x, int16 available_width)
{
  widget::capture_layout_information(leftmost_x, available_width);
  if (full_width) {
    assert(rect.w >= text_x);
    max_text_width = uint16(rect.w - text_x);
  }
}

void w_text_entry::commit_pending()
{
  rect.x = pending_x;
  rect.w = pending_w;
  text_x = pending_text_x;
  pending = false;
}

void w_text_entry::set_name(const char* new_name)
{
  name = new_name;
  dirty = true;
  if (rect.w == 0)
    return;
  // A shrink still waiting from an earlier rename is applied first, otherwise the room computed
  // below would be that of an older name.
  if (pending)
    commit_pending();
  // What the gap and the text column leave of the width is the old name's width. With gap 10 and
  // column 200, a width of 260 gives room 50; a new name of 70 then grows the widget by 20, to
  // 280, and moves text_x from 60 to 80.
  int room = int(rect.w) - get_dialog_space(5) - max_text_width;
  int16 grow = int16(text_pixel_width(name, font, style) - room);
  if (grow == 0)
    return;
  pending_w = uint16(rect.w + grow);
  pending_text_x = int16(text_x + grow);
  switch (alignment) {
  case WIDGET_ALIGN_CENTER:
    pending_x = int16(rect.x - grow / 2);
    break;
  case WIDGET_ALIGN_LEFT:
    pending_x = rect.x;
    break;
  // Right-aligned and unaligned widgets grow to the left: x falls by as much as text_x rises, so
  // the text column keeps its place on the screen.
  default:
    pending_x = int16(rect.x - grow);
    break;
  }
  pending = true;
  // A shrink waits, so that the dialog's redraw still clears the old area.
  if (pending_w >= rect.w)
    commit_pending();
}

void w_text_entry::draw(SDL_Surface* s) const
{
  int baseline = rect.y + std::max(ascent_of(font), ascent_of(text_font));
  // While a shrink waits, drawing already uses the new geometry although rect still covers the old
  // area.
  int x = pending ? pending_x : rect.x;
  int w = pending ? pending_w : rect.w;
  int column_x = x + (pending ? pending_text_x : text_x);

  draw_text_string(s, name, strlen(name), int16(x), int16(baseline), name_color(*this), font, style);

  int tw = text_pixel_width(buffer, text_font, text_style);
  // Text too wide for the column is shifted left so that its end, where typing happens, stays
  // visible: 230 pixels in a column of 200 start 30 to the left, and the clip hides that part.
  int text_start = tw > max_text_width ? column_x - (tw - max_text_width) : column_x;
  limit_drawing_to_rect(0, int16(column_x), int16(s->h), int16(x + w));
  draw_text_string(s, buffer, size_t(num_chars), int16(text_start), int16(baseline),
                   get_dialog_color(!enabled ? 2 : (active ? 10 : 9)), text_font, text_style);
  limit_drawing_to_rect(-32768, -32768, 32767, 32767);

  if (active)
    fill(s, text_start + tw - 1, rect.y, 1, rect.h, get_dialog_color(11));
}

void w_text_entry::delete_last_char()
{
  if (num_chars <= 0)
    return;
  buffer[--num_chars] = 0;
  modified_text();
  play_ui_sound(73);
}

void w_text_entry::event(SDL_Event& e)
{
  if (e.type != SDL_KEYDOWN)
    return;
  switch (e.key.keysym.sym) {
  case SDLK_RETURN:
  case SDLK_KP_ENTER:
    if (enter_pressed_callback)
      enter_pressed_callback(this);
    e.type = SDL_NOEVENT;
    return;
  case SDLK_LEFT:
  case SDLK_RIGHT:
    e.type = SDL_NOEVENT;
    return;
  case SDLK_BACKSPACE:
    delete_last_char();
    return;
  default:
    break;
  }
  uint16 u = e.key.keysym.unicode;
  if (u >= 32 && u <= 127) {
    if (num_chars + 1 < max_chars) {
      buffer[num_chars++] = char(u);
      buffer[num_chars] = 0;
      modified_text();
      play_ui_sound(143);
    }
  } else if (u == 21) {
    // Code 21 is Ctrl+U and empties the entry; codes 8 and 4 below, Ctrl+H and Ctrl+D, remove one
    // character.
    memset(buffer, 0, size_t(max_chars) + 1);
    num_chars = 0;
    modified_text();
    play_ui_sound(60);
  } else if (u == 8 || u == 4) {
    delete_last_char();
  }
}

// ---- Number entry ----

w_number_entry::w_number_entry(const char* entry_name, int number) : w_text_entry(entry_name, 16, nullptr)
{
  set_number(number);
}

void w_number_entry::set_number(int n)
{
  char text[16];
  snprintf(text, sizeof(text), "%d", n);
  set_text(text);
}

int w_number_entry::get_number() const
{
  long n = strtol(buffer, nullptr, 10);
  // Where long is wider than int, a long row of digits is held at the limit instead of wrapping:
  // 99999999999 reads as 2147483647.
  return int(std::min<long>(std::max<long>(n, INT_MIN), INT_MAX));
}

void w_number_entry::event(SDL_Event& e)
{
  if (e.type == SDL_KEYDOWN) {
    SDLKey k = e.key.keysym.sym;
    uint16 u = e.key.keysym.unicode;
    bool passes = k == SDLK_BACKSPACE || k == SDLK_RETURN || k == SDLK_KP_ENTER || k == SDLK_LEFT || k == SDLK_RIGHT;
    // Printable characters other than digits, the minus sign included, are consumed before the
    // base can add them. Control codes lie below 32 and pass, so Ctrl+U still clears the entry.
    if (!passes && u >= 32 && u <= 127 && !(u >= '0' && u <= '9')) {
      e.type = SDL_NOEVENT;
      return;
    }
  }
  w_text_entry::event(e);
}

// ---- Key ----

w_key::w_key(const char* key_name_text, int initial_key)
    : widget(2), name(key_name_text), key_x(0), key(initial_key), binding(false)
{
}

const char* w_key::key_name(int key_code)
{
  static const char* const mouse_names[] = {"Left Mouse",     "Middle Mouse",   "Right Mouse",    "Mouse Button 4",
                                            "Mouse Button 5", "Mouse Button 6", "Mouse Button 7", "Mouse Button 8"};
  if (key_code > KEY_CODE_MOUSE_BUTTON_BASE && key_code <= KEY_CODE_MOUSE_BUTTON_BASE + 8)
    return mouse_names[key_code - KEY_CODE_MOUSE_BUTTON_BASE - 1];
  return SDL_GetKeyName(SDLKey(key_code));
}

int16 w_key::layout()
{
  int name_width = text_pixel_width(name, font, style);
  key_x = uint16(name_width + get_dialog_space(5));
  rect.x = name_value_x(name_width);
  // The width has room for the waiting text from the start, so beginning or ending a wait does not
  // change the widget's size.
  rect.w = uint16(key_x + text_pixel_width(WAITING_TEXT, font, style));
  rect.h = uint16(ascent_of(font) + descent_of(font) + leading_of(font));
  return int16(rect.h);
}

void w_key::draw(SDL_Surface* s) const
{
  int baseline = rect.y + ascent_of(font);
  draw_text_string(s, name, strlen(name), rect.x, int16(baseline), name_color(*this), font, style);
  int x = rect.x + key_x;
  if (binding) {
    fill(s, x, rect.y, text_pixel_width(WAITING_TEXT, font, style), rect.h, get_dialog_color(12));
    draw_text_string(s, WAITING_TEXT, strlen(WAITING_TEXT), int16(x), int16(baseline), get_dialog_color(7), font,
                     style);
  } else {
    const char* text = key_name(key);
    draw_text_string(s, text, strlen(text), int16(x), int16(baseline),
                     get_dialog_color(!enabled ? 2 : (active ? 7 : 6)), font, style);
  }
}

void w_key::press(int, int)
{
  if (enabled && !binding) {
    binding = true;
    dirty = true;
  }
}

void w_key::event(SDL_Event& e)
{
  if (!binding)
    return;
  if (e.type == SDL_MOUSEBUTTONDOWN) {
    // SDL_Event is a union, so the button must be read before the key fields are written over it.
    // Button 1 becomes key code 65 and then takes the same path as a real key.
    int button = e.button.button;
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLKey(button + KEY_CODE_MOUSE_BUTTON_BASE);
    e.key.keysym.unicode = 0;
  }
  // A press of a handheld button but START ends the wait; a key arriving
  // with it is not taken as the new key.
  if (dialog_button_presses() & BINDING_ENDING_BUTTONS) {
    binding = false;
    dirty = true;
    if (e.type == SDL_KEYDOWN)
      e.key.keysym.sym = SDLK_DOWN;
    return;
  }
  if (e.type == SDL_KEYDOWN) {
    // Escape ends the wait and keeps the old key. Either way the event leaves here as a press of
    // Down, so whatever handles it next does not act on the key that was just bound.
    if (e.key.keysym.sym != SDLK_ESCAPE)
      set_key(e.key.keysym.sym);
    binding = false;
    dirty = true;
    e.key.keysym.sym = SDLK_DOWN;
  } else if (e.type == SDL_MOUSEMOTION) {
    e.type = SDL_NOEVENT;
  }
}
