/*
 * Sends time readings and delays through one replaceable clock and polls SDL for presses. The
 * installed clock is an atomic pointer, where null stands for the SDL clock. A wait picks its
 * clock once at the start, so that clock must outlive the wait even if another is installed
 * meanwhile.
 */
#include "csmisc.h"

#include <atomic>

#include <SDL/SDL.h>

namespace {

class sdl_clock : public machine_clock {
public:
  uint32 ticks_ms() override { return SDL_GetTicks(); }
  void delay_ms(uint32 ms) override { SDL_Delay(ms); }
};

sdl_clock the_sdl_clock;
std::atomic<machine_clock*> installed_clock{nullptr};

const uint32 INPUT_POLL_INTERVAL_MS = 10;

bool is_input_press(const SDL_Event& event) {
  switch (event.type) {
  case SDL_KEYDOWN:
  case SDL_MOUSEBUTTONDOWN:
  case SDL_JOYBUTTONDOWN:
    return true;
  default:
    return false;
  }
}

} // namespace

machine_clock& sdl_machine_clock() { return the_sdl_clock; }

machine_clock& current_machine_clock() {
  machine_clock* clock = installed_clock.load();
  return clock ? *clock : the_sdl_clock;
}

machine_clock* set_machine_clock(machine_clock* clock) { return installed_clock.exchange(clock); }

uint32 system_ticks_ms() { return current_machine_clock().ticks_ms(); }

bool wait_for_input_event(uint32 timeout_ms) {
  machine_clock& clock = current_machine_clock();
  // A start of 0xFFFFFFF0 and a later reading of 0x10 give 32 ms elapsed. A time-out of 0 returns
  // false without polling.
  const uint32 start = clock.ticks_ms();
  // Unsigned difference: correct across the clock's wrap-around.
  while (timeout_ms == WAIT_WITHOUT_LIMIT || clock.ticks_ms() - start < timeout_ms) {
    SDL_Event event;
    if (SDL_PollEvent(&event) && is_input_press(event))
      return true;
    clock.delay_ms(INPUT_POLL_INTERVAL_MS);
  }
  return false;
}
