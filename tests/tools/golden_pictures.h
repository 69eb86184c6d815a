// The golden pictures of tests/golden: a picture compared pixel for pixel
// with the committed one, or written in its place when CORVANE_REGENERATE_GOLDEN
// is set (tools/regenerate-golden.sh).
#ifndef CORVANE_TESTS_GOLDEN_PICTURES_H
#define CORVANE_TESTS_GOLDEN_PICTURES_H

#include <gtest/gtest.h>

#include <string>

#include "png_image.h"

namespace golden {

// Whether the pictures are to be written rather than compared.
bool regenerating();
// tests/golden/<folder>/<name>.png of the source tree.
std::string picture_path(const std::string& folder, const std::string& name);
// Where two pictures of one size first differ, and how many pixels do.
std::string difference(const rgb_image& ours, const rgb_image& golden);
// The picture matches tests/golden/<folder>/<name>.png, or is written there.
::testing::AssertionResult matches_golden(const std::string& folder, const std::string& name,
                                          const rgb_image& picture);

} // namespace golden

#endif
