// The sound manager started as start-up starts it, for tests.
#ifndef CORVANE_TEST_SOUND_FIXTURES_H
#define CORVANE_TEST_SOUND_FIXTURES_H

struct sound_preferences_data;

// Starts the sound manager with these preferences and a sounds file on the
// data path (which the sounds file's stand-in accepts), then pauses the
// audio device so that only the tests run the mixer's callback.
void start_sound_manager(sound_preferences_data& preferences);
// Stops and unloads every sound and closes the device.
void stop_sound_manager();

#endif
