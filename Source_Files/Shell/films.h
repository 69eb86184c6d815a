// Films: recording the action flags of a game and replaying them.
#ifndef CORVANE_FILMS_H
#define CORVANE_FILMS_H

// Empties the eight recording queues.
void reset_recording_queues();

#endif
