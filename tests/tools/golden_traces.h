// The golden world traces of tests/golden: a program's trace compared line
// for line with the committed one, or written in its place when
// CORVANE_REGENERATE_GOLDEN is set (tools/regenerate-golden.sh).
#ifndef CORVANE_TESTS_GOLDEN_TRACES_H
#define CORVANE_TESTS_GOLDEN_TRACES_H

#include <gtest/gtest.h>

#include <string>

namespace golden {

// tests/golden/ of the source tree, with its closing slash.
std::string trace_directory();
// The whole file, or nothing when it cannot be read.
std::string read_text(const std::string& path);
// The trace matches tests/golden/<name>, or is written there.
::testing::AssertionResult matches_golden_trace(const std::string& name, const std::string& trace);

} // namespace golden

#endif
