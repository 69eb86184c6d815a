// The texts the program carries built in, as installed into the string sets.
#ifndef CORVANE_BUILTIN_STRINGS_H
#define CORVANE_BUILTIN_STRINGS_H

#include "cstypes.h"

struct builtin_string {
  int16 index;
  const char* text; // Mac Roman
};

// The built-in text of (set, index) whatever the store now holds there;
// null when that entry is not built in.
const char* get_builtin_string(int16 set_id, int16 index);
bool is_builtin_string_set(int16 set_id);

#endif
