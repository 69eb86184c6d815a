// The open resource files: reading their maps at opening, the current file,
// the search over open files and loading resources into blocks.
#include "resource_manager.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <map>
#include <memory>
#include <string>

#include "FileHandler.h"
#include "Logging.h"
#include "csalerts.h"

// ---------------------------------------------------------------------------
// ResourceBlock

void* ResourceBlock::get_pointer(bool detach) {
  // With detach the caller takes over the memory and must release it with free. Otherwise the
  // block keeps it, and the pointer is good only until the next unload or set_data.
  void* p = data;
  if (detach) {
    data = nullptr;
    length = 0;
  }
  return p;
}

// The block takes ownership, so new_data must come from malloc. It must not be the pointer the
// block already holds, which unload frees first.
void ResourceBlock::set_data(void* new_data, uint32 new_length) {
  unload();
  data = new_data;
  length = new_length;
}

void ResourceBlock::unload() {
  free(data);
  data = nullptr;
  length = 0;
}

// ---------------------------------------------------------------------------
// Open resource files

namespace {

const int32 HEADER_SIZE = 16;
const int32 MAP_TYPE_LIST_FIELD = 24;
const int32 TYPE_ENTRY_SIZE = 8;
const int32 REFERENCE_SIZE = 12;

struct resource_file_record {
  // Owned by the record, and also the key by which callers name an open file.
  SDL_RWops* stream = nullptr;
  // type -> id -> absolute file position of the resource's length word
  std::map<uint32, std::map<int16, uint32>> types;
  uint32 fork_end = 0; // E: no resource data may run past it

  ~resource_file_record() {
    if (stream) SDL_RWclose(stream);
  }

  // On failure types may be partly filled, so the record must then be discarded.
  bool read_resource_map();
};

typedef std::vector<std::unique_ptr<resource_file_record>> record_list;

// Lives to the end of the program (never destroyed, so handles held in static
// objects may still close their files at exit).
record_list& open_files() {
  static record_list* list = new record_list;
  return *list;
}

// Points into the list without owning. It is null exactly when no file is open: opening sets it,
// and closing moves it to a remaining record or clears it.
resource_file_record* current_record = nullptr;

// Leaves the stream just behind the bytes read, which load_at relies on. A short read counts as
// failure.
bool read_be(SDL_RWops* rw, int64 position, int count, uint8* buffer) {
  if (SDL_RWseek(rw, (int)position, RW_SEEK_SET) < 0) return false;
  return SDL_RWread(rw, buffer, 1, count) == count;
}

uint16 be16(const uint8* p) { return (uint16)((p[0] << 8) | p[1]); }
uint32 be32(const uint8* p) { return ((uint32)p[0] << 24) | ((uint32)p[1] << 16) | ((uint32)p[2] << 8) | p[3]; }

} // namespace

bool resource_file_record::read_resource_map() {
  SDL_RWops* rw = stream;
  const int end_position = SDL_RWseek(rw, 0, RW_SEEK_END);
  if (end_position < 0) {
    logNote("file size cannot be read");
    return false;
  }
  const int64 size = end_position;
  if (size == 0) {
    logDebug("file has zero length");
    return false;
  }
  if (size < HEADER_SIZE) {
    logNote("file too small (%d bytes) to be valid", (int)size);
    return false;
  }

  // The container gives the fork's start F and end E.
  int64 fork_start = 0, fork_finish = size;
  int32 offset, length, data_fork_length;
  if (find_applesingle_fork(rw, true, offset, length)) {
    logTrace("file is_applesingle");
    fork_start = offset;
    fork_finish = (int64)offset + length;
  } else if (find_macbinary_forks(rw, data_fork_length, length)) {
    logTrace("file is_macbinary");
    // The data fork follows a 128-byte header and is padded to a multiple of 128. With 300 data
    // bytes, (300 + 127) & ~127 is 384, so the resource fork starts at 512.
    fork_start = 128 + (((int64)data_fork_length + 127) & ~(int64)127);
    fork_finish = fork_start + length;
  } else {
    logTrace("file is raw resource fork format");
  }
  const int64 E = fork_finish;

  uint8 header[HEADER_SIZE];
  if (fork_start + HEADER_SIZE > E || !read_be(rw, fork_start, HEADER_SIZE, header)) {
    logNote("file's resource header corrupt");
    return false;
  }
  // All sums in 64 bits: no field can wrap past the end of the fork.
  const int64 DA = fork_start + be32(header);
  const int64 MA = fork_start + be32(header + 4);
  const int64 data_length = be32(header + 8);
  const int64 map_length = be32(header + 12);
  logDump("resource header: data offset %d, map_offset %d, data_size %d, map_size %d", (int)DA, (int)MA,
          (int)data_length, (int)map_length);
  // Both sections must start before E but may end exactly on it.
  if (!(MA < E && DA < E && DA + data_length <= E && MA + map_length <= E)) {
    logNote("file's resource header corrupt");
    return false;
  }

  uint8 field[4];
  if (MA + MAP_TYPE_LIST_FIELD + 2 > E || !read_be(rw, MA + MAP_TYPE_LIST_FIELD, 2, field)) {
    logNote("file's resource map header corrupt");
    return false;
  }
  // The type list offset counts from the start of the map, not of the fork.
  const int64 T = MA + be16(field);
  if (T + 2 > E || !read_be(rw, T, 2, field)) {
    logNote("file's resource map header corrupt");
    return false;
  }
  // Stored less one: a fork without resources holds -1.
  const int64 type_count = be16(field) == 0xFFFF ? 0 : (int64)be16(field) + 1;
  if (T + 2 + type_count * TYPE_ENTRY_SIZE > E) {
    logNote("file's resource type list corrupt");
    return false;
  }

  // Every reference of a well-formed fork has 12 bytes of its own; lists that
  // overlap to claim more than the fork holds are refused.
  const int64 reference_budget = (E - fork_start) / REFERENCE_SIZE;
  int64 references_read = 0;

  for (int64 t = 0; t < type_count; t++) {
    uint8 entry[TYPE_ENTRY_SIZE];
    if (!read_be(rw, T + 2 + t * TYPE_ENTRY_SIZE, TYPE_ENTRY_SIZE, entry)) {
      logNote("file's resource type list corrupt");
      return false;
    }
    const uint32 type = be32(entry);
    // Also stored less one, but here 0xFFFF does mean 65536: a listed type has at least one
    // reference.
    const int64 reference_count = (int64)be16(entry + 4) + 1;
    // Reference lists are located from the type list T, not from the map start MA.
    const int64 R = T + be16(entry + 6);
    if (R >= E) {
      logNote("file's resource type list corrupt");
      return false;
    }
    references_read += reference_count;
    if (R + reference_count * REFERENCE_SIZE > E || references_read > reference_budget) {
      logNote("file's resource reference list corrupt");
      return false;
    }
    // A type listed twice adds to the same map, and a repeated id keeps the position read last.
    std::map<int16, uint32>& ids = types[type];
    for (int64 r = 0; r < reference_count; r++) {
      uint8 reference[REFERENCE_SIZE];
      if (!read_be(rw, R + r * REFERENCE_SIZE, REFERENCE_SIZE, reference)) {
        logNote("file's resource reference list corrupt");
        return false;
      }
      const int16 id = (int16)be16(reference);
      // Only the low 24 bits are the offset into the data section; the top byte is masked off.
      // With DA at 256, a field of 0x20000100 gives 256 + 256 = 512.
      const int64 position = DA + (be32(reference + 4) & 0x00FFFFFF);
      // Checks only where the length word begins; load_at checks the length itself when the
      // resource is loaded.
      if (position >= E) {
        logNote("file's resource reference list corrupt");
        return false;
      }
      ids[id] = (uint32)position;
    }
  }
  fork_end = (uint32)E;
  return true;
}

namespace {

record_list::iterator find_open_file(SDL_RWops* file) {
  record_list& res_file_list = open_files();
  return std::find_if(res_file_list.begin(), res_file_list.end(),
                      [file](const std::unique_ptr<resource_file_record>& r) { return r->stream == file; });
}

// The records searched over the open files: the current one, then each older.
std::vector<resource_file_record*> search_order() {
  std::vector<resource_file_record*> order;
  if (!current_record) return order;
  record_list& res_file_list = open_files();
  for (size_t i = res_file_list.size(); i-- > 0;) {
    if (!order.empty() || res_file_list[i].get() == current_record) order.push_back(res_file_list[i].get());
  }
  return order;
}

// Null covers both a missing record and a missing type, so the helpers below treat either as
// nothing found. The pointer leads into the record and ends with it.
const std::map<int16, uint32>* ids_of_type(const resource_file_record* record, uint32 type) {
  if (!record) return nullptr;
  auto t = record->types.find(type);
  return t == record->types.end() ? nullptr : &t->second;
}

bool has_resource(const resource_file_record* record, uint32 type, int16 id) {
  const std::map<int16, uint32>* ids = ids_of_type(record, type);
  return ids && ids->count(id) != 0;
}

size_t count_resources(const resource_file_record* record, uint32 type) {
  const std::map<int16, uint32>* ids = ids_of_type(record, type);
  return ids ? ids->size() : 0;
}

bool load_at(const resource_file_record* record, uint32 position, ResourceBlock& block) {
  uint8 word[4];
  if (!read_be(record->stream, position, 4, word)) return false;
  const uint32 length = be32(word);
  // The data must lie inside the fork, never a huge allocation from a bad length.
  if ((uint64)position + 4 + length > record->fork_end) return false;
  // malloc(0) may return null, which would look like a failed allocation; one byte gives an empty
  // resource a real pointer with length 0.
  void* data = malloc(length ? length : 1);
  if (!data) return false;
  if (length > 0 && SDL_RWread(record->stream, data, 1, (int)length) != (int)length) {
    free(data);
    return false;
  }
  block.set_data(data, length);
  return true;
}

bool load_resource(const resource_file_record* record, uint32 type, int16 id, ResourceBlock& block) {
  // Emptied before the lookup, so a failed load leaves no earlier resource in the block.
  block.unload();
  const std::map<int16, uint32>* ids = ids_of_type(record, type);
  if (!ids) return false;
  auto i = ids->find(id);
  return i != ids->end() && load_at(record, i->second, block);
}

// The index starts at 1 and follows ascending ids, the order of the map. With ids 128, 130 and
// 200, index 2 loads 130.
bool load_indexed_resource(const resource_file_record* record, uint32 type, int32 index, ResourceBlock& block) {
  block.unload();
  const std::map<int16, uint32>* ids = ids_of_type(record, type);
  if (!ids || index < 1 || (size_t)index > ids->size()) return false;
  auto i = ids->begin();
  std::advance(i, index - 1);
  return load_at(record, i->second, block);
}

// Adds without clearing, so the lists of several files can be joined; the callers clear first.
void append_ids(const resource_file_record* record, uint32 type, std::vector<int16>& ids) {
  const std::map<int16, uint32>* of_type = ids_of_type(record, type);
  if (!of_type) return;
  for (const auto& entry : *of_type) ids.push_back(entry.first);
}

} // namespace

// Nothing to prepare: open_files creates the list on first use.
void initialize_resources() {}

std::vector<std::string> resource_file_candidates(const FileSpecifier& file) {
  const std::string base = file.get_path_string();
  // The plain path comes last, so a separate resource file beside it takes precedence.
  return {base + ".rsrc", base + ".resources", base + "/rsrc", base};
}

SDL_RWops* open_resource_file(const FileSpecifier& file) {
  logContext("opening resource file %s", file.get_path());
  // Overwritten by each failed candidate, so the reason reported is that of the last one, the
  // plain path.
  int last_failure = 0;
  for (const std::string& candidate : resource_file_candidates(file)) {
    logContext("trying path %s", candidate.c_str());
    // Cleared so that a failure which sets no errno reads as ENOENT, not as some earlier error.
    errno = 0;
    FILE* fp = fopen(candidate.c_str(), "rb");
    // The 1 makes closing the stream close fp too. Only when no stream was made must fp be closed
    // here.
    SDL_RWops* rw = fp ? SDL_RWFromFP(fp, 1) : nullptr;
    if (!rw) {
      last_failure = errno ? errno : ENOENT;
      if (fp) fclose(fp);
      logDebug("file could not be opened");
      continue;
    }
    std::unique_ptr<resource_file_record> record(new resource_file_record);
    // From here the record owns the stream, so the continue below closes it through the
    // destructor.
    record->stream = rw;
    if (!record->read_resource_map()) {
      // Opened but not a resource file: no system error of its own.
      last_failure = EINVAL;
      continue;
    }
    // Taken before the move empties record. The address stays valid as the list grows, because the
    // list holds pointers rather than the records themselves.
    current_record = record.get();
    open_files().push_back(std::move(record));
    logDebug("success, using this resource data");
    return rw;
  }
  // Logging may have changed errno since; callers read the reason from it.
  errno = last_failure;
  return nullptr;
}

// Erasing the record closes the stream, so the caller's pointer is dead afterwards. The newest
// remaining file becomes current, even when the closed one was not current. A stream that is not
// in the list is left alone.
void close_resource_file(SDL_RWops* file) {
  if (!file) return;
  record_list& res_file_list = open_files();
  auto i = find_open_file(file);
  if (i == res_file_list.end()) return;
  res_file_list.erase(i);
  current_record = res_file_list.empty() ? nullptr : res_file_list.back().get();
}

SDL_RWops* current_resource_file() {
  resource_file_record* r = current_record;
  vassert(r);
  return r->stream;
}

// Moves only the selection, not the list order, so files opened later than this one drop out of
// the open-file searches. The file must be open.
void make_resource_file_current(SDL_RWops* file) {
  record_list& res_file_list = open_files();
  auto i = find_open_file(file);
  vassert(i != res_file_list.end());
  current_record = i->get();
}

bool resource_exists_in_current_file(uint32 type, int16 id) { return has_resource(current_record, type, id); }

bool resource_exists_in_open_files(uint32 type, int16 id) {
  for (resource_file_record* record : search_order())
    if (has_resource(record, type, id)) return true;
  return false;
}

bool get_resource_from_current_file(uint32 type, int16 id, ResourceBlock& block) {
  return load_resource(current_record, type, id, block);
}

bool find_resource_in_open_files(uint32 type, int16 id, ResourceBlock& block) {
  block.unload();
  // The first file holding the id decides: if loading from it fails, older files are not tried.
  for (resource_file_record* record : search_order())
    if (has_resource(record, type, id)) return load_resource(record, type, id, block);
  return false;
}

size_t count_resources_in_current_file(uint32 type) { return count_resources(current_record, type); }

// An id present in two of the searched files counts twice.
size_t count_resources_in_open_files(uint32 type) {
  size_t count = 0;
  for (resource_file_record* record : search_order()) count += count_resources(record, type);
  return count;
}

bool get_indexed_resource_from_current_file(uint32 type, int32 index, ResourceBlock& block) {
  return load_indexed_resource(current_record, type, index, block);
}

bool get_indexed_resource_in_open_files(uint32 type, int32 index, ResourceBlock& block) {
  block.unload();
  if (index < 1) return false;
  // The index is compared with each file's own count and is not carried over. If the current file
  // holds 2 and the next older one 5, index 2 loads from the current file and index 4 loads the
  // older file's fourth.
  for (resource_file_record* record : search_order())
    if (count_resources(record, type) >= (size_t)index) return load_indexed_resource(record, type, index, block);
  return false;
}

void list_resource_ids_in_current_file(uint32 type, std::vector<int16>& ids) {
  ids.clear();
  append_ids(current_record, type, ids);
}

void list_resource_ids_in_open_files(uint32 type, std::vector<int16>& ids) {
  ids.clear();
  // Ids come grouped by file in search order, ascending within each, and repeat when several files
  // hold them.
  for (resource_file_record* record : search_order()) append_ids(record, type, ids);
}

// ---------------------------------------------------------------------------
// ResourceFileHandle

bool ResourceFileHandle::close() {
  // Clearing file makes a second close do nothing.
  if (file) {
    close_resource_file(file);
    file = nullptr;
  }
  return true;
}

bool ResourceFileHandle::has_resource(uint32 type, int16 id) {
  vassert(file);
  // The lookup works on the current file, so this one is made current for the call and the former
  // one is put back. Searches elsewhere keep their starting point.
  previous_current_file = current_resource_file();
  make_resource_file_current(file);
  bool found = resource_exists_in_current_file(type, id);
  make_resource_file_current(previous_current_file);
  return found;
}

bool ResourceFileHandle::get_resource(uint32 type, int16 id, ResourceBlock& block) {
  vassert(file);
  previous_current_file = current_resource_file();
  make_resource_file_current(file);
  bool loaded = get_resource_from_current_file(type, id, block);
  // Reached whether or not the load succeeded, so a failure cannot leave the wrong file current.
  make_resource_file_current(previous_current_file);
  return loaded;
}

bool FileSpecifier::open_resource_file(ResourceFileHandle& handle) {
  // Closing first leaves the handle empty if the opening fails.
  handle.close();
  // The :: selects the free function; the bare name would find this member. It leaves the reason
  // for a failure in errno, so nothing may come between the call and the test below.
  SDL_RWops* rw = ::open_resource_file(*this);
  if (!rw) {
    last_error = errno ? errno : ENOENT;
    game_error_set(systemError, (int16)last_error);
    return false;
  }
  handle.file = rw;
  last_error = 0;
  return true;
}
