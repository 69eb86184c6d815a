/*
 * Builds test input as byte vectors or files and cleans up after itself. Resource forks and the
 * two font resources are assembled in memory, number by number and high byte first. AppleSingle
 * and MacBinary II files come from python3 and tobin, run through the shell, so command text
 * passes through quoted() first. Scratch folders are also entered in a list kept for the whole
 * process, which removes at exit those whose destructors did not run.
 */
#include "fork_fixtures.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <utility>

// Packs the first four characters high byte first, so "NFNT" gives 0x4E464E54. The uint8_t casts
// keep a character above 0x7F from spreading its sign over the other bytes. The string needs at
// least four characters.
uint32_t four_chars(const char* code) {
  return ((uint32_t)(uint8_t)code[0] << 24) | ((uint32_t)(uint8_t)code[1] << 16) |
         ((uint32_t)(uint8_t)code[2] << 8) | (uint32_t)(uint8_t)code[3];
}

namespace {

// Keeps only the low 16 bits of the value; callers rely on this when they pass wider numbers.
void put16(bytes& out, uint32_t value) {
  out.push_back((uint8_t)(value >> 8));
  out.push_back((uint8_t)value);
}

void put32(bytes& out, uint32_t value) {
  put16(out, value >> 16);
  put16(out, value & 0xFFFF);
}

// Overwrites four bytes in place, so the vector must already reach at + 4.
void set32(bytes& out, size_t at, uint32_t value) {
  out[at] = (uint8_t)(value >> 24);
  out[at + 1] = (uint8_t)(value >> 16);
  out[at + 2] = (uint8_t)(value >> 8);
  out[at + 3] = (uint8_t)value;
}

} // namespace

bytes build_resource_fork(const std::vector<fixture_resource>& resources) {
  const uint32_t data_offset = 256;

  bytes data;
  std::vector<uint32_t> data_positions;
  for (const fixture_resource& r : resources) {
    // A position points at the resource's length word and counts from the start of the data
    // section, not of the fork.
    data_positions.push_back((uint32_t)data.size());
    put32(data, (uint32_t)r.data.size());
    data.insert(data.end(), r.data.begin(), r.data.end());
  }

  std::vector<uint32_t> types;
  std::map<uint32_t, std::vector<size_t>> by_type;
  for (size_t i = 0; i < resources.size(); i++) {
    // The map sorts its keys by number, so a separate list keeps the order in which types were
    // first seen.
    if (!by_type.count(resources[i].type)) types.push_back(resources[i].type);
    by_type[resources[i].type].push_back(i);
  }

  bytes names;
  std::vector<uint32_t> name_offsets;
  for (const fixture_resource& r : resources) {
    if (r.name.empty()) {
      // 0xFFFF marks a resource without a name in its reference entry.
      name_offsets.push_back(0xFFFF);
      continue;
    }
    name_offsets.push_back((uint32_t)names.size());
    // The length takes one byte, so a name may have at most 255 characters.
    names.push_back((uint8_t)r.name.size());
    names.insert(names.end(), r.name.begin(), r.name.end());
  }

  // Type list: count - 1, the entries, then each type's references.
  bytes type_list;
  // With no resources the subtraction wraps and 0xFFFF is stored, which is how the format counts
  // an empty list.
  put16(type_list, (uint32_t)(types.size() - 1) & 0xFFFF);
  // Reference offsets count from the start of the type list: 2 bytes of count and 8 for each type
  // come first, then 12 for each reference. With two types, the first having three resources, the
  // offsets are 18 and 18 + 36 = 54.
  uint32_t reference_offset = 2 + 8 * (uint32_t)types.size();
  for (uint32_t type : types) {
    put32(type_list, type);
    put16(type_list, (uint32_t)(by_type[type].size() - 1));
    put16(type_list, reference_offset);
    reference_offset += 12 * (uint32_t)by_type[type].size();
  }
  for (uint32_t type : types) {
    for (size_t i : by_type[type]) {
      put16(type_list, (uint16_t)resources[i].id);
      put16(type_list, name_offsets[i]);
      // The attributes and the position share one long, the position in the low 24 bits.
      put32(type_list, data_positions[i] & 0x00FFFFFF); // attributes 0
      put32(type_list, 0);
    }
  }

  const uint32_t map_offset = data_offset + (uint32_t)data.size();
  // Sixteen bytes are held for a copy of the fork's header, which cannot be filled in until the
  // map's own size is known.
  bytes map(16, 0);
  put32(map, 0); // next map
  put16(map, 0); // file reference
  put16(map, 0); // attributes
  // The type list starts 28 bytes into the map: 16 of header copy, 4 + 2 + 2 for the fields above,
  // and 2 + 2 for this offset and the name list's.
  put16(map, 28);
  put16(map, 28 + (uint32_t)type_list.size());
  map.insert(map.end(), type_list.begin(), type_list.end());
  map.insert(map.end(), names.begin(), names.end());

  bytes fork(data_offset, 0);
  set32(fork, 0, data_offset);
  set32(fork, 4, map_offset);
  set32(fork, 8, (uint32_t)data.size());
  set32(fork, 12, (uint32_t)map.size());
  // The map begins with the same 16 bytes as the fork, so this copy has to follow the four set32
  // calls.
  std::copy(fork.begin(), fork.begin() + 16, map.begin());
  fork.insert(fork.end(), data.begin(), data.end());
  fork.insert(fork.end(), map.begin(), map.end());
  return fork;
}

namespace {

// The path is put between plain single quotes, so it must not contain one itself; the names made
// from the mkdtemp pattern do not.
void remove_tree(const std::string& path) { run_command("rm -rf '" + path + "'"); }

// The folders this process made and has not removed yet. A death test's
// child leaves through exit() without unwinding its stack: at that exit the
// folders it made itself go too. Those of a parent it was forked from stay,
// for the parent is still using them.
struct live_folders {
  std::vector<std::pair<pid_t, std::string>> folders;
  ~live_folders() {
    for (const auto& folder : folders)
      if (folder.first == getpid()) remove_tree(folder.second);
  }
};

// The list is first built inside a ScratchFolder constructor, so it is destroyed after even a
// static ScratchFolder, whose destructor still uses it.
live_folders& live() {
  static live_folders folders;
  return folders;
}

} // namespace

ScratchFolder::ScratchFolder() : owner(getpid()) {
  // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
  char pattern[] = "/tmp/corvane-files-XXXXXX";
  if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
  root = pattern;
  live().folders.emplace_back(owner, root);
}

// In a forked child the directory is left for the parent, and only the child's own copy of the
// list loses the entry. In the owner, dropping the entry keeps the exit-time sweep from removing
// the path again.
ScratchFolder::~ScratchFolder() {
  if (getpid() == owner) remove_tree(root);
  auto& folders = live().folders;
  for (auto i = folders.begin(); i != folders.end(); ++i) {
    if (i->second == root) {
      folders.erase(i);
      break;
    }
  }
}

void write_bytes(const std::string& path, const bytes& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data.data()), (std::streamsize)data.size());
  if (!out) throw std::runtime_error("cannot write " + path);
}

// An unreadable file and an empty one give the same result; path_exists tells them apart.
bytes read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return bytes();
  return bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool path_exists(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0;
}

// A xorshift generator: the same seed gives the same bytes on each run, and a shorter count gives
// the beginning of a longer one. The + 1 makes seed 0 start from 1, since a zero state would stay
// zero.
bytes pattern_bytes(size_t count, uint32_t seed) {
  bytes out(count);
  uint32_t x = seed * 2654435761u + 1;
  for (size_t i = 0; i < count; i++) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    out[i] = (uint8_t)(x >> 11);
  }
  return out;
}

namespace {

std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    // A single quote cannot be escaped inside single quotes, so the string is closed, an escaped
    // quote added and the string reopened: it's becomes 'it'\''s'.
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

} // namespace

int run_command(const std::string& command) {
  int status = std::system(command.c_str());
  // -1 covers both a shell that could not be started and one ended by a signal; a command the
  // shell cannot find gives 127.
  if (status == -1 || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

int run_python(const std::string& program, const std::vector<std::string>& arguments) {
  std::string command = "python3 -c " + quoted(program);
  for (const std::string& a : arguments) command += " " + quoted(a);
  return run_command(command);
}

void write_applesingle_with_python(const std::string& path, const std::vector<applesingle_entry>& entries,
                                   uint32_t magic, uint32_t version) {
  // Arguments: path, magic, version, then per entry: id offset length hexdata.
  std::vector<std::string> arguments = {path, std::to_string(magic), std::to_string(version)};
  for (const applesingle_entry& e : entries) {
    std::string hex;
    char pair[3];
    for (uint8_t b : e.contents) {
      snprintf(pair, sizeof(pair), "%02x", b);
      hex += pair;
    }
    // The offset and length go out as given and are not checked against the contents, so a test
    // can describe an inconsistent file.
    arguments.push_back(std::to_string(e.id));
    arguments.push_back(std::to_string(e.offset));
    arguments.push_back(std::to_string(e.length));
    // The script cuts its arguments into groups of four, so an entry without contents still passes
    // a dash to keep the groups aligned.
    arguments.push_back(hex.empty() ? "-" : hex);
  }
  // The header takes 26 bytes and each entry 12, so with two entries contents can start at 50.
  // Gaps are filled with zeros, and contents placed over earlier bytes replace them.
  const char* program =
      "import struct, sys\n"
      "path, magic, version = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])\n"
      "rest = sys.argv[4:]\n"
      "entries = [rest[i:i + 4] for i in range(0, len(rest), 4)]\n"
      "out = bytearray(struct.pack('>II16sH', magic, version, b'\\0' * 16, len(entries)))\n"
      "for e in entries:\n"
      "    out += struct.pack('>III', int(e[0]), int(e[1]), int(e[2]))\n"
      "for e in entries:\n"
      "    if e[3] == '-':\n"
      "        continue\n"
      "    data = bytes.fromhex(e[3])\n"
      "    at = int(e[1])\n"
      "    if len(out) < at + len(data):\n"
      "        out += bytes(at + len(data) - len(out))\n"
      "    out[at:at + len(data)] = data\n"
      "open(path, 'wb').write(out)\n";
  if (run_python(program, arguments) != 0) throw std::runtime_error("python3 could not write " + path);
}

std::string write_macbinary_with_tobin(const ScratchFolder& directory, const std::string& name,
                                       const bytes& data_fork, const bytes& resource_fork, const char* type,
                                       const char* creator) {
  const std::string fork_name = name + ".fork";
  std::string command = "cd " + quoted(directory.path()) + " && tobin";
  if (!resource_fork.empty()) {
    write_bytes(directory.file(fork_name), resource_fork);
    command += " -res " + quoted(fork_name);
  }
  command += std::string(" -type ") + quoted(type) + " -creator " + quoted(creator);
  std::string produced;
  // When both forks are empty, an empty data file is still written, so that tobin has an input to
  // work on.
  if (!data_fork.empty() || resource_fork.empty()) {
    write_bytes(directory.file(name), data_fork);
    command += " " + quoted(name);
    produced = name + ".bin";
  } else {
    produced = fork_name + ".bin";
  }
  if (run_command(command + " >/dev/null 2>&1") != 0) return std::string();
  const std::string result = directory.file(name + ".bin");
  // Without a data file the output is named after the fork file; renaming it gives callers the
  // same path in both cases.
  if (produced != name + ".bin" && rename(directory.file(produced).c_str(), result.c_str()) != 0)
    return std::string();
  return path_exists(result) ? result : std::string();
}

std::string python_output(const std::string& program, const std::vector<std::string>& arguments) {
  std::string command = "python3 -c " + quoted(program);
  for (const std::string& a : arguments) command += " " + quoted(a);
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return std::string();
  std::string out;
  char buffer[256];
  size_t n;
  while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) out.append(buffer, n);
  // Output from a program that ended with an error is dropped, even if some of it was read.
  if (pclose(pipe) != 0) return std::string();
  return out;
}

bytes build_test_nfnt() {
  const int first = 'A', last = 'B', height = 8, row_words = 1;
  bytes font;
  // Proportional font, first and last character, widest advance, kern,
  // descent high word, glyph rectangle, then (owTLoc) ascent, descent,
  // leading and the strike's row length in words.
  const int header_words = 13;
  const int strike_bytes = 2 * row_words * height;
  // Four entries: A, B, the missing character and one that closes the table.
  const int table_entries = last - first + 3;
  // 26 bytes of header, 16 of strike and 8 of locations put this table at byte 50. Its header
  // field counts words from the field itself, at byte 16, and so holds (50 - 16) / 2 = 17.
  const int ow_table_at = 2 * header_words + strike_bytes + 2 * table_entries;
  const uint16_t values[header_words] = {0x9000, first, last, 5, 0, 0, 4, height,
                                         (uint16_t)((ow_table_at - 16) / 2), 7, 1, 0, row_words};
  for (uint16_t v : values) put16(font, v);
  for (int row = 0; row < height; row++) put16(font, 0x9600); // A in bits 0-3, B in bits 4-7
  // Each glyph runs from its own location to the next: A has columns 0 to 4, B 4 to 8, and the
  // missing character 8 to 8, which is no columns.
  const uint16_t locations[] = {0, 4, 8, 8};
  for (uint16_t v : locations) put16(font, v);
  // The high byte is the offset and the low byte the width, 5 here; 0xFFFF ends the table.
  const uint16_t offsets_and_widths[] = {0x0005, 0x0005, 0x0005, 0xFFFF};
  for (uint16_t v : offsets_and_widths) put16(font, v);
  return font;
}

bytes build_test_fond(int16_t nfnt_id) {
  bytes family;
  put16(family, 0);   // flags
  put16(family, 128); // family id
  put16(family, 'A');
  put16(family, 'B');
  for (int i = 0; i < 4; i++) put16(family, 0); // ascent, descent, leading, widest
  for (int i = 0; i < 3; i++) put32(family, 0); // width, kerning and style tables: none
  for (int i = 0; i < 9 + 2 + 1; i++) put16(family, 0); // properties, international, version
  // The field holds the number of associations less one, so 0 means one. It sits at byte 52, after
  // the fixed part, and the whole resource is 60 bytes.
  put16(family, 0);                                       // one association
  put16(family, 8);                                       // size
  put16(family, 0);                                       // plain
  put16(family, (uint16_t)nfnt_id);
  return family;
}
