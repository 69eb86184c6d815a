// Whole game screens of the sample scenario: a game played on SDL's display
// (the dummy one in tests), each frame composed by render_screen at the
// handheld's view size with the HUD, and the 640x480 video surface turned
// into an RGB picture as the display shows it (through its gamma ramps,
// which fades change at 16 bits).  Nothing reads the wall clock: the world
// runs by scripted ticks, and the shell's and the machine's clocks are
// counters that move a millisecond a read and a tick's worth a tick.
//
//   render_view::composed_screen screen;
//   if (!screen.open("data", error)) ...
//   for (const render_view::composed_scene& s : render_view::composed_scenes())
//     screen.compose(s, picture, error);
#ifndef CORVANE_COMPOSED_SCENES_H
#define CORVANE_COMPOSED_SCENES_H

#include <memory>
#include <string>
#include <vector>

#include "csmisc.h"
#include "png_image.h"
#include "trace_game.h"

namespace render_view {

enum class composed_view {
  hud,           // the world and the HUD with the weapon readied
  overhead_map,  // the game map in place of the world
  terminal,      // the player reading a terminal of the level
  motion_sensor, // the HUD's sensor with creatures near the player
  fade,          // a fade of the world's colours begun before the ticks
  chapter,       // the level's chapter picture, shown as a game begins
};

// Ticks of the world run with the local player's action flags.
struct tick_run {
  int16 ticks;
  uint32 flags;
};

struct composed_scene {
  std::string name;
  composed_view view = composed_view::hud;
  int16 level = 1;
  int16 weapon = -1;            // the weapon readied; -1 the one the player starts with
  std::vector<tick_run> runs;   // the ticks played, in order, before the frame
  int16 terminal = 0;           // the terminal read
  int16 terminal_presses = 0;   // its next-page key pressed this many times
  int16 fade_type = -1;         // the fade begun
};

// The frames the golden pictures keep, by name.
std::vector<composed_scene> composed_scenes();

// SDL's display, the screen, the fonts, the images file and the shapes
// opened on a scenario directory, and a game started afresh for each frame.
// One at a time: the screen and the world are the engine's one screen and
// world.
class composed_screen {
public:
  composed_screen();
  ~composed_screen();
  composed_screen(const composed_screen&) = delete;
  composed_screen& operator=(const composed_screen&) = delete;

  // False with the reason when the display or the scenario's files do not
  // open.
  bool open(const std::string& scenario_directory, std::string& error);
  // Plays the scene's game up to its frame and composes the frame.
  bool compose(const composed_scene& s, rgb_image& frame, std::string& error);

private:
  std::string directory;
  std::unique_ptr<trace::scripted_game> game;
  std::unique_ptr<machine_clock> clock;
  machine_clock* kept_clock = nullptr;
  bool video_started = false;
  bool shapes_read = false;
  bool fonts_opened = false;
};

// The video surface as red, green and blue bytes, through the display's
// gamma ramps above 8 bits and its palette at 8.
void video_surface_picture(rgb_image& out);

} // namespace render_view

#endif
