// Data files by name along the data search path, and the default files.
#include "find_files.h"

#include <cstring>

#include "csalerts.h"
#include "csstrings.h"

namespace {

// String set 128, entry 5: "Please be sure the files 'Map', 'Shapes', ...".
const int16 ALERT_STRINGS_SET = 128;
const int16 FILES_MISSING_ALERT = 5;

bool get_required_default_file(FileSpecifier& file, int16 name_index) {
  if (get_default_file(file, name_index))
    return true;
  show_string_set_alert(fatalError, ALERT_STRINGS_SET, FILES_MISSING_ALERT, -1);
  return false;
}

} // namespace

bool data_file_name_is_safe(const char* name) {
  vassert(name);
  // An empty name, or an empty or "." part, would name the directory that
  // holds it: the data directory itself for an empty name.
  if (name[0] == '\0' || name[0] == '/')
    return false;
  const char* part = name;
  while (true) {
    const char* end = strchr(part, '/');
    const size_t length = end ? static_cast<size_t>(end - part) : strlen(part);
    if (length == 0 || (length == 1 && part[0] == '.'))
      return false;
    if (length == 2 && part[0] == '.' && part[1] == '.')
      return false;
    if (!end)
      return true;
    part = end + 1;
  }
}

namespace {

// The first data-search-path candidate that is a readable entry of the
// wanted kind; see find_in_data_path.
bool find_entry_in_data_path(FileSpecifier& file, const char* name, bool want_directory) {
  if (!data_file_name_is_safe(name))
    return false;
  for (const FileSpecifier& directory : data_search_path) {
    file = directory;
    file.canonicalize();
    file.clear_error();
    file.append_part(name);
    if (want_directory ? file.exists_as_directory() : file.exists_as_file())
      return true;
  }
  return false;
}

} // namespace

bool find_in_data_path(FileSpecifier& file, const char* name) {
  return find_entry_in_data_path(file, name, false);
}

bool get_default_file(FileSpecifier& file, int16 name_index) {
  char name[SHARED_TEXT_BUFFER_SIZE];
  get_cstring_copy(name, DEFAULT_FILE_NAMES_SET, name_index);
  return find_in_data_path(file, name);
}

bool get_default_shapes_file(FileSpecifier& file) {
  return get_required_default_file(file, _default_shapes_file_name);
}

bool get_default_sounds_file(FileSpecifier& file) { return get_default_file(file, _default_sounds_file_name); }

bool get_default_map_file(FileSpecifier& file) { return get_required_default_file(file, _default_map_file_name); }

bool get_default_physics_file(FileSpecifier& file) { return get_default_file(file, _default_physics_file_name); }

bool get_default_music_file(FileSpecifier& file) { return get_default_file(file, _default_music_file_name); }

bool default_theme_file(FileSpecifier& file) {
  char name[SHARED_TEXT_BUFFER_SIZE];
  get_cstring_copy(name, DEFAULT_FILE_NAMES_SET, _default_theme_directory_name);
  if (!data_file_name_is_safe(name))
    return false;
  FileSpecifier theme("Themes");
  theme.append_part(name);
  return find_entry_in_data_path(file, theme.get_path(), true);
}
