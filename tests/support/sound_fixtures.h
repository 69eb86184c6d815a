// The sound manager started as start-up starts it, for tests.
#ifndef CORVANE_TEST_SOUND_FIXTURES_H
#define CORVANE_TEST_SOUND_FIXTURES_H

#include <vector>

#include "cstypes.h"

struct sound_preferences_data;

// A sounds file of count sounds of four silent samples each.
std::vector<uint8> placeholder_sounds_file(int16 count);
// Starts the sound manager with these preferences and a placeholder sounds
// file of 256 sounds on the data path, then pauses the audio device so that
// only the tests run the mixer's callback.
void start_sound_manager(sound_preferences_data& preferences);
// Stops and unloads every sound and closes the device.
void stop_sound_manager();

// The sound manager started with the default parameters for as long as it
// lives, so that sounds files can be read into its records.
class started_sound_manager {
public:
  started_sound_manager();
  ~started_sound_manager();
  started_sound_manager(const started_sound_manager&) = delete;
  started_sound_manager& operator=(const started_sound_manager&) = delete;
};

#endif
