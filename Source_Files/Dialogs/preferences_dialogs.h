// The preference dialogs. Each takes the dialog that opened it (the main
// dialog ignores its argument) and stores its values only on ACCEPT.
#ifndef CORVANE_PREFERENCES_DIALOGS_H
#define CORVANE_PREFERENCES_DIALOGS_H

#include "cstypes.h"

// The main "PREFERENCES" dialog.
void preferences_dialog(void* arg);

void player_dialog(void* parent);
void graphics_dialog(void* parent);
// The software rendering options, for the graphics dialog's choice of
// rendering system.
void rendering_options_dialog_demux(void* graphics_dialog);
void sound_dialog(void* parent);
void controls_dialog(void* parent);
void keyboard_dialog(void* controls_dialog);
void environment_dialog(void* parent);

// The mouse sensitivity slider: 1000 positions over ln(sensitivity) from -3
// to 3; a field of 0 or below counts as 1.0.
const int SENSITIVITY_SLIDER_POSITIONS = 1000;
int sensitivity_to_slider_position(_fixed sensitivity);
_fixed slider_position_to_sensitivity(int position);

#endif
