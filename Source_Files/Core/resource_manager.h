// Classic resource forks: typed, numbered blocks of data in files that come
// as AppleSingle, MacBinary II or bare forks. Every open resource file is
// named by its SDL stream; one of them is current.
#ifndef CORVANE_RESOURCE_MANAGER_H
#define CORVANE_RESOURCE_MANAGER_H

#include <cstddef>
#include <string>
#include <vector>

#include <SDL_rwops.h>

#include "cstypes.h"

class FileSpecifier;

// Four characters packed big-endian, as in FOUR_CHARS_TO_INT('P','I','C','T').
#define FOUR_CHARS_TO_INT(a, b, c, d) \
  (((uint32)(uint8)(a) << 24) | ((uint32)(uint8)(b) << 16) | ((uint32)(uint8)(c) << 8) | (uint32)(uint8)(d))

// A loaded resource; its data comes from malloc and is owned by the block.
class ResourceBlock {
public:
  ResourceBlock() = default;
  ~ResourceBlock() { unload(); }
  ResourceBlock(const ResourceBlock&) = delete;
  ResourceBlock& operator=(const ResourceBlock&) = delete;

  bool is_loaded() const { return data != nullptr; }
  uint32 get_length() const { return length; }
  // With detach set, the block forgets the data and the caller frees it.
  void* get_pointer(bool detach = false);
  // Frees any old data and takes ownership of the new (from malloc).
  void set_data(void* new_data, uint32 new_length);
  void unload();

private:
  void* data = nullptr;
  uint32 length = 0;
};

// One open resource file held by a caller; destroying it closes the file.
class ResourceFileHandle {
public:
  ResourceFileHandle() = default;
  ~ResourceFileHandle() { close(); }
  ResourceFileHandle(const ResourceFileHandle&) = delete;
  ResourceFileHandle& operator=(const ResourceFileHandle&) = delete;

  bool is_open() const { return file != nullptr; }
  bool close();
  // Lookups in the held file alone; the current file is restored afterwards.
  bool has_resource(uint32 type, int16 id);
  bool get_resource(uint32 type, int16 id, ResourceBlock& block);

  SDL_RWops* get_file() const { return file; }

private:
  friend class FileSpecifier;
  SDL_RWops* file = nullptr;
  SDL_RWops* previous_current_file = nullptr;
};

void initialize_resources();

// The paths open_resource_file tries, in its order.
std::vector<std::string> resource_file_candidates(const FileSpecifier& file);

// Tries path.rsrc, path.resources, path/rsrc and path; the opened file
// becomes current. Null when none of them is a resource file.
SDL_RWops* open_resource_file(const FileSpecifier& file);
void close_resource_file(SDL_RWops* file);
SDL_RWops* current_resource_file();
void make_resource_file_current(SDL_RWops* file);

// The search over open files: the current file, then each file opened before
// it back to the oldest.
bool resource_exists_in_current_file(uint32 type, int16 id);
bool resource_exists_in_open_files(uint32 type, int16 id);
bool get_resource_from_current_file(uint32 type, int16 id, ResourceBlock& block);
bool find_resource_in_open_files(uint32 type, int16 id, ResourceBlock& block);
size_t count_resources_in_current_file(uint32 type);
size_t count_resources_in_open_files(uint32 type);
// index counts from 1, in ascending id order.
bool get_indexed_resource_from_current_file(uint32 type, int32 index, ResourceBlock& block);
bool get_indexed_resource_in_open_files(uint32 type, int32 index, ResourceBlock& block);
void list_resource_ids_in_current_file(uint32 type, std::vector<int16>& ids);
void list_resource_ids_in_open_files(uint32 type, std::vector<int16>& ids);

#endif
