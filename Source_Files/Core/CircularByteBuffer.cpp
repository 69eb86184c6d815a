// Byte runs in and out of the ring.
#include "CircularByteBuffer.h"

#include <cstring>

#include "csalerts.h"

// The checks report under the buffer's own name.
#define byte_buffer_check(expr) \
  ((expr) ? (void)0 : assertion_failure("CircularByteBuffer", __LINE__, "Assertion failed: " #expr))

// Ten slots from index 12 of a ring of 16 give pieces of 4 and 6. The count is not compared with
// the ring's size here: the callers check it against the free or held bytes first, which keeps the
// second piece inside the storage.
void split_ring_span(uint32 inByteCount, uint32 inStartingIndex, uint32 inQueueSize,
                     uint32& outFirstPieceSize, uint32& outSecondPieceSize) {
  // A start at or past the end leaves no room, so the unsigned subtraction cannot wrap to a huge
  // first piece.
  uint32 room_to_end = inStartingIndex < inQueueSize ? inQueueSize - inStartingIndex : 0;
  outFirstPieceSize = inByteCount < room_to_end ? inByteCount : room_to_end;
  outSecondPieceSize = inByteCount - outFirstPieceSize;
}

void CircularByteBuffer::append(const void* inBytes, uint32 inByteCount) {
  if (inByteCount == 0) return;
  byte_buffer_check(inByteCount <= getRemainingSpace());
  uint32 write = mWriteIndex.load(std::memory_order_relaxed);
  uint32 first, second;
  split_ring_span(inByteCount, write, mQueueSize, first, second);
  const char* bytes = static_cast<const char*>(inBytes);
  std::memcpy(mData + write, bytes, first);
  if (second > 0) std::memcpy(mData, bytes + first, second);
  // The index moves only after both copies, so the ring does not count bytes that have not arrived
  // yet.
  advance_write_index(inByteCount);
}

// The read index stays where it is, so a second call gives the same bytes until that index is
// advanced.
void CircularByteBuffer::copy_out(void* outBytes, uint32 inByteCount) const {
  if (inByteCount == 0) return;
  byte_buffer_check(inByteCount <= getCountOfElements());
  uint32 read = mReadIndex.load(std::memory_order_relaxed);
  uint32 first, second;
  split_ring_span(inByteCount, read, mQueueSize, first, second);
  char* bytes = static_cast<char*>(outBytes);
  std::memcpy(bytes, mData + read, first);
  if (second > 0) std::memcpy(bytes + first, mData, second);
}

void CircularByteBuffer::peek_pieces(uint32 inByteCount, const char** outFirstBytes, uint32* outFirstByteCount,
                                     const char** outSecondBytes, uint32* outSecondByteCount) const {
  // A count of 0 sends these values out as they are.
  const char* first_start = nullptr;
  const char* second_start = nullptr;
  uint32 first = 0, second = 0;
  if (inByteCount > 0) {
    byte_buffer_check(inByteCount <= getCountOfElements());
    uint32 read = mReadIndex.load(std::memory_order_relaxed);
    split_ring_span(inByteCount, read, mQueueSize, first, second);
    first_start = mData + read;
    if (second > 0) second_start = mData;
  }
  // A caller that leaves out the second piece can still tell that the run wrapped: the first
  // length is then smaller than the count it asked for.
  if (outFirstBytes) *outFirstBytes = first_start;
  if (outFirstByteCount) *outFirstByteCount = first;
  if (outSecondBytes) *outSecondBytes = second_start;
  if (outSecondByteCount) *outSecondByteCount = second;
}

// The bytes a caller puts into these pieces are not held until the write index is advanced; before
// that, another call hands out the same space.
void CircularByteBuffer::reserve_pieces(uint32 inByteCount, char** outFirstBytes, uint32* outFirstByteCount,
                                        char** outSecondBytes, uint32* outSecondByteCount) {
  char* first_start = nullptr;
  char* second_start = nullptr;
  uint32 first = 0, second = 0;
  if (inByteCount > 0) {
    byte_buffer_check(inByteCount <= getRemainingSpace());
    uint32 write = mWriteIndex.load(std::memory_order_relaxed);
    split_ring_span(inByteCount, write, mQueueSize, first, second);
    first_start = mData + write;
    if (second > 0) second_start = mData;
  }
  if (outFirstBytes) *outFirstBytes = first_start;
  if (outFirstByteCount) *outFirstByteCount = first;
  if (outSecondBytes) *outSecondBytes = second_start;
  if (outSecondByteCount) *outSecondByteCount = second;
}
