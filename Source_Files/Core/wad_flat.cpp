// The flat form of a wad (a prefix, the file's header and the raw wad, as
// sent to network peers), the header probes and the stored checksum.
#include "wad.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "Logging.h"
#include "Packing.h"
#include "crc.h"
#include "csalerts.h"
#include "wad_private.h"

namespace {

// The system error of a failed read: the stream's number, or EIO when the
// stream saw none (a short read at the end of the file sets no errno).
int16 read_error_of(const FileStream& stream) {
  return stream.get_error() ? int16(stream.get_error()) : int16(EIO);
}

// The stream is closed whether or not the header loads, so callers have nothing to clean up. The
// header's fields may be used only when this returns true.
bool read_file_header(FileSpecifier& file, wad_header& header) {
  FileStream stream;
  if (!open_wad_for_reading(file, stream)) return false;
  const bool read = load_wad_header(stream, &header);
  close_wad_file(stream);
  return read;
}

} // namespace

// The order here is the byte order of the prefix: cookie, length, then header.
// flat_wad_data_length counts on the length starting at byte 4.
constexpr stored_field encapsulated_wad_data_fields[] = {
    STORED_INTEGER(encapsulated_wad_data, magic_cookie),
    STORED_INTEGER(encapsulated_wad_data, length),
    STORED_RECORD(encapsulated_wad_data, header, wad_header),
};
STORED_LAYOUT(encapsulated_wad_data);

// Builds one malloc'ed buffer, the packed prefix followed directly by the raw wad, and hands it to
// the caller, who must free it. Null means failure, and the stream is closed on the way out in
// either case.
uint8* wad_to_flat_data(FileSpecifier& file, bool use_union, int16 index) {
  wad_assert(!use_union);
  FileStream stream;
  wad_header header;
  if (!open_wad_for_reading(file, stream)) return nullptr;
  if (!load_wad_header(stream, &header)) {
    close_wad_file(stream);
    return nullptr;
  }

  uint8* data = nullptr;
  directory_entry entry;
  // Only wad_missing and wad_unreadable record an error here, since the look-up has already
  // recorded one for wad_damaged.
  switch (lookup_wad_entry(stream, &header, index, &entry)) {
    case wad_found:
      break;
    case wad_missing:
      game_error_set(gameError, errWadIndexOutOfRange);
      close_wad_file(stream);
      return nullptr;
    case wad_unreadable:
      game_error_set(systemError, read_error_of(stream));
      close_wad_file(stream);
      return nullptr;
    case wad_damaged:
      close_wad_file(stream);
      return nullptr;
  }

  // Added in 64 bits because an entry length close to INT32_MAX plus the prefix would overflow the
  // int32 length field that has to carry the sum.
  const int64 total = int64(entry.length) + SIZEOF_encapsulated_wad_data;
  if (entry.length <= 0 || total > INT32_MAX) {
    logError("wad %d has a length of %d", (int)index, (int)entry.length);
    refuse_damaged_wad();
    close_wad_file(stream);
    return nullptr;
  }
  data = static_cast<uint8*>(std::malloc(size_t(total)));
  if (!data) {
    game_error_set(systemError, ENOMEM);
    close_wad_file(stream);
    return nullptr;
  }

  // The length counts the prefix too: a raw wad of 100 bytes is sent as 100 +
  // SIZEOF_encapsulated_wad_data. wad_from_flat_data compares it with the bytes that arrived.
  const encapsulated_wad_data prefix = {CURRENT_FLAT_MAGIC_COOKIE, int32(total), header};
  const uint8* S = pack_records(encapsulated_wad_data_layout, data, &prefix, 1);
  wad_assert((S - data) == SIZEOF_encapsulated_wad_data);

  // Asking for the full entry.length makes read_wad_bytes check the entry chain as well, so a
  // damaged wad is not sent.
  switch (read_wad_bytes(stream, &header, entry, data + SIZEOF_encapsulated_wad_data, entry.length)) {
    case wad_found:
      game_error_set(systemError, 0);
      break;
    case wad_damaged:
      std::free(data);
      data = nullptr;
      break;
    default:
      // The error number lives in the stream, so it is fetched before close_wad_file.
      game_error_set(systemError, read_error_of(stream));
      std::free(data);
      data = nullptr;
      break;
  }
  close_wad_file(stream);
  return data;
}

// Each check makes the next one possible: enough bytes for the prefix, then cookie, length, header
// and raw wad. The caller's header is overwritten before the later checks, so it may hold refused
// values when null comes back. The refusals here do not free data.
loaded_wad* wad_from_flat_data(uint8* data, int32 received_length, wad_header* header) {
  wad_assert(data);
  wad_assert(header);
  if (received_length < SIZEOF_encapsulated_wad_data) {
    logError("flat wad of %d bytes is shorter than its prefix", (int)received_length);
    refuse_damaged_wad();
    return nullptr;
  }

  encapsulated_wad_data prefix;
  const uint8* S = unpack_records(encapsulated_wad_data_layout, data, &prefix, 1);
  wad_assert((S - data) == SIZEOF_encapsulated_wad_data);
  *header = prefix.header;
  const int32 Length = prefix.length;

  if (prefix.magic_cookie != CURRENT_FLAT_MAGIC_COOKIE) {
    logError("Assertion failed: MagicCookie==CURRENT_FLAT_MAGIC_COOKIE");
    refuse_damaged_wad();
    return nullptr;
  }
  // The lengths must be equal, so both a cut-off buffer and one with extra bytes at the end are
  // refused.
  if (Length != received_length) {
    logError("flat wad says %d bytes but %d arrived", (int)Length, (int)received_length);
    refuse_damaged_wad();
    return nullptr;
  }
  if (!wad_header_is_readable(header)) {
    logError("flat wad carries a header of version %d that cannot be read", header->version);
    refuse_damaged_wad();
    return nullptr;
  }
  // The length measured in the raw wad itself must fill exactly what the prefix leaves over.
  const int32 raw_length =
      raw_wad_length(header, data + SIZEOF_encapsulated_wad_data, Length - SIZEOF_encapsulated_wad_data);
  if (raw_length != Length - SIZEOF_encapsulated_wad_data) {
    logError("Assertion failed: raw_length==Length-SIZEOF_encapsulated_wad_data");
    refuse_damaged_wad();
    return nullptr;
  }
  return wad_from_raw_data(header, data, SIZEOF_encapsulated_wad_data, raw_length);
}

// Skips the four cookie bytes and reads the big-endian length: 00 00 01 00 gives 256. The buffer
// must hold at least 8 bytes, and the cookie is not looked at.
int32 flat_wad_data_length(const void* data) {
  wad_assert(data);
  const uint8* S = static_cast<const uint8*>(data) + 4;
  int32 length;
  unpack_be_int32(S, length);
  return length;
}

// 0 may be a stored checksum or an unreadable file; wad_file_has_checksum tells the two apart.
uint32 wad_file_checksum(FileSpecifier& file) {
  wad_header header;
  return read_file_header(file, header) ? header.checksum : 0;
}

uint32 wad_file_parent_checksum(FileSpecifier& file) {
  wad_header header;
  return read_file_header(file, header) ? header.parent_checksum : 0;
}

// A file whose header cannot be read has no checksum, not the checksum 0.
bool wad_file_has_checksum(FileSpecifier& file, uint32 checksum) {
  wad_header header;
  return read_file_header(file, header) && header.checksum == checksum;
}

// An unreadable file matches no parent checksum, not even 0.
bool wad_file_has_parent_checksum(FileSpecifier& file, uint32 checksum) {
  wad_header header;
  return read_file_header(file, header) && header.parent_checksum == checksum;
}

int16 wad_count_in_file(FileSpecifier& file) {
  wad_header header;
  return read_file_header(file, header) ? header.wad_count : int16(-1);
}

// The checksum covers the file with its own field set to 0, so the zeroed header must be written
// before the CRC is taken. If the CRC or the second write fails, the file may be left with the 0.
// The stream must allow reading and writing, and it stays open.
bool store_wad_checksum(FileStream& stream) {
  wad_header header;
  if (!load_wad_header(stream, &header)) return false;
  header.checksum = 0;
  if (!write_wad_header(stream, &header)) return false;
  uint32 checksum = 0;
  if (!crc32_of_open_file(stream, checksum)) return false;
  header.checksum = checksum;
  return write_wad_header(stream, &header);
}
