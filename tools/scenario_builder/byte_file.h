// Writes a whole file of bytes the way the builder writes every file: into
// a temporary beside it that takes the old file's place only once whole.
#ifndef CORVANE_SCENARIO_BYTE_FILE_H
#define CORVANE_SCENARIO_BYTE_FILE_H

#include <string>
#include <vector>

#include "cstypes.h"

namespace scenario {

// False, with the reason in error, when anything failed; an old file is then
// left as it was.
bool write_byte_file(const std::string& path, const std::vector<uint8>& bytes, std::string& error);

// Creates the directory when it is missing; false, with the reason in error,
// when it cannot be made or the name holds something else.
bool ensure_directory(const std::string& path, std::string& error);

} // namespace scenario

#endif
