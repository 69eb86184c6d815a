// Select buttons, pop-ups and the file chooser.
#ifndef CORVANE_W_SELECT_BUTTON_H
#define CORVANE_W_SELECT_BUTTON_H

#include "widget.h"

#endif
