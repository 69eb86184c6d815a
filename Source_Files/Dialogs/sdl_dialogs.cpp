// The dialog framework: layout, drawing, focus and the modal run loop.
#include "sdl_dialogs.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <map>

#include "csdialogs.h"
#include "csmisc.h"
#include "gp2x_buttons.h"
#include "input_source.h"
#include "main_loop.h"
#include "screen.h"
#include "sdl_widgets.h"

// Head of the chain of running dialogs, each linked to the one below by parent_dialog. start puts
// a dialog here and end_run puts its parent back; null means that none is running.
dialog* top_dialog = nullptr;

namespace {

// Called, if set, at each pass of pump_events; it may close the dialog it is given.
dialog_pass_hook pass_hook;

// Theme spaces of the frame.
const size_t FRAME_TOP_SPACE = 0;
const size_t FRAME_LEFT_SPACE = 1;
const size_t FRAME_RIGHT_SPACE = 2;
const size_t FRAME_BOTTOM_SPACE = 3;
const int BACKGROUND_COLOR = 0;

// Frame image slots, and the theme images they come from.
enum { FRAME_TL, FRAME_T, FRAME_TR, FRAME_L, FRAME_R, FRAME_BL, FRAME_B, FRAME_BR };
// The enumerators above are the indexes of this table, so both must keep the same order.
const int frame_theme_image[8] = {0, 1, 2, 3, 4, 5, 6, 7};

// Held by active_widget_num while active_widget is null. The two change together, and a real index
// must stay below this value.
const unsigned int NO_ACTIVE_WIDGET = 0xFFFF;

const int16 START_SOUND = 16;
const int16 ACCEPT_SOUND = 16;
const int16 CANCEL_SOUND = 178;

// The handheld's buttons that dialogs and widgets act on. A press of one
// reaches the dialog as an event of its own; the pad, held, repeats.
const uint32 DIALOG_BUTTONS =
    GP2X_PAD | GP2X_START | GP2X_SELECT | GP2X_L | GP2X_R | GP2X_A | GP2X_B | GP2X_X | GP2X_Y;
const SDLMod ALT_OR_META = SDLMod(KMOD_ALT | KMOD_META);
const SDLMod EITHER_SHIFT = SDLMod(KMOD_SHIFT);

// The pause between rounds, which keeps an idle dialog from taking up the whole processor.
const int RUN_LOOP_DELAY_MS = 10;

// The largest value the signed 16-bit x and y of SDL_Rect can hold.
const int MAXIMUM_DIALOG_SIZE = 32767;

// Without a video mode a screen of 640 by 480 is assumed, so that layout can still centre the
// dialog.
int screen_width()
{
  const SDL_Surface* screen = SDL_GetVideoSurface();
  return screen ? screen->w : 640;
}
int screen_height()
{
  const SDL_Surface* screen = SDL_GetVideoSurface();
  return screen ? screen->h : 480;
}

// A missing image counts as 0 by 0, so the frame arithmetic also works with edges that were
// skipped.
int width_of(const SDL_Surface* s) { return s ? s->w : 0; }
int height_of(const SDL_Surface* s) { return s ? s->h : 0; }

void blit_at(SDL_Surface* image, int x, int y)
{
  if (!image)
    return;
  // SDL takes just the position from the destination rectangle; the size comes from the image.
  SDL_Rect to = {int16(x), int16(y), 0, 0};
  SDL_BlitSurface(image, nullptr, dialog_surface, &to);
}

// The part of the rectangle on the screen, for SDL_UpdateRect.
bool clip_to_screen(const SDL_Surface* screen, const SDL_Rect& r, SDL_Rect& clipped)
{
  // Intersects in int, clear of 16-bit overflow. On a 640x480 screen a dialog of 800x400 at (-80,
  // 40) leaves 640x400 at (0, 40). An empty intersection returns false and leaves clipped
  // untouched, because SDL_UpdateRect must not be given an area outside the screen.
  const int x0 = std::max(0, int(r.x)), y0 = std::max(0, int(r.y));
  const int x1 = std::min(int(screen->w), int(r.x) + int(r.w)), y1 = std::min(int(screen->h), int(r.y) + int(r.h));
  if (x1 <= x0 || y1 <= y0)
    return false;
  clipped = {int16(x0), int16(y0), uint16(x1 - x0), uint16(y1 - y0)};
  return true;
}

} // namespace

// ---- Presses ----

namespace {

ButtonPresses button_presses(GP2X_PAD);
// The presses of the event being handled.
uint32 acting_presses = 0;

// A desktop's arrow keys come as SDL's key events, once a press; held, they
// repeat as the pad does, from their state.
ButtonPresses arrow_presses(GP2X_PAD);
// The arrows found held at the last look, by which a repeat is told from a first press.
uint32 arrows_held_before = 0;
const struct {
  uint32 bit;
  SDLKey key;
} arrow_keys[] = {{GP2X_UP, SDLK_UP}, {GP2X_DOWN, SDLK_DOWN}, {GP2X_LEFT, SDLK_LEFT}, {GP2X_RIGHT, SDLK_RIGHT}};

// Turns the key state into pad bits, so that ButtonPresses can time the keys as it times the pad.
// Without a key state no arrow counts as held.
uint32 arrows_held()
{
  const uint8* keys = input_key_state();
  uint32 held = 0;
  if (keys)
    for (const auto& arrow : arrow_keys)
      if (keys[arrow.key])
        held |= arrow.bit;
  return held;
}

// What is held now acts only once it has been let go: the button or key
// that opened a dialog, or closed the one above, is not taken for a press.
void start_presses_over()
{
  const uint32 now = system_ticks_ms();
  button_presses.start_over(gp2x_read_handheld_buttons() & DIALOG_BUTTONS, now);
  arrows_held_before = arrows_held();
  arrow_presses.start_over(arrows_held_before, now);
  // Drops the presses of the event that opened or closed a dialog, so that code running later in
  // the same event does not read them again.
  acting_presses = 0;
}

// The repeats of held arrow keys, queued as key presses.
void queue_arrow_repeats(uint32 now)
{
  const uint32 held = arrows_held();
  // SDL has already sent the first press of a key, so bits not held at the last look are masked
  // out. A Down key just pressed meets a mask of 0 and queues nothing; from the next look on its
  // repeats get through.
  const uint32 repeats = arrow_presses.presses(held, now) & arrows_held_before;
  arrows_held_before = held;
  for (const auto& arrow : arrow_keys) {
    if (!(repeats & arrow.bit))
      continue;
    // Built like SDL's own key event, with the modifiers held now, so that a repeat takes the same
    // path as a press. It joins the end of the queue, behind events already waiting.
    SDL_Event e = SDL_Event();
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = arrow.key;
    e.key.keysym.mod = input_modifier_state();
    SDL_PushEvent(&e);
  }
}

} // namespace

// Nonzero just while pump_events hands an event to dialog::event. Widgets ask here because the
// event made for a press does not say which button it was.
uint32 dialog_button_presses() { return acting_presses; }

void set_dialog_pass_hook(const dialog_pass_hook& hook) { pass_hook = hook; }

dialog::dialog()
    : rect{0, 0, 0, 0}, current_tab(0), active_widget(nullptr), active_widget_num(NO_ACTIVE_WIDGET), result(0),
      done(false), quit_keys_ignored(false), cursor_was_visible(false), saved_unicode_state(0), parent_dialog(nullptr)
{
  std::fill(frame_images, frame_images + 8, nullptr);
}

dialog::~dialog()
{
  // The dialog owns its widgets; a pointer to one of them kept elsewhere is dead after this.
  for (widget* w : widgets)
    delete w;
  processing_function = nullptr;
}

void dialog::append_widget(widget* w) { append_widget_on_tab(w, -1); }

void dialog::append_widget_on_tab(widget* w, int tab)
{
  // widgets and widget_tabs are parallel and must grow together. Tab -1 puts the widget on every
  // tab. The owner pointer is how a text entry's callbacks find the dialog.
  widgets.push_back(w);
  widget_tabs.push_back(tab);
  w->owner = this;
}

widget* dialog::widget_by_id(int16 id) const
{
  // If two widgets share an identifier, the one appended first is found. Callers must expect null
  // when none has it.
  for (widget* w : widgets)
    if (w->identifier == id)
      return w;
  return nullptr;
}

bool dialog::widget_is_visible(size_t index) const
{
  return index < widgets.size() && (widget_tabs[index] == -1 || widget_tabs[index] == current_tab);
}

// ---- Layout ----

void dialog::layout()
{
  // Tabs run in parallel columns from the same top; a widget on every tab
  // starts below the longest of them.
  int common_y = get_dialog_space(FRAME_TOP_SPACE);
  // Holds the next free y of each tab in use. Starting at 10, a widget 20 high on tab 0 and one 30
  // high on tab 1 both go to y 10; tab 0 continues at 30 and tab 1 at 40. A widget on every tab
  // then goes to 40 and moves all the columns below itself.
  std::map<int, int> tab_y;
  for (int tab : widget_tabs)
    if (tab != -1)
      tab_y[tab] = common_y;

  int right = 0, left = 0;
  for (size_t i = 0; i < widgets.size(); ++i) {
    widget* w = widgets[i];
    const int tab = widget_tabs[i];
    int& y = tab == -1 ? common_y : tab_y[tab];
    w->rect.y = int16(y);
    // A widget's layout returns its height. Its x is relative to the dialog's centre line and may
    // be negative, so right and left keep the furthest reach on either side.
    y += w->layout();
    right = std::max(right, w->rect.x + int(w->rect.w));
    left = std::min(left, int(w->rect.x));
    if (tab == -1) {
      for (auto& column : tab_y)
        column.second = common_y;
    } else if (y > common_y) {
      common_y = y;
    }
  }

  // Positions are 16-bit and signed: theme spaces that would carry the
  // dialog past them are cut to fit.
  const int content_width = std::min(2 * std::max(right, -left), MAXIMUM_DIALOG_SIZE);
  // The content is twice as wide as its longer side, which keeps the centre line in the middle: a
  // reach from -120 to 90 gives 240. The left space may take what the limit leaves, and the right
  // space what remains after that, so the total does not pass 32767.
  const int frame_left = std::min(int(get_dialog_space(FRAME_LEFT_SPACE)), MAXIMUM_DIALOG_SIZE - content_width);
  const int frame_right =
      std::min(int(get_dialog_space(FRAME_RIGHT_SPACE)), MAXIMUM_DIALOG_SIZE - content_width - frame_left);
  rect.w = uint16(content_width + frame_left + frame_right);
  rect.h = uint16(common_y + get_dialog_space(FRAME_BOTTOM_SPACE));
  // A dialog larger than the screen gets a negative position here; clip_to_screen cuts the area
  // that is updated.
  rect.x = int16((screen_width() - int(rect.w)) / 2);
  rect.y = int16((screen_height() - int(rect.h)) / 2);

  const int available = int(rect.w) - frame_left - frame_right;
  // Moves x from the centre line to the dialog's left edge. With a left space of 16 and content
  // 240 wide the centre is at 136, and a widget at -120 ends up at 16. The y positions were
  // counted from the top already.
  const int centre_x = frame_left + available / 2;
  for (widget* w : widgets) {
    w->rect.x = int16(w->rect.x + centre_x);
    w->capture_layout_information(int16(frame_left), int16(available));
  }
}

// ---- Running ----

void dialog::start(bool play_sound)
{
  // end_run clears done, so a dialog can be run again; one closed before it has started trips this
  // assertion.
  assert(!done);
  parent_dialog = top_dialog;
  top_dialog = this;

  SDL_FillRect(dialog_surface, nullptr, get_dialog_color(BACKGROUND_COLOR));
  // The layout must come before the frame edges below, whose lengths depend on rect.
  activate_first_widget();
  layout();

  for (int corner : {FRAME_TL, FRAME_TR, FRAME_BL, FRAME_BR})
    frame_images[corner] = get_dialog_image(frame_theme_image[corner], 0, 0);
  // An edge that the corners leave no room for is skipped: asked at length
  // 0 it would be the theme's own surface.
  const int top = int(rect.w) - width_of(frame_images[FRAME_TL]) - width_of(frame_images[FRAME_TR]);
  const int left = int(rect.h) - height_of(frame_images[FRAME_TL]) - height_of(frame_images[FRAME_BL]);
  const int right = int(rect.h) - height_of(frame_images[FRAME_TR]) - height_of(frame_images[FRAME_BR]);
  const int bottom = int(rect.w) - width_of(frame_images[FRAME_BL]) - width_of(frame_images[FRAME_BR]);
  frame_images[FRAME_T] = top > 0 ? get_dialog_image(frame_theme_image[FRAME_T], top, 0) : nullptr;
  frame_images[FRAME_L] = left > 0 ? get_dialog_image(frame_theme_image[FRAME_L], 0, left) : nullptr;
  frame_images[FRAME_R] = right > 0 ? get_dialog_image(frame_theme_image[FRAME_R], 0, right) : nullptr;
  frame_images[FRAME_B] = bottom > 0 ? get_dialog_image(frame_theme_image[FRAME_B], bottom, 0) : nullptr;

  redraw_all();

  // SDL_ShowCursor returns the state from before the call, so this both shows the cursor and
  // records whether end_run has to hide it again.
  cursor_was_visible = SDL_ShowCursor(SDL_ENABLE) == SDL_ENABLE;
  if (play_sound)
    play_ui_sound(START_SOUND);
  // With this on, key events carry the typed character as well as the key, which text fields need.
  // end_run puts the earlier setting back.
  saved_unicode_state = SDL_EnableUNICODE(1);
  start_presses_over();
  done = false;
  result = 0;
}

// Handles events until none is waiting and returns whether the dialog is closed. Each pass looks
// at the quit request, the hook and the buttons before it takes one event, so a close is noticed
// before the next event is handled.
bool dialog::pump_events()
{
  while (!done) {
    // A quit (the window closed, SIGTERM, SIGINT) cancels every dialog; the
    // main loop then ends the program as Quit does.
    if (quit_requested()) {
      close_with(-1);
      break;
    }
    if (pass_hook)
      pass_hook(*this);
    if (done)
      break;
    const uint32 now = system_ticks_ms();
    const uint32 presses = button_presses.presses(gp2x_read_handheld_buttons() & DIALOG_BUTTONS, now);
    queue_arrow_repeats(now);
    SDL_Event e;
    if (!SDL_PollEvent(&e))
      e.type = SDL_NOEVENT;
    // A press takes the place of what was polled in its pass.
    if (presses) {
      // An empty event serves as the carrier; the buttons themselves travel in acting_presses.
      e = SDL_Event();
      e.type = SDL_JOYBUTTONDOWN;
    }
    // done is still false here, so run_modal goes on to its idle work.
    if (e.type == SDL_NOEVENT)
      return done;
    acting_presses = presses;
    event(e);
    acting_presses = 0;
  }
  return done;
}

int dialog::run_modal(bool play_sounds)
{
  start(play_sounds);
  while (!done) {
    // Events come first; while the dialog stays open, the processing function and idle_step then
    // run once a round. If the processing function closes the dialog, the loop ends after this
    // round's delay.
    if (pump_events())
      break;
    if (processing_function)
      processing_function(this);
    idle_step();
    current_machine_clock().delay_ms(RUN_LOOP_DELAY_MS);
  }
  return end_run(play_sounds);
}

int dialog::end_run(bool play_sound)
{
  SDL_EnableUNICODE(saved_unicode_state);
  if (play_sound)
    play_ui_sound(result == 0 ? ACCEPT_SOUND : CANCEL_SOUND);
  if (!cursor_was_visible)
    SDL_ShowCursor(SDL_DISABLE);

  // Clears the shared surface and blackens the dialog's area of the screen, so that nothing of it
  // stays behind when no parent draws there.
  SDL_FillRect(dialog_surface, nullptr, get_dialog_color(BACKGROUND_COLOR));
  if (SDL_Surface* screen = SDL_GetVideoSurface()) {
    SDL_Rect on_screen;
    if (clip_to_screen(screen, rect, on_screen)) {
      SDL_FillRect(screen, &on_screen, SDL_MapRGB(screen->format, 0, 0, 0));
      SDL_UpdateRect(screen, on_screen.x, on_screen.y, on_screen.w, on_screen.h);
    }
  }

  // The edges were made to length for this dialog and are freed here; the corners, asked for at
  // size 0, are the theme's own surfaces and are left alone. Setting the slots to null keeps them
  // from being freed twice.
  for (int edge : {FRAME_T, FRAME_L, FRAME_R, FRAME_B}) {
    if (frame_images[edge])
      SDL_FreeSurface(frame_images[edge]);
    frame_images[edge] = nullptr;
  }

  // The parent is on top again before it is redrawn and before its input starts over.
  top_dialog = parent_dialog;
  dialog* parent = parent_dialog;
  parent_dialog = nullptr;
  if (parent) {
    // The dialog surface is shared: the parent draws itself again.
    blank_screen();
    parent->redraw_all();
    start_presses_over();
  } else {
    // Waits until the last dialog has gone, because a running dialog still holds corner surfaces
    // from the theme it started with.
    release_retired_theme();
  }
  // Lets the same object pass start's assertion on another run.
  done = false;
  return result;
}

void dialog::close_with(int value)
{
  // Nothing ends at once: the event in hand is finished, and the loops stop when they next look at
  // done. A later call in the same event replaces the result.
  result = value;
  done = true;
}

void close_dialog_accept(void* dialog_argument) { static_cast<dialog*>(dialog_argument)->close_with(0); }

void close_dialog_reject(void* dialog_argument) { static_cast<dialog*>(dialog_argument)->close_with(-1); }

void press_default_button(w_text_entry* entry)
{
  dialog* d = entry->owner;
  if (!d)
    return;
  // If no widget has identifier 1, or that widget is not a button, the cast gives null and the key
  // does nothing.
  if (w_button* button = dynamic_cast<w_button*>(d->widget_by_id(1)))
    button->press(0, 0);
}

void enable_default_button_if_text(w_text_entry* entry)
{
  dialog* d = entry->owner;
  if (!d)
    return;
  if (entry->get_text()[0] != 0)
    enable_dialog_item(d, 1);
  else
    disable_dialog_item(d, 1);
}

// ---- Drawing ----

void dialog::redraw_all()
{
  // Everything is drawn with the dialog's own corner at (0, 0) and copied to the screen once at
  // the end, which is why draw_widget is told not to update.
  SDL_FillRect(dialog_surface, nullptr, get_dialog_color(BACKGROUND_COLOR));
  SDL_Surface* const* f = frame_images;
  const int tl_w = width_of(f[FRAME_TL]), tl_h = height_of(f[FRAME_TL]);
  blit_at(f[FRAME_TL], 0, 0);
  blit_at(f[FRAME_T], tl_w, 0);
  // The right corner follows the top edge; a skipped edge has width 0, and the corners then stand
  // side by side.
  blit_at(f[FRAME_TR], tl_w + width_of(f[FRAME_T]), 0);
  blit_at(f[FRAME_L], 0, tl_h);
  blit_at(f[FRAME_R], int(rect.w) - width_of(f[FRAME_R]), height_of(f[FRAME_TR]));
  blit_at(f[FRAME_BL], 0, tl_h + height_of(f[FRAME_L]));
  blit_at(f[FRAME_B], width_of(f[FRAME_BL]), int(rect.h) - height_of(f[FRAME_B]));
  blit_at(f[FRAME_BR], width_of(f[FRAME_BL]) + width_of(f[FRAME_B]), height_of(f[FRAME_TR]) + height_of(f[FRAME_R]));

  for (size_t i = 0; i < widgets.size(); ++i)
    if (widget_is_visible(i))
      draw_widget(widgets[i], false);
  update_on_screen();
}

void dialog::draw_dirty_widgets()
{
  // A dirty widget on a hidden tab is passed over and keeps its mark until it is drawn.
  for (size_t i = 0; i < widgets.size(); ++i)
    if (widgets[i]->dirty && widget_is_visible(i))
      draw_widget(widgets[i], true);
}

void dialog::draw_widget(widget* w, bool update)
{
  // A copy, because SDL_FillRect writes the clipped rectangle back and would otherwise alter the
  // widget's own position and size.
  SDL_Rect area = w->rect;
  SDL_FillRect(dialog_surface, &area, get_dialog_color(BACKGROUND_COLOR));
  w->draw(dialog_surface);
  w->dirty = false;
  if (update)
    update_on_screen();
}

void dialog::update_on_screen()
{
  SDL_Surface* screen = SDL_GetVideoSurface();
  if (!screen)
    return;
  // The whole dialog is copied, even for one widget. The destination is a copy of rect, since
  // SDL_BlitSurface also stores the clipped rectangle in it.
  SDL_Rect from = {0, 0, rect.w, rect.h};
  SDL_Rect to = rect;
  SDL_BlitSurface(dialog_surface, &from, screen, &to);
  SDL_Rect on_screen;
  if (clip_to_screen(screen, rect, on_screen))
    SDL_UpdateRect(screen, on_screen.x, on_screen.y, on_screen.w, on_screen.h);
}

// ---- Input ----

void dialog::event(SDL_Event& e)
{
  // Read once at the start: a widget's event or press may run another dialog, whose start clears
  // acting_presses.
  const uint32 buttons = dialog_button_presses();
  if (e.type == SDL_ACTIVEEVENT && (e.active.state & SDL_APPACTIVE) && e.active.gain) {
    // The window has come back from being minimised, and what it showed may be lost.
    redraw_all();
  } else if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_RETURN && (e.key.keysym.mod & ALT_OR_META)) {
    // Tested before the active widget sees the event, so Alt+Return does not press that widget as
    // well.
    flip_fullscreen();
    redraw_all();
  } else {
    if (active_widget)
      active_widget->event(e);

    // The active widget has had the event first. START then cancels as Escape does, the pad moves
    // the focus, and X or L presses whichever widget is active after that move.
    if ((buttons & GP2X_START) && !quit_keys_ignored)
      close_with(-1);
    if (buttons & (GP2X_UP | GP2X_LEFT))
      focus_previous();
    if (buttons & (GP2X_DOWN | GP2X_RIGHT))
      focus_next();
    if ((buttons & (GP2X_X | GP2X_L)) && active_widget)
      active_widget->press(0, 0);

    switch (e.type) {
    case SDL_KEYDOWN:
      switch (e.key.keysym.sym) {
      case SDLK_UP:
      case SDLK_LEFT:
        focus_previous();
        break;
      case SDLK_DOWN:
      case SDLK_RIGHT:
        focus_next();
        break;
      case SDLK_TAB:
        if (e.key.keysym.mod & EITHER_SHIFT)
          focus_previous();
        else
          focus_next();
        break;
      case SDLK_RETURN:
        if (active_widget)
          active_widget->press(0, 0);
        break;
      case SDLK_ESCAPE:
        if (!quit_keys_ignored)
          close_with(-1);
        break;
      case SDLK_F9:
        save_screenshot();
        break;
      default:
        break;
      }
      break;
    case SDL_MOUSEMOTION: {
      const int i = widget_index_at(e.motion.x, e.motion.y);
      if (i >= 0) {
        // The focus follows the pointer. Taking off the dialog's and the widget's positions turns
        // screen coordinates into the widget's own: pointer x 250, dialog at 120 and widget at 16
        // give 114.
        activate_widget(size_t(i), true);
        widget* w = widgets[size_t(i)];
        w->pointer_move(e.motion.x - rect.x - w->rect.x, e.motion.y - rect.y - w->rect.y);
      }
      break;
    }
    case SDL_MOUSEBUTTONDOWN: {
      const int i = widget_index_at(e.button.x, e.button.y);
      if (i >= 0) {
        widget* w = widgets[size_t(i)];
        w->press(e.button.x - rect.x - w->rect.x, e.button.y - rect.y - w->rect.y);
      }
      break;
    }
    case SDL_QUIT:
      // The request outlives this dialog, so pump_events of each dialog beneath finds it and
      // closes that one too.
      request_quit();
      close_with(-1);
      break;
    default:
      break;
    }
  }
  // Shows whatever the handling above left dirty.
  draw_dirty_widgets();
}

int dialog::widget_index_at(int x, int y) const
{
  x -= rect.x;
  y -= rect.y;
  for (size_t i = 0; i < widgets.size(); ++i) {
    if (!widget_is_visible(i))
      continue;
    const SDL_Rect& r = widgets[i]->rect;
    // The right and bottom bounds are exclusive, so widgets that touch do not share a pixel. Where
    // two overlap, the one appended first is found.
    if (x >= r.x && x < r.x + int(r.w) && y >= r.y && y < r.y + int(r.h))
      return int(i);
  }
  return -1;
}

// ---- Focus ----

void dialog::activate_widget(size_t index, bool draw)
{
  // A widget that refuses the focus leaves the present one active, and asking for the active
  // widget again causes no redraw.
  if (index == active_widget_num || index >= widgets.size() || !widgets[index]->accepts_focus())
    return;
  // The old widget is released and redrawn first, so that two widgets are not marked active
  // together.
  deactivate_active_widget(draw);
  active_widget = widgets[index];
  active_widget_num = unsigned(index);
  active_widget->active = true;
  if (draw)
    draw_widget(active_widget, true);
}

void dialog::deactivate_active_widget(bool draw)
{
  if (active_widget) {
    active_widget->active = false;
    if (draw)
      draw_widget(active_widget, true);
  }
  active_widget = nullptr;
  active_widget_num = NO_ACTIVE_WIDGET;
}

// Draws nothing, because start calls it before the widgets have their positions. If no visible
// widget accepts the focus, none is active.
void dialog::activate_first_widget()
{
  for (size_t i = 0; i < widgets.size(); ++i)
    if (widget_is_visible(i) && widgets[i]->accepts_focus()) {
      activate_widget(i, false);
      return;
    }
}

void dialog::focus_next()
{
  const size_t n = widgets.size();
  if (n == 0)
    return;
  if (!active_widget) {
    for (size_t i = 0; i < n; ++i)
      if (widget_is_visible(i) && widgets[i]->accepts_focus()) {
        activate_widget(i, true);
        return;
      }
    return;
  }
  const size_t from = active_widget_num;
  for (size_t step = 1; step < n; ++step) {
    // Wraps round and stops short of the widget it began at: from index 3 of 5 the order is 4, 0,
    // 1, 2.
    const size_t i = (from + step) % n;
    if (widget_is_visible(i) && widgets[i]->accepts_focus()) {
      activate_widget(i, true);
      return;
    }
  }
  // No other widget can take the focus. The active one keeps it, unless it has itself stopped
  // accepting focus since it was activated.
  if (!active_widget->accepts_focus())
    deactivate_active_widget(true);
}

void dialog::focus_previous()
{
  const size_t n = widgets.size();
  if (n == 0)
    return;
  if (!active_widget) {
    // Counts down in an unsigned type without missing index 0: with 3 widgets k is 2, 1, 0.
    for (size_t k = n; k-- > 0;)
      if (widget_is_visible(k) && widgets[k]->accepts_focus()) {
        activate_widget(k, true);
        return;
      }
    return;
  }
  const size_t from = active_widget_num;
  for (size_t step = 1; step < n; ++step) {
    // n is added before step is taken off, so the unsigned value cannot wrap below zero: from
    // index 1 of 5 the order is 0, 4, 3, 2.
    const size_t i = (from + n - step) % n;
    if (widget_is_visible(i) && widgets[i]->accepts_focus()) {
      activate_widget(i, true);
      return;
    }
  }
  if (!active_widget->accepts_focus())
    deactivate_active_widget(true);
}
