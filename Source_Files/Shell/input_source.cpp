/*
 * Routes the shell's keyboard and mouse reads through one active source, which starts as the SDL
 * one and can be swapped at run time. The free functions at the end forward to whichever source is
 * active, so a swap takes effect on the next read. The scripted source answers from its own public
 * fields, which its owner sets between reads.
 */
#include "input_source.h"

#include <cstring>

namespace {
class SDLInputSource : public InputSource {
public:
  const uint8* key_state() override
  {
    int count = 0;
    const uint8* keys = SDL_GetKeyState(&count);
    // Before the video starts SDL may know fewer keys than SDLK_LAST; the
    // callers index up to SDLK_LAST, so they read a full copy.
    if (keys && count >= int(SDLK_LAST))
      return keys;
    // Rebuilt on every short read, so keys past SDL's count read as up instead of keeping an older
    // state.
    memset(copy, 0, sizeof(copy));
    if (keys && count > 0)
      memcpy(copy, keys, size_t(count));
    return copy;
  }
  SDLMod modifier_state() override { return SDL_GetModState(); }
  uint8 mouse_state(int* x, int* y) override { return SDL_GetMouseState(x, y); }
  uint8 relative_mouse_state(int* dx, int* dy) override { return SDL_GetRelativeMouseState(dx, dy); }
  void warp_mouse(uint16 x, uint16 y) override { SDL_WarpMouse(x, y); }

private:
  uint8 copy[SDLK_LAST];
};

SDLInputSource sdl_source;
InputSource* active = &sdl_source;
} // namespace

ScriptedInputSource::ScriptedInputSource() { release_all_keys(); }

void ScriptedInputSource::release_all_keys() { memset(keys, 0, sizeof(keys)); }

uint8 ScriptedInputSource::mouse_state(int* x, int* y)
{
  if (x)
    *x = pointer_x;
  if (y)
    *y = pointer_y;
  return buttons;
}

uint8 ScriptedInputSource::relative_mouse_state(int* dx, int* dy)
{
  if (dx)
    *dx = motion_x;
  if (dy)
    *dy = motion_y;
  // Motion is handed over once: a second call with no new motion set in between reads 0, 0, even
  // if the first passed null pointers.
  motion_x = motion_y = 0;
  return buttons;
}

void ScriptedInputSource::warp_mouse(uint16 x, uint16 y)
{
  pointer_x = x;
  pointer_y = y;
  ++warps;
}

// Only the pointer is kept, so the caller's source must stay alive until another one, or nullptr,
// is set.
void set_input_source(InputSource* source) { active = source ? source : &sdl_source; }

const uint8* input_key_state() { return active->key_state(); }
SDLMod input_modifier_state() { return active->modifier_state(); }
uint8 input_mouse_state(int* x, int* y) { return active->mouse_state(x, y); }
uint8 input_relative_mouse_state(int* dx, int* dy) { return active->relative_mouse_state(dx, dy); }
void input_warp_mouse(uint16 x, uint16 y) { active->warp_mouse(x, y); }
bool input_button_word(uint32& word) { return active->button_word(word); }
bool input_action_word(uint32& word) { return active->action_word(word); }
