// Buttons held as a person holds them, on a test's clock: a script of steps,
// each holding a button word for some milliseconds. The word reaches the
// program either as the desktop keyboard's key state or through the
// handheld's register window (its reads from a memory standing for the I/O
// space), folded as the handheld folds it. A build with the handheld's own
// layers reads that window itself, in place of the device's; there the
// keyboard gives no buttons.
#ifndef CORVANE_TESTS_HELD_BUTTONS_H
#define CORVANE_TESTS_HELD_BUTTONS_H

#include <cstring>
#include <initializer_list>
#include <vector>

#include <SDL.h>

#include "button_registers.h"
#include "gp2x_buttons.h"
#include "input_source.h"

namespace heldfx {

enum button_path { KEYBOARD_PATH, HANDHELD_PATH };
inline const char* path_name(button_path path) { return path == KEYBOARD_PATH ? "keyboard" : "handheld"; }
// The paths by which this build's buttons reach the program.
inline std::vector<button_path> button_paths()
{
  if (platform_has_button_registers())
    return {HANDHELD_PATH};
  return {KEYBOARD_PATH, HANDHELD_PATH};
}

// How long a tap holds its button, and the pause after it.
const uint32 TAP_MS = 120, TAP_GAP_MS = 130;
const uint32 RUN_OUT_PAUSE_MS = 1000;

struct held_step {
  uint32 word;
  uint32 milliseconds;
};

// The memory the register window maps: the registers, active-low.
inline std::vector<uint8>& io_space()
{
  static std::vector<uint8> io(BUTTON_WINDOW_SIZE, 0xFF);
  return io;
}
inline int fake_open(const char*, int) { return 7; }
inline void* fake_map(void*, size_t, int, int, int, off_t) { return io_space().data(); }
inline int fake_unmap(void*, size_t) { return 0; }
inline int fake_close(int) { return 0; }
const register_system_calls fake_register_calls = {fake_open, fake_map, fake_unmap, fake_close};

class HeldButtons : public ScriptedInputSource {
public:
  // now reads the test's clock without moving it on.
  explicit HeldButtons(uint32 (*now)()) : clock(now), window("/fake/mem", fake_register_calls)
  {
    window.map();
    set_platform_button_window(&window);
  }
  ~HeldButtons() override
  {
    if (&platform_button_window() == &window)
      set_platform_button_window(nullptr);
  }

  void set_path(button_path p) { path = p; }
  button_path get_path() const { return path; }

  HeldButtons& hold(uint32 word, uint32 milliseconds)
  {
    steps.push_back({word, milliseconds});
    return *this;
  }
  HeldButtons& pause(uint32 milliseconds) { return hold(0, milliseconds); }
  HeldButtons& tap(uint32 word) { return hold(word, TAP_MS).pause(TAP_GAP_MS); }
  HeldButtons& taps(std::initializer_list<uint32> words)
  {
    for (uint32 word : words)
      tap(word);
    return *this;
  }
  // Forgets the script; the next reading starts a new one.
  void clear()
  {
    steps.clear();
    next_step = 0;
    started = false;
    ran_out = false;
  }

  // The word held now. The script starts at its first reading; a second
  // after its end, A and START are tapped for ever, so that any screen is
  // left (and ran_out tells that it had to be).
  uint32 word_now()
  {
    const uint32 now = clock();
    if (!started) {
      started = true;
      step_start = now;
    }
    while (next_step < steps.size() && now - step_start >= steps[next_step].milliseconds) {
      step_start += steps[next_step].milliseconds;
      ++next_step;
    }
    if (next_step < steps.size())
      return steps[next_step].word;
    const uint32 after = now - step_start;
    if (after < RUN_OUT_PAUSE_MS || (after - RUN_OUT_PAUSE_MS) % (TAP_MS + TAP_GAP_MS) >= TAP_MS)
      return 0;
    ran_out = true;
    return GP2X_A | GP2X_START;
  }

  const uint8* key_state() override
  {
    if (path == KEYBOARD_PATH) {
      const uint32 word = word_now();
      release_all_keys();
      for (const auto& entry : key_of_button)
        if (word & entry.bit)
          press(entry.key);
    }
    return keys;
  }
  bool button_word(uint32& word) override
  {
    if (path == KEYBOARD_PATH)
      return false;
    // Active-low, as the handheld's registers read.
    const uint32 held = word_now();
    set_register(BUTTON_REGISTER_OFFSET, uint16(~held & 0xFF00) | 0x00FF);
    set_register(EXTRA_REGISTER_OFFSET, uint16(~(held >> 16) & 0xFFFF));
    set_register(PAD_REGISTER_OFFSET, uint16(~held & 0x00FF) | 0xFF00);
    // With the handheld's layers the program reads the window itself.
    if (platform_has_button_registers())
      return false;
    word = gp2x_button_word(window.read());
    return true;
  }

  bool ran_out = false;

private:
  static void set_register(size_t offset, uint16 value) { memcpy(&io_space()[offset], &value, sizeof(value)); }

  struct key_button {
    uint32 bit;
    SDLKey key;
  };
  const key_button key_of_button[9] = {{GP2X_UP, SDLK_UP}, {GP2X_DOWN, SDLK_DOWN},     {GP2X_LEFT, SDLK_LEFT},
                                       {GP2X_RIGHT, SDLK_RIGHT}, {GP2X_X, SDLK_x},     {GP2X_A, SDLK_a},
                                       {GP2X_START, SDLK_RETURN}, {GP2X_L, SDLK_l},    {GP2X_R, SDLK_r}};

  uint32 (*clock)();
  ButtonRegisterWindow window;
  // The keyboard where it gives buttons, else the registers.
  button_path path = platform_has_button_registers() ? HANDHELD_PATH : KEYBOARD_PATH;
  std::vector<held_step> steps;
  size_t next_step = 0;
  bool started = false;
  uint32 step_start = 0;
};

} // namespace heldfx

#endif
