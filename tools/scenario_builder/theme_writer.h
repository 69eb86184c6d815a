// The scenario's dialog themes, each a directory under "Themes": the default
// theme, which keeps the built-in spaces, colours and pictures and names the
// dialog font for every role, and the sample theme "Slate" with a
// "theme.zml" setting every table, its BMP pictures (drawn here, written by
// SDL's BMP writer) and a "resources" file holding its own fonts.
#ifndef CORVANE_SCENARIO_THEME_WRITER_H
#define CORVANE_SCENARIO_THEME_WRITER_H

#include <string>
#include <vector>

#include "cstypes.h"
#include "resource_fork_writer.h"

namespace scenario {

extern const char* const THEMES_DIRECTORY_NAME;        // "Themes"
extern const char* const DEFAULT_THEME_DIRECTORY_NAME; // "Default", as the string set names it
extern const char* const SAMPLE_THEME_DIRECTORY_NAME;  // "Slate"
extern const char* const THEME_FILE_NAME;              // "theme.zml"
extern const char* const THEME_RESOURCES_FILE_NAME;    // "resources"

struct theme_rgb {
  uint8 red, green, blue;
};
// The colour every picture's transparent parts hold.
const theme_rgb THEME_KEY_COLOUR = {0, 255, 255};

// A font request {id, style, size} as the theme names it.
struct theme_font {
  int16 id, style, size;
};

// The sample theme's own font family (in its resources file) and its sizes.
const int16 SAMPLE_THEME_FONT_FAMILY = 40;
std::vector<int16> sample_theme_font_sizes();

// One theme picture: its file, the theme element and index that name it, and
// how it is drawn and stored.
struct theme_picture {
  const char* file;
  const char* element; // "frame", "list", "thumb", "slider" or "button"
  int index;           // the image index inside that element
  int width, height;
  bool scale;          // named with scale="true"
  bool truecolour;     // stored at 24 bits, else as 8 bits with a palette
};

// What the sample theme sets, in the order of the dialog tables: spaces
// (-1 where it keeps the default), fonts, colours, and its pictures.
struct sample_theme_plan {
  int spaces[21];
  theme_font fonts[7];
  theme_rgb colours[12]; // colour 12 has no theme element
  std::vector<theme_picture> pictures;
};
const sample_theme_plan& sample_theme();
// The first dialog image index of each picture element.
int theme_image_base(const std::string& element);

// The default theme's font for every role: the dialogs' default font.
const theme_font DEFAULT_THEME_FONT = {4, 0, 12};

std::string default_theme_zml();
std::string sample_theme_zml();

// A picture's pixels, red, green, blue row after row, keyed parts in
// THEME_KEY_COLOUR.
std::vector<uint8> theme_picture_pixels(const theme_picture& picture);
// The picture as a BMP file written by SDL; empty with the reason in error
// when SDL failed.
std::vector<uint8> theme_picture_bmp(const theme_picture& picture, std::string& error);

// The fonts of the sample theme's resources file.
std::vector<resource_plan> sample_theme_font_resources();

// Writes directory/Themes with both themes, making the directories that are
// missing; false, with the reason in error, when anything failed.
bool write_theme_directories(const std::string& directory, std::string& error);

} // namespace scenario

#endif
