// Stand-ins for the game flow's script hooks that the world calls.
#ifndef CORVANE_PENDING_SHELL_SERVICES_H
#define CORVANE_PENDING_SHELL_SERVICES_H

#include "cstypes.h"

void script_hook_light_activated(int16 light_index);
void script_hook_platform_activated(int16 polygon_index);

// The game flow's pause around modal screens and its saved-game slot lists.
class FileSpecifier;
void pause_game();
void resume_game();
void hide_mouse_cursor();
bool choose_save_slot(FileSpecifier& file, int16 file_kind, const char* prompt, const char* default_name);
bool choose_saved_game_slot(FileSpecifier& file, int16 file_kind, const FileSpecifier* preset);

#endif
