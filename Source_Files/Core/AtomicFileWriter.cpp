// Replacing a file through an exclusive temporary beside it.
#include "AtomicFileWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <vector>

#include "csalerts.h"

int (*file_layer_rename)(const char* from, const char* to) = std::rename;

namespace {

const int MAX_TEMPORARY_ATTEMPTS = 100;
// As many links as the system itself follows before it gives up with ELOOP.
const int MAX_LINK_HOPS = 40;
// Room in a 255-byte name for the dot and the suffix after the leaf.
const size_t MAX_TEMPORARY_LEAF = 200;

std::string directory_part(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The path a write to path lands on: symbolic links followed to the entry
// they name, which need not exist yet.
bool follow_links(const std::string& path, std::string& resolved, int& error) {
  std::string current = path;
  std::vector<char> text(PATH_MAX + 1);
  for (int hop = 0; hop <= MAX_LINK_HOPS; hop++) {
    struct stat status;
    if (lstat(current.c_str(), &status) != 0) {
      if (errno != ENOENT) {
        error = errno;
        return false;
      }
      resolved = current; // a new file
      return true;
    }
    if (!S_ISLNK(status.st_mode)) {
      resolved = current;
      return true;
    }
    const ssize_t length = readlink(current.c_str(), text.data(), text.size());
    if (length < 0) {
      error = errno;
      return false;
    }
    if (length == 0 || (size_t)length >= text.size()) {
      error = length == 0 ? ENOENT : ENAMETOOLONG;
      return false;
    }
    const std::string link(text.data(), (size_t)length);
    current = link[0] == '/' ? link : directory_part(current) + link;
  }
  error = ELOOP;
  return false;
}

// Best effort: the rename is on the disk once the directory is synced. Some
// file systems cannot sync a directory; the file itself already is.
void sync_directory_of(const std::string& path) {
  const std::string directory = directory_part(path);
  const int fd = open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  ::close(fd);
}

} // namespace

std::string temporary_path_for(const std::string& file, int attempt) {
  const size_t slash = file.rfind('/');
  const std::string leaf = slash == std::string::npos ? file : file.substr(slash + 1);
  return directory_part(file) + "." + leaf.substr(0, MAX_TEMPORARY_LEAF) + ".tmp" + std::to_string(getpid()) + "-" +
         std::to_string(attempt);
}

int create_exclusive_temporary(const std::string& file, int access, mode_t mode, std::string& name, int& error) {
  for (int attempt = 0; attempt < MAX_TEMPORARY_ATTEMPTS; attempt++) {
    name = temporary_path_for(file, attempt);
    const int fd = open(name.c_str(), access | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0) return fd;
    if (errno != EEXIST) {
      error = errno;
      return -1;
    }
  }
  error = EEXIST;
  return -1;
}

AtomicFileWriter::AtomicFileWriter(FileSpecifier& file) : target(file) {}

AtomicFileWriter::~AtomicFileWriter() { abandon(); }

bool AtomicFileWriter::fail(int error) {
  abandon();
  target.last_error = error ? error : EIO;
  game_error_set(systemError, (int16)target.last_error);
  return false;
}

bool AtomicFileWriter::begin() {
  abandon();
  target.last_error = 0;
  int error = 0;
  if (!follow_links(target.get_path_string(), destination, error)) return fail(error);

  struct stat status;
  const bool replacing = stat(destination.c_str(), &status) == 0;
  if (!replacing && errno != ENOENT) return fail(errno);
  if (replacing && !S_ISREG(status.st_mode)) return fail(S_ISDIR(status.st_mode) ? EISDIR : EINVAL);
  // The rename needs only the directory's permission: a file its owner made
  // read-only is refused as writing into it would be.
  if (replacing && access(destination.c_str(), W_OK) != 0) return fail(errno);

  int fd = create_exclusive_temporary(destination, O_RDWR, 0666, temporary, error);
  if (fd < 0) return fail(error);
  temporary_exists = true;

  if (replacing && fchmod(fd, status.st_mode & 0777) != 0) {
    error = errno;
    ::close(fd);
    return fail(error);
  }
  FILE* fp = fdopen(fd, "w+b");
  if (!fp) {
    error = errno;
    ::close(fd);
    return fail(error);
  }
  if (!contents.attach(fp, FileStream::open_mode::updating)) return fail(ENOMEM);
  return true;
}

bool AtomicFileWriter::commit() {
  vassert(temporary_exists);
  // A caller that took the file away with release_rwops left nothing to sync.
  if (!contents.is_open()) return fail(EBADF);
  if (!contents.finish(true)) return fail(contents.get_error());
  if (file_layer_rename(temporary.c_str(), destination.c_str()) != 0) return fail(errno);
  temporary_exists = false;
  sync_directory_of(destination);
  target.last_error = 0;
  return true;
}

void AtomicFileWriter::abandon() {
  if (contents.is_open()) contents.close();
  if (temporary_exists) unlink(temporary.c_str());
  temporary_exists = false;
}

bool write_file_atomically(FileSpecifier& target, const std::function<bool(FileStream&)>& write_contents) {
  AtomicFileWriter writer(target);
  if (!writer.begin()) return false;
  if (!write_contents(writer.stream())) {
    const int32 error = writer.stream().get_error();
    return writer.fail(error ? error : ECANCELED);
  }
  return writer.commit();
}
