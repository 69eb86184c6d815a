// A damage description: its type, flags, base amount, random addition and
// scale; kept in world records and definitions and changed by the shared
// "damage" element.
#ifndef CORVANE_DAMAGE_DEFINITION_H
#define CORVANE_DAMAGE_DEFINITION_H

#include <cstddef>

#include "cstypes.h"

const size_t SIZEOF_damage_definition = 12;

struct damage_definition {
  int16 type;
  int16 flags;
  int16 base;
  int16 random;
  _fixed scale;
};

#endif
