// Mac 'snd ' resources, which pictures carry: the sound header their buffer
// command points at.
#ifndef CORVANE_SOUND_RESOURCE_H
#define CORVANE_SOUND_RESOURCE_H

#include "cstypes.h"

// Where the last buffer command of a 'snd ' resource of length bytes puts
// its sound header (from the resource's start), or -1 when it has none that
// lies inside the resource or its format is unknown.
int32 sound_resource_header_offset(const uint8* data, int32 length);

#endif
