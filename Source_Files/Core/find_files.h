// Data files by name along the data search path, the default file of each
// kind, the file finders, and the save command.
#ifndef CORVANE_FIND_FILES_H
#define CORVANE_FIND_FILES_H

#include <vector>

#include "FileHandler.h"
#include "cstypes.h"

// Entries of string set 129: the default data file names.
enum {
  DEFAULT_FILE_NAMES_SET = 129,
  _default_shapes_file_name = 0,
  _default_sounds_file_name = 2,
  _default_map_file_name = 5,
  _default_physics_file_name = 9,
  _default_music_file_name = 10,
  _default_theme_directory_name = 13
};

// A name stays inside the data directories and names an entry below them:
// not empty, no leading "/", and no part that is empty, "." or "..".
bool data_file_name_is_safe(const char* name);

// The first data-search-path directory holding a readable regular file of
// that name (links followed). When none does, the file holds the last
// candidate with its error (EISDIR for a directory of that name). A name
// that data_file_name_is_safe refuses is not looked for: the file is left as
// it was.
bool find_in_data_path(FileSpecifier& file, const char* name);

bool get_default_file(FileSpecifier& file, int16 name_index);
// A missing shapes or map file ends the program with the fatal alert.
bool get_default_shapes_file(FileSpecifier& file);
bool get_default_sounds_file(FileSpecifier& file);
bool get_default_map_file(FileSpecifier& file);
bool get_default_physics_file(FileSpecifier& file);
bool get_default_music_file(FileSpecifier& file);
// The directory "Themes/<entry 13>" of the first data directory holding it.
bool default_theme_file(FileSpecifier& file);

// A search over a directory tree, in listing order (directories first, then
// names in byte order), depth first. Each file of the wanted kind (any kind
// for _file_type_none) is offered to on_found until it answers true.
class FileFinder {
public:
  virtual ~FileFinder() = default;
  virtual bool on_found(FileSpecifier& file) = 0;

  // True when on_found stopped the search. A directory reached a second time
  // (through a link) is not searched again.
  bool search(FileSpecifier& directory, file_type_code type, bool recursive);

private:
  struct visited_directories;
  bool search_in(FileSpecifier& directory, file_type_code type, bool recursive, visited_directories& visited);
};

// A wad whose header checksum (the big-endian value at byte 68) is wanted.
class FindByChecksum : public FileFinder {
public:
  explicit FindByChecksum(uint32 checksum) : wanted_checksum(checksum) {}
  bool on_found(FileSpecifier& file) override;

  FileSpecifier result;
  uint32 wanted_checksum;
};

// A file of the wanted modification date.
class FindByDate : public FileFinder {
public:
  explicit FindByDate(int32 date) : wanted_date(date) {}
  bool on_found(FileSpecifier& file) override;

  FileSpecifier result;
  int32 wanted_date;
};

// Every matching file, in search order.
class FindAllFiles : public FileFinder {
public:
  explicit FindAllFiles(std::vector<FileSpecifier>& files) : found(files) {}
  bool on_found(FileSpecifier& file) override;

  std::vector<FileSpecifier>& found;
};

// Every data-search-path directory, recursively; the file is unchanged when
// nothing matches.
bool search_wad_by_checksum(FileSpecifier& file, file_type_code type, uint32 checksum);
bool search_file_by_date(FileSpecifier& file, file_type_code type, int32 date);

// What the save command and the saved-game choice ask of the game flow and
// the world; start-up installs them before either can run.
struct saved_game_services {
  void (*pause_game)();
  void (*resume_game)();
  void (*hide_mouse_cursor)();
  bool (*choose_save_slot)(FileSpecifier& file, int16 file_kind, const char* prompt, const char* default_name);
  bool (*choose_saved_game_slot)(FileSpecifier& file, int16 file_kind, const FileSpecifier* preset);
  bool (*write_saved_game)(FileSpecifier& target);
};
void set_saved_game_services(const saved_game_services& services);

// Lets the player pick a slot and saves the game there; true when written.
bool save_game_command();
bool choose_saved_game_file(FileSpecifier& file);
void finish_saved_game_file(FileSpecifier& file);

#endif
