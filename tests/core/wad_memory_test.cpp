// Wads in memory: finding, putting and removing tags, their lengths in each
// layout, the log dump and the contract checks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "FileHandler.h"
#include "wad.h"
#include "wad_fixtures.h"
#include "log_capture.h"

using namespace wadfx;

namespace {

// Lists the codes in stored order, so a comparison checks the order and the count together.
std::vector<uint32> tag_codes(const loaded_wad* wad) {
  std::vector<uint32> out;
  for (int16 i = 0; i < wad->tag_count; i++) out.push_back(wad->tag_data[i].tag);
  return out;
}

// Builds the string from the returned length, as tag data has no terminator. The data still
// belongs to the wad; the string is a copy.
std::string tag_text(loaded_wad* wad, uint32 tag) {
  int32 length = -1;
  uint8* data = extract_tag_data(wad, tag, &length);
  return data ? std::string(reinterpret_cast<char*>(data), size_t(length)) : std::string("<none>");
}

} // namespace

TEST(WadTags, PutReplacesInPlaceOrAppends) {
  loaded_wad* wad = new_empty_wad();
  ASSERT_NE(wad, nullptr);
  EXPECT_EQ(wad->tag_count, 0);
  EXPECT_EQ(wad->read_only_data, nullptr);

  EXPECT_EQ(put_tag_in_wad(wad, code("aaaa"), "one", 3), wad);
  // The last argument is the tag's offset. It is set to 77 here so that the later replacement with
  // 0 shows that the offset is overwritten too.
  put_tag_in_wad(wad, code("bbbb"), "two", 3, 77);
  put_tag_in_wad(wad, code("cccc"), "three", 5);
  // A code the wad holds keeps its place and takes the new data and offset.
  std::string caller = "TWO!!";
  put_tag_in_wad(wad, code("bbbb"), caller.data(), 5, 0);
  caller[0] = 'x'; // the wad holds its own copy
  EXPECT_EQ(tag_codes(wad), (std::vector<uint32>{code("aaaa"), code("bbbb"), code("cccc")}));
  EXPECT_EQ(tag_text(wad, code("bbbb")), "TWO!!");
  EXPECT_EQ(wad->tag_data[1].offset, 0);
  EXPECT_EQ(tag_text(wad, code("aaaa")), "one");

  // Missing: nothing and length 0.
  int32 length = 123;
  EXPECT_EQ(extract_tag_data(wad, code("none"), &length), nullptr);
  EXPECT_EQ(length, 0);
  release_wad(wad);
}

TEST(WadTags, RemoveKeepsTheOrderOfTheOthers) {
  loaded_wad* wad = new_empty_wad();
  // Each code doubles as its tag's data, so a tag that ended up with another's data after a
  // removal would show.
  for (const char* c : {"aaaa", "bbbb", "cccc", "dddd"}) put_tag_in_wad(wad, code(c), c, 4);
  remove_tag_from_wad(wad, code("bbbb"));
  EXPECT_EQ(tag_codes(wad), (std::vector<uint32>{code("aaaa"), code("cccc"), code("dddd")}));
  remove_tag_from_wad(wad, code("none")); // nothing happens
  EXPECT_EQ(wad->tag_count, 3);
  // After the removal from the middle, the last and then the first tag go, so each end of the list
  // is covered as well.
  remove_tag_from_wad(wad, code("dddd"));
  remove_tag_from_wad(wad, code("aaaa"));
  EXPECT_EQ(tag_codes(wad), (std::vector<uint32>{code("cccc")}));
  EXPECT_EQ(tag_text(wad, code("cccc")), "cccc");
  remove_tag_from_wad(wad, code("cccc"));
  EXPECT_EQ(wad->tag_count, 0);
  // A wad emptied by removals is still usable and takes new tags like a fresh one.
  put_tag_in_wad(wad, code("eeee"), "again", 5);
  EXPECT_EQ(tag_text(wad, code("eeee")), "again");
  release_wad(wad);
}

TEST(WadTags, TwoTagsOfOneCodeInAFileGiveTheFirst) {
  scratch_dir dir;
  const layout l = one_wad(4, {{code("dupl"), text_bytes("first")}, {code("dupl"), text_bytes("second")}});
  write_file(dir.file("dup"), build(l).bytes);
  opened_wad w(dir.file("dup"));
  // The wad is loaded anew for each form. The removal is tried on the writable one alone, because
  // removing from a read-only wad stops the program.
  for (bool read_only : {true, false}) {
    loaded_wad* wad = load_indexed_wad(w.stream, &w.header, 0, read_only);
    ASSERT_NE(wad, nullptr);
    EXPECT_EQ(wad->tag_count, 2);
    EXPECT_EQ(tag_text(wad, code("dupl")), "first");
    if (!read_only) {
      // Removes one tag per call, the first match, which makes the second tag of the same code
      // reachable.
      remove_tag_from_wad(wad, code("dupl"));
      EXPECT_EQ(tag_text(wad, code("dupl")), "second");
    }
    release_wad(wad);
  }
}

// The wad does not record a layout: the same two tags measure 30 bytes under version 1 and 38
// under version 4, so the header passed must be the one that will be written.
TEST(WadTags, DataLengthFollowsTheLayoutsEntryHeader) {
  loaded_wad* wad = new_empty_wad();
  put_tag_in_wad(wad, code("aaaa"), "12345", 5);
  put_tag_in_wad(wad, code("bbbb"), "1", 1);
  FileSpecifier file("x");
  wad_header v1, v4;
  default_wad_header(file, 1, 0, 1, 0, &v1);
  default_wad_header(file, 4, 0, 1, 0, &v4);
  EXPECT_EQ(wad_data_length(&v1, wad), 12 + 5 + 12 + 1);
  EXPECT_EQ(wad_data_length(&v4, wad), 16 + 5 + 16 + 1);
  loaded_wad* empty = new_empty_wad();
  // The length is a sum over the tags with nothing added for the wad itself, so an empty wad
  // measures 0.
  EXPECT_EQ(wad_data_length(&v4, empty), 0);
  release_wad(empty);
  release_wad(wad);
}

TEST(WadTags, DumpWritesEachTagAsANote) {
  // The capture must exist before the dump, or the notes would not be in its text.
  LogCapture capture;
  loaded_wad* wad = new_empty_wad();
  put_tag_in_wad(wad, code("PNTS"), "abcd", 4, 5);
  dump_wad(wad);
  const std::string body = capture.body();
  EXPECT_NE(body.find("---Dumping---"), std::string::npos) << body;
  EXPECT_NE(body.find("Tag Count: 1"), std::string::npos) << body;
  // The code is printed in hex: 50 4e 54 53 are the ASCII letters PNTS. What follows "data: " is
  // not compared.
  EXPECT_NE(body.find("Tag: 504e5453 data: "), std::string::npos) << body;
  EXPECT_NE(body.find(" length: 4 offset: 5"), std::string::npos) << body;
  EXPECT_NE(body.find("---End of Dump---"), std::string::npos) << body;
  release_wad(wad);
}

TEST(WadTagsDeathTest, ContractBreaksStopTheProgram) {
  testing::FLAGS_gtest_death_test_style = "threadsafe";
  loaded_wad* wad = new_empty_wad();
  // A tag needs at least one byte of data; a size of 0 is a broken contract and not a way to store
  // an empty tag.
  EXPECT_DEATH(put_tag_in_wad(wad, code("aaaa"), "x", 0), "wad:[0-9]+: Assertion failed: size");
  EXPECT_DEATH(put_tag_in_wad(nullptr, code("aaaa"), "x", 1), "Assertion failed: wad");

  // A read-only wad cannot be changed or written.
  uint8* buffer = static_cast<uint8*>(malloc(4));
  loaded_wad* read_only = new_empty_wad();
  // Setting read_only_data is enough to make a wad count as read-only. The buffer then belongs to
  // the wad and is given back by release_wad below, so it is not freed separately.
  read_only->read_only_data = buffer;
  EXPECT_DEATH(put_tag_in_wad(read_only, code("aaaa"), "x", 1), "Assertion failed: !wad->read_only_data");
  EXPECT_DEATH(remove_tag_from_wad(read_only, code("aaaa")), "Assertion failed: !wad->read_only_data");

  // Entry headers are 12 or 16 bytes.
  FileSpecifier file("x");
  wad_header h;
  default_wad_header(file, 4, 0, 1, 0, &h);
  h.entry_header_size = 20;
  // The stream is never opened; the expected message is about the header size and not about the
  // stream.
  FileStream stream;
  EXPECT_DEATH(write_wad_entries(stream, &h, wad, 128), "Unrecognized entry-header length: 20");
  EXPECT_DEATH(wad_to_flat_data(file, true, 0), "Assertion failed: !use_union");
  // The checked calls ran in child processes, so both wads are unchanged here and still have to be
  // released.
  release_wad(read_only);
  release_wad(wad);
}
