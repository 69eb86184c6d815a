// Wad container files: a 128-byte header, one or more wads (each a chain of
// tagged entries) and a directory saying where each wad lies, all big-endian;
// and the flat form in which one wad travels between machines.
//
// Everything read from a file or a flat buffer is checked against the bytes
// actually there: a damaged file or buffer is refused with the pending game
// error (gameError, errUnknownWadVersion), never a fatal check. Fatal checks
// are kept for callers that break a routine's contract.
//
// Buffers handed to the caller (directory blocks, flat buffers) come from
// malloc and are freed with free(). A flat buffer given to wad_from_flat_data
// must come from malloc too, since the wad frees it.
#ifndef CORVANE_WAD_H
#define CORVANE_WAD_H

#include <cstddef>

#include "FileHandler.h"
#include "cstypes.h"

// Layout versions. Version 3 has no layout; nothing below 0 or above 4 exists.
enum {
  WADFILE_HAS_DIRECTORY_ENTRY = 1, // application data beside the directory entries
  WADFILE_SUPPORTS_OVERLAYS = 2,   // 16-byte entry headers, 10-byte directory entries
  CURRENT_WADFILE_VERSION = 4      // the highest version read, and the one written
};

// The highest data version (the owners' version of what the wads hold) read.
const int16 MAXIMUM_WAD_DATA_VERSION = 2;

const int SIZEOF_wad_header = 128;
const int SIZEOF_entry_header = 16;
const int SIZEOF_old_entry_header = 12;
const int SIZEOF_directory_entry = 10;
const int SIZEOF_old_directory_entry = 8;
const int SIZEOF_encapsulated_wad_data = 136;

const uint32 CURRENT_FLAT_MAGIC_COOKIE = 0xDEADDEAD;

const int WAD_FILE_NAME_LENGTH = 64; // with its terminating zero
const int WAD_HEADER_RESERVED_WORDS = 20;

// The file header, as stored at offset 0.
struct wad_header {
  int16 version;
  int16 data_version;
  char file_name[WAD_FILE_NAME_LENGTH];
  uint32 checksum;
  int32 directory_offset;
  int16 wad_count;
  int16 application_specific_directory_data_size;
  int16 entry_header_size;
  int16 directory_entry_base_size;
  uint32 parent_checksum;
  int16 unused[WAD_HEADER_RESERVED_WORDS]; // zero in memory, written as zeros
};

// Entry header: 16 bytes from version 2 on, 12 before (no offset field).
struct entry_header {
  uint32 tag;
  int32 next_offset; // from the start of the wad; 0 on the last entry
  int32 length;      // data bytes after the header
  int32 offset;      // 0 in every file this program reads or writes
};
typedef entry_header old_entry_header; // only tag, next_offset and length used

// Directory base entry: 10 bytes from version 2 on, 8 before (no index).
struct directory_entry {
  int32 offset; // file offset of the wad
  int32 length; // raw length of the wad
  int16 index;  // the wad's number
};
typedef directory_entry old_directory_entry; // only offset and length used

// One tag of a wad in memory.
struct wad_tag {
  uint32 tag;
  uint8* data;   // into the shared buffer (read-only wad) or a block of its own
  int32 length;  // never negative
  int32 offset;  // written into 16-byte entry headers; 0 for every tag read
};

// A wad in memory. A read-only wad owns one shared buffer that its tags point
// into and cannot be changed or written; a writable wad owns each tag's data.
struct loaded_wad {
  int16 tag_count;
  uint8* read_only_data; // nullptr for a writable wad
  wad_tag* tag_data;     // tags in file order
};

// Stored forms. Each moves exactly its record's size times the count.
const uint8* unpack_wad_header(const uint8* bytes, wad_header* objects, size_t count = 1);
uint8* pack_wad_header(uint8* bytes, const wad_header* objects, size_t count = 1);
const uint8* unpack_entry_header(const uint8* bytes, entry_header* objects, size_t count = 1);
uint8* pack_entry_header(uint8* bytes, const entry_header* objects, size_t count = 1);
const uint8* unpack_old_entry_header(const uint8* bytes, old_entry_header* objects, size_t count = 1);
uint8* pack_old_entry_header(uint8* bytes, const old_entry_header* objects, size_t count = 1);
const uint8* unpack_directory_entry(const uint8* bytes, directory_entry* objects, size_t count = 1);
uint8* pack_directory_entry(uint8* bytes, const directory_entry* objects, size_t count = 1);
const uint8* unpack_old_directory_entry(const uint8* bytes, old_directory_entry* objects, size_t count = 1);
uint8* pack_old_directory_entry(uint8* bytes, const old_directory_entry* objects, size_t count = 1);

// ---------------------------------------------------------------------------
// Files

bool make_wad_file(FileSpecifier& file, file_type_code type); // removes an existing file
bool open_wad_for_reading(FileSpecifier& file, FileStream& stream);
bool open_wad_for_writing(FileSpecifier& file, FileStream& stream); // created or truncated
// False when a write, flush or close of the stream failed, or any other
// operation on it left an error since it was opened: a file written through
// it is not to be trusted.
bool close_wad_file(FileStream& stream);
bool read_from_wad_file(FileStream& stream, int32 offset, void* buffer, int32 length);
bool write_to_wad_file(FileStream& stream, int32 offset, const void* buffer, int32 length);

// ---------------------------------------------------------------------------
// Header and directory

// Zeroes the header and sets the given fields, the file's leaf name (cut to
// 63 characters) and the sizes the version writes.
void default_wad_header(FileSpecifier& file, int16 version, int16 data_version, int16 wad_count,
                        int16 application_directory_data_size, wad_header* header);
// Reads and checks the header. A short read records (systemError, 1); a
// header this program cannot read records (gameError, errUnknownWadVersion).
bool load_wad_header(FileStream& stream, wad_header* header);
// False when the write failed (the stream keeps the error number too).
bool write_wad_header(FileStream& stream, const wad_header* header);

int16 entry_header_length(const wad_header* header);
int16 directory_base_entry_length(const wad_header* header);
int32 directory_block_length(const wad_header* header);
// The file offset of directory entry index; -1 when it lies outside what a
// file offset can hold.
int32 directory_entry_offset(const wad_header* header, int16 index);

// The whole directory block (free it with free()); nullptr when no memory is
// left, the directory does not lie inside the file, or the read fails.
uint8* load_wad_directory(FileStream& stream, const wad_header* header);
bool write_wad_directory(FileStream& stream, const wad_header* header, const void* block);
// Packs entry number's base entry into a directory block; leaves its
// application data alone.
void set_wad_directory_entry(const wad_header* header, void* block, int16 entry_number, int32 offset,
                             int32 length, int16 wad_index);
// Entry index's application data inside a directory block.
uint8* directory_entry_app_data(const wad_header* header, void* block, int16 index);

// The directory entry of wad number index. False when the directory does not
// hold it (no error recorded), when a read fails (the stream keeps the error),
// or when the entry is damaged (errUnknownWadVersion).
bool find_directory_entry(FileStream& stream, const wad_header* header, int16 index, directory_entry* entry);
bool indexed_wad_length(FileStream& stream, const wad_header* header, int16 index, int32* length);

// ---------------------------------------------------------------------------
// Wads

// Wad number index of the file, read-only (one shared buffer) or writable
// (a copy of each tag's data); nullptr when it is not there, cannot be read
// or is damaged (errUnknownWadVersion).
loaded_wad* load_indexed_wad(FileStream& stream, const wad_header* header, int16 index, bool read_only = true);
// Reads the first *length bytes of wad number index into the buffer; on
// success *length becomes the wad's length. A whole wad read must have an
// entry chain that adds up to its length.
bool read_indexed_wad_data(FileStream& stream, const wad_header* header, int16 index, void* buffer,
                           int32* length);

// The raw length that the entry chain of a raw wad of `available` bytes adds
// up to, or -1 when the chain leaves those bytes, loops or is malformed.
int32 raw_wad_length(const wad_header* header, const void* raw, int32 available);
// The number of entries in that chain (at least 1), or -1 as above.
int16 count_raw_tags(const wad_header* header, const void* raw, int32 available);
// A read-only wad over the raw wad at buffer + offset whose chain must add up
// to raw_length; it takes over the whole buffer (free()d on release). A raw
// length of 0 gives an empty wad that does not take the buffer. nullptr (the
// buffer stays the caller's) when no memory is left or the chain is damaged.
loaded_wad* wad_from_raw_data(const wad_header* header, uint8* buffer, int32 offset, int32 raw_length);

loaded_wad* new_empty_wad(); // writable, no tags; nullptr when no memory is left
// The first tag with that code; nullptr and *length 0 when there is none.
uint8* extract_tag_data(loaded_wad* wad, uint32 tag, int32* length);
// Copies the data in as that tag: replaces a tag of that code in place, else
// appends it. The wad must be writable and size above 0.
loaded_wad* put_tag_in_wad(loaded_wad* wad, uint32 tag, const void* data, int32 size, int32 offset = 0);
void remove_tag_from_wad(loaded_wad* wad, uint32 tag); // keeps the others' order
// Bytes the wad takes in a file of this header's layout.
int32 wad_data_length(const wad_header* header, const loaded_wad* wad);
// Writes the wad's entry chain at the file offset; false when a write failed.
bool write_wad_entries(FileStream& stream, const wad_header* header, const loaded_wad* wad, int32 offset);
void release_wad(loaded_wad* wad);
void dump_wad(const loaded_wad* wad); // to the log, as notes

// ---------------------------------------------------------------------------
// Flat form and probes

// Wad number index of the file as a flat buffer (free it with free()), or
// nullptr. The pending error is cleared on success; on failure it says why:
// the open or header failure, (gameError, errWadIndexOutOfRange) when the
// file holds no such wad, (gameError, errUnknownWadVersion) when it is
// damaged, (systemError, ENOMEM) when no memory is left, or the read's
// system error number.
uint8* wad_to_flat_data(FileSpecifier& file, bool use_union, int16 index);
// A read-only wad over a received flat buffer of received_length bytes,
// which it then owns. nullptr, with (gameError, errUnknownWadVersion), when
// the buffer is not a sound flat wad; the buffer then stays the caller's.
loaded_wad* wad_from_flat_data(uint8* data, int32 received_length, wad_header* header);
int32 flat_wad_data_length(const void* data); // the prefix's length field

// Each probe opens and closes the file itself.
uint32 wad_file_checksum(FileSpecifier& file);        // 0 on failure
uint32 wad_file_parent_checksum(FileSpecifier& file); // 0 on failure
bool wad_file_has_checksum(FileSpecifier& file, uint32 checksum);
bool wad_file_has_parent_checksum(FileSpecifier& file, uint32 checksum);
int16 wad_count_in_file(FileSpecifier& file); // -1 on failure

// Stores the CRC-32 of the whole file, taken while the checksum field holds
// 0, in that field. The stream must be open for reading and writing: from
// FileSpecifier::open_file_for_update or an AtomicFileWriter. False when a
// read or write failed; a write still buffered is reported by the stream's
// close.
bool store_wad_checksum(FileStream& stream);

// Whether load_indexed_wad takes its buffer through the purging allocator
// (on from the start).
void set_wad_purge_allocation(bool flag);
bool wad_purge_allocation();

// The allocation that releases loaded sounds and shapes and retries when
// memory runs out; the shell installs it at start-up (until then, and with
// null, wad buffers come from malloc).  Returns the one it replaces.  A
// block it hands out is released with free.
typedef void* (*wad_allocator)(size_t size);
wad_allocator set_wad_purging_allocator(wad_allocator allocator);

#endif
