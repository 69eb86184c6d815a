// Game states and the interface flow around modal screens.
#ifndef CORVANE_INTERFACE_H
#define CORVANE_INTERFACE_H

// Pauses play for a modal screen, and undoes it.
void pause_game();
void resume_game();

void hide_mouse_cursor();
// Before a modal alert; the cursor stays hidden after it.
void show_mouse_cursor();
// Redraws what the current game state shows.
void refresh_screen_on_activation();

#endif
