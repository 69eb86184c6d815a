// Selectors, toggles and the slider.
#include "w_select.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <string>

#include "TextStrings.h"
#include "gp2x_buttons.h"
#include "screen_drawing.h"
#include "sdl_dialogs.h"
#include "sdl_fonts.h"
#include "select_drawing.h"

namespace {

const char NO_LABELS_TEXT[] = "(no valid options)";
const int16 SELECTION_SOUND = 143;
const int16 PLAYER_COLOR_SET = 152;
const int SLIDER_WIDTH = 160;
const int SWATCH_WIDTH = 48;
// The plain slider of a theme without slider pictures.
const int PLAIN_THUMB_WIDTH = 8;
const int PLAIN_TROUGH_MIN_HEIGHT = 3;

// A stretched copy the theme could not make is drawn as nothing.
int width_of(const SDL_Surface* s) { return s ? s->w : 0; }
int height_of(const SDL_Surface* s) { return s ? s->h : 0; }

} // namespace

// ---- w_select ----

w_select::w_select(const char* name, uint32 selection, const char* const* labels)
    : widget(2), name(name), labels(labels), num_labels(0), labels_are_owned(false), selection(selection),
      label_x(0)
{
  // The count must be known before the selection can be checked. With a null array the selection
  // is kept unchecked, so that a derived constructor can set the labels afterwards and have it
  // checked then.
  count_labels();
  if (labels && selection >= num_labels)
    this->selection = 0;
}

w_select::~w_select()
{
  release_labels();
}

void w_select::count_labels()
{
  num_labels = 0;
  if (labels)
    while (labels[num_labels])
      num_labels++;
}

// Frees only the pointer array; the texts belong to owned_texts. Afterwards labels and num_labels
// still hold their old values, so a caller that keeps the widget must set both at once.
void w_select::release_labels()
{
  if (labels_are_owned)
    delete[] labels;
  labels_are_owned = false;
  owned_texts.clear();
}

// Measures every label, not just the current one, so the width reserved by layout still fits after
// a step.
int w_select::max_label_width() const
{
  if (num_labels == 0)
    return text_pixel_width(NO_LABELS_TEXT, font, style);
  int widest = 0;
  for (uint32 i = 0; i < num_labels; i++)
    widest = std::max(widest, text_pixel_width(labels[i], font, style));
  return widest;
}

int16 w_select::layout()
{
  rect.h = select_font_height(font);
  int16 height = widget::layout();
  int name_width = text_pixel_width(name, font, style);
  label_x = static_cast<int16>(static_cast<uint16>(name_width + get_dialog_space(5)));
  // With a name 80 wide and a gap of 10, label_x is 90; a widest label of 120 then gives a width
  // of 216. Any alignment other than WIDGET_ALIGN_NONE puts the left edge at minus half of that,
  // -108.
  rect.w = static_cast<uint16>(label_x + max_label_width() + 6);
  if (alignment == WIDGET_ALIGN_NONE)
    rect.x = name_value_left(name_width);
  else
    rect.x = static_cast<int16>(-(rect.w / 2));
  return height;
}

void w_select::draw(SDL_Surface* s) const
{
  int baseline = rect.y + select_font_ascent(font);
  draw_select_text(s, *this, name, rect.x, baseline, name_color_index(*this));
  const char* value = num_labels ? labels[selection] : NO_LABELS_TEXT;
  draw_select_text(s, *this, value, rect.x + label_x, baseline, value_color_index(*this));
}

// Wraps at both ends: with three labels, -1 from 0 gives 2 and +1 from 2 gives 0. The selection is
// unsigned, so zero is tested before subtracting. With no labels the selection stays, but
// selection_changed still runs.
void w_select::step(int direction)
{
  if (num_labels > 0) {
    if (direction < 0)
      selection = selection == 0 ? num_labels - 1 : selection - 1;
    else
      selection = selection + 1 >= num_labels ? 0 : selection + 1;
  }
  selection_changed();
}

void w_select::press(int, int)
{
  if (enabled)
    step(+1);
}

void w_select::event(SDL_Event& e)
{
  uint32 buttons = dialog_button_presses();
  if (buttons & GP2X_LEFT) {
    step(-1);
    // Clearing the type marks the event as used and also keeps the key test below from stepping a
    // second time.
    e.type = SDL_NOEVENT;
  } else if (buttons & GP2X_RIGHT) {
    step(+1);
    e.type = SDL_NOEVENT;
  }
  if (e.type == SDL_KEYDOWN) {
    if (e.key.keysym.sym == SDLK_LEFT) {
      step(-1);
      e.type = SDL_NOEVENT;
    } else if (e.key.keysym.sym == SDLK_RIGHT) {
      step(+1);
      e.type = SDL_NOEVENT;
    }
  }
}

void w_select::selection_changed()
{
  play_ui_sound(SELECTION_SOUND);
  dirty = true;
  if (selection_changed_callback)
    selection_changed_callback(this);
}

void w_select::set_selection(size_t s, bool notify)
{
  assert(num_labels == 0 || s < num_labels);
  // Setting the current index again plays no sound and runs no callback, even with notify set.
  if (s != selection) {
    selection = static_cast<uint32>(s);
    if (notify)
      selection_changed();
  }
  // Marked even when the index is unchanged, because set_labels and set_labels_stringset may have
  // put a different text behind the same index.
  dirty = true;
}

void w_select::set_labels(const char* const* new_labels)
{
  release_labels();
  labels = new_labels;
  count_labels();
  set_selection(selection < num_labels ? selection : 0, false);
}

void w_select::set_labels_stringset(int16 string_set_id)
{
  release_labels();
  labels = nullptr;
  num_labels = 0;
  // Copies of the texts, so that reloading the string sets leaves the
  // labels valid.
  for (int16 i = 0; i >= 0; i++) {
    // The first null text ends the set. The loop condition also ends it if the 16-bit index turns
    // negative.
    const char* text = get_cstring_from_set(string_set_id, i);
    if (!text)
      break;
    owned_texts.emplace_back(text);
  }
  if (!owned_texts.empty()) {
    // Built only once owned_texts is complete: adding a string can reallocate the vector and move
    // the strings, which would leave earlier c_str() pointers dangling. The extra element is for
    // the null that count_labels stops at.
    const char** array = new const char*[owned_texts.size() + 1];
    for (size_t i = 0; i < owned_texts.size(); i++)
      array[i] = owned_texts[i].c_str();
    array[owned_texts.size()] = nullptr;
    labels = array;
    // Tells release_labels to delete this array; an array passed to set_labels stays the caller's.
    labels_are_owned = true;
    count_labels();
  }
  // Also reached when the set gave no strings, which leaves the selection at 0. With three
  // strings, an old selection of 2 is kept and 5 becomes 0.
  set_selection(selection < num_labels ? selection : 0, false);
}

// ---- w_toggle, w_enabling_toggle ----

const char* const w_toggle::onoff_labels[] = {"Off", "On", nullptr};

w_toggle::w_toggle(const char* name, bool selection, const char* const* labels)
    : w_select(name, selection ? 1 : 0, labels)
{
}

w_enabling_toggle::w_enabling_toggle(const char* name, bool selection, bool enabling_value,
                                     const char* const* labels)
    : w_toggle(name, selection, labels), enable_value(enabling_value)
{
}

void w_enabling_toggle::add_dependent_widget(widget* w)
{
  // A widget added twice is kept once.
  if (std::find(dependents.begin(), dependents.end(), w) == dependents.end())
    dependents.push_back(w);
}

void w_enabling_toggle::selection_changed()
{
  // The sound and the callback come first, so the callback still sees the dependents in their
  // previous enabled state.
  w_select::selection_changed();
  // With enable_value false, index 0 enables the dependents and index 1 disables them. A
  // set_selection without notify doesn't come through here and leaves them as they were.
  bool enable = selection == (enable_value ? 1u : 0u);
  for (widget* w : dependents)
    w->set_enabled(enable);
}

// ---- w_player_color ----

w_player_color::w_player_color(const char* name, int selection)
    : w_select(name, static_cast<uint32>(selection), nullptr)
{
  // The base was given no labels and so kept the selection as passed; this call replaces it with 0
  // if the set has no such index.
  set_labels_stringset(PLAYER_COLOR_SET);
}

// Puts the swatch where w_select would draw the label. Both label_x and the row height come from
// w_select::layout, which must have run first.
void w_player_color::draw(SDL_Surface* s) const
{
  draw_select_text(s, *this, name, rect.x, rect.y + select_font_ascent(font), name_color_index(*this));
  SDL_Rect swatch;
  swatch.x = static_cast<Sint16>(rect.x + label_x);
  swatch.y = static_cast<Sint16>(rect.y + 1);
  swatch.w = SWATCH_WIDTH;
  swatch.h = static_cast<Uint16>(rect.h > 2 ? rect.h - 2 : 0);
  SDL_FillRect(s, &swatch, get_dialog_player_color(static_cast<int16>(selection)));
}

// ---- w_slider ----

w_slider::w_slider(const char* name, int num_positions, int selection)
    : widget(2), name(name), slider_x(0), selection(selection), num_items(num_positions), thumb_dragging(false),
      thumb_x(0), thumb_drag_x(0)
{
  // A theme whose margins leave no travel still gets a one-pixel trough:
  // the drag divides by it.
  trough_width = std::max(1, SLIDER_WIDTH - get_dialog_space(15) - get_dialog_space(16));
  slider_l = get_dialog_image(21);
  slider_r = get_dialog_image(23);
  thumb = get_dialog_image(24);
  // With end pieces 10 wide each, the centre is stretched to 140 so that the three parts together
  // span 160.
  int centre_width = SLIDER_WIDTH - width_of(slider_l) - width_of(slider_r);
  slider_c = get_dialog_image(22, std::max(1, centre_width), 0);
  plain_trough = !dialog_image_is_loaded(21) && !dialog_image_is_loaded(22) && !dialog_image_is_loaded(23);
  plain_thumb = !dialog_image_is_loaded(24);
}

int w_slider::thumb_width() const
{
  return plain_thumb ? PLAIN_THUMB_WIDTH : width_of(thumb);
}

w_slider::~w_slider()
{
  // The other three are the theme's own.
  if (slider_c)
    SDL_FreeSurface(slider_c);
}

int16 w_slider::layout()
{
  int name_width = text_pixel_width(name, font, style);
  // Must be set before the set_selection call below, which adds it to the thumb position.
  slider_x = static_cast<int16>(static_cast<uint16>(name_width + get_dialog_space(5)));
  rect.x = name_value_left(name_width);
  rect.w = static_cast<uint16>(slider_x + SLIDER_WIDTH);
  rect.h = static_cast<uint16>(std::max<int>(select_font_height(font), height_of(slider_c)));
  // Clamps the selection given to the constructor and computes thumb_x, which is 0 until the first
  // layout.
  set_selection(selection);
  return static_cast<int16>(rect.h);
}

void w_slider::draw(SDL_Surface* s) const
{
  // Centres the text when the slider picture is taller than the font: a row of 30 and a font
  // height of 20 move the baseline down by 5.
  int baseline = rect.y + select_font_ascent(font) + (rect.h - select_font_height(font)) / 2;
  draw_select_text(s, *this, name, rect.x, baseline, name_color_index(*this));

  const uint32 plain_colour = get_dialog_color(value_color_index(*this));
  SDL_Rect at;
  if (plain_trough) {
    // An outline over the thumb's travel, centred on the row.
    const int h = std::max(PLAIN_TROUGH_MIN_HEIGHT, rect.h / 3);
    const int x = rect.x + slider_x + get_dialog_space(15);
    const int y = rect.y + (rect.h - h) / 2;
    const SDL_Rect sides[4] = {
        {static_cast<Sint16>(x), static_cast<Sint16>(y), static_cast<Uint16>(trough_width), 1},
        {static_cast<Sint16>(x), static_cast<Sint16>(y + h - 1), static_cast<Uint16>(trough_width), 1},
        {static_cast<Sint16>(x), static_cast<Sint16>(y), 1, static_cast<Uint16>(h)},
        {static_cast<Sint16>(x + trough_width - 1), static_cast<Sint16>(y), 1, static_cast<Uint16>(h)},
    };
    // Iterates by copy because SDL_FillRect takes a pointer to a non-const rectangle and the array
    // is const.
    for (SDL_Rect side : sides)
      SDL_FillRect(s, &side, plain_colour);
  } else {
    at.x = static_cast<Sint16>(rect.x + slider_x);
    at.y = rect.y;
    SDL_BlitSurface(slider_l, nullptr, s, &at);
    // Position is set afresh for each piece, since SDL_BlitSurface writes the clipped rectangle
    // back into it.
    at.x = static_cast<Sint16>(rect.x + slider_x + width_of(slider_l));
    at.y = rect.y;
    SDL_BlitSurface(slider_c, nullptr, s, &at);
    at.x = static_cast<Sint16>(rect.x + slider_x + width_of(slider_l) + width_of(slider_c));
    at.y = rect.y;
    SDL_BlitSurface(slider_r, nullptr, s, &at);
  }
  // thumb_x already includes slider_x and the left margin, so only the widget's own left edge is
  // added.
  at.x = static_cast<Sint16>(rect.x + thumb_x);
  at.y = static_cast<Sint16>(rect.y + get_dialog_space(14));
  if (plain_thumb) {
    at.w = PLAIN_THUMB_WIDTH;
    at.h = static_cast<Uint16>(std::max(1, rect.h - get_dialog_space(14)));
    SDL_FillRect(s, &at, plain_colour);
  } else {
    SDL_BlitSurface(thumb, nullptr, s, &at);
  }
}

void w_slider::set_selection(int s)
{
  // Fewer than two positions keep the thumb at the start of its travel
  // instead of dividing by zero.
  int last = std::max(num_items - 1, 0);
  selection = std::min(std::max(s, 0), last);
  // The thumb's left edge can travel the trough less its own width. With a trough of 148, a thumb
  // of 8 and 4 positions, selection 1 gives 140 / 3 = 46.67, which rounds to 47.
  double travel = static_cast<double>(trough_width - thumb_width()) * selection;
  int32 offset = last > 0 ? static_cast<int32>(travel / last + 0.5) : 0;
  thumb_x = offset + get_dialog_space(15) + slider_x;
  dirty = true;
}

void w_slider::press(int x, int)
{
  if (enabled && x >= slider_x && x < slider_x + SLIDER_WIDTH) {
    thumb_dragging = true;
    dirty = true;
    // Remembers where the pointer is relative to the thumb's left edge, so the thumb follows the
    // drag from where it was instead of jumping to the pointer.
    thumb_drag_x = x - thumb_x;
  }
}

void w_slider::pointer_move(int x, int)
{
  // Turns the thumb's new offset back into a position: with a trough of 148 and 5 positions, an
  // offset of 70 gives 350 / 148 = 2. Results out of range are clamped by set_selection.
  // selection_changed waits for the button release.
  if (thumb_dragging)
    set_selection((x - slider_x - get_dialog_space(15) - thumb_drag_x) * num_items / trough_width);
}

void w_slider::event(SDL_Event& e)
{
  uint32 buttons = dialog_button_presses();
  if (buttons & (GP2X_LEFT | GP2X_RIGHT)) {
    // Unlike w_select, a step past either end stays there, yet selection_changed still runs. If
    // both directions are pressed, left wins.
    set_selection(selection + ((buttons & GP2X_LEFT) ? -1 : 1));
    selection_changed();
    e.type = SDL_NOEVENT;
  }
  if (e.type == SDL_KEYDOWN && (e.key.keysym.sym == SDLK_LEFT || e.key.keysym.sym == SDLK_RIGHT)) {
    set_selection(selection + (e.key.keysym.sym == SDLK_LEFT ? -1 : 1));
    selection_changed();
    e.type = SDL_NOEVENT;
  } else if (e.type == SDL_MOUSEBUTTONUP && thumb_dragging) {
    // The drag ends here rather than in pointer_move, so one drag gives one notification however
    // many positions it crossed.
    thumb_dragging = false;
    dirty = true;
    selection_changed();
  }
}
