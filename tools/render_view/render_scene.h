// A scene of a level drawn by the renderer: a map file's level and a shapes
// file, a camera placed by hand, the world surface at a depth, turned into
// an RGB picture.
//
//   render_view::scene s;
//   s.map_path = "data/Map";
//   s.shapes_path = "data/Shapes";
//   s.camera = {2048, 1024, 512};
//   rgb_image picture;
//   if (!render_view::render_scene(s, picture, error)) ...
#ifndef CORVANE_RENDER_SCENE_H
#define CORVANE_RENDER_SCENE_H

#include <string>

#include "png_image.h"
#include "world.h"

namespace render_view {

struct scene {
  std::string map_path;
  std::string shapes_path;
  int16 level = 0;
  int16 ticks = 0;          // world ticks run before the frame (monsters wake, lights and liquids move)
  world_coord3d camera = {0, 0, 0};
  int16 polygon = -1;       // -1: the polygon that holds the camera
  angle yaw = 0, pitch = 0; // 512 to the turn
  int16 width = 320, height = 160;
  int16 depth = 32;         // bits per pixel of the world surface: 8, 16 or 32
  float field_of_view = 80; // degrees
  int16 effect = -1;        // a view effect begun before the frame
  int16 effect_ticks = 0;   // frames of one tick each drawn after it began
  bool infravision = false;
  bool weapons_in_hand = false;
};

// Draws the scene; false with the reason when the level, the shapes or the
// camera is refused.
bool render_scene(const scene& s, rgb_image& picture, std::string& error);

} // namespace render_view

#endif
