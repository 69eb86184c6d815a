/*
 * Runs dialogs from a script. The environment readies SDL, fonts, theme, clock and input, and must
 * exist before a driver runs a dialog. The driver hangs a hook on the dialog pump, which on each
 * pass either lets a queued event through, runs the next step or, with the script used up, closes
 * the dialog. Steps mostly act by pushing SDL events, which the pump then reads. The text and
 * sound recorders write to variables shared by the whole file, so two of the same kind must not
 * overlap.
 */
#include "dialog_driver.h"

#include <gtest/gtest.h>

#include <memory>

#include "XML_ParseTreeRoot.h"
#include "configuration_tree.h"
#include "font_fixtures.h"
#include "screen_drawing.h"
#include "sdl_widgets.h"
#include "fake_machine_clock.h"
#include "sound_manager.h"

namespace dialogfx {

namespace {

// Every reading is one higher than the last, so a loop that waits for a later time ends without
// real time passing. The count runs on from one environment to the next.
uint32 test_clock_now = 0;
uint32 test_clock() { return ++test_clock_now; }

void open_fonts_once()
{
  static bool opened = false;
  if (opened)
    return;
  opened = true;
  // The Fonts file stays open for the rest of the test program.
  static fontfx::fonts_directory fonts;
  setup_configuration_tree();
}

} // namespace

dialog_environment::dialog_environment() { set_up(FileSpecifier("/nonexistent-theme")); }

dialog_environment::dialog_environment(const FileSpecifier& theme_dir) { set_up(theme_dir); }

void dialog_environment::set_up(FileSpecifier theme_dir)
{
  open_fonts_once();
  // Remembered so that the destructor closes the video subsystem only if this environment opened
  // it.
  video_started = !SDL_WasInit(SDL_INIT_VIDEO);
  if (video_started)
    SDL_InitSubSystem(SDL_INIT_VIDEO);
  if (!SDL_GetVideoSurface())
    SDL_SetVideoMode(640, 480, 16, SDL_SWSURFACE);
  initialize_dialogs(theme_dir);
  install_function_clock(test_clock);
  set_input_source(&source);
  // Events left in the queue would make the first passes skip their steps.
  SDL_Event e;
  while (SDL_PollEvent(&e))
    ;
}

dialog_environment::~dialog_environment()
{
  set_dialog_pass_hook(dialog_pass_hook());
  set_input_source(nullptr);
  install_function_clock(nullptr);
  SDL_Event e;
  while (SDL_PollEvent(&e))
    ;
  // A screen left open would be drawn on by the tests that follow.
  if (video_started)
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

dialog_driver::dialog_driver() {}

// The hook holds a pointer to this driver, so it must be gone before the driver is.
dialog_driver::~dialog_driver() { set_dialog_pass_hook(dialog_pass_hook()); }

dialog_driver& dialog_driver::then(step s)
{
  steps.push_back(std::move(s));
  return *this;
}

dialog_driver& dialog_driver::idle(int count)
{
  for (int i = 0; i < count; ++i)
    steps.push_back([](dialog&) {});
  return *this;
}

// The hook captures this by pointer: the driver must stay alive and in place while dialogs run.
void dialog_driver::install()
{
  set_dialog_pass_hook([this](dialog& d) { on_pass(d); });
}

int dialog_driver::run(dialog& d, bool play_sounds)
{
  install();
  return d.run_modal(play_sounds);
}

void dialog_driver::on_pass(dialog& d)
{
  // Passes that only let an event through are counted too, so pass_count can exceed the number of
  // steps run.
  ++pass_count;
  bool known = false;
  for (dialog* s : seen)
    known = known || s == &d;
  if (!known)
    seen.push_back(&d);
  // The pump takes one event a pass: the events a step pushed are all
  // handled before the next step runs.
  SDL_Event queued;
  // SDL_PEEKEVENT leaves the event in the queue for the pump to take.
  if (SDL_PeepEvents(&queued, 1, SDL_PEEKEVENT, SDL_ALLEVENTS) > 0)
    return;
  // next_step moves on before the step runs. A step that opens a nested dialog re-enters this
  // method, and the nested passes carry on with the following step instead of repeating this one.
  if (next_step < steps.size()) {
    // The step may add further steps: take it out first.
    step s = steps[next_step++];
    s(d);
  } else {
    d.close_with(SCRIPT_ENDED);
  }
}

void push_event(const SDL_Event& e)
{
  // SDL_PushEvent wants a non-const pointer. It copies the event into the queue, so a local will
  // do.
  SDL_Event copy = e;
  SDL_PushEvent(&copy);
}

void push_key(SDLKey key, SDLMod modifiers, uint16 unicode)
{
  SDL_Event e = SDL_Event();
  e.type = SDL_KEYDOWN;
  e.key.state = SDL_PRESSED;
  e.key.keysym.sym = key;
  e.key.keysym.mod = modifiers;
  e.key.keysym.unicode = unicode;
  push_event(e);
}

void push_mouse_motion(int x, int y)
{
  SDL_Event e = SDL_Event();
  e.type = SDL_MOUSEMOTION;
  e.motion.x = uint16(x);
  e.motion.y = uint16(y);
  push_event(e);
}

void push_mouse_down(int x, int y, uint8 button)
{
  SDL_Event e = SDL_Event();
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = button;
  e.button.state = SDL_PRESSED;
  e.button.x = uint16(x);
  e.button.y = uint16(y);
  push_event(e);
}

step key(SDLKey k, SDLMod modifiers, uint16 unicode)
{
  return [=](dialog&) { push_key(k, modifiers, unicode); };
}

step close_with(int result)
{
  return [=](dialog& d) { d.close_with(result); };
}

// Widget rectangles are relative to the dialog: a dialog at x 100 with a widget at x 20, 50 wide,
// gives 100 + 20 + 25 = 145.
int screen_x_of(const dialog& d, const widget& w) { return d.rect.x + w.rect.x + w.rect.w / 2; }
int screen_y_of(const dialog& d, const widget& w) { return d.rect.y + w.rect.y + w.rect.h / 2; }

int focused_index(const dialog& d)
{
  const std::vector<widget*>& ws = d.get_widgets();
  for (size_t i = 0; i < ws.size(); ++i)
    if (ws[i] == d.get_active_widget())
      return int(i);
  return -1;
}

// ---- Recorders ----

namespace {

std::vector<drawn_text> recorded_texts;
text_drawing_observer previous_text_observer = nullptr;
void record_text(const char* text, size_t length, int16 x, int16 y, uint32 pixel)
{
  // The length is used because the drawn text may be part of a longer string.
  recorded_texts.push_back({std::string(text, length), x, y, pixel});
}

std::vector<int16> recorded_sounds;
const sound_request_listener* previous_sound_listener = nullptr;
void record_sound(int16 sound_index, const world_location3d*, int16, _fixed)
{
  recorded_sounds.push_back(sound_index);
}
const sound_request_listener sounds_played = {record_sound, nullptr, nullptr, nullptr, nullptr, nullptr};

} // namespace

text_recorder::text_recorder()
{
  // The vector outlives the recorder, so texts from an earlier one are dropped here.
  recorded_texts.clear();
  previous_text_observer = set_text_drawing_observer(record_text);
}

text_recorder::~text_recorder() { set_text_drawing_observer(previous_text_observer); }

const std::vector<drawn_text>& text_recorder::texts() const { return recorded_texts; }

const drawn_text* text_recorder::last(const std::string& text) const
{
  // Testing before decrementing lets the unsigned index reach 0 and stop, and an empty list is
  // never entered. The pointer returned goes stale once another text is drawn or the list is
  // cleared.
  for (size_t i = recorded_texts.size(); i-- > 0;)
    if (recorded_texts[i].text == text)
      return &recorded_texts[i];
  return nullptr;
}

void text_recorder::clear() { recorded_texts.clear(); }

sound_recorder::sound_recorder()
{
  recorded_sounds.clear();
  previous_sound_listener = set_sound_request_listener(&sounds_played);
}

sound_recorder::~sound_recorder() { set_sound_request_listener(previous_sound_listener); }

const std::vector<int16>& sound_recorder::sounds() const { return recorded_sounds; }

} // namespace dialogfx
