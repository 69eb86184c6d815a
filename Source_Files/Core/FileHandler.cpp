// Open file streams over stdio files, the AppleSingle and MacBinary II
// wrapper tests, opening files and telling a data file's kind.
#include "FileHandler.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "crc.h"
#include "csalerts.h"

namespace {

uint16 be16(const uint8* p) { return (uint16)((p[0] << 8) | p[1]); }
uint32 be32(const uint8* p) { return ((uint32)p[0] << 24) | ((uint32)p[1] << 16) | ((uint32)p[2] << 8) | p[3]; }

// Size of the whole file behind the handle; the position is left at 0.
bool file_size_of(SDL_RWops* rw, int64& size) {
  int end = SDL_RWseek(rw, 0, RW_SEEK_END);
  if (end < 0) return false;
  if (SDL_RWseek(rw, 0, RW_SEEK_SET) < 0) return false;
  size = end;
  return true;
}

bool read_exactly(SDL_RWops* rw, void* buffer, int count) {
  return SDL_RWread(rw, buffer, 1, count) == count;
}

const uint32 APPLESINGLE_MAGIC = 0x00051600;
const uint32 APPLESINGLE_VERSION = 0x00020000;
const int APPLESINGLE_HEADER_SIZE = 26;
const int APPLESINGLE_ENTRY_SIZE = 12;
const uint32 APPLESINGLE_DATA_FORK = 1;
const uint32 APPLESINGLE_RESOURCE_FORK = 2;

const int MACBINARY_HEADER_SIZE = 128;

} // namespace

// ---------------------------------------------------------------------------
// Wrapper tests

bool find_applesingle_fork(SDL_RWops* rw, bool want_resource_fork, int32& offset, int32& length) {
  int64 size;
  if (!file_size_of(rw, size)) return false;
  uint8 header[APPLESINGLE_HEADER_SIZE];
  if (!read_exactly(rw, header, sizeof(header))) return false;
  if (be32(header) != APPLESINGLE_MAGIC) return false;
  if (be32(header + 4) != APPLESINGLE_VERSION) return false;
  const uint16 count = be16(header + 24);
  const uint32 wanted = want_resource_fork ? APPLESINGLE_RESOURCE_FORK : APPLESINGLE_DATA_FORK;
  for (uint16 i = 0; i < count; i++) {
    uint8 entry[APPLESINGLE_ENTRY_SIZE];
    if (!read_exactly(rw, entry, sizeof(entry))) return false;
    if (be32(entry) != wanted) continue;
    const uint64 entry_offset = be32(entry + 4);
    const uint64 entry_length = be32(entry + 8);
    // A fork that does not lie inside the file makes this no usable wrapper.
    if (entry_offset + entry_length > (uint64)size) return false;
    offset = (int32)entry_offset;
    length = (int32)entry_length;
    return true;
  }
  return false;
}

bool find_macbinary_forks(SDL_RWops* rw, int32& data_length, int32& resource_length) {
  int64 size;
  if (!file_size_of(rw, size)) return false;
  if (size < MACBINARY_HEADER_SIZE) return false;
  uint8 header[MACBINARY_HEADER_SIZE];
  if (!read_exactly(rw, header, sizeof(header))) return false;
  if (header[0] != 0) return false;
  if (header[1] > 63) return false;
  if (header[74] != 0) return false;
  if (header[122] < 129) return false;
  if (header[123] < 129) return false;
  if (crc16_xmodem(header, 124) != be16(header + 124)) return false;
  const uint64 data = be32(header + 83);
  const uint64 resource = be32(header + 87);
  const uint64 resource_start = MACBINARY_HEADER_SIZE + ((data + 127) & ~(uint64)127);
  if (MACBINARY_HEADER_SIZE + data > (uint64)size) return false;
  if (resource > 0 && resource_start + resource > (uint64)size) return false;
  data_length = (int32)data;
  resource_length = (int32)resource;
  return true;
}

// ---------------------------------------------------------------------------
// FileStream

FileStream::~FileStream() { close(); }

void FileStream::record_error(int32 error) {
  // The first error stays until the caller clears it.
  if (last_error == 0) last_error = error;
}

void FileStream::forget_handle() {
  file = nullptr;
  handle = nullptr;
  writable = false;
  forked = false;
  fork_offset = 0;
  fork_length = 0;
  write_failed = false;
  last_direction = direction::none;
}

bool FileStream::attach(FILE* fp, open_mode mode) {
  forget_handle();
  last_error = 0;
  // Without autoclose: the stream closes the file itself, checking the result.
  SDL_RWops* rw = SDL_RWFromFP(fp, 0);
  if (!rw) {
    fclose(fp);
    last_error = ENOMEM;
    return false;
  }
  file = fp;
  handle = rw;
  writable = mode != open_mode::reading;
  if (mode != open_mode::reading) return true;

  int32 offset, length, resource_length;
  if (find_applesingle_fork(rw, false, offset, length)) {
    forked = true;
    fork_offset = offset;
    fork_length = length;
  } else if (find_macbinary_forks(rw, length, resource_length)) {
    forked = true;
    fork_offset = MACBINARY_HEADER_SIZE;
    fork_length = length;
  }
  fseek(file, fork_offset, SEEK_SET);
  return true;
}

bool FileStream::close() { return finish(false); }

bool FileStream::finish(bool sync) {
  if (!file) return true;
  bool ok = !write_failed;
  // Only a file being written can lose data here. Writes through the SDL
  // handle pass by write(): the file's own error flag tells of them.
  if (writable) {
    if (ferror(file)) {
      record_error(EIO);
      ok = false;
    }
    errno = 0;
    if (fflush(file) != 0) {
      record_error(errno ? errno : EIO);
      ok = false;
    }
    errno = 0;
    if (sync && ok && fsync(fileno(file)) != 0) {
      record_error(errno ? errno : EIO);
      ok = false;
    }
  }
  SDL_FreeRW(handle);
  errno = 0;
  if (fclose(file) != 0 && writable) {
    record_error(errno ? errno : EIO);
    ok = false;
  }
  forget_handle();
  if (ok) last_error = 0;
  return ok;
}

bool FileStream::turn_to(direction next) {
  if (last_direction != direction::none && last_direction != next) {
    errno = 0;
    if (fseek(file, 0, SEEK_CUR) != 0) {
      seek_failed();
      return false;
    }
  }
  last_direction = next;
  return true;
}

void FileStream::seek_failed() {
  record_error(errno ? errno : EIO);
  // A seek first flushes what is buffered: when it fails, those bytes are lost.
  if (writable) write_failed = true;
}

bool FileStream::get_position(int32& position) {
  if (!file) return false;
  errno = 0;
  const long here = ftell(file);
  if (here < 0) {
    record_error(errno ? errno : EIO);
    return false;
  }
  if ((int64)here - fork_offset > INT32_MAX) {
    record_error(EOVERFLOW);
    return false;
  }
  position = (int32)(here - fork_offset);
  return true;
}

bool FileStream::set_position(int32 position) {
  if (!file) return false;
  const int64 target = (int64)fork_offset + position;
  if (target < 0 || target > INT32_MAX) {
    record_error(EINVAL);
    return false;
  }
  errno = 0;
  if (fseek(file, (long)target, SEEK_SET) != 0) {
    seek_failed();
    return false;
  }
  last_direction = direction::none;
  return true;
}

bool FileStream::get_length(int32& length) {
  if (!file) return false;
  if (forked) {
    length = fork_length;
    return true;
  }
  errno = 0;
  const long here = ftell(file);
  if (here < 0 || fseek(file, 0, SEEK_END) != 0) {
    seek_failed();
    return false;
  }
  const long end = ftell(file);
  const int end_error = errno;
  // Back to where the stream was even when the end could not be told (a
  // 32-bit long past 2 GiB), so that what the caller reads next is unchanged.
  const bool back = fseek(file, here, SEEK_SET) == 0;
  if (end < 0 || !back) {
    if (end < 0) errno = end_error;
    seek_failed();
    return false;
  }
  last_direction = direction::none;
#if LONG_MAX > INT32_MAX
  // A 32-bit long cannot get here with a longer file: ftell has failed.
  if (end > INT32_MAX) {
    record_error(EOVERFLOW);
    return false;
  }
#endif
  length = (int32)end;
  return true;
}

bool FileStream::read(int32 count, void* buffer) {
  if (!file) return false;
  if (count < 0) {
    record_error(EINVAL);
    return false;
  }
  if (count == 0) return true;
  if (!turn_to(direction::reading)) return false;
  errno = 0;
  if (fread(buffer, 1, (size_t)count, file) != (size_t)count) {
    // At the end of the file there is no error number to keep.
    record_error(errno);
    return false;
  }
  return true;
}

bool FileStream::write(int32 count, const void* buffer) {
  if (!file) return false;
  if (count < 0) {
    record_error(EINVAL);
    write_failed = true;
    return false;
  }
  if (count == 0) return true;
  if (!turn_to(direction::writing)) {
    write_failed = true;
    return false;
  }
  errno = 0;
  if (fwrite(buffer, 1, (size_t)count, file) != (size_t)count) {
    record_error(errno ? errno : EIO);
    write_failed = true;
    return false;
  }
  return true;
}

SDL_RWops* FileStream::release_rwops() {
  if (!file) return nullptr;
  // A handle of the caller's own, which closes the file when it is closed.
  SDL_RWops* owned = SDL_RWFromFP(file, 1);
  if (!owned) {
    record_error(ENOMEM);
    return nullptr;
  }
  SDL_FreeRW(handle);
  forget_handle();
  last_error = 0;
  return owned;
}

// ---------------------------------------------------------------------------
// Opening

bool FileSpecifier::open_stream(FileStream& stream, const char* mode, FileStream::open_mode kind) {
  if (stream.is_open()) stream.close();
  stream.last_error = 0;
  stream.write_failed = false;

  errno = 0;
  FILE* fp = fopen(path.c_str(), mode);
  // A directory opens for reading, and every read of it then fails: it is
  // refused here, with the number that says why.
  struct stat status;
  if (fp && fstat(fileno(fp), &status) == 0 && S_ISDIR(status.st_mode)) {
    fclose(fp);
    fp = nullptr;
    errno = EISDIR;
  }
  if (fp && !stream.attach(fp, kind)) errno = ENOMEM;
  if (!fp || !stream.is_open()) {
    last_error = errno ? errno : EIO;
    game_error_set(systemError, (int16)last_error);
    return false;
  }
  last_error = 0;
  return true;
}

bool FileSpecifier::open_file(FileStream& stream, bool writable) {
  return open_stream(stream, writable ? "wb" : "rb",
                     writable ? FileStream::open_mode::writing : FileStream::open_mode::reading);
}

bool FileSpecifier::open_file_for_update(FileStream& stream) {
  return open_stream(stream, "r+b", FileStream::open_mode::updating);
}

// ---------------------------------------------------------------------------
// File kind from content

namespace {

// Reads count bytes at position; fails rather than read past the end.
bool read_at(FileStream& stream, int32 length, int32 position, int32 count, uint8* buffer) {
  if ((int64)position + count > length) return false;
  return stream.set_position(position) && stream.read(count, buffer);
}

bool tag_is(const uint8* p, const char* tag) { return memcmp(p, tag, 4) == 0; }

file_type_code sniff_file_type(FileStream& stream) {
  int32 length;
  if (!stream.get_length(length)) return _file_type_none;

  uint8 head[8];
  if (read_at(stream, length, 0, 8, head) && be32(head) <= 1 && tag_is(head + 4, "snd2"))
    return _file_type_sounds;

  uint8 word[4];
  if (read_at(stream, length, 0, 4, word)) {
    const uint16 version = be16(word);
    const uint16 data_version = be16(word + 2);
    uint8 directory[4], tag[4];
    if ((version == 0 || version == 1 || version == 2 || version == 4) && data_version <= 2 &&
        read_at(stream, length, 72, 4, directory) && (int32)be32(directory) < length &&
        read_at(stream, length, 128, 4, tag)) {
      if (tag_is(tag, "PNTS") || tag_is(tag, "LINS") || tag_is(tag, "SIDS")) return _file_type_map;
      if (tag_is(tag, "MNpx")) return _file_type_physics;
    }
  }

  const int SHAPES_HEADERS = 32, SHAPES_HEADER_SIZE = 32;
  uint8 headers[SHAPES_HEADERS * SHAPES_HEADER_SIZE];
  if (!read_at(stream, length, 0, sizeof(headers), headers)) return _file_type_none;
  for (int i = 0; i < SHAPES_HEADERS; i++) {
    const uint8* h = headers + i * SHAPES_HEADER_SIZE;
    if (be32(h) != 0) return _file_type_none;
    for (int pair = 0; pair < 2; pair++) {
      const int32 offset = (int32)be32(h + 4 + pair * 8);
      const int32 size = (int32)be32(h + 8 + pair * 8);
      if (offset == -1) continue;
      if (!(offset < length && (int64)offset + size <= length)) return _file_type_none;
    }
  }
  return _file_type_shapes;
}

} // namespace

file_type_code FileSpecifier::get_file_type() {
  FileStream stream;
  if (!open_file(stream)) return _file_type_none;
  file_type_code kind = sniff_file_type(stream);
  stream.close();
  return kind;
}
