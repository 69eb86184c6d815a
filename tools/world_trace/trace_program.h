// What a scripted game takes from the program it runs in.  A program that
// links the whole engine takes tools/world_trace/shown (the world's events
// heard where the shell hears them, the game flow's state, the renderer's
// shapes file and collections); a program of the world alone takes
// tools/world_trace/alone (all of it through the world's table of services;
// no shapes file).  Each program links exactly one of the two.
#ifndef CORVANE_TRACE_PROGRAM_H
#define CORVANE_TRACE_PROGRAM_H

#include <string>

#include "cstypes.h"

namespace trace {
namespace program {

// From now until stop_hearing_world_events, the world's script hooks and
// game flow requests are told to world_events' heard_* functions and then
// passed on to whatever took them before.
void hear_world_events();
void stop_hearing_world_events();

// Puts a single-player game in progress in the game flow, unless a game or
// a demo runs already; true when it did, with the state it replaced.
bool enter_game_in_progress(int16& kept_state, int16& kept_user);
void put_back_game_state(int16 state, int16 user);

// Opens a shapes file whose collections the levels load; false when it
// cannot be read, or when the program reads none.
bool read_shapes_file(const std::string& path);
// Unloads every collection and closes the shapes file.
void forget_shapes_file();

} // namespace program
} // namespace trace

#endif
