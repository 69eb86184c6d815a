// Bounded byte streams.
#include "AStream.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Packing.h"

namespace AStream {

namespace {
const char bound_check_text[] = "serialization bound check failed";

// The exception must stay usable when its copy cannot be made; it then
// answers with the one text the streams raise.
char* copy_text(const char* text) noexcept {
  if (!text) return nullptr;
  size_t n = std::strlen(text) + 1;
  char* copy = static_cast<char*>(std::malloc(n));
  if (copy) std::memcpy(copy, text, n);
  return copy;
}
} // namespace

failure::failure(const char* message) noexcept : m_message(copy_text(message)) {}

failure::failure(const failure& other) noexcept : std::exception(other), m_message(copy_text(other.m_message)) {}

failure& failure::operator=(const failure& other) noexcept {
  if (this != &other) {
    char* copy = copy_text(other.m_message);
    std::free(m_message);
    m_message = copy;
  }
  return *this;
}

failure::~failure() noexcept { std::free(m_message); }

const char* failure::what() const noexcept { return m_message ? m_message : bound_check_text; }

// The range is judged on addresses as plain numbers, so that a length that
// would carry the end past the top of the address space is caught before any
// pointer is formed from it.  A bad stream keeps end at start: it holds no
// bytes and every step on it fails.
template <typename T>
basic_astream<T>::basic_astream(T* buffer, size_t length)
    : start(buffer), end(buffer), state(goodbit), exception_mask(failbit), current(buffer) {
  uintptr_t first = reinterpret_cast<uintptr_t>(buffer);
  if (length > UINTPTR_MAX - first || (buffer == nullptr && length != 0)) {
    state = badbit;
  } else {
    end = buffer + length;
  }
}

template <typename T>
basic_astream<T>::basic_astream(T* first, T* last)
    : start(first), end(first), state(goodbit), exception_mask(failbit), current(first) {
  if (reinterpret_cast<uintptr_t>(last) < reinterpret_cast<uintptr_t>(first)) {
    state = badbit;
  } else {
    end = last;
  }
}

// Compares the request with the bytes left rather than forming current + n,
// so no count, however large, can wrap the pointer.  A stream that has failed
// once keeps failing, and keeps raising, rather than going quiet.
template <typename T>
bool basic_astream<T>::bound_check(size_t n) {
  if (state == goodbit && n <= left()) return true;
  state |= failbit;
  if (exception_mask & failbit) throw failure(bound_check_text);
  return false;
}

template class basic_astream<const unsigned char>;
template class basic_astream<unsigned char>;

} // namespace AStream

// Input base

AIStream& AIStream::operator>>(uint8& value) {
  if (bound_check(1)) value = *current++;
  return *this;
}

AIStream& AIStream::operator>>(int8& value) {
  uint8 byte = uint8(value);
  *this >> byte;
  value = int8(byte);
  return *this;
}

AIStream& AIStream::operator>>(bool& value) {
  uint8 byte = value ? 1 : 0;
  *this >> byte;
  value = byte != 0;
  return *this;
}

AIStream& AIStream::read_bytes(void* buffer, size_t count) {
  if (bound_check(count) && count > 0) {
    std::memcpy(buffer, current, count);
    current += count;
  }
  return *this;
}

AIStream& AIStream::ignore(size_t count) {
  if (bound_check(count)) current += count;
  return *this;
}

// Output base

AOStream& AOStream::operator<<(uint8 value) {
  if (bound_check(1)) *current++ = value;
  return *this;
}

AOStream& AOStream::operator<<(int8 value) { return *this << uint8(value); }

AOStream& AOStream::operator<<(bool value) { return *this << uint8(value ? 1 : 0); }

AOStream& AOStream::write_bytes(const void* data, size_t count) {
  if (bound_check(count) && count > 0) {
    std::memcpy(current, data, count);
    current += count;
  }
  return *this;
}

AOStream& AOStream::ignore(size_t count) {
  if (bound_check(count)) current += count;
  return *this;
}

// Big-endian and little-endian forms.  The unsigned members go through their
// signed twins, which carry the same bytes; a failed read leaves the target
// as it was because the twin leaves its copy unchanged.

AIStream& AIStreamBE::operator>>(int16& value) {
  if (bound_check(2)) unpack_be_int16(current, value);
  return *this;
}

AIStream& AIStreamBE::operator>>(uint16& value) {
  int16 signed_value = int16(value);
  AIStreamBE::operator>>(signed_value);
  value = uint16(signed_value);
  return *this;
}

AIStream& AIStreamBE::operator>>(int32& value) {
  if (bound_check(4)) unpack_be_int32(current, value);
  return *this;
}

AIStream& AIStreamBE::operator>>(uint32& value) {
  int32 signed_value = int32(value);
  AIStreamBE::operator>>(signed_value);
  value = uint32(signed_value);
  return *this;
}

AIStream& AIStreamLE::operator>>(int16& value) {
  if (bound_check(2)) unpack_le_int16(current, value);
  return *this;
}

AIStream& AIStreamLE::operator>>(uint16& value) {
  int16 signed_value = int16(value);
  AIStreamLE::operator>>(signed_value);
  value = uint16(signed_value);
  return *this;
}

AIStream& AIStreamLE::operator>>(int32& value) {
  if (bound_check(4)) unpack_le_int32(current, value);
  return *this;
}

AIStream& AIStreamLE::operator>>(uint32& value) {
  int32 signed_value = int32(value);
  AIStreamLE::operator>>(signed_value);
  value = uint32(signed_value);
  return *this;
}

AOStream& AOStreamBE::operator<<(int16 value) {
  if (bound_check(2)) pack_be_int16(current, value);
  return *this;
}

AOStream& AOStreamBE::operator<<(uint16 value) { return AOStreamBE::operator<<(int16(value)); }

AOStream& AOStreamBE::operator<<(int32 value) {
  if (bound_check(4)) pack_be_int32(current, value);
  return *this;
}

AOStream& AOStreamBE::operator<<(uint32 value) { return AOStreamBE::operator<<(int32(value)); }

AOStream& AOStreamLE::operator<<(int16 value) {
  if (bound_check(2)) pack_le_int16(current, value);
  return *this;
}

AOStream& AOStreamLE::operator<<(uint16 value) { return AOStreamLE::operator<<(int16(value)); }

AOStream& AOStreamLE::operator<<(int32 value) {
  if (bound_check(4)) pack_le_int32(current, value);
  return *this;
}

AOStream& AOStreamLE::operator<<(uint32 value) { return AOStreamLE::operator<<(int32(value)); }
