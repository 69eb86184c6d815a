// Timer tasks on a fake clock: the drift bookkeeping, late calls, stop,
// restart (warm and after the thread ended), purge, the timer mutex and the
// statistics in the log.
#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>

#include <SDL/SDL.h>
#include <SDL/SDL_thread.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Logging.h"
#include "fake_machine_clock.h"
#include "log_capture.h"
#include "mytm.h"

namespace {

// What the callbacks below do and saw. Callbacks are plain functions, so the
// state is global; each test starts it afresh.
struct callback_script {
  FakeMachineClock* clock = nullptr;
  uint32 work_ms = 0;          // time each call takes
  uint32 slow_call = 0;        // 1-based call that takes slow_ms instead; 0 none
  uint32 slow_ms = 0;
  uint32 last_call = 0;        // the call that returns false; 0 never
  bool end_every_run = false;  // every call returns false

  std::mutex lock;
  std::vector<uint32> times;   // clock at the start of each call
  std::vector<bool> saw_outsider_holding;
};

callback_script script;
std::atomic<bool> outsider_holds_mutex{false};

void reset_script(FakeMachineClock* clock) {
  std::lock_guard<std::mutex> hold(script.lock);
  script.clock = clock;
  script.work_ms = 0;
  script.slow_call = 0;
  script.slow_ms = 0;
  script.last_call = 0;
  script.end_every_run = false;
  script.times.clear();
  script.saw_outsider_holding.clear();
}

bool scripted_callback() {
  std::lock_guard<std::mutex> hold(script.lock);
  script.times.push_back(script.clock->ticks_ms());
  script.saw_outsider_holding.push_back(outsider_holds_mutex.load());
  const uint32 call = static_cast<uint32>(script.times.size());
  script.clock->advance(call == script.slow_call ? script.slow_ms : script.work_ms);
  if (script.end_every_run)
    return false;
  return call != script.last_call;
}

std::vector<uint32> call_times() {
  std::lock_guard<std::mutex> hold(script.lock);
  return script.times;
}

size_t call_count() {
  std::lock_guard<std::mutex> hold(script.lock);
  return script.times.size();
}

class TimerTasks : public testing::Test {
protected:
  void SetUp() override {
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    mytm_initialize();
    reset_script(&clock);
    tasks_before = count_timer_tasks();
  }

  void TearDown() override {
    // Whatever a test left running ends here, so no thread outlives its clock.
    clock.release_all();
    for (timer_task* task : started)
      stop_timer_task(task);
    purge_finished_timer_tasks(true);
  }

  timer_task* start(int32 period) {
    timer_task* task = start_timer_task(period, scripted_callback);
    started.push_back(task);
    return task;
  }

  // Forgets a task that the test purged itself.
  void forget(timer_task* task) { started.erase(std::remove(started.begin(), started.end(), task), started.end()); }

  FakeMachineClock clock;
  ScopedMachineClock installed{clock};
  size_t tasks_before = 0;
  std::vector<timer_task*> started;
};

} // namespace

TEST_F(TimerTasks, TimeSpentInTheCallbackIsTakenFromTheNextWait) {
  script.work_ms = 10;
  script.last_call = 5;
  timer_task* task = start(33);
  task->wait_for_loop_end();

  // The callback's 10 ms fall into the second round's interval; from then on
  // each wait is 23 ms and the calls keep the 33 ms rate.
  EXPECT_EQ(call_times(), (std::vector<uint32>{1033, 1076, 1109, 1142, 1175}));
  EXPECT_EQ(clock.delays(), (std::vector<uint32>{33, 33, 23, 23, 23}));
  EXPECT_EQ(task->mStartTime.load(), 1000u);
  EXPECT_EQ(task->mFinishTime.load(), 1185u);
  EXPECT_EQ(task->mDriftMin.load(), 0);
  EXPECT_EQ(task->mDriftMax.load(), 10);
  EXPECT_EQ(task->mNumLateCalls.load(), 0u);
  EXPECT_EQ(task->mNumCallsTotal.load(), 5u);
  EXPECT_EQ(task->mNumCallsThisReset.load(), 5u);
  EXPECT_FALSE(task->thread_running.load());
  // A callback that ends its task leaves keep running set.
  EXPECT_TRUE(task->keep_running.load());
}

TEST_F(TimerTasks, BlockedCallbackIsFollowedByThreeLateCallsThenTheOldSchedule) {
  script.slow_call = 3;
  script.slow_ms = 100;
  script.last_call = 9;
  timer_task* task = start(33);
  task->wait_for_loop_end();

  // Call 4 comes 133 ms after the blocked call 3 (drift 100); calls 5 to 7
  // follow without sleeping (drift 67, 34, 1); the wait before call 8 is
  // 33 - 1 = 32 ms, which puts it back on 1000 + 33 n.
  EXPECT_EQ(call_times(), (std::vector<uint32>{1033, 1066, 1099, 1232, 1232, 1232, 1232, 1264, 1297}));
  EXPECT_EQ(clock.delays(), (std::vector<uint32>{33, 33, 33, 33, 32, 33}));
  EXPECT_EQ(task->mNumLateCalls.load(), 3u);
  EXPECT_EQ(task->mDriftMax.load(), 100);
  EXPECT_EQ(task->mDriftMin.load(), 0);
  EXPECT_EQ(task->mNumCallsTotal.load(), 9u);
}

// The second wait wakes late or early (the clock is moved while it sleeps);
// the third wait makes up for it, and call 3 is back at 1000 + 3 * 33.
TEST_F(TimerTasks, WakingLateOrEarlyIsMadeUpByTheNextWait) {
  struct wake_case {
    uint32 clock_during_second_wait;
    std::vector<uint32> times;
    std::vector<uint32> delays;
    int32 drift_min, drift_max;
  };
  const wake_case cases[] = {
      {1055, {1033, 1088, 1099}, {33, 33, 11}, 0, 22},  // 22 ms late
      {1013, {1033, 1046, 1099}, {33, 33, 53}, -20, 0}, // 20 ms early
  };
  for (const wake_case& c : cases) {
    SCOPED_TRACE(c.clock_during_second_wait);
    FakeMachineClock local;
    ScopedMachineClock use(local);
    reset_script(&local);
    script.last_call = 3;
    local.hold_delays();
    timer_task* task = start(33);
    local.release_one();       // call 1 at 1033
    local.wait_for_delays(2);  // second wait held
    local.set(c.clock_during_second_wait);
    local.release_all();
    task->wait_for_loop_end();

    EXPECT_EQ(call_times(), c.times);
    EXPECT_EQ(local.delays(), c.delays);
    EXPECT_EQ(task->mDriftMin.load(), c.drift_min);
    EXPECT_EQ(task->mDriftMax.load(), c.drift_max);
    EXPECT_EQ(task->mNumLateCalls.load(), 0u);
  }
}

TEST_F(TimerTasks, StopDuringAWaitEndsWithoutAFurtherCall) {
  clock.hold_delays();
  timer_task* task = start(33);
  clock.wait_for_delays(1);

  EXPECT_EQ(stop_timer_task(task), nullptr);
  EXPECT_TRUE(task->thread_running.load());
  clock.release_one();
  task->wait_for_loop_end();

  EXPECT_EQ(call_count(), 0u);
  EXPECT_EQ(task->mNumCallsTotal.load(), 0u);
  EXPECT_FALSE(task->thread_running.load());
  EXPECT_FALSE(task->keep_running.load());
  EXPECT_EQ(task->mFinishTime.load(), 1033u);
  EXPECT_EQ(clock.delays().size(), 1u);
}

TEST_F(TimerTasks, NullHandlesAreIgnored) {
  EXPECT_EQ(stop_timer_task(nullptr), nullptr);
  restart_timer_task(nullptr);
  dump_timer_task_profile(nullptr);
  EXPECT_EQ(count_timer_tasks(), tasks_before);
}

TEST_F(TimerTasks, TaskEndedByItsCallbackStaysListedUntilStoppedAndPurged) {
  script.last_call = 1;
  timer_task* task = start(33);
  task->wait_for_loop_end();
  ASSERT_EQ(count_timer_tasks(), tasks_before + 1);

  purge_finished_timer_tasks(false);
  purge_finished_timer_tasks(true);
  EXPECT_EQ(count_timer_tasks(), tasks_before + 1) << "keep running is still set";

  stop_timer_task(task);
  purge_finished_timer_tasks(false);
  forget(task);
  EXPECT_EQ(count_timer_tasks(), tasks_before);
}

TEST_F(TimerTasks, PurgeWithoutForceKeepsStoppedTasksWhoseThreadStillRuns) {
  // One stopped task whose thread has ended ...
  script.last_call = 1;
  timer_task* ended = start(33);
  ended->wait_for_loop_end();
  stop_timer_task(ended);
  // ... and one stopped while its thread is held in its wait.
  clock.hold_delays();
  timer_task* waiting = start(40);
  clock.wait_for_delays(2);
  stop_timer_task(waiting);

  purge_finished_timer_tasks(false);
  forget(ended);
  EXPECT_EQ(count_timer_tasks(), tasks_before + 1);
  EXPECT_TRUE(waiting->thread_running.load());

  // With force the running one goes too: it leaves the list at once, and the
  // purge then waits for its thread, which is still held.
  std::thread purger([] { purge_finished_timer_tasks(true); });
  while (count_timer_tasks() != tasks_before)
    std::this_thread::yield();
  forget(waiting);
  clock.release_all();
  purger.join();
  EXPECT_EQ(count_timer_tasks(), tasks_before);
  EXPECT_EQ(call_count(), 1u);
}

TEST_F(TimerTasks, RestartAfterTheThreadEndedResuscitatesIt) {
  script.end_every_run = true;
  timer_task* task = start(33);
  task->wait_for_loop_end();
  ASSERT_EQ(call_count(), 1u);

  restart_timer_task(task);
  task->wait_for_loop_end();

  EXPECT_EQ(call_times(), (std::vector<uint32>{1033, 1066}));
  EXPECT_EQ(task->mNumResuscitations.load(), 1u);
  EXPECT_EQ(task->mNumWarmResets.load(), 0u);
  EXPECT_EQ(task->mNumCallsTotal.load(), 2u);
  EXPECT_EQ(task->mNumCallsThisReset.load(), 1u);
  EXPECT_EQ(task->mStartTime.load(), 1033u);
  EXPECT_EQ(task->mFinishTime.load(), 1066u);
  EXPECT_TRUE(task->keep_running.load());
  EXPECT_FALSE(task->thread_running.load());
}

TEST_F(TimerTasks, RestartOfAStoppedTaskRunsItAgain) {
  clock.hold_delays();
  timer_task* task = start(33);
  clock.wait_for_delays(1);
  stop_timer_task(task);
  clock.release_all();
  task->wait_for_loop_end();
  ASSERT_EQ(call_count(), 0u);

  script.last_call = 2;
  restart_timer_task(task);
  EXPECT_TRUE(task->keep_running.load());
  task->wait_for_loop_end();
  EXPECT_EQ(call_count(), 2u);
  EXPECT_EQ(task->mNumResuscitations.load(), 1u);
}

TEST_F(TimerTasks, RestartOfARunningTaskResetsItWarmFromTheRequestTime) {
  script.last_call = 2;
  clock.hold_delays();
  timer_task* task = start(33);
  clock.release_one();         // first wait: call 1 at 1033
  clock.wait_for_delays(2);    // second wait held at 1033
  clock.advance(10);
  restart_timer_task(task);    // reset requested at 1043
  EXPECT_EQ(task->mNumWarmResets.load(), 0u) << "counted when the thread wakes";
  EXPECT_EQ(task->mNumResuscitations.load(), 0u);
  EXPECT_TRUE(task->thread_running.load());

  clock.release_one();         // wakes at 1076 and takes the reset
  clock.wait_for_delays(3);    // the reset's own wait, held
  EXPECT_EQ(task->mNumWarmResets.load(), 1u);
  EXPECT_EQ(task->mNumCallsThisReset.load(), 0u);
  EXPECT_EQ(task->mNumCallsTotal.load(), 1u);
  EXPECT_EQ(task->mStartTime.load(), 1043u);

  clock.release_all();
  task->wait_for_loop_end();
  // (1076 - 1043) - 33 = 0: no drift, and the reset's wait was a full period.
  EXPECT_EQ(clock.delays(), (std::vector<uint32>{33, 33, 33}));
  EXPECT_EQ(call_times(), (std::vector<uint32>{1033, 1109}));
  EXPECT_EQ(task->mNumCallsThisReset.load(), 1u);
  EXPECT_EQ(task->mNumCallsTotal.load(), 2u);
  EXPECT_EQ(task->mDriftMin.load(), 0);
  EXPECT_EQ(task->mDriftMax.load(), 0);
}

TEST_F(TimerTasks, WarmResetMeasuresDriftFromTheResetTime) {
  script.last_call = 2;
  clock.hold_delays();
  timer_task* task = start(33);
  clock.release_one();         // call 1 at 1033
  clock.wait_for_delays(2);    // second wait held at 1033
  restart_timer_task(task);    // reset at 1033
  clock.advance(50);           // the wait will end at 1116: 83 after the reset
  clock.release_all();
  task->wait_for_loop_end();

  // drift = 83 - 33 = 50, so the reset's wait is skipped as late and the
  // next round's drift is 50 + (1116 - 1116) - 33 = 17; its wait is 16.
  EXPECT_EQ(task->mDriftMax.load(), 50);
  EXPECT_EQ(task->mNumLateCalls.load(), 1u);
  EXPECT_EQ(clock.delays(), (std::vector<uint32>{33, 33}));
  EXPECT_EQ(call_times(), (std::vector<uint32>{1033, 1116}));
}

TEST_F(TimerTasks, RestartRightAfterAStopKeepsTheTaskRunning) {
  // Stopped while its thread waits, then restarted before that thread saw
  // the stop: the same thread goes on, reset warm from the restart.
  script.last_call = 2;
  clock.hold_delays();
  timer_task* task = start(33);
  clock.wait_for_delays(1);    // first wait held at 1000
  stop_timer_task(task);
  clock.advance(5);
  restart_timer_task(task);    // reset at 1005
  EXPECT_TRUE(task->keep_running.load());
  clock.release_all();
  task->wait_for_loop_end();

  EXPECT_EQ(call_count(), 2u) << "the restart was lost";
  EXPECT_EQ(task->mNumWarmResets.load(), 1u);
  EXPECT_EQ(task->mNumResuscitations.load(), 0u);
  EXPECT_EQ(task->mStartTime.load(), 1005u);
  EXPECT_FALSE(task->thread_running.load());
}

TEST_F(TimerTasks, WarmResetRequestedAtMachineTime0IsTaken) {
  script.last_call = 1;
  clock.hold_delays();
  timer_task* task = start(33);
  clock.wait_for_delays(1);
  clock.set(0);
  restart_timer_task(task);
  clock.release_all();
  task->wait_for_loop_end();

  // 0 marks "none pending", so the reset is kept as time 1.
  EXPECT_EQ(task->mNumWarmResets.load(), 1u);
  EXPECT_EQ(task->mStartTime.load(), 1u);
  EXPECT_EQ(call_count(), 1u);
}

TEST_F(TimerTasks, CallbacksRunHoldingTheTimerMutex) {
  script.last_call = 1;
  ASSERT_TRUE(take_mytm_mutex());
  outsider_holds_mutex.store(true);
  timer_task* task = start(33);
  // The call is counted just before the thread asks for the mutex.
  while (task->mNumCallsTotal.load() == 0)
    std::this_thread::yield();
  for (int i = 0; i < 1000; i++)
    std::this_thread::yield();
  EXPECT_EQ(call_count(), 0u);
  outsider_holds_mutex.store(false);
  ASSERT_TRUE(release_mytm_mutex());
  task->wait_for_loop_end();

  ASSERT_EQ(call_count(), 1u);
  std::lock_guard<std::mutex> hold(script.lock);
  EXPECT_FALSE(script.saw_outsider_holding[0]);
}

TEST_F(TimerTasks, AliasStartsTheSameKindOfTask) {
  script.last_call = 2;
  timer_task* task = start_timer_task_alias(40, scripted_callback);
  started.push_back(task);
  task->wait_for_loop_end();
  EXPECT_EQ(task->mPeriod, 40);
  EXPECT_EQ(call_times(), (std::vector<uint32>{1040, 1080}));
  EXPECT_EQ(count_timer_tasks(), tasks_before + 1);
}

TEST_F(TimerTasks, ProfileIsWrittenWhenTheTaskIsPurged) {
  LogCapture log;
  set_log_threshold(logDomain, logDumpLevel + 1);
  set_log_show_locations(logDomain, false);

  script.slow_call = 2;
  script.slow_ms = 100;
  script.last_call = 3;
  timer_task* task = start(33);
  task->wait_for_loop_end();
  char header[128];
  snprintf(header, sizeof(header), "PROFILE FOR SDL TMTASK %p (function %p)", static_cast<void*>(task),
           reinterpret_cast<void*>(&scripted_callback));
  stop_timer_task(task);
  purge_finished_timer_tasks(false);
  forget(task);

  // Calls at 1033, 1066 (takes 100 ms) and 1199 (drift 100), the last ending the task.
  const std::vector<std::string> expected = {
      header,
      "mPeriod:\t33",
      "mStartTime:\t1000",
      "mFinishTime:\t1199",
      "mNumCallsThisReset:\t3",
      "mNumCallsTotal:\t3",
      "mDriftMin:\t0",
      "mDriftMax:\t100",
      "mNumLateCalls:\t0",
      "mNumWarmResets:\t0",
      "mNumResuscitations:\t0",
  };
  EXPECT_EQ(log.lines(), expected);
}

TEST_F(TimerTasks, SecondInitializationIsNotedAndChangesNothing) {
  LogCapture log;
  mytm_initialize();
  const std::vector<std::string> lines = log.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("multiple invocations of mytm_initialize() (mytm.cpp:", 0), 0u) << lines[0];
  EXPECT_TRUE(take_mytm_mutex());
  EXPECT_TRUE(release_mytm_mutex());
}

// Without mytm_initialize there is no mutex: every round's call is counted
// and skipped, the failure logged, and the task goes on. The death-test child
// runs this test alone, in a process where the mutex was never made.
TEST(TimerTasksWithoutMutex, CallsAreSkippedAndTheTaskGoesOn) {
  testing::FLAGS_gtest_death_test_style = "threadsafe";
  LogCapture log;
  EXPECT_EXIT(
      {
        FakeMachineClock clock;
        ScopedMachineClock installed(clock);
        reset_script(&clock);
        clock.hold_delays();
        timer_task* task = start_timer_task(33, scripted_callback);
        clock.release_one();
        clock.release_one();
        clock.wait_for_delays(3);
        stop_timer_task(task);
        clock.release_all();
        task->wait_for_loop_end();
        const bool ok = task->mNumCallsTotal.load() == 2 && call_count() == 0 && !take_mytm_mutex() &&
                        !release_mytm_mutex();
        flush_log_file();
        std::_Exit(ok ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");

  int takes = 0, releases = 0;
  for (const std::string& line : log.lines()) {
    if (line.rfind("take_mytm_mutex(): SDL_LockMutex() failed: ", 0) == 0)
      takes++;
    if (line.rfind("release_mytm_mutex(): SDL_UnlockMutex() failed: ", 0) == 0)
      releases++;
  }
  EXPECT_EQ(takes, 3) << log.text();
  EXPECT_EQ(releases, 1) << log.text();
}

namespace {

struct boost_probe {
  std::atomic<SDL_Thread*> self{nullptr};
  std::atomic<int> result{-1};
  int policy = -1;
  int priority = -1;
};

int boost_self(void* data) {
  boost_probe* probe = static_cast<boost_probe*>(data);
  SDL_Thread* self;
  while ((self = probe->self.load()) == nullptr)
    std::this_thread::yield();
  probe->result.store(BoostThreadPriority(self) ? 1 : 0);
  sched_param param{};
  pthread_getschedparam(pthread_self(), &probe->policy, &param);
  probe->priority = param.sched_priority;
  return 0;
}

int observed_policy = -1;
int observed_priority = -1;

bool record_own_priority() {
  sched_param param{};
  pthread_getschedparam(pthread_self(), &observed_policy, &param);
  observed_priority = param.sched_priority;
  return false;
}

} // namespace

TEST(ThreadPriority, SdlThreadRaisesItselfToTheTopOfItsPolicy) {
  boost_probe probe;
  SDL_Thread* thread = SDL_CreateThread(boost_self, &probe);
  ASSERT_NE(thread, nullptr);
  probe.self.store(thread);
  SDL_WaitThread(thread, nullptr);
  EXPECT_EQ(probe.result.load(), 1);
  EXPECT_EQ(probe.priority, sched_get_priority_max(probe.policy));
  EXPECT_FALSE(BoostThreadPriority(nullptr));
}

// A policy whose top is above its default shows that the task's thread
// raised itself. Needs the right to use a real-time policy.
TEST(ThreadPriority, TimerThreadsRunAtTheTopOfTheirPolicy) {
  sched_param low{};
  low.sched_priority = sched_get_priority_min(SCHED_RR);
  int old_policy;
  sched_param old_param{};
  pthread_getschedparam(pthread_self(), &old_policy, &old_param);
  if (pthread_setschedparam(pthread_self(), SCHED_RR, &low) != 0)
    GTEST_SKIP() << "no right to use SCHED_RR here";

  mytm_initialize();
  FakeMachineClock clock;
  ScopedMachineClock installed(clock);
  timer_task* task = start_timer_task(33, record_own_priority);
  pthread_setschedparam(pthread_self(), old_policy, &old_param);
  task->wait_for_loop_end();
  stop_timer_task(task);
  purge_finished_timer_tasks(true);

  EXPECT_EQ(observed_policy, SCHED_RR);
  EXPECT_EQ(observed_priority, sched_get_priority_max(SCHED_RR));
}
