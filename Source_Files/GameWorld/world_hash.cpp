// The world state hash.
#include "world_hash.h"

#include <algorithm>

#include "world_parts.h"

// Boils the world's state down to one 64-bit value. Bytes are mixed in one at a time, so their
// order counts. world_state_hash_parts walks the list of parts and collects their hashes,
// world_state_hash folds these in list order into a final one, and differing_world_hash_parts
// names where two such lists disagree.
void world_state_hasher::add_bytes(const uint8* bytes, size_t count)
{
  for (size_t i = 0; i < count; ++i) {
    state ^= bytes[i];
    state *= 0x100000001b3ULL;
  }
}

void world_state_hasher::add_16(uint16 value)
{
  const uint8 bytes[2] = {uint8(value >> 8), uint8(value)};
  add_bytes(bytes, 2);
}

void world_state_hasher::add_32(uint32 value)
{
  const uint8 bytes[4] = {uint8(value >> 24), uint8(value >> 16), uint8(value >> 8), uint8(value)};
  add_bytes(bytes, 4);
}

namespace {

// A part that hashes as it is saved: its count, then its stored bytes.
uint64 hash_as_saved(const world_part& part)
{
  const size_t count = part.saved_count();
  world_state_hasher h;
  h.add_32(uint32(count));
  if (count > 0) {
    std::vector<uint8> bytes(count * part.record_size, 0);
    part.pack(bytes.data(), count);
    h.add_bytes(bytes.data(), bytes.size());
  }
  return h.value();
}

} // namespace

std::vector<world_hash_part> world_state_hash_parts()
{
  std::vector<world_hash_part> hashes;
  for (const world_part* part = world_parts_begin(); part != world_parts_end(); ++part) {
    // A part's own hash function wins even where a reason not to hash is given; that reason only
    // holds back the saved-form fallback.
    if (part->hash)
      hashes.push_back({part->name, part->hash()});
    else if (!part->why_not_hashed)
      hashes.push_back({part->name, hash_as_saved(*part)});
  }
  return hashes;
}
uint64 world_state_hash()
{
  world_state_hasher h;
  for (const world_hash_part& part : world_state_hash_parts()) {
    for (int shift = 56; shift >= 0; shift -= 8)
      h.add_u8(uint8(part.hash >> shift));
  }
  return h.value();
}

std::string differing_world_hash_parts(const std::vector<world_hash_part>& a, const std::vector<world_hash_part>& b)
{
  std::string names;
  const size_t count = std::max(a.size(), b.size());
  for (size_t i = 0; i < count; ++i) {
    // Parts pair up by position, so one absent from the middle of a list also reports those after
    // it: A, B, C against A, C gives "B, C".
    const bool same = i < a.size() && i < b.size() && a[i].name == b[i].name && a[i].hash == b[i].hash;
    if (same)
      continue;
    if (!names.empty())
      names += ", ";
    names += i < a.size() ? a[i].name : b[i].name;
  }
  return names;
}
