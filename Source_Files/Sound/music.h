// The music player: the level's music and the intro music.
#ifndef CORVANE_MUSIC_H
#define CORVANE_MUSIC_H

// Ends the level music and closes its file.
void stop_and_close_music();

#endif
