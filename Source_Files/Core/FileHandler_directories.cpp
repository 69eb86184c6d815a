// Path text, file system operations on specifiers, copying and exchanging
// files, directory listings and the standard directories.
#include "FileHandler.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "AtomicFileWriter.h"
#include "Logging.h"
#include "csalerts.h"
#include "find_files.h"

FileSpecifier local_data_dir;
FileSpecifier preferences_dir;
FileSpecifier saved_games_dir;
FileSpecifier recordings_dir;
std::vector<FileSpecifier> data_search_path;

dirent* (*file_layer_readdir)(DIR* directory) = readdir;

// ---------------------------------------------------------------------------
// Listing order

bool DirectoryListingEntry::operator<(const DirectoryListingEntry& other) const {
  if (is_directory != other.is_directory) return is_directory;
  const size_t common = name.size() < other.name.size() ? name.size() : other.name.size();
  const int order = memcmp(name.data(), other.name.data(), common); // unsigned bytes
  if (order != 0) return order < 0;
  return name.size() < other.name.size();
}

// ---------------------------------------------------------------------------
// Path text

FileSpecifier::FileSpecifier(const std::string& new_path) : path(new_path) { canonicalize(); }

FileSpecifier::FileSpecifier(const char* new_path) : path(new_path ? new_path : "") { canonicalize(); }

void FileSpecifier::set_path(const std::string& new_path) {
  path = new_path;
  canonicalize();
}

void FileSpecifier::canonicalize() {
  std::string clean;
  clean.reserve(path.size());
  for (char c : path) {
    if (c == '/' && !clean.empty() && clean.back() == '/') continue;
    clean += c;
  }
  if (clean.size() > 1 && clean.back() == '/') clean.pop_back();
  path.swap(clean);
}

void FileSpecifier::append_part(const std::string& part) {
  if (path.empty() || path.back() != '/') path += '/';
  path += part;
  canonicalize();
}

void FileSpecifier::split_into_directory_and_leaf(std::string& directory, std::string& leaf) const {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    directory = path;
    leaf.clear();
  } else if (slash == 0) {
    directory = "/";
    leaf = path.substr(1);
  } else {
    directory = path.substr(0, slash);
    leaf = path.substr(slash + 1);
  }
}

void FileSpecifier::get_parent_directory(FileSpecifier& parent) const {
  std::string directory, leaf;
  split_into_directory_and_leaf(directory, leaf);
  parent.path = directory;
  parent.canonicalize();
  parent.last_error = 0;
}

void FileSpecifier::get_leaf_name(char* buffer, size_t capacity) const {
  if (!buffer || capacity == 0) return;
  const size_t slash = path.rfind('/');
  const std::string leaf = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t n = leaf.size() < capacity - 1 ? leaf.size() : capacity - 1;
  memcpy(buffer, leaf.data(), n);
  buffer[n] = '\0';
}

// ---------------------------------------------------------------------------
// File system operations

bool FileSpecifier::record_errno() {
  last_error = errno ? errno : EIO;
  return false;
}

bool FileSpecifier::exists() {
  last_error = 0;
  if (access(path.c_str(), R_OK) != 0) record_errno();
  return succeed_if_no_error();
}

bool FileSpecifier::exists_as_file() {
  if (!exists()) return false;
  struct stat status;
  if (stat(path.c_str(), &status) != 0) return record_errno();
  if (!S_ISREG(status.st_mode)) last_error = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
  return succeed_if_no_error();
}

bool FileSpecifier::exists_as_directory() {
  if (!exists()) return false;
  struct stat status;
  if (stat(path.c_str(), &status) != 0) return record_errno();
  if (!S_ISDIR(status.st_mode)) last_error = ENOTDIR;
  return succeed_if_no_error();
}

bool FileSpecifier::create_directory() {
  last_error = 0;
  if (mkdir(path.c_str(), 0777) != 0) record_errno();
  return succeed_if_no_error();
}

bool FileSpecifier::remove() {
  last_error = 0;
  if (::remove(path.c_str()) != 0) record_errno();
  return succeed_if_no_error();
}

bool FileSpecifier::create(file_type_code) {
  // The file comes into being when it is opened for writing.
  ::remove(path.c_str());
  last_error = 0;
  return true;
}

bool FileSpecifier::get_free_space(uint32& bytes) {
  bytes = REPORTED_FREE_SPACE;
  return true;
}

int32 FileSpecifier::get_modification_date() {
  last_error = 0;
  struct stat status;
  if (stat(path.c_str(), &status) != 0) {
    record_errno();
    return 0;
  }
  return (int32)status.st_mtime;
}

// ---------------------------------------------------------------------------
// Copying and exchanging

bool FileSpecifier::copy_contents_from(FileSpecifier& source) {
  last_error = 0;

  // A source that cannot be read leaves this file as it is.
  FileStream from;
  if (!source.open_file(from)) {
    last_error = source.get_error();
    return false;
  }

  int32 read_error = 0;
  const bool copied = write_file_atomically(*this, [&from, &read_error](FileStream& to) {
    int32 length = 0;
    if (!from.get_length(length)) {
      read_error = from.get_error() ? from.get_error() : EIO;
      return false;
    }
    char block[1024];
    for (int32 done = 0; done < length;) {
      const int32 count = length - done < (int32)sizeof(block) ? length - done : (int32)sizeof(block);
      if (!from.read(count, block)) {
        read_error = from.get_error() ? from.get_error() : EIO;
        return false;
      }
      if (!to.write(count, block)) return false;
      done += count;
    }
    return true;
  });
  from.close();
  // A failed read is this copy's error, in the pending game error too.
  if (read_error != 0) {
    last_error = read_error;
    game_error_set(systemError, (int16)read_error);
  }
  return copied;
}

namespace {

// Reports where a file was left when putting it back failed; the exchange
// removes nothing, so no data is lost, but the names no longer say so.
void log_file_left_at(const std::string& was, const std::string& now) {
  logError("exchanging files failed and could not be undone: the file that was %s is now %s", was.c_str(),
           now.c_str());
}

} // namespace

bool FileSpecifier::swap_with(FileSpecifier& other) {
  last_error = 0;
  // A placeholder made exclusively: the rename below then replaces nothing
  // but our own empty file, never a user's file of that name.
  std::string temporary;
  int error = 0;
  const int fd = create_exclusive_temporary(path, O_WRONLY, 0600, temporary, error);
  if (fd < 0) {
    last_error = error;
    return false;
  }
  ::close(fd);

  if (file_layer_rename(path.c_str(), temporary.c_str()) != 0) {
    record_errno();
    unlink(temporary.c_str());
    return false;
  }
  // When the other file cannot move, this one goes back: otherwise it would
  // silently take the other's place and the exchange would report success.
  if (file_layer_rename(other.path.c_str(), path.c_str()) != 0) {
    record_errno();
    if (file_layer_rename(temporary.c_str(), path.c_str()) != 0) log_file_left_at(path, temporary);
    return false;
  }
  // This file cannot take the other's name: the other file goes back to its
  // own, then this one to its own.
  if (file_layer_rename(temporary.c_str(), other.path.c_str()) != 0) {
    record_errno();
    if (file_layer_rename(path.c_str(), other.path.c_str()) != 0) {
      log_file_left_at(other.path, path);
      log_file_left_at(path, temporary);
    } else if (file_layer_rename(temporary.c_str(), path.c_str()) != 0) {
      log_file_left_at(path, temporary);
    }
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Listing

bool FileSpecifier::list_directory(std::vector<DirectoryListingEntry>& entries) {
  entries.clear();
  last_error = 0;
  DIR* directory = opendir(path.c_str());
  if (!directory) return record_errno();

  FileSpecifier base(path);
  for (;;) {
    // The end of the directory and a failed read both give no entry; only a
    // failure sets errno.
    errno = 0;
    const dirent* entry = file_layer_readdir(directory);
    if (!entry) break;
    const char* name = entry->d_name;
    FileSpecifier full = base;
    full.append_part(name);
    struct stat status;
    if (stat(full.path.c_str(), &status) != 0) continue;
    const bool is_directory = S_ISDIR(status.st_mode);
    // Dot files, "." and ".." are hidden; dot directories such as .cache are not.
    if (name[0] == '.' && !(is_directory && name[1] != '\0' && name[1] != '.')) continue;
    const int32 size = status.st_size > INT32_MAX ? INT32_MAX : (int32)status.st_size;
    entries.emplace_back(name, size, is_directory);
  }
  // A listing cut short is not the directory's contents: fail rather than
  // hand out part of it as the whole.
  const int read_error = errno;
  closedir(directory);
  if (read_error != 0) {
    entries.clear();
    last_error = read_error;
    return false;
  }
  last_error = 0;
  return true;
}

// ---------------------------------------------------------------------------
// Standard directories and the data search path

void FileSpecifier::set_to_local_data_dir() { path = local_data_dir.path; }
void FileSpecifier::set_to_preferences_dir() { path = preferences_dir.path; }
void FileSpecifier::set_to_saved_games_dir() { path = saved_games_dir.path; }
void FileSpecifier::set_to_recordings_dir() { path = recordings_dir.path; }

void FileSpecifier::set_to_first_data_dir() {
  vassert(!data_search_path.empty());
  path = data_search_path.front().path;
}

bool FileSpecifier::locate_in_data_path(const char* name) {
  if (name && data_file_name_is_safe(name)) {
    for (const FileSpecifier& directory : data_search_path) {
      FileSpecifier candidate(directory.path);
      candidate.append_part(name);
      if (candidate.exists_as_file()) {
        path = candidate.path;
        last_error = 0;
        return true;
      }
    }
  }
  last_error = ENOENT;
  return false;
}
