// Text, number and key entry.
#ifndef CORVANE_W_TEXT_ENTRY_H
#define CORVANE_W_TEXT_ENTRY_H

#include "widget.h"

#endif
