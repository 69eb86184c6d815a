/*
 * Gives the shell its time from one replaceable source: reads, busy waits and delays all consult
 * the same pointer, so installing a clock redirects them together.
 */
#include "shell_clock.h"

#include <SDL.h>

namespace {
uint32 (*installed_clock)() = nullptr;
}

uint32 shell_ticks() { return installed_clock ? installed_clock() : SDL_GetTicks(); }

void shell_wait(uint32 milliseconds)
{
  uint32 start = shell_ticks();
  // The unsigned difference survives the count's wrap: from 0xFFFFFFF0 to 0x10 it is 32.
  while (shell_ticks() - start < milliseconds) {
  }
}

void install_shell_clock(uint32 (*clock)()) { installed_clock = clock; }

void shell_delay(uint32 milliseconds)
{
  if (!installed_clock)
    SDL_Delay(milliseconds);
}
