/*
 * Turns button state into one word with a set bit for each pressed button, and mouse motion into
 * turn, look and move deltas. A word supplied by input_button_word comes first, then the
 * handheld's registers, then the desktop keyboard, which is rewritten as the same active-low
 * registers so that one fold serves both. ButtonPresses compares successive words to decide which
 * buttons act. The mouse half shares file-level state: enter_mouse_mode must come first,
 * mouse_idle then samples the pointer's offset from the centre, and test_mouse collects the
 * result.
 */
#include "gp2x_buttons.h"

#include <cstdlib>
#include <cstring>

#include <SDL.h>

#include "csmisc.h"
#include "input_source.h"
#include "interface.h"
#include "preferences.h"

// ---- The button word ----

namespace {
// A lone diagonal stands for its two neighbours; with anything else on the
// pad the byte stays as read.
uint8 split_lone_diagonal(uint8 pad)
{
  // A clear bit means pressed: 0xFD has just bit 1 clear, and its replacement 0xFA has bits 0 and
  // 2 clear.
  switch (pad) {
  case 0xFD:
    return 0xFA; // UP-LEFT: UP and LEFT
  case 0xF7:
    return 0xEB; // DOWN-LEFT: LEFT and DOWN
  case 0xDF:
    return 0xAF; // DOWN-RIGHT: DOWN and RIGHT
  case 0x7F:
    return 0xBE; // UP-RIGHT: RIGHT and UP
  default:
    return pad;
  }
}

// Indexed in the control schemes' button order, not in bit order: index 1 is DOWN, bit 4.
// Reordering either side alone would rebind buttons.
const uint8 button_bits[NUMBER_OF_GP2X_BUTTONS] = {0, 4, 2, 6, 9, 27, 22, 23, 12, 13, 14, 15, 10, 11};

struct key_button {
  SDLKey key;
  uint32 bit;
};
const key_button keyboard_buttons[] = {
    {SDLK_UP, GP2X_UP},         {SDLK_LEFT, GP2X_LEFT},     {SDLK_DOWN, GP2X_DOWN},   {SDLK_RIGHT, GP2X_RIGHT},
    {SDLK_RETURN, GP2X_START},  {SDLK_TAB, GP2X_SELECT},    {SDLK_l, GP2X_L},         {SDLK_r, GP2X_R},
    {SDLK_a, GP2X_A},           {SDLK_b, GP2X_B},           {SDLK_x, GP2X_X},         {SDLK_y, GP2X_Y},
    {SDLK_MINUS, GP2X_VOL_DOWN}, {SDLK_EQUALS, GP2X_VOL_UP}, {SDLK_c, GP2X_CLICK},
};

// Alt and Meta stand in for no button; held, they keep Return from START.
const SDLKey alt_and_meta_keys[] = {SDLK_LALT, SDLK_RALT, SDLK_LMETA, SDLK_RMETA};
bool is_alt_or_meta(int key)
{
  for (SDLKey k : alt_and_meta_keys)
    if (key == k)
      return true;
  return false;
}

// Keeps repeated mappings from registering the exit handler more than once.
bool release_registered = false;
void release_at_exit() { gp2x_release_registers(); }
} // namespace

uint32 gp2x_button_word(const button_registers& registers)
{
  // The three sources fill bits 0-7, 8-15 and 16-31, still active-low until the final inversion.
  // With just UP-LEFT held, the pad byte 0xFD becomes 0xFA, the word 0xFFFFFFFA, and the result 5,
  // which is UP and LEFT.
  uint32 word = split_lone_diagonal(uint8(registers.pad & 0xFF));
  word |= registers.buttons & 0xFF00u;
  word |= uint32(registers.extra) << 16;
  return ~word;
}

button_registers keyboard_button_registers(const uint8* keys)
{
  uint32 pressed = 0;
  // Without a key array nothing is pressed, so the registers read as all released.
  if (keys) {
    for (const key_button& entry : keyboard_buttons)
      if (keys[entry.key])
        pressed |= entry.bit;
    for (SDLKey key : alt_and_meta_keys)
      if (keys[key])
        pressed &= ~GP2X_START;
  }
  // Active-low, as the hardware reads. The keyboard has no diagonals: a
  // diagonal only arises from two arrows, which the fold leaves alone.
  button_registers registers;
  // Bits that a register does not supply are set to 1, the released state.
  registers.pad = uint16(~pressed & 0xFFFF) | 0xFF00;
  registers.buttons = uint16(~pressed & 0xFF00) | 0x00FF;
  registers.extra = uint16(~(pressed >> 16) & 0xFFFF);
  return registers;
}

bool gp2x_map_registers()
{
  if (!platform_has_button_registers())
    return true;
  bool mapped = platform_button_window().map();
  if (mapped && !release_registered) {
    release_registered = true;
    atexit(release_at_exit);
  }
  return mapped;
}

void gp2x_release_registers()
{
  if (platform_has_button_registers())
    platform_button_window().release();
}

uint32 gp2x_read_buttons()
{
  uint32 held = 0;
  if (input_button_word(held))
    return held;
  if (platform_has_button_registers())
    return gp2x_button_word(platform_button_window().read());
  return gp2x_button_word(keyboard_button_registers(input_key_state()));
}

uint32 gp2x_read_handheld_buttons()
{
  uint32 held = 0;
  if (input_button_word(held))
    return held;
  return platform_has_button_registers() ? gp2x_button_word(platform_button_window().read()) : 0;
}

uint32 gp2x_read_buttons_leaving_out(const uint8* taken_keys)
{
  uint32 held = 0;
  if (input_button_word(held))
    return held;
  if (platform_has_button_registers())
    return gp2x_button_word(platform_button_window().read());
  // Works on a copy, so the shared key state keeps the taken keys for its other readers.
  uint8 keys[SDLK_LAST];
  memcpy(keys, input_key_state(), sizeof(keys));
  // Alt and Meta stay in even when taken; otherwise Alt+Return would read as START.
  for (int key = 0; key < int(SDLK_LAST); ++key)
    if (taken_keys[key] && !is_alt_or_meta(key))
      keys[key] = 0;
  return gp2x_button_word(keyboard_button_registers(keys));
}

bool gp2x_button_bit(uint32 buttons, int index)
{
  if (index < 0 || index >= NUMBER_OF_GP2X_BUTTONS)
    return false;
  return (buttons >> button_bits[index]) & 1;
}

// ---- Presses ----

void ButtonPresses::start_over(uint32 held, uint32 now)
{
  down = held;
  waiting = held;
  next_repeat = now + REPEAT_DELAY_MS;
}

uint32 ButtonPresses::presses(uint32 held, uint32 now)
{
  // A button let go stops waiting, so its next press counts as fresh.
  waiting &= held;
  const uint32 fresh = held & ~down & ~waiting;
  down = held;
  const uint32 repeatable = held & ~waiting & repeating;
  uint32 acting = fresh;
  // One timer serves the whole repeating set: a fresh repeating press restarts the delay for those
  // already held. Pressed at 1000 ms and read on time, a button acts again at 1400 and 1550. The
  // signed difference keeps the comparison right when the millisecond counter wraps.
  if (fresh & repeating) {
    next_repeat = now + REPEAT_DELAY_MS;
  } else if (repeatable && int32(now - next_repeat) >= 0) {
    acting |= repeatable;
    next_repeat = now + REPEAT_INTERVAL_MS;
  }
  return acting;
}

void ButtonPresses::note_releases(uint32 held)
{
  // Bits are cleared but not added, so a button pressed meanwhile still counts as fresh at the
  // next presses call.
  down &= held;
  waiting &= held;
}

// ---- The mouse ----

namespace {
bool mouse_mode = false;
int32 mouse_center_x = 0, mouse_center_y = 0;
uint32 last_mouse_sample = 0;
_fixed mouse_yaw = 0, mouse_pitch = 0, mouse_forward = 0;
// Buttons seen released since mouse mode began; the others do not count yet.
uint8 mouse_button_mask = 0;

int32 scaled(int32 value, _fixed sensitivity)
{
  if (sensitivity == FIXED_ONE)
    return value;
  return int32(float(sensitivity) * float(value) * (1.0f / 65536.0f));
}

// Halved into -0x4000..0x4000; anything past 0x8000 jumps to the top.
int32 clamped(int32 value)
{
  if (value > 0x8000)
    return 0x4000;
  if (value < -0x8000)
    value = -0x8000;
  return value >> 1;
}

// Squares the value but keeps its sign: 0x4000 stays 0x4000, while 0x2000 drops to 0x1000. The
// input must already be clamped, which keeps the product within 32 bits.
int32 accelerated(int32 value) { return (value * (value < 0 ? -value : value)) >> 14; }
} // namespace

void enter_mouse_mode(int16 input_device)
{
  if (input_device == 0)
    return;
  SDL_EventState(SDL_MOUSEMOTION, SDL_IGNORE);
  // Must be set before the recentring below, which does nothing outside mouse mode.
  mouse_mode = true;
  mouse_button_mask = 0;
  mouse_yaw = mouse_pitch = mouse_forward = 0;
  recenter_mouse_pointer();
}

void exit_mouse_mode(int16 input_device)
{
  if (input_device == 0)
    return;
  SDL_EventState(SDL_MOUSEMOTION, SDL_ENABLE);
  mouse_mode = false;
}

void recenter_mouse_pointer()
{
  if (!mouse_mode)
    return;
  // Without a video surface yet, the centre of the screen it will have.
  SDL_Surface* surface = SDL_GetVideoSurface();
  int32 width = surface ? surface->w : 640;
  int32 height = surface ? surface->h : 480;
  mouse_center_x = width / 2;
  mouse_center_y = height / 2;
  input_warp_mouse(uint16(mouse_center_x), uint16(mouse_center_y));
}

void mouse_idle(int16 input_device)
{
  if (!mouse_mode)
    return;
  uint32 now = system_ticks_ms();
  int32 elapsed = int32(now - last_mouse_sample);
  // Avoids dividing by zero. The pointer has not been read or warped yet, so its motion is kept
  // for the next sample.
  if (elapsed <= 0)
    return;
  int x = 0, y = 0;
  input_mouse_state(&x, &y);
  input_warp_mouse(uint16(mouse_center_x), uint16(mouse_center_y));

  // Speed in 16.16 pixels per millisecond: 8 pixels in 16 ms give 0x8000, which clamped halves to
  // 0x4000 at unit sensitivity. The shift is done unsigned because the offset can be negative.
  int32 dx = int32(uint32(x - mouse_center_x) << 16) / elapsed;
  // Subtracted the other way round, since screen y grows downwards and upward motion must be
  // positive.
  int32 dy = int32(uint32(mouse_center_y - y) << 16) / elapsed;
  if (input_prefs->modifiers & _inputmod_invert_mouse)
    dy = -dy;
  dx = clamped(scaled(dx, input_prefs->sens_horizontal));
  dy = clamped(scaled(dy, input_prefs->sens_vertical));
  if (input_prefs->mouse_acceleration) {
    dx = accelerated(dx);
    dy = accelerated(dy);
  }
  // Each sample replaces the last instead of adding to it, so test_mouse gets the latest speed.
  mouse_yaw = dx;
  mouse_pitch = input_device == 1 ? dy : 0;
  mouse_forward = input_device == 1 ? 0 : dy;
  last_mouse_sample = now;
}

void test_mouse(_fixed& yaw, _fixed& pitch, _fixed& forward)
{
  if (!mouse_mode)
    return;
  yaw = mouse_yaw;
  pitch = mouse_pitch;
  forward = mouse_forward;
  mouse_yaw = mouse_pitch = mouse_forward = 0;
}

void mouse_buttons_to_keys(uint8* keys)
{
  uint8 held = input_mouse_state(nullptr, nullptr);
  // A button held since entry has its mask bit clear and reads 0; the first call that finds it up
  // sets the bit, and later presses count.
  uint8 counted = held & mouse_button_mask;
  for (int i = 0; i < 8; ++i)
    keys[65 + i] = (counted >> i) & 1;
  mouse_button_mask = uint8(mouse_button_mask | uint8(~held));
}

void reset_mouse_state()
{
  mouse_mode = false;
  mouse_center_x = mouse_center_y = 0;
  last_mouse_sample = 0;
  mouse_yaw = mouse_pitch = mouse_forward = 0;
  mouse_button_mask = 0;
}

// The handheld shows no cursor, whoever asks.
void hide_mouse_cursor() { SDL_ShowCursor(SDL_DISABLE); }
void show_mouse_cursor() { SDL_ShowCursor(SDL_DISABLE); }
