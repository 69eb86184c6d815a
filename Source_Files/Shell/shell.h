// Start-up and the exit handler.
#ifndef CORVANE_SHELL_H
#define CORVANE_SHELL_H

// Brings every subsystem up in its fixed order; returns only when every step
// succeeded (a failed step ends the program with status 1).
void initialize_application();
// The exit handler: runs once, gives the device back to its menu program.
void shutdown_application();

#endif
