// Pictures for the scenario: version-2 PICT resources at 8, 16 and 32 bits
// with their colour tables, the picture and colour-table records that map
// files carry in their wads, and the sample pictures themselves: the intro
// pictures and the HUD panel of the images file, the chapter, end and
// terminal pictures beside the map.
#ifndef CORVANE_SCENARIO_IMAGES_WRITER_H
#define CORVANE_SCENARIO_IMAGES_WRITER_H

#include <string>
#include <vector>

#include "cstypes.h"
#include "resource_fork_writer.h"

namespace scenario {

struct rgb8 {
  uint8 red, green, blue;
};

// A picture of palette indexes; at most 256 colours.
struct indexed_picture {
  int16 width = 0, height = 0;
  std::vector<rgb8> palette;
  std::vector<uint8> pixels; // rows top first, width bytes each
};

// PICT resources as a resource fork holds them (without the 512 bytes a
// PICT file begins with). At 8 bits: PackBits rows and the colour table; at
// 16 bits: 1-5-5-5 pixels in 16-bit PackBits rows; at 32 bits: red, green
// and blue planes in PackBits rows.
std::vector<uint8> pict_8bit_bytes(const indexed_picture& picture);
std::vector<uint8> pict_16bit_bytes(const indexed_picture& picture);
std::vector<uint8> pict_32bit_bytes(const indexed_picture& picture);
// A 'clut' resource of the palette.
std::vector<uint8> clut_resource_bytes(const std::vector<rgb8>& palette);

// The wad forms: a picture record at depth 8 (palette indexes) or 16, and a
// colour table of 1542 bytes.
std::vector<uint8> wad_pict_bytes(const indexed_picture& picture, int16 depth);
std::vector<uint8> wad_clut_bytes(const std::vector<rgb8>& palette);

// Picture numbers the sample uses.
enum {
  SAMPLE_INTRO_PICTURE = 1000, // and the two after it
  SAMPLE_INTRO_PICTURE_COUNT = 3,
  SAMPLE_HUD_PANEL_PICTURE = 1700,
  SAMPLE_CHAPTER_PICTURE = 1500,  // plus the level
  SAMPLE_END_PICTURE = 1590,      // the two end screens, this and the next
  SAMPLE_TERMINAL_PICTURE = 1600, // a small one and, after it, one larger than a terminal's half
  SAMPLE_16_BIT_IMAGES_OFFSET = 1000
};

// The sample's pictures, drawn by number; each number draws its own.
indexed_picture sample_intro_picture(int index);
indexed_picture sample_hud_panel();
indexed_picture sample_chapter_picture(int level);
indexed_picture sample_terminal_picture(int index);

// The images file: the intro pictures with their colour tables, the HUD
// panel at 8 bits and its 16-bit variant.
std::vector<resource_plan> sample_images_resources();
// The pictures beside the map: a chapter picture for each level, the end
// picture and the terminal pictures, each with its colour table.
std::vector<resource_plan> sample_scenario_picture_resources(size_t level_count);

} // namespace scenario

#endif
