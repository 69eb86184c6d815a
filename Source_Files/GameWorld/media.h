// Liquid records.
#ifndef CORVANE_MEDIA_H
#define CORVANE_MEDIA_H

#include "map.h"

const int NUMBER_OF_MEDIA_TYPES = 5;
const size_t SIZEOF_media_data = 32;

struct media_data {
  int16 type;
  uint16 flags;
  int16 light_index;
  angle current_direction;
  world_distance current_magnitude;
  world_distance low;
  world_distance high;
  world_distance origin_x;
  world_distance origin_y;
  world_distance height;
  _fixed minimum_light_intensity;
  shape_ref texture;
  int16 transfer_mode;
};

// Sized per level.
extern world_array<media_data> medias;

#endif
