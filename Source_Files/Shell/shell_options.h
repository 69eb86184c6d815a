// The command line: the banner, the options and the usage text.
#ifndef CORVANE_SHELL_OPTIONS_H
#define CORVANE_SHELL_OPTIONS_H

#include <cstdio>

extern bool option_debug;
extern bool option_nogamma;
extern bool option_nosound;
extern bool option_fullscreen;
extern bool option_windowed;
extern bool option_nogl;

extern const char* const version_line; // "Corvane SDL GP2X Oct 23 2006"

void print_banner(FILE* out);
void write_usage(FILE* out, const char* program_name);
[[noreturn]] void print_usage(const char* program_name);

// What the command line asks for once it has been read.
enum command_line_result {
  _command_line_run,        // go on with start-up
  _command_line_exit_ok,    // help or version shown: end with status 0
  _command_line_exit_error  // unrecognised argument: end with a failure status
};

// Reads argv[1..argc-1]: sets the option flags and writes the help, version or
// error text to `out`. Does not exit.
command_line_result parse_command_line(int argc, char** argv, FILE* out);

#endif
