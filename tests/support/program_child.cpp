#include "program_child.h"

#include <unistd.h>

#include <cstdio>

#include "Logging.h"
#include "game_wad.h"

pid_t start_program_child(const std::string& directory, const std::function<void()>& body)
{
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child != 0)
    return child;
  if (chdir(directory.c_str()) != 0)
    _exit(90);
  // A log the test program opened before the fork is left to it.
  restart_log_at("Corvane Log.txt");
  std::freopen("stdout.txt", "w", stdout);
  std::freopen("stderr.txt", "w", stderr);
  reset_level_loader_state();
  body();
  _exit(91);
}
