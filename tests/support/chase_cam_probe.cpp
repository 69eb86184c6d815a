// Whether the chase camera was asked to place itself afresh.
#include "chase_cam_probe.h"

#include "ChaseCam.h"
#include "map.h"
#include "player.h"

// The initializers copy the settings and cheat flags before the body changes them; the destructor
// needs the untouched values.
chase_cam_probe::chase_cam_probe(int16 flags)
    : kept(*get_chase_cam_settings()), kept_cheat_flags(dynamic_world->game_information.cheat_flags)
{
  dynamic_world->game_information.cheat_flags |= _allow_behindview;
  chase_cam_data& settings = *get_chase_cam_settings();
  settings.behind = settings.upward = settings.rightward = 0;
  settings.flags = flags;
  settings.damping = 0.5f;
  settings.spring = 0.0f;
  chase_cam_set_on(true);
  chase_cam_request_reset();
  // This tick uses up the reset requested above while the eye is displaced by 200, so the camera
  // settles there. With the eye put back, a later tick lands on it only after a new reset.
  if (current_player) {
    const world_coord3d eye = current_player->camera_location;
    current_player->camera_location.x = world_distance(eye.x + 200);
    chase_cam_tick();
    current_player->camera_location = eye;
  }
}

chase_cam_probe::~chase_cam_probe()
{
  chase_cam_set_on(false);
  *get_chase_cam_settings() = kept;
  dynamic_world->game_information.cheat_flags = kept_cheat_flags;
}

bool chase_cam_probe::placed_afresh()
{
  // Each call spends a tick, so it answers for resets requested since the tick before.
  if (!current_player)
    return false;
  chase_cam_tick();
  world_coord3d position;
  int16 polygon_index;
  angle yaw, pitch;
  if (!chase_cam_where(position, polygon_index, yaw, pitch))
    return false;
  const world_coord3d& eye = current_player->camera_location;
  return position.x == eye.x && position.y == eye.y && position.z == eye.z;
}
