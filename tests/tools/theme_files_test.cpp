// The scenario's dialog themes: the sample theme's pictures as ImageMagick
// reads them, the same bytes on every run, and both themes' fonts in the
// files the font loader searches.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>
#include <unistd.h>

#include "font_fixtures.h"
#include "fonts_writer.h"
#include "resource_manager.h"
#include "sdl_fonts.h"
#include "theme_writer.h"
#include "wad_fixtures.h"

using namespace scenario;

namespace {

const char* const IDENTIFY = "/usr/bin/identify";
const char* const CONVERT = "/usr/bin/convert";

bool have_imagemagick() { return access(IDENTIFY, X_OK) == 0 && access(CONVERT, X_OK) == 0; }

// A command's standard output.
std::string output_of(const std::string& command)
{
  std::string out;
  std::FILE* p = popen(command.c_str(), "r");
  if (!p)
    return out;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0)
    out.append(buffer, n);
  pclose(p);
  return out;
}

std::string first_words(const std::string& text, int count)
{
  size_t end = 0;
  for (int i = 0; i < count && end != std::string::npos; ++i)
    end = text.find(' ', end + (i > 0));
  return text.substr(0, end);
}

class ThemeFiles : public testing::Test {
protected:
  static void SetUpTestSuite()
  {
    scratch = new wadfx::scratch_dir;
    std::string error;
    written = write_theme_directories(scratch->path(), error);
    write_error = error;
  }
  static void TearDownTestSuite()
  {
    delete scratch;
    scratch = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(written) << write_error; }

  static std::string sample_file(const std::string& name)
  {
    return scratch->path() + "/" + THEMES_DIRECTORY_NAME + "/" + SAMPLE_THEME_DIRECTORY_NAME + "/" + name;
  }

  static wadfx::scratch_dir* scratch;
  static bool written;
  static std::string write_error;
};
wadfx::scratch_dir* ThemeFiles::scratch = nullptr;
bool ThemeFiles::written = false;
std::string ThemeFiles::write_error;

} // namespace

// Every dialog image is named once; the pictures mix both depths, one is
// scaled, and keyed parts are there to be made transparent.
TEST_F(ThemeFiles, ThePicturesNameEveryDialogImageOnce)
{
  const sample_theme_plan& plan = sample_theme();
  std::set<int> images;
  int truecolour = 0, palette = 0, scaled = 0;
  size_t keyed = 0;
  for (const theme_picture& p : plan.pictures) {
    const int base = theme_image_base(p.element);
    ASSERT_GE(base, 0) << p.file;
    EXPECT_TRUE(images.insert(base + p.index).second) << p.file;
    (p.truecolour ? truecolour : palette) += 1;
    scaled += p.scale;
    const std::vector<uint8> pixels = theme_picture_pixels(p);
    ASSERT_EQ(size_t(p.width) * size_t(p.height) * 3, pixels.size()) << p.file;
    for (size_t i = 0; i < pixels.size(); i += 3)
      keyed += pixels[i] == THEME_KEY_COLOUR.red && pixels[i + 1] == THEME_KEY_COLOUR.green &&
               pixels[i + 2] == THEME_KEY_COLOUR.blue;
  }
  EXPECT_EQ(28u, images.size());
  EXPECT_EQ(0, *images.begin());
  EXPECT_EQ(27, *images.rbegin());
  EXPECT_GE(truecolour, 1);
  EXPECT_GE(palette, 1);
  EXPECT_GE(scaled, 1);
  EXPECT_GT(keyed, 0u);
}

// ImageMagick reads each file as a BMP of the planned size and depth
// (DirectClass for 24 bits, PseudoClass for a palette) and finds the
// pixels the builder drew.
TEST_F(ThemeFiles, ImageMagickReadsThePicturesTheBuilderDrew)
{
  if (!have_imagemagick())
    GTEST_SKIP() << "ImageMagick is not installed (tools/install-deps.sh installs it)";
  for (const theme_picture& p : sample_theme().pictures) {
    const std::string path = sample_file(p.file);
    EXPECT_EQ("BMP3 " + std::to_string(p.width) + " " + std::to_string(p.height) + " " +
                  (p.truecolour ? "DirectClass" : "PseudoClass"),
              first_words(output_of(std::string(IDENTIFY) + " -format '%m %w %h %r' '" + path + "'"), 4))
        << p.file;
    const std::string raw = output_of(std::string(CONVERT) + " '" + path + "' -depth 8 rgb:-");
    const std::vector<uint8> pixels = theme_picture_pixels(p);
    EXPECT_EQ(std::string(pixels.begin(), pixels.end()), raw) << p.file;
  }
}

TEST_F(ThemeFiles, TheBuilderWritesTheSameBytesEveryRun)
{
  wadfx::scratch_dir again;
  std::string error;
  ASSERT_TRUE(write_theme_directories(again.path(), error)) << error;
  for (const char* theme : {DEFAULT_THEME_DIRECTORY_NAME, SAMPLE_THEME_DIRECTORY_NAME}) {
    const std::string first = scratch->path() + "/" + THEMES_DIRECTORY_NAME + "/" + theme;
    const std::string second = again.path() + "/" + THEMES_DIRECTORY_NAME + "/" + theme;
    const std::vector<std::string> names = wadfx::file_names(first);
    ASSERT_EQ(names, wadfx::file_names(second)) << theme;
    EXPECT_FALSE(names.empty()) << theme;
    for (const std::string& name : names)
      EXPECT_EQ(wadfx::read_file(first + "/" + name), wadfx::read_file(second + "/" + name)) << theme << "/" << name;
  }
}

// The Fonts file holds the dialogs' default font and the default theme's;
// the sample theme's own fonts come from its resources file, one of its
// fonts from the Fonts file.
TEST_F(ThemeFiles, EveryFontTheThemesNameOpens)
{
  fontfx::fonts_directory fonts;
  std::vector<theme_font> named = {{4, 0, 12}, DEFAULT_THEME_FONT};
  for (const theme_font& f : sample_theme().fonts)
    named.push_back(f);

  FileSpecifier resources(sample_file(THEME_RESOURCES_FILE_NAME));
  ResourceFileHandle theme_fonts;
  ASSERT_TRUE(resources.open_resource_file(theme_fonts));
  for (const theme_font& f : named) {
    sdl_font_info* font = open_bitmap_font({f.id, f.style, f.size});
    ASSERT_NE(nullptr, font) << f.id << " " << f.size;
    EXPECT_EQ(f.size, font->rectangle_height) << f.id << " " << f.size;
    release_bitmap_font(font);
  }
}
