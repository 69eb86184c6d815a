// Runs a dialog of the sample scenario headless, in one of its themes, and
// writes the dialog's rectangle of the screen as a PNG file:
//   dialog_view --data DIRECTORY --dialog NAME --out FILE.png
//   dialog_view --list
// DIRECTORY is a scenario written by build_scenario; --list prints the
// dialogs' names (tools/dialog_view/dialog_scenes.cpp).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "dialog_scenes.h"
#include "png_image.h"

namespace {

int usage()
{
  std::fprintf(stderr, "usage: dialog_view --data DIRECTORY --dialog NAME --out FILE.png\n"
                       "       dialog_view --list\n");
  return 2;
}

} // namespace

int main(int argc, char** argv)
{
  std::string data, name, out;
  if (argc == 2 && std::string(argv[1]) == "--list") {
    for (const dialog_view::dialog_scene& s : dialog_view::dialog_scenes())
      std::printf("%s\n", s.name.c_str());
    return 0;
  }
  for (int i = 1; i < argc; i += 2) {
    const std::string option = argv[i];
    if (i + 1 >= argc)
      return usage();
    if (option == "--data")
      data = argv[i + 1];
    else if (option == "--dialog")
      name = argv[i + 1];
    else if (option == "--out")
      out = argv[i + 1];
    else
      return usage();
  }
  if (data.empty() || name.empty() || out.empty())
    return usage();

  dialog_view::dialog_scene scene;
  if (!dialog_view::find_dialog_scene(name, scene)) {
    std::fprintf(stderr, "dialog_view: no dialog %s (dialog_view --list names them)\n", name.c_str());
    return 2;
  }
  // Headless unless told otherwise.
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  dialog_view::dialog_screen screen;
  std::string error;
  rgb_image picture;
  if (!screen.open(data, error) || !screen.capture(scene, picture, error)) {
    std::fprintf(stderr, "dialog_view: %s\n", error.c_str());
    return 1;
  }
  if (!write_png(out, picture)) {
    std::fprintf(stderr, "dialog_view: cannot write %s\n", out.c_str());
    return 1;
  }
  return 0;
}
