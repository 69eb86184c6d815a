// The string-set store: growth, counting, replacement, removal, deletion and
// the refusal of negative indexes.
#include <gtest/gtest.h>

#include <string>

#include "TextStrings.h"

// The sanitizer's count of allocated bytes measures what the store costs.
#if defined(__SANITIZE_ADDRESS__)
#define STRING_SETS_COUNT_BYTES 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define STRING_SETS_COUNT_BYTES 1
#endif
#endif
#ifdef STRING_SETS_COUNT_BYTES
// The runtime's own entry point (gcc ships no header for it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

class StringSets : public testing::Test {
protected:
  void SetUp() override { delete_all_string_sets(); }
  void TearDown() override
  {
    delete_all_string_sets();
    install_builtin_string_sets();
  }
};

std::string stored(int16 set_id, int16 index)
{
  const unsigned char* entry = get_pstring_from_set(set_id, index);
  return entry ? std::string(reinterpret_cast<const char*>(entry + 1), entry[0]) : std::string("<missing>");
}

TEST_F(StringSets, GrowingKeepsEntriesAndLeavesNewSlotsMissing)
{
  for (int16 i = 0; i < 4; ++i)
    put_string_in_set(1000, i, std::to_string(i).c_str());
  const char* before = get_cstring_from_set(1000, 2);

  put_string_in_set(1000, 20, "twenty");
  EXPECT_EQ(stored(1000, 20), "twenty");
  for (int16 i = 4; i < 64; ++i) {
    if (i != 20) {
      EXPECT_EQ(get_pstring_from_set(1000, i), nullptr) << i;
    }
  }
  EXPECT_EQ(count_strings_in_set(1000), 4u);
  EXPECT_EQ(count_strings_in_set_for_helpers(1000), 4u);

  // Entries keep their blocks when the slot array grows.
  EXPECT_EQ(get_cstring_from_set(1000, 2), before);
  EXPECT_STREQ(before, "2");

  // Filling the gap makes the count run on to the next missing index.
  for (int16 i = 4; i < 20; ++i)
    put_string_in_set(1000, i, "x");
  EXPECT_EQ(count_strings_in_set(1000), 21u);
}

TEST_F(StringSets, HighestIndexIsStored)
{
  put_string_in_set(1000, 32767, "last");
  EXPECT_EQ(stored(1000, 32767), "last");
  EXPECT_EQ(get_pstring_from_set(1000, 32766), nullptr);
  EXPECT_EQ(count_strings_in_set(1000), 0u);
}

// ZML may put one text at the highest index of each of many sets: what the
// store costs follows the texts stored, not how high their indexes are.
TEST_F(StringSets, HighIndexesCostNoMoreThanLowOnes)
{
#ifdef STRING_SETS_COUNT_BYTES
  const size_t empty = __sanitizer_get_current_allocated_bytes();
  for (int16 id = 0; id < 1000; ++id)
    put_string_in_set(id, 32767, "x");
  const size_t high = __sanitizer_get_current_allocated_bytes() - empty;
  delete_all_string_sets();
  const size_t empty_again = __sanitizer_get_current_allocated_bytes();
  for (int16 id = 0; id < 1000; ++id)
    put_string_in_set(id, 0, "x");
  const size_t low = __sanitizer_get_current_allocated_bytes() - empty_again;
  EXPECT_LE(high, low + low / 4);
  EXPECT_LT(high, size_t(1) << 20) << "a thousand texts, not a thousand arrays of 32768 slots";
#else
  GTEST_SKIP() << "needs the sanitizer's count of allocated bytes";
#endif
}

TEST_F(StringSets, NegativeIndexesAreRefused)
{
  const unsigned char pstring[] = {2, 'h', 'i'};
  for (int16 index : {int16(-1), int16(-2), int16(-32768)}) {
    put_string_in_set(1001, index, "never");
    put_pstring_in_set(1002, index, pstring);
    EXPECT_FALSE(string_set_exists(1001)) << index;
    EXPECT_FALSE(string_set_exists(1002)) << index;
  }

  put_string_in_set(1000, 0, "zero");
  put_string_in_set(1000, -1, "never");
  put_pstring_in_set(1000, -32768, pstring);
  EXPECT_EQ(get_pstring_from_set(1000, -1), nullptr);
  EXPECT_EQ(get_cstring_from_set(1000, -32768), nullptr);
  EXPECT_EQ(count_strings_in_set(1000), 1u);
  remove_string_from_set(1000, -1);
  EXPECT_EQ(stored(1000, 0), "zero");
}

TEST_F(StringSets, TextsAreCutTo255Characters)
{
  const struct {
    size_t length;
    size_t kept;
  } cases[] = {{0, 0}, {1, 1}, {254, 254}, {255, 255}, {256, 255}, {300, 255}};
  int16 index = 0;
  for (const auto& c : cases) {
    std::string text;
    for (size_t i = 0; i < c.length; ++i)
      text += static_cast<char>('a' + i % 26);
    put_string_in_set(1000, index, text.c_str());
    const unsigned char* entry = get_pstring_from_set(1000, index);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry[0], c.kept) << c.length;
    EXPECT_EQ(stored(1000, index), text.substr(0, c.kept)) << c.length;
    EXPECT_EQ(std::string(get_cstring_from_set(1000, index)), text.substr(0, c.kept)) << c.length;
    ++index;
  }
}

TEST_F(StringSets, PstringsKeepEveryByteAndGainATerminator)
{
  const unsigned char pstring[] = {5, 'a', 0, 0xD5, 0xFF, 'z'};
  put_pstring_in_set(1000, 3, pstring);
  const unsigned char* entry = get_pstring_from_set(1000, 3);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(entry), 6),
            std::string(reinterpret_cast<const char*>(pstring), 6));
  EXPECT_EQ(entry[6], 0);
  EXPECT_STREQ(get_cstring_from_set(1000, 3), "a");

  const unsigned char empty[] = {0};
  put_pstring_in_set(1000, 0, empty);
  EXPECT_EQ(stored(1000, 0), "");
  EXPECT_STREQ(get_cstring_from_set(1000, 0), "");
  EXPECT_EQ(count_strings_in_set(1000), 1u);
}

TEST_F(StringSets, ReplacingAnEntryWithItselfOrAnother)
{
  put_string_in_set(1000, 0, "first");
  put_string_in_set(1000, 0, "second");
  EXPECT_EQ(stored(1000, 0), "second");

  // The text handed in may be the very entry being replaced.
  put_string_in_set(1000, 0, get_cstring_from_set(1000, 0));
  EXPECT_EQ(stored(1000, 0), "second");
  put_pstring_in_set(1000, 0, get_pstring_from_set(1000, 0));
  EXPECT_EQ(stored(1000, 0), "second");

  // Or an entry of another slot of the same set while it grows.
  put_pstring_in_set(1000, 200, get_pstring_from_set(1000, 0));
  EXPECT_EQ(stored(1000, 200), "second");
}

TEST_F(StringSets, RemovingAnEntryCutsTheCount)
{
  for (int16 i = 0; i < 5; ++i)
    put_string_in_set(1000, i, "x");
  remove_string_from_set(1000, 2);
  EXPECT_EQ(get_pstring_from_set(1000, 2), nullptr);
  EXPECT_EQ(count_strings_in_set(1000), 2u);
  EXPECT_EQ(stored(1000, 3), "x");

  // Nothing happens for a missing set, an index past the slots, or a missing entry.
  remove_string_from_set(1999, 0);
  remove_string_from_set(1000, 5000);
  remove_string_from_set(1000, 2);
  EXPECT_FALSE(string_set_exists(1999));
  EXPECT_EQ(count_strings_in_set(1000), 2u);
}

TEST_F(StringSets, MissingSetsAnswerEmpty)
{
  EXPECT_FALSE(string_set_exists(1000));
  EXPECT_EQ(get_pstring_from_set(1000, 0), nullptr);
  EXPECT_EQ(get_cstring_from_set(1000, 0), nullptr);
  EXPECT_EQ(count_strings_in_set(1000), 0u);
  EXPECT_EQ(count_strings_in_set_for_helpers(1000), 0u);
  put_string_in_set(1000, 3, "x");
  EXPECT_EQ(get_pstring_from_set(1000, 16), nullptr);
  EXPECT_EQ(get_pstring_from_set(1000, 32767), nullptr);
}

TEST_F(StringSets, FindOrCreateMakesOneEmptySetPerId)
{
  StringSet* made = find_or_create_string_set(-7);
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(string_set_exists(-7));
  EXPECT_EQ(count_strings_in_set(-7), 0u);
  EXPECT_EQ(find_or_create_string_set(-7), made);
  put_string_in_set(-7, 0, "negative ids are ids");
  EXPECT_EQ(find_or_create_string_set(-7), made);
  EXPECT_EQ(stored(-7, 0), "negative ids are ids");
  EXPECT_NE(find_or_create_string_set(-8), made);
}

TEST_F(StringSets, DeletingOneSetLeavesTheOthers)
{
  for (int16 id : {int16(1), int16(2), int16(3), int16(4)})
    put_string_in_set(id, 0, std::to_string(id).c_str());

  delete_string_set(2); // from the middle
  delete_string_set(1); // the first
  delete_string_set(4); // the last
  delete_string_set(99); // absent
  EXPECT_FALSE(string_set_exists(1));
  EXPECT_FALSE(string_set_exists(2));
  EXPECT_FALSE(string_set_exists(4));
  EXPECT_EQ(stored(3, 0), "3");

  // A set made again after deletion starts empty.
  put_string_in_set(2, 1, "again");
  EXPECT_EQ(get_pstring_from_set(2, 0), nullptr);
  EXPECT_EQ(stored(2, 1), "again");

  delete_all_string_sets();
  EXPECT_FALSE(string_set_exists(2));
  EXPECT_FALSE(string_set_exists(3));
  delete_all_string_sets();
}

} // namespace
