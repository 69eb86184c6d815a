// Stand-ins for the game flow's script hooks.
#include "shell_services.h"

// Stands in for the game flow's hook after a light switches.
void script_hook_light_activated(int16) {}

// Stands in for the game flow's hook after a platform changes state.
void script_hook_platform_activated(int16) {}
