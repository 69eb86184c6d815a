// The music player: the level's music and the intro music.
#ifndef CORVANE_MUSIC_H
#define CORVANE_MUSIC_H

// Ends the level music and closes its file.
void stop_and_close_music();

// Declared ahead of its module.
#include "cstypes.h"
void start_intro_music();
void music_idle_proc();
void fade_out_music(int16 duration);
bool music_playing();
void stop_music();
class FileSpecifier;
void set_intro_music_file(FileSpecifier& file);
// Refills the music channel with the file's next block; false at its end.
// Called by the mixer on the audio thread.
bool fill_music_buffer();

#endif
