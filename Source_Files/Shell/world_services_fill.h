// The world's services as the real game flow, renderer, screen and sound
// give them.
#ifndef CORVANE_WORLD_SERVICES_FILL_H
#define CORVANE_WORLD_SERVICES_FILL_H

struct world_services;

const world_services& presentation_world_services();
// Puts that table in place; the shell does it before main runs.
void install_presentation_world_services();

#endif
