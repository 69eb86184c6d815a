// Bounded byte streams over a caller's fixed buffer.
//
// A stream never owns or frees its buffer and never allocates.  Every step is
// checked against the bytes left; a step that does not fit moves nothing,
// sets the fail bit and, while the exception mask holds that bit (it does from
// construction), raises AStream::failure.  Network messages and packets are
// read and written through the big-endian forms.
#ifndef CORVANE_ASTREAM_H
#define CORVANE_ASTREAM_H

#include <cstddef>
#include <exception>

#include "cstypes.h"

namespace AStream {

// State bits: bad marks an invalid buffer range, fail a bound check that failed.
enum iostate_bits { goodbit = 0, badbit = 1, failbit = 2 };
typedef unsigned int iostate;

// Raised by a failing bound check; keeps its own copy of the text.
class failure : public std::exception {
public:
  explicit failure(const char* message) noexcept;
  failure(const failure& other) noexcept;
  failure& operator=(const failure& other) noexcept;
  ~failure() noexcept override;
  const char* what() const noexcept override;

private:
  char* m_message;
};

// Shared state of the input (T = const unsigned char) and output
// (T = unsigned char) bases.
template <typename T>
class basic_astream {
public:
  virtual ~basic_astream() {}

  iostate rdstate() const { return state; }
  bool good() const { return state == goodbit; }
  bool bad() const { return (state & badbit) != 0; }
  bool fail() const { return (state & failbit) != 0; }
  iostate exceptions() const { return exception_mask; }
  void exceptions(iostate mask) { exception_mask = mask; }

protected:
  // Over (buffer, length in bytes).  A range whose end would wrap past the top
  // of the address space makes a bad stream that holds no bytes.
  basic_astream(T* buffer, size_t length);
  // Over [first, last).  A last byte before the first one makes a bad stream.
  basic_astream(T* first, T* last);

  // True when n more bytes fit and the stream is good; otherwise sets the fail
  // bit and raises when the mask holds it.
  bool bound_check(size_t n);

  size_t position() const { return size_t(current - start); }
  size_t length() const { return size_t(end - start); }
  size_t left() const { return size_t(end - current); }

  T* start;
  T* end;
  iostate state;
  iostate exception_mask;
  T* current;
};

extern template class basic_astream<const unsigned char>;
extern template class basic_astream<unsigned char>;

} // namespace AStream

class AIStream : public AStream::basic_astream<const unsigned char> {
public:
  AIStream(const uint8* buffer, size_t length) : basic_astream(buffer, length) {}
  AIStream(const uint8* first, const uint8* last) : basic_astream(first, last) {}

  virtual AIStream& operator>>(bool& value);
  virtual AIStream& operator>>(int16& value) = 0;
  virtual AIStream& operator>>(uint16& value) = 0;
  virtual AIStream& operator>>(int32& value) = 0;
  virtual AIStream& operator>>(uint32& value) = 0;
  AIStream& operator>>(uint8& value);
  AIStream& operator>>(int8& value);

  AIStream& read_bytes(void* buffer, size_t count);
  AIStream& ignore(size_t count);

  // Bytes consumed so far, the stream's whole length, and the bytes left.
  size_t tellg() const { return position(); }
  size_t maxg() const { return length(); }
  size_t remaining() const { return left(); }
};

class AOStream : public AStream::basic_astream<unsigned char> {
public:
  AOStream(uint8* buffer, size_t length) : basic_astream(buffer, length) {}
  AOStream(uint8* first, uint8* last) : basic_astream(first, last) {}

  virtual AOStream& operator<<(bool value);
  virtual AOStream& operator<<(int16 value) = 0;
  virtual AOStream& operator<<(uint16 value) = 0;
  virtual AOStream& operator<<(int32 value) = 0;
  virtual AOStream& operator<<(uint32 value) = 0;
  AOStream& operator<<(uint8 value);
  AOStream& operator<<(int8 value);

  AOStream& write_bytes(const void* data, size_t count);
  // Steps over count bytes, leaving them as they were.
  AOStream& ignore(size_t count);

  // Bytes written so far (a body's length once it is written), the stream's
  // whole length, and the room left.
  size_t tellp() const { return position(); }
  size_t maxp() const { return length(); }
  size_t remaining() const { return left(); }
};

class AIStreamBE : public AIStream {
public:
  AIStreamBE(const uint8* buffer, size_t length) : AIStream(buffer, length) {}
  AIStreamBE(const uint8* first, const uint8* last) : AIStream(first, last) {}
  using AIStream::operator>>;
  AIStream& operator>>(int16& value) override;
  AIStream& operator>>(uint16& value) override;
  AIStream& operator>>(int32& value) override;
  AIStream& operator>>(uint32& value) override;
};

class AIStreamLE : public AIStream {
public:
  AIStreamLE(const uint8* buffer, size_t length) : AIStream(buffer, length) {}
  AIStreamLE(const uint8* first, const uint8* last) : AIStream(first, last) {}
  using AIStream::operator>>;
  AIStream& operator>>(int16& value) override;
  AIStream& operator>>(uint16& value) override;
  AIStream& operator>>(int32& value) override;
  AIStream& operator>>(uint32& value) override;
};

class AOStreamBE : public AOStream {
public:
  AOStreamBE(uint8* buffer, size_t length) : AOStream(buffer, length) {}
  AOStreamBE(uint8* first, uint8* last) : AOStream(first, last) {}
  using AOStream::operator<<;
  AOStream& operator<<(int16 value) override;
  AOStream& operator<<(uint16 value) override;
  AOStream& operator<<(int32 value) override;
  AOStream& operator<<(uint32 value) override;
};

class AOStreamLE : public AOStream {
public:
  AOStreamLE(uint8* buffer, size_t length) : AOStream(buffer, length) {}
  AOStreamLE(uint8* first, uint8* last) : AOStream(first, last) {}
  using AOStream::operator<<;
  AOStream& operator<<(int16 value) override;
  AOStream& operator<<(uint16 value) override;
  AOStream& operator<<(int32 value) override;
  AOStream& operator<<(uint32 value) override;
};

#endif
