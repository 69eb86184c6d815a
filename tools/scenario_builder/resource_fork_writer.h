// Bare resource forks: the 16-byte header, the data section from byte 256,
// then the map (the header again, the type list with each type's
// references, no names).  The pictures and fonts files start as forks.
#ifndef CORVANE_SCENARIO_RESOURCE_FORK_WRITER_H
#define CORVANE_SCENARIO_RESOURCE_FORK_WRITER_H

#include <string>
#include <vector>

#include "cstypes.h"

namespace scenario {

struct resource_plan {
  uint32 type; // four characters, as tag_code gives them
  int16 id;
  std::vector<uint8> data;
};

// The fork's bytes; types in the order first seen, each type's references
// in the order given.  No resources give the empty map, whose type count
// less one is -1.
std::vector<uint8> resource_fork_bytes(const std::vector<resource_plan>& resources);

// Writes the fork as a file through a temporary beside it; false, with the
// reason in error, when anything failed (an old file is then left as it was).
bool write_resource_file(const std::string& path, const std::vector<resource_plan>& resources, std::string& error);

} // namespace scenario

#endif
