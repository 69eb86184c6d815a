// The preference records with their defaults, the modifiers the game flow
// forces, and the preferences file that holds them.
#ifndef CORVANE_PREFERENCES_H
#define CORVANE_PREFERENCES_H

#include <cstdio>

#include "ColorParser.h" // rgb_color
#include "cstypes.h"
#include "preference_records.h"

// The game flow forces the standard modifiers for every game but a new
// single-player one.
void force_standard_input_modifiers();
void release_standard_input_modifiers();
bool input_modifier_dont_switch_weapons();
bool input_modifier_dont_auto_recenter();
// Both modifier queries answer false.
bool single_player_film_recording_allowed();

void default_environment_preferences(environment_preferences_data* preferences);
// The defaults of all six records, in the order every reading of the file
// starts with.
void set_preferences_defaults();

// The login name the default player name comes from: the system's answer
// unless a test installs its own. Null or empty when there is none.
extern const char* (*preferences_login_name)();

// Start-up: the built-in button maps, then (on the first call only) the
// preferences file over the defaults, then "./gp2x.conf".
void initialize_preferences();
// Reads the preferences file into the records, over their defaults. Values
// refused by their elements are logged and shown in an alert; each value out
// of its range takes its default. A file that cannot be read through (empty,
// cut short, not a preferences file) is set aside as "<name>.unreadable"
// before any save can replace it, and the player is told on standard error
// and in the log; what it held before the damage stays.
void preferences_load();
// At start-up once the dialogs are up: what the reading had to tell the
// player (a damaged file set aside), in an information alert, once.
void show_preferences_notice();
// Writes the whole file from the records, replacing the old one only when
// every byte got there; false otherwise, with the old file untouched and the
// failure in the log and on standard error.
bool preferences_save();
// Applies the environment record's data files.
void environment_apply();

// The writer's pieces, each printing into the open file.
const char* bool_text(bool value); // "true" or "false"
void write_escaped_char(FILE* file, uint8 c);
void write_terminated_text_attribute(FILE* file, const char* prefix, const char* text, const char* suffix);
void write_prefixed_text_attribute(FILE* file, const char* prefix, const unsigned char* text, const char* suffix);
// "<color red=... green=... blue=.../>" between prefix and suffix, each
// channel as a fraction of 65535.
void write_color_element(FILE* file, const rgb_color& color, const char* prefix, const char* suffix);

#endif
