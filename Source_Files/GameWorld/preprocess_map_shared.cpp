// The named save.
#include "preprocess_map_shared.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "FileHandler.h"
#include "csstrings.h"
#include "find_files.h"
#include "game_wad.h"
#include "map.h"
#include "world_services.h"


namespace {

const int16 UNTITLED_GAME_ENTRY = 6; // of the default file names
const size_t MAXIMUM_BASE_NAME = 254;
const size_t MAXIMUM_NAME = 255;
// Past this many numbered names the directory is taken to be full.
const int MAXIMUM_NAME_NUMBER = 100000;

// The level's name with only ASCII letters, digits and blanks, or
// "Automatic Save" when none remains.
std::string base_name_for_level()
{
  std::string base;
  const char* name = static_world->level_name;
  const size_t length = strnlen(name, sizeof(static_world->level_name));
  for (size_t i = 0; i < length && base.size() < MAXIMUM_BASE_NAME; ++i) {
    const char c = name[i];
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ')
      base.push_back(c);
  }
  return base.empty() ? std::string("Automatic Save") : base;
}

// Any entry counts, a dangling link or an unreadable file too: none of them
// may be replaced by a new save.
bool name_is_taken(const FileSpecifier& file)
{
  struct stat status;
  return lstat(file.get_path(), &status) == 0;
}

// The base name, else the base name followed by " 2", " 3" and so on, the
// first that no entry of the directory has; false when all are taken.
bool free_name_in(const FileSpecifier& directory, const std::string& base, FileSpecifier& file)
{
  for (int number = 1; number <= MAXIMUM_NAME_NUMBER; ++number) {
    char suffix[16] = "";
    if (number > 1)
      snprintf(suffix, sizeof(suffix), " %d", number);
    const size_t room = MAXIMUM_NAME - strlen(suffix);
    const std::string name = base.substr(0, std::min(base.size(), room)) + suffix;
    file = directory;
    file.append_part(name);
    if (!name_is_taken(file))
      return true;
  }
  return false;
}

} // namespace

bool save_game_named(bool overwrite_recent)
{
  FileSpecifier remembered;
  get_saved_game_file(remembered);
  // Before any game the remembered file is not yet named.
  if (remembered.get_path_string().empty()) {
    reset_saved_game_file();
    get_saved_game_file(remembered);
  }
  char leaf[SHARED_TEXT_BUFFER_SIZE];
  remembered.get_leaf_name(leaf, sizeof(leaf));
  char untitled[SHARED_TEXT_BUFFER_SIZE];
  get_cstring_copy(untitled, DEFAULT_FILE_NAMES_SET, UNTITLED_GAME_ENTRY);

  FileSpecifier target;
  const bool replacing = overwrite_recent && strcmp(leaf, untitled) != 0;
  if (replacing) {
    target = remembered;
  } else {
    FileSpecifier directory;
    remembered.get_parent_directory(directory);
    if (!free_name_in(directory, base_name_for_level(), target)) {
      screen_message("Unable to save game as '%s'", base_name_for_level().c_str());
      return false;
    }
  }

  const bool saved = write_saved_game(target);
  target.get_leaf_name(leaf, sizeof(leaf));
  if (saved)
    screen_message("%s saved game '%s'", replacing ? "Replaced existing" : "Created new", leaf);
  else
    screen_message("Unable to save game as '%s'", leaf);
  return saved;
}
