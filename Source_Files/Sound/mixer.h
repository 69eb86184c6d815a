// The software mixer: fifteen channels of raw samples mixed in SDL's audio
// callback.
#ifndef CORVANE_MIXER_H
#define CORVANE_MIXER_H

#include <atomic>

#include "cstypes.h"

// Declared ahead of its module.
enum { NUMBER_OF_MIXER_CHANNELS = 15, RESOURCE_MIXER_CHANNEL = 13 };
const int16 MIXER_FULL_VOLUME = 256;
struct mixer_channel {
  std::atomic<bool> active{false};
  std::atomic<int16> left_volume{MIXER_FULL_VOLUME};
  std::atomic<int16> right_volume{MIXER_FULL_VOLUME};
};
extern mixer_channel mixer_channels[NUMBER_OF_MIXER_CHANNELS];
// Fills a channel from a sound header with `available` bytes from the
// header's start on; false, with the channel inactive, when it cannot play.
bool parse_sound_header(mixer_channel* channel, const uint8* header, int32 available, _fixed pitch);

#endif
