// Fuzz target: a theme's picture.  The input is written as a BMP file that
// a theme names for two of its images, one scaled and one tiled; the theme
// is loaded, and every picture that loads is stretched as dialogs and
// buttons stretch them.
#include <SDL.h>

#include <cstdint>
#include <string>

#include "FileHandler.h"
#include "configuration_tree.h"
#include "fuzz_support.h"
#include "sdl_dialogs.h"

namespace {

std::string theme_directory()
{
  static std::string directory;
  if (directory.empty()) {
    setup_configuration_tree();
    const std::string zml = fuzz::scratch_file("theme.zml");
    const std::string text = "<solenari><theme><frame><image index=\"0\" file=\"picture.bmp\" scale=\"true\"/>"
                             "<image index=\"1\" file=\"picture.bmp\"/></frame></theme></solenari>";
    fuzz::write_scratch_file(zml, reinterpret_cast<const uint8_t*>(text.data()), text.size());
    directory = zml.substr(0, zml.rfind('/'));
  }
  return directory;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  fuzz::prepare_process();
  FileSpecifier directory(theme_directory());
  fuzz::write_scratch_file(fuzz::scratch_file("picture.bmp"), data, size);
  load_theme(directory);
  for (int image = 0; image < 2; ++image) {
    // Without initialize_dialogs a picture that did not load gives none.
    SDL_Surface* own = get_dialog_image(image, 0, 0);
    if (!own)
      continue;
    if (own->w < 1 || own->h < 1)
      fuzz::fail("a theme picture of %dx%d", own->w, own->h);
    for (SDL_Surface* made : {get_dialog_image(image, 7, 0), get_dialog_image(image, 0, 3),
                              get_dialog_image(image, -4, 9)}) {
      if (!made)
        fuzz::fail("a stretched theme picture could not be made");
      SDL_FreeSurface(made);
    }
  }
  unload_theme();
  return 0;
}
