// The widget base: construction, the setters and the placement protocol.
#include "widget.h"

#include <cassert>

#include "sdl_dialogs.h"

widget::widget()
    : rect{0, 0, 0, 0}, active(false), dirty(false), enabled(true), font(nullptr), style(0), identifier(-1),
      owner(nullptr), alignment(WIDGET_ALIGN_NONE), full_width(false), width_reduction(0), label_widget(nullptr)
{
}

widget::widget(int theme_font) : widget() { font = get_dialog_font(theme_font, style); }

widget::~widget() {}

int16 widget::layout()
{
  rect.x = int16(-(rect.w / 2));
  if (label_widget) {
    // The widget shares its label's row: the bottoms line up, and the label already accounts for
    // the height, hence 0. The label must be laid out first. A label at y 100 with height 20 puts
    // a widget of height 14 at y 106.
    rect.y = int16(label_widget->rect.y + label_widget->rect.h - rect.h);
    return 0;
  }
  return int16(rect.h);
}

void widget::pointer_move(int, int) {}

void widget::press(int, int) {}

void widget::event(SDL_Event&) {}

void widget::capture_layout_information(int16 leftmost_x, int16 available_width)
{
  switch (alignment) {
  case WIDGET_ALIGN_NONE:
    break;
  case WIDGET_ALIGN_LEFT:
    rect.x = leftmost_x;
    break;
  case WIDGET_ALIGN_CENTER:
    rect.x = int16(leftmost_x + (available_width - rect.w) / 2);
    break;
  case WIDGET_ALIGN_RIGHT:
    rect.x = int16(leftmost_x + available_width - rect.w);
    break;
  default:
    assert(!"alignment must be 0 to 3");
  }
  // Theme spaces can drive this out of 16 bits: it is held there rather
  // than stopping the program.
  int32 stretch = int32(available_width) - (rect.x - leftmost_x) - width_reduction;
  // rect.w is unsigned and 16 bits wide: a stretch of -10 would wrap to 65526, so it becomes 0.
  stretch = stretch < 0 ? 0 : (stretch > 65535 ? 65535 : stretch);
  if (full_width)
    rect.w = uint16(stretch);
}

void widget::set_enabled(bool enable)
{
  if (enable == enabled)
    return;
  enabled = enable;
  // enabled is already false at this point, so the base accepts_focus refuses this widget by the
  // time the owner moves the focus on.
  if (active && !enabled && owner)
    owner->focus_next();
  dirty = true;
}
