// A fixed ring of bytes that moves runs in and out in at most two pieces,
// since a run may wrap around the end of the storage.
#ifndef CORVANE_CIRCULARBYTEBUFFER_H
#define CORVANE_CIRCULARBYTEBUFFER_H

#include "CircularQueue.h"
#include "cstypes.h"

// Splits a run of inByteCount slots starting at inStartingIndex of a ring of
// inQueueSize slots into the piece up to the end of the storage and the rest.
void split_ring_span(uint32 inByteCount, uint32 inStartingIndex, uint32 inQueueSize,
                     uint32& outFirstPieceSize, uint32& outSecondPieceSize);

class CircularByteBuffer : public CircularQueue<char> {
public:
  CircularByteBuffer() {}
  explicit CircularByteBuffer(uint32 inSize) : CircularQueue<char>(inSize) {}
  ~CircularByteBuffer() override {}

  // Copies inByteCount bytes in at the write end; there must be room.
  void append(const void* inBytes, uint32 inByteCount);

  // Copies the inByteCount oldest bytes out without consuming them; that
  // many must be held.
  void copy_out(void* outBytes, uint32 inByteCount) const;

  // Where the inByteCount oldest bytes lie, without copying or consuming.
  // A second piece of length 0 has no start.  Null outputs are skipped.
  void peek_pieces(uint32 inByteCount, const char** outFirstBytes, uint32* outFirstByteCount,
                   const char** outSecondBytes = nullptr, uint32* outSecondByteCount = nullptr) const;

  // Where the next inByteCount free bytes lie after the write end, without
  // advancing it.  The same outputs as peek_pieces.
  void reserve_pieces(uint32 inByteCount, char** outFirstBytes, uint32* outFirstByteCount,
                      char** outSecondBytes = nullptr, uint32* outSecondByteCount = nullptr);
};

#endif
