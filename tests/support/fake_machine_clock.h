// A machine clock for tests: time moves only when a delay or the test moves
// it. Delays can be held until the test lets them go, to stop a timer thread
// at a known point of its loop.
#ifndef CORVANE_TEST_FAKE_MACHINE_CLOCK_H
#define CORVANE_TEST_FAKE_MACHINE_CLOCK_H

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <vector>

#include "csmisc.h"

class FakeMachineClock : public machine_clock {
public:
  explicit FakeMachineClock(uint32 start = 1000) : now(start) {}

  uint32 ticks_ms() override;
  // Records the request; while held, waits for a release; then moves time on.
  void delay_ms(uint32 ms) override;

  void advance(uint32 ms);
  void set(uint32 ms);

  // Held: every delay waits for release_one (or release_all).
  void hold_delays();
  void release_one();
  void release_all(); // and stop holding
  // Blocks until at least count delays have been requested.
  void wait_for_delays(size_t count);

  std::vector<uint32> delays() const;
  size_t tick_reads() const;

private:
  mutable std::mutex lock;
  std::condition_variable changed;
  uint32 now;
  std::vector<uint32> requested;
  size_t reads = 0;
  bool holding = false;
  size_t permits = 0;
};

// A clock on which a millisecond passes at every reading, and a delay
// passes at once: fades and waits run to their ends without a thread.
class ReadingMachineClock : public machine_clock {
public:
  uint32 ticks_ms() override { return now++; }
  void delay_ms(uint32 ms) override { now += ms; }

private:
  uint32 now = 5000;
};

// A clock read from a function of the test; a delay passes at once and
// moves nothing, so time moves only as the function says.
class FunctionMachineClock : public machine_clock {
public:
  explicit FunctionMachineClock(uint32 (*read)() = nullptr) : read(read) {}
  uint32 ticks_ms() override { return read(); }
  void delay_ms(uint32) override {}

  uint32 (*read)();
};

// Installs a FunctionMachineClock over the function; null puts back the
// clock that was there before the first installation.
inline void install_function_clock(uint32 (*read)())
{
  static FunctionMachineClock clock;
  static machine_clock* previous = nullptr;
  static bool installed = false;
  if (!read) {
    if (installed)
      set_machine_clock(previous);
    installed = false;
    return;
  }
  clock.read = read;
  if (!installed)
    previous = set_machine_clock(&clock);
  installed = true;
}

// Installs a clock for the enclosing scope.
class ScopedMachineClock {
public:
  explicit ScopedMachineClock(machine_clock& clock) : previous(set_machine_clock(&clock)) {}
  ~ScopedMachineClock() { set_machine_clock(previous); }
  ScopedMachineClock(const ScopedMachineClock&) = delete;
  ScopedMachineClock& operator=(const ScopedMachineClock&) = delete;

private:
  machine_clock* previous;
};

#endif
