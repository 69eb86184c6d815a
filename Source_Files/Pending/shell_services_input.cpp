// Stand-ins for what the input side reads from modules not built yet.
#include <SDL.h>

#include <cstring>

#include "console.h"
#include "gp2x_buttons.h"
#include "gp2x_menus.h"
#include "input_source.h"
#include "input_standins.h"
#include "shell_clock.h"
#include "terminals.h"

uint8 standin_key_state[323] = {};
uint32 standin_button_word = 0;
_fixed standin_mouse_deltas[3] = {};
bool standin_mouse_mode = false;
int standin_mouse_samples = 0;
uint32 standin_clock_ms = 0;
uint32 standin_terminal_keys = 0;
bool standin_input_from_tests = false;

// Stands in for the key-state source: SDL's, or the keys a test holds.
const uint8* input_key_state()
{
  if (standin_input_from_tests)
    return standin_key_state;
  int count = 0;
  const uint8* keys = SDL_GetKeyState(&count);
  if (!keys || count < 323)
    return standin_key_state;
  return keys;
}

// Stands in for the button registers: the word a test holds.
uint32 gp2x_read_buttons() { return standin_button_word; }

// Stands in for the button indexes of the control schemes.
bool gp2x_button_bit(uint32 buttons, int16 index)
{
  static const int bits[14] = {0, 4, 2, 6, 9, 27, 22, 23, 12, 13, 14, 15, 10, 11};
  return index >= 0 && index < 14 && ((buttons >> bits[index]) & 1) != 0;
}

// Stands in for the mouse: deltas a test sets, handed out once in mouse mode.
void enter_mouse_mode(int16 input_device)
{
  if (input_device != 0)
    standin_mouse_mode = true;
}
void exit_mouse_mode(int16 input_device)
{
  if (input_device != 0)
    standin_mouse_mode = false;
}
void mouse_idle(int16) { ++standin_mouse_samples; }
void test_mouse(_fixed* yaw, _fixed* pitch, _fixed* forward)
{
  if (!standin_mouse_mode)
    return;
  *yaw = standin_mouse_deltas[0];
  *pitch = standin_mouse_deltas[1];
  *forward = standin_mouse_deltas[2];
  std::memset(standin_mouse_deltas, 0, sizeof standin_mouse_deltas);
}
void mouse_buttons_to_keys(uint8*) {}

// Stands in for the control scheme's button map: nothing mapped until a test maps it.
int32 gp2x_button_map[16][2] = {};

// Stands in for the console: closed until a test opens it.
Console* Console::shared()
{
  static Console console;
  return &console;
}

// Stands in for the terminals' keys: what a test sets.
uint32 terminal_key_flags(const uint8*) { return standin_terminal_keys; }

// Stands in for the shell's clock: SDL's, or the time a test sets.
uint32 shell_ticks() { return standin_input_from_tests ? standin_clock_ms : SDL_GetTicks(); }
