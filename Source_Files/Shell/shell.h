// Start-up and the exit handler.
#ifndef CORVANE_SHELL_H
#define CORVANE_SHELL_H

#include <cstddef>

// Brings every subsystem up in its fixed order; returns only when every step
// succeeded (a failed step ends the program with status 1).
void initialize_application();
// The exit handler: runs once, gives the device back to its menu program.
void shutdown_application();

// A block from malloc; when memory runs out, stops every sound and releases
// the loaded sounds, then the loaded shapes, retrying after each; nullptr
// when even that fails.
void* allocate_with_purge(size_t size);

#endif
