// Timer tasks: a callback called periodically on a thread of its own, always
// while holding the one process-wide timer mutex.
#ifndef CORVANE_MYTM_H
#define CORVANE_MYTM_H

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>

#include "cstypes.h"

struct SDL_Thread;

// A timer callback; false ends its task.
typedef bool (*timer_func)();

// One task. The task list owns it; purge_finished_timer_tasks frees it.
// Flags and statistics are shared between the task's thread and the threads
// that stop, restart or read it, so each is an atomic value.
struct timer_task {
  SDL_Thread* thread = nullptr;
  timer_func callback = nullptr;
  int32 mPeriod = 0;

  std::atomic<bool> keep_running{true};
  std::atomic<bool> thread_running{true};
  // Machine time of a requested warm reset; 0 when none is pending.
  std::atomic<uint32> reset_time{0};

  std::atomic<uint32> mStartTime{0};
  std::atomic<uint32> mFinishTime{0};
  std::atomic<uint32> mNumCallsThisReset{0};
  std::atomic<uint32> mNumCallsTotal{0};
  std::atomic<int32> mDriftMin{0};
  std::atomic<int32> mDriftMax{0};
  std::atomic<uint32> mNumLateCalls{0};
  std::atomic<uint32> mNumWarmResets{0};
  std::atomic<uint32> mNumResuscitations{0};

  // Blocks until the current thread's loop has ended (without joining it).
  void wait_for_loop_end();

private:
  friend struct timer_task_thread;
  friend void restart_timer_task(timer_task* task);
  // Orders a restart against the loop's decision to end: a restart that
  // finds the thread running only asks it to go on, so the thread decides
  // under this lock whether such a request came.
  std::mutex control_lock;
  uint32 restart_requests = 0; // under control_lock
  std::mutex end_lock;
  std::condition_variable end_signal;
  bool loop_ended = false;
};

typedef timer_task* timer_task_proc;

void mytm_initialize();
bool take_mytm_mutex();
bool release_mytm_mutex();

timer_task_proc start_timer_task(int32 period_ms, timer_func callback);
timer_task_proc start_timer_task_alias(int32 period_ms, timer_func callback);
// Asks the task to end at its next check; returns null to clear the caller's handle.
timer_task_proc stop_timer_task(timer_task_proc task);
// Leaves the task running: while its thread runs (also when it was stopped
// and has not ended yet) it is reset warm (its schedule starts again from
// now); an ended one gets a new thread. Never joins a thread that is still
// running.
void restart_timer_task(timer_task_proc task);
// Removes the stopped tasks (their threads ended, or all stopped ones with
// force), writes their profiles, waits for their threads and frees them.
// Must not be called while holding the timer mutex: a thread it waits for may
// be waiting for that mutex.
void purge_finished_timer_tasks(bool force);
void dump_timer_task_profile(timer_task_proc task);
// How many tasks the task list holds.
size_t count_timer_tasks();

// Raises the thread to the highest priority of its scheduling policy.
bool BoostThreadPriority(SDL_Thread* thread);
// The same for the calling thread; threads raise themselves with it.
bool boost_current_thread_priority();

#endif
