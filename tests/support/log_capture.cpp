#include "log_capture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "Logging.h"

void reset_log_settings()
{
  set_log_threshold(logDomain, logDebugLevel);
  set_log_show_locations(logDomain, true);
  set_log_flush(logDomain, false);
}

namespace {

// This run's tag in the file names: ctest may run a test alone and within its
// program's one-process run at the same time, in the same directory.  A death
// test's child that runs the test again from its start (under an emulator)
// keeps its parent's tag through the environment, and so its file.
std::string run_tag()
{
  const char* name = "CORVANE_LOG_CAPTURE_RUN";
  if (!std::getenv(name))
    setenv(name, std::to_string(getpid()).c_str(), 1);
  return std::getenv(name);
}

} // namespace

LogCapture::LogCapture()
{
  const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
  file_path = (info ? std::string(info->test_suite_name()) + "." + info->name() : std::string("capture")) + "." +
              run_tag() + ".log";
  for (char& c : file_path)
    if (c == '/')
      c = '_';
  std::remove(file_path.c_str());
  reset_log_settings();
  restart_log_at(file_path.c_str());
}

LogCapture::~LogCapture()
{
  reset_log_settings();
  restart_log_at("Corvane Log.txt");
  std::remove(file_path.c_str());
}

std::string LogCapture::text() const
{
  flush_log_file();
  std::ifstream in(file_path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::string LogCapture::body() const
{
  const std::string all = text();
  // "\n-------------------- <date>\n" and up to two empty lines.
  const std::string dashes = "\n-------------------- ";
  if (all.compare(0, dashes.size(), dashes) != 0)
    return all;
  size_t at = all.find('\n', dashes.size());
  if (at == std::string::npos)
    return std::string();
  ++at;
  for (int i = 0; i < 2 && at < all.size() && all[at] == '\n'; ++i)
    ++at;
  return all.substr(at);
}

std::vector<std::string> LogCapture::lines() const
{
  std::vector<std::string> result;
  std::istringstream in(body());
  std::string line;
  while (std::getline(in, line))
    result.push_back(line);
  return result;
}
