/*
 * Writes terminals as big-endian 16-bit fields: a header, the groups, the faces, then the raw
 * text. Each terminal starts with its own total length, and the next follows without padding.
 */
#include "terminal_fixtures.h"

namespace {

void put16(std::vector<uint8>& out, int32 value)
{
  out.push_back(uint8(uint32(value) >> 8));
  out.push_back(uint8(value));
}

} // namespace

terminal_groupings terminal_group(int16 type, int16 start, int16 length, int16 permutation, int16 flags,
                                  int16 maximum_line_count)
{
  // The struct begins with flags, unlike the parameters, which put type first.
  return terminal_groupings{flags, type, permutation, start, length, maximum_line_count};
}

std::vector<uint8> pack_terminal_fixtures(const std::vector<terminal_fixture>& terminals)
{
  std::vector<uint8> out;
  for (const terminal_fixture& t : terminals) {
    // The 10 covers the five header fields, this length included: two groups and 6 characters of
    // text give 10 + 24 + 6 = 40.
    put16(out, int32(10 + 12 * t.groups.size() + 6 * t.faces.size() + t.text.size()));
    put16(out, t.flags);
    put16(out, t.lines_per_page);
    put16(out, int32(t.groups.size()));
    put16(out, int32(t.faces.size()));
    for (const terminal_groupings& g : t.groups) {
      put16(out, g.flags);
      put16(out, g.type);
      put16(out, g.permutation);
      put16(out, g.start_index);
      put16(out, g.length);
      put16(out, g.maximum_line_count);
    }
    for (const text_face_data& f : t.faces) {
      put16(out, f.index);
      put16(out, f.face);
      put16(out, f.color);
    }
    out.insert(out.end(), t.text.begin(), t.text.end());
  }
  return out;
}
