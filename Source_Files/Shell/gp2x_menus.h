// The handheld's menus and the ten saved-game slots.
#ifndef CORVANE_GP2X_MENUS_H
#define CORVANE_GP2X_MENUS_H

#include "cstypes.h"

class FileSpecifier;

// The slot list for saving: true with the slot's file when one was picked.
bool choose_save_slot(FileSpecifier& file, int16 file_kind, const char* prompt, const char* default_name);
// The slot list for opening: true with an existing slot's file.
bool choose_saved_game_slot(FileSpecifier& file, int16 file_kind, const FileSpecifier* preset);

// Declared ahead of its module.
int8 run_pause_menu();
bool run_control_scheme_screen();
void read_control_scheme_file();

#endif
