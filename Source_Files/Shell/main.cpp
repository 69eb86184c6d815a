/*
 * Starts the program: quit signals are caught first, the command line may end it with status 0 or
 * 2, otherwise initialize_application and main_loop run, and an exception escaping from them is
 * reported on stderr with status 1.
 */
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "main_loop.h"
#include "shell.h"
#include "shell_options.h"

int main(int argc, char** argv)
{
  // From the first moment: a quit sent while the program starts is kept.
  install_quit_signal_handlers();
  print_banner(stdout);
  switch (parse_command_line(argc, argv, stdout)) {
  case _command_line_exit_ok:
    return 0;
  case _command_line_exit_error:
    return 2;
  case _command_line_run:
    break;
  }
  try {
    initialize_application();
    main_loop();
    return 0;
  } catch (const std::exception& e) {
    fprintf(stderr, "Unhandled exception: %s\n", e.what());
    return 1;
  } catch (...) {
    fprintf(stderr, "Unknown exception\n");
    return 1;
  }
}
