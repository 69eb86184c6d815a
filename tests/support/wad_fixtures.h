// Hand-made wad files for tests: a builder that lays a file out straight from
// the field tables (independent of the engine's own packing), byte patches
// for damaged files, a scratch directory and a way to Python.
#ifndef CORVANE_TEST_WAD_FIXTURES_H
#define CORVANE_TEST_WAD_FIXTURES_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FileHandler.h"
#include "wad.h"

class ScratchFolder;

namespace wadfx {

typedef std::vector<uint8_t> byte_vector;

uint32_t code(const char* four); // "PNTS" -> 0x504E5453
byte_vector text_bytes(const char* text); // without the terminating zero
byte_vector pattern(size_t count, uint32_t seed);

void append_be16(byte_vector& out, int32_t value);
void append_be32(byte_vector& out, uint32_t value);
void set_be16(byte_vector& bytes, size_t at, int32_t value);
void set_be32(byte_vector& bytes, size_t at, uint32_t value);
int32_t get_be32(const byte_vector& bytes, size_t at);

struct entry {
  uint32_t tag;
  byte_vector data;
  int32_t offset_field = 0; // the 16-byte header's last field
};

struct wad {
  std::vector<entry> entries;
  int16_t index = 0;    // stored in 10-byte directory entries
  byte_vector app_data; // padded or cut to the header's application data size
};

// A whole file. Sizes of -1 take the version's own (12/8 below version 2,
// else 16/10). The file is laid out as the header, then each wad's chain in
// order, then the directory, unless directory_first is set (then the
// directory follows the header and the wads follow it).
struct layout {
  int16_t version = 4;
  int16_t data_version = 0;
  std::string name = "fixture";
  uint32_t checksum = 0;
  uint32_t parent_checksum = 0;
  int16_t app_data_size = 0;
  int16_t entry_header_size = -1;
  int16_t base_entry_size = -1;
  std::vector<wad> wads;
  // Directory position p holds wad directory_order[p]; empty: in order.
  std::vector<int> directory_order;
  bool directory_first = false;
};

struct built {
  byte_vector bytes;
  int32_t directory_offset = 0;
  std::vector<int32_t> wad_offsets; // by wad number in the layout
  std::vector<int32_t> wad_lengths;
  // File offset of directory position p.
  int32_t directory_entry_at(int p, const layout& l) const;
};

// The raw chain of one wad: each entry's header (entry_header_size bytes:
// tag, next, length, and with 16 the offset field) then its data.
byte_vector raw_chain(const wad& w, int entry_header_size);
built build(const layout& l);

// One wad of the given version holding the given tags, in a fresh layout.
layout one_wad(int16_t version, const std::vector<entry>& entries);

// A fresh directory under /tmp, removed with its contents at the end, by the
// process that made it only (a ScratchFolder).
class scratch_dir {
public:
  scratch_dir();
  ~scratch_dir();
  scratch_dir(const scratch_dir&) = delete;
  scratch_dir& operator=(const scratch_dir&) = delete;
  const std::string& path() const;
  std::string file(const std::string& name) const;

private:
  std::unique_ptr<ScratchFolder> folder;
};

void write_file(const std::string& path, const byte_vector& bytes);
byte_vector read_file(const std::string& path); // empty when it cannot be read
// Every entry of the directory, dot names included, sorted.
std::vector<std::string> file_names(const std::string& directory);

// Runs python3 with the program and arguments; its standard output, or the
// text "python3 failed" when it did not exit with status 0.
std::string python(const std::string& program, const std::vector<std::string>& arguments = {});
std::string hex(const byte_vector& bytes);
byte_vector from_hex(const std::string& text); // stops at the first non-hex character

// A file opened for reading with the engine's own opener, its header read.
struct opened_wad {
  FileSpecifier file;
  FileStream stream;
  wad_header header;
  bool opened = false;
  bool header_read = false;
  explicit opened_wad(const std::string& path);
};

// The number of file descriptors this process holds open.
int open_descriptor_count();

} // namespace wadfx

#endif
