// The string-set store: a list of numbered sets in order of creation, each
// holding its entries by index.
//
// ZML may store a text at any index up to 32767 in any of 65536 sets, so
// neither may cost more than the texts stored: entries are kept by index,
// not in an array as long as the highest index, and the sets are found
// through an index by id, not by walking the list.
#include "TextStrings.h"

#include <cstring>
#include <map>
#include <new>

#include "csalerts.h"

// One entry block holds the length byte, the characters and a zero byte, so
// it reads both as a pstring and (from its second byte) as a C string.
class StringSet {
public:
  explicit StringSet(int16 set_id) : id(set_id) {}
  ~StringSet()
  {
    for (auto& entry : entries)
      delete[] entry.second;
  }
  StringSet(const StringSet&) = delete;
  StringSet& operator=(const StringSet&) = delete;

  const unsigned char* get(int16 index) const
  {
    const auto found = entries.find(index);
    return found == entries.end() ? nullptr : found->second;
  }

  void put(int16 index, const unsigned char* pstring)
  {
    if (index < 0)
      return;
    const size_t length = pstring[0];
    unsigned char* block = new (std::nothrow) unsigned char[length + 2];
    vassert(block);
    // Copied before the old entry is freed: the text may be that entry.
    memcpy(block, pstring, length + 1);
    block[length + 1] = 0;
    unsigned char*& slot = entries[index];
    delete[] slot;
    slot = block;
  }

  void remove(int16 index)
  {
    const auto found = entries.find(index);
    if (found != entries.end()) {
      delete[] found->second;
      entries.erase(found);
    }
  }

  // The entries present from 0 up to the first missing one.
  size_t count() const
  {
    size_t n = 0;
    for (auto entry = entries.lower_bound(0); entry != entries.end() && entry->first == int16(n); ++entry)
      ++n;
    return n;
  }

  const int16 id;
  StringSet* next = nullptr;

private:
  std::map<int16, unsigned char*> entries; // no negative index is stored
};

namespace {

// Constant-initialised, so they are ready for static initialisers of any
// file: the list, and its last set, where a new one goes.
StringSet* first_set = nullptr;
StringSet* last_set = nullptr;

// The sets by id; made on first use, for the same reason.
std::map<int16, StringSet*>& sets_by_id()
{
  static std::map<int16, StringSet*>* sets = new std::map<int16, StringSet*>;
  return *sets;
}

// The built-in sets are installed from here rather than beside their tables:
// every program that uses the store then links them in and has them before main.
[[maybe_unused]] const bool builtin_sets_installed = (install_builtin_string_sets(), true);

StringSet* find_string_set(int16 set_id)
{
  const auto found = sets_by_id().find(set_id);
  return found == sets_by_id().end() ? nullptr : found->second;
}

} // namespace

StringSet* find_or_create_string_set(int16 set_id)
{
  StringSet* found = find_string_set(set_id);
  if (found)
    return found;

  StringSet* NewStringSet = new (std::nothrow) StringSet(set_id);
  vassert(NewStringSet);
  (last_set ? last_set->next : first_set) = NewStringSet;
  last_set = NewStringSet;
  sets_by_id()[set_id] = NewStringSet;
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
  StringSet* previous = nullptr;
  for (StringSet* set = first_set; set; previous = set, set = set->next) {
    if (set->id == set_id) {
      (previous ? previous->next : first_set) = set->next;
      if (last_set == set)
        last_set = previous;
      sets_by_id().erase(set_id);
      delete set;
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
  last_set = nullptr;
  sets_by_id().clear();
}
