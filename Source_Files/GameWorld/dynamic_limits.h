// The eight numbers that bound the world's object-kind arrays and some
// working sets.  ZML element "dynamic_limits" may change them.
#ifndef CORVANE_DYNAMIC_LIMITS_H
#define CORVANE_DYNAMIC_LIMITS_H

#include "csalerts.h"
#include "cstypes.h"

class XML_ElementParser;

enum {
  _dynamic_limit_objects,
  _dynamic_limit_monsters,
  _dynamic_limit_paths,
  _dynamic_limit_projectiles,
  _dynamic_limit_effects,
  _dynamic_limit_rendered,
  _dynamic_limit_local_collision,
  _dynamic_limit_global_collision,
  NUMBER_OF_DYNAMIC_LIMITS
};

// The values in force, read through dynamic_limit_value (inline: the world
// reads them in its per-slot loops).
extern uint16 dynamic_limits_in_force[NUMBER_OF_DYNAMIC_LIMITS];

// The limit in force: the arrays are sized by exactly these values.
inline uint16 dynamic_limit_value(size_t which)
{
  vassert(which < NUMBER_OF_DYNAMIC_LIMITS);
  return dynamic_limits_in_force[which];
}

// The values ZML may give a limit, inclusive.  A game needs a body for each
// of up to eight players, a monster of two objects (legs and torso); the
// other limits need one for their rules to act at all.
uint16 minimum_dynamic_limit_value(size_t which);
const uint16 MAXIMUM_DYNAMIC_LIMIT_VALUE = 32767;

// Asks for new values (as the configuration does).  With no record in use
// they take effect at once and the arrays are resized; while records live
// (a level is loaded) they are kept aside until the next level's reset.
void request_dynamic_limits(const uint16 values[NUMBER_OF_DYNAMIC_LIMITS]);
// The values last asked for (equal to the ones in force unless pending).
uint16 requested_dynamic_limit_value(size_t which);
bool dynamic_limits_pending();
// Applies values kept aside; called when a level's records are reset.
void apply_pending_dynamic_limits();

XML_ElementParser* dynamic_limits_parser_tree();

#endif
