// Stand-ins for the shell and game flow: script hooks, the pause and cursor
// calls, the saved-game slot lists, the purging allocator and the preference
// records; they go when the shell arrives.
#ifndef CORVANE_PENDING_SHELL_SERVICES_H
#define CORVANE_PENDING_SHELL_SERVICES_H

#include <cstddef>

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

// The alert's cursor and redraw calls.
void show_mouse_cursor();
void refresh_screen_on_activation();

// Stands in for the shell's allocation that releases loaded sounds and shapes
// and retries when memory runs out; a block from malloc, or nullptr.
void* allocate_with_purge(size_t size);

// Stands in for the graphics preference record (its default values).
struct graphics_preferences_data {
  bool double_corpse_limit;
};

extern graphics_preferences_data* graphics_prefs;

// Stands in for the environment preference record (its default values).
struct environment_preferences_data {
  bool non_vantro_warning;
};

extern environment_preferences_data* environment_prefs;

#endif
