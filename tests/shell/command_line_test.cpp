/*
 * Tests command-line handling at two levels: by calling parse_command_line inside the test
 * process, and by running the built program through a shell. The in-process tests go through
 * parse, which clears the option flags, passes an argument vector and returns the result with the
 * text that was written. The flags are shared by the whole process, so a test must read them after
 * one parse and before the next clears them. The Program tests see just the exit status and
 * standard output.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "own_programs.h"
#include "shell_options.h"

namespace {

struct parse_outcome {
  command_line_result result;
  std::string output;
};

void clear_flags()
{
  option_debug = option_nogamma = option_nosound = false;
  option_fullscreen = option_windowed = option_nogl = false;
}

parse_outcome parse(std::vector<std::string> args)
{
  // Without this, flags would pile up within one test: in the table of options, "-w" would find
  // option_fullscreen still set by the row before.
  clear_flags();
  // Index 0 of argv is the program's name, so parse({"-s"}) passes a count of 2 with the option at
  // index 1. It goes in before the pointers are taken, since inserting moves the strings.
  args.insert(args.begin(), "corvane");
  std::vector<char*> argv;
  // The reference matters: the pointers must lead into the strings args owns, which live until
  // parse returns, not into a loop copy.
  for (std::string& a : args)
    argv.push_back(&a[0]);
  FILE* out = tmpfile();
  command_line_result result = parse_command_line((int)argv.size(), argv.data(), out);
  std::string text;
  // A stream that was just written must be repositioned before it is read, and the reading has to
  // start at its first byte.
  rewind(out);
  for (int c; (c = fgetc(out)) != EOF;)
    text.push_back((char)c);
  fclose(out);
  return {result, text};
}

const std::string usage_text =
    "\nUsage: corvane\n"
    "\t[-h | --help]          Display this help message\n"
    "\t[-v | --version]       Display the game version\n"
    "\t[-d | --debug]         Allow saving of core files\n"
    "\t                       (by disabling SDL parachute)\n"
    "\t[-f | --fullscreen]    Run the game fullscreen\n"
    "\t[-w | --windowed]      Run the game in a window\n"
    "\t[-s | --nosound]       Do not access the sound card\n"
    "\t[-m | --nogamma]       Disable gamma table effects (menu fades)\n"
    "\nThe game reads its data from \"./data\".\n";

// The options are the process's own: each test leaves them clear, as the
// program starts, for the tests that start the program in this process.
class CommandLine : public testing::Test {
protected:
  void TearDown() override { clear_flags(); }
};

} // namespace

TEST_F(CommandLine, EachOptionSetsItsFlag)
{
  struct row {
    const char* arg;
    bool* flag;
  } rows[] = {
      {"-f", &option_fullscreen}, {"--fullscreen", &option_fullscreen},
      {"-w", &option_windowed},   {"--windowed", &option_windowed},
      {"-g", &option_nogl},       {"--nogl", &option_nogl},
      {"-s", &option_nosound},    {"--nosound", &option_nosound},
      {"-m", &option_nogamma},    {"--nogamma", &option_nogamma},
      {"-d", &option_debug},      {"--debug", &option_debug},
  };
  for (const row& r : rows) {
    parse_outcome outcome = parse({r.arg});
    EXPECT_EQ(outcome.result, _command_line_run) << r.arg;
    EXPECT_TRUE(*r.flag) << r.arg;
    EXPECT_EQ(outcome.output, "") << r.arg;
    // Each bool counts as 0 or 1, so a sum of 1 together with the flag checked above proves that
    // no other flag was touched.
    int set = option_debug + option_nogamma + option_nosound + option_fullscreen + option_windowed + option_nogl;
    EXPECT_EQ(set, 1) << r.arg;
  }
}

TEST_F(CommandLine, NoArgumentsLeavesEveryFlagClear)
{
  parse_outcome outcome = parse({});
  EXPECT_EQ(outcome.result, _command_line_run);
  EXPECT_FALSE(option_debug || option_nogamma || option_nosound || option_fullscreen || option_windowed ||
               option_nogl);
}

TEST_F(CommandLine, HelpAndVersionEndWithSuccess)
{
  for (const char* arg : {"-h", "--help"}) {
    parse_outcome outcome = parse({arg});
    EXPECT_EQ(outcome.result, _command_line_exit_ok);
    EXPECT_EQ(outcome.output, usage_text);
  }
  for (const char* arg : {"-v", "--version"}) {
    parse_outcome outcome = parse({arg});
    EXPECT_EQ(outcome.result, _command_line_exit_ok);
    EXPECT_EQ(outcome.output, "Corvane SDL GP2X Oct 23 2006\n");
  }
}

TEST_F(CommandLine, UnrecognizedArgumentIsAFailureAndStopsReading)
{
  // -s acts before the bad argument; -h after it is never reached.
  parse_outcome outcome = parse({"-s", "--bogus", "-h"});
  EXPECT_EQ(outcome.result, _command_line_exit_error);
  EXPECT_TRUE(option_nosound);
  // Equality also shows that the usage text came out once: had -h been read, a second copy would
  // follow.
  EXPECT_EQ(outcome.output, "Unrecognized argument '--bogus'.\n" + usage_text);
}

TEST_F(CommandLine, OptionsCompareExactlyWithCase)
{
  // Near misses: wrong case, one dash for a long name, no dash, a value attached, and an empty
  // argument.
  for (const char* arg : {"-V", "--Version", "-version", "h", "--help=1", ""}) {
    EXPECT_EQ(parse({arg}).result, _command_line_exit_error) << arg;
  }
}

namespace {

struct run_outcome {
  int status;
  std::string output;
};

run_outcome run_program(const std::string& args)
{
  std::string command = ownprog::command(std::string(CORVANE_BINARY_DIR) + "/corvane") + " " + args + " 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  std::string text;
  char buffer[512];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
    text.append(buffer, n);
  // Reading to end of file comes first, so the program can write all its output before pclose
  // waits for it. An end other than a normal exit becomes -1, which no exit status equals.
  int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text};
}

} // namespace

TEST(Program, VersionPrintsBannerThenVersionLine)
{
  run_outcome outcome = run_program("--version");
  EXPECT_EQ(outcome.status, 0);
  // Searching backwards from position 0 can match only there, so this tests for a prefix.
  EXPECT_EQ(outcome.output.rfind("Corvane SDL GP2X Oct 23 2006\n", 0), 0u) << outcome.output;
  std::string tail = "Built with network play enabled.\nCorvane SDL GP2X Oct 23 2006\n";
  // Stops the test on short output, where the unsigned subtraction below would wrap round.
  ASSERT_GE(outcome.output.size(), tail.size());
  EXPECT_EQ(outcome.output.substr(outcome.output.size() - tail.size()), tail);
}

TEST(Program, BogusArgumentExitsWithFailure)
{
  run_outcome outcome = run_program("--bogus");
  EXPECT_EQ(outcome.status, 2);
  // A search rather than equality lets other output, such as a banner, come before the message.
  EXPECT_NE(outcome.output.find("Unrecognized argument '--bogus'.\n\nUsage: "), std::string::npos);
}
