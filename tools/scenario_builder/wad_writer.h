// Writes whole wad files for the builder: the header, each wad's chain of
// tagged entries from the end of the header on, and the directory after the
// last wad, with optional per-wad data beside each directory entry and the
// CRC-32 of the whole file in the header's checksum field (the number by
// which saved games, films, network games and the preferences find a file
// again).
#ifndef CORVANE_SCENARIO_WAD_WRITER_H
#define CORVANE_SCENARIO_WAD_WRITER_H

#include <string>
#include <vector>

#include "wad.h"

namespace scenario {

// One stored tag.
struct level_tag {
  uint32 code;
  std::vector<uint8> data;
};

// The four-character code of a tag.
uint32 tag_code(const char* four);

struct wad_plan {
  std::vector<level_tag> tags;          // in stored order; none may be empty
  std::vector<uint8> application_data;  // beside its directory entry
};

struct wad_file_options {
  int16 wad_version = CURRENT_WADFILE_VERSION; // 1, 2 or 4
  int16 data_version = 0;
  int16 application_data_size = 0; // every wad's application data has this length
  bool store_checksum = true;
};

// Writes the file through a temporary file beside it, which takes the old
// file's place only once it is whole. False, with the reason in error, when
// anything failed; an old file is then left as it was.
bool write_wad_file(const std::string& path, const std::vector<wad_plan>& wads, const wad_file_options& options,
                    std::string& error);

} // namespace scenario

#endif
