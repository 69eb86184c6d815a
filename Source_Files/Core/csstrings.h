// Text helpers shared by every subsystem: copies out of the string sets,
// bounded formatting, and conversions between pstrings and C strings.
#ifndef CORVANE_CSSTRINGS_H
#define CORVANE_CSSTRINGS_H

#include <string>
#include <vector>

#include "cstypes.h"

// A 256-byte scratch text; every use overwrites it. Each thread has its own,
// so a text formatted on the network or timer threads never lands in the
// middle of one the main thread is using.
const size_t SHARED_TEXT_BUFFER_SIZE = 256;
extern thread_local char shared_text_buffer[SHARED_TEXT_BUFFER_SIZE];

char* get_cstring_copy(char* buffer, int16 string_set, int16 index);          // at most 256 bytes
unsigned char* get_pstring_copy(unsigned char* buffer, int16 string_set, int16 index); // at most 256 bytes
std::vector<std::string> string_vector_from_string_set(int16 string_set);

// Formats into a buffer of SHARED_TEXT_BUFFER_SIZE bytes (longer texts are cut).
char* format_into_buffer(char* buffer, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Formats after the length byte; at most 255 characters.
unsigned char* format_into_pstring(unsigned char* buffer, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

unsigned char* copy_pstring(unsigned char* destination, const unsigned char* source);
unsigned char* copy_pstring_bounded(unsigned char* destination, const unsigned char* source, size_t size);
unsigned char* duplicate_pstring(const unsigned char* source); // free with free()
std::string pstring_to_std_string(const unsigned char* source);
void copy_string_to_pstring(const std::string& source, unsigned char* destination, int limit = 255);
void copy_string_to_cstring(const std::string& source, char* destination, int limit = 255);
char* pstring_to_cstring_in_place(unsigned char* buffer);
unsigned char* cstring_to_pstring_in_place(char* buffer);

#endif
