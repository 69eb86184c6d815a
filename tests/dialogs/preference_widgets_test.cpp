// The preference widgets: the sensitivity mapping, the chooser's rows and
// candidates, key fields without duplicates, the linked sound toggles.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "fork_fixtures.h"
#include "preference_widgets.h"
#include "preferences_dialogs.h"

namespace {

// Slider positions are checked against fixed-point sensitivities in both directions, with
// tolerances where the exponential is rounded. The chooser tests then turn file lists into rows
// and search data directories for themes. The search test replaces the global data_search_path for
// a single call, working in a scratch folder of its own.
TEST(SensitivityMapping, PositionsAndFieldsFollowTheLogarithm)
{
  const struct {
    _fixed field;
    int position;
  } to_position[] = {
      {65536, 500},  // 1.0
      {0, 500},      // not positive counts as 1.0
      {-5, 500},
      {70000, 510},  // (ln 1.068 + 3) * 166.67 = 510.98
      {131072, 615}, // ln 2 = 0.693
      {3264, 0},     // about e^-3
  };
  for (const auto& c : to_position)
    EXPECT_EQ(c.position, sensitivity_to_slider_position(c.field)) << c.field;

  EXPECT_EQ(65536, slider_position_to_sensitivity(500));
  // 615 / 1000 * 6 - 3 = 0.69, and e^0.69 is about 1.99, hence the tolerance around 131072.
  const _fixed doubled = slider_position_to_sensitivity(615);
  EXPECT_NEAR(131072, doubled, 1500) << "about twice 1.0";
  EXPECT_NEAR(0.0498 * 65536, slider_position_to_sensitivity(0), 2);
  EXPECT_NEAR(19.97 * 65536, slider_position_to_sensitivity(999), 0.01 * 65536);
}

std::vector<std::string> row_texts(const std::vector<env_item>& rows)
{
  std::vector<std::string> texts;
  // Indented rows get two leading spaces and rows that cannot be selected a trailing slash, so one
  // string shows all three properties.
  for (const env_item& r : rows)
    texts.push_back(std::string(r.indent ? "  " : "") + r.name + (r.selectable ? "" : "/"));
  return texts;
}

TEST(EnvironmentChooserRows, EachNewDirectoryGetsAHeadingAboveItsFiles)
{
  // The first directory returns after the second and gets a heading again, since files keep their
  // given order and are not grouped.
  const std::vector<FileSpecifier> candidates = {FileSpecifier("one/Maps/Alpha"), FileSpecifier("one/Maps/Beta"),
                                                 FileSpecifier("two//Maps/Gamma"), FileSpecifier("one/Maps/Delta")};
  const std::vector<env_item> rows = build_env_items(candidates);
  const std::vector<std::string> expected = {"Maps/", "  Alpha", "  Beta", "Maps/", "  Gamma", "Maps/", "  Delta"};
  EXPECT_EQ(expected, row_texts(rows));
  EXPECT_EQ("two/Maps", rows[3].file.get_path_string()) << "headings are canonical";
  EXPECT_EQ(candidates[1], rows[2].file);
  EXPECT_TRUE(build_env_items({}).empty());
}

TEST(EnvironmentChooserRows, LongLeafNamesAreCutAndStayTerminated)
{
  const std::string leaf(300, 'm');
  env_item row(FileSpecifier("dir/" + leaf), 1, true);
  // One place in the name is kept for the terminator.
  EXPECT_EQ(std::string(PREFERENCES_PATH_LENGTH - 1, 'm'), std::string(row.name));
}

TEST(EnvironmentChooserCandidates, ThemesBeneathThemesAndEachDataDirectoryOnce)
{
  ScratchFolder data;
  // Bare has no theme.zml, so it must not be offered.
  ASSERT_EQ(0, std::system(("mkdir -p '" + data.file("Themes/Plain") + "' '" + data.file("Themes/Bare") + "'").c_str()));
  write_bytes(data.file("Themes/Plain/theme.zml"), bytes{'<'});
  const std::vector<FileSpecifier> kept = data_search_path;
  // The local and the default data directory are often the same.
  data_search_path = {FileSpecifier(data.path()), FileSpecifier(data.path() + "/")};
  const std::vector<FileSpecifier> themes = find_env_candidates(THEME_FILE_TYPE);
  // Restored before the assertion, which would leave the test early on failure.
  data_search_path = kept;
  ASSERT_EQ(1u, themes.size());
  EXPECT_EQ(data.file("Themes/Plain"), themes[0].get_path_string());
}

} // namespace
