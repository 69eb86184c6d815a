// Stand-ins for the preference records that the world reads; they go when
// the preferences arrive.
#ifndef CORVANE_PENDING_PREFERENCES_SERVICES_H
#define CORVANE_PENDING_PREFERENCES_SERVICES_H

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
