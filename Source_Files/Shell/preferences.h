// The preference records, read from and written to the preferences file.
#ifndef CORVANE_PREFERENCES_H
#define CORVANE_PREFERENCES_H

struct graphics_preferences_data {
  bool double_corpse_limit;
};

struct environment_preferences_data {
  bool non_vantro_warning;
};

extern graphics_preferences_data* graphics_prefs;
extern environment_preferences_data* environment_prefs;

#endif
