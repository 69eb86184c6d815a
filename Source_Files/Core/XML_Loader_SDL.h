// Parses ZML files: one at a time, every file of a directory, and the "ZML"
// and "Scripts" folders of every data directory.
#ifndef CORVANE_XML_LOADER_SDL_H
#define CORVANE_XML_LOADER_SDL_H

#include "XML_Configure.h"

class FileSpecifier;

class XML_Loader_SDL : public XML_Configure {
public:
  XML_Loader_SDL() { file_name[0] = 0; }
  ~XML_Loader_SDL() override;

  // Reads the whole file and parses it from CurrentElement; a failed parse is
  // named on standard error. True when the file could be opened.
  bool read_and_parse_file(FileSpecifier& file);
  // Parses every file directly in the directory, in listing order
  // (directories first, then names byte by byte); subdirectories are not
  // entered. False when the directory cannot be listed.
  bool parse_all_in_directory(FileSpecifier& directory);

  const char* get_file_name() const { return file_name; }

protected:
  bool fetch_next_chunk() override;
  void on_read_error() override;
  void on_parse_error(const char* text, int line) override;
  void on_interpret_error(const char* message) override;
  bool should_abort() override;

private:
  void free_data();

  char file_name[256];
  char* data = nullptr;
  int32 data_size = 0;
};

// Parses every file of "ZML" and then of "Scripts" in each directory of the
// data search path, front to back, into the configuration tree. Start-up
// calls it once and each level start again.
void load_zml_scripts();

#endif
