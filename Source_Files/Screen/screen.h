// The video mode, the frame composition and the messages shown over the
// game view.
#ifndef CORVANE_SCREEN_H
#define CORVANE_SCREEN_H

// Shows a message, formatted as printf does, over the game view for a while.
void show_screen_message(const char* format, ...) __attribute__((format(printf, 1, 2)));

#endif
