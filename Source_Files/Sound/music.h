// The music player: the intro music and the level's songs, streamed from
// AIFF or WAVE files on the music channel of the mixer.
#ifndef CORVANE_MUSIC_H
#define CORVANE_MUSIC_H

#include "cstypes.h"

class FileSpecifier;

// At start-up: remembers the intro music and opens it.
void set_intro_music_file(FileSpecifier& file);
// Plays the intro music from its beginning, looping while nothing ends it.
void play_intro_music();
// Opens the level playlist's first song; it starts at the next idle step.
void start_level_music();
// Once per idle step: starts pending music, loops the intro, moves on to
// the next level song, steps a fade.
void music_idle();
// While music plays: stops its looping and fades it out over milliseconds.
void fade_out_music(int16 duration);
// Whether the music channel plays.
bool music_is_playing();
// Silences the music channel and ends any fade.
void stop_music();
// Ends the level music and closes its file.
void stop_and_close_music();
// The mixer's refill of the music channel, on the audio thread: false when
// the file has nothing left.
bool fill_music_buffer();

#endif
