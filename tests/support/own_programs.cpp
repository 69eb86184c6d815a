/*
 * Builds shell command lines for the programs under test and runs them, collecting exit status and
 * output. The emulator's word list decides everything: when it is empty, commands, death test
 * patterns and re-runs stay native.
 */
#include "own_programs.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <sys/wait.h>

#include "program_emulator_words.h"

namespace ownprog {

namespace {

std::string shell_quoted(const std::string& word)
{
  // A single quote cannot be escaped inside single quotes, so it closes them, adds an escaped
  // quote and reopens: it's becomes 'it'\''s'.
  std::string out = "'";
  for (char c : word) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

} // namespace

run_outcome run_command_line(const std::string& line)
{
  FILE* pipe = popen(line.c_str(), "r");
  if (!pipe)
    return {-1, ""};
  std::string text;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
    text.append(buffer, n);
  const int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text};
}

const std::vector<std::string>& emulator_words()
{
  static const std::vector<std::string> words = [] {
    // The closing nullptr ends the loop below and keeps the array valid when the macro expands to
    // nothing.
    const char* const list[] = {CORVANE_EMULATOR_WORDS nullptr};
    std::vector<std::string> out;
    for (const char* const* w = list; *w; ++w)
      out.push_back(*w);
    return out;
  }();
  return words;
}

std::string command(const std::string& path)
{
  std::string out;
  for (const std::string& w : emulator_words())
    out += shell_quoted(w) + " ";
  return out + shell_quoted(path);
}

std::string aborted_output_end()
{
  if (emulator_words().empty())
    return "$";
  // The bracketed part accepts whatever the emulator adds on that line, such as a core dump note.
  return "qemu: uncaught target signal 6 \\(Aborted\\)[^\n]*\n$";
}

void route_death_tests_through_emulator()
{
  if (emulator_words().empty())
    return;
  // The re-run is an exec of argv[0]; the machine has no way to run an ARM
  // program but the emulator (no binfmt_misc).
  std::vector<std::string> argv = emulator_words();
  const std::vector<std::string> own = testing::internal::GetArgvs();
  argv.insert(argv.end(), own.begin(), own.end());
  testing::internal::SetInjectableArgvs(argv);
}

} // namespace ownprog
