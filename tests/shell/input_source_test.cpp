// The key and mouse source: SDL's own until a test puts one in place, and
// back to SDL when it is taken away.
#include <gtest/gtest.h>

#include <SDL.h>

#include "input_source.h"

namespace {

TEST(InputSource, ScriptedSourceAnswersEveryReadUntilRemoved)
{
  ScriptedInputSource source;
  set_input_source(&source);
  source.press(SDLK_q);
  source.modifiers = KMOD_LSHIFT;
  source.buttons = SDL_BUTTON(SDL_BUTTON_RIGHT);
  source.pointer_x = 12;
  source.pointer_y = 34;
  source.motion_x = -3;
  source.motion_y = 5;

  EXPECT_EQ(input_key_state()[SDLK_q], 1);
  EXPECT_EQ(input_key_state()[SDLK_w], 0);
  EXPECT_EQ(input_modifier_state(), KMOD_LSHIFT);
  int x = 0, y = 0;
  EXPECT_EQ(input_mouse_state(&x, &y), SDL_BUTTON(SDL_BUTTON_RIGHT));
  EXPECT_EQ(x, 12);
  EXPECT_EQ(y, 34);
  EXPECT_EQ(input_mouse_state(nullptr, nullptr), SDL_BUTTON(SDL_BUTTON_RIGHT));
  // Relative motion is handed out once.
  int dx = 0, dy = 0;
  input_relative_mouse_state(&dx, &dy);
  EXPECT_EQ(dx, -3);
  EXPECT_EQ(dy, 5);
  input_relative_mouse_state(&dx, &dy);
  EXPECT_EQ(dx, 0);
  EXPECT_EQ(dy, 0);
  input_warp_mouse(100, 200);
  input_mouse_state(&x, &y);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 200);
  EXPECT_EQ(source.warps, 1);

  set_input_source(nullptr);
  input_warp_mouse(1, 1);
  EXPECT_EQ(source.warps, 1) << "SDL is asked again";
}

TEST(InputSource, SdlKeyStateIsAFullArrayEvenBeforeTheVideoStarts)
{
  set_input_source(nullptr);
  const uint8* keys = input_key_state();
  ASSERT_NE(keys, nullptr);
  // Every key up to the last SDL knows can be read (the sanitizer sees a
  // short array).
  int pressed = 0;
  for (int key = 0; key < SDLK_LAST; ++key)
    pressed += keys[key] != 0;
  EXPECT_EQ(pressed, 0);
}

} // namespace
