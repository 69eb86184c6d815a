// The machine clock and the bounded wait for a key, mouse or joystick press.
#ifndef CORVANE_CSMISC_H
#define CORVANE_CSMISC_H

#include "cstypes.h"

// Where machine time comes from. The program runs on SDL's millisecond clock;
// tests install a clock of their own so that nothing waits on the wall clock.
class machine_clock {
public:
  virtual ~machine_clock() = default;
  virtual uint32 ticks_ms() = 0;          // milliseconds, wrapping
  virtual void delay_ms(uint32 ms) = 0;   // sleeps that long
};

// SDL_GetTicks and SDL_Delay.
machine_clock& sdl_machine_clock();
// The clock every caller below uses.
machine_clock& current_machine_clock();
// Installs a clock (null: SDL's again); returns the one it replaces.
// The caller keeps ownership and keeps the clock alive while it is installed.
machine_clock* set_machine_clock(machine_clock* clock);

// Milliseconds since SDL was initialised.
uint32 system_ticks_ms();

// Passed as the time-out, waits without limit.
const uint32 WAIT_WITHOUT_LIMIT = 0xFFFFFFFFu;

// True as soon as a key press, a mouse-button press or a joystick-button press
// arrives; false once the time-out has passed. Other events are discarded.
bool wait_for_input_event(uint32 timeout_ms);

#endif
