// The crosshair over the 3-D view, switched by the in-game key.
#ifndef CORVANE_CROSSHAIRS_H
#define CORVANE_CROSSHAIRS_H

struct SDL_Surface;

bool crosshair_is_on();
void crosshair_set_on(bool on);
// Draws the four arms around the surface's centre in the player's crosshair
// colour; false (nothing drawn) while it is off.
bool draw_crosshair(SDL_Surface* surface);

#endif
