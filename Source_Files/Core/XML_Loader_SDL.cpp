// Parsing ZML files and directories of them.
#include "XML_Loader_SDL.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "FileHandler.h"
#include "XML_ParseTreeRoot.h"

// More errors than this in one file are counted but not shown.
static const int32 MAXIMUM_SHOWN_ERRORS = 6;

XML_Loader_SDL::~XML_Loader_SDL()
{
  free_data();
}

// Clearing the pointer and size as well makes a repeated call harmless and lets fetch_next_chunk
// see that nothing is loaded.
void XML_Loader_SDL::free_data()
{
  delete[] data;
  data = nullptr;
  data_size = 0;
}

// Offers the whole file as a single, final chunk. Buffer only borrows data, so the block must stay
// allocated until parse() returns.
bool XML_Loader_SDL::fetch_next_chunk()
{
  if (!data) return false;
  Buffer = data;
  BufLen = data_size;
  LastOne = true;
  return true;
}

void XML_Loader_SDL::on_read_error()
{
  fprintf(stderr, "Error in reading resources\n");
  exit(1);
}

void XML_Loader_SDL::on_parse_error(const char* text, int line)
{
  fprintf(stderr, "XML parsing error: %s at line %d in object %s\n", text, line, file_name);
}

void XML_Loader_SDL::on_interpret_error(const char* message)
{
  // Messages are printed up to a count of 6; at 7 they stop and should_abort turns true.
  if (interpret_error_count <= MAXIMUM_SHOWN_ERRORS) fprintf(stderr, "%s\n", message);
}

bool XML_Loader_SDL::should_abort()
{
  return interpret_error_count > MAXIMUM_SHOWN_ERRORS;
}

bool XML_Loader_SDL::read_and_parse_file(FileSpecifier& file)
{
  FileStream stream;
  if (!file.open_file(stream)) return false;

  int32 length = 0;
  stream.get_length(length);
  // The name must be in place before parse(), because the error messages print it.
  file.get_leaf_name(file_name, sizeof(file_name));

  free_data();
  // A block that cannot be had is a failed read: nothing parsed, nothing said.
  data = new (std::nothrow) char[length > 0 ? length : 1];
  if (data) {
    // An empty file still gets a one-byte block, so data is not null and parse() runs with a
    // data_size of 0.
    data_size = length > 0 ? length : 0;
    if (stream.read(data_size, data)) {
      if (!parse()) fprintf(stderr, "There were parsing errors in configuration file %s\n", file_name);
    }
  }
  free_data();
  stream.close();
  return true;
}

// A listing entry names a file of this directory only: no separators, no
// parent parts.
static bool is_plain_leaf_name(const std::string& name)
{
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

bool XML_Loader_SDL::parse_all_in_directory(FileSpecifier& directory)
{
  std::vector<DirectoryListingEntry> entries;
  if (!directory.list_directory(entries)) return false;
  std::sort(entries.begin(), entries.end());
  for (const DirectoryListingEntry& entry : entries) {
    if (entry.is_directory || !is_plain_leaf_name(entry.name)) continue;
    // Each entry gets a fresh copy, because append_part changes the path and reusing it would add
    // the second name after the first.
    FileSpecifier file = directory;
    file.append_part(entry.name);
    // The result is ignored so that one file that cannot be opened does not stop the others.
    read_and_parse_file(file);
  }
  return true;
}

void load_zml_scripts()
{
  static XML_Loader_SDL loader;
  loader.CurrentElement = get_configuration_tree_root();
  for (const FileSpecifier& data_dir : data_search_path) {
    static const char* const folders[] = {"ZML", "Scripts"};
    for (const char* folder : folders) {
      FileSpecifier directory = data_dir;
      directory.append_part(folder);
      // A data directory without this folder is simply passed over.
      loader.parse_all_in_directory(directory);
    }
  }
}
