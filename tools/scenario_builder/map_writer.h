// Writes compiled levels as a map file: one wad per level, each level's 74
// bytes of directory data beside its directory entry, and the CRC-32 of the
// whole file in the header's checksum field so that saved games, films and
// network games can find the file again.
#ifndef CORVANE_MAP_WRITER_H
#define CORVANE_MAP_WRITER_H

#include <string>
#include <vector>

#include "level_compiler.h"

namespace scenario {

struct map_file_options {
  int16 wad_version = CURRENT_WADFILE_VERSION; // 1, 2 or 4
  int16 data_version = 1;                      // of the levels inside
  bool store_checksum = true;
};

// Whether a file whose first wad begins with this tag is a map file to the
// engine's kind test, which reads nothing else of the wads.
bool tag_marks_a_map_file(uint32 code);

// Writes the file through a temporary file beside it, which takes the old
// file's place only once it is whole. False, with the reason in error, when
// anything failed; an old file is then left as it was.
bool write_map_file(const std::string& path, const std::vector<compiled_level>& levels,
                    const map_file_options& options, std::string& error);

} // namespace scenario

#endif
