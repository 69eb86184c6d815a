// Numbered string sets: any text is addressed as (set, index).
#ifndef CORVANE_TEXTSTRINGS_H
#define CORVANE_TEXTSTRINGS_H

#include "cstypes.h"

class XML_ElementParser;
class StringSet;

// Indexes run from 0 to 32767; an entry holds at most 255 characters.
// Storing at a negative index is refused: nothing is stored and no set is made.

// The set with that id, appended empty (16 slots) when absent. The pointer
// stays valid until the set is deleted.
StringSet* find_or_create_string_set(int16 set_id);

void put_string_in_set(int16 set_id, int16 index, const char* text);
void put_pstring_in_set(int16 set_id, int16 index, const unsigned char* pstring);
const unsigned char* get_pstring_from_set(int16 set_id, int16 index);
const char* get_cstring_from_set(int16 set_id, int16 index);
bool string_set_exists(int16 set_id);
size_t count_strings_in_set(int16 set_id);
size_t count_strings_in_set_for_helpers(int16 set_id);
void remove_string_from_set(int16 set_id, int16 index);
void delete_string_set(int16 set_id);
void delete_all_string_sets();

// Refills every built-in set (the static initialiser does this before main).
void install_builtin_string_sets();

// True when (set, index) is a built-in text that serves as a printf or
// strftime format; such an entry is replaced from outside only when the new
// text's conversions match the built-in one's.
bool string_entry_is_format(int16 set_id, int16 index);
bool format_conversions_match(const char* builtin, const char* candidate);
// The check above applied to (set, index): true when the text may be stored there.
bool string_replacement_allowed(int16 set_id, int16 index, const char* candidate);

XML_ElementParser* get_string_sets_parser();

#endif
