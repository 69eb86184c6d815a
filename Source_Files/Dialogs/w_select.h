// Selectors, toggles and the slider.
#ifndef CORVANE_W_SELECT_H
#define CORVANE_W_SELECT_H

#include "widget.h"

#endif
