// Lists: level choosers, string lists, text boxes and room lists.
#ifndef CORVANE_W_LIST_H
#define CORVANE_W_LIST_H

#include "widget.h"

#endif
