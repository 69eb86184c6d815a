// Where the shell reads the keyboard and the mouse: SDL, unless a test has
// put its own source in place (SDL cannot be told a key state under its
// dummy driver).
#ifndef CORVANE_INPUT_SOURCE_H
#define CORVANE_INPUT_SOURCE_H

#include <SDL.h>

#include "cstypes.h"

class InputSource {
public:
  virtual ~InputSource() = default;
  // SDLK_LAST entries, nonzero while the key is down.
  virtual const uint8* key_state() = 0;
  virtual SDLMod modifier_state() = 0;
  // The buttons as SDL's button mask; the pointer's position.
  virtual uint8 mouse_state(int* x, int* y) = 0;
  // The buttons; the motion since the last call.
  virtual uint8 relative_mouse_state(int* dx, int* dy) = 0;
  virtual void warp_mouse(uint16 x, uint16 y) = 0;
  // A source may hold the handheld's button word itself (true, with it);
  // otherwise the word comes from the registers or the keys.
  virtual bool button_word(uint32& word)
  {
    (void)word;
    return false;
  }
  // A source may hold the local player's whole action flags word for the
  // tick (true, with it), as a played script does; the word is taken as it
  // stands, without keys, buttons, latches or the mouse.
  virtual bool action_word(uint32& word)
  {
    (void)word;
    return false;
  }
};

// A source whose state the caller sets; the pointer moves where it is warped.
class ScriptedInputSource : public InputSource {
public:
  ScriptedInputSource();
  const uint8* key_state() override { return keys; }
  SDLMod modifier_state() override { return modifiers; }
  uint8 mouse_state(int* x, int* y) override;
  uint8 relative_mouse_state(int* dx, int* dy) override;
  void warp_mouse(uint16 x, uint16 y) override;
  bool button_word(uint32& word) override
  {
    word = buttons_held;
    return holds_buttons;
  }

  // The button word held while holds_buttons is set.
  void hold_buttons(uint32 word)
  {
    holds_buttons = true;
    buttons_held = word;
  }

  void press(SDLKey key, bool down = true) { keys[key] = down ? 1 : 0; }
  void release_all_keys();

  uint8 keys[SDLK_LAST];
  SDLMod modifiers = KMOD_NONE;
  uint8 buttons = 0;
  int pointer_x = 0, pointer_y = 0;
  int motion_x = 0, motion_y = 0;
  int warps = 0;
  bool holds_buttons = false;
  uint32 buttons_held = 0;
};

// The source in use; nullptr puts SDL back.
void set_input_source(InputSource* source);

const uint8* input_key_state();
SDLMod input_modifier_state();
uint8 input_mouse_state(int* x, int* y);
uint8 input_relative_mouse_state(int* dx, int* dy);
void input_warp_mouse(uint16 x, uint16 y);
bool input_button_word(uint32& word);
bool input_action_word(uint32& word);

#endif
