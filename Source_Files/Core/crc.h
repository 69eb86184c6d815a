// Checksums: CRC-32 (the zlib and IEEE 802.3 one) of buffers and files, and
// the CRC-16 of MacBinary II headers.
#ifndef CORVANE_CRC_H
#define CORVANE_CRC_H

#include <cstddef>

#include "cstypes.h"

class FileStream;
class FileSpecifier;

// The table exists only while one computation runs; each thread has its own,
// so computations on different threads may run at once.
bool make_crc_table();
void release_crc_table();
uint32 crc32_step_buffer(int32 length, uint32 crc, const unsigned char* buffer);

uint32 crc32_of_buffer(const unsigned char* buffer, int32 length); // 0 when the table cannot be made
uint32 crc32_of_open_file(FileStream& stream);                     // 0 on any failure; position kept
// The same, telling a failure from a checksum that happens to be 0.
bool crc32_of_open_file(FileStream& stream, uint32& crc);
uint32 crc32_of_file(FileSpecifier& file);                         // 0 when it cannot be opened

// CRC-16 with polynomial 0x1021, initial value 0, no reflection, no final
// exclusive-or (the XMODEM variant), as MacBinary II headers carry it.
uint16 crc16_xmodem(const unsigned char* buffer, size_t length);

#endif
