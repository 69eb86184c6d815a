#include "platform_menu.h"

#include <unistd.h>

#include <cstdio>

#include "Logging.h"

void hand_back_to_platform_menu()
{
#if defined(CORVANE_GP2X)
  // exec replaces the process without running the exit handlers' flushes:
  // whatever the log and stdio still buffer would be lost.
  flush_log_file();
  std::fflush(nullptr);
  if (chdir("/usr/gp2x") == 0)
    execl("/usr/gp2x/gp2xmenu", "/usr/gp2x/gp2xmenu", (char*)nullptr);
#endif
}
