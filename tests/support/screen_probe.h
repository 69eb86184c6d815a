// What the screen was left showing, for tests of its callers: the message
// lines, and the view record's field of view and view effect against marks
// that no call sets.
#ifndef CORVANE_TESTS_SCREEN_PROBE_H
#define CORVANE_TESTS_SCREEN_PROBE_H

#include <string>
#include <vector>

#include "cstypes.h"

// The lines still shown, oldest first.
std::vector<std::string> shown_screen_messages();
// Empties the lines and marks the field of view, its target and the effect.
void reset_screen_probe();
// The field of view was set again since the marks.
bool screen_fov_restored();
// The target field of view set since the marks; SCREEN_PROBE_FOV when none
// was.
const float SCREEN_PROBE_FOV = 1.0f;
float screen_fov_target();
// The view effect begun since the marks; none (-1) when none was.
int16 screen_view_effect();

#endif
