// Films: recording the players' action flags and replaying them.
#ifndef CORVANE_FILMS_H
#define CORVANE_FILMS_H

// Once after every world tick: writes or reads one chunk of flags per player
// when the film queues call for it.
void service_film_queues();
// Empties the eight film queues.
void reset_recording_queues();
// Stops the film being recorded; nothing when none is.
void finish_film();
// Starts the film being recorded over from its header; nothing when none is.
void rewind_film_recording();

#endif
