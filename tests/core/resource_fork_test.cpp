// Resource forks: the fixture writer pinned by hand, the three containers
// (bare, AppleSingle by Python's struct, MacBinary II by tobin, read back by
// fondu), companion names, damaged maps, loads and the open-file list.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "FileHandler.h"
#include "Logging.h"
#include "csalerts.h"
#include "fork_fixtures.h"
#include "log_capture.h"
#include "resource_manager.h"

namespace {

// Drives the resource manager through files built on the spot and checks what it opens, finds,
// loads and logs. The fixture writer is first held to bytes written out by hand, because later
// tests patch its output at computed offsets. A fork is then opened bare or inside a wrapper, by
// ResourceFileHandle or open_resource_file, and lookups fill a ResourceBlock whose contents are
// compared as bytes. Open files form one shared list with one of them current, so what a lookup
// sees depends on which files are open and in what order they were opened.
const uint32 TEXT = FOUR_CHARS_TO_INT('T', 'E', 'X', 'T');
const uint32 PICT = FOUR_CHARS_TO_INT('P', 'I', 'C', 'T');
const uint32 FOND = FOUR_CHARS_TO_INT('F', 'O', 'N', 'D');
const uint32 NFNT = FOUR_CHARS_TO_INT('N', 'F', 'N', 'T');

// The terminating zero is left out, so "hi" is two bytes and takes 4 + 2 = 6 in the data section.
bytes text_of(const char* s) { return bytes(s, s + strlen(s)); }

fixture_resource text_resource(int16_t id, const char* s) { return {TEXT, id, text_of(s), ""}; }

// An unloaded block gives an empty vector, and so does a resource of length 0, so tests that must
// tell them apart ask is_loaded as well. get_pointer without an argument leaves the block owning
// its data.
bytes block_bytes(ResourceBlock& block) {
  const uint8_t* p = static_cast<const uint8_t*>(block.get_pointer());
  return p ? bytes(p, p + block.get_length()) : bytes();
}

// High byte first, as the fork stores its numbers. Both bytes must already exist in b, and bits
// above the low 16 are dropped.
void put_be16(bytes& b, size_t at, uint32_t v) {
  b[at] = (uint8_t)(v >> 8);
  b[at + 1] = (uint8_t)v;
}

void put_be32(bytes& b, size_t at, uint32_t v) {
  put_be16(b, at, v >> 16);
  put_be16(b, at + 2, v & 0xFFFF);
}

// Opens the path as a resource file into the handle, expecting success.
void open_into(ResourceFileHandle& handle, const std::string& path) {
  FileSpecifier f(path);
  // A failed ASSERT leaves only this helper; the test that called it carries on.
  ASSERT_TRUE(f.open_resource_file(handle)) << path;
  ASSERT_TRUE(handle.is_open());
}

// gtest builds a new fixture for each test, so dir is not shared between them. The pending game
// error lives outside the fixture, so it is cleared before and after; otherwise the ENOENT left by
// one refused open could be seen by the next test.
class ResourceFiles : public ::testing::Test {
protected:
  void SetUp() override { game_error_clear(); }
  void TearDown() override { game_error_clear(); }

  std::string write_fork(const std::string& name, const std::vector<fixture_resource>& resources) {
    write_bytes(dir.file(name), build_resource_fork(resources));
    return dir.file(name);
  }

  ScratchFolder dir;
};

} // namespace

// The writer's layout, written out by hand: header, 240 bytes of zeros, the
// data section at 256, the map (header copy, next map, file reference,
// attributes, type-list and name-list offsets, type list, references).
TEST(ResourceForkWriter, OneResourceByHand) {
  // The header is four big-endian words: data at 0x100 = 256, map at 0x106 = 262, data length 6
  // and map length 0x32 = 50, so the fork ends at 312.
  const bytes expected = [] {
    bytes b = {0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x06, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x32};
    b.resize(256, 0);
    // Counts in the map are stored less one, so 0x0000 means one type and one reference. The type
    // list starts 0x1C = 28 bytes into the map, and the reference list 0x0A = 10 bytes after the
    // start of the type list (2 for the count, 8 for the entry). Name offset 0xFFFF means no name.
    // The name-list offset, 50, is the end of the map, as there are no names.
    const uint8_t rest[] = {
        0x00, 0x00, 0x00, 0x02, 'h',  'i',                                                   // data
        0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x06, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x32,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,                                      // next map, ref, attrs
        0x00, 0x1C, 0x00, 0x32,                                                              // list offsets
        0x00, 0x00, 'T',  'E',  'X',  'T',  0x00, 0x00, 0x00, 0x0A,                          // one type
        0x00, 0x80, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,              // id 128
    };
    b.insert(b.end(), rest, rest + sizeof(rest));
    return b;
  }();
  EXPECT_EQ(build_resource_fork({text_resource(128, "hi")}), expected);
}

TEST(ResourceForkWriter, NamesGoToTheNameList) {
  const bytes fork = build_resource_fork({{FOND, 128, bytes({1}), "Ab"}, {NFNT, 9, bytes({2}), ""}});
  // Data 5 + 5 bytes; map at 266: 28 bytes, type list 2 + 16 + 24, names 3.
  ASSERT_EQ(fork.size(), 266u + 28 + 42 + 3);
  EXPECT_EQ(bytes(fork.end() - 3, fork.end()), bytes({2, 'A', 'b'}));
  // References follow the type count and two 8-byte type entries, at 312, 12 bytes each. The named
  // FOND has name offset 0, the start of the name list, and the unnamed NFNT has 0xFFFF.
  const size_t references = 266 + 28 + 2 + 16;
  EXPECT_EQ(bytes(fork.begin() + references, fork.begin() + references + 4), bytes({0x00, 0x80, 0x00, 0x00}));
  EXPECT_EQ(bytes(fork.begin() + references + 12, fork.begin() + references + 16), bytes({0x00, 0x09, 0xFF, 0xFF}));
}

// ---------------------------------------------------------------------------
// Containers

TEST_F(ResourceFiles, BareForkLoadsListsAndCounts) {
  // The ids are written out of order, 200, -3, 5, so the sorted results below come from the
  // manager and not from the file.
  const std::string path = write_fork("bare", {text_resource(200, "two hundred"), text_resource(-3, "minus three"),
                                               text_resource(5, "five"), {PICT, 128, pattern_bytes(700, 1), ""}});
  ResourceFileHandle handle;
  open_into(handle, path);
  EXPECT_EQ(current_resource_file(), handle.get_file());

  ResourceBlock block;
  ASSERT_TRUE(get_resource_from_current_file(TEXT, 5, block));
  EXPECT_EQ(block_bytes(block), text_of("five"));
  ASSERT_TRUE(get_resource_from_current_file(PICT, 128, block));
  EXPECT_EQ(block_bytes(block), pattern_bytes(700, 1));
  // The block still holds the PICT from the call before, which a failed lookup must drop so that
  // old data is not taken for the result.
  EXPECT_FALSE(get_resource_from_current_file(TEXT, 6, block));
  EXPECT_FALSE(block.is_loaded()) << "a failed load leaves the block empty";

  EXPECT_TRUE(resource_exists_in_current_file(TEXT, -3));
  EXPECT_FALSE(resource_exists_in_current_file(PICT, -3));
  EXPECT_EQ(count_resources_in_current_file(TEXT), 3u);
  EXPECT_EQ(count_resources_in_current_file(NFNT), 0u);

  // The 99 must go: the list is replaced, not added to.
  std::vector<int16> ids = {99};
  list_resource_ids_in_current_file(TEXT, ids);
  EXPECT_EQ(ids, std::vector<int16>({-3, 5, 200}));

  // Indexes count from 1 in order of signed id, so -3 comes first; 0, negative and past-the-end
  // indexes find nothing.
  const struct {
    int32 index;
    const char* text;
  } indexed[] = {{1, "minus three"}, {2, "five"}, {3, "two hundred"}, {0, nullptr}, {4, nullptr}, {-1, nullptr}};
  for (const auto& c : indexed) {
    EXPECT_EQ(get_indexed_resource_from_current_file(TEXT, c.index, block), c.text != nullptr) << c.index;
    if (c.text) {
      EXPECT_EQ(block_bytes(block), text_of(c.text));
    }
  }
}

TEST_F(ResourceFiles, MacBinaryFromTobinHoldsFontResourcesThatFonduReads) {
  const bytes nfnt = build_test_nfnt();
  const bytes fond = build_test_fond(128);
  const bytes data = pattern_bytes(300, 2);
  const std::string path = write_macbinary_with_tobin(
      dir, "Fonts", data, build_resource_fork({{FOND, 128, fond, "Testfont"}, {NFNT, 128, nfnt, ""}}), "FFIL",
      "DMOV");
  ASSERT_FALSE(path.empty()) << "tobin (Debian package fondu) must be installed";

  // fondu, reading the same file, finds our family and its bitmap font.
  ASSERT_EQ(run_command("cd '" + dir.path() + "' && fondu -force Fonts.bin >/dev/null 2>&1"), 0);
  const bytes bdf = read_bytes(dir.file("Testfont-8.bdf"));
  const std::string bdf_text(bdf.begin(), bdf.end());
  EXPECT_NE(bdf_text.find("FAMILY_NAME \"Testfont\""), std::string::npos) << bdf_text;
  // The glyph for 65, 'A', moves on 5 pixels; at size 8 that is 5 * 1000 / 8 = 625 for SWIDTH. A
  // bitmap row of 90 is binary 1001 0000, the two outer pixels of a box 4 wide.
  EXPECT_NE(bdf_text.find("ENCODING 65\nSWIDTH 625 0\nDWIDTH 5 0\nBBX 4 8 0 -1\nBITMAP\n90\n90\n"), std::string::npos)
      << bdf_text;
  EXPECT_NE(bdf_text.find("ENCODING 66"), std::string::npos) << bdf_text;

  ResourceFileHandle handle;
  open_into(handle, path);
  std::vector<int16> ids;
  list_resource_ids_in_current_file(FOND, ids);
  EXPECT_EQ(ids, std::vector<int16>({128}));
  list_resource_ids_in_current_file(NFNT, ids);
  EXPECT_EQ(ids, std::vector<int16>({128}));
  ResourceBlock block;
  ASSERT_TRUE(handle.get_resource(NFNT, 128, block));
  EXPECT_EQ(block_bytes(block), nfnt);
  ASSERT_TRUE(handle.get_resource(FOND, 128, block));
  EXPECT_EQ(block_bytes(block), fond);

  // The same file opened as a plain file shows the original data fork.
  FileSpecifier f(path);
  // Opened while the handle still holds the same file. The length is that of the data fork, 300,
  // not of the whole MacBinary file.
  FileStream s;
  ASSERT_TRUE(f.open_file(s));
  bytes read_back(300);
  int32 length = 0;
  ASSERT_TRUE(s.get_length(length));
  EXPECT_EQ(length, 300);
  ASSERT_TRUE(s.read(300, read_back.data()));
  EXPECT_EQ(read_back, data);
}

TEST_F(ResourceFiles, AppleSingleResourceFork) {
  const bytes fork = build_resource_fork({text_resource(128, "inside AppleSingle")});
  // Each entry gives an id, an offset, a length and the bytes; in AppleSingle, id 1 is the data
  // fork and 2 the resource fork. Offsets in the fork's own header count from the fork's start, so
  // its data section is at 80 + 256 = 336 in the file.
  write_applesingle_with_python(dir.file("single"),
                                {{1, 64, 10, pattern_bytes(10, 3)}, {2, 80, (uint32_t)fork.size(), fork}});
  ResourceFileHandle handle;
  open_into(handle, dir.file("single"));
  ResourceBlock block;
  ASSERT_TRUE(handle.get_resource(TEXT, 128, block));
  EXPECT_EQ(block_bytes(block), text_of("inside AppleSingle"));
}

TEST_F(ResourceFiles, AppleSingleForkPastTheEndIsRefused) {
  const bytes fork = build_resource_fork({text_resource(128, "x")});
  // The fork is 256 + 5 + 50 = 311 bytes but its entry claims 312, so it is refused even though
  // the resource in it is whole.
  write_applesingle_with_python(dir.file("single"), {{2, 80, (uint32_t)fork.size() + 1, fork}});
  FileSpecifier f(dir.file("single"));
  ResourceFileHandle handle;
  EXPECT_FALSE(f.open_resource_file(handle));
  EXPECT_FALSE(handle.is_open());
}

// ---------------------------------------------------------------------------
// Companion names

TEST_F(ResourceFiles, CompanionNamesComeFirst) {
  write_fork("p", {text_resource(1, "p itself")});
  write_fork("p.rsrc", {text_resource(1, "p.rsrc")});
  write_fork("q.resources", {text_resource(1, "q.resources")});
  ASSERT_EQ(mkdir(dir.file("r").c_str(), 0777), 0);
  write_fork("r/rsrc", {text_resource(1, "r/rsrc")});
  write_fork("s", {text_resource(1, "s itself")});
  write_bytes(dir.file("s.rsrc"), bytes(40, 0xEE)); // not a fork: passed over

  // The row for s shows that a companion which opens but holds no fork does not end the search:
  // the plain name is tried after it.
  const struct {
    const char* name;
    const char* text;
  } cases[] = {{"p", "p.rsrc"}, {"q", "q.resources"}, {"r", "r/rsrc"}, {"s", "s itself"}};
  for (const auto& c : cases) {
    ResourceFileHandle handle;
    open_into(handle, dir.file(c.name));
    ResourceBlock block;
    ASSERT_TRUE(handle.get_resource(TEXT, 1, block)) << c.name;
    EXPECT_EQ(block_bytes(block), text_of(c.text)) << c.name;
  }
}

TEST_F(ResourceFiles, NoCandidateRecordsTheErrorAndPendingGameError) {
  FileSpecifier missing(dir.file("missing"));
  ResourceFileHandle handle;
  EXPECT_FALSE(missing.open_resource_file(handle));
  EXPECT_EQ(missing.get_error(), ENOENT);
  int16 type = -1;
  EXPECT_EQ(game_error_get(&type), ENOENT);
  EXPECT_EQ(type, systemError);
  EXPECT_EQ(open_resource_file(missing), nullptr);
}

// A file that opens but holds no resource fork still fails with an error
// number, so the failure stays pending for the game flow to show.
TEST_F(ResourceFiles, FileThatIsNoForkLeavesAnErrorPending) {
  write_bytes(dir.file("junk"), bytes(64, 0xEE));
  FileSpecifier junk(dir.file("junk"));
  ResourceFileHandle handle;
  EXPECT_FALSE(junk.open_resource_file(handle));
  EXPECT_NE(junk.get_error(), 0);
  EXPECT_TRUE(game_error_pending());
}

// The handle's file is named by its stream, whose address a new file may
// reuse: what matters is that the held file is the new one and the old one
// is closed, not which address either has.
TEST_F(ResourceFiles, OpeningAnewClosesTheHeldFile) {
  ResourceFileHandle handle;
  open_into(handle, write_fork("a", {text_resource(1, "a"), text_resource(2, "only in a")}));
  open_into(handle, write_fork("b", {text_resource(1, "b")}));
  ResourceBlock block;
  ASSERT_TRUE(handle.get_resource(TEXT, 1, block));
  EXPECT_EQ(block_bytes(block), text_of("b"));
  // Id 2 is only in a, so finding it would mean the old file was still being read.
  EXPECT_FALSE(handle.has_resource(TEXT, 2));
  EXPECT_EQ(current_resource_file(), handle.get_file());
  EXPECT_FALSE(find_resource_in_open_files(TEXT, 2, block)) << "a is no longer open";
  // With a still open this would be 3, its two and b's one.
  EXPECT_EQ(count_resources_in_open_files(TEXT), 1u);
  handle.close();
  EXPECT_FALSE(handle.is_open());
  EXPECT_FALSE(find_resource_in_open_files(TEXT, 1, block)) << "both files are closed";
}

// ---------------------------------------------------------------------------
// Refusals and their log lines

TEST_F(ResourceFiles, TooSmallAndEmptyFilesAreRefusedWithTheirReason) {
  LogCapture log;
  set_log_threshold(logDomain, logDumpLevel + 1);
  // 15 bytes is one short of the 16-byte fork header.
  write_bytes(dir.file("small"), bytes(15, 0));
  write_bytes(dir.file("empty"), bytes());
  FileSpecifier small(dir.file("small")), empty(dir.file("empty"));
  EXPECT_EQ(open_resource_file(small), nullptr);
  EXPECT_EQ(open_resource_file(empty), nullptr);
  const std::string text = log.body();
  EXPECT_NE(text.find("file too small (15 bytes) to be valid"), std::string::npos) << text;
  EXPECT_NE(text.find("file has zero length"), std::string::npos) << text;
  // The log also names the path being tried, next a companion that does not exist, so a reader can
  // tell which candidate a reason belongs to.
  EXPECT_NE(text.find("while opening resource file " + dir.file("small")), std::string::npos) << text;
  EXPECT_NE(text.find("while trying path " + dir.file("small") + ".rsrc"), std::string::npos) << text;
  EXPECT_NE(text.find("file could not be opened"), std::string::npos) << text;
}

TEST_F(ResourceFiles, SuccessIsLoggedWithTheContainer) {
  LogCapture log;
  set_log_threshold(logDomain, logDumpLevel + 1);
  ResourceFileHandle handle;
  open_into(handle, write_fork("ok", {text_resource(1, "x")}));
  const std::string text = log.body();
  EXPECT_NE(text.find("file is raw resource fork format"), std::string::npos) << text;
  // For "x" the data section is 4 + 1 = 5 bytes, so the map starts at 256 + 5 = 261 and takes 50
  // bytes for one unnamed resource.
  EXPECT_NE(text.find("resource header: data offset 256, map_offset 261, data_size 5, map_size 50"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("success, using this resource data"), std::string::npos) << text;
}

// Offsets into a fork holding TEXT 128 "hi" (see OneResourceByHand): the map
// at 262, its type-list offset at 286, the type list at 290, the type entry
// at 292 and the reference at 300; the fork ends at 312.
TEST_F(ResourceFiles, DamagedMapsAreRefusedWithTheirMessage) {
  // Each row overwrites one number, 2 or 4 bytes wide. In the wrapping rows a 32-bit sum would
  // look valid: 256 + 0xFFFFFF80 wraps to 128 and 262 + 0xFFFFFF2C to 50, both inside the 312
  // bytes. Map length 51 ends at 313. Type-list offset 49 gives 262 + 49 = 311, leaving one byte
  // for a 2-byte count. A stored 5 means six types, 292 + 48 = 340, and a stored 3 means four
  // references, 300 + 48 = 348. Data offset 56 puts the resource at 312, with no room for its
  // length word.
  const struct {
    const char* what;
    size_t at;
    int width;
    uint32_t value;
    const char* message;
  } cases[] = {
      {"map offset at the end", 4, 4, 312 - 0, "file's resource header corrupt"},
      {"data offset at the end", 0, 4, 312, "file's resource header corrupt"},
      {"data length wraps in 32 bits", 8, 4, 0xFFFFFF80u, "file's resource header corrupt"},
      {"map length wraps in 32 bits", 12, 4, 0xFFFFFF2Cu, "file's resource header corrupt"},
      {"map length past the end", 12, 4, 51, "file's resource header corrupt"},
      {"type list past the end", 286, 2, 0xFFFF, "file's resource map header corrupt"},
      {"type count cut off", 286, 2, 49, "file's resource map header corrupt"},
      {"more types than the fork holds", 290, 2, 5, "file's resource type list corrupt"},
      {"reference list past the end", 298, 2, 0x100, "file's resource type list corrupt"},
      {"more references than the fork holds", 296, 2, 3, "file's resource reference list corrupt"},
      {"resource at the end", 304, 4, 312 - 256, "file's resource reference list corrupt"},
  };
  for (const auto& c : cases) {
    LogCapture log;
    bytes fork = build_resource_fork({text_resource(128, "hi")});
    // The offsets in the table hold only for a fork of this exact size.
    ASSERT_EQ(fork.size(), 312u);
    if (c.width == 4)
      put_be32(fork, c.at, c.value);
    else
      put_be16(fork, c.at, c.value);
    write_bytes(dir.file("damaged"), fork);
    FileSpecifier f(dir.file("damaged"));
    EXPECT_EQ(open_resource_file(f), nullptr) << c.what;
    const std::string text = log.body();
    EXPECT_NE(text.find(c.message), std::string::npos) << c.what << "\n" << text;
  }
}

// Reference lists that overlap to claim more references than the fork has
// room for are refused rather than walked.
TEST_F(ResourceFiles, OverlappingReferenceListsAreRefused) {
  std::vector<fixture_resource> resources;
  for (int i = 0; i < 20; i++) {
    char code[5];
    snprintf(code, sizeof(code), "T%03d", i);
    resources.push_back({four_chars(code), (int16_t)i, bytes({(uint8_t)i}), ""});
  }
  bytes fork = build_resource_fork(resources);
  const size_t map = 256 + 20 * 5;
  const size_t type_list = map + 28;
  // Each list alone fits in the fork, since it is the 240 bytes of real references. Together the
  // entries claim 20 * 20 = 400 references, which would need 4800 bytes in a fork of 786, so a
  // check of one list at a time would let this through.
  for (int i = 0; i < 20; i++) {
    put_be16(fork, type_list + 2 + 8 * i + 4, 19);       // 20 references each
    put_be16(fork, type_list + 2 + 8 * i + 6, 2 + 8 * 20); // all the first list
  }
  write_bytes(dir.file("overlap"), fork);
  LogCapture log;
  FileSpecifier f(dir.file("overlap"));
  EXPECT_EQ(open_resource_file(f), nullptr);
  EXPECT_NE(log.body().find("file's resource reference list corrupt"), std::string::npos);
}

// ---------------------------------------------------------------------------
// Loads

TEST_F(ResourceFiles, LengthWordRunningPastTheEndFailsOnlyWhenLoaded) {
  bytes fork = build_resource_fork({text_resource(128, "hi"), text_resource(129, "ok")});
  // Byte 256 is the length word of id 128. The map is untouched, so the file opens and
  // has_resource finds the id; the bad length shows only on loading, and id 129 is unharmed.
  put_be32(fork, 256, 0x7FFFFFF0); // the first resource claims almost 2 GB
  write_bytes(dir.file("long"), fork);
  ResourceFileHandle handle;
  open_into(handle, dir.file("long"));
  ResourceBlock block;
  EXPECT_TRUE(handle.has_resource(TEXT, 128));
  EXPECT_FALSE(handle.get_resource(TEXT, 128, block));
  EXPECT_FALSE(block.is_loaded());
  ASSERT_TRUE(handle.get_resource(TEXT, 129, block));
  EXPECT_EQ(block_bytes(block), text_of("ok"));
}

// Data offsets have 24 bits: a resource more than 64 KiB into the data
// section is found where its offset says, not 64 KiB earlier.
TEST_F(ResourceFiles, DataOffsetsPast64KiBUseAll24Bits) {
  const bytes big = pattern_bytes(70000, 30);
  const bytes far = pattern_bytes(40, 31);
  bytes fork = build_resource_fork({{PICT, 128, big, ""}, {PICT, 129, far, ""}, text_resource(5, "last")});
  // The second reference: type list at 256 + data + 28, then 2 + 8 (one type
  // entry for PICT, one for TEXT) + 8, then 12 per reference.
  const size_t data_size = 4 + 70000 + 4 + 40 + 4 + 4;
  const size_t second_reference = 256 + data_size + 28 + 2 + 16 + 12;
  ASSERT_EQ(bytes(fork.begin() + second_reference, fork.begin() + second_reference + 8),
            bytes({0x00, 0x81, 0xFF, 0xFF, 0x00, 0x01, 0x11, 0x74}))
      << "id 129 at offset 70004 (0x011174)";
  // The attributes share a 32-bit word with the offset, which now reads 0xA0011174; the top byte
  // has to be masked off to get 70004 back. With 16 bits only, 0x1174 would point at 4468, inside
  // the first resource's data.
  fork[second_reference + 4] = 0xA0; // attributes in the high byte
  write_bytes(dir.file("large"), fork);
  ResourceFileHandle handle;
  open_into(handle, dir.file("large"));
  ResourceBlock block;
  ASSERT_TRUE(handle.get_resource(PICT, 129, block));
  EXPECT_EQ(block_bytes(block), far);
  ASSERT_TRUE(handle.get_resource(TEXT, 5, block));
  EXPECT_EQ(block_bytes(block), text_of("last"));
  ASSERT_TRUE(handle.get_resource(PICT, 128, block));
  EXPECT_EQ(block_bytes(block), big);
}

// Inside a wrapper the fork ends before the file does: a resource whose
// length word and data together run past the fork's end is refused even
// though the file has the bytes, down to one byte too many.
TEST_F(ResourceFiles, WrappedForkEndBoundsTheLengthWordAndTheData) {
  const bytes fork_template = build_resource_fork({text_resource(128, "hi"), text_resource(129, "ok")});
  const uint32_t fork_size = (uint32_t)fork_template.size();
  // The fork is 256 + 12 + 62 = 330 bytes. Resource 128 has its data at 260, so length 70 ends at
  // 330 and loads, although it runs over the next resource and the map; 71 is refused. Lengths 73
  // and 74 would still end within 330 if counted from 256, the start of the length word, so they
  // catch a check that forgets those 4 bytes.
  const struct {
    uint32_t length; // of resource 128, whose length word is at fork byte 256
    bool loads;
  } cases[] = {
      {fork_size - 256 - 4, true},      // its data ends exactly at the fork's end
      {fork_size - 256 - 4 + 1, false}, // one byte past it
      {fork_size - 256 - 1, false},     // the data alone would fit if the word were left out
      {fork_size - 256, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    // A new copy each time, so one row's length does not carry into the next.
    bytes fork = fork_template;
    put_be32(fork, 256, c.length);
    // The fork first, then a data fork of 64 bytes after it.
    write_applesingle_with_python(dir.file("wrapped"),
                                  {{2, 80, fork_size, fork}, {1, 80 + fork_size, 64, pattern_bytes(64, 32)}});
    ResourceFileHandle handle;
    open_into(handle, dir.file("wrapped"));
    ResourceBlock block;
    EXPECT_EQ(handle.get_resource(TEXT, 128, block), c.loads);
    EXPECT_EQ(block.is_loaded(), c.loads);
    if (c.loads) {
      EXPECT_EQ(block.get_length(), c.length);
    }
    ASSERT_TRUE(handle.get_resource(TEXT, 129, block));
    EXPECT_EQ(block_bytes(block), text_of("ok"));
  }
}

TEST_F(ResourceFiles, AttributesAreIgnoredAndEmptyResourcesLoad) {
  bytes fork = build_resource_fork({text_resource(128, "hi"), {TEXT, 7, bytes(), ""}});
  // The first reference: after the 256-byte start come 6 bytes for "hi", a bare length word of 4
  // for the empty resource, 28 of map header, the type count and one type entry, which makes 304.
  const size_t reference = 256 + 6 + 4 + 28 + 2 + 8;
  fork[reference + 4] = 0xFF; // attributes of id 128
  write_bytes(dir.file("attrs"), fork);
  ResourceFileHandle handle;
  open_into(handle, dir.file("attrs"));
  ResourceBlock block;
  ASSERT_TRUE(handle.get_resource(TEXT, 128, block));
  EXPECT_EQ(block_bytes(block), text_of("hi"));
  ASSERT_TRUE(handle.get_resource(TEXT, 7, block));
  // An empty resource counts as loaded, which is how it differs from a failed lookup.
  EXPECT_TRUE(block.is_loaded());
  EXPECT_EQ(block.get_length(), 0u);
}

TEST_F(ResourceFiles, LaterDuplicateWinsAndRepeatedTypesMerge) {
  bytes fork = build_resource_fork(
      {text_resource(128, "first"), text_resource(128, "second"), {PICT, 129, text_of("third"), ""}});
  // Rename the second type entry (PICT) to TEXT: two entries of one type.
  const size_t type_list = 256 + 9 + 10 + 9 + 28;
  // Only the type code changes; the entry keeps its count and list offset, so id 129 is now
  // reached through a second TEXT entry.
  memcpy(&fork[type_list + 2 + 8], "TEXT", 4);
  write_bytes(dir.file("dup"), fork);
  ResourceFileHandle handle;
  open_into(handle, dir.file("dup"));
  ResourceBlock block;
  ASSERT_TRUE(handle.get_resource(TEXT, 128, block));
  EXPECT_EQ(block_bytes(block), text_of("second"));
  ASSERT_TRUE(handle.get_resource(TEXT, 129, block));
  EXPECT_EQ(block_bytes(block), text_of("third"));
  // Two, not three: the duplicate id 128 counts once.
  EXPECT_EQ(count_resources_in_current_file(TEXT), 2u);
  EXPECT_EQ(count_resources_in_current_file(PICT), 0u);
}

TEST(ResourceBlocks, OwnershipAndDetaching) {
  ResourceBlock block;
  EXPECT_FALSE(block.is_loaded());
  EXPECT_EQ(block.get_length(), 0u);
  EXPECT_EQ(block.get_pointer(), nullptr);

  block.set_data(malloc(10), 10);
  block.set_data(malloc(3), 3); // the first buffer is freed (the leak checker sees it otherwise)
  EXPECT_TRUE(block.is_loaded());
  EXPECT_EQ(block.get_length(), 3u);
  void* p = block.get_pointer();
  EXPECT_EQ(block.get_pointer(false), p);
  // Passing true moves ownership to the caller, who must free the buffer; the block is empty
  // afterwards. Passing false, as with no argument, only looks.
  void* taken = block.get_pointer(true);
  EXPECT_EQ(taken, p);
  EXPECT_FALSE(block.is_loaded());
  free(taken);

  block.set_data(malloc(4), 4);
  block.unload();
  EXPECT_FALSE(block.is_loaded());
  EXPECT_EQ(block.get_length(), 0u);
}

// ---------------------------------------------------------------------------
// The open-file list

TEST_F(ResourceFiles, SearchOrderRunsFromTheCurrentFileBackwards) {
  SDL_RWops* a = open_resource_file(FileSpecifier(write_fork(
      "a", {text_resource(128, "a"), text_resource(1, "only a"), text_resource(2, "a2"), text_resource(3, "a3")})));
  SDL_RWops* b = open_resource_file(FileSpecifier(write_fork("b", {text_resource(128, "b")})));
  SDL_RWops* c = open_resource_file(FileSpecifier(write_fork("c", {text_resource(128, "c"), text_resource(9, "only c")})));
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(current_resource_file(), c);

  // With b current the search covers b and then a; c, opened later, is left out.
  make_resource_file_current(b);
  ResourceBlock block;
  ASSERT_TRUE(find_resource_in_open_files(TEXT, 128, block));
  EXPECT_EQ(block_bytes(block), text_of("b"));
  ASSERT_TRUE(find_resource_in_open_files(TEXT, 1, block));
  EXPECT_EQ(block_bytes(block), text_of("only a"));
  EXPECT_FALSE(find_resource_in_open_files(TEXT, 9, block)) << "files opened after the current one are not searched";
  EXPECT_FALSE(block.is_loaded());
  EXPECT_TRUE(resource_exists_in_open_files(TEXT, 1));
  EXPECT_FALSE(resource_exists_in_open_files(TEXT, 9));
  EXPECT_EQ(count_resources_in_open_files(TEXT), 5u);

  std::vector<int16> ids;
  list_resource_ids_in_open_files(TEXT, ids);
  // The current file's ids come first, then a's in id order; 128 is in both files and stays in
  // twice.
  EXPECT_EQ(ids, std::vector<int16>({128, 1, 2, 3, 128}));

  // b has one TEXT, so the second is answered by a, in a's id order.
  ASSERT_TRUE(get_indexed_resource_in_open_files(TEXT, 2, block));
  // The index is not reduced by b's count on the way: 2 means the second id in a, which is 2.
  // Counting on through the joined list would give id 1, "only a", instead. For the same reason
  // index 5 fails below although five resources are counted: neither file has five of its own.
  EXPECT_EQ(block_bytes(block), text_of("a2"));
  ASSERT_TRUE(get_indexed_resource_in_open_files(TEXT, 1, block));
  EXPECT_EQ(block_bytes(block), text_of("b"));
  EXPECT_FALSE(get_indexed_resource_in_open_files(TEXT, 5, block));
  EXPECT_FALSE(get_indexed_resource_in_open_files(TEXT, 0, block));

  // Closing the first makes the newest remaining file current.
  close_resource_file(a);
  // b was current and is still open, but c takes over because it was opened last. Code that closes
  // a file and relies on the current one must set it again.
  EXPECT_EQ(current_resource_file(), c);
  close_resource_file(a); // no longer open: nothing happens
  close_resource_file(nullptr);
  close_resource_file(c);
  EXPECT_EQ(current_resource_file(), b);
  close_resource_file(b);
}

TEST_F(ResourceFiles, HandleLooksInItsOwnFileAndRestoresTheCurrentOne) {
  ResourceFileHandle holds_a, holds_b;
  open_into(holds_a, write_fork("a", {text_resource(128, "from a")}));
  open_into(holds_b, write_fork("b", {text_resource(5, "from b")}));
  ASSERT_EQ(current_resource_file(), holds_b.get_file());

  ResourceBlock block;
  ASSERT_TRUE(holds_a.get_resource(TEXT, 128, block));
  EXPECT_EQ(block_bytes(block), text_of("from a"));
  EXPECT_EQ(current_resource_file(), holds_b.get_file());
  EXPECT_FALSE(holds_b.get_resource(TEXT, 128, block));
  EXPECT_FALSE(holds_b.has_resource(TEXT, 128));
  EXPECT_TRUE(holds_a.has_resource(TEXT, 128));
  EXPECT_EQ(current_resource_file(), holds_b.get_file());

  // With the older file current, a lookup through holds_b must come back to a, which shows that
  // the file put back is the one current before the call and not the newest.
  make_resource_file_current(holds_a.get_file());
  EXPECT_TRUE(holds_b.has_resource(TEXT, 5));
  EXPECT_EQ(current_resource_file(), holds_a.get_file());

  EXPECT_TRUE(holds_b.close());
  // Closing a handle that holds nothing succeeds too.
  EXPECT_TRUE(holds_b.close());
  EXPECT_EQ(current_resource_file(), holds_a.get_file());
}

TEST(NoResourceFiles, LookupsFindNothing) {
  initialize_resources();
  ResourceBlock block;
  // Starts with one id so that an empty list at the end shows it was cleared.
  std::vector<int16> ids = {1};
  EXPECT_FALSE(resource_exists_in_current_file(TEXT, 128));
  EXPECT_FALSE(resource_exists_in_open_files(TEXT, 128));
  EXPECT_FALSE(get_resource_from_current_file(TEXT, 128, block));
  EXPECT_FALSE(find_resource_in_open_files(TEXT, 128, block));
  EXPECT_FALSE(get_indexed_resource_from_current_file(TEXT, 1, block));
  EXPECT_FALSE(get_indexed_resource_in_open_files(TEXT, 1, block));
  EXPECT_EQ(count_resources_in_current_file(TEXT), 0u);
  EXPECT_EQ(count_resources_in_open_files(TEXT), 0u);
  list_resource_ids_in_current_file(TEXT, ids);
  EXPECT_TRUE(ids.empty());
  ids = {1};
  list_resource_ids_in_open_files(TEXT, ids);
  EXPECT_TRUE(ids.empty());
}

TEST(NoResourceFilesDeath, CurrentFileChecks) {
  // In this style gtest starts the test program again for each death statement and runs just this
  // test, so the child has no resource files open from other tests.
  testing::FLAGS_gtest_death_test_style = "threadsafe";
  // With no file open the call asserts instead of returning null, so callers must have opened one
  // first, unlike the lookups above, which just find nothing.
  EXPECT_DEATH(current_resource_file(), "Assertion failed: r");
  // A non-null address that was never opened; it serves only to be looked for in the list and must
  // not be used as a stream.
  SDL_RWops* not_open = reinterpret_cast<SDL_RWops*>(&not_open);
  EXPECT_DEATH(make_resource_file_current(not_open), "Assertion failed: i != res_file_list.end\\(\\)");
}
