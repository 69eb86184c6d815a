// The handheld's buttons as one word, and the mouse as a game controller.
#ifndef CORVANE_GP2X_BUTTONS_H
#define CORVANE_GP2X_BUTTONS_H

#include "button_registers.h"
#include "cstypes.h"

// Bits of the button word (set while pressed).
const uint32 GP2X_UP = 1u << 0;
const uint32 GP2X_UP_LEFT = 1u << 1;
const uint32 GP2X_LEFT = 1u << 2;
const uint32 GP2X_DOWN_LEFT = 1u << 3;
const uint32 GP2X_DOWN = 1u << 4;
const uint32 GP2X_DOWN_RIGHT = 1u << 5;
const uint32 GP2X_RIGHT = 1u << 6;
const uint32 GP2X_UP_RIGHT = 1u << 7;
const uint32 GP2X_START = 1u << 8;
const uint32 GP2X_SELECT = 1u << 9;
const uint32 GP2X_L = 1u << 10;
const uint32 GP2X_R = 1u << 11;
const uint32 GP2X_A = 1u << 12;
const uint32 GP2X_B = 1u << 13;
const uint32 GP2X_X = 1u << 14;
const uint32 GP2X_Y = 1u << 15;
const uint32 GP2X_VOL_DOWN = 1u << 22;
const uint32 GP2X_VOL_UP = 1u << 23;
const uint32 GP2X_CLICK = 1u << 27;
const uint32 GP2X_PAD = GP2X_UP | GP2X_DOWN | GP2X_LEFT | GP2X_RIGHT;

// The button indices of the control schemes: UP, DOWN, LEFT, RIGHT, SELECT,
// CLICK, VOL-, VOL+, A, B, X, Y, L, R.
const int NUMBER_OF_GP2X_BUTTONS = 14;

// Maps the register window on the handheld (a desktop build has none and
// answers true); false when the device cannot be opened or mapped, and the
// buttons then read as released. The window is released at exit.
bool gp2x_map_registers();
void gp2x_release_registers();
// The button word, read fresh on every call.
uint32 gp2x_read_buttons();
// The handheld's own buttons only: a desktop build answers none (its
// keyboard reaches the dialogs as key events instead).
uint32 gp2x_read_handheld_buttons();
// The button word with some desktop keys left out: a key whose entry in
// taken_keys (SDLK_LAST entries) is nonzero stands in for no button. The
// handheld's own buttons, and a word a source holds, are read whole.
uint32 gp2x_read_buttons_leaving_out(const uint8* taken_keys);
// Whether the button of that index is pressed in the word; any other index
// is not.
bool gp2x_button_bit(uint32 buttons, int index);

// The fold of the three registers into the button word.
uint32 gp2x_button_word(const button_registers& registers);
// The registers a desktop keyboard gives: the arrows for the pad, Return for
// START (not while Alt or Meta is held: Alt+Return is full screen), Tab for
// SELECT, the letters A, B, X, Y, L, R for their buttons, C for CLICK, minus
// and equals for the volume.
button_registers keyboard_button_registers(const uint8* keys);

// Presses from a button word read again and again: a button acts once when
// it goes down; one of the repeating set, held, acts again after
// REPEAT_DELAY_MS and then every REPEAT_INTERVAL_MS. A button already held
// when the presses start over acts only once it has been released.
class ButtonPresses {
public:
  static const uint32 REPEAT_DELAY_MS = 400;
  static const uint32 REPEAT_INTERVAL_MS = 150;

  explicit ButtonPresses(uint32 repeating_buttons) : repeating(repeating_buttons) {}
  // What is held now waits for its release.
  void start_over(uint32 held, uint32 now);
  // The buttons that act at now, with these held.
  uint32 presses(uint32 held, uint32 now);
  // Takes note of the buttons released; none acts.
  void note_releases(uint32 held);

private:
  uint32 repeating;
  uint32 down = 0;    // held at the last reading
  uint32 waiting = 0; // held at the start over, not released since
  uint32 next_repeat = 0;
};

// The mouse as a controller, for any input device but 0 (the keyboard).
void enter_mouse_mode(int16 input_device);
void exit_mouse_mode(int16 input_device);
void recenter_mouse_pointer();
// Samples the motion since the last call into the yaw delta and, for device
// 1, the pitch delta, else the forward delta (16.16, -0x4000..0x4000).
void mouse_idle(int16 input_device);
// Hands out the deltas and clears them; outside mouse mode leaves the
// outputs as they are.
void test_mouse(_fixed& yaw, _fixed& pitch, _fixed& forward);
// Sets keys 65..72 from mouse buttons 1..8; a button already held when mouse
// mode began counts only after it has been released once.
void mouse_buttons_to_keys(uint8* keys);
// Tests: the mouse as at program start, out of mouse mode and never sampled.
void reset_mouse_state();

#endif
