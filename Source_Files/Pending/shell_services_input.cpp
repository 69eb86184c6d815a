// Stand-ins for what the input side reads from modules not built yet: the
// terminals' keys and the shell's clock.
#include <SDL.h>

#include "input_standins.h"
#include "shell_clock.h"
#include "standin_hooks.h"
#include "terminals.h"

uint32 standin_clock_ms = 0;
bool standin_clock_from_tests = false;
uint32 standin_terminal_keys = 0;

// Stands in for the terminals' keys: what a test sets.
uint32 terminal_key_flags(const uint8*) { return standin_terminal_keys; }

// Stands in for the shell's clock: SDL's, the time a test sets, or the
// observer's answer.
uint32 shell_ticks()
{
  if (standin_clock_from_tests)
    return standin_clock_ms;
  return uint32(report_standin_call("shell_ticks", {}, int32(SDL_GetTicks())));
}
