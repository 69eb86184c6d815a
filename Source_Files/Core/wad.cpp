// Wad files: stored forms, the header and the directory, and wads in memory
// read from and written to files.
#include "wad.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "Logging.h"
#include "csalerts.h"
#include "csstrings.h"
#include "stored_record.h"
#include "wad_private.h"

namespace {

// load_indexed_wad goes to the purging allocator only while this is true and an allocator is
// installed; otherwise it uses malloc.
bool purge_allocation = true;
// Blocks from this allocator are later released with free, so it must hand out memory that free
// accepts.
wad_allocator purging_allocator = nullptr;

// The out-of-memory alert; ends the program.
[[noreturn]] void out_of_memory() {
  show_string_set_alert(fatalError, 128, 14, -1);
  // A fatal alert does not return; should it ever, stop here.
  vhalt("out of memory");
}

void* allocate_or_die(size_t size) {
  // malloc may answer a size of 0 with null, which would look like running out of memory. Asking
  // for one byte instead gives an empty tag a block of its own that can be freed like the others.
  void* block = std::malloc(size ? size : 1);
  if (!block) out_of_memory();
  return block;
}

// Bytes of one directory entry with its application data.
int32 directory_stride(const wad_header* header) {
  return int32(directory_base_entry_length(header)) + header->application_specific_directory_data_size;
}

int64 directory_entry_position(const wad_header* header, int32 position) {
  // Worked in 64 bits because both the offset and the stride come from the file. With a directory
  // at 1000 and a stride of 74, entry 3 stands at 1000 + 3 * 74 = 1222.
  return int64(header->directory_offset) + int64(position) * directory_stride(header);
}

// Bytes read of each directory base entry.
int32 directory_entry_bytes(const wad_header* header) {
  // A base entry longer than the known form is read only as far as its known fields. The stride
  // still counts the full base, so the extra bytes are stepped over and the next entry is found in
  // the right place.
  const int32 base = directory_base_entry_length(header);
  return base < SIZEOF_directory_entry ? base : SIZEOF_directory_entry;
}

// Widens the length to 64 bits, so that callers can compare it with sums of offsets and lengths
// that would overflow 32 bits.
bool stream_length(FileStream& stream, int64& length) {
  int32 value;
  if (!stream.get_length(value)) return false;
  length = value;
  return true;
}

// Walks the entry chain of a raw wad of `available` bytes, calling
// visit(entry header, its data) for each entry. Returns the bytes the chain
// adds up to, or -1 when it leaves the bytes, loops (the sum would pass
// `available`), breaks a field's rule or holds more tags than a wad can.
template <typename Visit>
int32 walk_entry_chain(const wad_header* header, const uint8* raw, int32 available, Visit visit) {
  // The header size decides which of the two unpack routines runs below, so a size that is neither
  // form is refused before a byte is read.
  const int32 header_size = entry_header_length(header);
  if (header_size != SIZEOF_entry_header && header_size != SIZEOF_old_entry_header) {
    logError("Unrecognized entry-header length: %d", header_size);
    return -1;
  }
  if (!raw || available < header_size) {
    logError("wad entry chain has no room for its first entry");
    return -1;
  }
  int64 position = 0;
  int64 total = 0;
  int32 count = 0;
  for (;;) {
    if (position < 0 || available - position < header_size) {
      logError("wad entry at %lld lies outside the wad's %d bytes", (long long)position, available);
      return -1;
    }
    const uint8* bytes = raw + position;
    entry_header entry;
    if (header_size == SIZEOF_entry_header) {
      unpack_entry_header(bytes, &entry);
    } else {
      unpack_old_entry_header(bytes, &entry);
    }
    // The old header form always passes this test, because unpacking it clears offset.
    if (header->version >= WADFILE_SUPPORTS_OVERLAYS && entry.offset != 0) {
      logError("Assertion failed: header->version<WADFILE_SUPPORTS_OVERLAYS || wad_entry_header.offset == 0");
      return -1;
    }
    // The header's size is taken off as well, so the data must fit in what is left. In a wad of
    // 100 bytes with 16-byte headers, an entry at 40 may hold at most 44 bytes.
    if (entry.length < 0 || entry.length > available - position - header_size) {
      logError("wad entry at %lld has a length of %d past the wad's end", (long long)position, (int)entry.length);
      return -1;
    }
    // Every pass adds at least the header's size, so this sum is what ends a chain that points
    // back into itself. An empty entry with a 16-byte header that names itself in a 100-byte wad
    // is stopped on the seventh pass, at 112.
    total += header_size + entry.length;
    if (total > available) {
      logError("wad entry chain loops or overlaps past the wad's %d bytes", available);
      return -1;
    }
    // Tag counts are kept as int16, so the 32767th entry is still accepted and the next one is
    // refused.
    if (++count > INT16_MAX) {
      logError("wad holds more than %d entries", INT16_MAX);
      return -1;
    }
    // The visitor runs before later entries have been checked, so it may already have seen some
    // entries when the walk returns -1. Visitors that build something need a chain that was walked
    // once before.
    visit(entry, bytes + header_size);
    // A next_offset of 0 marks the last entry. It can't be mistaken for a link, since position 0
    // is where the first entry stands.
    if (entry.next_offset == 0) break;
    if (entry.next_offset < 0) {
      logError("wad entry at %lld points to %d", (long long)position, (int)entry.next_offset);
      return -1;
    }
    // next_offset counts from the start of the wad, not from the current entry. It may also point
    // backwards; the running total catches any overlap that makes the sum too large.
    position = entry.next_offset;
  }
  return int32(total);
}

} // namespace

// ---------------------------------------------------------------------------
// Stored forms

// The file name comes from the file: it is read back terminated.  The
// reserved words are written as zeros and read as zeros.
constexpr stored_field wad_header_fields[] = {
    STORED_INTEGER(wad_header, version),
    STORED_INTEGER(wad_header, data_version),
    STORED_NAME(wad_header, file_name),
    STORED_INTEGER(wad_header, checksum),
    STORED_INTEGER(wad_header, directory_offset),
    STORED_INTEGER(wad_header, wad_count),
    STORED_INTEGER(wad_header, application_specific_directory_data_size),
    STORED_INTEGER(wad_header, entry_header_size),
    STORED_INTEGER(wad_header, directory_entry_base_size),
    STORED_INTEGER(wad_header, parent_checksum),
    STORED_RESERVED(2 * WAD_HEADER_RESERVED_WORDS),
    STORED_CLEARED(wad_header, unused),
};
// The last two entries work as a pair: the reserved one moves the stream past the words without
// touching the record, and the cleared one zeroes the member without touching the stream.
STORED_LAYOUT(wad_header);

constexpr stored_field entry_header_fields[] = {
    STORED_INTEGER(entry_header, tag),
    STORED_INTEGER(entry_header, next_offset),
    STORED_INTEGER(entry_header, length),
    STORED_INTEGER(entry_header, offset),
};
// The order of the entries is the order of the bytes in the file, so moving a line in the table
// changes the format.
STORED_LAYOUT(entry_header);

// The old forms lack the last field, which reads as 0.
constexpr stored_field old_entry_header_fields[] = {
    STORED_INTEGER(old_entry_header, tag),
    STORED_INTEGER(old_entry_header, next_offset),
    STORED_INTEGER(old_entry_header, length),
    STORED_CLEARED(old_entry_header, offset),
};
// The old routines are called with entry_header objects in this code, so the two record types have
// to stay interchangeable.
STORED_LAYOUT(old_entry_header);

constexpr stored_field directory_entry_fields[] = {
    STORED_INTEGER(directory_entry, offset),
    STORED_INTEGER(directory_entry, length),
    STORED_INTEGER(directory_entry, index),
};
STORED_LAYOUT(directory_entry);

constexpr stored_field old_directory_entry_fields[] = {
    STORED_INTEGER(old_directory_entry, offset),
    STORED_INTEGER(old_directory_entry, length),
    STORED_CLEARED(old_directory_entry, index),
};
// The cleared index is only a placeholder: read_directory_entry_at puts the entry's position there
// after unpacking.
STORED_LAYOUT(old_directory_entry);

// Reading and writing both run from the one table, so a field changed there changes both
// directions together.
STORED_FORM_ROUTINES(wad_header, wad_assert)
STORED_FORM_ROUTINES(entry_header, wad_assert)
STORED_FORM_ROUTINES(old_entry_header, wad_assert)
STORED_FORM_ROUTINES(directory_entry, wad_assert)
STORED_FORM_ROUTINES(old_directory_entry, wad_assert)

// ---------------------------------------------------------------------------
// Files

bool make_wad_file(FileSpecifier& file, file_type_code type) { return file.create(type); }

bool open_wad_for_reading(FileSpecifier& file, FileStream& stream) { return file.open_file(stream, false); }

bool open_wad_for_writing(FileSpecifier& file, FileStream& stream) { return file.open_file(stream, true); }

bool close_wad_file(FileStream& stream) {
  // A seek that flushed buffered bytes and failed loses them without marking
  // a failed write: any error the stream kept counts against the file too.
  const bool clean = stream.get_error() == 0;
  // close comes first in the expression so that the stream is closed even when an earlier error
  // already decides the result. That error was read beforehand, while the stream was still open.
  return stream.close() && clean;
}

bool read_from_wad_file(FileStream& stream, int32 offset, void* buffer, int32 length) {
  // When the seek fails nothing is read, so the buffer is not filled from whatever position the
  // stream had before.
  return stream.set_position(offset) && stream.read(length, buffer);
}

bool write_to_wad_file(FileStream& stream, int32 offset, const void* buffer, int32 length) {
  // When the seek fails nothing is written, which keeps the data from landing on top of another
  // part of the file.
  return stream.set_position(offset) && stream.write(length, buffer);
}

// ---------------------------------------------------------------------------
// Header and directory

void refuse_damaged_wad() { game_error_set(gameError, errUnknownWadVersion); }

// The routines below count on what is settled here: a known version, at least one wad, no negative
// application data size and entry sizes that have an unpack routine. The directory offset is not
// tested here, but where it is used.
bool wad_header_is_readable(const wad_header* header) {
  const int16 version = header->version;
  // directory_base_entry_length halts on a version it has no case for, so a version let through
  // here needs a case there as well.
  if (version < 0 || version == 3 || version > CURRENT_WADFILE_VERSION) {
    if (version == 3 || version < 0) logError("what is version %d?", version);
    return false;
  }
  if (header->data_version > MAXIMUM_WAD_DATA_VERSION) return false;
  if (header->wad_count <= 0) return false;
  if (header->application_specific_directory_data_size < 0) {
    logError("wad directory has %d bytes of application data", header->application_specific_directory_data_size);
    return false;
  }
  // Application data counts towards the stride, so a size other than 0 would spread out the
  // entries of a version that stores them without any.
  if (version < WADFILE_HAS_DIRECTORY_ENTRY && header->application_specific_directory_data_size != 0) {
    logError("Assertion failed: header->application_specific_directory_data_size==0");
    return false;
  }
  if (version >= WADFILE_SUPPORTS_OVERLAYS) {
    if (header->entry_header_size != SIZEOF_entry_header && header->entry_header_size != SIZEOF_old_entry_header) {
      logError("Unrecognized entry-header length: %d", header->entry_header_size);
      return false;
    }
    // A longer base counts as the known form and passes, while a shorter one must be exactly the
    // old form. If the two sizes are 10 and 8, a base of 12 is taken as 10, 8 passes and 9 is
    // refused.
    const int16 base = header->directory_entry_base_size < SIZEOF_directory_entry ? header->directory_entry_base_size
                                                                                 : int16(SIZEOF_directory_entry);
    if (base != SIZEOF_directory_entry && base != SIZEOF_old_directory_entry) {
      logError("Unrecognized base-entry length: %d", base);
      return false;
    }
  }
  return true;
}

void default_wad_header(FileSpecifier& file, int16 version, int16 data_version, int16 wad_count,
                        int16 application_directory_data_size, wad_header* header) {
  wad_assert(header);
  // Clears what is not set below, including both checksums and directory_offset. The caller must
  // set directory_offset before writing the directory, or it would land at 0, on top of the
  // header.
  std::memset(header, 0, sizeof(*header));
  header->version = version;
  header->data_version = data_version;
  file.get_leaf_name(header->file_name, WAD_FILE_NAME_LENGTH);
  header->wad_count = wad_count;
  header->application_specific_directory_data_size = application_directory_data_size;
  // The sizes are stored to match what entry_header_length and directory_base_entry_length return
  // for the same version, so a wad is read back with the sizes it was written with.
  if (version < WADFILE_SUPPORTS_OVERLAYS) {
    header->entry_header_size = SIZEOF_old_entry_header;
    header->directory_entry_base_size = SIZEOF_old_directory_entry;
  } else {
    header->entry_header_size = SIZEOF_entry_header;
    header->directory_entry_base_size = SIZEOF_directory_entry;
  }
}

// A failed read is recorded as a system error, a header that was read but refused as an unknown
// wad version. In the second case the header has already been filled in, so callers must go by the
// result.
bool load_wad_header(FileStream& stream, wad_header* header) {
  wad_assert(header);
  uint8 buffer[SIZEOF_wad_header];
  if (!read_from_wad_file(stream, 0, buffer, SIZEOF_wad_header)) {
    game_error_set(systemError, 1);
    return false;
  }
  unpack_wad_header(buffer, header);
  if (!wad_header_is_readable(header)) {
    refuse_damaged_wad();
    return false;
  }
  return true;
}

bool write_wad_header(FileStream& stream, const wad_header* header) {
  wad_assert(header);
  uint8 buffer[SIZEOF_wad_header];
  pack_wad_header(buffer, header);
  // The header has a fixed place at 0, so it can be written again once later values such as the
  // directory offset are known.
  return write_to_wad_file(stream, 0, buffer, SIZEOF_wad_header);
}

int16 entry_header_length(const wad_header* header) {
  wad_assert(header);
  // Before overlays the size is fixed by the version and the stored field is ignored, whatever it
  // holds.
  return header->version < WADFILE_SUPPORTS_OVERLAYS ? int16(SIZEOF_old_entry_header) : header->entry_header_size;
}

// Versions 0 and 1 have only the short entry; 2 and 4 state their base length in the header. That
// length may exceed the known form, which is why directory_entry_bytes caps it for reading.
int16 directory_base_entry_length(const wad_header* header) {
  wad_assert(header);
  switch (header->version) {
    case 0:
    case 1:
      return SIZEOF_old_directory_entry;
    case 2:
    case 4:
      return header->directory_entry_base_size;
    default:
      // The header test refuses every other version before a caller gets here.
      format_into_buffer(shared_text_buffer, "what is version %d?", header->version);
      vhalt(shared_text_buffer);
  }
}

int32 directory_block_length(const wad_header* header) {
  // write_wad_directory takes this many bytes from its block, so the block must hold one full
  // stride for each wad, application data included.
  return directory_stride(header) * header->wad_count;
}

int32 directory_entry_offset(const wad_header* header, int16 index) {
  wad_assert(header);
  const int64 position = directory_entry_position(header, index);
  // A directory offset read from a file can put an entry past what a file
  // offset holds; -1 makes any read there fail.
  return position < 0 || position > INT32_MAX ? -1 : int32(position);
}

// The block comes from malloc and the caller frees it. Null stands for several failures, and only
// a directory outside the file records a game error here; a failed length, allocation or read does
// not.
uint8* load_wad_directory(FileStream& stream, const wad_header* header) {
  wad_assert(header);
  wad_assert(header->version>=WADFILE_HAS_DIRECTORY_ENTRY);
  const int64 size = int64(directory_stride(header)) * header->wad_count;
  int64 file_length;
  if (!stream_length(stream, file_length)) return nullptr;
  // size is 64 bits wide, so the sum can't wrap. A directory that ends exactly at the end of the
  // file is accepted. Checking first also keeps the allocation no larger than the file.
  if (header->directory_offset < 0 || size <= 0 || header->directory_offset + size > file_length) {
    logError("wad directory of %lld bytes at %d lies outside the file's %lld bytes", (long long)size,
             (int)header->directory_offset, (long long)file_length);
    refuse_damaged_wad();
    return nullptr;
  }
  uint8* block = static_cast<uint8*>(std::malloc(size_t(size)));
  if (!block) return nullptr;
  if (!read_from_wad_file(stream, header->directory_offset, block, int32(size))) {
    std::free(block);
    return nullptr;
  }
  return block;
}

bool write_wad_directory(FileStream& stream, const wad_header* header, const void* block) {
  wad_assert(header);
  wad_assert(header->version>=WADFILE_HAS_DIRECTORY_ENTRY);
  wad_assert(block);
  // The application data goes out with the entries, so it must be filled in through
  // directory_entry_app_data before this call.
  return write_to_wad_file(stream, header->directory_offset, block, directory_block_length(header));
}

void set_wad_directory_entry(const wad_header* header, void* block, int16 index, int32 offset, int32 length,
                             int16 wad_index) {
  wad_assert(header);
  wad_assert(header->version>=WADFILE_HAS_DIRECTORY_ENTRY);
  wad_assert(block);
  wad_assert(index>=0 && index<header->wad_count);
  // Entries stand one stride apart in the block, and only the base fields are packed here.
  // Application data already placed behind them stays as it is.
  uint8* place = static_cast<uint8*>(block) + int64(index) * directory_stride(header);
  directory_entry entry = {offset, length, wad_index};
  // The old form has no room for wad_index, which is dropped. Such an entry is later found by its
  // position, so index and wad_index should agree there.
  if (directory_entry_bytes(header) == SIZEOF_directory_entry) {
    pack_directory_entry(place, &entry);
  } else {
    pack_old_directory_entry(place, &entry);
  }
}

uint8* directory_entry_app_data(const wad_header* header, void* block, int16 index) {
  wad_assert(header);
  wad_assert(header->version>=WADFILE_HAS_DIRECTORY_ENTRY);
  wad_assert(block);
  wad_assert(index>=0 && index<header->wad_count);
  // Skips the whole base length, not just the bytes this code knows, so the data is found behind a
  // longer base too. The pointer leads into the block and lasts no longer than it does.
  return static_cast<uint8*>(block) + int64(index) * directory_stride(header) + directory_base_entry_length(header);
}

namespace {

// Reads the directory entry at a position of the directory.
wad_lookup read_directory_entry_at(FileStream& stream, const wad_header* header, int32 position, int64 file_length,
                                   directory_entry* entry) {
  const int32 bytes = directory_entry_bytes(header);
  const int64 place = directory_entry_position(header, position);
  // Only the base fields have to lie inside the file, as the application data is not read here.
  if (place < 0 || place + bytes > file_length) {
    logError("wad directory entry %d at %lld lies outside the file's %lld bytes", (int)position, (long long)place,
             (long long)file_length);
    refuse_damaged_wad();
    return wad_damaged;
  }
  uint8 buffer[SIZEOF_directory_entry];
  // The cast keeps the value: place lies below the file's length, which itself came from an int32.
  if (!read_from_wad_file(stream, int32(place), buffer, bytes)) return wad_unreadable;
  if (bytes == SIZEOF_directory_entry) {
    unpack_directory_entry(buffer, entry);
  } else {
    unpack_old_directory_entry(buffer, entry);
    // The old form unpacks index as 0, so the position takes its place and callers see the same
    // fields for both forms.
    entry->index = int16(position);
  }
  return wad_found;
}

} // namespace

// Tells a wad that isn't there from a damaged directory and from a failed read. entry holds a
// usable result only with wad_found, since the old form fills it in before the bounds test at the
// end.
wad_lookup lookup_wad_entry(FileStream& stream, const wad_header* header, int16 index, directory_entry* entry) {
  wad_assert(header);
  wad_assert(entry);
  int64 file_length;
  if (!stream_length(stream, file_length)) return wad_unreadable;

  const int32 count = header->wad_count;
  if (count <= 0) return wad_missing;
  wad_lookup result = wad_missing;
  if (header->version < WADFILE_SUPPORTS_OVERLAYS || directory_entry_bytes(header) == SIZEOF_old_directory_entry) {
    // Entries without an index stand at their wad's position.
    if (index < 0 || index >= count) return wad_missing;
    result = read_directory_entry_at(stream, header, index, file_length, entry);
  } else {
    // The entry is found by its stored index, starting at its own position.
    const int32 start = ((index % count) + count) % count;
    // Goes once around the directory: with 5 entries and a start of 3 it looks at 3, 4, 0, 1 and
    // 2. When stored indexes match positions, the first read is enough.
    for (int32 i = 0; i < count && result == wad_missing; i++) {
      directory_entry candidate;
      const wad_lookup read = read_directory_entry_at(stream, header, (start + i) % count, file_length, &candidate);
      // An entry that can't be read ends the search, because the wad looked for might be that very
      // entry and calling it missing would be wrong.
      if (read != wad_found) return read;
      if (candidate.index == index) {
        *entry = candidate;
        result = wad_found;
      }
    }
  }
  if (result != wad_found) return result;

  // Checks the wad's own bytes, for both ways of finding it. A length of 0 passes here and is
  // refused by the routines that read the data.
  if (entry->offset < 0 || entry->length < 0 || int64(entry->offset) + entry->length > file_length) {
    logError("wad %d of %d bytes at %d lies outside the file's %lld bytes", (int)index, (int)entry->length,
             (int)entry->offset, (long long)file_length);
    refuse_damaged_wad();
    return wad_damaged;
  }
  return wad_found;
}

bool find_directory_entry(FileStream& stream, const wad_header* header, int16 index, directory_entry* entry) {
  return lookup_wad_entry(stream, header, index, entry) == wad_found;
}

// The length is written only on success; otherwise the caller's value stays untouched.
bool indexed_wad_length(FileStream& stream, const wad_header* header, int16 index, int32* length) {
  wad_assert(length);
  directory_entry entry;
  if (lookup_wad_entry(stream, header, index, &entry) != wad_found) return false;
  *length = entry.length;
  return true;
}

// ---------------------------------------------------------------------------
// Wads

wad_lookup read_wad_bytes(FileStream& stream, const wad_header* header, const directory_entry& entry, void* buffer,
                          int32 length) {
  // The caller may ask for the first part of a wad, but not for more than the entry holds.
  wad_assert(length<=entry.length);
  if (entry.length <= 0) {
    logError("wad at %d has a length of %d", (int)entry.offset, (int)entry.length);
    refuse_damaged_wad();
    return wad_damaged;
  }
  // Asking for nothing counts as a failed read and not as damage, so no game error is recorded.
  if (length <= 0) return wad_unreadable;
  if (!read_from_wad_file(stream, entry.offset, buffer, length)) return wad_unreadable;
  // The entry chain can be followed only when the whole wad is in the buffer, so a partial read is
  // returned unchecked. A broken chain gives -1, which never equals the positive length.
  if (length == entry.length &&
      raw_wad_length(header, buffer, length) != entry.length) {
    logError("Assertion failed: entry.length==calculate_raw_wad_length(header, (uint8 *)buffer)");
    refuse_damaged_wad();
    return wad_damaged;
  }
  return wad_found;
}

// length goes in as the number of bytes to read and comes back as the wad's full length. Asking
// for 100 bytes of a 300-byte wad fills 100 bytes and returns 300.
bool read_indexed_wad_data(FileStream& stream, const wad_header* header, int16 index, void* buffer, int32* length) {
  wad_assert(header);
  wad_assert(buffer);
  wad_assert(length);
  directory_entry entry;
  if (lookup_wad_entry(stream, header, index, &entry) != wad_found) return false;
  wad_assert(*length<=entry.length);
  if (read_wad_bytes(stream, header, entry, buffer, *length) != wad_found) return false;
  *length = entry.length;
  return true;
}

// Walks the chain with a visitor that does nothing, just for the sum. The result may be less than
// available, as bytes behind the chain are not refused here; callers that need an exact fit
// compare the two.
int32 raw_wad_length(const wad_header* header, const void* raw, int32 available) {
  wad_assert(header);
  return walk_entry_chain(header, static_cast<const uint8*>(raw), available,
                          [](const entry_header&, const uint8*) {});
}

int16 count_raw_tags(const wad_header* header, const void* raw, int32 available) {
  wad_assert(header);
  int32 count = 0;
  if (walk_entry_chain(header, static_cast<const uint8*>(raw), available,
                       [&count](const entry_header&, const uint8*) { count++; }) < 0)
    return -1;
  // The walk gives up past INT16_MAX entries, so the count fits.
  return int16(count);
}

namespace {

// Builds the tags of a raw wad whose chain was found sound. With copy set,
// each tag gets a block of its own; otherwise it points into the raw bytes.
void fill_tags(const wad_header* header, loaded_wad* wad, const uint8* raw, int32 raw_length, int16 count, bool copy) {
  // A sound chain has at least one entry, so count is above 0 and calloc is not asked for nothing.
  wad->tag_data = static_cast<wad_tag*>(std::calloc(size_t(count), sizeof(wad_tag)));
  if (!wad->tag_data) out_of_memory();
  int16 filled = 0;
  // The result can be ignored: the same bytes were walked by count_sound_tags just before, which
  // also makes sure that filled never passes count.
  walk_entry_chain(header, raw, raw_length, [&](const entry_header& entry, const uint8* data) {
    wad_tag& tag = wad->tag_data[filled++];
    tag.tag = entry.tag;
    tag.length = entry.length;
    // Nothing is lost here: the old header form clears entry.offset, and in versions with overlays
    // the walk refuses any other value.
    tag.offset = 0;
    if (copy) {
      tag.data = static_cast<uint8*>(allocate_or_die(size_t(entry.length)));
      if (entry.length) std::memcpy(tag.data, data, size_t(entry.length));
    } else {
      // These pointers lead into the middle of the raw block, so they must not be freed one by
      // one. release_wad tells the two cases apart by read_only_data.
      tag.data = const_cast<uint8*>(data);
    }
  });
  wad->tag_count = filled;
}

// Counts the tags of a raw wad whose chain must add up to raw_length; -1
// (errUnknownWadVersion recorded) when it does not.
int16 count_sound_tags(const wad_header* header, const uint8* raw, int32 raw_length) {
  int32 count = 0;
  const int32 total =
      walk_entry_chain(header, raw, raw_length, [&count](const entry_header&, const uint8*) { count++; });
  // The chain has to cover the bytes exactly: 180 of 200 is refused as well as -1. The walk has
  // already logged the reason for -1, so only the short sum is logged here.
  if (total != raw_length) {
    if (total >= 0) logError("wad entry chain adds up to %d of its %d bytes", (int)total, (int)raw_length);
    refuse_damaged_wad();
    return -1;
  }
  return int16(count);
}

} // namespace

// On success the wad takes over buffer, which must come from malloc, and frees it in release_wad.
// When null is returned the buffer still belongs to the caller.
loaded_wad* wad_from_raw_data(const wad_header* header, uint8* buffer, int32 offset, int32 raw_length) {
  wad_assert(header);
  wad_assert(buffer);
  wad_assert(offset >= 0 && raw_length >= 0);
  loaded_wad* wad = new_empty_wad();
  if (!wad) return nullptr;
  // An empty wad does not take over the buffer either: read_only_data stays null, so the caller
  // must still free it, and tags may be added to the wad.
  if (raw_length == 0) return wad;

  const uint8* raw = buffer + offset;
  const int16 count = count_sound_tags(header, raw, raw_length);
  if (count < 0) {
    release_wad(wad);
    return nullptr;
  }
  fill_tags(header, wad, raw, raw_length, count, false);
  // Keeps the start of the block and not the wad's first byte at offset, because free needs the
  // address that malloc gave.
  wad->read_only_data = buffer;
  return wad;
}

// A read-only wad keeps the file's bytes in one block with its tags pointing into it. Otherwise
// each tag gets its own copy, which put_tag_in_wad, remove_tag_from_wad and write_wad_entries
// require.
loaded_wad* load_indexed_wad(FileStream& stream, const wad_header* header, int16 index, bool read_only) {
  wad_assert(header);
  directory_entry entry;
  if (lookup_wad_entry(stream, header, index, &entry) != wad_found) return nullptr;
  if (entry.length <= 0) {
    logError("wad %d has a length of %d", (int)index, (int)entry.length);
    refuse_damaged_wad();
    return nullptr;
  }

  // The entry lies inside the file, so its length is bounded by the file's.
  const size_t size = size_t(entry.length);
  // Running out of memory for the raw bytes returns null to the caller, unlike the tag
  // allocations, which end the program.
  uint8* buffer = static_cast<uint8*>((purge_allocation && purging_allocator) ? purging_allocator(size) : std::malloc(size));
  if (!buffer) return nullptr;
  if (read_wad_bytes(stream, header, entry, buffer, entry.length) != wad_found) {
    std::free(buffer);
    return nullptr;
  }

  if (read_only) {
    loaded_wad* wad = wad_from_raw_data(header, buffer, 0, entry.length);
    // A failed wad_from_raw_data has not taken the buffer over, so it is freed here; after success
    // the wad owns it.
    if (!wad) std::free(buffer);
    return wad;
  }

  loaded_wad* wad = new_empty_wad();
  if (!wad) {
    std::free(buffer);
    return nullptr;
  }
  const int16 count = count_sound_tags(header, buffer, entry.length);
  if (count < 0) {
    release_wad(wad);
    std::free(buffer);
    return nullptr;
  }
  fill_tags(header, wad, buffer, entry.length, count, true);
  // The tags hold copies by now, so the raw bytes are no longer needed.
  std::free(buffer);
  return wad;
}

loaded_wad* new_empty_wad() {
  // All zero is a valid wad: no tags, and no read-only block, so it can be changed.
  return static_cast<loaded_wad*>(std::calloc(1, sizeof(loaded_wad)));
}

// The data still belongs to the wad and must not be freed by the caller. It goes away when the tag
// is replaced or removed or the wad is released. Should a tag appear twice, the first one is
// returned.
uint8* extract_tag_data(loaded_wad* wad, uint32 tag, int32* length) {
  wad_assert(wad);
  wad_assert(length);
  for (int16 i = 0; i < wad->tag_count; i++) {
    if (wad->tag_data[i].tag == tag) {
      *length = wad->tag_data[i].length;
      return wad->tag_data[i].data;
    }
  }
  *length = 0;
  // A missing tag is told by the null pointer; a length of 0 alone may also mean an empty tag.
  return nullptr;
}

loaded_wad* put_tag_in_wad(loaded_wad* wad, uint32 tag, const void* data, int32 size, int32 offset) {
  wad_assert(size);
  wad_assert(size>0);
  wad_assert(data);
  wad_assert(wad);
  // In a read-only wad the tag's data is part of one larger block, and freeing it below would
  // corrupt the heap.
  wad_assert(!wad->read_only_data);

  wad_tag* target = nullptr;
  for (int16 i = 0; i < wad->tag_count; i++) {
    if (wad->tag_data[i].tag == tag) {
      target = &wad->tag_data[i];
      // The old data goes before the new is copied, so data must not point into the tag being
      // replaced, such as a pointer from extract_tag_data.
      std::free(target->data);
      target->data = nullptr;
      break;
    }
  }
  if (!target) {
    wad_assert(wad->tag_count<INT16_MAX);
    // The array grows by one entry for each new tag. Only the wad_tag entries are copied; the data
    // blocks stay where they are and pass to the new array. Pointers to entries of the old array
    // become invalid.
    wad_tag* grown = static_cast<wad_tag*>(allocate_or_die(sizeof(wad_tag) * size_t(wad->tag_count + 1)));
    if (wad->tag_count) std::memcpy(grown, wad->tag_data, sizeof(wad_tag) * size_t(wad->tag_count));
    std::free(wad->tag_data);
    wad->tag_data = grown;
    target = &wad->tag_data[wad->tag_count++];
  }
  target->data = static_cast<uint8*>(allocate_or_die(size_t(size)));
  std::memcpy(target->data, data, size_t(size));
  target->tag = tag;
  target->length = size;
  target->offset = offset;
  return wad;
}

void remove_tag_from_wad(loaded_wad* wad, uint32 tag) {
  wad_assert(wad);
  wad_assert(!wad->read_only_data);
  int16 found = NONE;
  for (int16 i = 0; i < wad->tag_count && found == NONE; i++) {
    if (wad->tag_data[i].tag == tag) found = i;
  }
  // Removing a tag that isn't there changes nothing and is no error.
  if (found == NONE) return;

  std::free(wad->tag_data[found].data);
  const int16 remaining = int16(wad->tag_count - 1);
  wad_tag* shrunk = nullptr;
  // Taking out the last tag leaves tag_data null with a count of 0, the same state new_empty_wad
  // gives.
  if (remaining > 0) {
    shrunk = static_cast<wad_tag*>(allocate_or_die(sizeof(wad_tag) * size_t(remaining)));
    std::memcpy(shrunk, wad->tag_data, sizeof(wad_tag) * size_t(found));
    // Closes the gap left by the removed entry. With 5 tags and found at 2, entries 0 and 1 are
    // copied first, then the 4 - 2 = 2 entries from position 3 on.
    std::memcpy(shrunk + found, wad->tag_data + found + 1, sizeof(wad_tag) * size_t(remaining - found));
  }
  std::free(wad->tag_data);
  wad->tag_data = shrunk;
  wad->tag_count = remaining;
}

// The number of bytes write_wad_entries puts in the file, for working out where the next wad or
// the directory goes. Tags of 100 and 40 bytes with 16-byte headers take 172; a wad without tags
// takes 0.
int32 wad_data_length(const wad_header* header, const loaded_wad* wad) {
  wad_assert(header);
  wad_assert(wad);
  int64 total = 0;
  for (int16 i = 0; i < wad->tag_count; i++) total += entry_header_length(header) + wad->tag_data[i].length;
  wad_assert(total<=INT32_MAX);
  return int32(total);
}

bool write_wad_entries(FileStream& stream, const wad_header* header, const loaded_wad* wad, int32 offset) {
  wad_assert(header);
  wad_assert(wad);
  const int32 header_size = entry_header_length(header);
  if (header_size != SIZEOF_entry_header && header_size != SIZEOF_old_entry_header) {
    format_into_buffer(shared_text_buffer, "Unrecognized entry-header length: %d", header_size);
    assertion_failure("wad", __LINE__, shared_text_buffer);
  }
  wad_assert(!wad->read_only_data);
  wad_assert(int64(offset) + wad_data_length(header, wad) <= INT32_MAX);

  // One seek is enough, because the headers and data follow each other without gaps.
  if (!stream.set_position(offset)) return false;
  int32 running = 0;
  for (int16 i = 0; i < wad->tag_count; i++) {
    const wad_tag& tag = wad->tag_data[i];
    entry_header entry;
    entry.tag = tag.tag;
    entry.length = tag.length;
    entry.offset = tag.offset;
    if (i == wad->tag_count - 1) {
      entry.next_offset = 0;
    } else {
      // Links count from the start of the wad and not of the file, as walk_entry_chain expects.
      // With 16-byte headers and tags of 100, 40 and 8 bytes, the three links are 116, 172 and 0.
      running += header_size + tag.length;
      entry.next_offset = running;
    }
    uint8 buffer[SIZEOF_entry_header];
    if (header_size == SIZEOF_entry_header) {
      pack_entry_header(buffer, &entry);
    } else {
      pack_old_entry_header(buffer, &entry);
    }
    // A write that fails here or below leaves the entries before it in the file, so after false
    // the wad's place in the file can't be used.
    if (!stream.write(header_size, buffer)) return false;
    if (!stream.write(tag.length, tag.data)) return false;
  }
  return true;
}

void release_wad(loaded_wad* wad) {
  wad_assert(wad);
  // The data has one owner: either the single block that all the tags point into, or each tag for
  // itself. The tag array and the wad are allocated separately in both cases.
  if (wad->read_only_data) {
    std::free(wad->read_only_data);
  } else {
    for (int16 i = 0; i < wad->tag_count; i++) std::free(wad->tag_data[i].data);
  }
  std::free(wad->tag_data);
  std::free(wad);
}

void dump_wad(const loaded_wad* wad) {
  wad_assert(wad);
  logNote("---Dumping---");
  logNote("Tag Count: %d", wad->tag_count);
  for (int16 i = 0; i < wad->tag_count; i++) {
    const wad_tag& tag = wad->tag_data[i];
    // The casts make each argument match its format whatever the width of the tag's own types; the
    // data itself is not read.
    logNote("Tag: %lx data: %p length: %ld offset: %ld", (unsigned long)tag.tag, static_cast<const void*>(tag.data),
            (long)tag.length, (long)tag.offset);
  }
  logNote("---End of Dump---");
}

// Counts from the next load_indexed_wad on; wads already in memory keep the blocks they have.
void set_wad_purge_allocation(bool flag) { purge_allocation = flag; }

bool wad_purge_allocation() { return purge_allocation; }

// Returns the allocator used so far, so that a caller can put it back later. Null goes back to
// malloc.
wad_allocator set_wad_purging_allocator(wad_allocator allocator)
{
  wad_allocator previous = purging_allocator;
  purging_allocator = allocator;
  return previous;
}
