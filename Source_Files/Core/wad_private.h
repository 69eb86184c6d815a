// What the wad modules share among themselves: the fatal check naming the
// module, the tables of the stored records, the directory look-up with its
// outcome, and the header test.
#ifndef CORVANE_WAD_PRIVATE_H
#define CORVANE_WAD_PRIVATE_H

#include "csalerts.h"
#include "stored_record.h"
#include "wad.h"

// Fatal checks of this module carry the module's name, not the file's.
#define wad_assert(expr) \
  ((expr) ? (void)0 : assertion_failure("wad", __LINE__, "Assertion failed: " #expr))

extern const stored_layout wad_header_layout;
extern const stored_layout entry_header_layout;
extern const stored_layout old_entry_header_layout;
extern const stored_layout directory_entry_layout;
extern const stored_layout old_directory_entry_layout;

// The prefix of the flat form, before the raw wad.
struct encapsulated_wad_data {
  uint32 magic_cookie; // CURRENT_FLAT_MAGIC_COOKIE
  int32 length;        // of the whole flat buffer
  wad_header header;   // the source file's
};
extern const stored_layout encapsulated_wad_data_layout;

enum wad_lookup {
  wad_found,      // the entry (or the bytes) are there and sound
  wad_missing,    // the directory holds no such wad; nothing recorded
  wad_unreadable, // a read or seek failed; the stream keeps the error number
  wad_damaged     // the file breaks the format; errUnknownWadVersion recorded
};

// Records errUnknownWadVersion for a file or buffer that breaks the format.
void refuse_damaged_wad();

// Whether this program has a layout for the header: versions 0, 1, 2 and 4,
// data version at most 2, at least one wad, a sound application data size,
// and from version 2 on entry headers of 12 or 16 bytes and directory base
// entries of 8 or 10 (taken at most as 10).
bool wad_header_is_readable(const wad_header* header);

// The directory entry of wad number index, checked to lie inside the file.
wad_lookup lookup_wad_entry(FileStream& stream, const wad_header* header, int16 index, directory_entry* entry);

// Reads the first length bytes of the wad the entry names; a whole wad must
// have an entry chain that adds up to its length.
wad_lookup read_wad_bytes(FileStream& stream, const wad_header* header, const directory_entry& entry,
                          void* buffer, int32 length);

#endif
