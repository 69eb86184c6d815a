// The golden pictures of tests/golden: a picture compared pixel for pixel
// with the committed one, or written in its place when CORVANE_REGENERATE_GOLDEN
// is set (tools/regenerate-golden.sh).
#ifndef CORVANE_TESTS_GOLDEN_PICTURES_H
#define CORVANE_TESTS_GOLDEN_PICTURES_H

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "png_image.h"
#include "scenario_writer.h"
#include "wad_fixtures.h"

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

// A suite over the sample scenario, written once for the suite, with a
// Screen opened on it for each test (its open(directory, error)).
template <class Screen>
class SampleScenarioScreen : public testing::Test {
protected:
  static void SetUpTestSuite()
  {
    scratch.reset(new wadfx::scratch_dir);
    written = scenario::write_sample_scenario(scratch->path(), write_error);
  }
  static void TearDownTestSuite() { scratch.reset(); }
  void SetUp() override
  {
    ASSERT_TRUE(written) << write_error;
    std::string error;
    ASSERT_TRUE(screen.open(scratch->path(), error)) << error;
  }

  Screen screen;
  inline static std::unique_ptr<wadfx::scratch_dir> scratch;
  inline static bool written = false;
  inline static std::string write_error;
};

} // namespace golden

#endif
