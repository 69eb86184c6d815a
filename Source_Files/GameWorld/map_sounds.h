// Map sounds: where the listener is, the ambient sounds audible there, how a
// sound source is obstructed, the level's random ambient sounds, and sounds
// played at places of the map.  The sound manager asks the first three;
// nothing here touches the mixer.
#ifndef CORVANE_MAP_SOUNDS_H
#define CORVANE_MAP_SOUNDS_H

#include "cstypes.h"
#include "world.h"

// Flags of a sound-source map object.
const uint16 _sound_source_is_on_platform = 0x0001;
const uint16 _sound_source_hangs_from_ceiling = 0x0002;
const uint16 _sound_source_floats_on_liquid = 0x0010;

// What sound_obstruction_flags answers.
const uint16 _sound_was_obstructed = 0x0001;
const uint16 _sound_was_media_obstructed = 0x0002;
const uint16 _sound_was_media_muffled = 0x0004;

// Full volume of an ambient source.
const int16 MAXIMUM_AMBIENT_SOUND_VOLUME = 256;

// The viewed player's camera while a game is in progress, else null.
world_location3d* sound_listener_location();

// Receives each ambient sound audible at the listener: a null source is heard
// everywhere in the listener's polygon.
typedef void (*ambient_sound_source_callback)(void* data, world_location3d* source, world_location3d* listener,
                                              int16 sound_index, int16 volume);
void enumerate_ambient_sources(void* data, ambient_sound_source_callback callback);

// 0 without a listener or with nothing in the way; else one of the values
// above.
uint16 sound_obstruction_flags(const world_location3d* source);

// Once per world tick: the random sound image of the viewed player's polygon.
void update_random_sound_image();

void play_world_sound(int16 polygon_index, const world_coord3d* point, int16 sound_index);
// At the polygon's centre, on its floor.
void play_polygon_sound(int16 polygon_index, int16 sound_index);
// At the centre of the side's line, in the side's polygon.
void play_side_sound(int16 side_index, int16 sound_index, _fixed pitch);

#endif
