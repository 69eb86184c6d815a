// Stand-ins for the control panels.
#include "devices.h"

// Stands in for the switches following the light or platform they control.
void update_panels_for_target(int16, int16, bool) {}
