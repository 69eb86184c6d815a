// The string-set store: a list of numbered sets, each an array of owned
// entries that grows by doubling.
#include "TextStrings.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "csalerts.h"

// One entry block holds the length byte, the characters and a zero byte, so
// it reads both as a pstring and (from its second byte) as a C string.
class StringSet {
public:
  explicit StringSet(int16 set_id) : id(set_id) {}
  ~StringSet()
  {
    for (size_t i = 0; i < capacity; ++i)
      delete[] entries[i];
    delete[] entries;
  }
  StringSet(const StringSet&) = delete;
  StringSet& operator=(const StringSet&) = delete;

  const unsigned char* get(int16 index) const
  {
    // Compared as unsigned: a negative index is out of range like a large one.
    const size_t slot = static_cast<uint16>(index);
    return slot < capacity ? entries[slot] : nullptr;
  }

  void put(int16 index, const unsigned char* pstring)
  {
    if (index < 0)
      return;
    const size_t slot = static_cast<size_t>(index);
    if (slot >= capacity)
      grow(slot);

    const size_t length = pstring[0];
    unsigned char* block = new (std::nothrow) unsigned char[length + 2];
    vassert(block);
    // Copied before the old entry is freed: the text may be that entry.
    memcpy(block, pstring, length + 1);
    block[length + 1] = 0;
    delete[] entries[slot];
    entries[slot] = block;
  }

  void remove(int16 index)
  {
    const size_t slot = static_cast<uint16>(index);
    if (slot < capacity) {
      delete[] entries[slot];
      entries[slot] = nullptr;
    }
  }

  size_t count() const
  {
    size_t n = 0;
    while (n < capacity && entries[n])
      ++n;
    return n;
  }

  const int16 id;
  StringSet* next = nullptr;

private:
  void grow(size_t slot)
  {
    size_t new_capacity = capacity ? capacity : INITIAL_CAPACITY;
    while (new_capacity <= slot)
      new_capacity *= 2;
    unsigned char** new_entries = new (std::nothrow) unsigned char*[new_capacity];
    vassert(new_entries);
    std::fill(new_entries, new_entries + new_capacity, nullptr);
    std::copy(entries, entries + capacity, new_entries);
    delete[] entries;
    entries = new_entries;
    capacity = new_capacity;
  }

  static constexpr size_t INITIAL_CAPACITY = 16;

  size_t capacity = 0;
  unsigned char** entries = nullptr;

  friend StringSet* find_or_create_string_set(int16);
};

namespace {

// Constant-initialised, so it is ready for static initialisers of any file.
StringSet* first_set = nullptr;

// The built-in sets are installed from here rather than beside their tables:
// every program that uses the store then links them in and has them before main.
[[maybe_unused]] const bool builtin_sets_installed = (install_builtin_string_sets(), true);

StringSet* find_string_set(int16 set_id)
{
  for (StringSet* set = first_set; set; set = set->next)
    if (set->id == set_id)
      return set;
  return nullptr;
}

} // namespace

StringSet* find_or_create_string_set(int16 set_id)
{
  StringSet* found = find_string_set(set_id);
  if (found)
    return found;

  StringSet* NewStringSet = new (std::nothrow) StringSet(set_id);
  vassert(NewStringSet);
  NewStringSet->grow(StringSet::INITIAL_CAPACITY - 1);

  StringSet** link = &first_set;
  while (*link)
    link = &(*link)->next;
  *link = NewStringSet;
  return NewStringSet;
}

void put_string_in_set(int16 set_id, int16 index, const char* text)
{
  vassert(text);
  if (index < 0)
    return;
  unsigned char pstring[256];
  const size_t length = strnlen(text, 255);
  pstring[0] = static_cast<unsigned char>(length);
  memcpy(pstring + 1, text, length);
  find_or_create_string_set(set_id)->put(index, pstring);
}

void put_pstring_in_set(int16 set_id, int16 index, const unsigned char* pstring)
{
  vassert(pstring);
  if (index < 0)
    return;
  find_or_create_string_set(set_id)->put(index, pstring);
}

const unsigned char* get_pstring_from_set(int16 set_id, int16 index)
{
  const StringSet* set = find_string_set(set_id);
  return set ? set->get(index) : nullptr;
}

const char* get_cstring_from_set(int16 set_id, int16 index)
{
  const unsigned char* entry = get_pstring_from_set(set_id, index);
  return entry ? reinterpret_cast<const char*>(entry + 1) : nullptr;
}

bool string_set_exists(int16 set_id)
{
  return find_string_set(set_id) != nullptr;
}

size_t count_strings_in_set(int16 set_id)
{
  const StringSet* set = find_string_set(set_id);
  return set ? set->count() : 0;
}

size_t count_strings_in_set_for_helpers(int16 set_id)
{
  return count_strings_in_set(set_id);
}

void remove_string_from_set(int16 set_id, int16 index)
{
  StringSet* set = find_string_set(set_id);
  if (set)
    set->remove(index);
}

void delete_string_set(int16 set_id)
{
  for (StringSet** link = &first_set; *link; link = &(*link)->next) {
    if ((*link)->id == set_id) {
      StringSet* doomed = *link;
      *link = doomed->next;
      delete doomed;
      return;
    }
  }
}

void delete_all_string_sets()
{
  while (first_set) {
    StringSet* doomed = first_set;
    first_set = doomed->next;
    delete doomed;
  }
}
