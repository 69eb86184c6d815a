// The base of every control shown in a dialog.
#ifndef CORVANE_WIDGET_H
#define CORVANE_WIDGET_H

#include <SDL.h>

#include <functional>

#include "cstypes.h"

class dialog;
struct sdl_font_info;

// A button or select-button action, given its argument; may be empty.
typedef std::function<void(void*)> action_proc;

enum { WIDGET_ALIGN_NONE = 0, WIDGET_ALIGN_LEFT = 1, WIDGET_ALIGN_CENTER = 2, WIDGET_ALIGN_RIGHT = 3 };

// A widget's rectangle is relative to its dialog's top-left corner once the
// dialog is laid out; during layout x is relative to the dialog's centre
// line. A widget consumes an SDL event by setting its type to SDL_NOEVENT.
class widget {
public:
  // Without a font (draws no text).
  widget();
  // With theme font theme_font and its style.
  explicit widget(int theme_font);
  virtual ~widget();
  widget(const widget&) = delete;
  widget& operator=(const widget&) = delete;

  // Places the widget (x centred on the centre line) and returns the height
  // its row takes.
  virtual int16 layout();
  virtual void draw(SDL_Surface* s) const = 0;
  // Pointer coordinates are relative to the widget's top-left corner.
  virtual void pointer_move(int x, int y);
  virtual void press(int x, int y);
  virtual void event(SDL_Event& e);
  virtual bool accepts_focus() const { return enabled; }
  virtual void capture_layout_information(int16 leftmost_x, int16 available_width);

  void set_enabled(bool enable);
  void set_alignment(int a) { alignment = a; }
  void set_label_widget(widget* label) { label_widget = label; }
  void set_full_width() { full_width = true; }
  void reduce_width_by(widget& other) { width_reduction = other.rect.w; }

  SDL_Rect rect;
  bool active;
  bool dirty;
  bool enabled;
  const sdl_font_info* font;
  uint16 style;
  int16 identifier;
  dialog* owner;
  int32 alignment;
  bool full_width;
  int32 width_reduction;
  widget* label_widget;
};

#endif
