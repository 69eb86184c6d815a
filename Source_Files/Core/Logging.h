// The program's log, "Corvane Log.txt".
#ifndef CORVANE_LOGGING_H
#define CORVANE_LOGGING_H

#include <cstdarg>
#include <string>
#include <vector>

#include "cstypes.h" // CS_FILE

class XML_ElementParser;

enum {
  logFatalLevel = 0,    // fatal failures and fatal alerts
  logErrorLevel = 10,   // errors and information alerts
  logWarningLevel = 20, // warnings
  logNoteLevel = 30,    // notes, failures the program survives
  logDebugLevel = 40,   // debugging steps
  logTraceLevel = 50,   // network protocol details
  logDumpLevel = 60     // timer statistics, per-tick and per-packet traces
};

extern const char* const logDomain; // "global", the only domain

class Logger {
public:
  void enter_context_args(const char* file, int line, const char* format, ...)
      __attribute__((format(printf, 4, 5)));
  void log_message(const char* domain, int level, const char* file, int line, const char* format, ...)
      __attribute__((format(printf, 6, 7)));
  void log_message_off_main_thread(const char* domain, int level, const char* file, int line,
                                   const char* format, ...) __attribute__((format(printf, 6, 7)));

  virtual void enter_context(const char* file, int line, const char* format, va_list args) = 0;
  virtual void leave_context() = 0;
  virtual void write_message(const char* domain, int level, const char* file, int line,
                             const char* format, va_list args) = 0;
  virtual ~Logger();
};

Logger* current_logger();

// Holds one context for the duration of the enclosing scope.
struct log_context_scope {
  bool entered = false;
  log_context_scope() = default;
  log_context_scope(const log_context_scope&) = delete;
  log_context_scope& operator=(const log_context_scope&) = delete;
  ~log_context_scope();
};

void begin_log_context(log_context_scope& scope, const char* file, int line, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

void log_debug_message(const char* format, ...) __attribute__((format(printf, 1, 2)));
void log_debug_note(const char* format, ...) __attribute__((format(printf, 1, 2)));

void set_log_threshold(const char* domain, int value);
void set_log_show_locations(const char* domain, bool flag);
void set_log_flush(const char* domain, bool flag);

XML_ElementParser* get_logging_parser();

// Writes out what the log file has buffered; the fatal paths call it before
// they abort, since an abort flushes nothing.
void flush_log_file();

// Closes the log and starts it again at path, header line included, as the
// first use does with "Corvane Log.txt". For tests; false when the file
// cannot be opened (logging is then off).
bool restart_log_at(const char* path);

#define logMessageAt(level, ...) current_logger()->log_message(logDomain, (level), CS_FILE, __LINE__, __VA_ARGS__)
#define logFatal(...) logMessageAt(logFatalLevel, __VA_ARGS__)
#define logError(...) logMessageAt(logErrorLevel, __VA_ARGS__)
#define logWarning(...) logMessageAt(logWarningLevel, __VA_ARGS__)
#define logNote(...) logMessageAt(logNoteLevel, __VA_ARGS__)
#define logDebug(...) logMessageAt(logDebugLevel, __VA_ARGS__)
#define logTrace(...) logMessageAt(logTraceLevel, __VA_ARGS__)
#define logDump(...) logMessageAt(logDumpLevel, __VA_ARGS__)

#define LOG_CONCAT2(a, b) a##b
#define LOG_CONCAT(a, b) LOG_CONCAT2(a, b)
// Enters a context for the rest of the enclosing scope.
#define logContext(...) \
  log_context_scope LOG_CONCAT(log_scope_, __LINE__); \
  begin_log_context(LOG_CONCAT(log_scope_, __LINE__), CS_FILE, __LINE__, __VA_ARGS__)

#endif
