// The handheld's own menu program, which gets the device back when we end.
#ifndef CORVANE_PLATFORM_MENU_H
#define CORVANE_PLATFORM_MENU_H

// On the handheld: changes to "/usr/gp2x" and replaces the process with
// "/usr/gp2x/gp2xmenu"; returns only when that fails. On a desktop build
// there is no menu program and it returns at once.
void hand_back_to_platform_menu();

#endif
