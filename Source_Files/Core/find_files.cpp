// Searches of directory trees for files of a kind.
#include "find_files.h"

#include <algorithm>
#include <set>
#include <utility>

#include <sys/stat.h>
#include <sys/types.h>

namespace {

// The checksum field of a wad header.
const int32 WAD_CHECKSUM_OFFSET = 68;

} // namespace

// Directories already searched, by device and inode: a link that leads back
// up the tree would otherwise make the walk endless.
struct FileFinder::visited_directories {
  // Inode numbers repeat across devices, so only the pair tells directories apart.
  std::set<std::pair<dev_t, ino_t>> seen;

  // False when the directory was searched before (or cannot be examined).
  bool first_visit(const FileSpecifier& directory) {
    struct stat status;
    // stat follows links, so a link and its target give the same pair and count as one directory.
    if (stat(directory.get_path(), &status) != 0)
      return false;
    return seen.insert(std::make_pair(status.st_dev, status.st_ino)).second;
  }
};

bool FileFinder::search(FileSpecifier& directory, file_type_code type, bool recursive) {
  // Each search starts with an empty record, so one finder can search the same tree again.
  visited_directories visited;
  return search_in(directory, type, recursive, visited);
}

bool FileFinder::search_in(FileSpecifier& directory, file_type_code type, bool recursive,
                           visited_directories& visited) {
  if (!visited.first_visit(directory))
    return false;
  std::vector<DirectoryListingEntry> entries;
  if (!directory.list_directory(entries))
    return false;
  // The order decides which file wins when several match, because the walk stops at the first one
  // accepted.
  std::sort(entries.begin(), entries.end());

  for (const DirectoryListingEntry& entry : entries) {
    FileSpecifier file = directory;
    file.canonicalize();
    file.append_part(entry.name);
    if (entry.is_directory) {
      // Without recursive a subdirectory is passed over; it is not offered to on_found either.
      if (recursive && search_in(file, type, recursive, visited))
        return true;
    } else if (type == _file_type_none || file.get_file_type() == type) {
      if (on_found(file))
        return true;
    }
  }
  return false;
}

bool FindByChecksum::on_found(FileSpecifier& file) {
  FileStream stream;
  if (!file.open_file(stream))
    return false;
  uint8 field[4];
  const bool read = stream.set_position(WAD_CHECKSUM_OFFSET) && stream.read(sizeof(field), field);
  stream.close();
  if (!read)
    return false;
  // The casts come before the shifts because a uint8 promotes to signed int, where a first byte of
  // 0x80 or more would reach the sign bit. Bytes 12 34 56 78 (hex) give 0x12345678.
  const uint32 checksum = (static_cast<uint32>(field[0]) << 24) | (static_cast<uint32>(field[1]) << 16) |
                          (static_cast<uint32>(field[2]) << 8) | static_cast<uint32>(field[3]);
  if (checksum != wanted_checksum)
    return false;
  result = file;
  return true;
}

bool FindByDate::on_found(FileSpecifier& file) {
  if (file.get_modification_date() != wanted_date)
    return false;
  result = file;
  return true;
}

// Answering false keeps the walk going to its end, so search returns false even when files were
// collected; the outcome is read from found.
bool FindAllFiles::on_found(FileSpecifier& file) {
  found.push_back(file);
  return false;
}

bool search_wad_by_checksum(FileSpecifier& file, file_type_code type, uint32 checksum) {
  for (FileSpecifier directory : data_search_path) {
    FindByChecksum finder(checksum);
    if (finder.search(directory, type, true)) {
      file = finder.result;
      return true;
    }
  }
  return false;
}

bool search_file_by_date(FileSpecifier& file, file_type_code type, int32 date) {
  // The loop variable is a copy, so search, which takes a non-const reference, never gets the
  // path's own entry.
  for (FileSpecifier directory : data_search_path) {
    FindByDate finder(date);
    if (finder.search(directory, type, true)) {
      file = finder.result;
      return true;
    }
  }
  return false;
}
