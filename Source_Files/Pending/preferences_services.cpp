// Stand-ins for the preference records.
#include "preferences_services.h"

namespace {
graphics_preferences_data graphics_record = {false};
}

// Stands in for the graphics preferences as read from the preferences file.
graphics_preferences_data* graphics_prefs = &graphics_record;
