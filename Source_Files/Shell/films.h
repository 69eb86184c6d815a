// Films: recording the action flags of a game and replaying them.
#ifndef CORVANE_FILMS_H
#define CORVANE_FILMS_H

// Empties the eight recording queues.
void reset_recording_queues();
// Stops the film being recorded; nothing when none is.
void finish_film();
// Starts the film being recorded over from its header; nothing when none is.
void rewind_film_recording();

#endif
