// The gather and join dialogs.
#ifndef CORVANE_NETWORK_DIALOGS_H
#define CORVANE_NETWORK_DIALOGS_H

#include "cstypes.h"

// Declared ahead of its module.
// A joiner as the gather dialog sees it; the name is length-prefixed.
struct prospective_joiner_info {
  int16 stream_id;
  unsigned char name[32];
  int16 color;
  int16 team;
  bool gathering;
};

#endif
