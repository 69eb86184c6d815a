// The builder's sample fonts, opened for tests from a scratch data directory.
#ifndef CORVANE_TEST_FONT_FIXTURES_H
#define CORVANE_TEST_FONT_FIXTURES_H

#include <string>
#include <vector>

#include "FileHandler.h"
#include "resource_fork_writer.h"
#include "wad_fixtures.h"

namespace fontfx {

// Writes a Fonts file of these resources (the sample fonts when none are
// given) into a scratch directory and opens its fonts, in place of the
// fonts opened before; the files stay open after the directory is gone.
class fonts_directory {
public:
  fonts_directory();
  explicit fonts_directory(const std::vector<scenario::resource_plan>& resources);
  fonts_directory(const fonts_directory&) = delete;
  fonts_directory& operator=(const fonts_directory&) = delete;
  const std::string& path() const { return dir.path(); }

private:
  void open(const std::vector<scenario::resource_plan>& resources);
  wadfx::scratch_dir dir;
};

} // namespace fontfx

#endif
