#include "byte_file.h"

#include <cstring>

#include "AtomicFileWriter.h"
#include "FileHandler.h"

namespace scenario {

bool write_byte_file(const std::string& path, const std::vector<uint8>& bytes, std::string& error)
{
  FileSpecifier target(path);
  AtomicFileWriter writer(target);
  if (!writer.begin()) {
    error = "cannot write " + path + ": " + strerror(target.get_error());
    return false;
  }
  if (!bytes.empty() && !writer.stream().write(int32(bytes.size()), bytes.data())) {
    writer.abandon();
    error = "writing " + path + " failed";
    return false;
  }
  if (!writer.commit()) {
    error = "writing " + path + " failed: " + strerror(target.get_error());
    return false;
  }
  return true;
}

} // namespace scenario
