/*
 * Turns the command line into global option flags and a result that tells the caller whether to
 * start or to end. The parser looks each argument up in one table, sets the flag found there, or
 * writes a text and stops. The texts go to a stream the caller picks, and only print_usage ends
 * the program itself.
 */
#include "shell_options.h"

#include <cstdlib>
#include <cstring>

bool option_debug = false;
bool option_nogamma = false;
bool option_nosound = false;
bool option_fullscreen = false;
bool option_windowed = false;
bool option_nogl = false;

const char* const version_line = "Corvane SDL GP2X Oct 23 2006";

void print_banner(FILE* out)
{
  fprintf(out,
          "%s\n"
          "A first-person action game engine for the GP2X handheld.\n"
          "Written by the Corvane developers.\n"
          "This program is free software; it comes with ABSOLUTELY NO WARRANTY.\n"
          "Built with network play enabled.\n",
          version_line);
}

void write_usage(FILE* out, const char* program_name)
{
  fprintf(out,
          "\nUsage: %s\n"
          "\t[-h | --help]          Display this help message\n"
          "\t[-v | --version]       Display the game version\n"
          "\t[-d | --debug]         Allow saving of core files\n"
          "\t                       (by disabling SDL parachute)\n"
          "\t[-f | --fullscreen]    Run the game fullscreen\n"
          "\t[-w | --windowed]      Run the game in a window\n"
          "\t[-s | --nosound]       Do not access the sound card\n"
          "\t[-m | --nogamma]       Disable gamma table effects (menu fades)\n"
          "\nThe game reads its data from \"./data\".\n",
          program_name);
}

// Does not return: exit runs the atexit handlers and ends with status 0, so it suits a request for
// help, not a bad argument.
void print_usage(const char* program_name)
{
  write_usage(stdout, program_name);
  exit(0);
}

namespace {

struct option_entry {
  const char* short_form;
  const char* long_form;
  bool* flag; // null for the options that end the program
};

// The parser tells the rows with a null flag apart by their short form: "-h" shows the usage, and
// any other such row shows the version. A new option that ends the program therefore needs its own
// branch there.
const option_entry option_table[] = {
    {"-h", "--help", nullptr},
    {"-v", "--version", nullptr},
    {"-f", "--fullscreen", &option_fullscreen},
    {"-w", "--windowed", &option_windowed},
    {"-g", "--nogl", &option_nogl},
    {"-s", "--nosound", &option_nosound},
    {"-m", "--nogamma", &option_nogamma},
    {"-d", "--debug", &option_debug},
};

} // namespace

// Works from left to right and stops at the first argument that ends the program. Flags set before
// it stay set: "-f -v" turns option_fullscreen on, then prints the version and returns
// _command_line_exit_ok.
command_line_result parse_command_line(int argc, char** argv, FILE* out)
{
  // argv[0] may be missing or null, and the usage text prints the name with %s.
  const char* program_name = argc > 0 && argv[0] ? argv[0] : "corvane";
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    const option_entry* match = nullptr;
    for (const option_entry& entry : option_table) {
      // Whole strings are compared, so joined short forms such as "-fw" match nothing and end in
      // the error branch.
      if (strcmp(arg, entry.short_form) == 0 || strcmp(arg, entry.long_form) == 0) {
        match = &entry;
        break;
      }
    }
    if (!match) {
      // An argument we do not know is a failed start, not a success.
      fprintf(out, "Unrecognized argument '%s'.\n", arg);
      write_usage(out, program_name);
      return _command_line_exit_error;
    }
    if (match->flag) {
      *match->flag = true;
    } else if (strcmp(match->short_form, "-h") == 0) {
      write_usage(out, program_name);
      return _command_line_exit_ok;
    } else {
      fprintf(out, "%s\n", version_line);
      return _command_line_exit_ok;
    }
  }
  return _command_line_run;
}
