#include "mytm.h"

#include <algorithm>
#include <vector>

#include <pthread.h>
#include <sched.h>

#include <SDL/SDL.h>
#include <SDL/SDL_mutex.h>
#include <SDL/SDL_thread.h>

#include "Logging.h"
#include "csmisc.h"

namespace {

std::atomic<SDL_mutex*> timer_mutex{nullptr};

// In order of creation. Changed by start and purge, which may come from
// different network threads, so it has a lock of its own (never the timer
// mutex, and never held while waiting for a thread).
std::vector<timer_task*> task_list;
std::mutex task_list_lock;

bool set_highest_priority(pthread_t thread) {
  int policy = 0;
  sched_param param{};
  if (pthread_getschedparam(thread, &policy, &param) != 0)
    return false;
  const int highest = sched_get_priority_max(policy);
  if (highest < 0)
    return false;
  param.sched_priority = highest;
  return pthread_setschedparam(thread, policy, &param) == 0;
}

void note_drift(timer_task* task, int32 drift) {
  if (drift < task->mDriftMin.load())
    task->mDriftMin.store(drift);
  if (drift > task->mDriftMax.load())
    task->mDriftMax.store(drift);
}

} // namespace

struct timer_task_thread {
  static void wait(timer_task* task, machine_clock& clock, int32 drift) {
    const int32 w = task->mPeriod - drift;
    if (w <= 0)
      task->mNumLateCalls++;
    else
      clock.delay_ms(static_cast<uint32>(w));
  }

  static void loop(timer_task* task) {
    machine_clock& clock = current_machine_clock();
    uint32 last = clock.ticks_ms();
    task->mStartTime.store(last);
    int32 drift = 0;

    for (;;) {
      // Restart requests up to here are answered by running on.
      uint32 answered_restarts = 0;
      {
        std::lock_guard<std::mutex> hold(task->control_lock);
        answered_restarts = task->restart_requests;
      }
      while (task->keep_running.load()) {
        wait(task, clock, drift);

        uint32 reset;
        while ((reset = task->reset_time.exchange(0)) != 0) {
          last = reset;
          task->mStartTime.store(reset);
          task->mNumWarmResets++;
          task->mNumCallsThisReset.store(0);
          const uint32 t = clock.ticks_ms();
          drift += static_cast<int32>(t - last) - task->mPeriod;
          note_drift(task, drift);
          wait(task, clock, drift);
          last = t;
        }

        const uint32 t = clock.ticks_ms();
        drift += static_cast<int32>(t - last) - task->mPeriod;
        note_drift(task, drift);

        if (!task->keep_running.load())
          break;

        task->mNumCallsThisReset++;
        task->mNumCallsTotal++;
        {
          std::lock_guard<std::mutex> hold(task->control_lock);
          answered_restarts = task->restart_requests;
        }
        if (take_mytm_mutex()) {
          const bool more = task->callback();
          release_mytm_mutex();
          if (!more)
            break;
        }
        last = t;
      }

      std::lock_guard<std::mutex> hold(task->control_lock);
      // A restart that came while the loop was ending keeps it going.
      if (task->restart_requests != answered_restarts && task->keep_running.load())
        continue;
      // The finish time is in place before anyone can see the thread as ended.
      task->mFinishTime.store(clock.ticks_ms());
      task->thread_running.store(false);
      return;
    }
  }

  static int run(void* data) {
    timer_task* task = static_cast<timer_task*>(data);
    // A thread raises itself: from outside, the system thread behind an SDL
    // thread cannot be named on every platform. A failure leaves it at its
    // normal priority.
    boost_current_thread_priority();
    loop(task);
    {
      std::lock_guard<std::mutex> hold(task->end_lock);
      task->loop_ended = true;
    }
    task->end_signal.notify_all();
    return 0;
  }

  static void start(timer_task* task) {
    {
      std::lock_guard<std::mutex> hold(task->end_lock);
      task->loop_ended = false;
    }
    task->thread_running.store(true);
    task->thread = SDL_CreateThread(run, task);
    if (!task->thread) {
      logWarning("unable to start a timer task thread: %s", SDL_GetError());
      task->thread_running.store(false);
      std::lock_guard<std::mutex> hold(task->end_lock);
      task->loop_ended = true;
    }
  }
};

void timer_task::wait_for_loop_end() {
  std::unique_lock<std::mutex> hold(end_lock);
  end_signal.wait(hold, [this] { return loop_ended; });
}

void mytm_initialize() {
  if (timer_mutex.load()) {
    logNote("multiple invocations of mytm_initialize()");
    return;
  }
  SDL_mutex* mutex = SDL_CreateMutex();
  if (!mutex) {
    logWarning("unable to create mytm mutex lock");
    return;
  }
  SDL_mutex* expected = nullptr;
  if (!timer_mutex.compare_exchange_strong(expected, mutex)) {
    SDL_DestroyMutex(mutex);
    logNote("multiple invocations of mytm_initialize()");
  }
}

bool take_mytm_mutex() {
  if (SDL_mutexP(timer_mutex.load()) == -1) {
    logNote("take_mytm_mutex(): SDL_LockMutex() failed: %s", SDL_GetError());
    return false;
  }
  return true;
}

bool release_mytm_mutex() {
  if (SDL_mutexV(timer_mutex.load()) == -1) {
    logNote("release_mytm_mutex(): SDL_UnlockMutex() failed: %s", SDL_GetError());
    return false;
  }
  return true;
}

timer_task_proc start_timer_task(int32 period_ms, timer_func callback) {
  timer_task* task = new timer_task;
  task->mPeriod = period_ms;
  task->callback = callback;
  timer_task_thread::start(task);
  std::lock_guard<std::mutex> hold(task_list_lock);
  task_list.push_back(task);
  return task;
}

timer_task_proc start_timer_task_alias(int32 period_ms, timer_func callback) {
  return start_timer_task(period_ms, callback);
}

timer_task_proc stop_timer_task(timer_task_proc task) {
  if (task)
    task->keep_running.store(false);
  return nullptr;
}

void restart_timer_task(timer_task_proc task) {
  if (!task)
    return;
  // Held throughout: an ended loop never takes it again, so waiting for its
  // thread here cannot block, and two restarts cannot both start a thread.
  std::lock_guard<std::mutex> hold(task->control_lock);
  if (task->thread_running.load()) {
    // The thread goes on, also when it was stopped and has not yet ended.
    ++task->restart_requests;
    task->keep_running.store(true);
    // 0 means "no reset pending", so a reset at machine time 0 is taken as 1.
    const uint32 now = current_machine_clock().ticks_ms();
    task->reset_time.store(now ? now : 1);
    return;
  }
  if (task->thread)
    SDL_WaitThread(task->thread, nullptr);
  task->thread = nullptr;
  task->mNumResuscitations++;
  task->keep_running.store(true);
  task->mNumCallsThisReset.store(0);
  task->reset_time.store(0);
  timer_task_thread::start(task);
}

void purge_finished_timer_tasks(bool force) {
  std::vector<timer_task*> removed;
  {
    std::lock_guard<std::mutex> hold(task_list_lock);
    auto kept = std::stable_partition(task_list.begin(), task_list.end(), [force](timer_task* task) {
      return task->keep_running.load() || !(force || !task->thread_running.load());
    });
    removed.assign(kept, task_list.end());
    task_list.erase(kept, task_list.end());
  }
  // Outside every lock: a stopped thread may still be finishing its wait or
  // waiting for the timer mutex. The profile is written once the thread has
  // ended, so it holds the final figures.
  for (timer_task* task : removed) {
    if (task->thread)
      SDL_WaitThread(task->thread, nullptr);
    task->thread = nullptr;
    dump_timer_task_profile(task);
    delete task;
  }
}

void dump_timer_task_profile(timer_task_proc task) {
  if (!task)
    return;
  logDump("PROFILE FOR SDL TMTASK %p (function %p)", static_cast<void*>(task),
          reinterpret_cast<void*>(task->callback));
  logDump("mPeriod:\t%u", static_cast<uint32>(task->mPeriod));
  logDump("mStartTime:\t%u", task->mStartTime.load());
  logDump("mFinishTime:\t%u", task->mFinishTime.load());
  logDump("mNumCallsThisReset:\t%u", task->mNumCallsThisReset.load());
  logDump("mNumCallsTotal:\t%u", task->mNumCallsTotal.load());
  logDump("mDriftMin:\t%d", task->mDriftMin.load());
  logDump("mDriftMax:\t%d", task->mDriftMax.load());
  logDump("mNumLateCalls:\t%u", task->mNumLateCalls.load());
  logDump("mNumWarmResets:\t%u", task->mNumWarmResets.load());
  logDump("mNumResuscitations:\t%u", task->mNumResuscitations.load());
}

size_t count_timer_tasks() {
  std::lock_guard<std::mutex> hold(task_list_lock);
  return task_list.size();
}

bool BoostThreadPriority(SDL_Thread* thread) {
  if (!thread)
    return false;
  if (SDL_GetThreadID(thread) == SDL_ThreadID())
    return boost_current_thread_priority();
  // Another thread: its SDL identifier is its system thread only where the
  // latter fits in 32 bits (as on the handheld).
  if (sizeof(pthread_t) <= sizeof(Uint32))
    return set_highest_priority(static_cast<pthread_t>(SDL_GetThreadID(thread)));
  return false;
}

bool boost_current_thread_priority() { return set_highest_priority(pthread_self()); }
