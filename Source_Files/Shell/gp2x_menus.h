// The handheld's menus and the ten saved-game slots.
#ifndef CORVANE_GP2X_MENUS_H
#define CORVANE_GP2X_MENUS_H

#include "cstypes.h"

class FileSpecifier;

// The slot list for saving: true with the slot's file when one was picked.
bool choose_save_slot(FileSpecifier& file, int16 file_kind, const char* prompt, const char* default_name);
// The slot list for opening: true with an existing slot's file.
bool choose_saved_game_slot(FileSpecifier& file, int16 file_kind, const FileSpecifier* preset);

// The pause menu: 0 when left with START (or after loading a game), else the
// game-menu item to perform (2 save, 4 end the game).
int8 run_pause_menu();
// The control-scheme screen: true when the user stored a scheme.
bool run_control_scheme_screen();

// The actions a button can give: action flags, or the two values that pick
// the alternate column.
struct control_scheme_action {
  int32 value;
  const char* label;
};
const int NUMBER_OF_CONTROL_ACTIONS = 18;
const int32 TOGGLE_LOOK_ACTION = 998;
const int32 HOLD_LOOK_ACTION = 999;
extern const control_scheme_action control_scheme_actions[NUMBER_OF_CONTROL_ACTIONS];
// The index of the action stepped from value's (one that is not in the
// table counts as 18), wrapping round the table.
int cycle_action(int32 value, int step);

// The active button map: rows 0..13 for the buttons by index, {primary,
// alternate}; rows 14 and 15 belong to no button.
const int BUTTON_MAP_ROWS = 16;
extern int32 gp2x_button_map[BUTTON_MAP_ROWS][2];
// The three built-in schemes (0, 1, 2); 3 is the custom one of the file.
const int NUMBER_OF_BUILTIN_SCHEMES = 3;
const uint16 CUSTOM_CONTROL_SCHEME = 3;
extern const int32 builtin_control_schemes[NUMBER_OF_BUILTIN_SCHEMES][14][2];
// Copies a built-in scheme into rows 0..13 of the active map; the custom
// scheme (or any other value) keeps the map.
void apply_control_scheme(uint16 scheme);

// The control-scheme file: 131 bytes, little-endian: the scheme (16 bits),
// the Y-axis inversion (a byte), the 16 rows of the map.
const int CONTROL_SCHEME_FILE_SIZE = 131;
extern const char* const control_scheme_file_name; // "./gp2x.conf"
// Reads the file into the input preferences and the active map, then
// applies the scheme. A missing or short file leaves what it lacks as it
// was; only whole rows are copied; the scheme is clamped to 0..3 and a map
// value that is no action reads as nothing. False when nothing was read.
bool read_control_scheme_file(const char* path = control_scheme_file_name);
// Writes the input preferences' scheme and inversion and the active map
// through the atomic writer; false, the old file kept, when that fails.
bool write_control_scheme_file(const char* path = control_scheme_file_name);

#endif
