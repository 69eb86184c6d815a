/*
 * Keeps a time that moves only by delays or by the test, with one mutex guarding all state so that
 * a timer thread and the test can share it. A delay logs its request, waits for a permit while
 * delays are held, and then advances the time. One condition variable serves both the held delays
 * and the test waiting for requests.
 */
#include "fake_machine_clock.h"

uint32 FakeMachineClock::ticks_ms() {
  std::lock_guard<std::mutex> hold(lock);
  reads++;
  return now;
}

void FakeMachineClock::delay_ms(uint32 ms) {
  std::unique_lock<std::mutex> hold(lock);
  requested.push_back(ms);
  changed.notify_all();
  if (holding) {
    // A permit given before the delay arrives is kept and used at once. After release_all the wait
    // ends with no permit, hence the test before the decrement.
    changed.wait(hold, [this] { return permits > 0 || !holding; });
    if (permits > 0)
      permits--;
  }
  now += ms;
  changed.notify_all();
}

void FakeMachineClock::advance(uint32 ms) {
  std::lock_guard<std::mutex> hold(lock);
  now += ms;
}

void FakeMachineClock::set(uint32 ms) {
  std::lock_guard<std::mutex> hold(lock);
  now = ms;
}

void FakeMachineClock::hold_delays() {
  std::lock_guard<std::mutex> hold(lock);
  holding = true;
  permits = 0;
}

void FakeMachineClock::release_one() {
  std::lock_guard<std::mutex> hold(lock);
  permits++;
  changed.notify_all();
}

void FakeMachineClock::release_all() {
  std::lock_guard<std::mutex> hold(lock);
  holding = false;
  permits = 0;
  changed.notify_all();
}

void FakeMachineClock::wait_for_delays(size_t count) {
  std::unique_lock<std::mutex> hold(lock);
  // Counts requests since construction, including delays still held.
  changed.wait(hold, [this, count] { return requested.size() >= count; });
}

std::vector<uint32> FakeMachineClock::delays() const {
  std::lock_guard<std::mutex> hold(lock);
  return requested;
}

size_t FakeMachineClock::tick_reads() const {
  std::lock_guard<std::mutex> hold(lock);
  return reads;
}
