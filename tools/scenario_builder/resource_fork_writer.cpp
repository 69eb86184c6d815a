/*
 * Builds a resource fork in memory and writes it as a file. The data section is laid out first,
 * noting where each resource starts; resources are then grouped by type, and the type list and map
 * are built from those positions and groups. The header comes last, because it needs the sizes of
 * both sections.
 */
#include "resource_fork_writer.h"

#include <algorithm>

#include "byte_file.h"

namespace scenario {

namespace {

const uint32 DATA_OFFSET = 256;
const uint32 MAP_HEADER_SIZE = 28; // the header copy, next map, file reference, attributes, two offsets
const uint32 TYPE_ENTRY_SIZE = 8;
const uint32 REFERENCE_SIZE = 12;

// Big-endian, keeping only the low 16 bits: 0x1234 goes out as 0x12, 0x34.
void put16(std::vector<uint8>& out, uint32 value)
{
  out.push_back(uint8(value >> 8));
  out.push_back(uint8(value));
}

void put32(std::vector<uint8>& out, uint32 value)
{
  put16(out, value >> 16);
  put16(out, value & 0xFFFF);
}

void set32(std::vector<uint8>& out, size_t at, uint32 value)
{
  for (int i = 0; i < 4; ++i)
    out[at + size_t(i)] = uint8(value >> (24 - 8 * i));
}

} // namespace

std::vector<uint8> resource_fork_bytes(const std::vector<resource_plan>& resources)
{
  std::vector<uint8> data;
  std::vector<uint32> positions;
  for (const resource_plan& r : resources) {
    // Positions count from the start of the data section and point at the length word, not the
    // bytes after it. If the first resource has 5 bytes, the second starts at 9.
    positions.push_back(uint32(data.size()));
    put32(data, uint32(r.data.size()));
    data.insert(data.end(), r.data.begin(), r.data.end());
  }

  std::vector<uint32> types;
  std::vector<std::vector<size_t>> members;
  for (size_t i = 0; i < resources.size(); ++i) {
    size_t t = 0;
    while (t < types.size() && types[t] != resources[i].type)
      ++t;
    if (t == types.size()) {
      types.push_back(resources[i].type);
      members.emplace_back();
    }
    members[t].push_back(i);
  }

  // Counts are stored less one, so that no types at all is 0xFFFF.
  std::vector<uint8> type_list;
  put16(type_list, uint32(types.size() - 1) & 0xFFFF);
  // Offsets count from the start of the type list, its 2-byte count included. With two types, the
  // first having 3 references, they are 2 + 16 = 18 and 18 + 36 = 54.
  uint32 reference_offset = 2 + TYPE_ENTRY_SIZE * uint32(types.size());
  for (size_t t = 0; t < types.size(); ++t) {
    put32(type_list, types[t]);
    put16(type_list, uint32(members[t].size() - 1));
    put16(type_list, reference_offset);
    reference_offset += REFERENCE_SIZE * uint32(members[t].size());
  }
  // The references must follow in the same type order as the entries above, or those offsets would
  // point at another type's.
  for (size_t t = 0; t < types.size(); ++t) {
    for (size_t i : members[t]) {
      put16(type_list, uint16(resources[i].id));
      put16(type_list, 0xFFFF);                       // no name
      put32(type_list, positions[i] & 0x00FFFFFF);    // attributes 0
      put32(type_list, 0);                            // handle
    }
  }

  const uint32 map_offset = DATA_OFFSET + uint32(data.size());
  // Room for the header copy, filled in below; it must be here already so that map.size() counts
  // it.
  std::vector<uint8> map(16, 0);
  put32(map, 0); // next map
  put16(map, 0); // file reference
  put16(map, 0); // attributes
  put16(map, MAP_HEADER_SIZE);
  put16(map, MAP_HEADER_SIZE + uint32(type_list.size())); // the names, none
  map.insert(map.end(), type_list.begin(), type_list.end());

  std::vector<uint8> fork(DATA_OFFSET, 0);
  set32(fork, 0, DATA_OFFSET);
  set32(fork, 4, map_offset);
  set32(fork, 8, uint32(data.size()));
  set32(fork, 12, uint32(map.size()));
  // Copied only once all four header fields are set.
  std::copy(fork.begin(), fork.begin() + 16, map.begin());
  fork.insert(fork.end(), data.begin(), data.end());
  fork.insert(fork.end(), map.begin(), map.end());
  return fork;
}

bool write_resource_file(const std::string& path, const std::vector<resource_plan>& resources, std::string& error)
{
  return write_byte_file(path, resource_fork_bytes(resources), error);
}

} // namespace scenario
