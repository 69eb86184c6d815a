// A reader of map files for the tools' tests, written from the stored layout
// alone (it uses none of the engine's wad code): the header, the directory
// with its per-level data, and each level's chain of tagged entries.
#ifndef CORVANE_TESTS_MAP_FILE_READER_H
#define CORVANE_TESTS_MAP_FILE_READER_H

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace mapread {

typedef std::vector<uint8_t> bytes;

// An unreadable file gives an empty vector, the same as an empty file; parse then throws on its
// first read.
inline bytes read_file(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return bytes();
  return bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The bounds-checked at() is what makes parse throw on a file that is cut short.
inline uint32_t be32(const bytes& b, size_t at)
{
  return (uint32_t(b.at(at)) << 24) | (uint32_t(b.at(at + 1)) << 16) | (uint32_t(b.at(at + 2)) << 8) |
         uint32_t(b.at(at + 3));
}
// The cast restores the sign: the bytes FF FF give -1.
inline int16_t be16(const bytes& b, size_t at) { return int16_t((b.at(at) << 8) | b.at(at + 1)); }

// Takes the high byte first, so 0x504E5453 reads "PNTS".
inline std::string code_text(uint32_t code)
{
  std::string s;
  for (int shift = 24; shift >= 0; shift -= 8)
    s.push_back(char((code >> shift) & 0xFF));
  return s;
}

struct tag_entry {
  std::string code;
  // Counted from the start of the level's data, not of the file; 0 marks the last entry.
  int32_t next = 0;
  // Present only in 16-byte entry headers, otherwise left at 0.
  int32_t offset_field = 0;
  bytes data;
};

struct level_entry {
  int32_t offset = 0;
  int32_t length = 0;
  int16_t index = -1; // only in 10-byte directory entries
  size_t directory_position = 0; // file offset of its directory entry
  bytes app_data;
  std::vector<tag_entry> tags;

  // Gives the first entry with this code, as a pointer that holds only while tags is unchanged.
  const tag_entry* find(const std::string& code) const
  {
    for (const tag_entry& t : tags) {
      if (t.code == code)
        return &t;
    }
    return nullptr;
  }
};

struct map_file {
  int16_t version = 0, data_version = 0;
  std::string name;
  uint32_t checksum = 0, parent_checksum = 0;
  int32_t directory_offset = 0;
  int16_t wad_count = 0, app_data_size = 0, entry_header_size = 0, base_entry_size = 0;
  bool reserved_zero = false;
  std::vector<level_entry> levels;
};

// Throws std::out_of_range when the file is cut short; error names any
// other break of the layout.
inline map_file parse(const bytes& b, std::string& error)
{
  // The error text is written only when the layout breaks, so the caller has to pass in an empty
  // string to tell.
  map_file f;
  f.version = be16(b, 0);
  f.data_version = be16(b, 2);
  // The name fills at most the 64 bytes from 4 to 67 and ends early at a zero.
  for (size_t i = 4; i < 68 && b.at(i); ++i)
    f.name.push_back(char(b[i]));
  f.checksum = be32(b, 68);
  f.directory_offset = int32_t(be32(b, 72));
  f.wad_count = be16(b, 76);
  f.app_data_size = be16(b, 78);
  f.entry_header_size = be16(b, 80);
  f.base_entry_size = be16(b, 82);
  f.parent_checksum = be32(b, 84);
  f.reserved_zero = true;
  for (size_t i = 88; i < 128; ++i)
    f.reserved_zero = f.reserved_zero && b.at(i) == 0;

  // Both sizes follow from the version; the sizes stored in the header are only reported, so a
  // test can compare them.
  const size_t header_size = f.version >= 2 ? 16 : 12;
  const size_t base_size = f.version >= 2 ? 10 : 8;
  for (int16_t n = 0; n < f.wad_count; ++n) {
    level_entry level;
    // With 10-byte entries and 74 bytes of level data the step is 84, so level 2 lies 168 bytes
    // into the directory.
    level.directory_position = size_t(f.directory_offset) + size_t(n) * (base_size + size_t(f.app_data_size));
    level.offset = int32_t(be32(b, level.directory_position));
    level.length = int32_t(be32(b, level.directory_position + 4));
    if (base_size == 10)
      level.index = be16(b, level.directory_position + 8);
    const size_t app = level.directory_position + base_size;
    level.app_data.assign(b.begin() + long(app), b.begin() + long(app + size_t(f.app_data_size)));

    size_t at = 0, total = 0;
    for (int guard = 0; guard < 1000; ++guard) {
      const size_t header = size_t(level.offset) + at;
      tag_entry t;
      t.code = code_text(be32(b, header));
      t.next = int32_t(be32(b, header + 4));
      const int32_t length = int32_t(be32(b, header + 8));
      if (header_size == 16)
        t.offset_field = int32_t(be32(b, header + 12));
      // A negative length is caught first, since it would turn into a huge size_t.
      if (length < 0 || header + header_size + size_t(length) > b.size()) {
        error = "entry " + t.code + " runs past the file";
        return f;
      }
      t.data.assign(b.begin() + long(header + header_size), b.begin() + long(header + header_size + size_t(length)));
      total += header_size + size_t(length);
      level.tags.push_back(t);
      if (t.next == 0)
        break;
      // Headers count too: 16-byte headers with 24 and 100 bytes of data put the next headers at
      // 40 and 156. As the total grows with each entry, the chain cannot run in a circle.
      if (size_t(t.next) != total) {
        error = "entry " + t.code + " of level " + std::to_string(n) + " does not point at the next header";
        return f;
      }
      at = size_t(t.next);
    }
    // This break does not end the reading: the level is still added, and a later break replaces
    // the message.
    if (total != size_t(level.length))
      error = "level " + std::to_string(n) + "'s entries do not add up to its directory length";
    f.levels.push_back(level);
  }
  return f;
}

} // namespace mapread

#endif
