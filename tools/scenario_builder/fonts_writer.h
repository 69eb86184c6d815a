// The Fonts file: font families ('FOND') and their strikes ('NFNT') drawn
// from the builder's own glyphs, 5 by 9 pixels at size 9 and scaled to the
// other sizes.
#ifndef CORVANE_SCENARIO_FONTS_WRITER_H
#define CORVANE_SCENARIO_FONTS_WRITER_H

#include <string>
#include <vector>

#include "cstypes.h"
#include "resource_fork_writer.h"

namespace scenario {

// The characters every strike holds.
const uint8 FONT_FIRST_CHARACTER = 32;
const uint8 FONT_LAST_CHARACTER = 126;

// The families the engine asks for and the sizes each has.
struct font_family_plan {
  int16 id;
  std::vector<int16> sizes;
};
std::vector<font_family_plan> sample_font_families();
// A family's strikes are numbered from it and the size.
int16 font_strike_id(int16 family, int16 size);

// A strike of the glyphs at that size (a size of at least 1).
std::vector<uint8> font_strike_bytes(int16 size);
// A family naming one strike for each size.
std::vector<uint8> font_family_bytes(int16 family, const std::vector<int16>& sizes);

// Every family with its strikes.
std::vector<resource_plan> sample_font_resources();
// The Fonts file as a bare resource fork.
bool write_fonts_file(const std::string& path, std::string& error);

} // namespace scenario

#endif
