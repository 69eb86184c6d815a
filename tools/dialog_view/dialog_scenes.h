// Pictures of dialogs: a dialog run on SDL's display (the dummy one in
// tests) in a theme of the sample scenario, taken from the screen at a pass
// of its loop as the player sees it, and the dialog closed again.  The
// steps of a scene run at the passes before the picture (pressing the
// buttons that open a dialog from another, say); the picture is taken at
// the next pass, and every dialog still open is then cancelled.  Nothing
// reads the wall clock: the machine clock counts a millisecond a read.
//
//   dialog_view::dialog_screen screen;
//   if (!screen.open("data", error)) ...
//   for (const dialog_view::dialog_scene& s : dialog_view::dialog_scenes())
//     screen.capture(s, picture, error);
#ifndef CORVANE_DIALOG_SCENES_H
#define CORVANE_DIALOG_SCENES_H

#include <functional>
#include <string>
#include <vector>

#include "png_image.h"

class dialog;

namespace dialog_view {

struct dialog_scene {
  std::string name;
  std::string theme;                               // a directory of the scenario's "Themes"
  std::function<void()> run;                       // builds and runs the first dialog
  std::vector<std::function<void(dialog&)>> steps; // one a pass, before the picture
};

// The dialogs the golden pictures keep, each in both themes, by name.
std::vector<dialog_scene> dialog_scenes();
// The scene of that name; false when there is none.
bool find_dialog_scene(const std::string& name, dialog_scene& scene);

// SDL's display at 640x480 and 16 bits, the scenario's fonts and the
// dialogs set up on a scenario directory. One at a time: the dialogs share
// the one screen and dialog surface.
class dialog_screen {
public:
  dialog_screen();
  ~dialog_screen();
  dialog_screen(const dialog_screen&) = delete;
  dialog_screen& operator=(const dialog_screen&) = delete;

  // False with the reason when the display or the scenario's files do not
  // open.
  bool open(const std::string& scenario_directory, std::string& error);
  // Runs the scene and takes the top dialog's rectangle of the screen.
  bool capture(const dialog_scene& s, rgb_image& picture, std::string& error);

private:
  std::string directory;
  std::string preferences_folder; // where the preference dialogs save
  bool video_started = false;
};

} // namespace dialog_view

#endif
