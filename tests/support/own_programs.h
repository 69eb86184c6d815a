// The build's own programs (the game, the data builder, the hash printer) as
// tests launch them: directly, or through the emulator when the build is for
// another machine, which cannot run them by itself.
#ifndef CORVANE_TEST_OWN_PROGRAMS_H
#define CORVANE_TEST_OWN_PROGRAMS_H

#include <string>
#include <vector>

namespace ownprog {

// The emulator's words (program and options) in a cross build; empty otherwise.
const std::vector<std::string>& emulator_words();

// A shell command that runs the program at path: the emulator's words first,
// each word quoted for the shell.
std::string command(const std::string& path);

// A shell command line run to its end: its exit status (-1 when it did not
// exit) and what it wrote on standard output.
struct run_outcome {
  int status;
  std::string output;
};
run_outcome run_command_line(const std::string& line);

// Ends a death test's pattern for what a program wrote before it aborted: "$"
// natively; under the emulator, which reports the signal on standard error
// itself, that line and then "$".
std::string aborted_output_end();

// Death tests of the threadsafe style run the test program again: in a cross
// build, through the emulator too. Called after testing::InitGoogleTest.
void route_death_tests_through_emulator();

} // namespace ownprog

#endif
