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

#include <memory>
#include <string>
#include <vector>

#include "png_image.h"
#include "render.h"
#include "shapes.h"
#include "trace_game.h"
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

// A scene's game and world surface, for drawing frame after frame.  One at a
// time: the world is the engine's one world.
class scene_renderer {
public:
  scene_renderer();
  ~scene_renderer();
  scene_renderer(const scene_renderer&) = delete;
  scene_renderer& operator=(const scene_renderer&) = delete;

  // Starts the game, runs its ticks and places the camera; false with the
  // reason when the level, the shapes or the camera is refused.
  bool start(const scene& s, std::string& error);
  // One frame into the world surface (a view effect moves on a tick).
  void draw_frame();
  // Turns the camera on the spot by the angle (512 to the turn).
  void turn(angle by);
  void picture(rgb_image& out) const;
  const bitmap_record& world_surface() const { return surface; }

private:
  std::unique_ptr<trace::scripted_game> game;
  world_view_state view = world_view_state();
  // The engine's view record while this one stands in for it.
  world_view_state* kept_view = nullptr;
  bool view_taken = false;
  bool shapes_read = false;
  bitmap_record surface = bitmap_record();
  std::vector<uint8> pixels;
};

// A pixel's component under the mask, scaled from its bits to eight.
uint8 scaled_component(uint32 pixel, uint32 mask, uint8 shift);

// Starts the scene and draws its frames (one, and one more per effect tick).
bool render_scene(const scene& s, rgb_image& picture, std::string& error);

} // namespace render_view

#endif
