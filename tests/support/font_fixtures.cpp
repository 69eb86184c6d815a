#include "font_fixtures.h"

#include <stdexcept>

#include "fonts_writer.h"
#include "sdl_fonts.h"

namespace fontfx {

fonts_directory::fonts_directory() { open(scenario::sample_font_resources()); }

fonts_directory::fonts_directory(const std::vector<scenario::resource_plan>& resources) { open(resources); }

void fonts_directory::open(const std::vector<scenario::resource_plan>& resources)
{
  std::string error;
  if (!scenario::write_resource_file(dir.file("Fonts"), resources, error))
    throw std::runtime_error("cannot write the fonts file: " + error);
  // Only this directory's fonts are opened; the search path is left as it was.
  const std::vector<FileSpecifier> kept_path = data_search_path;
  data_search_path = {FileSpecifier(dir.path())};
  open_fonts_file();
  data_search_path = kept_path;
}

} // namespace fontfx
