// Stand-ins for the control panels that lights and platforms update.
#ifndef CORVANE_PENDING_DEVICE_SERVICES_H
#define CORVANE_PENDING_DEVICE_SERVICES_H

#include "cstypes.h"

// Panel classes that follow what they control.
enum { _panel_is_light_switch = 4, _panel_is_platform_switch = 5 };

void update_panels_for_target(int16 panel_class, int16 target, bool active);

#endif
