// Builders for files in the Mac wrappings: classic resource forks written by
// our own small writer, AppleSingle files written by Python's struct,
// MacBinary II files written by tobin, and a scratch directory for them.
#ifndef CORVANE_TEST_FORK_FIXTURES_H
#define CORVANE_TEST_FORK_FIXTURES_H

#include <cstdint>
#include <string>
#include <vector>
#include <sys/types.h>

typedef std::vector<uint8_t> bytes;

struct fixture_resource {
  uint32_t type;
  int16_t id;
  bytes data;
  std::string name; // empty: no name
};

uint32_t four_chars(const char* code);

// A resource fork laid out as the classic writers do: the 16-byte header, the
// data section at 256, then the map (types in the order first seen, each
// type's references in the order given, then the names).
bytes build_resource_fork(const std::vector<fixture_resource>& resources);

// A fresh directory under /tmp, removed with everything in it at the end, by
// the process that made it only: a death test's child, forked while it
// exists, leaves through exit() and must not take it from the parent.
class ScratchFolder {
public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::string& path() const { return root; }
  std::string file(const std::string& name) const { return root + "/" + name; }

private:
  std::string root;
  pid_t owner;
};

void write_bytes(const std::string& path, const bytes& data);
bytes read_bytes(const std::string& path); // empty when it cannot be read
bool path_exists(const std::string& path);
bytes pattern_bytes(size_t count, uint32_t seed);

// Runs python3 with the program text and the arguments; its exit status.
int run_python(const std::string& program, const std::vector<std::string>& arguments);

// An AppleSingle file written by Python's struct: entries (id, offset,
// length) as given, then the contents placed at their offsets.
struct applesingle_entry {
  uint32_t id;
  uint32_t offset;
  uint32_t length;
  bytes contents; // written at offset when not empty
};
void write_applesingle_with_python(const std::string& path, const std::vector<applesingle_entry>& entries,
                                   uint32_t magic = 0x00051600, uint32_t version = 0x00020000);

// A MacBinary II file written by tobin (from the fondu package). Empty data
// and resource forks are left out of its command line. The result is
// "<directory>/<name>.bin"; empty when tobin is missing or fails.
std::string write_macbinary_with_tobin(const ScratchFolder& directory, const std::string& name,
                                       const bytes& data_fork, const bytes& resource_fork,
                                       const char* type = "TEXT", const char* creator = "ttxt");

// Runs a shell command line; its exit status.
int run_command(const std::string& command);
// Runs python3 with the program text and arguments; what it wrote to
// standard output (empty when it failed).
std::string python_output(const std::string& program, const std::vector<std::string>& arguments);

// A bitmap font resource ('NFNT') of the characters A and B, 8 pixels high,
// 4 pixels wide and 5 apart: A is the columns 1..0..0..1 (0x90 per row), B
// the columns 0..1..1..0 (0x60 per row).
bytes build_test_nfnt();
// A font family resource ('FOND') with family id 128 whose one entry names
// the given 'NFNT' as size 8, plain style.
bytes build_test_fond(int16_t nfnt_id);

#endif
