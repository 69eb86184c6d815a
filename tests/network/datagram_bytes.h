// Bytes as hexadecimal text, and the struct encoders beside this file (the
// game's datagrams in datagram_struct.py) run over a list of cases.
#ifndef CORVANE_TEST_DATAGRAM_BYTES_H
#define CORVANE_TEST_DATAGRAM_BYTES_H

#include <cstddef>
#include <string>
#include <vector>

#include "cstypes.h"

typedef std::vector<uint8> byte_list;

// "-" for no bytes, as the encoder writes it.
std::string hex_of(const uint8* bytes, size_t count);
inline std::string hex_of(const byte_list& bytes) { return hex_of(bytes.data(), bytes.size()); }
byte_list bytes_of_hex(const std::string& hex);

// One answer line per case line from a struct encoder script beside this
// file; empty when python3 or the script failed.
std::vector<std::string> run_struct_script(const char* script, const std::vector<std::string>& cases);
std::vector<std::string> run_datagram_struct(const std::vector<std::string>& cases);

// A repeatable sequence of 32-bit values for the cases.
struct case_values {
  uint32 state;
  explicit case_values(uint32 seed) : state(seed) {}
  uint32 next()
  {
    state = state * 1664525u + 1013904223u;
    return state;
  }
  int32 below(int32 limit) { return int32((next() >> 8) % uint32(limit)); }
};

#endif
