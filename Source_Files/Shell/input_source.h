#ifndef CORVANE_INPUT_SOURCE_H
#define CORVANE_INPUT_SOURCE_H

#include "cstypes.h"

// Declared ahead of its module.
#include <SDL.h>
SDLMod input_mod_state();

#endif
