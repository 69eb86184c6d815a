// Stand-ins for the preference records.
#include "preferences_services.h"

namespace {
graphics_preferences_data graphics_record = {false};
}

// Stands in for the graphics preferences as read from the preferences file.
graphics_preferences_data* graphics_prefs = &graphics_record;

namespace {
environment_preferences_data environment_record = {true};
}

// Stands in for the environment preferences as read from the preferences file.
environment_preferences_data* environment_prefs = &environment_record;
