// The log: its header line, levels, contexts, locations, literal text and
// writers on several threads.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Logging.h"
#include "log_capture.h"

namespace {

// The text travels as an argument of "%s", so percent signs in it are not read as conversions.
// File and line are passed in by the caller, which makes the expected output independent of where
// the call stands.
void log_at(int level, const char* file, int line, const char* text)
{
  current_logger()->log_message(logDomain, level, file, line, "%s", text);
}

// A context held by hand, for tests that leave contexts in a chosen order.
void enter(const char* file, int line, const char* text)
{
  current_logger()->enter_context_args(file, line, "%s", text);
}

// Takes the innermost context off the calling thread's stack. Each enter needs one leave on the
// same thread, since leaving an empty stack ends the process.
void leave()
{
  current_logger()->leave_context();
}

std::string read_file_as_is(const std::string& path)
{
  // Binary mode keeps line ends as they are on disk. Nothing here asks the log to flush, so the
  // result holds just what has already reached the file.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

typedef std::vector<std::string> lines_t;

} // namespace

TEST(LogFile, RunBeginsWithDashLineDateAndTwoEmptyLines)
{
  LogCapture log;
  // The day of the month may be padded with a space, as in "Jan  5", hence the space in [ 123].
  // The last three newlines end the date line and make the two empty lines. regex_match has to
  // cover the whole text, so nothing else may stand in a new log.
  const std::regex header(
      "\n-------------------- (Mon|Tue|Wed|Thu|Fri|Sat|Sun) "
      "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [ 123][0-9] "
      "[0-2][0-9]:[0-5][0-9]:[0-6][0-9] [0-9]{4}\n\n\n");
  EXPECT_TRUE(std::regex_match(log.text(), header)) << log.text();
}

TEST(LogFile, OpensForAppendingSoEarlierRunsStay)
{
  LogCapture log;
  log_at(logErrorLevel, "f", 1, "first run");
  ASSERT_TRUE(restart_log_at(log.path().c_str()));
  log_at(logErrorLevel, "f", 2, "second run");

  const std::string all = log.text();
  const size_t first = all.find("first run (f:1)\n");
  // The file itself starts with the first header's newline at position 0. Searching from 1 passes
  // that header and finds the one written by the restart.
  const size_t second_header = all.find("\n-------------------- ", 1);
  const size_t second = all.find("second run (f:2)\n");
  // These checks must stop the test: npos is the largest size_t, so a missing second run would
  // still satisfy the last comparison below.
  ASSERT_NE(first, std::string::npos) << all;
  ASSERT_NE(second_header, std::string::npos) << all;
  ASSERT_NE(second, std::string::npos) << all;
  EXPECT_LT(first, second_header);
  EXPECT_LT(second_header, second);
}

TEST(LogFile, UnopenableFileDropsEveryMessageQuietly)
{
  LogCapture log;
  // The directory does not exist, so opening fails. The calls that follow go through messages,
  // contexts, flushing and the flush switch while no file is open, and each has to return
  // normally.
  EXPECT_FALSE(restart_log_at("no such directory/Corvane Log.txt"));
  log_at(logFatalLevel, "f", 1, "dropped");
  logError("dropped too");
  {
    logContext("a context");
    logError("inside");
  }
  flush_log_file();
  set_log_flush(logDomain, true);

  // Logging comes back once a file opens again.
  std::remove(log.path().c_str());
  // The old file was removed first, so body() holds this run's message alone.
  ASSERT_TRUE(restart_log_at(log.path().c_str()));
  log_at(logErrorLevel, "f", 3, "kept");
  EXPECT_EQ(log.body(), "kept (f:3)\n");
}

TEST(LogLevels, WrittenOnlyBelowTheThreshold)
{
  struct level_case {
    int threshold;
    int level;
    bool written;
  };
  // A message is written when its level is strictly below the threshold, so equal levels are
  // dropped. The comparison has no special case for negative numbers: with a threshold of -5,
  // level -6 is still written.
  const level_case cases[] = {
      {logDebugLevel, logFatalLevel, true},  {logDebugLevel, logNoteLevel, true},
      {logDebugLevel, 39, true},             {logDebugLevel, logDebugLevel, false},
      {logDebugLevel, logDumpLevel, false},  {logNoteLevel, logNoteLevel, false},
      {logNoteLevel, logWarningLevel, true}, {0, logFatalLevel, false},
      {logDumpLevel + 1, logDumpLevel, true}, {-5, -6, true},
  };
  for (const level_case& c : cases) {
    // A new capture for each row keeps body() down to that row's single message, or to nothing.
    LogCapture log;
    set_log_threshold(logDomain, c.threshold);
    log_at(c.level, "f", 12, "message");
    EXPECT_EQ(log.body(), c.written ? "message (f:12)\n" : "")
        << "threshold " << c.threshold << ", level " << c.level;
  }
}

TEST(LogLevels, DefaultWritesUpToNotes)
{
  // No threshold is set here, so the four lines expected below pin the default.
  LogCapture log;
  logFatal("fatal");
  logError("error");
  logWarning("warning");
  logNote("note");
  logDebug("debug");
  logTrace("trace");
  logDump("dump");
  const lines_t lines = log.lines();
  // The loop below indexes four lines, so a wrong count has to end the test here.
  ASSERT_EQ(lines.size(), 4u) << log.body();
  const char* const expected[] = {"fatal", "error", "warning", "note"};
  for (size_t i = 0; i < 4; ++i)
    EXPECT_TRUE(std::regex_match(lines[i], std::regex(std::string(expected[i]) + " \\(logging_test\\.cpp:[0-9]+\\)")))
        << lines[i];
}

TEST(LogContexts, WrittenOnceEachAndOnlyWhenAMessageFallsInside)
{
  LogCapture log;
  set_log_show_locations(logDomain, false);

  enter("f", 1, "A");
  enter("f", 2, "B");
  // Both contexts are still unwritten, so this message brings them out first, outermost first,
  // with two more spaces for each depth. The second message finds them written and adds just its
  // own line.
  log_at(logWarningLevel, "f", 3, "first");
  log_at(logWarningLevel, "f", 4, "second");
  leave(); // B
  // D takes B's place at the same depth. A is already in the log, so the next message writes the
  // line for D but not A again.
  enter("f", 5, "D");
  log_at(logWarningLevel, "f", 6, "third");
  leave(); // D
  leave(); // A
  // The stack is empty again, so this line has no indent.
  log_at(logWarningLevel, "f", 7, "outside");

  EXPECT_EQ(log.body(),
            "while A\n"
            "  while B\n"
            "    first\n"
            "    second\n"
            "  while D\n"
            "    third\n"
            "outside\n");
}

TEST(LogContexts, CarryTheirOwnLocationWhenLocationsAreShown)
{
  LogCapture log;
  enter("files.cpp", 40, "opening resource file x");
  enter("files.cpp", 41, "trying path y");
  // Each context line shows the place where the context was entered, while the message shows its
  // own.
  log_at(logNoteLevel, "wad.cpp", 99, "cannot open");
  leave();
  leave();
  EXPECT_EQ(log.body(),
            "while opening resource file x (files.cpp:40)\n"
            "  while trying path y (files.cpp:41)\n"
            "    cannot open (wad.cpp:99)\n");
}

TEST(LogContexts, LocationsOffLeavesContextsAndMessagesBare)
{
  LogCapture log;
  set_log_show_locations(logDomain, false);
  {
    logContext("loading %s", "Images");
    logError("no picture %d", 7);
  }
  log_debug_message("a note");
  EXPECT_EQ(log.body(), "while loading Images\n  no picture 7\na note\n");
}

TEST(LogContexts, ContextsThatSawNoMessageLeaveNoTrace)
{
  LogCapture log;
  set_log_show_locations(logDomain, false);
  {
    logContext("silent");
    // The default threshold drops this message, so the context around it stays unwritten as well.
    logDebug("below the threshold, so not a message written");
  }
  {
    logContext("outer");
    {
      logContext("inner and silent");
    }
    // The inner context has been left by now without a message, so only the outer one is written.
    logError("seen");
  }
  EXPECT_EQ(log.body(), "while outer\n  seen\n");
}

TEST(LogContexts, DroppedMessageLeavesItsContextsForTheNextOne)
{
  LogCapture log;
  set_log_show_locations(logDomain, false);
  logContext("waiting");
  // A dropped message must not mark the context as written. If it did, the next message would
  // appear without its "while" line.
  logTrace("dropped");
  logError("written");
  EXPECT_EQ(log.body(), "while waiting\n  written\n");
}

TEST(LogContexts, ScopeLeftThroughAnExceptionLeavesItsContext)
{
  LogCapture log;
  set_log_show_locations(logDomain, false);
  try {
    logContext("doomed step");
    throw std::runtime_error("failed");
  } catch (const std::runtime_error&) {
  }
  // Unwinding has to take the context off the stack. Were it still there, this message would be
  // indented below "while doomed step".
  logError("after");
  EXPECT_EQ(log.body(), "after\n");
}

TEST(LogContexts, MacroRecordsTheCallersFileAndLine)
{
  LogCapture log;
  // __LINE__ + 1 names the line directly below, where the macro is used. Keep both pairs adjacent:
  // a line put between them makes the expected number wrong.
  const int context_line = __LINE__ + 1;
  logContext("step %d", 3);
  const int message_line = __LINE__ + 1;
  logNote("done");
  std::ostringstream expected;
  expected << "while step 3 (logging_test.cpp:" << context_line << ")\n"
           << "  done (logging_test.cpp:" << message_line << ")\n";
  EXPECT_EQ(log.body(), expected.str());
}

TEST(LogContexts, LeavingWithNoContextIsAFatalCheck)
{
  // The threadsafe style starts the test program again for the child process instead of going on
  // from a bare fork, which matters in a program that also starts threads.
  testing::FLAGS_gtest_death_test_style = "threadsafe";
  EXPECT_DEATH(leave(), "Assertion failed: !stack\\.contexts\\.empty\\(\\)");
}

TEST(LogText, PercentSignsInTextsAreWrittenUnchanged)
{
  LogCapture log;
  set_log_show_locations(logDomain, false);
  {
    // The percent signs arrive inside an argument, so they must come out as typed and not be
    // formatted a second time.
    logContext("%s", "context 100% %s %d %n");
    log_at(logErrorLevel, "f", 1, "message %s %x %% %n");
  }
  log_debug_message("%s", "note %s");
  EXPECT_EQ(log.body(),
            "while context 100% %s %d %n\n"
            "  message %s %x %% %n\n"
            "note %s\n");
}

TEST(LogText, LongTextsAreCutAt1023CharactersKeepingTheLocation)
{
  LogCapture log;
  // Of the 3,000 characters 1,023 remain, which with the terminator makes 1,024 bytes. A message's
  // location is added after the cut and therefore survives.
  const std::string long_text(3000, 'x');
  log_at(logErrorLevel, "f", 5, long_text.c_str());
  EXPECT_EQ(log.body(), std::string(1023, 'x') + " (f:5)\n");
}

TEST(LogText, LongContextIsCutWithinTheSameBound)
{
  LogCapture log;
  const std::string long_text(3000, 'c');
  // The "while " in front does not count towards the 1,023 characters.
  enter("f", 9, long_text.c_str());
  log_at(logErrorLevel, "f", 10, "m");
  leave();
  // The location goes into the context's own 1,024 bytes, so a full text has no room for it.
  EXPECT_EQ(log.body(), "while " + std::string(1023, 'c') + "\n  m (f:10)\n");
}

TEST(LogText, DebugMessagesAreNotesFromAnUnknownPlace)
{
  LogCapture log;
  log_debug_message("stream %d", 1);
  log_debug_note("ring %s", "two");
  // Unlike the two debug calls above, this one is given a file and line, so its location is not
  // "unknown:0".
  current_logger()->log_message_off_main_thread(logDomain, logNoteLevel, "spoke.cpp", 8, "spoke %d", 3);
  EXPECT_EQ(log.body(), "stream 1 (unknown:0)\nring two (unknown:0)\nspoke 3 (spoke.cpp:8)\n");

  // They are notes: a threshold of 30 drops them.
  set_log_threshold(logDomain, logNoteLevel);
  log_debug_message("dropped");
  log_debug_note("dropped");
  EXPECT_EQ(log.body(), "stream 1 (unknown:0)\nring two (unknown:0)\nspoke 3 (spoke.cpp:8)\n");
}

TEST(LogFlush, FlushOnPushesEachMessageToTheFile)
{
  LogCapture log;
  // Flushing is on before the message is logged, so the message must be on disk when the call
  // returns.
  set_log_flush(logDomain, true);
  log_at(logErrorLevel, "f", 1, "on disk");
  // Read the file without flushing from this side.
  const std::string raw = read_file_as_is(log.path());
  EXPECT_NE(raw.find("on disk (f:1)\n"), std::string::npos) << raw;
}

TEST(LogFlush, TurningFlushOnWritesWhatWasBuffered)
{
  LogCapture log;
  log_at(logErrorLevel, "f", 1, "buffered");
  // The order is the reverse of the test above: the message is logged first, and the switch itself
  // has to push it out.
  set_log_flush(logDomain, true);
  const std::string raw = read_file_as_is(log.path());
  EXPECT_NE(raw.find("buffered (f:1)\n"), std::string::npos) << raw;
}

TEST(LogThreads, EachThreadKeepsItsOwnContexts)
{
  LogCapture log;
  set_log_show_locations(logDomain, false);
  // This context stays unwritten until the main thread logs a message of its own, which happens
  // after the other thread has finished.
  enter("f", 1, "main step");

  // Another thread's message is not inside the main thread's context, and its
  // own contexts do not disturb the main thread's stack.
  std::thread other([] {
    log_at(logErrorLevel, "f", 2, "from the other thread");
    enter("f", 3, "other step");
    log_at(logErrorLevel, "f", 4, "inside the other step");
    leave();
  });
  // Joining before the main thread logs again fixes the order of the lines in the file.
  other.join();

  // The other thread's messages did not mark "main step" as written, so its line comes out now.
  log_at(logErrorLevel, "f", 5, "from main");
  leave();
  EXPECT_EQ(log.body(),
            "from the other thread\n"
            "while other step\n"
            "  inside the other step\n"
            "while main step\n"
            "  from main\n");
}

TEST(LogThreads, ConcurrentWritersProduceWholeLinesAndWholeBlocks)
{
  LogCapture log;
  set_log_show_locations(logDomain, false);
  const int THREADS = 8;
  const int MESSAGES = 200;
  // Long messages give a torn or mixed line more chance to show up.
  const std::string padding(300, '.');

  std::mutex start_mutex;
  std::condition_variable start_signal;
  bool go = false;
  std::vector<std::thread> writers;
  for (int t = 0; t < THREADS; ++t) {
    // t is copied because the loop goes on changing it while the thread runs. The rest is captured
    // by reference and stays alive until the joins below.
    writers.emplace_back([&, t] {
      {
        std::unique_lock<std::mutex> hold(start_mutex);
        // The predicate covers a writer that arrives after the signal as well as a spurious
        // wake-up. All writers are let go together, so that they compete for the log.
        start_signal.wait(hold, [&] { return go; });
      }
      for (int m = 0; m < MESSAGES; ++m) {
        // A fresh context for each message, so each block is a context line and a message line.
        logContext("writer %d step %d", t, m);
        logError("writer %d message %d %s", t, m, padding.c_str());
      }
    });
  }
  {
    std::lock_guard<std::mutex> hold(start_mutex);
    go = true;
  }
  start_signal.notify_all();
  for (std::thread& w : writers)
    w.join();

  const lines_t lines = log.lines();
  // Eight writers with 200 messages of two lines each give 3,200 lines. With that number settled,
  // lines[i + 1] below stays in range.
  ASSERT_EQ(lines.size(), size_t(2 * THREADS * MESSAGES));
  const std::regex context_line("while writer ([0-9]+) step ([0-9]+)");
  const std::regex message_line("  writer ([0-9]+) message ([0-9]+) \\.{300}");
  // The next step expected from each writer. Blocks of different writers may come in any order,
  // but those of one writer must count 0, 1, 2 and so on.
  std::vector<int> next(THREADS, 0);
  for (size_t i = 0; i < lines.size(); i += 2) {
    std::smatch c, m;
    ASSERT_TRUE(std::regex_match(lines[i], c, context_line)) << "line " << i << ": " << lines[i];
    ASSERT_TRUE(std::regex_match(lines[i + 1], m, message_line)) << "line " << i + 1 << ": " << lines[i + 1];
    const int writer = std::stoi(c[1]);
    // The writer number is read from the log and used as an index into next, so it is checked
    // first.
    ASSERT_GE(writer, 0);
    ASSERT_LT(writer, THREADS);
    EXPECT_EQ(std::stoi(m[1]), writer);
    EXPECT_EQ(std::stoi(c[2]), next[writer]);
    EXPECT_EQ(std::stoi(m[2]), next[writer]);
    ++next[writer];
  }
  for (int t = 0; t < THREADS; ++t)
    EXPECT_EQ(next[t], MESSAGES) << "writer " << t;
}

namespace {

// Runs inside exit(), where the context and the message must both still work.
void log_from_an_exit_handler()
{
  logContext("shutting down");
  logError("closing %s", "the network");
}

} // namespace

TEST(LogThreads, ExitHandlersCanStillLog)
{
  // Exit handlers run after the exiting thread's own storage is gone.
  testing::FLAGS_gtest_death_test_style = "threadsafe";
  LogCapture log;
  set_log_show_locations(logDomain, false);
  // exit() does not unwind the stack, so the "main loop" scope is never closed. The handler's
  // context is still expected without indent, as the first on a new stack.
  EXPECT_EXIT(
      {
        atexit(log_from_an_exit_handler);
        logContext("main loop");
        logError("quitting");
        exit(0);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_EQ(log.body(), "while main loop\n  quitting\nwhile shutting down\n  closing the network\n");
}
