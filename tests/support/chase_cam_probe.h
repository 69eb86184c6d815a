// Shows whether something asked the chase camera to place itself afresh.
//
//   chase_cam_probe probe;          // camera on, its spring lagging behind
//   revive_the_viewed_player();
//   EXPECT_TRUE(probe.placed_afresh());
//
// The probe lets the game use the chase camera (its cheat flag, for games of
// several players) and turns it on with no offsets and a damping of 0.5,
// and leaves it 200 units east of the viewed player's camera.  A tick after
// a reset puts it exactly on the player's camera; a tick without one lets
// the spring pull it only part of the way.  The destructor switches the
// camera off and puts the preferences and the cheat flags back.
#ifndef CORVANE_TEST_CHASE_CAM_PROBE_H
#define CORVANE_TEST_CHASE_CAM_PROBE_H

#include "preferences.h"

class chase_cam_probe {
public:
  // flags: the chase camera preference's flags while the probe lasts.
  explicit chase_cam_probe(int16 flags = 0);
  ~chase_cam_probe();
  chase_cam_probe(const chase_cam_probe&) = delete;
  chase_cam_probe& operator=(const chase_cam_probe&) = delete;

  // Runs one camera tick: whether it landed on the viewed player's camera.
  bool placed_afresh();

private:
  chase_cam_data kept;
  uint16 kept_cheat_flags;
};

#endif
