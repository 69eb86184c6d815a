// Points the log at a file of the running test's own and reads it back.
#ifndef CORVANE_TEST_LOG_CAPTURE_H
#define CORVANE_TEST_LOG_CAPTURE_H

#include <string>
#include <vector>

// While it lives, the log goes to "<suite>.<test>.<run>.log" in the working
// directory, with the default settings. The name is the same in a death
// test's child, so the parent reads what the child wrote.
class LogCapture {
public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::string& path() const { return file_path; }
  // The whole file, header line included (the log is flushed first).
  std::string text() const;
  // What follows the run's header line.
  std::string body() const;
  std::vector<std::string> lines() const;

private:
  std::string file_path;
};

// Puts threshold, show locations and flush back to their defaults.
void reset_log_settings();

#endif
