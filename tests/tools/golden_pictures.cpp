/*
 * Passes or fails a picture against its committed PNG: matches_golden either overwrites that file
 * or reads it back and compares size, then pixels, calling difference only to word the failure.
 */
#include "golden_pictures.h"

#include <cstdlib>

namespace golden {

bool regenerating()
{
  const char* regenerate = std::getenv("CORVANE_REGENERATE_GOLDEN");
  // A variable set to an empty string counts as unset, so the pictures are still compared.
  return regenerate && *regenerate;
}

std::string picture_path(const std::string& folder, const std::string& name)
{
  return std::string(CORVANE_SOURCE_DIR) + "/tests/golden/" + folder + "/" + name + ".png";
}

std::string difference(const rgb_image& ours, const rgb_image& golden)
{
  size_t count = 0, first = 0;
  // Three bytes make a pixel, and golden is indexed by the length of ours, so both must have the
  // same size.
  for (size_t i = 0; i < ours.pixels.size(); i += 3)
    if (ours.pixels[i] != golden.pixels[i] || ours.pixels[i + 1] != golden.pixels[i + 1] ||
        ours.pixels[i + 2] != golden.pixels[i + 2]) {
      if (count++ == 0)
        first = i / 3;
    }
  // With a width of 640, first = 1290 gives (10, 2).
  return std::to_string(count) + " pixels differ, the first at (" + std::to_string(first % size_t(ours.width)) + ", " +
         std::to_string(first / size_t(ours.width)) + ")";
}

::testing::AssertionResult matches_golden(const std::string& folder, const std::string& name,
                                          const rgb_image& picture)
{
  const std::string path = picture_path(folder, name);
  if (regenerating()) {
    // Nothing is read or compared on this path, so success means only that the file was written.
    if (!write_png(path, picture))
      return ::testing::AssertionFailure() << "cannot write " << path;
    return ::testing::AssertionSuccess();
  }
  rgb_image committed;
  std::string reason;
  if (!read_png(path, committed, reason))
    return ::testing::AssertionFailure() << path << ": " << reason << ": run tools/regenerate-golden.sh";
  // This must come before the pixel comparison, because difference relies on equal sizes.
  if (committed.width != picture.width || committed.height != picture.height)
    return ::testing::AssertionFailure() << "the picture is " << picture.width << "x" << picture.height << ", "
                                         << path << " " << committed.width << "x" << committed.height;
  if (committed.pixels != picture.pixels)
    return ::testing::AssertionFailure() << "the picture differs from tests/golden/" << folder << "/" << name
                                         << ".png: " << difference(picture, committed);
  return ::testing::AssertionSuccess();
}

} // namespace golden
