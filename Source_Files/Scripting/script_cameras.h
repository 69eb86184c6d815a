// The level script's cameras and camera paths: fixed cameras and paths built
// by instructions, and a camera gliding along a path, one step per world
// tick, so that the script's progress (a Wait_For_Path) is the same however
// many frames are drawn, or none.
#ifndef CORVANE_SCRIPT_CAMERAS_H
#define CORVANE_SCRIPT_CAMERAS_H

#include "cstypes.h"

struct scripted_view;

// The most cameras (camera 0, the view at the set-up, included), paths, and
// points of one path a script may have.
const int16 MAXIMUM_SCRIPT_CAMERAS = 256;
const int16 MAXIMUM_SCRIPT_PATHS = 64;
const int16 MAXIMUM_PATH_POINTS = 256;

// Asked by each drawn frame, before the chase camera: true when a script
// camera shows the world; the view is then where it stood at the last tick,
// and the weapons in hand are not shown.  False gives the view back to the
// player.  It changes nothing: a frame drawn more or less often sees the same
// glide.
bool advance_script_camera(scripted_view& view);

// By the script's tick, after its instructions: the selected camera's view
// taken, and a camera on a path moved one step along it (or off it at its
// end).
void step_script_camera();
// At level entry, once the load and init procedures ran: a fixed camera they
// chose shows from the first frame (a path shows from its first step).
void show_script_camera_at_entry();

// Whether a script camera showed at the last tick.
bool script_camera_active();
// The camera the script selected, 0 for the player's view.
int16 selected_script_camera();

#endif
