// Stand-ins for the sound manager calls that the world makes; they go when
// the sound subsystem arrives.  The stand-in keeps a record of what was
// asked so that tests can see it.
#ifndef CORVANE_PENDING_SOUND_SERVICES_H
#define CORVANE_PENDING_SOUND_SERVICES_H

#include <vector>

#include "world.h"

// Where a sound comes from.
struct world_location3d {
  world_coord3d point;
  int16 polygon_index;
};

// Stands in for the sound manager's play_sound (source null: heard as local).
void play_sound(int16 sound_index, const world_location3d* source, int16 identifier, _fixed pitch);
// Stands in for letting an object's sounds play on without following it.
void detach_sounds_from_object(int16 identifier);

// What the stand-in was asked, in order.
struct pending_sound_call {
  enum kind_type { played, detached } kind;
  int16 sound_index; // NONE for a detach
  bool has_source;
  world_location3d source;
  int16 identifier;
  _fixed pitch;
};
const std::vector<pending_sound_call>& pending_sound_calls();
void clear_pending_sound_calls();

// Stands in for refreshing the ambient sound channels.
void update_ambient_sounds();

#endif
