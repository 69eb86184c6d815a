// File specifiers, file streams, wrapped data forks, kinds of data files,
// copying, exchanging, listing and the data search path.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <set>
#include <cstring>
#include <dirent.h>
#include <string>
#include <vector>

#include "AtomicFileWriter.h"
#include "FileHandler.h"
#include "crc.h"
#include "csalerts.h"
#include "file_faults.h"
#include "fork_fixtures.h"
#include "log_capture.h"
#include "wad_fixtures.h"

namespace {

std::string path_of(const FileSpecifier& f) { return f.get_path_string(); }

// Asks for the full length, not for what is left, so the stream must stand at position 0: from
// position 10 of 300 the read would come up short. An empty result stands for a failure as well as
// for an empty stream.
bytes read_stream_to_end(FileStream& stream) {
  int32 length = 0;
  if (!stream.get_length(length)) return bytes();
  bytes out(length);
  if (length > 0 && !stream.read(length, out.data())) return bytes();
  return out;
}

// Stores the low 16 bits of v, high byte first, and drops the rest. The buffer must already reach
// past at + 1, since nothing here grows it.
void put_be16(bytes& b, size_t at, uint32_t v) {
  b[at] = (uint8_t)(v >> 8);
  b[at + 1] = (uint8_t)v;
}

// Writes the upper half first: 0x00051600 becomes the bytes 00 05 16 00.
void put_be32(bytes& b, size_t at, uint32_t v) {
  put_be16(b, at, v >> 16);
  put_be16(b, at + 2, v & 0xFFFF);
}

// Changes one byte of a MacBinary header and, when asked, writes a header CRC
// that fits again, computed by Python's binascii.crc_hqx.
void patch_macbinary(const std::string& path, int offset, const bytes& replacement, bool fix_crc) {
  std::string hex;
  // Room for two hex digits and the terminating zero that snprintf adds.
  char pair[3];
  for (uint8_t b : replacement) {
    snprintf(pair, sizeof(pair), "%02x", b);
    hex += pair;
  }
  const char* program =
      "import binascii, struct, sys\n"
      "path, at, data, fix = sys.argv[1], int(sys.argv[2]), bytes.fromhex(sys.argv[3]), sys.argv[4] == '1'\n"
      "b = bytearray(open(path, 'rb').read())\n"
      "b[at:at + len(data)] = data\n"
      "if fix:\n"
      "    b[124:126] = struct.pack('>H', binascii.crc_hqx(bytes(b[0:124]), 0))\n"
      "open(path, 'wb').write(b)\n";
  ASSERT_EQ(run_python(program, {path, std::to_string(offset), hex, fix_crc ? "1" : "0"}), 0);
}

// The pending game error outlives a single test, so it is cleared on both sides: a test neither
// sees an error left by an earlier one nor hands its own on. GoogleTest builds a new fixture
// object for each test, so each has its own scratch folder.
class Files : public ::testing::Test {
protected:
  void SetUp() override { game_error_clear(); }
  void TearDown() override { game_error_clear(); }
  ScratchFolder dir;
};

} // namespace

// ---------------------------------------------------------------------------
// Path text

TEST(FilePaths, Canonicalize) {
  // Runs of slashes shrink to one and a trailing slash goes, except where the slash is the whole
  // path: "//" becomes "/", not the empty string. A leading "./" stays, so this is a cleanup of
  // the text and not a lookup in the file system.
  const struct {
    const char* given;
    const char* expected;
  } cases[] = {
      {"a//b///c/", "a/b/c"}, {"/", "/"}, {"", ""}, {"//", "/"}, {"a/", "a"},
      {"///x//", "/x"},       {"./data", "./data"}, {"a", "a"},
  };
  for (const auto& c : cases) {
    FileSpecifier f(c.given);
    EXPECT_EQ(path_of(f), c.expected) << c.given;
  }
}

TEST(FilePaths, AppendPart) {
  // One slash ends up between the two pieces, whether the base, the part or neither brings it. An
  // empty base counts like the root: "" plus "x" gives "/x", not the relative name "x".
  const struct {
    const char* base;
    const char* part;
    const char* expected;
  } cases[] = {
      {"", "x", "/x"},       {"dir/", "x", "dir/x"},   {"dir", "x", "dir/x"}, {"dir", "/x", "dir/x"},
      {"/", "x", "/x"},      {"dir", "x//y/", "dir/x/y"}, {"./data", "Themes/Default", "./data/Themes/Default"},
  };
  for (const auto& c : cases) {
    FileSpecifier f(c.base);
    f.append_part(c.part);
    EXPECT_EQ(path_of(f), c.expected) << c.base << " + " << c.part;
  }
}

TEST(FilePaths, SplitParentAndLeaf) {
  // A path without a slash comes back whole as the directory, with an empty leaf. The leaf name
  // query treats such a path differently: for "plain" it answers "plain", as the next test shows.
  // For "/name" the directory keeps its slash, since cutting it would leave an empty path.
  const struct {
    const char* path;
    const char* directory;
    const char* leaf;
  } cases[] = {
      {"name", "name", ""}, {"/name", "/", "name"}, {"a/b/c", "a/b", "c"}, {"./data/Map", "./data", "Map"},
  };
  for (const auto& c : cases) {
    FileSpecifier f(c.path);
    std::string directory, leaf;
    f.split_into_directory_and_leaf(directory, leaf);
    EXPECT_EQ(directory, c.directory) << c.path;
    EXPECT_EQ(leaf, c.leaf) << c.path;

    FileSpecifier parent;
    // Starts from another path, so a parent that was not written at all would be noticed.
    parent.set_path("unrelated");
    f.get_parent_directory(parent);
    EXPECT_EQ(path_of(parent), c.directory);
    EXPECT_EQ(parent.get_error(), 0);
  }
}

TEST(FilePaths, LeafNameIsCutToTheBuffer) {
  FileSpecifier f("./data/Saved Games/Save 3");
  char buffer[32];
  f.get_leaf_name(buffer, sizeof(buffer));
  EXPECT_STREQ(buffer, "Save 3");

  char small[5];
  // The filling makes a missing terminator visible. Five bytes hold four characters and the zero,
  // so "Save 3" is cut to "Save".
  memset(small, 'X', sizeof(small));
  f.get_leaf_name(small, sizeof(small));
  EXPECT_STREQ(small, "Save");

  // With one byte there is room for the terminator and nothing else; the X must be overwritten.
  char one[1] = {'X'};
  f.get_leaf_name(one, 1);
  EXPECT_EQ(one[0], '\0');

  FileSpecifier bare("plain");
  bare.get_leaf_name(buffer, sizeof(buffer));
  EXPECT_STREQ(buffer, "plain");
}

TEST_F(Files, AssignmentCopiesErrorButAssignPathKeepsOwn) {
  // The failed exists() is what puts ENOENT into this object. The copies below are told apart by
  // whether that number comes along with the path.
  FileSpecifier missing(dir.file("missing"));
  EXPECT_FALSE(missing.exists());
  ASSERT_EQ(missing.get_error(), ENOENT);

  FileSpecifier copy;
  copy = missing;
  EXPECT_EQ(copy.get_error(), ENOENT);
  EXPECT_EQ(path_of(copy), path_of(missing));

  // An object whose own error is 0 takes the path of one holding ENOENT. Its error must still be 0
  // afterwards, unlike after the assignment above or the copy construction below.
  FileSpecifier kept(dir.path());
  EXPECT_TRUE(kept.exists());
  kept.assign_path(missing);
  EXPECT_EQ(kept.get_error(), 0);
  EXPECT_EQ(path_of(kept), path_of(missing));

  FileSpecifier copied(missing);
  EXPECT_EQ(copied.get_error(), ENOENT);
}

// ---------------------------------------------------------------------------
// Streams

TEST_F(Files, ClosedStreamRefusesEverything) {
  FileStream s;
  // The 7 is a marker: queries that fail must leave the caller's variable untouched, and it is
  // checked after both of them. Closing a stream that was not opened counts as success.
  int32 value = 7;
  char byte = 0;
  EXPECT_FALSE(s.is_open());
  EXPECT_FALSE(s.get_position(value));
  EXPECT_FALSE(s.set_position(0));
  EXPECT_FALSE(s.get_length(value));
  EXPECT_FALSE(s.read(1, &byte));
  EXPECT_FALSE(s.write(1, &byte));
  EXPECT_EQ(value, 7);
  EXPECT_TRUE(s.close());
  EXPECT_EQ(s.release_rwops(), nullptr);
}

// A length past the 32-bit length word is refused, not cut: where long has
// 64 bits the check after ftell does it, where it has 32 bits (ARM) ftell
// itself fails.
TEST_F(Files, FileLongerThanTheLengthWordIsRefused) {
  const std::string path = dir.file("huge");
  write_bytes(path, bytes({1}));
  // Extending the file by truncate writes no data, so the 2147483663 bytes take up hardly any disk
  // space. The cast comes before the addition so that the sum is done in off_t, as INT32_MAX + 16
  // does not fit in an int.
  ASSERT_EQ(truncate(path.c_str(), off_t(INT32_MAX) + 16), 0) << "a sparse file of 2 GiB";
  FileSpecifier f(path);
  FileStream in;
  ASSERT_TRUE(f.open_file(in));
  int32 length = 7;
  EXPECT_FALSE(in.get_length(length));
  EXPECT_EQ(in.get_error(), EOVERFLOW);
  // The refused length must not reach the caller in a shortened form, so the marker value has to
  // survive.
  EXPECT_EQ(length, 7);
  char byte = 0;
  EXPECT_TRUE(in.read(1, &byte)) << "what lies within reach still reads";
  EXPECT_EQ(byte, 1);
}

TEST_F(Files, WriteReadSeekAndLength) {
  FileSpecifier f(dir.file("plain"));
  const bytes data = pattern_bytes(3000, 1);
  {
    FileStream out;
    ASSERT_TRUE(f.open_file(out, true));
    EXPECT_TRUE(out.is_open());
    EXPECT_TRUE(out.write((int32)data.size(), data.data()));
    EXPECT_TRUE(out.close());
    EXPECT_FALSE(out.is_open());
  }
  // The file is read back after the close, because small writes may sit in the stream's buffer
  // until then.
  EXPECT_EQ(read_bytes(dir.file("plain")), data);

  FileStream in;
  ASSERT_TRUE(f.open_file(in));
  EXPECT_FALSE(in.is_forked());
  int32 position = -1, length = 0;
  ASSERT_TRUE(in.get_position(position));
  EXPECT_EQ(position, 0);
  // Finding the length may move the stream to the end and back. Setting 1000 first makes a
  // forgotten return visible, both in the position and in the four bytes read after it.
  ASSERT_TRUE(in.set_position(1000));
  ASSERT_TRUE(in.get_length(length));
  EXPECT_EQ(length, 3000);
  ASSERT_TRUE(in.get_position(position));
  EXPECT_EQ(position, 1000) << "the length query goes back to where the stream was";
  uint8_t b[4];
  ASSERT_TRUE(in.read(4, b));
  EXPECT_TRUE(std::equal(b, b + 4, data.begin() + 1000));

  // A short read fails.
  ASSERT_TRUE(in.set_position(2998));
  uint8_t tail[4];
  // Two bytes are left after position 2998 of 3000 and four are asked for. The read fails as a
  // whole and does not report a part.
  EXPECT_FALSE(in.read(4, tail));
  EXPECT_FALSE(in.set_position(-1));
  EXPECT_TRUE(in.close());
}

TEST_F(Files, WritingTruncatesAnOldFile) {
  write_bytes(dir.file("old"), pattern_bytes(500, 2));
  FileSpecifier f(dir.file("old"));
  FileStream out;
  // Opening for writing has to empty the file: three bytes written over 500 must leave a file of
  // three, not the old tail behind them.
  ASSERT_TRUE(f.open_file(out, true));
  EXPECT_TRUE(out.write(3, "abc"));
  EXPECT_TRUE(out.close());
  EXPECT_EQ(read_bytes(dir.file("old")), bytes({'a', 'b', 'c'}));
}

TEST_F(Files, FailedOpenRecordsErrorAndPendingGameError) {
  // A directory is tried both ways because the two differ on Linux: the system refuses to open one
  // for writing, but lets it be opened for reading, so there EISDIR has to come from more than a
  // plain open.
  const struct {
    std::string path;
    bool writable;
    int error;
  } cases[] = {
      {dir.file("missing"), false, ENOENT},
      {dir.file("no/such/dir/file"), true, ENOENT},
      {dir.path(), false, EISDIR},
      {dir.path(), true, EISDIR},
  };
  for (const auto& c : cases) {
    // Without this, the pending error of the case before could pass for this one's.
    game_error_clear();
    FileSpecifier f(c.path);
    FileStream s;
    EXPECT_FALSE(f.open_file(s, c.writable)) << c.path;
    EXPECT_FALSE(s.is_open());
    EXPECT_EQ(f.get_error(), c.error);
    // The type starts at a value that is not systemError's, so the query has to write it for the
    // check below to mean something.
    int16 type = -1;
    EXPECT_EQ(game_error_get(&type), c.error);
    EXPECT_EQ(type, systemError);
  }
  FileSpecifier directory(dir.path());
  FileStream s;
  EXPECT_FALSE(directory.open_file_for_update(s));
  EXPECT_EQ(directory.get_error(), EISDIR);
}

TEST_F(Files, OpeningAgainClosesTheOldHandle) {
  write_bytes(dir.file("one"), bytes({1}));
  write_bytes(dir.file("two"), bytes({2, 2}));
  FileStream s;
  FileSpecifier one(dir.file("one")), two(dir.file("two"));
  ASSERT_TRUE(one.open_file(s));
  // The stream still holds the first file here. A length of 2 shows that it now reads the second;
  // 1 would mean the old handle was kept.
  ASSERT_TRUE(two.open_file(s));
  int32 length = 0;
  ASSERT_TRUE(s.get_length(length));
  EXPECT_EQ(length, 2);
}

// A full device takes buffered writes and fails at the flush: the failure
// must reach the caller through close, with its error number.
TEST_F(Files, WriteFailureAtFlushIsReportedByClose) {
  // On Linux, writing to /dev/full fails with ENOSPC, which gives a full disk without filling one.
  FileSpecifier full("/dev/full");
  FileStream s;
  ASSERT_TRUE(full.open_file(s, true));
  EXPECT_TRUE(s.write(10, "0123456789")) << "small writes are buffered";
  EXPECT_FALSE(s.close());
  EXPECT_EQ(s.get_error(), ENOSPC);
  // A close that fails still gives up the handle, so the stream must not count as open afterwards.
  EXPECT_FALSE(s.is_open());
}

TEST_F(Files, FirstWriteErrorSurvivesLaterSuccess) {
  FileSpecifier full("/dev/full");
  FileStream s;
  ASSERT_TRUE(full.open_file(s, true));
  // 64 KiB is more than the stream buffers, so the failure shows in the write call itself, not at
  // the flush as with the ten bytes above.
  const bytes big(64 * 1024, 0x55);
  EXPECT_FALSE(s.write((int32)big.size(), big.data()));
  EXPECT_EQ(s.get_error(), ENOSPC);
  int32 position;
  EXPECT_TRUE(s.get_position(position));
  EXPECT_TRUE(s.set_position(0));
  EXPECT_EQ(s.get_error(), ENOSPC) << "a later success must not hide the failed write";
  EXPECT_FALSE(s.close()) << "close reports the failed write";
  EXPECT_EQ(s.get_error(), ENOSPC);
  s.clear_error();
  EXPECT_EQ(s.get_error(), 0);
}

// Two failures of different kinds: the first one's number is the one kept.
TEST_F(Files, FirstErrorIsKeptOverALaterOne) {
  FileSpecifier full("/dev/full");
  FileStream s;
  ASSERT_TRUE(full.open_file(s, true));
  const bytes big(64 * 1024, 0x55);
  EXPECT_FALSE(s.write((int32)big.size(), big.data()));
  ASSERT_EQ(s.get_error(), ENOSPC);
  // Both calls are refused for their negative argument, with EINVAL, whatever the device does.
  // That makes a later error that can be told from the ENOSPC already kept.
  EXPECT_FALSE(s.set_position(-1));
  EXPECT_FALSE(s.write(-1, big.data()));
  EXPECT_EQ(s.get_error(), ENOSPC) << "a later failure (EINVAL) must not replace the first";
  s.clear_error();
  EXPECT_FALSE(s.set_position(-1));
  EXPECT_EQ(s.get_error(), EINVAL) << "once cleared, the next failure is kept";
  // Clearing the error forgets the number but does not make the lost output good, so the close
  // still reports failure.
  EXPECT_FALSE(s.close());
}

// A failed seek on a stream being written loses the bytes it should have
// flushed: the close must say so, even when no write call failed.
TEST_F(Files, FailedSeekAfterBufferedWritesFailsTheClose) {
  FileSpecifier full("/dev/full");
  FileStream s;
  ASSERT_TRUE(full.open_file(s, true));
  EXPECT_TRUE(s.write(10, "0123456789"));
  EXPECT_FALSE(s.set_position(0)) << "the seek flushes onto the full device";
  // With the number wiped, the close below cannot get its answer from the kept error; it has to
  // know by other means that output was lost.
  s.clear_error();
  EXPECT_FALSE(s.close());
}

// Reading and writing one file in place, as storing a wad's checksum does.
TEST_F(Files, UpdateOpensAnExistingFileForReadingAndWriting) {
  const bytes data = pattern_bytes(3000, 21);
  write_bytes(dir.file("u"), data);
  FileSpecifier f(dir.file("u"));
  FileStream s;
  ASSERT_TRUE(f.open_file_for_update(s));
  uint8_t head[4];
  // The position moves through the three calls without a seek in between: bytes 0 to 3 are read, 4
  // and 5 overwritten, 6 and 7 read. C's stdio demands a seek or flush when an update stream
  // changes between reading and writing, and as the test makes none, the stream has to see to it.
  ASSERT_TRUE(s.read(4, head));
  EXPECT_TRUE(std::equal(head, head + 4, data.begin()));
  ASSERT_TRUE(s.write(2, "XY")) << "a write straight after a read";
  uint8_t next[2];
  ASSERT_TRUE(s.read(2, next)) << "and a read straight after a write";
  EXPECT_TRUE(std::equal(next, next + 2, data.begin() + 6));
  // Twenty bytes from 2990 replace the last ten and add ten more, which makes 3010. Opening for
  // update therefore keeps old contents and still lets the file grow.
  ASSERT_TRUE(s.set_position(2990));
  ASSERT_TRUE(s.write(20, "0123456789abcdefghij"));
  int32 length = 0;
  ASSERT_TRUE(s.get_length(length));
  EXPECT_EQ(length, 3010);
  EXPECT_TRUE(s.close());

  // The expected file is the old data with bytes 4 and 5 replaced, cut at 2990 and followed by the
  // twenty written bytes.
  bytes expected = data;
  expected[4] = 'X';
  expected[5] = 'Y';
  expected.resize(2990);
  const char* tail = "0123456789abcdefghij";
  expected.insert(expected.end(), tail, tail + 20);
  EXPECT_EQ(read_bytes(dir.file("u")), expected);

  // A wrapped file is updated as the bytes it is, not as its data fork.
  const std::string wrapped = write_macbinary_with_tobin(dir, "w", pattern_bytes(300, 22), bytes());
  ASSERT_FALSE(wrapped.empty());
  FileSpecifier w(wrapped);
  // The same file opened with open_file would count as forked, and its positions would start at
  // the data fork. An update has to work on true file offsets, header included.
  ASSERT_TRUE(w.open_file_for_update(s));
  EXPECT_FALSE(s.is_forked());
  EXPECT_TRUE(s.close());

  // Update never creates a file.
  game_error_clear();
  FileSpecifier missing(dir.file("missing"));
  EXPECT_FALSE(missing.open_file_for_update(s));
  EXPECT_EQ(missing.get_error(), ENOENT);
  EXPECT_EQ(game_error_get(), ENOENT);
  EXPECT_FALSE(path_exists(dir.file("missing")));
}

// An update stream on a full device: the flush at the close fails and says so.
TEST_F(Files, UpdateStreamChecksItsFlush) {
  FileSpecifier full("/dev/full");
  FileStream s;
  ASSERT_TRUE(full.open_file_for_update(s));
  EXPECT_TRUE(s.write(10, "0123456789"));
  EXPECT_FALSE(s.close());
  EXPECT_EQ(s.get_error(), ENOSPC);
}

TEST_F(Files, ReleasedHandleBelongsToTheCaller) {
  write_bytes(dir.file("r"), bytes({0x12, 0x34, 0x56, 0x78}));
  FileSpecifier f(dir.file("r"));
  FileStream s;
  ASSERT_TRUE(f.open_file(s));
  // After the release the stream is closed and no longer owns the handle, so the caller has to
  // close it.
  SDL_RWops* rw = s.release_rwops();
  ASSERT_NE(rw, nullptr);
  EXPECT_FALSE(s.is_open());
  // The four bytes read high byte first give the number as written, which shows the handle was
  // passed on standing at the start of the file.
  EXPECT_EQ(SDL_ReadBE32(rw), 0x12345678u);
  // Closing it through SDL closes the file as well (the leak checker sees
  // a file left open).
  SDL_RWclose(rw);
}

// ---------------------------------------------------------------------------
// Wrapped data forks

TEST_F(Files, AppleSingleDataForkReadsAsTheWholeFile) {
  const bytes data = pattern_bytes(300, 3);
  const bytes resource = pattern_bytes(40, 4);
  // An entry is given as id, offset, length and contents; id 1 is the data fork and id 2 the
  // resource fork. The resource fork comes first in the list and in the file, so taking the first
  // entry, or the bytes right after the header, would give the wrong data.
  write_applesingle_with_python(dir.file("single"), {{2, 100, 40, resource}, {1, 200, 300, data}});
  FileSpecifier f(dir.file("single"));
  FileStream s;
  ASSERT_TRUE(f.open_file(s));
  EXPECT_TRUE(s.is_forked());
  EXPECT_EQ(s.get_fork_offset(), 200);
  int32 position = -1;
  ASSERT_TRUE(s.get_position(position));
  EXPECT_EQ(position, 0);
  EXPECT_EQ(read_stream_to_end(s), data);
  // The stream counts positions from the start of the fork: after 300 bytes it says 300, though
  // the file itself stands at byte 500.
  ASSERT_TRUE(s.get_position(position));
  EXPECT_EQ(position, 300);
  ASSERT_TRUE(s.set_position(10));
  // The raw handle knows nothing of the fork, so stream position 10 is file byte 200 + 10.
  EXPECT_EQ(SDL_RWtell(s.get_rwops()), 210);
}

TEST_F(Files, AppleSingleThatIsNoUsableWrapperOpensPlain) {
  const bytes data = pattern_bytes(64, 5);
  // Each case spoils one condition for a usable wrapper. The 64 bytes at offset 50 end at 114, so
  // a fork of 65 would reach one byte too far. 0xFFFFFFF0 + 0x20 comes to 0x10 when cut to 32
  // bits, a sum that would look well inside the file, so the bounds check has to hold without
  // wrapping.
  struct {
    const char* what;
    std::vector<applesingle_entry> entries;
    uint32_t magic;
    uint32_t version;
  } cases[] = {
      {"only a resource fork", {{2, 50, 64, data}}, 0x00051600, 0x00020000},
      {"AppleDouble", {{1, 50, 64, data}}, 0x00051607, 0x00020000},
      {"other version", {{1, 50, 64, data}}, 0x00051600, 0x00010000},
      {"fork past the end", {{1, 50, 65, data}}, 0x00051600, 0x00020000},
      {"offset wraps in 32 bits", {{1, 0xFFFFFFF0u, 0x20, bytes()}}, 0x00051600, 0x00020000},
  };
  for (auto& c : cases) {
    write_applesingle_with_python(dir.file("a"), c.entries, c.magic, c.version);
    // The raw bytes, header included, are what a plain open must deliver.
    const bytes whole = read_bytes(dir.file("a"));
    FileSpecifier f(dir.file("a"));
    FileStream s;
    ASSERT_TRUE(f.open_file(s)) << c.what;
    EXPECT_FALSE(s.is_forked()) << c.what;
    // Looking for a wrapper reads from the file, so after finding none the stream has to be set
    // back to the start.
    int32 position = -1;
    ASSERT_TRUE(s.get_position(position));
    EXPECT_EQ(position, 0) << c.what;
    EXPECT_EQ(read_stream_to_end(s), whole) << c.what;
  }
}

TEST_F(Files, AppleSingleWithTooManyEntriesForTheFileOpensPlain) {
  // This is a bare header: magic, version, 16 bytes of filler and the entry count at 24, with
  // nothing behind it. A count of 65535 at 12 bytes an entry would need 786420 more bytes, so the
  // count must not be believed before it is held against the file size.
  bytes header(26, 0);
  put_be32(header, 0, 0x00051600);
  put_be32(header, 4, 0x00020000);
  put_be16(header, 24, 0xFFFF);
  write_bytes(dir.file("a"), header);
  FileSpecifier f(dir.file("a"));
  FileStream s;
  ASSERT_TRUE(f.open_file(s));
  EXPECT_FALSE(s.is_forked());
  int32 length = 0;
  ASSERT_TRUE(s.get_length(length));
  EXPECT_EQ(length, 26);
}

TEST_F(Files, MacBinaryFromTobinReadsItsDataFork) {
  const bytes data = pattern_bytes(300, 6);
  const bytes resource = pattern_bytes(70, 7);
  const std::string path = write_macbinary_with_tobin(dir, "wrapped", data, resource);
  ASSERT_FALSE(path.empty()) << "tobin (Debian package fondu) must be installed";
  const bytes whole = read_bytes(path);
  ASSERT_GE(whole.size(), 128u);
  // Bytes 122 and 123 are the writer and reader versions. Checking them here makes sure the tool
  // wrote the kind of header whose damaged forms the next test tries.
  EXPECT_EQ(whole[122], 130);
  EXPECT_EQ(whole[123], 129);

  FileSpecifier f(path);
  FileStream s;
  ASSERT_TRUE(f.open_file(s));
  EXPECT_TRUE(s.is_forked());
  int32 length = 0;
  ASSERT_TRUE(s.get_length(length));
  EXPECT_EQ(length, 300);
  EXPECT_EQ(SDL_RWtell(s.get_rwops()), 128) << "position 0 is file byte 128";
  EXPECT_EQ(read_stream_to_end(s), data);

  int32 data_length = 0, resource_length = 0;
  // The handle stands at the end of the data fork after the read above, so the search has to go to
  // the header by itself.
  ASSERT_TRUE(find_macbinary_forks(s.get_rwops(), data_length, resource_length));
  EXPECT_EQ(data_length, 300);
  EXPECT_EQ(resource_length, 70);
  // The resource fork begins at 128 + 300 rounded up to 128: byte 512.
  EXPECT_TRUE(std::equal(resource.begin(), resource.end(), whole.begin() + 512));
}

TEST_F(Files, DamagedMacBinaryHeaderOpensPlain) {
  const bytes data = pattern_bytes(300, 8);
  // The cases marked true get a fitting CRC again, so that the altered field itself must cause the
  // refusal and not the checksum. The first case does the reverse: it spoils the CRC and nothing
  // else. The data length becomes 0x1000, 4096 bytes where the fork has 300. The resource length
  // becomes the largest signed 32-bit number, to which the fork's start cannot be added without
  // overflow.
  const struct {
    const char* what;
    int offset;
    bytes replacement;
    bool fix_crc;
  } cases[] = {
      {"header CRC does not match", 124, {0x00, 0x00}, false},
      {"writer version 128", 122, {128}, true},
      {"reader version 128", 123, {128}, true},
      {"old version byte 1", 0, {1}, true},
      {"name longer than 63", 1, {64}, true},
      {"zero fill not zero", 74, {1}, true},
      {"data fork longer than the file", 83, {0x00, 0x00, 0x10, 0x00}, true},
      {"resource fork longer than the file", 87, {0x7F, 0xFF, 0xFF, 0xFF}, true},
  };
  for (const auto& c : cases) {
    // The file is wrapped anew for each case, so the damage of one does not carry over into the
    // next.
    const std::string path = write_macbinary_with_tobin(dir, "w", data, pattern_bytes(20, 9));
    ASSERT_FALSE(path.empty());
    patch_macbinary(path, c.offset, c.replacement, c.fix_crc);
    const bytes whole = read_bytes(path);
    FileSpecifier f(path);
    FileStream s;
    ASSERT_TRUE(f.open_file(s)) << c.what;
    EXPECT_FALSE(s.is_forked()) << c.what;
    EXPECT_EQ(read_stream_to_end(s), whole) << c.what;
  }
}

TEST_F(Files, ShortFileIsNoMacBinary) {
  // One byte short of the 128 that a MacBinary header takes.
  write_bytes(dir.file("short"), bytes(127, 0));
  FileSpecifier f(dir.file("short"));
  FileStream s;
  ASSERT_TRUE(f.open_file(s));
  int32 data_length, resource_length;
  EXPECT_FALSE(find_macbinary_forks(s.get_rwops(), data_length, resource_length));
  EXPECT_FALSE(s.is_forked());
}

// ---------------------------------------------------------------------------
// Kinds of data files

namespace {

// Builds the few fields the tests on file kinds vary: two versions at 0 and 2, the directory
// offset at 72 and the first tag at 128, with zeros elsewhere. The loop stops at the end of the
// buffer, so a size of 131 leaves three letters of the tag. A directory of -5 is stored as
// 0xFFFFFFFB.
bytes wad_like(uint16_t version, uint16_t data_version, int32_t directory, const char* tag, size_t size = 256) {
  bytes b(size, 0);
  put_be16(b, 0, version);
  put_be16(b, 2, data_version);
  put_be32(b, 72, (uint32_t)directory);
  for (size_t i = 0; i < 4 && 128 + i < size; i++) b[128 + i] = (uint8_t)tag[i];
  return b;
}

// Lays out 32 records of 32 bytes, 1024 in all, and as much again behind them for data. A record
// has two pairs of offset and length, at 4 and 8 and at 12 and 16; an offset of all ones marks the
// pair as absent.
bytes shapes_like() {
  bytes b(2048, 0);
  for (int i = 0; i < 32; i++) {
    put_be32(b, i * 32 + 4, 0xFFFFFFFF);
    put_be32(b, i * 32 + 12, 0xFFFFFFFF);
  }
  return b;
}

} // namespace

TEST_F(Files, FileKindFromContent) {
  bytes sounds1 = {0, 0, 0, 1, 's', 'n', 'd', '2', 9, 9};
  bytes sounds0 = {0, 0, 0, 0, 's', 'n', 'd', '2'};
  bytes sounds2 = {0, 0, 0, 2, 's', 'n', 'd', '2'};
  bytes shapes_used = shapes_like();
  put_be32(shapes_used, 4, 1024);
  put_be32(shapes_used, 8, 1024); // ends exactly at the end
  bytes shapes_past = shapes_like();
  // The second pair of the record is used here, so that checking the first alone would not do:
  // 1024 + 1025 is 2049, one past the 2048 bytes of the file.
  put_be32(shapes_past, 12, 1024);
  put_be32(shapes_past, 16, 1025);
  bytes shapes_first_word = shapes_like();
  // The sixth record is altered, at byte 160, so a look at the first one alone would miss it.
  put_be32(shapes_first_word, 5 * 32, 1);
  bytes shapes_wrap = shapes_like();
  put_be32(shapes_wrap, 4, 10);
  // In signed arithmetic the sum would come out as -2147483639, which is less than the file size
  // and would pass a careless check.
  put_be32(shapes_wrap, 8, 0x7FFFFFFF); // 10 + length wraps in 32 bits
  bytes shapes_short = shapes_like();
  // One byte less than the 32 records need.
  shapes_short.resize(1023);

  // The wad cases mark the limits: versions 0, 1, 2 and 4 pass and 3 does not, and data version 2
  // passes where 3 fails. A directory offset equal to the file size of 256 is refused, while a
  // negative one is accepted. In the cut-off case the offset of 100 lies inside the file, so it is
  // the incomplete tag that decides.
  const struct {
    const char* what;
    bytes content;
    file_type_code kind;
  } cases[] = {
      {"three bytes", {1, 2, 3}, _file_type_none},
      {"empty", {}, _file_type_none},
      {"sounds, version 1", sounds1, _file_type_sounds},
      {"sounds, version 0", sounds0, _file_type_sounds},
      {"sounds, version 2", sounds2, _file_type_none},
      {"map PNTS", wad_like(2, 1, 200, "PNTS"), _file_type_map},
      {"map LINS", wad_like(0, 0, 200, "LINS"), _file_type_map},
      {"map SIDS", wad_like(4, 2, 200, "SIDS"), _file_type_map},
      {"physics", wad_like(1, 0, 200, "MNpx"), _file_type_physics},
      {"wad version 3", wad_like(3, 1, 200, "PNTS"), _file_type_none},
      {"data version 3", wad_like(2, 3, 200, "PNTS"), _file_type_none},
      {"directory at the end", wad_like(2, 1, 256, "PNTS"), _file_type_none},
      {"negative directory", wad_like(2, 1, -5, "PNTS"), _file_type_map},
      {"other first tag", wad_like(2, 1, 200, "plat"), _file_type_none},
      {"tag cut off", wad_like(2, 1, 100, "PNTS", 131), _file_type_none},
      {"shapes, all absent", shapes_like(), _file_type_shapes},
      {"shapes, one used", shapes_used, _file_type_shapes},
      {"shapes, one past the end", shapes_past, _file_type_none},
      {"shapes, first word 1", shapes_first_word, _file_type_none},
      {"shapes, sum wraps", shapes_wrap, _file_type_none},
      {"shapes, short", shapes_short, _file_type_none},
  };
  for (const auto& c : cases) {
    write_bytes(dir.file("kind"), c.content);
    FileSpecifier f(dir.file("kind"));
    EXPECT_EQ(f.get_file_type(), c.kind) << c.what;
  }
}

TEST_F(Files, FileKindOfWrappedFileComesFromItsDataFork) {
  // In the wrapped file these bytes come after a 128-byte header, so a check that read the raw
  // start of the file would not find the sound tag.
  const bytes sounds = {0, 0, 0, 1, 's', 'n', 'd', '2', 0, 0, 0, 0};
  const std::string path = write_macbinary_with_tobin(dir, "snd", sounds, bytes());
  ASSERT_FALSE(path.empty());
  FileSpecifier f(path);
  EXPECT_EQ(f.get_file_type(), _file_type_sounds);
}

TEST_F(Files, FileKindOfMissingFileIsNoneAndLeavesThePendingError) {
  FileSpecifier f(dir.file("missing"));
  // A missing file and an unknown kind give the same answer; the pending error is what tells them
  // apart.
  EXPECT_EQ(f.get_file_type(), _file_type_none);
  EXPECT_EQ(game_error_get(), ENOENT);
}

// ---------------------------------------------------------------------------
// File system operations

TEST_F(Files, ExistsCreateDirectoryRemove) {
  FileSpecifier sub(dir.file("sub"));
  EXPECT_FALSE(sub.exists());
  EXPECT_EQ(sub.get_error(), ENOENT);
  EXPECT_TRUE(sub.create_directory());
  // The ENOENT from the lookup above must be gone: a successful call sets the object's error back
  // to 0.
  EXPECT_EQ(sub.get_error(), 0);
  EXPECT_TRUE(sub.exists()) << "a readable directory exists";
  EXPECT_FALSE(sub.create_directory());
  EXPECT_EQ(sub.get_error(), EEXIST);

  FileSpecifier inner(dir.file("sub/file"));
  write_bytes(dir.file("sub/file"), bytes({1}));
  // The same remove serves files and directories, but it does not empty a directory first. The
  // entry inside has to go before the second try succeeds.
  EXPECT_FALSE(sub.remove()) << "a directory with entries stays";
  EXPECT_EQ(sub.get_error(), ENOTEMPTY);
  EXPECT_TRUE(inner.remove());
  EXPECT_FALSE(path_exists(dir.file("sub/file")));
  EXPECT_TRUE(sub.remove());
  EXPECT_FALSE(path_exists(dir.file("sub")));
  EXPECT_FALSE(sub.remove());
  EXPECT_EQ(sub.get_error(), ENOENT);

  // Creation makes the last part of the path alone; the missing parent "x" is not made along the
  // way.
  FileSpecifier deep(dir.file("x/y"));
  EXPECT_FALSE(deep.create_directory());
  EXPECT_EQ(deep.get_error(), ENOENT);
}

TEST_F(Files, CreateRemovesAnOldFileAndAlwaysSucceeds) {
  write_bytes(dir.file("old"), bytes({1, 2}));
  FileSpecifier old(dir.file("old"));
  // The call clears the way for a new file but makes none: the name is free afterwards. The second
  // call finds nothing to remove, and that is no error either, so the object's error stays 0.
  EXPECT_TRUE(old.create(_file_type_saved_game));
  EXPECT_FALSE(path_exists(dir.file("old")));
  EXPECT_TRUE(old.create(_file_type_saved_game));
  EXPECT_EQ(old.get_error(), 0);
}

TEST_F(Files, ModificationDateAndFreeSpace) {
  write_bytes(dir.file("dated"), bytes({1}));
  struct utimbuf times = {1234567890, 1234567890};
  ASSERT_EQ(utime(dir.file("dated").c_str(), &times), 0);
  FileSpecifier dated(dir.file("dated"));
  EXPECT_EQ(dated.get_modification_date(), 1234567890);
  EXPECT_EQ(dated.get_error(), 0);

  FileSpecifier missing(dir.file("missing"));
  // The 0 could also be a true date, so a caller has to look at the error to know that the file is
  // missing.
  EXPECT_EQ(missing.get_modification_date(), 0);
  EXPECT_EQ(missing.get_error(), ENOENT);

  uint32 free_bytes = 0;
  // The answer does not depend on the file being there: it is asked of a missing one and still
  // gives 16777216, which is 16 times 1024 times 1024.
  EXPECT_TRUE(missing.get_free_space(free_bytes));
  EXPECT_EQ(free_bytes, 16777216u);
}

// ---------------------------------------------------------------------------
// Copying and exchanging

TEST_F(Files, CopyMovesEveryByteInBlocks) {
  // The sizes cover an empty file, a single byte, exactly 1024, one more, and 2500, which is twice
  // 1024 and 452 over. That tries the loop with no block, a full last block and partial ones.
  for (size_t size : {0u, 1u, 1024u, 1025u, 2500u}) {
    const bytes data = pattern_bytes(size, 10 + (uint32_t)size);
    write_bytes(dir.file("source"), data);
    // The old target is longer than all the sources, so a copy written over it without replacing
    // it would leave a tail.
    write_bytes(dir.file("target"), pattern_bytes(5000, 11));
    FileSpecifier source(dir.file("source")), target(dir.file("target"));
    EXPECT_TRUE(target.copy_contents_from(source)) << size;
    EXPECT_EQ(target.get_error(), 0);
    EXPECT_TRUE(path_exists(dir.file("target")));
    EXPECT_EQ(read_bytes(dir.file("target")), data) << size;
  }
  EXPECT_EQ(wadfx::file_names(dir.path()), std::vector<std::string>({"source", "target"})) << "no temporary left";
}

TEST_F(Files, CopyOfWrappedSourceTakesItsDataFork) {
  const bytes data = pattern_bytes(777, 12);
  const std::string path = write_macbinary_with_tobin(dir, "w", data, pattern_bytes(50, 13));
  ASSERT_FALSE(path.empty());
  FileSpecifier source(path), target(dir.file("copy"));
  // The copy comes out without a wrapper: header and resource fork are left behind.
  EXPECT_TRUE(target.copy_contents_from(source));
  EXPECT_EQ(read_bytes(dir.file("copy")), data);
}

// A source that cannot be read must not cost the user the file already there.
TEST_F(Files, CopyFromMissingSourceKeepsTheDestination) {
  const bytes kept = pattern_bytes(100, 14);
  write_bytes(dir.file("target"), kept);
  FileSpecifier source(dir.file("missing")), target(dir.file("target"));
  EXPECT_FALSE(target.copy_contents_from(source));
  // The error of the source is reported by the object being copied to, which is the one the caller
  // asked.
  EXPECT_EQ(target.get_error(), ENOENT);
  EXPECT_EQ(read_bytes(dir.file("target")), kept);
  EXPECT_EQ(wadfx::file_names(dir.path()), std::vector<std::string>({"target"}));
}

TEST_F(Files, CopyIntoMissingDirectoryFails) {
  write_bytes(dir.file("source"), bytes({1, 2, 3}));
  // Here the source is fine and it is the target's folder that is missing; the folder must not be
  // created to make the copy succeed.
  FileSpecifier source(dir.file("source")), target(dir.file("none/target"));
  EXPECT_FALSE(target.copy_contents_from(source));
  EXPECT_EQ(target.get_error(), ENOENT);
  EXPECT_EQ(wadfx::file_names(dir.path()), std::vector<std::string>({"source"}));
}

TEST_F(Files, CopyOntoADirectoryFailsAndLeavesIt) {
  write_bytes(dir.file("source"), bytes({1, 2, 3}));
  ASSERT_EQ(mkdir(dir.file("target").c_str(), 0777), 0);
  write_bytes(dir.file("target/inside"), bytes({9}));
  FileSpecifier source(dir.file("source")), target(dir.file("target"));
  EXPECT_FALSE(target.copy_contents_from(source));
  // The number itself is left open, as the failure may come from different steps. What counts is
  // that the directory and its contents survive and no temporary stays behind.
  EXPECT_NE(target.get_error(), 0);
  EXPECT_EQ(read_bytes(dir.file("target/inside")), bytes({9}));
  EXPECT_EQ(wadfx::file_names(dir.path()), std::vector<std::string>({"source", "target"}));
}

TEST_F(Files, SwapExchangesTwoFiles) {
  write_bytes(dir.file("a"), bytes({'a'}));
  write_bytes(dir.file("b"), bytes({'b', 'b'}));
  FileSpecifier a(dir.file("a")), b(dir.file("b"));
  // The contents change places while both objects keep their paths, so "a" then names what "b"
  // held. The different lengths show that whole files moved.
  EXPECT_TRUE(a.swap_with(b));
  EXPECT_EQ(read_bytes(dir.file("a")), bytes({'b', 'b'}));
  EXPECT_EQ(read_bytes(dir.file("b")), bytes({'a'}));
  EXPECT_EQ(wadfx::file_names(dir.path()), std::vector<std::string>({"a", "b"}));
}

// The temporary is a name of its own: files already there under the names a
// temporary might take are left alone.
TEST_F(Files, SwapLeavesFilesNamedLikeItsTemporary) {
  write_bytes(dir.file("a"), bytes({'a'}));
  write_bytes(dir.file("b"), bytes({'b'}));
  write_bytes(dir.file("exchange_tmp_file"), bytes({'u', 's', 'e', 'r'}));
  // Takes the first candidate for the temporary's name, so the exchange has to move on to another
  // one and may not overwrite this file.
  const std::string taken = temporary_path_for(dir.file("a"), 0);
  write_bytes(taken, bytes({'u', '0'}));
  FileSpecifier a(dir.file("a")), b(dir.file("b"));
  EXPECT_TRUE(a.swap_with(b));
  EXPECT_EQ(read_bytes(dir.file("a")), bytes({'b'}));
  EXPECT_EQ(read_bytes(dir.file("b")), bytes({'a'}));
  EXPECT_EQ(read_bytes(dir.file("exchange_tmp_file")), bytes({'u', 's', 'e', 'r'}));
  EXPECT_EQ(read_bytes(taken), bytes({'u', '0'}));
  EXPECT_EQ(wadfx::file_names(dir.path()).size(), 4u);
}

// Each rename of an exchange failing in turn: what was moved is put back;
// when putting back fails too, nothing is removed and the log says where
// each file went. The renames are: 1 this to the temporary, 2 the other to
// this, 3 the temporary to the other, then the undoing ones.
TEST_F(Files, SwapPutsBackWhatMovedWhenARenameFails) {
  // Cuts off the folder and the slash after it, so the name can be compared with the names in a
  // listing.
  const std::string temporary_leaf = temporary_path_for(dir.file("a"), 0).substr(dir.path().size() + 1);
  // The count of renames shows how far an exchange got. With rename 3 failing, 4 gives the other
  // file its name back and 5 does the same for this one, five in all. With 2 and 3 failing, the
  // third rename is already the undoing one, so A stays under the temporary name. With 3 and 4
  // failing it stops at four: "a" holds B, and A is left in the temporary.
  const struct {
    const char* what;
    std::set<int> failing;
    size_t renames;
    std::map<std::string, std::string> after; // leaf -> contents
    const char* logged;                       // empty: nothing
  } cases[] = {
      {"this cannot move", {1}, 1, {{"a", "A"}, {"b", "B"}}, ""},
      {"the other cannot move", {2}, 3, {{"a", "A"}, {"b", "B"}}, ""},
      {"this cannot take the other's name", {3}, 5, {{"a", "A"}, {"b", "B"}}, ""},
      {"this cannot come back", {2, 3}, 3, {{temporary_leaf, "A"}, {"b", "B"}}, "a is now"},
      {"the other cannot go back", {3, 4}, 4, {{"a", "B"}, {temporary_leaf, "A"}}, "b is now"},
      {"this cannot come back at the end", {3, 5}, 5, {{"b", "B"}, {temporary_leaf, "A"}}, "a is now"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Cases that cannot be undone leave a file under the temporary name; it has to go, or the next
    // case would find that name taken and its expected listing would not fit.
    for (const std::string& name : wadfx::file_names(dir.path())) unlink(dir.file(name).c_str());
    write_bytes(dir.file("a"), bytes({'A'}));
    write_bytes(dir.file("b"), bytes({'B'}));
    FileSpecifier a(dir.file("a")), b(dir.file("b"));
    LogCapture log;
    {
      // The faults live in a block of their own, so they are gone before the folder is examined.
      // EXDEV is a number the test picks, so finding it in the object's error shows that the
      // rename's own error was passed on.
      RenameFaults faults(c.failing, EXDEV);
      EXPECT_FALSE(a.swap_with(b));
      EXPECT_EQ(faults.calls().size(), c.renames);
    }
    EXPECT_EQ(a.get_error(), EXDEV);
    std::map<std::string, std::string> after;
    for (const std::string& name : wadfx::file_names(dir.path())) {
      const bytes contents = read_bytes(dir.file(name));
      after[name] = std::string(contents.begin(), contents.end());
    }
    EXPECT_EQ(after, c.after);
    const std::string text = log.body();
    // An empty string begins with its terminator, so this is false for cases where the log has to
    // stay silent.
    if (*c.logged) {
      EXPECT_NE(text.find("exchanging files failed and could not be undone"), std::string::npos) << text;
      EXPECT_NE(text.find(c.logged), std::string::npos) << text;
    } else {
      EXPECT_EQ(text.find("exchanging files failed"), std::string::npos) << text;
    }
  }
}

TEST_F(Files, SwapOfMissingFileRenamesNothing) {
  write_bytes(dir.file("b"), bytes({'b'}));
  FileSpecifier a(dir.file("a")), b(dir.file("b"));
  // The missing file is this one, and the check on "b" shows that the other was not moved first.
  EXPECT_FALSE(a.swap_with(b));
  EXPECT_EQ(a.get_error(), ENOENT);
  EXPECT_EQ(wadfx::file_names(dir.path()), std::vector<std::string>({"b"}));
  EXPECT_EQ(read_bytes(dir.file("b")), bytes({'b'}));
}

TEST_F(Files, SwapWithMissingOtherFailsAndLeavesThisFile) {
  // No exchange can happen: this file must not quietly take the other's name.
  write_bytes(dir.file("fresh"), bytes({'f'}));
  FileSpecifier fresh(dir.file("fresh")), saved(dir.file("saved"));
  EXPECT_FALSE(fresh.swap_with(saved));
  // The object that was asked to swap carries the error, although it is the other file that is
  // missing.
  EXPECT_EQ(fresh.get_error(), ENOENT);
  EXPECT_EQ(wadfx::file_names(dir.path()), std::vector<std::string>({"fresh"}));
  EXPECT_EQ(read_bytes(dir.file("fresh")), bytes({'f'}));
}

// ---------------------------------------------------------------------------
// Listing

TEST_F(Files, ListingSkipsDotNamesButNotDotDirectories) {
  write_bytes(dir.file(".hidden"), bytes({1}));
  ASSERT_EQ(mkdir(dir.file(".cache").c_str(), 0777), 0);
  ASSERT_EQ(mkdir(dir.file("..odd").c_str(), 0777), 0);
  write_bytes(dir.file("b"), bytes(17, 0));
  ASSERT_EQ(symlink("b", dir.file("link").c_str()), 0);
  ASSERT_EQ(symlink(".cache", dir.file("dirlink").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", dir.file("dangling").c_str()), 0);

  FileSpecifier d(dir.path());
  // The entry already there must vanish: a listing replaces the vector's contents and does not add
  // to them.
  std::vector<DirectoryListingEntry> entries = {DirectoryListingEntry("stale", 1, false)};
  ASSERT_TRUE(d.list_directory(entries));
  EXPECT_EQ(d.get_error(), 0);
  // The order in which a directory is read is not fixed, so the entries are sorted before they are
  // checked by index.
  std::sort(entries.begin(), entries.end());
  // Seven names were made and four are left. The file ".hidden" is skipped while the directory
  // ".cache" stays. The directory "..odd" is skipped for its two dots, and the dangling link
  // because there is nothing behind it.
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].name, ".cache");
  EXPECT_TRUE(entries[0].is_directory);
  EXPECT_EQ(entries[1].name, "dirlink");
  EXPECT_TRUE(entries[1].is_directory) << "links are followed";
  EXPECT_EQ(entries[2].name, "b");
  EXPECT_FALSE(entries[2].is_directory);
  EXPECT_EQ(entries[2].size, 17);
  EXPECT_EQ(entries[3].name, "link");
  // The size is that of the file the link leads to; the link's own size would be 1, the length of
  // its text "b".
  EXPECT_EQ(entries[3].size, 17);
}

// A read that fails part way (a 32-bit program under an emulator on a 64-bit
// file system gets EOVERFLOW) is the listing's failure, not its end: no part
// of the directory is handed out as the whole of it.
TEST_F(Files, ListingWhoseReadFailsFailsWithTheReadsError) {
  for (const char* name : {"a", "b", "c"}) write_bytes(dir.file(name), bytes({1}));
  FileSpecifier d(dir.path());
  // ".", ".." and the three files: the read fails at once, part way and where the end would come.
  for (int entries_first : {0, 3, 5}) {
    for (int error : {EOVERFLOW, EIO}) {
      SCOPED_TRACE(std::to_string(entries_first) + " entries, error " + std::to_string(error));
      std::vector<DirectoryListingEntry> entries = {DirectoryListingEntry("stale", 1, false)};
      ReaddirFaults faults(entries_first, error);
      EXPECT_FALSE(d.list_directory(entries));
      EXPECT_EQ(d.get_error(), error);
      // On failure the vector is empty: neither the stale entry nor the ones read before the error
      // remain.
      EXPECT_TRUE(entries.empty());
    }
  }
  std::vector<DirectoryListingEntry> entries;
  // With the faults gone, the same object lists all three files and its error is back at 0, so a
  // failed listing leaves nothing behind that hinders the next.
  ASSERT_TRUE(d.list_directory(entries));
  EXPECT_EQ(d.get_error(), 0);
  EXPECT_EQ(entries.size(), 3u);
}

TEST_F(Files, ListingOfMissingDirectoryFails) {
  FileSpecifier d(dir.file("none"));
  std::vector<DirectoryListingEntry> entries = {DirectoryListingEntry("stale", 1, false)};
  EXPECT_FALSE(d.list_directory(entries));
  EXPECT_EQ(d.get_error(), ENOENT);
  // The vector is emptied even when the directory cannot be opened, so old entries cannot pass for
  // its contents.
  EXPECT_TRUE(entries.empty());
}

// Names compare by byte value, so "A" comes before "a" and case is not folded. The byte 0xE9 is
// 233 when unsigned and goes after "z"; as a signed char it would be -23 and go before "A". A
// directory and a file of the same name stay apart, the directory first.
TEST(FileListingOrder, DirectoriesFirstThenUnsignedBytes) {
  std::vector<DirectoryListingEntry> entries = {
      {"zeta", 0, false}, {"b", 0, true},     {"ab", 0, false},     {"a", 0, false},
      {"\xe9t\xe9", 0, false}, {"A", 0, false}, {"a", 0, true},   {"Z", 0, true},
  };
  std::sort(entries.begin(), entries.end());
  std::vector<std::string> names;
  for (const auto& e : entries) names.push_back(e.name + (e.is_directory ? "/" : ""));
  EXPECT_EQ(names, std::vector<std::string>({"Z/", "a/", "b/", "A", "a", "ab", "zeta", "\xe9t\xe9"}));
}

// ---------------------------------------------------------------------------
// Standard directories and the data search path

namespace {

// The search path and the standard directories are global variables, so a test that changes them
// would affect those run after it. They are saved before the assertions in SetUp: GoogleTest runs
// TearDown even after a fatal failure there, and it then restores real values.
class DataPath : public Files {
protected:
  void SetUp() override {
    Files::SetUp();
    saved_path = data_search_path;
    saved_local = local_data_dir;
    saved_preferences = preferences_dir;
    saved_games = saved_games_dir;
    saved_recordings = recordings_dir;
    ASSERT_EQ(mkdir(dir.file("first").c_str(), 0777), 0);
    ASSERT_EQ(mkdir(dir.file("second").c_str(), 0777), 0);
    // The first directory is given with a trailing slash and the second without; the paths found
    // must be the same as if neither had one.
    data_search_path = {FileSpecifier(dir.file("first") + "/"), FileSpecifier(dir.file("second"))};
  }
  void TearDown() override {
    data_search_path = saved_path;
    local_data_dir = saved_local;
    preferences_dir = saved_preferences;
    saved_games_dir = saved_games;
    recordings_dir = saved_recordings;
    Files::TearDown();
  }
  std::vector<FileSpecifier> saved_path;
  FileSpecifier saved_local, saved_preferences, saved_games, saved_recordings;
};

} // namespace

TEST_F(DataPath, FirstDirectoryHoldingTheNameWins) {
  write_bytes(dir.file("second/Sounds"), bytes({2}));
  FileSpecifier f;
  EXPECT_TRUE(f.locate_in_data_path("Sounds"));
  EXPECT_EQ(path_of(f), dir.file("second/Sounds"));
  EXPECT_EQ(f.get_error(), 0);

  // The name now exists in both directories, and the answer changes to the first in the search
  // path.
  write_bytes(dir.file("first/Sounds"), bytes({1}));
  EXPECT_TRUE(f.locate_in_data_path("Sounds"));
  EXPECT_EQ(path_of(f), dir.file("first/Sounds"));

  ASSERT_EQ(mkdir(dir.file("second/Music").c_str(), 0777), 0);
  write_bytes(dir.file("second/Music/Intro"), bytes({3}));
  EXPECT_TRUE(f.locate_in_data_path("Music/Intro"));
  EXPECT_EQ(path_of(f), dir.file("second/Music/Intro"));
}

TEST_F(DataPath, MissingNameLeavesThePath) {
  // The path set here must survive a failed search; it is replaced when a file is found and not
  // before.
  FileSpecifier f("kept/path");
  EXPECT_FALSE(f.locate_in_data_path("Nothing"));
  EXPECT_EQ(path_of(f), "kept/path");
  EXPECT_EQ(f.get_error(), ENOENT);

  // With no directory to search, the answer is the same as for a name that is in none of them.
  data_search_path.clear();
  EXPECT_FALSE(f.locate_in_data_path("Nothing"));
  EXPECT_EQ(f.get_error(), ENOENT);
}

// Names come from level data: they never lead out of the data directories.
TEST_F(DataPath, NamesThatLeaveTheDataDirectoriesAreNotFound) {
  // The file outside really exists, so "../outside" would be found from the first directory if the
  // name were simply appended. The refusal must come from the name itself.
  write_bytes(dir.file("outside"), bytes({1}));
  write_bytes(dir.file("first/..x"), bytes({1}));
  FileSpecifier f("kept");
  for (const char* name : {"../outside", "Music/../../outside", "..", "/etc/hostname"}) {
    EXPECT_FALSE(f.locate_in_data_path(name)) << name;
    EXPECT_EQ(f.get_error(), ENOENT) << name;
    EXPECT_EQ(path_of(f), "kept") << name;
  }
  EXPECT_TRUE(f.locate_in_data_path("..x")) << "a name merely beginning with dots is fine";
}

// Only a regular file answers a name: not a directory of that name, and not
// the empty name that would be the data directory itself.
TEST_F(DataPath, OnlyRegularFilesAreLocated) {
  ASSERT_EQ(mkdir(dir.file("first/Music").c_str(), 0777), 0);
  write_bytes(dir.file("second/Music"), bytes({2}));
  FileSpecifier f("kept");
  EXPECT_TRUE(f.locate_in_data_path("Music"));
  EXPECT_EQ(path_of(f), dir.file("second/Music")) << "the directory in the first is passed over";

  ASSERT_EQ(mkdir(dir.file("second/Themes").c_str(), 0777), 0);
  // "Themes" exists as a directory alone. "Music/" is refused although the second directory holds
  // a regular file called Music, because the trailing slash asks for a directory. The empty name
  // and "." would both mean the data directory itself.
  for (const char* name : {"", "Themes", "Themes/", "Music/", "."}) {
    SCOPED_TRACE(name);
    FileSpecifier g("kept");
    EXPECT_FALSE(g.locate_in_data_path(name));
    EXPECT_EQ(g.get_error(), ENOENT);
    EXPECT_EQ(path_of(g), "kept");
  }
}

TEST_F(DataPath, StandardDirectoriesKeepTheError) {
  local_data_dir = FileSpecifier("./data");
  preferences_dir = local_data_dir;
  saved_games_dir = FileSpecifier("./data/Saved Games");
  recordings_dir = FileSpecifier("./data/Recordings");

  FileSpecifier f(dir.file("missing"));
  // Puts ENOENT into the object. The calls below change its path one after another, and the last
  // check shows that none of them touched the error, as with assign_path and unlike plain
  // assignment.
  EXPECT_FALSE(f.exists());
  f.set_to_local_data_dir();
  EXPECT_EQ(path_of(f), "./data");
  f.set_to_preferences_dir();
  EXPECT_EQ(path_of(f), "./data");
  f.set_to_saved_games_dir();
  EXPECT_EQ(path_of(f), "./data/Saved Games");
  f.set_to_recordings_dir();
  EXPECT_EQ(path_of(f), "./data/Recordings");
  f.set_to_first_data_dir();
  // The search path entry was given as "first/", and the slash is gone from the result.
  EXPECT_EQ(path_of(f), dir.file("first"));
  EXPECT_EQ(f.get_error(), ENOENT);
}
