// Text helpers: copies out of the store, bounded formatting and the pstring
// conversions. Buffers are heap blocks of the exact size the helper may use,
// so the address sanitizer reports any byte written past it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "TextStrings.h"
#include "csstrings.h"
#include "thread_gate.h"

namespace {

// Checks the helpers that copy strings out of the string-set store, format text into bounded
// buffers and convert between pstrings, which start with a length byte, and zero-terminated
// strings. Expected texts repeat the alphabet, so a shifted copy or a wrong cut shows in the
// comparison, and two small functions turn such texts into pstrings and back. The store tests
// share set 1000, which the fixture fills before each test and deletes afterwards. The other tests
// work on buffers of their own, apart from one look at the thread's scratch text.
std::string letters(size_t length)
{
  std::string text;
  for (size_t i = 0; i < length; ++i)
    text += static_cast<char>('A' + i % 26);
  return text;
}

std::vector<unsigned char> make_pstring(const std::string& text)
{
  // Every byte starts as the length and the characters then overwrite all but the first. The text
  // may have at most 255 characters: 300 would wrap to a length of 44.
  std::vector<unsigned char> p(text.size() + 1, static_cast<unsigned char>(text.size()));
  std::copy(text.begin(), text.end(), p.begin() + 1);
  return p;
}

std::string pstring_text(const unsigned char* p)
{
  // Built from pointer and length, so zeros inside the text are kept.
  return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

class TextHelpers : public testing::Test {
protected:
  void SetUp() override
  {
    delete_string_set(1000);
    put_string_in_set(1000, 0, "zero");
    put_string_in_set(1000, 1, "");
    // The literal is split because E is a hex digit and would otherwise be read as part of the
    // \xD5 escape.
    put_string_in_set(1000, 2, "Q\xD5" "ETH");
    // Index 3 stays missing, which gives the copy tests an absent entry and the vector test a
    // place to stop.
    put_string_in_set(1000, 4, "after the gap");
    put_string_in_set(1000, 5, letters(255).c_str());
  }
  void TearDown() override { delete_string_set(1000); }
};

TEST_F(TextHelpers, CstringCopyOfEntriesAndMissingOnes)
{
  std::unique_ptr<char[]> buffer(new char[256]);
  EXPECT_STREQ(get_cstring_copy(buffer.get(), 1000, 0), "zero");
  EXPECT_STREQ(get_cstring_copy(buffer.get(), 1000, 2), "Q\xD5" "ETH");

  // The filler proves that the empty string comes from this call and is not left over from the
  // copy before.
  memset(buffer.get(), 'x', 256);
  EXPECT_EQ(get_cstring_copy(buffer.get(), 1000, 3), buffer.get());
  EXPECT_EQ(buffer[0], '\0');
  memset(buffer.get(), 'x', 256);
  get_cstring_copy(buffer.get(), 1999, 0);
  EXPECT_EQ(buffer[0], '\0');

  // The longest entry fills all 256 bytes with its terminator.
  EXPECT_EQ(std::string(get_cstring_copy(buffer.get(), 1000, 5)), letters(255));
}

TEST_F(TextHelpers, PstringCopyOfEntriesAndMissingOnes)
{
  std::unique_ptr<unsigned char[]> buffer(new unsigned char[256]);
  EXPECT_EQ(pstring_text(get_pstring_copy(buffer.get(), 1000, 2)), "Q\xD5" "ETH");
  EXPECT_EQ(pstring_text(get_pstring_copy(buffer.get(), 1000, 5)), letters(255));

  memset(buffer.get(), 0x55, 256);
  EXPECT_EQ(get_pstring_copy(buffer.get(), 1000, 3), buffer.get());
  EXPECT_EQ(buffer[0], 0);
  memset(buffer.get(), 0x55, 256);
  // A missing set and a negative index together still give an empty pstring.
  get_pstring_copy(buffer.get(), 1999, -1);
  EXPECT_EQ(buffer[0], 0);
}

TEST_F(TextHelpers, VectorRunsUpToTheFirstMissingEntry)
{
  const std::vector<std::string> strings = string_vector_from_string_set(1000);
  // The empty text at index 1 is a stored entry and does not end the run; the gap at 3 does, so 4
  // and 5 are left out.
  EXPECT_EQ(strings, (std::vector<std::string>{"zero", "", "Q\xD5" "ETH"}));
  EXPECT_TRUE(string_vector_from_string_set(1999).empty());
}

TEST(FormatIntoBuffer, FormatsAndCutsAt255Characters)
{
  std::unique_ptr<char[]> buffer(new char[SHARED_TEXT_BUFFER_SIZE]);
  EXPECT_STREQ(format_into_buffer(buffer.get(), "line index #%d is out of range", 42),
               "line index #42 is out of range");

  const std::string long_text = letters(300);
  EXPECT_EQ(format_into_buffer(buffer.get(), "%s", long_text.c_str()), buffer.get());
  EXPECT_EQ(std::string(buffer.get()), long_text.substr(0, 255));

  EXPECT_EQ(sizeof(shared_text_buffer), 256u);
  // The full result would have 300 + 1 + 300 = 601 characters, so the cut already falls inside the
  // first argument.
  format_into_buffer(shared_text_buffer, "%s!%s", long_text.c_str(), long_text.c_str());
  EXPECT_EQ(strlen(shared_text_buffer), 255u);
}

// The network's receive thread and the timer tasks format into the scratch
// text too: each thread's text stays its own while the others write theirs.
TEST_F(TextHelpers, EachThreadHasItsOwnScratchText)
{
  const int THREADS = 4;
  format_into_buffer(shared_text_buffer, "main thread");
  ThreadGate gate(THREADS);
  // Sized before the threads start, so each thread writes only its own element and nothing is
  // reallocated under the others.
  std::vector<std::string> seen(THREADS), copied(THREADS);
  std::vector<std::thread> threads;
  for (int i = 0; i < THREADS; i++) {
    // The index is captured by value because the loop goes on changing its own. The rest is
    // captured by reference and must outlive the threads, which the joins below ensure.
    threads.emplace_back([&, i] {
      EXPECT_EQ(shared_text_buffer[0], '\0') << "a new thread starts with an empty text";
      format_into_buffer(shared_text_buffer, "object index #%d is out of range", i);
      gate.meet(); // every thread has written its text
      seen[i] = shared_text_buffer;
      // Holds back the next write until every thread has read its text. Without it, one thread
      // could overwrite a shared buffer after another had already read it, and the two steps would
      // blur.
      gate.meet();
      get_cstring_copy(shared_text_buffer, 1000, 0);
      gate.meet();
      copied[i] = shared_text_buffer;
    });
  }
  for (std::thread& t : threads)
    t.join();
  for (int i = 0; i < THREADS; i++) {
    EXPECT_EQ(seen[i], "object index #" + std::to_string(i) + " is out of range");
    EXPECT_EQ(copied[i], "zero");
  }
  // The main thread wrote its text before the others started, and none of their writes may reach
  // it.
  EXPECT_STREQ(shared_text_buffer, "main thread");
}

TEST(FormatIntoBuffer, AnArgumentMayBeTheBufferItself)
{
  char buffer[SHARED_TEXT_BUFFER_SIZE];
  strcpy(buffer, "abc");
  // The result must not be built directly over the arguments: writing "[" first would already
  // destroy the "abc" that both of them still have to supply.
  format_into_buffer(buffer, "[%s|%s]", buffer, buffer);
  EXPECT_STREQ(buffer, "[abc|abc]");

  unsigned char pbuffer[256];
  char text[] = "xyz";
  format_into_pstring(pbuffer, "%s", text);
  // The length byte serves as the precision, 3 for "xyz", so the argument is read without relying
  // on a terminator.
  format_into_pstring(pbuffer, "<%.*s>", pbuffer[0], reinterpret_cast<const char*>(pbuffer + 1));
  EXPECT_EQ(pstring_text(pbuffer), "<xyz>");
}

TEST(FormatIntoPstring, StoresTheLengthAndStaysWithin256Bytes)
{
  std::unique_ptr<unsigned char[]> buffer(new unsigned char[256]);
  EXPECT_EQ(format_into_pstring(buffer.get(), "%d points", 12), buffer.get());
  EXPECT_EQ(pstring_text(buffer.get()), "12 points");

  format_into_pstring(buffer.get(), "%s", "");
  EXPECT_EQ(buffer[0], 0);

  const std::string long_text = letters(300);
  format_into_pstring(buffer.get(), "%s", long_text.c_str());
  // The text must be cut before its length is stored, since 300 in one byte would read as 44.
  EXPECT_EQ(buffer[0], 255);
  EXPECT_EQ(pstring_text(buffer.get()), long_text.substr(0, 255));
}

TEST(CopyPstring, CopiesTheLengthByteAndCharactersOnly)
{
  const std::vector<unsigned char> source = make_pstring(std::string("ab\0c", 4));
  unsigned char destination[8];
  memset(destination, 0xEE, sizeof(destination));
  EXPECT_EQ(copy_pstring(destination, source.data()), destination);
  EXPECT_EQ(std::vector<unsigned char>(destination, destination + 5), source);
  // The pstring takes 1 + 4 bytes, and the filler in the sixth shows that no terminator is added.
  EXPECT_EQ(destination[5], 0xEE);
}

TEST(CopyPstringBounded, FillsExactlySizeBytes)
{
  // The size counts the length byte, so min(length, size - 1) characters are kept and the
  // remaining bytes become zero. With size 1 only a length byte of 0 fits.
  const struct {
    size_t length;
    size_t size;
    size_t kept;
  } cases[] = {
      {10, 8, 7},   // cut to size - 1 characters
      {10, 16, 10}, // whole, then five zero bytes
      {10, 11, 10}, // whole, no room left over
      {10, 10, 9},
      {10, 1, 0},
      {0, 4, 0},
      {255, 256, 255},
      {255, 100, 99},
  };
  for (const auto& c : cases) {
    const std::string text = letters(c.length);
    const std::vector<unsigned char> source = make_pstring(text);
    std::unique_ptr<unsigned char[]> destination(new unsigned char[c.size]);
    memset(destination.get(), 0xEE, c.size);
    EXPECT_EQ(copy_pstring_bounded(destination.get(), source.data(), c.size), destination.get());
    EXPECT_EQ(destination[0], c.kept) << c.length << " into " << c.size;
    EXPECT_EQ(pstring_text(destination.get()), text.substr(0, c.kept)) << c.length << " into " << c.size;
    for (size_t i = 1 + c.kept; i < c.size; ++i)
      EXPECT_EQ(destination[i], 0) << c.length << " into " << c.size << " byte " << i;
  }
}

TEST(CopyPstringBoundedDeathTest, SizeOutsideOneTo256IsAFault)
{
  const std::vector<unsigned char> source = make_pstring("abc");
  unsigned char destination[300];
  EXPECT_DEATH(copy_pstring_bounded(destination, source.data(), 0), "Assertion failed: size >= 1");
  // A size of 257 would allow 256 characters, one more than a length byte can express. The
  // expected text is only the start of the condition, so it matches for both ends of the range.
  EXPECT_DEATH(copy_pstring_bounded(destination, source.data(), 257), "Assertion failed: size >= 1");
}

TEST(DuplicatePstring, MakesAnIndependentHeapCopy)
{
  std::vector<unsigned char> source = make_pstring("Kesh\xD5s");
  unsigned char* copy = duplicate_pstring(source.data());
  // Changing the source after the call shows that the copy shares no memory with it.
  source[1] = 'X';
  EXPECT_EQ(pstring_text(copy), "Kesh\xD5s");
  // The caller owns the copy and releases it with free, not delete[].
  free(copy);

  const std::vector<unsigned char> empty = make_pstring("");
  copy = duplicate_pstring(empty.data());
  EXPECT_EQ(copy[0], 0);
  free(copy);
}

TEST(PstringToStdString, KeepsEveryByte)
{
  const std::string text("a\0\xC9z", 4);
  EXPECT_EQ(pstring_to_std_string(make_pstring(text).data()), text);
  EXPECT_EQ(pstring_to_std_string(make_pstring("").data()), "");
}

TEST(CopyStringToPstring, CopiesUpToTheLimit)
{
  // The characters kept are the smallest of length, limit and 255, and a negative limit counts as
  // 0: a limit of 1000 still keeps 255 of 300, and -4 keeps none.
  const struct {
    size_t length;
    int limit;
    size_t kept;
  } cases[] = {{5, 255, 5}, {5, 3, 3}, {5, 0, 0}, {300, 255, 255}, {300, 1000, 255}, {5, -4, 0}};
  for (const auto& c : cases) {
    const std::string text = letters(c.length);
    // Just the length byte and the kept characters fit, so a terminator written after them would
    // be out of bounds.
    std::unique_ptr<unsigned char[]> destination(new unsigned char[1 + c.kept]);
    copy_string_to_pstring(text, destination.get(), c.limit);
    EXPECT_EQ(destination[0], c.kept) << c.length << " limit " << c.limit;
    EXPECT_EQ(pstring_text(destination.get()), text.substr(0, c.kept));
  }
  std::unique_ptr<unsigned char[]> destination(new unsigned char[256]);
  // Called without a limit, the copy still stops at 255.
  copy_string_to_pstring(letters(300), destination.get());
  EXPECT_EQ(destination[0], 255);
}

TEST(CopyStringToCstring, CopiesUpToTheLimitAndTerminates)
{
  // The limit counts characters and not the terminator, so 299 needs 300 bytes. Having no length
  // byte, a C string is not held to 255.
  const struct {
    size_t length;
    int limit;
    size_t kept;
  } cases[] = {{5, 255, 5}, {5, 3, 3}, {5, 5, 5}, {5, 0, 0}, {300, 299, 299}, {5, -1, 0}};
  for (const auto& c : cases) {
    const std::string text = letters(c.length);
    std::unique_ptr<char[]> destination(new char[c.kept + 1]);
    copy_string_to_cstring(text, destination.get(), c.limit);
    EXPECT_EQ(std::string(destination.get()), text.substr(0, c.kept)) << c.length << " limit " << c.limit;
  }
}

TEST(InPlaceConversions, PstringToCstring)
{
  const std::string text = letters(255);
  std::vector<unsigned char> source = make_pstring(text);
  std::unique_ptr<unsigned char[]> buffer(new unsigned char[256]);
  memcpy(buffer.get(), source.data(), 256);
  // The characters move down one place over the length byte, and the terminator takes the byte
  // freed at the end. With 255 characters all 256 bytes are in use before and after.
  char* result = pstring_to_cstring_in_place(buffer.get());
  EXPECT_EQ(static_cast<void*>(result), static_cast<void*>(buffer.get()));
  EXPECT_EQ(std::string(result), text);

  unsigned char empty[1] = {0};
  // In a one-byte buffer the zero length is already the terminator.
  EXPECT_STREQ(pstring_to_cstring_in_place(empty), "");
}

TEST(InPlaceConversions, CstringToPstringCutsAt255)
{
  const struct {
    size_t length;
    size_t kept;
  } cases[] = {{0, 0}, {5, 5}, {254, 254}, {255, 255}, {256, 255}, {300, 255}};
  for (const auto& c : cases) {
    const std::string text = letters(c.length);
    // The length byte takes the room of the terminator, so the text's own size plus one is enough.
    // From 256 characters on, the rest is dropped.
    std::unique_ptr<char[]> buffer(new char[c.length + 1]);
    memcpy(buffer.get(), text.c_str(), c.length + 1);
    unsigned char* result = cstring_to_pstring_in_place(buffer.get());
    EXPECT_EQ(static_cast<void*>(result), static_cast<void*>(buffer.get()));
    EXPECT_EQ(result[0], c.kept) << c.length;
    EXPECT_EQ(pstring_text(result), text.substr(0, c.kept)) << c.length;
  }
}

} // namespace
