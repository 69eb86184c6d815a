// CRC-32 of buffers and files (reflected polynomial 0xEDB88320, preset and
// result complemented) and the CRC-16 of MacBinary II headers.
#include "crc.h"

#include <new>

#include "FileHandler.h"
#include "csalerts.h"

namespace {

const uint32 CRC32_POLYNOMIAL = 0xEDB88320;
const int32 FILE_BLOCK_SIZE = 1024;

// Exists only while one computation of this thread runs: each thread (the
// main one, the network's receive thread, the timer tasks) has its own.
thread_local uint32* crc_table = nullptr;

} // namespace

// Each successful call needs a matching release_crc_table on the same thread, and computations
// cannot nest because an existing table fails the check. Entry i is what byte value i becomes
// after eight shifts: 128 shifts down to 1 in seven steps, and the eighth turns it into
// 0xEDB88320.
bool make_crc_table() {
  vassert(!crc_table);
  crc_table = new (std::nothrow) uint32[256];
  if (!crc_table) return false;
  for (uint32 i = 0; i < 256; i++) {
    uint32 value = i;
    for (int bit = 0; bit < 8; bit++) value = (value & 1) ? (value >> 1) ^ CRC32_POLYNOMIAL : value >> 1;
    crc_table[i] = value;
  }
  return true;
}

void release_crc_table() {
  vassert(crc_table);
  delete[] crc_table;
  crc_table = nullptr;
}

// Takes and returns the register without the final complement, so a long input can be fed in
// pieces.
uint32 crc32_step_buffer(int32 length, uint32 crc, const unsigned char* buffer) {
  vassert(crc_table);
  for (int32 i = 0; i < length; i++) crc = crc_table[(crc ^ buffer[i]) & 0xFF] ^ (crc >> 8);
  return crc;
}

// An empty buffer also gives 0, since the preset is complemented straight back.
uint32 crc32_of_buffer(const unsigned char* buffer, int32 length) {
  vassert(buffer);
  if (!make_crc_table()) return 0;
  uint32 crc = crc32_step_buffer(length, 0xFFFFFFFF, buffer);
  release_crc_table();
  return ~crc;
}

bool crc32_of_open_file(FileStream& stream, uint32& result) {
  if (!make_crc_table()) return false;
  unsigned char* block = new (std::nothrow) unsigned char[FILE_BLOCK_SIZE];
  int32 original_position = 0, length = 0;
  uint32 crc = 0xFFFFFFFF;
  // The order matters: the position is saved before the rewind moves it, and a failed allocation
  // leaves the stream untouched.
  bool ok = block && stream.get_position(original_position) && stream.get_length(length) &&
            stream.set_position(0);
  for (int32 done = 0; ok && done < length;) {
    // A file of 2500 bytes is read as 1024, 1024 and 452.
    const int32 count = length - done < FILE_BLOCK_SIZE ? length - done : FILE_BLOCK_SIZE;
    ok = stream.read(count, block);
    if (ok) {
      crc = crc32_step_buffer(count, crc, block);
      done += count;
    }
  }
  // Failing to restore the position fails the whole call, and result then stays unwritten.
  if (ok) ok = stream.set_position(original_position);
  delete[] block;
  release_crc_table();
  if (ok) result = ~crc;
  return ok;
}

uint32 crc32_of_open_file(FileStream& stream) {
  uint32 crc = 0;
  return crc32_of_open_file(stream, crc) ? crc : 0;
}

uint32 crc32_of_file(FileSpecifier& file) {
  FileStream stream;
  if (!file.open_file(stream)) return 0;
  uint32 crc = crc32_of_open_file(stream);
  stream.close();
  return crc;
}

uint16 crc16_xmodem(const unsigned char* buffer, size_t length) {
  uint16 crc = 0;
  for (size_t i = 0; i < length; i++) {
    // Without reflection each byte enters at the top: the single byte 0x01 becomes 0x0100, reaches
    // 0x8000 after seven shifts and ends as 0x1021.
    crc ^= (uint16)(buffer[i] << 8);
    for (int bit = 0; bit < 8; bit++) crc = (crc & 0x8000) ? (uint16)((crc << 1) ^ 0x1021) : (uint16)(crc << 1);
  }
  return crc;
}
