// The player's key bindings, as the action-flags builder reads them.
#ifndef CORVANE_KEY_SETS_H
#define CORVANE_KEY_SETS_H

#include "cstypes.h"
#include "preferences.h"

struct key_binding {
  int32 offset; // SDL key code; outside the key-state array it is bound to nothing
  uint32 action_flag;
};

// The NUMBER_OF_KEYS bindings last installed.
const key_binding* current_key_bindings();

#endif
