// Packing routines: byte order, sign handling, pointer movement, and a
// cross-check against Python's struct module.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "Packing.h"

namespace {

// Checks the 16- and 32-bit pack and unpack routines in both byte orders against bytes worked out
// elsewhere. Four tables hold values with their stored bytes, and expect_packs and expect_unpacks
// run a routine over each row, checking the result and the pointer's movement. Packing and
// unpacking are each held to the table rather than to each other, so matching mistakes in both
// cannot cancel out. Later tests chain calls through one pointer and compare whole runs of bytes
// with python3.
typedef std::vector<uint8> bytes;

// One value with its bytes, as struct.pack(">x", v) and struct.pack("<x", v)
// print them (x is h, H, i or I to match the row's type).
template <typename T>
struct packed_case {
  T value;
  bytes big;
  bytes little;
};

// Rows 0 and -1 read the same in both orders and so test only the value; rows such as 0x1234 show
// the order. Negative values are stored in two's complement: -21555 + 65536 = 43981 = 0xabcd.
const packed_case<int16> int16_cases[] = {
    // struct.pack(">h", v), struct.pack("<h", v)
    {0, {0x00, 0x00}, {0x00, 0x00}},
    {1, {0x00, 0x01}, {0x01, 0x00}},
    {-1, {0xff, 0xff}, {0xff, 0xff}},
    {-2, {0xff, 0xfe}, {0xfe, 0xff}},
    {0x1234, {0x12, 0x34}, {0x34, 0x12}},
    {32767, {0x7f, 0xff}, {0xff, 0x7f}},
    {-32768, {0x80, 0x00}, {0x00, 0x80}},
    {-21555, {0xab, 0xcd}, {0xcd, 0xab}},
};

const packed_case<uint16> uint16_cases[] = {
    // struct.pack(">H", v), struct.pack("<H", v)
    {0, {0x00, 0x00}, {0x00, 0x00}},
    {1, {0x00, 0x01}, {0x01, 0x00}},
    {0x1234, {0x12, 0x34}, {0x34, 0x12}},
    {65534, {0xff, 0xfe}, {0xfe, 0xff}},
    {65535, {0xff, 0xff}, {0xff, 0xff}},
    {32769, {0x80, 0x01}, {0x01, 0x80}},
};

// The top bit is the sign, and INT32_MIN is that bit alone, 0x80000000. The last row is 3735928559
// - 4294967296 = -559038737, the signed reading of 0xdeadbeef.
const packed_case<int32> int32_cases[] = {
    // struct.pack(">i", v), struct.pack("<i", v)
    {0, {0, 0, 0, 0}, {0, 0, 0, 0}},
    {-1, {0xff, 0xff, 0xff, 0xff}, {0xff, 0xff, 0xff, 0xff}},
    {-2147483647, {0x80, 0x00, 0x00, 0x01}, {0x01, 0x00, 0x00, 0x80}},
    {INT32_MIN, {0x80, 0x00, 0x00, 0x00}, {0x00, 0x00, 0x00, 0x80}},
    {2147483647, {0x7f, 0xff, 0xff, 0xff}, {0xff, 0xff, 0xff, 0x7f}},
    {305419896, {0x12, 0x34, 0x56, 0x78}, {0x78, 0x56, 0x34, 0x12}},
    {-559038737, {0xde, 0xad, 0xbe, 0xef}, {0xef, 0xbe, 0xad, 0xde}},
};

// 16909060 is 0x01020304, four different bytes, so a swap of only the halves (03 04 01 02) or only
// the bytes within them (02 01 04 03) fails.
const packed_case<uint32> uint32_cases[] = {
    // struct.pack(">I", v), struct.pack("<I", v)
    {0u, {0, 0, 0, 0}, {0, 0, 0, 0}},
    {3735928559u, {0xde, 0xad, 0xbe, 0xef}, {0xef, 0xbe, 0xad, 0xde}},
    {4294967295u, {0xff, 0xff, 0xff, 0xff}, {0xff, 0xff, 0xff, 0xff}},
    {2147483649u, {0x80, 0x00, 0x00, 0x01}, {0x01, 0x00, 0x00, 0x80}},
    {16909060u, {0x01, 0x02, 0x03, 0x04}, {0x04, 0x03, 0x02, 0x01}},
};

// A reference to the pointer goes in and comes back, which lets a call move the caller's pointer
// and be nested in the next call.
typedef uint8*& (*pack_fn_int16)(uint8*&, int16);
typedef uint8*& (*pack_fn_uint16)(uint8*&, uint16);
typedef uint8*& (*pack_fn_int32)(uint8*&, int32);
typedef uint8*& (*pack_fn_uint32)(uint8*&, uint32);
// The record test also passes a plain uint8*, which cannot bind to const uint8*&, so the unpack
// names cover more than one function. The exact type here picks the const one.
typedef const uint8*& (*unpack_fn_int16)(const uint8*&, int16&);
typedef const uint8*& (*unpack_fn_uint16)(const uint8*&, uint16&);
typedef const uint8*& (*unpack_fn_int32)(const uint8*&, int32&);
typedef const uint8*& (*unpack_fn_uint32)(const uint8*&, uint32&);

// Packs the value into the middle of a buffer filled with a guard byte and
// checks the bytes written, the bytes left alone and the pointer's movement.
// An odd offset keeps unaligned access in play.
template <typename T, typename PackFn>
void expect_packs(PackFn pack, T value, const bytes& expected, const char* name) {
  SCOPED_TRACE(name);
  SCOPED_TRACE(testing::Message() << "value " << +value);
  uint8 buffer[16];
  std::memset(buffer, 0xa5, sizeof buffer);
  uint8* p = buffer + 3;
  uint8*& returned = pack(p, value);
  EXPECT_EQ(&returned, &p) << "returns the caller's pointer";
  EXPECT_EQ(p, buffer + 3 + expected.size());
  EXPECT_EQ(bytes(buffer + 3, buffer + 3 + expected.size()), expected);
  for (size_t i = 0; i < sizeof buffer; ++i) {
    if (i < 3 || i >= 3 + expected.size()) {
      EXPECT_EQ(buffer[i], 0xa5) << "byte " << i << " touched";
    }
  }
}

// Reads a stored value back with a guard byte before and after it, so a read that starts one byte
// off mixes 0x5a into the result.
template <typename T, typename UnpackFn>
void expect_unpacks(UnpackFn unpack, const bytes& stored, T expected, const char* name) {
  SCOPED_TRACE(name);
  SCOPED_TRACE(testing::Message() << "value " << +expected);
  // One guard byte on each side.
  std::vector<uint8> buffer(stored.size() + 2, 0x5a);
  std::copy(stored.begin(), stored.end(), buffer.begin() + 1);
  const uint8* p = buffer.data() + 1;
  // Starts with every bit the opposite of what is expected, so a routine that leaves part of the
  // value unwritten fails: for 1 as int16 it starts at -2.
  T value = T(~expected);
  const uint8*& returned = unpack(p, value);
  EXPECT_EQ(&returned, &p);
  EXPECT_EQ(value, expected);
  EXPECT_EQ(p, buffer.data() + 1 + stored.size());
}

TEST(Packing, SixteenBitSignedBothOrders) {
  for (const auto& c : int16_cases) {
    expect_packs<int16, pack_fn_int16>(pack_be_int16, c.value, c.big, "pack_be_int16");
    expect_packs<int16, pack_fn_int16>(pack_le_int16, c.value, c.little, "pack_le_int16");
    expect_unpacks<int16, unpack_fn_int16>(unpack_be_int16, c.big, c.value, "unpack_be_int16");
    expect_unpacks<int16, unpack_fn_int16>(unpack_le_int16, c.little, c.value, "unpack_le_int16");
  }
}

TEST(Packing, SixteenBitUnsignedBothOrders) {
  for (const auto& c : uint16_cases) {
    expect_packs<uint16, pack_fn_uint16>(pack_be_uint16, c.value, c.big, "pack_be_uint16");
    expect_packs<uint16, pack_fn_uint16>(pack_le_uint16, c.value, c.little, "pack_le_uint16");
    expect_unpacks<uint16, unpack_fn_uint16>(unpack_be_uint16, c.big, c.value, "unpack_be_uint16");
    expect_unpacks<uint16, unpack_fn_uint16>(unpack_le_uint16, c.little, c.value, "unpack_le_uint16");
  }
}

TEST(Packing, ThirtyTwoBitSignedBothOrders) {
  for (const auto& c : int32_cases) {
    expect_packs<int32, pack_fn_int32>(pack_be_int32, c.value, c.big, "pack_be_int32");
    expect_packs<int32, pack_fn_int32>(pack_le_int32, c.value, c.little, "pack_le_int32");
    expect_unpacks<int32, unpack_fn_int32>(unpack_be_int32, c.big, c.value, "unpack_be_int32");
    expect_unpacks<int32, unpack_fn_int32>(unpack_le_int32, c.little, c.value, "unpack_le_int32");
  }
}

TEST(Packing, ThirtyTwoBitUnsignedBothOrders) {
  for (const auto& c : uint32_cases) {
    expect_packs<uint32, pack_fn_uint32>(pack_be_uint32, c.value, c.big, "pack_be_uint32");
    expect_packs<uint32, pack_fn_uint32>(pack_le_uint32, c.value, c.little, "pack_le_uint32");
    expect_unpacks<uint32, unpack_fn_uint32>(unpack_be_uint32, c.big, c.value, "unpack_be_uint32");
    expect_unpacks<uint32, unpack_fn_uint32>(unpack_le_uint32, c.little, c.value, "unpack_le_uint32");
  }
}

TEST(Packing, SameBytesReadSignedAndUnsigned) {
  const uint8 stored[] = {0xff, 0xfe, 0xff, 0xff, 0xff, 0xfe};
  const uint8* p = stored;
  int16 s16 = 0;
  uint16 u16 = 0;
  unpack_be_int16(p, s16);
  p = stored;
  unpack_be_uint16(p, u16);
  EXPECT_EQ(s16, -2);
  EXPECT_EQ(u16, 65534);
  p = stored + 2;
  int32 s32 = 0;
  unpack_be_int32(p, s32);
  p = stored + 2;
  uint32 u32 = 0;
  unpack_be_uint32(p, u32);
  EXPECT_EQ(s32, -2);
  EXPECT_EQ(u32, 0xfffffffeu);
}

// A record walked field by field, as the record routines do, through both
// kinds of pointer.  struct.pack(">hHiI", -2, 0xbeef, -5, 0xcafebabe)
TEST(Packing, RecordWalkMatchesStructLayout) {
  const bytes expected = {0xff, 0xfe, 0xbe, 0xef, 0xff, 0xff, 0xff, 0xfb, 0xca, 0xfe, 0xba, 0xbe};
  uint8 buffer[12] = {};
  uint8* p = buffer;
  // The innermost call runs first, so the fields land in bytes 0-1, 2-3 and 4-7. p itself has
  // moved 8 bytes by the end, and the next call carries on from there.
  pack_be_int32(pack_be_uint16(pack_be_int16(p, -2), 0xbeef), -5);
  pack_be_uint32(p, 0xcafebabeu);
  ASSERT_EQ(p - buffer, 12);
  EXPECT_EQ(bytes(buffer, buffer + 12), expected);

  int16 a = 0;
  uint16 b = 0;
  int32 c = 0;
  uint32 d = 0;
  uint8* q = buffer; // a writable walk unpacks through the same routines
  unpack_be_uint32(unpack_be_int32(unpack_be_uint16(unpack_be_int16(q, a), b), c), d);
  EXPECT_EQ(q - buffer, 12);
  EXPECT_EQ(a, -2);
  EXPECT_EQ(b, 0xbeef);
  EXPECT_EQ(c, -5);
  EXPECT_EQ(d, 0xcafebabeu);
}

// Runs Python's struct over a spread of values and compares every byte.
TEST(Packing, AgreesWithPythonStruct) {
  std::vector<uint32> values = {0u, 1u, 0x7fffu, 0x8000u, 0xffffu, 0x10000u, 0x7fffffffu, 0x80000000u,
                                0xffffffffu};
  // A fixed start and unsigned arithmetic that wraps at 32 bits give the same 60 values on every
  // run.
  uint32 x = 0x2545f491u;
  for (int i = 0; i < 60; ++i) {
    x = x * 1664525u + 1013904223u;
    values.push_back(x);
  }
  std::ostringstream command;
  // Prints one line of hex for each decimal argument. struct.pack raises an error on a number
  // outside its format's range, so the script first cuts and folds the value: 32768 becomes -32768
  // for h but stays 32768 for i.
  command << "python3 -c \"import struct,sys\n"
             "for a in sys.argv[1:]:\n"
             "  v=int(a); h=v&0xffff; s16=h-65536 if h>32767 else h; s32=v-2**32 if v>2**31-1 else v\n"
             "  print(b''.join([struct.pack(f, n) for f, n in ((\'>h\',s16),(\'>H\',h),(\'>i\',s32),(\'>I\',v),"
             "(\'<h\',s16),(\'<H\',h),(\'<i\',s32),(\'<I\',v))]).hex())\"";
  for (uint32 v : values) command << ' ' << v;
  FILE* pipe = popen(command.str().c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::vector<std::string> lines;
  char line[256];
  while (std::fgets(line, sizeof line, pipe)) lines.push_back(std::string(line, strcspn(line, "\n")));
  ASSERT_EQ(pclose(pipe), 0) << "python3 must be installed";
  ASSERT_EQ(lines.size(), values.size());

  for (size_t i = 0; i < values.size(); ++i) {
    uint32 v = values[i];
    uint8 buffer[24];
    uint8* p = buffer;
    // These eight calls must keep the order of the formats in the script, since the results are
    // compared as one string: 2 + 2 + 4 + 4 bytes big-endian, then the same little-endian.
    pack_be_int16(p, int16(v));
    pack_be_uint16(p, uint16(v));
    pack_be_int32(p, int32(v));
    pack_be_uint32(p, v);
    pack_le_int16(p, int16(v));
    pack_le_uint16(p, uint16(v));
    pack_le_int32(p, int32(v));
    pack_le_uint32(p, v);
    ASSERT_EQ(p - buffer, 24);
    char hex[49];
    // Each call writes two digits and a terminator that the next one overwrites; the last lands in
    // hex[48], which is why the array has 49 places.
    for (int k = 0; k < 24; ++k) std::snprintf(hex + 2 * k, 3, "%02x", buffer[k]);
    EXPECT_EQ(std::string(hex), lines[i]) << "value " << v;
  }
}

} // namespace
