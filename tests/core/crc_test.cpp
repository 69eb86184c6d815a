// CRC-32 of buffers and files against Python's zlib.crc32, the table's
// lifetime, and the MacBinary header CRC against binascii.crc_hqx.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "FileHandler.h"
#include "crc.h"
#include "csalerts.h"
#include "fork_fixtures.h"
#include "thread_gate.h"

namespace {

// Has Python read the file and parses the decimal number it prints. Empty output fails the calling
// test without stopping it; strtoul then yields 0, so the caller's comparison goes on with that
// value.
uint32_t python_crc32_of_file(const std::string& path) {
  const std::string out =
      python_output("import sys, zlib\nprint(zlib.crc32(open(sys.argv[1], 'rb').read()))\n", {path});
  EXPECT_FALSE(out.empty()) << "python3 must be installed";
  return (uint32_t)strtoul(out.c_str(), nullptr, 10);
}

uint32_t python_crc_hqx_of_file(const std::string& path) {
  const std::string out =
      python_output("import sys, binascii\nprint(binascii.crc_hqx(open(sys.argv[1], 'rb').read(), 0))\n", {path});
  EXPECT_FALSE(out.empty()) << "python3 must be installed";
  return (uint32_t)strtoul(out.c_str(), nullptr, 10);
}

// The array holds ten bytes, the last being the terminating zero. Callers pass 9 as the length to
// keep it out of the sum.
const unsigned char check_text[] = "123456789";

} // namespace

TEST(Crc32, CheckValueOfTheNineDigits) {
  EXPECT_EQ(crc32_of_buffer(check_text, 9), 0xCBF43926u);
}

TEST(Crc32, BuffersAgreeWithZlib) {
  ScratchFolder dir;
  for (size_t size : {1u, 2u, 255u, 256u, 1023u, 1024u, 1025u, 4099u}) {
    const bytes data = pattern_bytes(size, 100 + (uint32_t)size);
    write_bytes(dir.file("buffer"), data);
    EXPECT_EQ(crc32_of_buffer(data.data(), (int32)data.size()), python_crc32_of_file(dir.file("buffer")))
        << size;
  }
  // A length of 0 is passed with a real address, since a null buffer with a length trips an
  // assertion (see Crc32Death). With no byte stepped, the start value 0xFFFFFFFF is merely
  // inverted, which gives 0.
  const unsigned char nothing = 0;
  EXPECT_EQ(crc32_of_buffer(&nothing, 0), 0u);
}

TEST(Crc32, StepsOverPiecesAsOverTheWhole) {
  const bytes data = pattern_bytes(600, 5);
  ASSERT_TRUE(make_crc_table());
  // The step function returns the running value, which goes into the next step. Starting from all
  // ones and inverting at the end are left to the caller.
  uint32 crc = crc32_step_buffer(100, 0xFFFFFFFF, data.data());
  crc = crc32_step_buffer(500, crc, data.data() + 100);
  // The release has to come before crc32_of_buffer, which works without a table made by its
  // caller; making a second table while one is held trips an assertion.
  release_crc_table();
  EXPECT_EQ(~crc, crc32_of_buffer(data.data(), 600));
}

TEST(Crc32, OpenFileOf1025BytesKeepsThePosition) {
  ScratchFolder dir;
  const bytes data = pattern_bytes(1025, 77);
  write_bytes(dir.file("f"), data);
  const uint32_t expected = python_crc32_of_file(dir.file("f"));

  FileSpecifier f(dir.file("f"));
  FileStream s;
  ASSERT_TRUE(f.open_file(s));
  // Position 321 is neither the start nor the end, so a sum begun at the current position, or a
  // stream left at its end, would show.
  ASSERT_TRUE(s.set_position(321));
  EXPECT_EQ(crc32_of_open_file(s), expected);
  EXPECT_EQ(crc32_of_open_file(s), crc32_of_buffer(data.data(), 1025));
  int32 position = 0;
  ASSERT_TRUE(s.get_position(position));
  EXPECT_EQ(position, 321);

  EXPECT_EQ(crc32_of_file(f), expected);
}

TEST(Crc32, WrappedFileIsSummedOverItsDataFork) {
  ScratchFolder dir;
  const bytes data = pattern_bytes(2000, 78);
  write_bytes(dir.file("plain"), data);
  const std::string wrapped = write_macbinary_with_tobin(dir, "w", data, pattern_bytes(99, 79));
  ASSERT_FALSE(wrapped.empty()) << "tobin (Debian package fondu) must be installed";
  FileSpecifier f(wrapped);
  EXPECT_EQ(crc32_of_file(f), python_crc32_of_file(dir.file("plain")));
}

TEST(Crc32, EmptyMissingAndClosedGiveZero) {
  ScratchFolder dir;
  write_bytes(dir.file("empty"), bytes());
  FileSpecifier empty(dir.file("empty"));
  EXPECT_EQ(crc32_of_file(empty), 0u);

  game_error_clear();
  FileSpecifier missing(dir.file("missing"));
  EXPECT_EQ(crc32_of_file(missing), 0u);
  EXPECT_EQ(game_error_get(), ENOENT) << "the failed open leaves its pending error";
  game_error_clear();

  FileStream closed;
  EXPECT_EQ(crc32_of_open_file(closed), 0u);
  // Every path above released the table.
  ASSERT_TRUE(make_crc_table());
  release_crc_table();
}

// Each thread keeps its own table: while every thread holds one, each steps
// over its own data and gets the checksum it would get alone.
TEST(Crc32, ThreadsComputeAtTheSameTime) {
  const int THREADS = 4;
  std::vector<bytes> data;
  std::vector<uint32> expected;
  for (int i = 0; i < THREADS; i++) {
    // The buffers are 3000, 3100, 3200 and 3300 bytes long with seeds 300 to 303, so a thread that
    // mixed in another's data or running value would miss its expected sum.
    data.push_back(pattern_bytes(3000 + 100 * i, 300 + i));
    expected.push_back(crc32_of_buffer(data.back().data(), (int32)data.back().size()));
  }
  ScratchFolder dir;
  write_bytes(dir.file("shared"), data[0]);

  ThreadGate gate(THREADS);
  std::vector<uint32> stepped(THREADS), whole(THREADS), of_file(THREADS);
  std::vector<bool> made(THREADS);
  std::vector<std::thread> threads;
  for (int i = 0; i < THREADS; i++) {
    // The index is captured by value because the loop goes on changing it; the rest is captured by
    // reference and has to outlive the threads, which the joins below ensure.
    threads.emplace_back([&, i] {
      made[i] = make_crc_table();
      gate.meet(); // every thread holds a table now
      uint32 crc = crc32_step_buffer(1000, 0xFFFFFFFF, data[i].data());
      gate.meet();
      crc = crc32_step_buffer((int32)data[i].size() - 1000, crc, data[i].data() + 1000);
      stepped[i] = ~crc;
      release_crc_table();
      gate.meet(); // and each computes whole while the others do too
      whole[i] = crc32_of_buffer(data[i].data(), (int32)data[i].size());
      FileSpecifier file(dir.file("shared"));
      of_file[i] = crc32_of_file(file);
    });
  }
  for (std::thread& t : threads) t.join();
  for (int i = 0; i < THREADS; i++) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(made[i]);
    EXPECT_EQ(stepped[i], expected[i]);
    EXPECT_EQ(whole[i], expected[i]);
    EXPECT_EQ(of_file[i], expected[0]);
  }
  ASSERT_TRUE(make_crc_table()) << "the threads' tables are not this thread's";
  release_crc_table();
}

TEST(Crc32Death, TableAndBufferChecks) {
  testing::FLAGS_gtest_death_test_style = "threadsafe";
  EXPECT_DEATH(
      {
        make_crc_table();
        make_crc_table();
      },
      "Assertion failed: !crc_table");
  // No table is held here. The pattern cannot match the message of the case above, where an
  // exclamation mark stands before the name.
  EXPECT_DEATH(release_crc_table(), "Assertion failed: crc_table");
  EXPECT_DEATH(crc32_of_buffer(nullptr, 4), "Assertion failed: buffer");
}

TEST(Crc16, MacBinaryHeaderCrcAgreesWithCrcHqx) {
  EXPECT_EQ(crc16_xmodem(check_text, 9), 0x31C3);
  EXPECT_EQ(crc16_xmodem(check_text, 0), 0);
  ScratchFolder dir;
  // 124 is the number of MacBinary header bytes that the header's own CRC covers.
  for (size_t size : {1u, 124u, 1000u}) {
    const bytes data = pattern_bytes(size, 200 + (uint32_t)size);
    write_bytes(dir.file("h"), data);
    EXPECT_EQ(crc16_xmodem(data.data(), data.size()), python_crc_hqx_of_file(dir.file("h"))) << size;
  }
}
