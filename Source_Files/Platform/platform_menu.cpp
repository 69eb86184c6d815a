#include "platform_menu.h"

#include <unistd.h>

void hand_back_to_platform_menu()
{
#if defined(CORVANE_GP2X)
  if (chdir("/usr/gp2x") == 0)
    execl("/usr/gp2x/gp2xmenu", "/usr/gp2x/gp2xmenu", (char*)nullptr);
#endif
}
