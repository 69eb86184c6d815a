// The game view on the screen: its messages and its teleport fold.
#ifndef CORVANE_SCREEN_H
#define CORVANE_SCREEN_H

// A message formatted like printf, shown over the view for a while.
void show_screen_message(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The fold of a teleport on the view: arriving, or leaving.
void begin_fold_effect(bool leaving);

// Declared ahead of its module.
// Fills the screen surface black and updates the whole screen.
void blank_screen();

#endif
