// The scenario's dialog themes: the sample theme's pictures as ImageMagick
// reads them, the same bytes on every run, both themes' fonts in the files
// the font loader searches, and both themes as the dialogs' theme loader
// and the theme chooser's search find them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>
#include <unistd.h>

#include "dialog_driver.h"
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

  static std::string theme_path(const char* theme)
  {
    return scratch->path() + "/" + THEMES_DIRECTORY_NAME + "/" + theme;
  }
  static std::string sample_file(const std::string& name)
  {
    return theme_path(SAMPLE_THEME_DIRECTORY_NAME) + "/" + name;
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

namespace {

// A surface's pixels as red, green and blue bytes.
std::vector<uint8> rgb_of(SDL_Surface* s)
{
  std::vector<uint8> out;
  SDL_LockSurface(s);
  const int bpp = s->format->BytesPerPixel;
  for (int y = 0; y < s->h; ++y)
    for (int x = 0; x < s->w; ++x) {
      const uint8* p = static_cast<const uint8*>(s->pixels) + y * s->pitch + x * bpp;
      uint32 value = 0;
      for (int b = 0; b < bpp; ++b)
        value |= uint32(p[b]) << (SDL_BYTEORDER == SDL_LIL_ENDIAN ? 8 * b : 8 * (bpp - 1 - b));
      uint8 r, g, bl;
      SDL_GetRGB(value, s->format, &r, &g, &bl);
      out.insert(out.end(), {r, g, bl});
    }
  SDL_UnlockSurface(s);
  return out;
}

} // namespace

// The sample theme loads without a complaint and sets every space, colour,
// font and picture as the builder planned them; the default theme then puts
// back the built-in tables with the dialog font in every role.
TEST_F(ThemeFiles, TheLoaderFillsTheTablesAsTheThemeFileSays)
{
  const sample_theme_plan& plan = sample_theme();
  testing::internal::CaptureStderr();
  std::unique_ptr<dialogfx::dialog_environment> env(
      new dialogfx::dialog_environment(FileSpecifier(theme_path(SAMPLE_THEME_DIRECTORY_NAME))));
  const std::string complaints = testing::internal::GetCapturedStderr();
  EXPECT_EQ("", complaints);

  for (size_t i = 0; i < NUM_DIALOG_SPACES; ++i)
    EXPECT_EQ(plan.spaces[i], get_dialog_space(i)) << "space " << i;
  for (int i = 0; i < 12; ++i) {
    const theme_rgb& c = plan.colours[i];
    EXPECT_EQ(SDL_MapRGB(dialog_surface->format, c.red, c.green, c.blue), get_dialog_color(i)) << "colour " << i;
  }
  EXPECT_EQ(SDL_MapRGB(dialog_surface->format, 96, 96, 96), get_dialog_color(12));
  for (int i = 0; i < NUM_DIALOG_FONTS; ++i) {
    uint16 style = 99;
    const sdl_font_info* font = get_dialog_font(i, style);
    ASSERT_NE(nullptr, font);
    EXPECT_EQ(uint16(plan.fonts[i].style), style) << "font " << i;
    EXPECT_EQ(plan.fonts[i].size, font->rectangle_height) << "font " << i;
  }
  for (const theme_picture& p : plan.pictures) {
    SCOPED_TRACE(p.file);
    SDL_Surface* s = get_dialog_image(theme_image_base(p.element) + p.index);
    ASSERT_NE(nullptr, s);
    ASSERT_EQ(p.width, s->w);
    ASSERT_EQ(p.height, s->h);
    EXPECT_EQ(p.truecolour ? 3 : 1, s->format->BytesPerPixel);
    EXPECT_TRUE(s->flags & SDL_SRCCOLORKEY);
    uint8 r, g, b;
    SDL_GetRGB(s->format->colorkey, s->format, &r, &g, &b);
    EXPECT_EQ(THEME_KEY_COLOUR.red, r);
    EXPECT_EQ(THEME_KEY_COLOUR.green, g);
    EXPECT_EQ(THEME_KEY_COLOUR.blue, b);
    EXPECT_EQ(theme_picture_pixels(p), rgb_of(s));
  }

  // The slider's 24-bit middle, marked for scaling, stretched to the
  // slider's length: its ends are the picture's ends and every pixel is one
  // of the picture's pixels in that row.
  for (const theme_picture& p : plan.pictures) {
    if (!p.scale)
      continue;
    SCOPED_TRACE(p.file);
    const int width = 148;
    SDL_Surface* stretched = get_dialog_image(theme_image_base(p.element) + p.index, width, 0);
    ASSERT_NE(nullptr, stretched);
    ASSERT_EQ(width, stretched->w);
    ASSERT_EQ(p.height, stretched->h);
    const std::vector<uint8> source = theme_picture_pixels(p), scaled = rgb_of(stretched);
    for (int y = 0; y < p.height; ++y) {
      const uint8* row = &source[size_t(y) * p.width * 3];
      const uint8* out = &scaled[size_t(y) * width * 3];
      EXPECT_TRUE(std::equal(row, row + 3, out)) << "row " << y;
      EXPECT_TRUE(std::equal(row + (p.width - 1) * 3, row + p.width * 3, out + (width - 1) * 3)) << "row " << y;
      for (int x = 0; x < width; ++x) {
        bool found = false;
        for (int sx = 0; sx < p.width && !found; ++sx)
          found = std::equal(row + sx * 3, row + sx * 3 + 3, out + x * 3);
        EXPECT_TRUE(found) << "(" << x << ", " << y << ")";
      }
    }
    SDL_FreeSurface(stretched);
  }

  FileSpecifier default_theme(theme_path(DEFAULT_THEME_DIRECTORY_NAME));
  testing::internal::CaptureStderr();
  load_theme(default_theme);
  EXPECT_EQ("", testing::internal::GetCapturedStderr());
  const uint16 built_in_spaces[NUM_DIALOG_SPACES] = {6, 6, 6, 6, 8, 16, 2, 2, 18, 2, 0, 16, 0, 16, 0, 0, 0, 0, 0, 0, 14};
  for (size_t i = 0; i < NUM_DIALOG_SPACES; ++i)
    EXPECT_EQ(built_in_spaces[i], get_dialog_space(i)) << "space " << i;
  EXPECT_EQ(SDL_MapRGB(dialog_surface->format, 0, 0, 0), get_dialog_color(0));
  for (int i = 0; i < NUM_DIALOG_FONTS; ++i) {
    uint16 style = 99;
    const sdl_font_info* font = get_dialog_font(i, style);
    ASSERT_NE(nullptr, font);
    EXPECT_EQ(uint16(DEFAULT_THEME_FONT.style), style) << "font " << i;
    EXPECT_EQ(DEFAULT_THEME_FONT.size, font->rectangle_height) << "font " << i;
  }
  for (int i = 0; i < NUM_DIALOG_IMAGES; ++i) {
    SDL_Surface* s = get_dialog_image(i);
    EXPECT_EQ(1, s->w) << "image " << i;
    EXPECT_EQ(1, s->h) << "image " << i;
  }
  env.reset();
  unload_theme();
}

// The theme chooser's search over the scenario's themes finds both: the
// default theme holds a theme file so that it can be chosen again.
TEST_F(ThemeFiles, TheThemeSearchFindsBothThemes)
{
  std::vector<FileSpecifier> found;
  FindThemes finder(found);
  FileSpecifier themes(scratch->path() + "/" + THEMES_DIRECTORY_NAME);
  finder.search(themes, _file_type_none, true);
  std::vector<std::string> paths;
  for (const FileSpecifier& f : found)
    paths.push_back(f.get_path_string());
  std::sort(paths.begin(), paths.end());
  EXPECT_EQ(std::vector<std::string>({FileSpecifier(theme_path(DEFAULT_THEME_DIRECTORY_NAME)).get_path_string(),
                                      FileSpecifier(theme_path(SAMPLE_THEME_DIRECTORY_NAME)).get_path_string()}),
            paths);
}
