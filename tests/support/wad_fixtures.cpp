/*
 * Lays out wad files in memory and gives tests the means to store, damage and reopen them. build
 * turns each wad of a layout into a chain with raw_chain, settles the offsets, then writes the
 * big-endian header, the chains and the directory. The offsets it returns tell a test where to aim
 * set_be16 and set_be32 for a damaged field. The bytes then go through write_file into a
 * scratch_dir, to be opened by the engine through opened_wad or examined by a Python program.
 */
#include "wad_fixtures.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "FileHandler.h"
#include "fork_fixtures.h"

namespace wadfx {

// Reads exactly four characters. Each passes through uint8_t first, so a character above 0x7F
// cannot spread its sign into the bytes above it.
uint32_t code(const char* four) {
  return (uint32_t(uint8_t(four[0])) << 24) | (uint32_t(uint8_t(four[1])) << 16) |
         (uint32_t(uint8_t(four[2])) << 8) | uint32_t(uint8_t(four[3]));
}

byte_vector text_bytes(const char* text) { return byte_vector(text, text + std::strlen(text)); }

// The same seed gives the same bytes on each run, and a shorter count gives a prefix of a longer
// one.
byte_vector pattern(size_t count, uint32_t seed) {
  byte_vector out(count);
  uint32_t state = seed * 2654435761u + 1;
  for (size_t i = 0; i < count; i++) {
    state = state * 1103515245u + 12345u;
    // Bits 16 to 23 are taken because the lowest bits of such a generator repeat after very few
    // steps.
    out[i] = uint8_t(state >> 16);
  }
  return out;
}

// Only the low 16 bits are kept, so -1 becomes FF FF.
void append_be16(byte_vector& out, int32_t value) {
  out.push_back(uint8_t(uint32_t(value) >> 8));
  out.push_back(uint8_t(value));
}

void append_be32(byte_vector& out, uint32_t value) {
  out.push_back(uint8_t(value >> 24));
  out.push_back(uint8_t(value >> 16));
  out.push_back(uint8_t(value >> 8));
  out.push_back(uint8_t(value));
}

// Patches in place and never grows the vector: at() throws std::out_of_range when the field runs
// past the end.
void set_be16(byte_vector& bytes, size_t at, int32_t value) {
  bytes.at(at) = uint8_t(uint32_t(value) >> 8);
  bytes.at(at + 1) = uint8_t(value);
}

void set_be32(byte_vector& bytes, size_t at, uint32_t value) {
  bytes.at(at) = uint8_t(value >> 24);
  bytes.at(at + 1) = uint8_t(value >> 16);
  bytes.at(at + 2) = uint8_t(value >> 8);
  bytes.at(at + 3) = uint8_t(value);
}

int32_t get_be32(const byte_vector& bytes, size_t at) {
  return int32_t((uint32_t(bytes.at(at)) << 24) | (uint32_t(bytes.at(at + 1)) << 16) |
                 (uint32_t(bytes.at(at + 2)) << 8) | uint32_t(bytes.at(at + 3)));
}

namespace {

// Any negative size means the version's default; zero is taken as given.
int entry_size_of(const layout& l) {
  if (l.entry_header_size >= 0) return l.entry_header_size;
  return l.version < 2 ? 12 : 16;
}

int base_size_of(const layout& l) {
  if (l.base_entry_size >= 0) return l.base_entry_size;
  return l.version < 2 ? 8 : 10;
}

} // namespace

byte_vector raw_chain(const wad& w, int entry_header_size) {
  byte_vector out;
  for (size_t i = 0; i < w.entries.size(); i++) {
    const entry& e = w.entries[i];
    const size_t start = out.size();
    // The link counts from the start of the chain, not of the file, and is 0 in the last entry.
    // With 16-byte headers and 5 bytes of data in the first entry, its link is 0 + 16 + 5 = 21.
    const int32_t next = i + 1 == w.entries.size() ? 0 : int32_t(start + entry_header_size + e.data.size());
    append_be32(out, e.tag);
    append_be32(out, uint32_t(next));
    append_be32(out, uint32_t(e.data.size()));
    // Tag, link and length are written whatever the header size; a size beyond the known fields is
    // filled with zeros by the loop below.
    if (entry_header_size >= 16) append_be32(out, uint32_t(e.offset_field));
    while (out.size() < start + size_t(entry_header_size)) out.push_back(0);
    out.insert(out.end(), e.data.begin(), e.data.end());
  }
  return out;
}

// With the directory at 128, 10-byte entries and 6 bytes of application data, position 2 is at 128
// + 2 * 16 = 160.
int32_t built::directory_entry_at(int p, const layout& l) const {
  return directory_offset + p * (base_size_of(l) + l.app_data_size);
}

built build(const layout& l) {
  const int entry_size = entry_size_of(l);
  const int base_size = base_size_of(l);
  const size_t count = l.wads.size();
  // A negative application data size adds no bytes to an entry, yet the header still stores it as
  // given, which lets a test make such a header.
  const size_t stride = size_t(base_size) + size_t(l.app_data_size < 0 ? 0 : l.app_data_size);

  std::vector<byte_vector> chains;
  for (const wad& w : l.wads) chains.push_back(raw_chain(w, entry_size));

  built out;
  out.bytes.assign(128, 0);
  // Offsets are settled before any chain is written, as the header and directory need them. One
  // version 4 wad with directory_first puts the directory at 128 and the wad at 138.
  size_t at = 128;
  if (l.directory_first) {
    out.directory_offset = int32_t(at);
    at += stride * count;
  }
  for (size_t i = 0; i < count; i++) {
    out.wad_offsets.push_back(int32_t(at));
    out.wad_lengths.push_back(int32_t(chains[i].size()));
    at += chains[i].size();
  }
  if (!l.directory_first) out.directory_offset = int32_t(at);

  // Header, field by field.
  byte_vector& b = out.bytes;
  set_be16(b, 0, l.version);
  set_be16(b, 2, l.data_version);
  // At most 63 characters are copied, so byte 67 stays zero and ends the name.
  std::memcpy(&b[4], l.name.data(), l.name.size() < 63 ? l.name.size() : 63);
  set_be32(b, 68, l.checksum);
  set_be32(b, 72, uint32_t(out.directory_offset));
  set_be16(b, 76, int32_t(count));
  set_be16(b, 78, l.app_data_size);
  set_be16(b, 80, entry_size);
  set_be16(b, 82, base_size);
  set_be32(b, 84, l.parent_checksum);

  byte_vector directory;
  for (size_t p = 0; p < count; p++) {
    // Here p is the place in the directory and n the wad it describes; with an order of {1, 0} the
    // first entry points at wad 1. An order shorter than the wad list throws from at().
    const size_t n = l.directory_order.empty() ? p : size_t(l.directory_order.at(p));
    byte_vector one;
    append_be32(one, uint32_t(out.wad_offsets[n]));
    append_be32(one, uint32_t(out.wad_lengths[n]));
    if (base_size >= 10) append_be16(one, l.wads[n].index);
    one.resize(size_t(base_size), 0);
    byte_vector app = l.wads[n].app_data;
    app.resize(stride - size_t(base_size), 0);
    one.insert(one.end(), app.begin(), app.end());
    directory.insert(directory.end(), one.begin(), one.end());
  }

  // These appends must follow the same order as the offsets computed above, or the header and
  // directory would point at the wrong bytes.
  if (l.directory_first) b.insert(b.end(), directory.begin(), directory.end());
  for (const byte_vector& c : chains) b.insert(b.end(), c.begin(), c.end());
  if (!l.directory_first) b.insert(b.end(), directory.begin(), directory.end());
  return out;
}

layout one_wad(int16_t version, const std::vector<entry>& entries) {
  layout l;
  l.version = version;
  wad w;
  w.entries = entries;
  l.wads.push_back(w);
  return l;
}

namespace {

// Nothing is special to the shell inside single quotes but the quote itself, so each one closes
// the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

} // namespace

scratch_dir::scratch_dir() : folder(new ScratchFolder) {}

// Defined here, where ScratchFolder is a complete type; the unique_ptr could not delete it from
// the header's forward declaration.
scratch_dir::~scratch_dir() = default;

const std::string& scratch_dir::path() const { return folder->path(); }

std::string scratch_dir::file(const std::string& name) const { return folder->file(name); }

void write_file(const std::string& path, const byte_vector& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) throw std::runtime_error("cannot write " + path);
  const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose comes first in the test so that the file is closed even after a short write; it also
  // reports buffered data that could not be stored.
  if (std::fclose(f) != 0 || !ok) throw std::runtime_error("cannot write " + path);
}

byte_vector read_file(const std::string& path) {
  byte_vector out;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return out;
  uint8_t buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0) out.insert(out.end(), buffer, buffer + n);
  std::fclose(f);
  return out;
}

std::vector<std::string> file_names(const std::string& directory) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(directory.c_str())) {
    while (dirent* e = readdir(dir)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
  }
  // readdir promises no order, so sorting makes lists comparable. A directory that cannot be
  // opened gives an empty list.
  std::sort(names.begin(), names.end());
  return names;
}

std::string python(const std::string& program, const std::vector<std::string>& arguments) {
  std::string command = "python3 -c " + quoted(program);
  for (const std::string& a : arguments) command += " " + quoted(a);
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return "python3 failed";
  std::string out;
  char buffer[512];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0) out.append(buffer, n);
  // The pipe is read to its end before this wait, so the child cannot block on a full pipe. Output
  // gathered before a failure is dropped.
  if (pclose(pipe) != 0) return "python3 failed";
  return out;
}

std::string hex(const byte_vector& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (uint8_t b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

byte_vector from_hex(const std::string& text) {
  auto value = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  byte_vector out;
  // Works by pairs, so an odd last digit is ignored: 0a1 gives the single byte 0A.
  for (size_t i = 0; i + 1 < text.size(); i += 2) {
    const int high = value(text[i]), low = value(text[i + 1]);
    if (high < 0 || low < 0) break;
    out.push_back(uint8_t(high * 16 + low));
  }
  return out;
}

opened_wad::opened_wad(const std::string& path) : file(path) {
  // Cleared first, so that the header holds zeros when the file does not open and load_wad_header
  // is never called.
  std::memset(&header, 0, sizeof(header));
  opened = open_wad_for_reading(file, stream);
  header_read = opened && load_wad_header(stream, &header);
}

int open_descriptor_count() {
  int count = 0;
  if (DIR* dir = opendir("/proc/self/fd")) {
    while (dirent* e = readdir(dir)) {
      if (e->d_name[0] != '.') count++;
    }
    closedir(dir);
  }
  return count - 1; // the listing's own descriptor
}

} // namespace wadfx
