// Fixed-width integer names shared by every subsystem.
#ifndef CORVANE_CSTYPES_H
#define CORVANE_CSTYPES_H

#include <cstddef>
#include <cstdint>

typedef int8_t int8;
typedef uint8_t uint8;
typedef int16_t int16;
typedef uint16_t uint16;
typedef int32_t int32;
typedef uint32_t uint32;
typedef int64_t int64;
typedef uint64_t uint64;

// Every build reads a plain char as unsigned (-funsigned-char), as the
// handheld's compiler does by itself: a text byte of 0x80 or above has one
// value on every machine.
static_assert(static_cast<char>(0x80) > 0, "build with -funsigned-char");

// 16.16 fixed point.
typedef int32 _fixed;
const int FIXED_FRACTIONAL_BITS = 16;
const _fixed FIXED_ONE = 1 << FIXED_FRACTIONAL_BITS;
#define INTEGER_TO_FIXED(i) ((_fixed)(i) << FIXED_FRACTIONAL_BITS)
#define FIXED_INTEGERAL_PART(f) ((f) >> FIXED_FRACTIONAL_BITS)

// The empty value of every 16-bit index.
const int16 NONE = -1;

// Source file name without its directory, for log lines and fatal checks.
#if defined(__FILE_NAME__)
#define CS_FILE __FILE_NAME__
#else
#define CS_FILE __FILE__
#endif

#endif
