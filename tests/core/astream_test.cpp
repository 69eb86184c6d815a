// Bounded byte streams: byte order against Python struct, bound violations
// (raise, move nothing, change nothing), invalid ranges and the exception.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "AStream.h"

namespace {

// Runs the streams over small arrays in memory and compares results with literal bytes, so the
// expected values never come from the streams themselves. One fixed record goes through the base
// class operators in both byte orders, written by one helper and read back and checked by two
// others. The bounds tests run a table of steps, each on freshly built streams, because a failed
// stream refuses everything after it. Each test builds its own streams and buffers, so the tests
// can run in any order.
typedef std::vector<uint8> bytes;

// struct.pack(">?BbhHiI", True, 0xfe, -3, -2, 0xbeef, -5, 0xcafebabe)
const bytes record_be = {0x01, 0xfe, 0xfd, 0xff, 0xfe, 0xbe, 0xef, 0xff,
                         0xff, 0xff, 0xfb, 0xca, 0xfe, 0xba, 0xbe};
// struct.pack("<?BbhHiI", True, 0xfe, -3, -2, 0xbeef, -5, 0xcafebabe)
const bytes record_le = {0x01, 0xfe, 0xfd, 0xfe, 0xff, 0xef, 0xbe, 0xfb,
                         0xff, 0xff, 0xff, 0xbe, 0xba, 0xfe, 0xca};

// Must equal what() of the exception raised by a step that does not fit, character for character.
const char bound_text[] = "serialization bound check failed";

// Writes the record through the base class, as message bodies are written.
void write_record(AOStream& out) {
  // The casts choose the operator and so the width: 1+1+1+2+2+4+4 = 15 bytes, the size of the
  // buffers the tests pass in.
  out << true << uint8(0xfe) << int8(-3) << int16(-2) << uint16(0xbeef) << int32(-5) << uint32(0xcafebabe);
}

// Every default differs from the value written, so a read that stores nothing fails in
// expect_record.
struct record {
  bool flag = false;
  uint8 u8 = 0;
  int8 s8 = 0;
  int16 s16 = 0;
  uint16 u16 = 0;
  int32 s32 = 0;
  uint32 u32 = 0;
};

// The order and member types must mirror write_record, since the bytes carry no tags: one wrong
// width would shift every later member.
void read_record(AIStream& in, record& r) { in >> r.flag >> r.u8 >> r.s8 >> r.s16 >> r.u16 >> r.s32 >> r.u32; }

void expect_record(const record& r) {
  EXPECT_TRUE(r.flag);
  EXPECT_EQ(r.u8, 0xfe);
  // The stored byte 0xfd has to come back with its sign, as -3 and not 253.
  EXPECT_EQ(r.s8, -3);
  EXPECT_EQ(r.s16, -2);
  EXPECT_EQ(r.u16, 0xbeef);
  EXPECT_EQ(r.s32, -5);
  EXPECT_EQ(r.u32, 0xcafebabeu);
}

TEST(AStreamOrder, BigEndianWritesStructBytes) {
  uint8 buffer[15];
  // 0xaa does not occur in record_be, so a byte the stream failed to write shows up in the
  // comparison.
  std::memset(buffer, 0xaa, sizeof buffer);
  AOStreamBE out(buffer, sizeof buffer);
  write_record(out);
  EXPECT_EQ(out.tellp(), 15u);
  EXPECT_EQ(out.remaining(), 0u);
  // Filling the buffer to its last byte is no failure; only a step beyond it is.
  EXPECT_TRUE(out.good());
  EXPECT_EQ(bytes(buffer, buffer + 15), record_be);
}

TEST(AStreamOrder, LittleEndianWritesStructBytes) {
  uint8 buffer[15];
  AOStreamLE out(buffer, sizeof buffer);
  write_record(out);
  EXPECT_EQ(out.tellp(), 15u);
  EXPECT_EQ(bytes(buffer, buffer + 15), record_le);
}

TEST(AStreamOrder, BothOrdersReadStructBytes) {
  {
    AIStreamBE in(record_be.data(), record_be.size());
    record r;
    read_record(in, r);
    expect_record(r);
    EXPECT_EQ(in.tellg(), 15u);
    // maxg is the whole length and stays 15 after the reads, while remaining has dropped to 0.
    EXPECT_EQ(in.maxg(), 15u);
    EXPECT_EQ(in.remaining(), 0u);
  }
  {
    AIStreamLE in(record_le.data(), record_le.size());
    record r;
    read_record(in, r);
    expect_record(r);
    EXPECT_EQ(in.tellg(), 15u);
  }
}

// struct.pack(">hi", 0x1234, -2147483647), read over a first/last range.
TEST(AStreamOrder, RangeConstructorsAndPositions) {
  const bytes stored = {0x12, 0x34, 0x80, 0x00, 0x00, 0x01};
  // The second pointer is one past the last byte, so the range holds 6 bytes.
  AIStreamBE in(stored.data(), stored.data() + stored.size());
  int16 a = 0;
  in >> a;
  EXPECT_EQ(a, 0x1234);
  EXPECT_EQ(in.tellg(), 2u);
  EXPECT_EQ(in.remaining(), 4u);
  int32 b = 0;
  in >> b;
  // 80 00 00 01 is 0x80000001, which is -2147483648 + 1 in two's complement.
  EXPECT_EQ(b, -2147483647);
  EXPECT_EQ(in.tellg(), 6u);

  uint8 buffer[6] = {};
  AOStreamBE out(buffer, buffer + 6);
  out << int16(0x1234) << int32(-2147483647);
  EXPECT_EQ(out.tellp(), 6u);
  EXPECT_EQ(out.maxp(), 6u);
  EXPECT_EQ(bytes(buffer, buffer + 6), stored);
}

TEST(AStreamValues, BoolReadsAnyNonZeroByteAsTrue) {
  const uint8 stored[] = {0x02, 0x00, 0xff};
  AIStreamBE in(stored, sizeof stored);
  // Each variable starts as the opposite of the expected result, so an extraction that stores
  // nothing is noticed.
  bool a = false, b = true, c = false;
  in >> a >> b >> c;
  EXPECT_TRUE(a);
  EXPECT_FALSE(b);
  EXPECT_TRUE(c);

  // 0x55 is neither 0 nor 1, so both bytes must really be written.
  uint8 buffer[2] = {0x55, 0x55};
  AOStreamBE out(buffer, sizeof buffer);
  out << true << false;
  EXPECT_EQ(buffer[0], 0x01);
  EXPECT_EQ(buffer[1], 0x00);
}

TEST(AStreamValues, RawBytesAndSkips) {
  const uint8 stored[] = {1, 2, 3, 4, 5, 6, 7};
  AIStreamBE in(stored, sizeof stored);
  uint8 got[3] = {};
  // Both calls return the stream, so they chain: the position goes from 0 to 2, then to 5, and
  // bytes 3, 4, 5 are copied.
  in.ignore(2).read_bytes(got, 3);
  EXPECT_EQ(bytes(got, got + 3), (bytes{3, 4, 5}));
  EXPECT_EQ(in.tellg(), 5u);

  uint8 buffer[6] = {9, 9, 9, 9, 9, 9};
  AOStreamBE out(buffer, sizeof buffer);
  const uint8 data[] = {0xa1, 0xa2};
  out.write_bytes(data, 2).ignore(2).write_bytes(data, 2);
  EXPECT_EQ(out.tellp(), 6u);
  // The skipped bytes keep what the buffer held.
  EXPECT_EQ(bytes(buffer, buffer + 6), (bytes{0xa1, 0xa2, 9, 9, 0xa1, 0xa2}));
}

TEST(AStreamValues, ZeroCountsSucceedAtTheEnd) {
  const uint8 stored[] = {1, 2};
  AIStreamBE in(stored, sizeof stored);
  in.ignore(2);
  // A null pointer is accepted here because the count is 0, and at position 2 of 2 a step of no
  // bytes still fits.
  EXPECT_NO_THROW(in.read_bytes(nullptr, 0));
  EXPECT_NO_THROW(in.ignore(0));
  EXPECT_TRUE(in.good());
  EXPECT_EQ(in.tellg(), 2u);

  uint8 buffer[1];
  AOStreamBE out(buffer, sizeof buffer);
  out << uint8(7);
  EXPECT_NO_THROW(out.write_bytes(nullptr, 0));
  EXPECT_NO_THROW(out.ignore(0));
  EXPECT_TRUE(out.good());

  // An empty buffer is a good stream that holds nothing.
  AIStreamBE empty(stored, size_t(0));
  EXPECT_TRUE(empty.good());
  EXPECT_NO_THROW(empty.ignore(0));
  uint8 byte = 0;
  EXPECT_THROW(empty >> byte, AStream::failure);
}

// Targets with values no read of the test bytes could give.
struct read_targets {
  bool flag = true;
  uint8 u8 = 0xee;
  int8 s8 = -17;
  int16 s16 = -1717;
  uint16 u16 = 0xeeee;
  int32 s32 = -171717;
  uint32 u32 = 0xeeeeeeee;
  uint8 raw[4] = {0xee, 0xee, 0xee, 0xee};
};

// Compares member by member, since padding inside the struct has no dependable value; raw is a
// plain byte array, so memcmp suits it.
bool same_targets(const read_targets& a, const read_targets& b) {
  return a.flag == b.flag && a.u8 == b.u8 && a.s8 == b.s8 && a.s16 == b.s16 && a.u16 == b.u16 &&
         a.s32 == b.s32 && a.u32 == b.u32 && std::memcmp(a.raw, b.raw, sizeof a.raw) == 0;
}

// Each read that does not fit: at the given position it raises, leaves every
// target and the position alone and sets the fail bit.
struct read_case {
  const char* name;
  size_t position; // bytes consumed first
  // Takes the base class, so that one case serves both byte orders.
  std::function<void(AIStream&, read_targets&)> read;
};

TEST(AStreamBounds, FailingReadsMoveAndChangeNothing) {
  const uint8 stored[] = {0x11, 0x22, 0x33};
  // The counts near SIZE_MAX catch a check that adds position and count: 2 + SIZE_MAX wraps to 1,
  // which would seem to fit in 3 bytes.
  const std::vector<read_case> cases = {
      {"uint8 at end", 3, [](AIStream& s, read_targets& t) { s >> t.u8; }},
      {"int8 at end", 3, [](AIStream& s, read_targets& t) { s >> t.s8; }},
      {"bool at end", 3, [](AIStream& s, read_targets& t) { s >> t.flag; }},
      {"int16 one short", 2, [](AIStream& s, read_targets& t) { s >> t.s16; }},
      {"uint16 one short", 2, [](AIStream& s, read_targets& t) { s >> t.u16; }},
      {"int32 one short", 0, [](AIStream& s, read_targets& t) { s >> t.s32; }},
      {"uint32 one short", 0, [](AIStream& s, read_targets& t) { s >> t.u32; }},
      {"read_bytes one past", 1, [](AIStream& s, read_targets& t) { s.read_bytes(t.raw, 3); }},
      {"read_bytes huge", 1, [](AIStream& s, read_targets& t) { s.read_bytes(t.raw, SIZE_MAX); }},
      {"read_bytes wrapping", 1, [](AIStream& s, read_targets& t) { s.read_bytes(t.raw, SIZE_MAX - 1); }},
      {"ignore one past", 2, [](AIStream& s, read_targets&) { s.ignore(2); }},
      {"ignore huge", 2, [](AIStream& s, read_targets&) { s.ignore(SIZE_MAX); }},
  };
  for (bool big_endian : {true, false}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      SCOPED_TRACE(big_endian ? "big-endian" : "little-endian");
      AIStreamBE be(stored, sizeof stored);
      AIStreamLE le(stored, sizeof stored);
      AIStream& in = big_endian ? static_cast<AIStream&>(be) : static_cast<AIStream&>(le);
      // This stands outside the try, so it must succeed; position 3 only reaches the end, which is
      // allowed.
      in.ignore(c.position);
      read_targets targets;
      try {
        c.read(in, targets);
        // Records the failure without leaving the loop, so the state checks below still run.
        ADD_FAILURE() << "no exception";
      } catch (const AStream::failure& e) {
        EXPECT_STREQ(e.what(), bound_text);
      }
      EXPECT_EQ(in.tellg(), c.position);
      EXPECT_TRUE(in.fail());
      // A step that does not fit sets only the fail state; bad is what the range tests see for an
      // invalid range.
      EXPECT_FALSE(in.bad());
      EXPECT_TRUE(same_targets(targets, read_targets()));
    }
  }
}

TEST(AStreamBounds, ThreeByteStreamReadsOneInt16ThenRefuses) {
  const uint8 stored[] = {0x01, 0x02, 0x03};
  AIStreamBE in(stored, sizeof stored);
  int16 value = 0;
  EXPECT_NO_THROW(in >> value);
  EXPECT_EQ(value, 0x0102);
  // A new marker value: one byte is left and two are needed, so 77 must survive.
  value = 77;
  EXPECT_THROW(in >> value, AStream::failure);
  EXPECT_EQ(value, 77);
  EXPECT_EQ(in.tellg(), 2u);
}

TEST(AStreamBounds, FailingWritesLeaveTheBufferAlone) {
  struct write_case {
    const char* name;
    size_t position;
    std::function<void(AOStream&)> write;
  };
  // Declared before the table because the lambdas hold it by reference. It has 8 bytes, so the 3
  // asked for at position 1 exist in the source and only the stream's end, 1 + 3 > 3, stops them.
  const uint8 data[8] = {0xd0, 0xd1, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7};
  const std::vector<write_case> cases = {
      {"uint8 at end", 3, [](AOStream& s) { s << uint8(1); }},
      {"int8 at end", 3, [](AOStream& s) { s << int8(-1); }},
      {"bool at end", 3, [](AOStream& s) { s << true; }},
      {"int16 one short", 2, [](AOStream& s) { s << int16(-1); }},
      {"uint16 one short", 2, [](AOStream& s) { s << uint16(0xffff); }},
      {"int32 one short", 0, [](AOStream& s) { s << int32(-1); }},
      {"uint32 one short", 0, [](AOStream& s) { s << uint32(0xffffffff); }},
      {"write_bytes one past", 1, [&data](AOStream& s) { s.write_bytes(data, 3); }},
      {"write_bytes huge", 1, [&data](AOStream& s) { s.write_bytes(data, SIZE_MAX); }},
      {"ignore one past", 3, [](AOStream& s) { s.ignore(1); }},
      {"ignore huge", 0, [](AOStream& s) { s.ignore(SIZE_MAX); }},
  };
  for (bool big_endian : {true, false}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      SCOPED_TRACE(big_endian ? "big-endian" : "little-endian");
      uint8 buffer[4] = {0x5a, 0x5a, 0x5a, 0x5a};
      // The stream covers only the first three bytes; the fourth guards.
      AOStreamBE be(buffer, 3);
      AOStreamLE le(buffer, 3);
      AOStream& out = big_endian ? static_cast<AOStream&>(be) : static_cast<AOStream&>(le);
      // Skipping writes nothing, so all four bytes must still be 0x5a at the end, whatever the
      // starting position.
      out.ignore(c.position);
      EXPECT_THROW(c.write(out), AStream::failure);
      EXPECT_EQ(out.tellp(), c.position);
      EXPECT_TRUE(out.fail());
      EXPECT_EQ(bytes(buffer, buffer + 4), (bytes{0x5a, 0x5a, 0x5a, 0x5a}));
    }
  }
}

TEST(AStreamBounds, WritingExactlyTheLengthFitsAndOneMoreRaises) {
  uint8 buffer[7];
  AOStreamBE out(buffer, sizeof buffer);
  // 4 + 2 + 1 = 7 bytes, the exact size of the buffer.
  EXPECT_NO_THROW(out << int32(1) << int16(2) << uint8(3));
  EXPECT_EQ(out.tellp(), sizeof buffer);
  EXPECT_THROW(out << uint8(4), AStream::failure);
  EXPECT_EQ(out.tellp(), sizeof buffer);
}

// Once failed, the stream refuses every later step, even one that would fit,
// so a caller that goes on reading cannot take the unread targets for data.
TEST(AStreamBounds, FailedStreamKeepsRefusing) {
  const uint8 stored[] = {1, 2, 3, 4};
  AIStreamBE in(stored, sizeof stored);
  EXPECT_THROW(in.ignore(5), AStream::failure);
  uint8 byte = 0;
  EXPECT_THROW(in >> byte, AStream::failure);
  // The first stored byte is 1, so 0 shows that nothing was read.
  EXPECT_EQ(byte, 0);
  EXPECT_EQ(in.tellg(), 0u);

  uint8 buffer[4] = {};
  AOStreamBE out(buffer, sizeof buffer);
  // The first int32 fills the buffer and the second raises. Completed steps are not undone: the
  // position stays 4 and the bytes 0, 0, 0, 1 remain.
  EXPECT_THROW(out << int32(1) << int32(2), AStream::failure);
  EXPECT_THROW(out << uint8(9), AStream::failure);
  EXPECT_EQ(out.tellp(), 4u);
  EXPECT_EQ(bytes(buffer, buffer + 4), (bytes{0, 0, 0, 1}));
}

TEST(AStreamBounds, ClearedMaskFailsQuietly) {
  const uint8 stored[] = {0xab};
  AIStreamBE in(stored, sizeof stored);
  EXPECT_EQ(in.exceptions(), unsigned(AStream::failbit));
  // With no bit in the mask nothing is raised, so a caller has to ask fail() before using a
  // target.
  in.exceptions(0);
  int16 value = 5;
  EXPECT_NO_THROW(in >> value);
  EXPECT_EQ(value, 5);
  EXPECT_TRUE(in.fail());
  EXPECT_EQ(in.rdstate(), unsigned(AStream::failbit));
  uint8 byte = 0;
  EXPECT_NO_THROW(in >> byte);
  EXPECT_EQ(byte, 0) << "a failed stream reads nothing more";
  EXPECT_EQ(in.tellg(), 0u);
}

TEST(AStreamRange, WrappingRangeIsBadFromTheStart) {
  // A start close to the top of the address space with a length that would
  // carry the end past it; the bytes are never touched.
  const uint8* near_top = reinterpret_cast<const uint8*>(UINTPTR_MAX - 3);
  // The end would be UINTPTR_MAX - 3 + 16, which wraps to 12, far below the start.
  AIStreamBE in(near_top, 16);
  // The constructor itself does not raise; the first step on the stream does.
  EXPECT_TRUE(in.bad());
  EXPECT_EQ(in.tellg(), 0u);
  EXPECT_EQ(in.remaining(), 0u);
  uint8 byte = 42;
  EXPECT_THROW(in >> byte, AStream::failure);
  EXPECT_EQ(byte, 42);
  EXPECT_TRUE(in.fail());
  EXPECT_EQ(in.tellg(), 0u);

  uint8* out_top = reinterpret_cast<uint8*>(UINTPTR_MAX);
  AOStreamBE out(out_top, 2);
  EXPECT_TRUE(out.bad());
  // The same call succeeds on a good stream, even a full one, so here it is the state and not the
  // count that refuses it.
  EXPECT_THROW(out.write_bytes(nullptr, 0), AStream::failure) << "even a step of no bytes fails";
}

TEST(AStreamRange, EndBeforeStartIsBad) {
  uint8 buffer[4] = {};
  // The end lies two bytes before the start; taken as an unsigned length, -2 would be a huge one.
  AOStreamLE out(buffer + 3, buffer + 1);
  EXPECT_TRUE(out.bad());
  EXPECT_THROW(out << uint8(1), AStream::failure);
  EXPECT_EQ(bytes(buffer, buffer + 4), (bytes{0, 0, 0, 0}));

  AIStreamLE in(buffer + 2, buffer);
  EXPECT_TRUE(in.bad());
  EXPECT_THROW(in.ignore(0), AStream::failure);

  // A null buffer holds no bytes.
  AIStreamBE null_in(static_cast<const uint8*>(nullptr), 8);
  EXPECT_TRUE(null_in.bad());
  // size_t(0) can only be a length, while a bare 0 would also convert to a null end pointer. Null
  // with length 0 is good; null with length 8 is bad.
  AIStreamBE null_empty(static_cast<const uint8*>(nullptr), size_t(0));
  EXPECT_TRUE(null_empty.good());
}

TEST(AStreamFailure, CopiesOwnTheirText) {
  std::string text = "first text";
  // Allocated with new so that it can be deleted before the copies are checked; a copy that shared
  // its text would then point at freed memory.
  AStream::failure* original = new AStream::failure(text.c_str());
  text.assign("changed");
  EXPECT_STREQ(original->what(), "first text");
  AStream::failure copy(*original);
  AStream::failure assigned("other");
  assigned = *original;
  delete original;
  EXPECT_STREQ(copy.what(), "first text");
  EXPECT_STREQ(assigned.what(), "first text");
  // Self-assignment must keep the text, which an assignment that frees the old text before copying
  // would lose.
  assigned = assigned;
  EXPECT_STREQ(assigned.what(), "first text");

  // Caught as the standard exception, as the message code catches it.
  const uint8 stored[] = {0};
  AIStreamBE in(stored, sizeof stored);
  try {
    in.ignore(2);
    FAIL() << "no exception";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), bound_text);
  }
}

} // namespace
