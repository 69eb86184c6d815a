/*
 * Checks a program's trace against the text stored under tests/golden, or stores the trace there
 * when regenerating() says so. matches_golden_trace builds the path from trace_directory, loads
 * the stored text with read_text and, when the two differ, lets first_difference pick the line for
 * the failure message.
 */
#include "golden_traces.h"

#include <fstream>
#include <sstream>

#include "golden_pictures.h"

namespace golden {

namespace {

// The first line where two traces part, for the failure message.
std::string first_difference(const std::string& ours, const std::string& expected)
{
  std::istringstream a_lines(ours), b_lines(expected);
  std::string a, b;
  while (std::getline(a_lines, a) && std::getline(b_lines, b) && a == b) {
  }
  return "from \"" + b + "\" on: \"" + a + "\"";
}

} // namespace

std::string trace_directory() { return std::string(CORVANE_SOURCE_DIR) + "/tests/golden/"; }

std::string read_text(const std::string& path)
{
  // Binary mode on both reading and writing keeps line ends untouched, so traces compare byte for
  // byte.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

::testing::AssertionResult matches_golden_trace(const std::string& name, const std::string& trace)
{
  const std::string path = trace_directory() + name;
  if (regenerating()) {
    std::ofstream out(path, std::ios::binary);
    if (!(out << trace))
      return ::testing::AssertionFailure() << "cannot write " << path;
    return ::testing::AssertionSuccess();
  }
  const std::string expected = read_text(path);
  // read_text gives an empty string for an unreadable file, so an empty stored trace counts as
  // none.
  if (expected.empty())
    return ::testing::AssertionFailure() << "no golden trace " << name << ": run tools/regenerate-golden.sh";
  if (expected != trace)
    return ::testing::AssertionFailure() << "the trace differs from tests/golden/" << name << " "
                                         << first_difference(trace, expected);
  return ::testing::AssertionSuccess();
}

} // namespace golden
