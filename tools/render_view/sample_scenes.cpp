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
  // Cistern Gate: the hall towards the step and the high ledge.
  scenes.push_back({"corridor", at(d, 0, {512, 1024, 600}, 0)});
  // The pool, from the walkway above it and from under its surface.
  scenes.push_back({"liquid_above", at(d, 0, {2048, 5400, 700}, 128, -40)});
  scenes.push_back({"liquid_below", at(d, 0, {2048, 7500, -900}, 128)});
  // Ember Works: the courtyard's sky.
  scenes.push_back({"sky", at(d, 1, {10240, 2048, 600}, 0, 60)});
  // Ember Works' foundry, its monsters awake.
  named_scene sprites = {"sprite_room", at(d, 1, {2048, 2048, 600}, 0)};
  sprites.s.ticks = 30;
  scenes.push_back(sprites);
  // Tidewell Arena from its middle.
  scenes.push_back({"open_area", at(d, 2, {0, 0, 600}, 0)});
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
