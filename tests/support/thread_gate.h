// A meeting point for a fixed number of threads: each one that arrives
// waits until all have arrived. Tests use it to make threads overlap at
// chosen steps without timing anything.
#ifndef CORVANE_TEST_THREAD_GATE_H
#define CORVANE_TEST_THREAD_GATE_H

#include <condition_variable>
#include <mutex>

class ThreadGate {
public:
  explicit ThreadGate(int threads) : expected(threads) {}

  // Usable again and again: the n-th meeting opens once all have reached it.
  void meet() {
    std::unique_lock<std::mutex> lock(mutex);
    const long meeting = generation;
    if (++arrived == expected) {
      arrived = 0;
      ++generation;
      opened.notify_all();
      return;
    }
    opened.wait(lock, [&] { return generation != meeting; });
  }

private:
  std::mutex mutex;
  std::condition_variable opened;
  const int expected;
  int arrived = 0;
  long generation = 0;
};

#endif
