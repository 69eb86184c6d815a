// Files: path specifiers, open file streams, directories and the standard
// directories with the data search path.
#ifndef CORVANE_FILEHANDLER_H
#define CORVANE_FILEHANDLER_H

#include <cstdio>
#include <string>
#include <vector>

#include <SDL_rwops.h>
#include <dirent.h>

#include "cstypes.h"

class ResourceFileHandle;

// The kind of a data file. As a search filter, _file_type_none means any kind.
typedef int16 file_type_code;
enum : file_type_code {
  _file_type_none = -1,
  _file_type_map = 1,
  _file_type_saved_game = 2,
  _file_type_film = 3,
  _file_type_physics = 4,
  _file_type_shapes = 5,
  _file_type_sounds = 6
};

// Reported by FileSpecifier::get_free_space whatever the disk holds.
const uint32 REPORTED_FREE_SPACE = 0x1000000;

// One open file. Positions and the length of a wrapped (AppleSingle or
// MacBinary II) file are counted from the start of its data fork.
//
// The stream keeps the stdio file it works on; the SDL handle beside it
// serves readers of big-endian words and never owns the file.
//
// The error number of a failed operation stays in the stream until the caller
// clears it (clear_error) or the stream is opened anew: a later successful
// operation does not hide it, and a later failure does not replace it. A
// failed write, flush or close makes close() report false.
class FileStream {
public:
  FileStream() = default;
  ~FileStream();
  FileStream(const FileStream&) = delete;
  FileStream& operator=(const FileStream&) = delete;

  bool is_open() const { return file != nullptr; }
  // Closes the file. False when a write failed since opening or the flush
  // or close itself failed; the error number then stays readable.
  bool close();

  bool get_position(int32& position);
  bool set_position(int32 position);
  bool get_length(int32& length);
  bool read(int32 count, void* buffer);   // exactly count bytes
  bool write(int32 count, const void* buffer); // exactly count bytes

  // Hands the file to the caller as an SDL handle that closes the file when
  // the caller closes it with SDL_RWclose. Null (the stream stays open) when
  // no handle can be made.
  SDL_RWops* release_rwops();
  // The open file as an SDL handle, for readers of big-endian words
  // (SDL_ReadBE16/32). The stream keeps owning it.
  SDL_RWops* get_rwops() const { return handle; }

  int32 get_error() const { return last_error; }
  void clear_error() { last_error = 0; }

  bool is_forked() const { return forked; }
  int32 get_fork_offset() const { return fork_offset; }

private:
  friend class FileSpecifier;
  friend class AtomicFileWriter;
  enum class open_mode { reading, writing, updating };
  enum class direction { none, reading, writing };

  // Takes an open file; files opened for reading are checked for wrappers.
  // False (the file closed, ENOMEM recorded) when no SDL handle can be made.
  bool attach(FILE* fp, open_mode mode);
  // close(), with the data synced to the disk first when asked.
  bool finish(bool sync);
  void record_error(int32 error);
  // Records errno after a failed seek.
  void seek_failed();
  // stdio needs a seek between a write and a read that follows it, and the
  // other way round: a seek to where the file stands.
  bool turn_to(direction next);
  // Clears the file and everything known about it, but not the error.
  void forget_handle();

  FILE* file = nullptr;
  SDL_RWops* handle = nullptr;
  int32 last_error = 0;
  bool forked = false;
  int32 fork_offset = 0;
  int32 fork_length = 0;
  bool write_failed = false;
  bool writable = false;
  direction last_direction = direction::none;
};

// One entry of a directory listing.
struct DirectoryListingEntry {
  std::string name;
  int32 size = 0;
  bool is_directory = false;

  DirectoryListingEntry() = default;
  DirectoryListingEntry(const std::string& n, int32 s, bool dir) : name(n), size(s), is_directory(dir) {}

  // Directories first, then names in unsigned byte order (a prefix first).
  bool operator<(const DirectoryListingEntry& other) const;
};

// A path to a file or directory, and the system error number of the last
// failed operation on it (0 = none).
class FileSpecifier {
public:
  FileSpecifier() = default;
  FileSpecifier(const std::string& path); // canonicalized
  FileSpecifier(const char* path);        // canonicalized
  FileSpecifier(const FileSpecifier& other) = default;
  FileSpecifier& operator=(const FileSpecifier& other) = default;

  // Copies the other's path only; this specifier's error stays.
  void assign_path(const FileSpecifier& other) { path = other.path; }
  // Sets the path (canonicalized); the error stays.
  void set_path(const std::string& new_path);

  const char* get_path() const { return path.c_str(); }
  const std::string& get_path_string() const { return path; }
  int32 get_error() const { return last_error; }
  void clear_error() { last_error = 0; }

  bool operator==(const FileSpecifier& other) const { return path == other.path; }
  bool operator!=(const FileSpecifier& other) const { return path != other.path; }

  // Opening. A failure records the error here and the pending game error.
  bool open_file(FileStream& stream, bool writable = false);
  // Opens an existing file for reading and writing in place, as it is on
  // the disk (wrappers are not looked into), positioned at 0.
  bool open_file_for_update(FileStream& stream);
  bool open_resource_file(ResourceFileHandle& handle);

  // File system operations: clear the error, record it on failure, succeed
  // when it is 0.
  bool exists();
  // Whether the path is a readable regular file, or a readable directory
  // (links followed). Another kind of entry records EISDIR when it is a
  // directory, ENOTDIR when a directory was wanted, EINVAL otherwise.
  bool exists_as_file();
  bool exists_as_directory();
  bool create_directory();
  bool remove();
  bool create(file_type_code type);
  bool get_free_space(uint32& bytes);
  int32 get_modification_date(); // seconds since 1970; 0 on failure
  file_type_code get_file_type();
  // Makes this file a copy of the source's data (a wrapped source gives its
  // data fork), through the atomic writer: a failure leaves an existing file
  // as it was.
  bool copy_contents_from(FileSpecifier& source);
  // Exchanges the two files through a temporary name of its own in this
  // file's directory. A failure puts back what was moved; when even that
  // fails, nothing is removed and the log says where each file is.
  bool swap_with(FileSpecifier& other);
  // Unsorted; sort with DirectoryListingEntry's ordering.
  bool list_directory(std::vector<DirectoryListingEntry>& entries);

  // Path text.
  void canonicalize();
  void append_part(const std::string& part);
  void split_into_directory_and_leaf(std::string& directory, std::string& leaf) const;
  void get_parent_directory(FileSpecifier& parent) const;
  // The part after the last "/" (all of it when there is none), cut to fit
  // the buffer with its terminating zero.
  void get_leaf_name(char* buffer, size_t capacity) const;

  // Standard directories.
  void set_to_local_data_dir();
  void set_to_preferences_dir();
  void set_to_saved_games_dir();
  void set_to_recordings_dir();
  void set_to_first_data_dir();
  // The first data-search-path directory holding a regular file of that
  // name; else the path stays, the error becomes ENOENT and the call fails.
  bool locate_in_data_path(const char* name);

private:
  friend class AtomicFileWriter;
  bool open_stream(FileStream& stream, const char* mode, FileStream::open_mode kind);
  bool record_errno();   // records errno; false
  bool succeed_if_no_error() const { return last_error == 0; }

  std::string path;
  int32 last_error = 0;
};

// Wrapper tests shared with the resource-file reader. Both check the header
// and that the forks lie inside the file; false when the file is not wrapped.
bool find_applesingle_fork(SDL_RWops* handle, bool want_resource_fork, int32& offset, int32& length);
bool find_macbinary_forks(SDL_RWops* handle, int32& data_length, int32& resource_length);

// Standard directories, set by start-up before any file is opened.
extern FileSpecifier local_data_dir;
extern FileSpecifier preferences_dir;
extern FileSpecifier saved_games_dir;
extern FileSpecifier recordings_dir;
// Searched front to back for every data file.
extern std::vector<FileSpecifier> data_search_path;

// The directory read behind FileSpecifier::list_directory. Tests put one in
// its place that fails; nothing else changes it.
extern dirent* (*file_layer_readdir)(DIR* directory);

#endif
