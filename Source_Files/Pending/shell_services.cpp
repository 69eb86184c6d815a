// Stand-ins for the game flow's script hooks.
#include "shell_services.h"

// Stands in for the game flow's hook after a light switches.
void script_hook_light_activated(int16) {}

// Stands in for the game flow's hook after a platform changes state.
void script_hook_platform_activated(int16) {}

// Stands in for the game flow's pause before a modal screen.
void pause_game() {}

// Stands in for the game flow's resume after a modal screen.
void resume_game() {}

// Stands in for the game flow's cursor hiding.
void hide_mouse_cursor() {}

// Stands in for the ten-slot save list: the player cancels.
bool choose_save_slot(FileSpecifier&, int16, const char*, const char*) { return false; }

// Stands in for the ten-slot saved-game list: the player cancels.
bool choose_saved_game_slot(FileSpecifier&, int16, const FileSpecifier*) { return false; }
