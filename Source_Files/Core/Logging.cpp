// The program's log: one file, one logger, contexts written only when a
// message is written inside them.
#include "Logging.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>

#include "csalerts.h"

const char* const logDomain = "global";

namespace {

const char* const LOG_FILE_NAME = "Corvane Log.txt";
const size_t LOG_TEXT_SIZE = 1024;

// The file, and every write to it, is guarded by this mutex: the main thread,
// the timer tasks and the network receive thread all log.
std::mutex sLogMutex;
FILE* sOutputFile = NULL;

std::atomic<int> sThreshold{logDebugLevel};
std::atomic<bool> sShowLocations{true};
std::atomic<bool> sFlushAfterEachMessage{false};

// Each thread enters and leaves its own contexts, so each keeps its own stack;
// a shared one would pair one thread's leave with another's enter.
// Left contexts keep their strings for the next ones at their depth, so that
// a context entered every tick allocates nothing once its text has fitted.
struct context_stack {
  std::vector<std::string> contexts; // the first depth are entered, innermost last
  size_t depth = 0;
  size_t printed_depth = 0;          // contexts already written, from the outermost
};

// The stack lives on the heap behind a plain pointer, so code that runs after
// the thread's own storage is torn down (exit handlers, static destructors)
// still finds a valid one.
thread_local context_stack* tls_contexts = nullptr;
thread_local bool tls_contexts_retired = false;

struct context_stack_owner {
  ~context_stack_owner()
  {
    delete tls_contexts;
    tls_contexts = nullptr;
    tls_contexts_retired = true;
  }
};

context_stack& this_thread_contexts()
{
  if (!tls_contexts) {
    if (tls_contexts_retired) {
      static context_stack* after_teardown = new context_stack;
      return *after_teardown;
    }
    thread_local context_stack_owner owner;
    (void)owner;
    tls_contexts = new context_stack;
  }
  return *tls_contexts;
}

// Opens path for appending and writes the run's header line; sOutputFile is
// left null when the file cannot be opened. Call holding sLogMutex.
void open_log_file(const char* path)
{
  sOutputFile = fopen(path, "a");
  if (!sOutputFile)
    return;
  const char* stamp = nullptr;
  char stamp_buffer[64];
  time_t now = time(nullptr);
  struct tm local;
  if (now != (time_t)-1 && localtime_r(&now, &local) && asctime_r(&local, stamp_buffer))
    stamp = stamp_buffer; // ends in its own newline
  fprintf(sOutputFile, "\n-------------------- %s\n\n", stamp ? stamp : "(timestamp unavailable)");
}

void append_indent(std::string& line, size_t depth)
{
  line.append(2 * depth, ' ');
}

class TopLevelLogger : public Logger {
public:
  void enter_context(const char* file, int line, const char* format, va_list args) override
  {
    char text[LOG_TEXT_SIZE];
    vsnprintf(text, sizeof(text), format, args);
    if (sShowLocations) {
      size_t length = strnlen(text, sizeof(text));
      snprintf(text + length, sizeof(text) - length, " (%s:%d)", file, line);
    }
    context_stack& stack = this_thread_contexts();
    if (stack.depth < stack.contexts.size())
      stack.contexts[stack.depth].assign(text);
    else
      stack.contexts.push_back(text);
    ++stack.depth;
  }

  void leave_context() override
  {
    context_stack& stack = this_thread_contexts();
    vassert_msg(stack.depth > 0, "Assertion failed: !stack.contexts.empty()");
    --stack.depth;
    if (stack.printed_depth > stack.depth)
      stack.printed_depth = stack.depth;
  }

  void write_message(const char* /*domain*/, int level, const char* file, int line,
                     const char* format, va_list args) override
  {
    if (level >= sThreshold)
      return;
    context_stack& stack = this_thread_contexts();

    char message[LOG_TEXT_SIZE];
    vsnprintf(message, sizeof(message), format, args);

    // The whole block (the contexts not yet written and the message) goes out
    // under one hold of the mutex, so another thread's lines never fall inside it.
    std::string block;
    for (size_t depth = stack.printed_depth; depth < stack.depth; ++depth) {
      append_indent(block, depth);
      block += "while ";
      block += stack.contexts[depth];
      block += '\n';
    }
    append_indent(block, stack.depth);
    block += message;
    if (sShowLocations) {
      char location[LOG_TEXT_SIZE];
      snprintf(location, sizeof(location), " (%s:%d)\n", file, line);
      block += location;
    } else {
      block += '\n';
    }

    {
      std::lock_guard<std::mutex> hold(sLogMutex);
      if (!sOutputFile)
        return;
      fwrite(block.data(), 1, block.size(), sOutputFile);
      if (sFlushAfterEachMessage)
        fflush(sOutputFile);
    }
    stack.printed_depth = stack.depth;
  }
};

TopLevelLogger* create_logger()
{
  vassert(sOutputFile == NULL);
  std::lock_guard<std::mutex> hold(sLogMutex);
  open_log_file(LOG_FILE_NAME);
  return new TopLevelLogger; // lives for the whole run
}

} // namespace

Logger::~Logger() {}

void Logger::enter_context_args(const char* file, int line, const char* format, ...)
{
  va_list args;
  va_start(args, format);
  enter_context(file, line, format, args);
  va_end(args);
}

void Logger::log_message(const char* domain, int level, const char* file, int line, const char* format, ...)
{
  va_list args;
  va_start(args, format);
  write_message(domain, level, file, line, format, args);
  va_end(args);
}

void Logger::log_message_off_main_thread(const char* domain, int level, const char* file, int line,
                                         const char* format, ...)
{
  va_list args;
  va_start(args, format);
  write_message(domain, level, file, line, format, args);
  va_end(args);
}

Logger* current_logger()
{
  static TopLevelLogger* logger = create_logger();
  return logger;
}

log_context_scope::~log_context_scope()
{
  if (entered)
    current_logger()->leave_context();
}

void begin_log_context(log_context_scope& scope, const char* file, int line, const char* format, ...)
{
  scope.entered = false;
  va_list args;
  va_start(args, format);
  current_logger()->enter_context(file, line, format, args);
  va_end(args);
  scope.entered = true;
}

void log_debug_message(const char* format, ...)
{
  va_list args;
  va_start(args, format);
  current_logger()->write_message(logDomain, logNoteLevel, "unknown", 0, format, args);
  va_end(args);
}

void log_debug_note(const char* format, ...)
{
  va_list args;
  va_start(args, format);
  current_logger()->write_message(logDomain, logNoteLevel, "unknown", 0, format, args);
  va_end(args);
}

void set_log_threshold(const char* /*domain*/, int value)
{
  sThreshold = value;
}

void set_log_show_locations(const char* /*domain*/, bool flag)
{
  sShowLocations = flag;
}

void set_log_flush(const char* /*domain*/, bool flag)
{
  sFlushAfterEachMessage = flag;
  if (flag)
    flush_log_file();
}

void flush_log_file()
{
  std::lock_guard<std::mutex> hold(sLogMutex);
  if (sOutputFile)
    fflush(sOutputFile);
}

bool restart_log_at(const char* path)
{
  current_logger();
  std::lock_guard<std::mutex> hold(sLogMutex);
  if (sOutputFile)
    fclose(sOutputFile);
  sOutputFile = NULL;
  open_log_file(path);
  return sOutputFile != NULL;
}
