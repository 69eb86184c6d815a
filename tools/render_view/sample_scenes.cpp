// Fixed scenes of the sample scenario.  Positions in world units (1024 to a
// grid square of the level sketches in the data builder), angles 512 to the
// turn, yaw 0 looking along +x.
#include "sample_scenes.h"

namespace render_view {

namespace {

scene at(const std::string& directory, int16 level, world_coord3d camera, angle yaw, angle pitch = 0)
{
  scene s;
  s.map_path = directory + "/Map";
  s.shapes_path = directory + "/Shapes";
  s.level = level;
  s.camera = camera;
  s.yaw = yaw;
  s.pitch = angle(pitch & 511);
  return s;
}

} // namespace

std::vector<named_scene> sample_scenes(const std::string& d)
{
  std::vector<named_scene> scenes;
  // Cistern Gate: the hall towards the step, the high ledge and the lift,
  // through see-through lines.
  scenes.push_back({"corridor", at(d, 0, {512, 1024, 600}, 0)});
  named_scene corridor8 = {"corridor_8bit", at(d, 0, {512, 1024, 600}, 0)};
  corridor8.s.depth = 8;
  scenes.push_back(corridor8);
  named_scene corridor16 = {"corridor_16bit", at(d, 0, {512, 1024, 600}, 0)};
  corridor16.s.depth = 16;
  scenes.push_back(corridor16);
  // The hall's west wall and its panels, close up, looking a little down.
  scenes.push_back({"room_walls", at(d, 0, {2560, 2560, 600}, 320, -20)});
  // The pool, from the walkway above it and from under its surface.
  scenes.push_back({"liquid_above", at(d, 0, {2048, 5400, 700}, 128, -40)});
  scenes.push_back({"liquid_below", at(d, 0, {2048, 6500, -450}, 128, 20)});
  // Ember Works: the courtyard's sky, and its monsters fighting.
  scenes.push_back({"sky", at(d, 1, {8700, 2048, 600}, 0, 60)});
  named_scene sprites = {"sprite_room", at(d, 1, {9700, 2048, 600}, 0)};
  sprites.s.ticks = 40;
  scenes.push_back(sprites);
  named_scene infravision = sprites;
  infravision.name = "sprite_room_infravision";
  infravision.s.infravision = true;
  scenes.push_back(infravision);
  // Tidewell Arena from its middle.
  scenes.push_back({"open_area", at(d, 2, {0, 0, 600}, 0)});
  // The hall folding out as a teleport begins, and seen through tunnel vision.
  named_scene fold = {"fold_out", at(d, 0, {512, 1024, 600}, 0)};
  fold.s.effect = 1;
  fold.s.effect_ticks = 5;
  scenes.push_back(fold);
  named_scene tunnel = {"tunnel_vision", at(d, 0, {512, 1024, 600}, 0)};
  tunnel.s.field_of_view = 30;
  scenes.push_back(tunnel);
  return scenes;
}

bool sample_scene(const std::string& scenario_directory, const std::string& name, scene& s)
{
  for (const named_scene& n : sample_scenes(scenario_directory))
    if (n.name == name) {
      s = n.s;
      return true;
    }
  return false;
}

} // namespace render_view
