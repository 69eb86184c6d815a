// The sounds file: its header and definitions read into the table, the
// checks that refuse damaged files and definitions, the choice of source and
// the builder's sample sounds read back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "FileHandler.h"
#include "fork_fixtures.h"
#include "log_capture.h"
#include "preferences.h"
#include "sound_definitions.h"
#include "sound_fixtures.h"
#include "sounds_writer.h"
#include "standin_records.h"

namespace {

// Values are stored high byte first, the order of the sounds file. There is no bounds check: the
// buffer must already reach at + 1.
void put16(bytes& b, size_t at, uint16_t v)
{
  b[at] = uint8_t(v >> 8);
  b[at + 1] = uint8_t(v);
}
// The high half goes first, so 0x18000 becomes the bytes 00 01 80 00.
void put32(bytes& b, size_t at, uint32_t v)
{
  put16(b, at, uint16_t(v >> 16));
  put16(b, at + 2, uint16_t(v));
}

// A header of those fields and room for count definitions, all cleared.
bytes file_with(int32_t version, const char* tag, int16_t sources, int16_t sounds, size_t definitions)
{
  // The header takes 260 bytes and a definition 64. The announced counts and the room given are
  // independent, which lets a test write a file that claims more than it holds.
  bytes b(260 + 64 * definitions, 0);
  put32(b, 0, uint32_t(version));
  // Four bytes are copied without the terminating null, so the tag must have at least four
  // characters.
  std::memcpy(b.data() + 4, tag, 4);
  put16(b, 8, uint16_t(sources));
  put16(b, 10, uint16_t(sounds));
  return b;
}

// One definition's fields at its place, written from the field table.
struct definition_fields {
  // The defaults describe a sound of one permutation and no length, so a test sets just the fields
  // it is about.
  int16_t code = 0, behavior = 1;
  uint16_t flags = 0, chance = 0;
  int16_t permutations = 1;
  int32_t group = 0, single = 0, total = 0;
  int32_t offsets[5] = {0, 0, 0, 0, 0};
};
// The index runs through the sources one after the other. With two sources of two sounds, index 2
// is sound 0 of the second source and index 3 its sound 1.
void put_definition(bytes& b, size_t index, const definition_fields& d)
{
  const size_t at = 260 + 64 * index;
  put16(b, at + 0, uint16_t(d.code));
  put16(b, at + 2, uint16_t(d.behavior));
  put16(b, at + 4, d.flags);
  put16(b, at + 6, d.chance);
  put32(b, at + 8, 0x8000);
  put32(b, at + 12, 0x18000);
  put16(b, at + 16, uint16_t(d.permutations));
  put16(b, at + 18, 0x5555); // run-time state, read as it is
  put32(b, at + 20, uint32_t(d.group));
  put32(b, at + 24, uint32_t(d.single));
  put32(b, at + 28, uint32_t(d.total));
  for (int i = 0; i < 5; ++i)
    put32(b, at + 32 + 4 * size_t(i), uint32_t(d.offsets[i]));
  put32(b, at + 52, 0x01020304);
  for (size_t i = 56; i < 64; ++i)
    b[at + i] = 0xEE; // not read
}

// Holds a running sound manager and a scratch folder, and keeps the shared preference flags from
// leaking between tests, since they steer which source an opening selects.
class SoundsFileTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    saved_flags = sound_prefs->flags;
    // Without the 16-bit flag the first source is chosen, so a test that wants the second has to
    // ask for it.
    sound_prefs->flags = 0;
    clear_interface_and_screen_records();
  }
  void TearDown() override
  {
    sound_prefs->flags = saved_flags;
    // The file is closed here, while the manager and the scratch folder still exist: members are
    // destroyed after TearDown.
    close_sound_file();
  }

  // Opening twice under one name rewrites the file. Tests of a refusal pass another name, so that
  // the file still open from before is not overwritten.
  bool open(const bytes& data, const std::string& name = "Sounds")
  {
    write_bytes(scratch.file(name), data);
    FileSpecifier file(scratch.file(name).c_str());
    return open_sound_file(file);
  }
  // A file of n sounds in the old layout, so that a refusal shows as the
  // number of sounds staying n.
  void open_known(int16_t n) { ASSERT_TRUE(open(file_with(1, "snd2", n, 0, size_t(n)))); }

  // As a member it is built before SetUp runs and destroyed after TearDown, so it is there for
  // every opening in a test.
  started_sound_manager sound_manager;
  ScratchFolder scratch;
  uint16 saved_flags = 0;
};

TEST_F(SoundsFileTest, ADefinitionIsReadFieldByFieldFromItsBytes)
{
  bytes b = file_with(1, "snd2", 1, 2, 2);
  // The samples start right behind the two definitions, at 260 + 2 * 64 = 388.
  const size_t group = b.size();
  // The 100 bytes hold both permutations, 40 bytes each at offsets 0 and 40, so the definition
  // passes the checks made on opening.
  b.resize(group + 100, 0x80);
  definition_fields d;
  d.code = 7;
  d.behavior = 2;
  d.flags = 0x0031;
  d.chance = 0x8000;
  d.permutations = 2;
  d.group = int32_t(group);
  d.single = 40;
  d.total = 100;
  d.offsets[0] = 0;
  d.offsets[1] = 40;
  // The fields go into the second place, so a wrong header size or stride would show in the values
  // read back.
  put_definition(b, 1, d);
  put16(b, 260, uint16_t(NONE)); // sound 0 has none

  ASSERT_TRUE(open(b));
  ASSERT_EQ(number_of_sound_definitions(), 2);
  EXPECT_EQ(number_of_sound_sources(), 1);
  const sound_definition* none = get_sound_definition(0);
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->sound_code, NONE);
  const sound_definition* s = get_sound_definition(1);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->sound_code, 7);
  EXPECT_EQ(s->behavior_index, 2);
  EXPECT_EQ(s->flags, 0x0031);
  EXPECT_EQ(s->chance, 0x8000);
  EXPECT_EQ(s->low_pitch, 0x8000);
  EXPECT_EQ(s->high_pitch, 0x18000);
  EXPECT_EQ(s->permutations, 2);
  EXPECT_EQ(s->permutations_played, 0x5555);
  EXPECT_EQ(s->group_offset, int32(group));
  EXPECT_EQ(s->single_length, 40);
  EXPECT_EQ(s->total_length, 100);
  EXPECT_EQ(s->sound_offsets[1], 40);
  EXPECT_EQ(s->last_played, 0x01020304u);
  // Opening reads the definitions alone. The samples are not loaded yet, so there is no pointer
  // and no size.
  EXPECT_EQ(s->ptr, nullptr);
  EXPECT_EQ(s->size, 0);
}

TEST_F(SoundsFileTest, IndexesOutsideTheTableHaveNoDefinition)
{
  open_known(3);
  // A table of three has the indexes 0 to 2, so -1 and 3 are the nearest ones outside it.
  EXPECT_EQ(get_sound_definition(-1), nullptr);
  EXPECT_EQ(get_sound_definition(3), nullptr);
  EXPECT_NE(get_sound_definition(2), nullptr);
}

TEST_F(SoundsFileTest, TheOldLayoutHasOneSourceOfAsManySoundsAsTheSourceCountSays)
{
  // A sound count of 0 marks the old layout, in which the source count of 200 is the number of
  // sounds.
  ASSERT_TRUE(open(file_with(1, "snd2", 200, 0, 200)));
  EXPECT_EQ(number_of_sound_definitions(), 200);
  EXPECT_EQ(number_of_sound_sources(), 1);
}

TEST_F(SoundsFileTest, OnlyTheFirstTwoSourcesAreReadAndNeedBeThere)
{
  // Three sources announced, the third's definitions missing from the file.
  bytes b = file_with(1, "snd2", 3, 4, 8);
  // Three sources of four sounds would need 12 definitions, and the file has 8, enough for two.
  // Without permutations they need no sample data.
  for (size_t i = 0; i < 8; ++i) {
    definition_fields d;
    d.code = int16_t(i);
    d.permutations = 0;
    put_definition(b, i, d);
  }
  ASSERT_TRUE(open(b));
  EXPECT_EQ(number_of_sound_definitions(), 4);
  EXPECT_EQ(number_of_sound_sources(), 2);
  // Sound 3 of the first source carries code 3 and that of the second code 7, so the code tells
  // which source was read.
  EXPECT_EQ(get_first_source_sound_definition(3)->sound_code, 3);
}

TEST_F(SoundsFileTest, TheSecondSourceIsChosenWithSixteenBitsAndFallsBackWhereItHasNoPermutations)
{
  // The four entries are codes 10 and 11 for the first source and 12 and 13 for the second, all
  // sharing one group of 64 bytes.
  bytes b = file_with(1, "snd2", 2, 2, 4);
  const size_t group = b.size();
  b.resize(group + 64, 0);
  for (size_t i = 0; i < 4; ++i) {
    definition_fields d;
    d.code = int16_t(10 + i);
    d.group = int32_t(group);
    d.single = d.total = 64;
    d.permutations = i == 3 ? 0 : 1; // the 16-bit entry of sound 1 has none
    put_definition(b, i, d);
  }
  sound_prefs->flags = _16bit_sound_flag;
  ASSERT_TRUE(open(b));
  EXPECT_TRUE(second_sound_source_selected());
  EXPECT_EQ(get_sound_definition(0)->sound_code, 12);
  EXPECT_EQ(get_sound_definition(1)->sound_code, 11) << "the 8-bit entry plays";

  sound_prefs->flags = 0;
  // The file is opened again after the preference changes, and the choice of source is checked on
  // the new opening.
  ASSERT_TRUE(open(b));
  EXPECT_FALSE(second_sound_source_selected());
  EXPECT_EQ(get_sound_definition(0)->sound_code, 10);

  // A one-source file with the 16-bit preference on keeps the first source.
  sound_prefs->flags = _16bit_sound_flag;
  ASSERT_TRUE(open(file_with(1, "snd2", 1, 1, 1)));
  EXPECT_FALSE(second_sound_source_selected());
}

TEST_F(SoundsFileTest, FilesThatAreNoSoundsFilesAreRefusedAndTheOldTableStays)
{
  bytes truncated_header = file_with(1, "snd2", 1, 1, 1);
  truncated_header.resize(200);
  bytes truncated_definitions = file_with(1, "snd2", 1, 10, 10);
  // Ten definitions need 260 + 640 = 900 bytes. This leaves 899, one byte short of the last.
  truncated_definitions.resize(260 + 64 * 9 + 63);
  // The last case announces 32767 times 32767 definitions of 64 bytes, close to 69 billion bytes,
  // in a file of 324. It has to be refused before room for such a table is asked for.
  const struct {
    const char* what;
    bytes data;
  } cases[] = {
      {"version 2", file_with(2, "snd2", 1, 1, 1)},
      {"a version far past 1", file_with(0x7FFFFFFF, "snd2", 1, 1, 1)},
      {"another tag", file_with(1, "snd1", 1, 1, 1)},
      {"a negative source count", file_with(1, "snd2", -1, 1, 1)},
      {"a negative sound count", file_with(1, "snd2", 1, -1, 1)},
      {"a short header", truncated_header},
      {"an empty file", bytes()},
      {"definitions cut short", truncated_definitions},
      {"counts asking for gigabytes", file_with(1, "snd2", 32767, 32767, 1)},
  };
  for (const auto& c : cases) {
    // Five sounds are loaded again for each case. None of the damaged files announces five, so the
    // count shows whose table is in use.
    open_known(5);
    EXPECT_FALSE(open(c.data, "Damaged")) << c.what;
    EXPECT_EQ(number_of_sound_definitions(), 5) << c.what;
  }
  // The file left open is the old one.
  open_known(5);
  EXPECT_FALSE(open(file_with(1, "snd1", 1, 1, 1), "Damaged"));
  uint8 first[4];
  ASSERT_EQ(read_sound_group(0, 4, first), 0);
  // The first four bytes of a sounds file are its version, high byte first, so the fourth is 1.
  EXPECT_EQ(first[3], 1);

  FileSpecifier missing(scratch.file("missing").c_str());
  EXPECT_FALSE(open_sound_file(missing));
  EXPECT_EQ(number_of_sound_definitions(), 5);
}

TEST_F(SoundsFileTest, DefinitionsThatDoNotFitTheFileAreRefusedWithAWarning)
{
  struct bad_case {
    const char* what;
    definition_fields d;
  };
  // Two definitions end at byte 388, where the group starts. With 200 bytes of samples the file
  // ends at 588.
  const int32_t group = 260 + 64 * 2;
  const int32_t length = 200; // bytes of group data in the file
  // Builds a definition that fits exactly, two permutations of 100 bytes in a group of 200, and
  // then lets the case spoil it. What is refused is thus due to that change alone.
  auto fields = [&](auto change) {
    definition_fields d;
    d.code = 1;
    d.permutations = 2;
    d.group = group;
    d.single = 100;
    d.total = length;
    d.offsets[1] = 100;
    change(d);
    return d;
  };
  // A group at 389 would end at 589, one past the file. A first offset of 90 stays inside the
  // group, as 90 + 100 = 190, but passes the single length of 100. A second offset of 190 would
  // end at 290.
  const bad_case cases[] = {
      {"six permutations", fields([](definition_fields& d) { d.permutations = 6; })},
      {"negative permutations", fields([](definition_fields& d) { d.permutations = -1; })},
      {"six permutations of no sound", fields([](definition_fields& d) {
         d.code = NONE;
         d.permutations = 6;
       })},
      {"an unknown behaviour", fields([](definition_fields& d) { d.behavior = 3; })},
      {"a group past the end", fields([&](definition_fields& d) { d.group = group + 1; })},
      {"a negative group offset", fields([](definition_fields& d) { d.group = -4; })},
      {"a total shorter than one permutation", fields([](definition_fields& d) { d.total = 50; })},
      {"a negative single length", fields([](definition_fields& d) { d.single = -1; })},
      {"a gigantic total", fields([](definition_fields& d) { d.total = 0x7FFFFFFF; })},
      {"an offset past the single length", fields([](definition_fields& d) { d.offsets[0] = 90; })},
      {"an offset past the group", fields([](definition_fields& d) { d.offsets[1] = 190; })},
      {"a negative offset", fields([](definition_fields& d) { d.offsets[1] = -8; })},
  };
  for (const bad_case& c : cases) {
    bytes b = file_with(1, "snd2", 1, 2, 2);
    b.resize(size_t(group + length), 0);
    put_definition(b, 0, fields([](definition_fields&) {}));
    put_definition(b, 1, c.d);
    // The capture must exist before the file is opened, because the warning is logged during the
    // opening.
    LogCapture log;
    ASSERT_TRUE(open(b)) << c.what;
    EXPECT_EQ(get_sound_definition(0)->permutations, 2) << c.what << ": the sound beside it stays";
    const sound_definition* refused = get_sound_definition(1);
    ASSERT_NE(refused, nullptr);
    // A refused definition is turned into an empty one instead of failing the whole file, so the
    // indexes of the other sounds do not shift.
    EXPECT_EQ(refused->sound_code, NONE) << c.what;
    EXPECT_EQ(refused->permutations, 0) << c.what;
    EXPECT_NE(log.body().find("sound 1 of source 0 refused"), std::string::npos) << c.what;
  }
}

// The player is told once per file which sounds file is refused, or has
// refused definitions, and what is played instead.
TEST_F(SoundsFileTest, ADamagedFileIsNamedOnceWithWhatIsPlayedInstead)
{
  bytes partly = file_with(1, "snd2", 1, 2, 2);
  definition_fields outside;
  outside.code = 1;
  // The group starts far beyond the end of this small file, so this one definition is refused
  // while the file itself opens.
  outside.group = 0x7FFFFF00;
  put_definition(partly, 1, outside);
  const struct {
    const char* name;
    bytes data;
    bool opens;
    const char* said;
  } cases[] = {
      {"Cut", file_with(1, "snd2", 1, 10, 3), false, "is damaged; the sounds loaded before stay."},
      {"Newer", file_with(2, "snd2", 1, 1, 1), false,
       "is of a version this game cannot read; the sounds loaded before stay."},
      {"Partly", partly, true, "is damaged; some sounds will not play."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    open_known(5);
    testing::internal::CaptureStderr();
    EXPECT_EQ(c.opens, open(c.data, c.name));
    // The second opening gives the same answer but adds no line: the text captured over both must
    // hold the message once.
    EXPECT_EQ(c.opens, open(c.data, c.name));
    EXPECT_EQ("The sounds file \"" + scratch.file(c.name) + "\" " + c.said + "\n",
              testing::internal::GetCapturedStderr());
  }
  // A missing file is no damage.
  testing::internal::CaptureStderr();
  FileSpecifier missing(scratch.file("missing").c_str());
  EXPECT_FALSE(open_sound_file(missing));
  EXPECT_EQ("", testing::internal::GetCapturedStderr());
}

TEST_F(SoundsFileTest, ReadsFromTheFileStayInsideIt)
{
  bytes b = file_with(1, "snd2", 1, 1, 1);
  // The file is now 260 + 64 + 1 = 325 bytes long, and the last one, at 324, has a value of its
  // own to recognise.
  b.push_back(0xAB);
  ASSERT_TRUE(open(b));
  uint8 buffer[8] = {};
  EXPECT_EQ(read_sound_group(int32(b.size()) - 1, 1, buffer), 0);
  EXPECT_EQ(buffer[0], 0xAB);
  EXPECT_EQ(read_sound_group(int32(b.size()) - 1, 2, buffer), -1);
  EXPECT_EQ(read_sound_group(-1, 1, buffer), -1);
  // Offset plus length does not fit in 32 signed bits here. A check that added the two without
  // care would wrap to a negative end and let the read pass.
  EXPECT_EQ(read_sound_group(0x7FFFFFFF, 8, buffer), -1);
  EXPECT_EQ(read_sound_group(0, -1, buffer), -1);
  close_sound_file();
  EXPECT_EQ(read_sound_group(0, 1, buffer), -1);
}

TEST_F(SoundsFileTest, SwitchingFilesFirstStopsAndUnloadsEverySound)
{
  // Counts the recorded requests to stop and unload everything. The records are cleared before
  // each opening under test, so that earlier openings do not count.
  const auto unloads = [] {
    return sound_manager_requests_of(sound_manager_request::all_stopped_and_unloaded).size();
  };
  open_known(2);
  clear_sound_manager_requests();
  open_known(3);
  EXPECT_EQ(unloads(), 1u);
  clear_sound_manager_requests();
  // The old sounds must stay usable after a refusal, so the new file has to be checked before
  // anything is unloaded.
  EXPECT_FALSE(open(file_with(1, "nope", 1, 1, 1), "Damaged"));
  EXPECT_EQ(unloads(), 0u) << "a refused file unloads nothing";
}

// The builder's headers, pinned by bytes.
TEST(SoundHeaderBytes, StandardAndExtendedHeadersAreLaidOutByTheirFieldTables)
{
  const bytes samples = {0x80, 0xFF, 0x00, 0x7F};
  // A standard header takes 22 bytes: the sample count 4 at offset 4, the rate as 16.16 fixed
  // point at 8, where 0x5622 is 22050, then the loop points, the encoding 0x00 and the base note
  // 0x3C.
  const bytes standard = {0, 0, 0, 0, 0, 0, 0, 4, 0x56, 0x22, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x3C,
                          0x80, 0xFF, 0x00, 0x7F};
  EXPECT_EQ(scenario::standard_sound_header_bytes(samples, 22050), standard);

  // The extended header takes 64 bytes and is marked by 0xFF at offset 20. It gives one channel at
  // 4 and 16 bits at 48, so the four sample bytes make the two frames written at 22.
  bytes extended(64, 0);
  put32(extended, 4, 1);
  put32(extended, 8, 11025u << 16);
  extended[20] = 0xFF;
  extended[21] = 0x3C;
  put32(extended, 22, 2);
  put16(extended, 48, 16);
  extended.insert(extended.end(), samples.begin(), samples.end());
  EXPECT_EQ(scenario::extended_sound_header_bytes(samples, 11025), extended);
}

} // namespace
