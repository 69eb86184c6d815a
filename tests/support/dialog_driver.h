// Runs dialogs headless for tests: SDL's dummy video driver with a 640x480
// screen, the sample fonts, a theme, a test clock and scripted input.
//
//   dialogfx::dialog_environment env;           // once per test
//   dialogfx::dialog_driver driver;
//   driver.then([](dialog& d) { dialogfx::push_key(SDLK_DOWN); })
//         .then(dialogfx::key(SDLK_ESCAPE));
//   int result = driver.run(d);                  // -1
//
// Each step runs at the start of one pass of dialog::pump_events, in order,
// whichever dialog is pumping (a nested dialog takes the next steps). The
// pump takes one event a pass: a pass that finds events queued runs no step,
// so every event a step pushes is handled before the next step runs, the
// first in the step's own pass. A held button acts in the pass it goes down
// in and repeats on the clock as the dialogs' presses do. When the
// steps are used up and a dialog still pumps, the driver closes it with
// SCRIPT_ENDED (and goes on doing so for any dialog below).
#ifndef CORVANE_TESTS_DIALOG_DRIVER_H
#define CORVANE_TESTS_DIALOG_DRIVER_H

#include <SDL.h>

#include <functional>
#include <string>
#include <vector>

#include "FileHandler.h"
#include "cstypes.h"
#include "input_source.h"
#include "sdl_dialogs.h"

namespace dialogfx {

// The result of a dialog that the script left open.
const int SCRIPT_ENDED = -100;

// What dialogs need, set up for one test: the SDL video subsystem and the
// screen, the sample fonts, the configuration tree, the dialog surface and
// the theme of theme_dir (the built-in defaults when it holds no theme), a
// clock that moves on at every read and a scripted input source (no
// buttons held). The destructor puts the clock, the input source and the
// pass hook back, and closes the video subsystem when it opened it.
class dialog_environment {
public:
  dialog_environment();
  explicit dialog_environment(const FileSpecifier& theme_dir);
  ~dialog_environment();
  dialog_environment(const dialog_environment&) = delete;
  dialog_environment& operator=(const dialog_environment&) = delete;

  // The input the dialogs read: hold buttons with input().hold_buttons(...).
  ScriptedInputSource& input() { return source; }

private:
  void set_up(FileSpecifier theme_dir);
  ScriptedInputSource source;
  bool video_started = false;
};

typedef std::function<void(dialog&)> step;

class dialog_driver {
public:
  dialog_driver();
  ~dialog_driver();
  dialog_driver(const dialog_driver&) = delete;
  dialog_driver& operator=(const dialog_driver&) = delete;

  // Appends a step for the next pass.
  dialog_driver& then(step s);
  // Appends count passes that do nothing.
  dialog_driver& idle(int count = 1);

  // Runs the dialog modally with the steps (their pass hook in place) and
  // returns its result.
  int run(dialog& d, bool play_sounds = true);
  // Puts the hook in place without running a dialog, for code that runs
  // its own (an alert, a dialog built and run by the code under test).
  void install();

  // Passes pumped so far, and the steps still waiting.
  int passes() const { return pass_count; }
  size_t steps_left() const { return steps.size() - next_step; }
  // Every dialog seen pumping, in order of first appearance.
  const std::vector<dialog*>& dialogs_seen() const { return seen; }

private:
  void on_pass(dialog& d);
  std::vector<step> steps;
  size_t next_step = 0;
  int pass_count = 0;
  std::vector<dialog*> seen;
};

// Events pushed on SDL's queue, handled in the pass that pushes them.
void push_key(SDLKey key, SDLMod modifiers = KMOD_NONE, uint16 unicode = 0);
// Screen coordinates.
void push_mouse_motion(int x, int y);
void push_mouse_down(int x, int y, uint8 button = SDL_BUTTON_LEFT);
void push_event(const SDL_Event& e);
// The same as steps.
step key(SDLKey k, SDLMod modifiers = KMOD_NONE, uint16 unicode = 0);
step close_with(int result);

// A widget's place on the screen: its centre.
int screen_x_of(const dialog& d, const widget& w);
int screen_y_of(const dialog& d, const widget& w);
// The index of the focused widget in the dialog's list; -1 when none.
int focused_index(const dialog& d);

// The texts drawn (draw_text_string) while it is alive, with their place
// and pixel value.
struct drawn_text {
  std::string text;
  int16 x, y;
  uint32 pixel;
};
class text_recorder {
public:
  text_recorder();
  ~text_recorder();
  text_recorder(const text_recorder&) = delete;
  text_recorder& operator=(const text_recorder&) = delete;
  const std::vector<drawn_text>& texts() const;
  // The last drawing of that text; null when it was not drawn.
  const drawn_text* last(const std::string& text) const;
  void clear();
};

// The sounds asked of play_sound while it is alive, in order.
class sound_recorder {
public:
  sound_recorder();
  ~sound_recorder();
  sound_recorder(const sound_recorder&) = delete;
  sound_recorder& operator=(const sound_recorder&) = delete;
  const std::vector<int16>& sounds() const;
};

} // namespace dialogfx

#endif
