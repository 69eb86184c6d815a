/*
 * Puts bytes on disk through a temporary that takes the target's place only at commit, and makes
 * sure a directory is there, reporting either failure as text.
 */
#include "byte_file.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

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
  // An empty list goes straight to the commit without a write.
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

bool ensure_directory(const std::string& path, std::string& error)
{
  if (path.empty()) {
    error = "no directory given";
    return false;
  }
  struct stat status;
  if (stat(path.c_str(), &status) != 0) {
    // Only the last part of the path is made: with a parent missing, mkdir fails and its reason is
    // reported.
    if (mkdir(path.c_str(), 0777) != 0) {
      error = "cannot create " + path + ": " + strerror(errno);
      return false;
    }
  } else if (!S_ISDIR(status.st_mode)) {
    error = path + " is not a directory";
    return false;
  }
  return true;
}

} // namespace scenario
