// What the sound manager's files share: a sound's variables, stereo pan and
// the tables ZML may change.
#ifndef CORVANE_SOUND_MANAGER_PRIVATE_H
#define CORVANE_SOUND_MANAGER_PRIVATE_H

#include "cstypes.h"
#include "world.h"

const int16 NUMBER_OF_SOUND_BEHAVIORS = 3;
const int16 NUMBER_OF_AMBIENT_SOUND_DEFINITIONS = 28;
const int16 NUMBER_OF_RANDOM_SOUND_DEFINITIONS = 5;

struct sound_variables {
  int16 volume; // 256 full
  int16 left_volume, right_volume;
  int16 behavior;
};

// The sound index of each ambient type and each random-sound type.
extern int16 ambient_sound_definitions[NUMBER_OF_AMBIENT_SOUND_DEFINITIONS];
extern int16 random_sound_definitions[NUMBER_OF_RANDOM_SOUND_DEFINITIONS];

// Left and right for a sound at a (512 to a turn, 256 straight ahead): equal
// in mono, panned in stereo.
void angle_and_volume_to_stereo(angle a, int16 volume, sound_variables& variables);

#endif
