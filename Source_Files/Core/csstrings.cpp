// Text helpers: copies out of the string sets, bounded formatting, and the
// conversions between pstrings and C strings.
#include "csstrings.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "TextStrings.h"
#include "csalerts.h"

thread_local char shared_text_buffer[SHARED_TEXT_BUFFER_SIZE];

namespace {

const size_t PSTRING_MAXIMUM_LENGTH = 255;

} // namespace

// A missing entry gives an empty string. Longer entries are cut at 255 characters, so 256 bytes
// are enough for any result.
char* get_cstring_copy(char* buffer, int16 string_set, int16 index)
{
  const char* entry = get_cstring_from_set(string_set, index);
  if (!entry) {
    buffer[0] = '\0';
    return buffer;
  }
  const size_t length = strnlen(entry, PSTRING_MAXIMUM_LENGTH);
  memcpy(buffer, entry, length);
  buffer[length] = '\0';
  return buffer;
}

// Copies the length byte and the characters it counts; the rest of the buffer is left as it was.
unsigned char* get_pstring_copy(unsigned char* buffer, int16 string_set, int16 index)
{
  const unsigned char* entry = get_pstring_from_set(string_set, index);
  if (!entry) {
    buffer[0] = 0;
    return buffer;
  }
  memcpy(buffer, entry, entry[0] + 1);
  return buffer;
}

std::vector<std::string> string_vector_from_string_set(int16 string_set)
{
  std::vector<std::string> strings;
  const size_t count = count_strings_in_set_for_helpers(string_set);
  for (size_t i = 0; i < count; ++i)
    strings.push_back(pstring_to_std_string(get_pstring_from_set(string_set, static_cast<int16>(i))));
  return strings;
}

char* format_into_buffer(char* buffer, const char* format, ...)
{
  // Formatted aside first, so an argument may be the buffer itself.
  char text[SHARED_TEXT_BUFFER_SIZE];
  va_list args;
  va_start(args, format);
  const int written = vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  if (written < 0)
    text[0] = '\0';
  // Only the text and its zero are copied, so the bytes after them keep their old values.
  memcpy(buffer, text, strnlen(text, sizeof(text) - 1) + 1);
  return buffer;
}

unsigned char* format_into_pstring(unsigned char* buffer, const char* format, ...)
{
  // Formatted aside first: the pstring has no room for a terminating zero,
  // and an argument may be the buffer itself.
  char text[PSTRING_MAXIMUM_LENGTH + 1];
  va_list args;
  va_start(args, format);
  const int written = vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  // vsnprintf returns the length the full text would have had, so a 300-character result must be
  // cut to the 255 that were kept. A formatting error gives an empty pstring.
  const size_t length = written < 0 ? 0 : std::min(static_cast<size_t>(written), PSTRING_MAXIMUM_LENGTH);
  buffer[0] = static_cast<unsigned char>(length);
  memcpy(buffer + 1, text, length);
  return buffer;
}

// The two may overlap; the destination needs room for the source's length plus one byte.
unsigned char* copy_pstring(unsigned char* destination, const unsigned char* source)
{
  memmove(destination, source, source[0] + 1);
  return destination;
}

// Here size is the whole field, length byte included, and unused bytes are zeroed. With size 32, a
// 40-character source keeps 31 characters, and a 10-character one is followed by 21 zeros.
unsigned char* copy_pstring_bounded(unsigned char* destination, const unsigned char* source, size_t size)
{
  vassert(size >= 1 && size <= 256);
  const size_t length = std::min(static_cast<size_t>(source[0]), size - 1);
  memmove(destination + 1, source + 1, length);
  destination[0] = static_cast<unsigned char>(length);
  memset(destination + 1 + length, 0, size - 1 - length);
  return destination;
}

unsigned char* duplicate_pstring(const unsigned char* source)
{
  unsigned char* copy = static_cast<unsigned char*>(malloc(source[0] + 1));
  vassert(copy);
  memcpy(copy, source, source[0] + 1);
  return copy;
}

std::string pstring_to_std_string(const unsigned char* source)
{
  return std::string(reinterpret_cast<const char*>(source + 1), source[0]);
}

// The limit counts characters without the length byte, so the destination needs one byte more.
// Limits outside 0 to 255 are brought into that range.
void copy_string_to_pstring(const std::string& source, unsigned char* destination, int limit)
{
  const size_t bound = static_cast<size_t>(std::clamp(limit, 0, static_cast<int>(PSTRING_MAXIMUM_LENGTH)));
  const size_t length = std::min(source.size(), bound);
  memcpy(destination + 1, source.data(), length);
  destination[0] = static_cast<unsigned char>(length);
}

// The terminating zero comes on top of the limit: the default of 255 can fill 256 bytes. A
// negative limit gives an empty string.
void copy_string_to_cstring(const std::string& source, char* destination, int limit)
{
  const size_t bound = static_cast<size_t>(std::max(limit, 0));
  const size_t length = std::min(source.size(), bound);
  memcpy(destination, source.data(), length);
  destination[length] = '\0';
}

char* pstring_to_cstring_in_place(unsigned char* buffer)
{
  // The length must be read first, as the move overwrites it. The text slides down one byte, and
  // the byte freed at its end takes the zero, so no extra room is needed.
  const size_t length = buffer[0];
  memmove(buffer, buffer + 1, length);
  buffer[length] = 0;
  return reinterpret_cast<char*>(buffer);
}

unsigned char* cstring_to_pstring_in_place(char* buffer)
{
  // The length is taken before the move, which shifts the text over its own terminating zero. The
  // result has no terminator, and text beyond 255 characters is not counted.
  const size_t length = strnlen(buffer, PSTRING_MAXIMUM_LENGTH);
  memmove(buffer + 1, buffer, length);
  buffer[0] = static_cast<char>(length);
  return reinterpret_cast<unsigned char*>(buffer);
}
