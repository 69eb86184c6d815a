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

#include "csalerts.h"
#include "find_files.h"

FileSpecifier local_data_dir;
FileSpecifier preferences_dir;
FileSpecifier saved_games_dir;
FileSpecifier recordings_dir;
std::vector<FileSpecifier> data_search_path;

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

namespace {

// A new, empty file beside the target, under a dot name that listings skip.
// Created exclusively, so no file of the user's is ever taken over.
bool create_temporary_beside(const std::string& target, std::string& temporary, FILE*& fp) {
  const size_t slash = target.rfind('/');
  const std::string directory = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  const std::string leaf = slash == std::string::npos ? target : target.substr(slash + 1);
  for (int attempt = 0; attempt < 100; attempt++) {
    temporary = directory + "." + leaf + ".copy" + std::to_string(attempt);
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    fp = fdopen(fd, "wb");
    if (!fp) {
      int error = errno;
      ::close(fd);
      unlink(temporary.c_str());
      errno = error;
      return false;
    }
    return true;
  }
  errno = EEXIST;
  return false;
}

} // namespace

bool FileSpecifier::copy_contents_from(FileSpecifier& source) {
  last_error = 0;

  // A source that cannot be read leaves this file as it is.
  FileStream from;
  if (!source.open_file(from)) {
    last_error = source.get_error();
    return false;
  }

  std::string temporary;
  FILE* fp = nullptr;
  errno = 0;
  if (!create_temporary_beside(path, temporary, fp)) {
    record_errno();
    game_error_set(systemError, (int16)last_error);
    return false;
  }
  SDL_RWops* rw = SDL_RWFromFP(fp, 0);
  if (!rw) {
    fclose(fp);
    unlink(temporary.c_str());
    last_error = ENOMEM;
    return false;
  }
  FileStream to;
  to.attach(rw, true);

  int32 length = 0;
  if (!from.get_length(length)) last_error = from.get_error() ? from.get_error() : EIO;

  char block[1024];
  int32 done = 0;
  while (last_error == 0 && done < length) {
    const int32 count = length - done < (int32)sizeof(block) ? length - done : (int32)sizeof(block);
    if (!from.read(count, block)) {
      last_error = from.get_error() ? from.get_error() : EIO;
    } else if (!to.write(count, block)) {
      last_error = to.get_error() ? to.get_error() : EIO;
    } else {
      done += count;
    }
  }
  if (!to.close() && last_error == 0) last_error = to.get_error() ? to.get_error() : EIO;
  from.close();

  if (last_error == 0 && rename(temporary.c_str(), path.c_str()) != 0) record_errno();
  if (last_error != 0) {
    unlink(temporary.c_str());
    return false;
  }
  return true;
}

bool FileSpecifier::swap_with(FileSpecifier& other) {
  last_error = 0;
  FileSpecifier temporary;
  get_parent_directory(temporary);
  temporary.append_part("exchange_tmp_file");

  if (rename(path.c_str(), temporary.path.c_str()) != 0) return record_errno();
  // When the other file cannot move, this one goes back: otherwise it would
  // silently take the other's place and the exchange would report success.
  if (rename(other.path.c_str(), path.c_str()) != 0) {
    const int error = errno;
    rename(temporary.path.c_str(), path.c_str());
    errno = error;
    return record_errno();
  }
  if (rename(temporary.path.c_str(), other.path.c_str()) != 0) record_errno();
  return succeed_if_no_error();
}

// ---------------------------------------------------------------------------
// Listing

bool FileSpecifier::list_directory(std::vector<DirectoryListingEntry>& entries) {
  entries.clear();
  last_error = 0;
  DIR* directory = opendir(path.c_str());
  if (!directory) return record_errno();

  FileSpecifier base(path);
  while (struct dirent* entry = readdir(directory)) {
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
  closedir(directory);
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
      if (candidate.exists()) {
        path = candidate.path;
        last_error = 0;
        return true;
      }
    }
  }
  last_error = ENOENT;
  return false;
}
