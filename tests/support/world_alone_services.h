// The table of a world without its presentation, in a program of the whole
// engine: every entry does nothing, but for the state the world still keeps
// behind the table (the shapes' animations and the terminals' records),
// taken from the real modules.
#ifndef CORVANE_WORLD_ALONE_SERVICES_H
#define CORVANE_WORLD_ALONE_SERVICES_H

#include "world_services.h"

world_services world_alone_services();

#endif
