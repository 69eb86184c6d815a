// Data files along the data search path, the default files, and the file
// finders over directory trees built by the tests.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FileHandler.h"
#include "TextStrings.h"
#include "XML_DataBlock.h"
#include "XML_ElementParser.h"
#include "find_files.h"
#include "fork_fixtures.h"
#include "zml_fixtures.h"

namespace fs = std::filesystem;

namespace {

typedef std::vector<uint8_t> byte_list;

// Stores the high byte first whatever the host's byte order, so 0x1234 becomes 0x12 at "at" and
// 0x34 after it. The index isn't checked; the caller must have sized the list already.
void put_be16(byte_list& data, size_t at, uint16_t value) {
  data[at] = static_cast<uint8_t>(value >> 8);
  data[at + 1] = static_cast<uint8_t>(value);
}

void put_be32(byte_list& data, size_t at, uint32_t value) {
  // The shift falls from 24 to 0 as the index rises, so 0x01020304 is stored as 01 02 03 04.
  for (int i = 0; i < 4; i++)
    data[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

// The terminating zero is not copied. The builders below start from zero-filled lists, so the
// bytes after the text are zero anyway.
void put_text(byte_list& data, size_t at, const char* text) {
  for (size_t i = 0; text[i]; i++)
    data[at + i] = static_cast<uint8_t>(text[i]);
}

// A wad header from its field table: version (2) at 0, data version (2) at
// 2, the name (64) at 4, the checksum (4) at 68, the directory offset (4) at
// 72; the first entry's tag at 128 tells a map ("PNTS") from a physics file
// ("MNpx").
byte_list wad_file(const char* first_tag, uint32_t checksum) {
  // 160 bytes leave 16 after the directory offset of 144 stored below, and the tag at 128 lies in
  // front of that directory.
  byte_list data(160, 0);
  put_be16(data, 0, 4);
  put_be16(data, 2, 1);
  put_text(data, 4, "fixture");
  put_be32(data, 68, checksum);
  put_be32(data, 72, 144);
  put_text(data, 128, first_tag);
  return data;
}

byte_list map_file(uint32_t checksum) { return wad_file("PNTS", checksum); }
byte_list physics_file(uint32_t checksum) { return wad_file("MNpx", checksum); }

// 32 empty collection headers: every offset 0 within the file.
byte_list shapes_file() { return byte_list(1024, 0); }

// Version 1 and "snd2"; the bytes at 68 may hold any value.
byte_list sounds_file(uint32_t value_at_68 = 0) {
  // 80 bytes are enough to contain the whole four-byte field at 68, so a checksum reader gets a
  // value from this file too.
  byte_list data(80, 0);
  put_be32(data, 0, 1);
  put_text(data, 4, "snd2");
  put_be32(data, 68, value_at_68);
  return data;
}

// The bytes stop before the terminating zero: "f" makes a file of one byte.
byte_list text_file(const char* text) { return byte_list(text, text + strlen(text)); }

void write(const std::string& path, const byte_list& data) {
  // Missing parent directories are made here, so a test can write a nested path such as "/b/z" in
  // one call.
  fs::create_directories(fs::path(path).parent_path());
  // Opening this way replaces an existing file's contents, and the stream is closed on return,
  // before the test looks at the file.
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

void set_date(const std::string& path, time_t seconds) {
  // The first entry is the access time and the second the modification time, both set to whole
  // seconds with no microseconds.
  struct timeval times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(utimes(path.c_str(), times), 0) << path;
}

// Keeps the order of the files, so comparing the result with a list checks the search order as
// well as which files were found.
std::vector<std::string> paths_of(const std::vector<FileSpecifier>& files) {
  std::vector<std::string> paths;
  for (const FileSpecifier& file : files)
    paths.push_back(file.get_path_string());
  return paths;
}

// A scratch tree with its own data search path; the string sets of the
// default names are put back afterwards.
class DataFiles : public testing::Test {
protected:
  void SetUp() override {
    // In this style the child of a death test starts the test program again and runs the test from
    // its beginning up to the EXPECT_EXIT, so whatever a test prepares before that statement is
    // prepared again in the child.
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    saved_path = data_search_path;
    data = root.path() + "/data";
    fs::create_directories(data);
    // The same directory is listed twice, so tests that keep this path also run with a duplicate
    // entry. A file there must still be found, and a missing one must still be reported as
    // missing.
    use_search_path({data, data});
    // The theme directory name is the last index saved, inclusive. TearDown must cover the same
    // range, and a test that changes an entry beyond it would leak the change into later tests.
    for (int16 i = 0; i <= _default_theme_directory_name; i++) {
      const char* text = get_cstring_from_set(DEFAULT_FILE_NAMES_SET, i);
      saved_names.push_back(text ? text : std::string());
      // A missing entry and an empty one both give an empty string in saved_names; this flag alone
      // tells them apart when they are put back.
      saved_present.push_back(text != nullptr);
    }
  }

  void TearDown() override {
    data_search_path = saved_path;
    for (int16 i = 0; i <= _default_theme_directory_name; i++) {
      // An entry that was missing is removed again instead of being set to empty text, so the set
      // returns to the state SetUp found.
      if (saved_present[i])
        put_string_in_set(DEFAULT_FILE_NAMES_SET, i, saved_names[i].c_str());
      else
        remove_string_from_set(DEFAULT_FILE_NAMES_SET, i);
    }
  }

  // Replaces the whole path in the given order. An empty list leaves no directory to search, which
  // one test below relies on.
  void use_search_path(const std::vector<std::string>& directories) {
    data_search_path.clear();
    for (const std::string& directory : directories)
      data_search_path.push_back(FileSpecifier(directory));
  }

  ScratchFolder root;
  std::string data;
  std::vector<FileSpecifier> saved_path;
  std::vector<std::string> saved_names;
  std::vector<bool> saved_present;
};

} // namespace

TEST_F(DataFiles, NameIsFoundInTheFirstDirectoryHoldingIt) {
  // "Shared" is in both directories and must come from the first. "Only here" is in the second
  // alone, so that lookup has to go past a directory without the file.
  const std::string first = root.path() + "/first", second = root.path() + "/second";
  write(second + "/Shared", text_file("2"));
  write(second + "/Only here", text_file("2"));
  write(first + "/Shared", text_file("1"));
  use_search_path({first, second});

  FileSpecifier file;
  ASSERT_TRUE(find_in_data_path(file, "Shared"));
  EXPECT_EQ(file.get_path_string(), first + "/Shared");
  EXPECT_EQ(file.get_error(), 0);
  // The file object still holds the first result here, so a successful lookup must replace it.
  ASSERT_TRUE(find_in_data_path(file, "Only here"));
  EXPECT_EQ(file.get_path_string(), second + "/Only here");
}

TEST_F(DataFiles, MissingNameLeavesTheLastCandidateWithItsError) {
  const std::string first = root.path() + "/first", second = root.path() + "/second";
  // The trailing slashes must not show up in the result: "second//" joined with "Nothing" is
  // expected as "second/Nothing".
  use_search_path({first + "/", second + "//"});
  FileSpecifier file("untouched");
  EXPECT_FALSE(find_in_data_path(file, "Nothing"));
  EXPECT_EQ(file.get_path_string(), second + "/Nothing");
  EXPECT_EQ(file.get_error(), ENOENT);

  // With no directories there is no candidate to leave behind, so the argument keeps its old path.
  use_search_path({});
  FileSpecifier other("untouched");
  EXPECT_FALSE(find_in_data_path(other, "Nothing"));
  EXPECT_EQ(other.get_path_string(), "untouched");
}

TEST_F(DataFiles, NamesOfSeveralPartsFindRegularFilesOnly) {
  write(data + "/Music/Intro", text_file("intro"));
  fs::create_directories(data + "/Themes/Default");
  fs::create_symlink(data + "/Music/Intro", data + "/Linked");
  fs::create_symlink(data + "/Themes", data + "/Linked Directory");
  FileSpecifier file;
  ASSERT_TRUE(find_in_data_path(file, "Music/Intro"));
  EXPECT_EQ(file.get_path_string(), data + "/Music/Intro");
  ASSERT_TRUE(find_in_data_path(file, "Linked")) << "a link to a file is that file";
  // The path reported is the link's own, not that of its target.
  EXPECT_EQ(file.get_path_string(), data + "/Linked");

  // A directory is no data file, even one reached through a link.
  for (const char* name : {"Themes/Default", "Music", "Linked Directory"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(find_in_data_path(file, name));
    EXPECT_EQ(file.get_path_string(), data + "/" + name);
    // EISDIR tells a name that exists but is a directory from one that isn't there, which gives
    // ENOENT.
    EXPECT_EQ(file.get_error(), EISDIR);
  }
}

TEST_F(DataFiles, NamesThatWouldLeaveTheDataDirectoriesAreNotLookedFor) {
  // This file really exists one level above the data directory, so "../outside" has to fail
  // because the name is refused, not because nothing is there.
  write(root.path() + "/outside", text_file("secret"));
  fs::create_directories(data + "/sub");
  // The empty name, and an empty or "." part, would name the directory
  // holding it: the data directory itself for the empty name.
  const char* refused[] = {"../outside", "sub/../../outside", "..", "sub/..", "/etc/passwd", "/",
                           "sub/../x/../../outside", "", "sub/", "sub//x", ".", "sub/.", "./sub"};
  for (const char* name : refused) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(data_file_name_is_safe(name));
    FileSpecifier file("untouched");
    EXPECT_FALSE(find_in_data_path(file, name));
    // A name that was looked up and not found would leave its last candidate here. The unchanged
    // path shows that no lookup took place.
    EXPECT_EQ(file.get_path_string(), "untouched");
  }
  // Dots matter only when they make up a whole part: "..hidden", "a..b" and "sub/..." contain two
  // or more but have no part equal to "." or "..". These names need not exist, as only the name
  // check is called.
  const char* accepted[] = {"..hidden", "a..b", "sub/...", "sub/.x", "Map", "Themes/Default"};
  for (const char* name : accepted) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(data_file_name_is_safe(name));
  }
}

// No entry is changed here, so the getters work with the names the string set holds when the test
// starts.
TEST_F(DataFiles, DefaultFilesComeFromTheirStringSetNames) {
  write(data + "/Map", map_file(1));
  write(data + "/Shapes", shapes_file());
  write(data + "/Sounds", sounds_file());
  write(data + "/Physics Model", physics_file(2));
  write(data + "/Music", text_file("music"));

  struct default_case {
    bool (*get)(FileSpecifier&);
    const char* name;
  };
  const default_case cases[] = {
      {get_default_map_file, "Map"},         {get_default_shapes_file, "Shapes"},
      {get_default_sounds_file, "Sounds"},   {get_default_physics_file, "Physics Model"},
      {get_default_music_file, "Music"},
  };
  for (const default_case& c : cases) {
    SCOPED_TRACE(c.name);
    FileSpecifier file;
    ASSERT_TRUE(c.get(file));
    EXPECT_EQ(file.get_path_string(), data + "/" + c.name);
  }
}

// The data directory is empty, and these getters answer false. The map and shapes getters end the
// program in the same situation, as a later test checks.
TEST_F(DataFiles, OptionalDefaultsReportAMissingFile) {
  FileSpecifier file;
  EXPECT_FALSE(get_default_sounds_file(file));
  EXPECT_FALSE(get_default_physics_file(file));
  EXPECT_FALSE(get_default_music_file(file));
  EXPECT_FALSE(default_theme_file(file));
}

TEST_F(DataFiles, RenamedEntryIsTheNameLookedFor) {
  // Both files exist, so a getter that ignored the changed entry would find "Sounds" and fail the
  // path comparison.
  write(data + "/Sounds", sounds_file());
  write(data + "/Noises", sounds_file());
  put_string_in_set(DEFAULT_FILE_NAMES_SET, _default_sounds_file_name, "Noises");
  FileSpecifier file;
  ASSERT_TRUE(get_default_sounds_file(file));
  EXPECT_EQ(file.get_path_string(), data + "/Noises");
}

// An empty or missing entry names no file: it must not find the data
// directory itself, which would skip the files-missing alert and have the
// directory opened as a data file later.
TEST_F(DataFiles, EmptyOrMissingEntryFindsNothing) {
  // The files with the usual names are present, so falling back to those names in place of the
  // empty or missing entry would be noticed.
  write(data + "/Physics Model", physics_file(2));
  write(data + "/Music", text_file("music"));
  put_string_in_set(DEFAULT_FILE_NAMES_SET, _default_physics_file_name, "");
  remove_string_from_set(DEFAULT_FILE_NAMES_SET, _default_music_file_name);
  FileSpecifier file("untouched");
  EXPECT_FALSE(get_default_physics_file(file));
  EXPECT_FALSE(get_default_music_file(file));
  EXPECT_EQ(file.get_path_string(), "untouched");

  put_string_in_set(DEFAULT_FILE_NAMES_SET, _default_theme_directory_name, "");
  fs::create_directories(data + "/Themes");
  EXPECT_FALSE(default_theme_file(file)) << "the Themes directory itself is no theme";
}

TEST_F(DataFiles, EmptyMapNameEndsWithTheFilesAlert) {
  const char* expected = "^FATAL: Please be sure the files 'Map', 'Shapes', 'Images' and 'Sounds'";
  // Map and Shapes both exist, so the alerts expected below can only come from the entries that
  // name them.
  write(data + "/Map", map_file(1));
  write(data + "/Shapes", shapes_file());
  FileSpecifier file;

  // String set 129 lacking the entry.
  remove_string_from_set(DEFAULT_FILE_NAMES_SET, _default_map_file_name);
  EXPECT_EXIT(get_default_map_file(file), testing::ExitedWithCode(1), expected);

  // ZML setting the entry to the empty text.
  XML_ElementParser root("");
  // The parsers are nested like the elements of the text below: an unnamed root, then "solenari",
  // then the string sets. From here on "root" is that parser, hiding the fixture's scratch folder.
  XML_ElementParser solenari("solenari");
  root.attach_child(&solenari);
  solenari.attach_child(get_string_sets_parser());
  RecordingDataBlock block;
  ASSERT_TRUE(parse_block(block, &root, "<solenari><stringset index='129'><string index='0'></string>"
                                        "</stringset></solenari>"));
  // The text set index 0, so this relies on the shapes name being that entry. It also shows that
  // the entry is present and empty, since a null pointer would not compare equal to "".
  ASSERT_STREQ(get_cstring_from_set(DEFAULT_FILE_NAMES_SET, _default_shapes_file_name), "");
  EXPECT_EXIT(get_default_shapes_file(file), testing::ExitedWithCode(1), expected);
}

// The optional getter answers false with EISDIR, while the required one ends the program just as
// if the file were missing.
TEST_F(DataFiles, DirectoryNamedLikeADataFileIsMissing) {
  fs::create_directories(data + "/Map");
  fs::create_directories(data + "/Sounds");
  FileSpecifier file;
  EXPECT_FALSE(get_default_sounds_file(file));
  EXPECT_EQ(file.get_error(), EISDIR);
  EXPECT_EXIT(get_default_map_file(file), testing::ExitedWithCode(1), "^FATAL: Please be sure the files");
}

TEST_F(DataFiles, RenamedEntryCannotLeadOutOfTheDataDirectories) {
  // The targets exist, so following the names would succeed: "../Elsewhere" leads from the data
  // directory to this file, and "../../Stolen" leads from its Themes directory to the one made
  // next.
  write(root.path() + "/Elsewhere", sounds_file());
  fs::create_directories(root.path() + "/Stolen");
  put_string_in_set(DEFAULT_FILE_NAMES_SET, _default_sounds_file_name, "../Elsewhere");
  // An absolute path, which must be refused as well and not joined to the data directory.
  put_string_in_set(DEFAULT_FILE_NAMES_SET, _default_physics_file_name, root.path().c_str());
  put_string_in_set(DEFAULT_FILE_NAMES_SET, _default_theme_directory_name, "../../Stolen");
  FileSpecifier file("untouched");
  EXPECT_FALSE(get_default_sounds_file(file));
  EXPECT_FALSE(get_default_physics_file(file));
  EXPECT_FALSE(default_theme_file(file));
  EXPECT_EQ(file.get_path_string(), "untouched");
}

TEST_F(DataFiles, DefaultThemeIsTheNamedDirectoryUnderThemes) {
  fs::create_directories(data + "/Themes/Default");
  // Both themes exist, so only the string set entry decides which one is returned.
  fs::create_directories(data + "/Themes/Brass");
  FileSpecifier file;
  ASSERT_TRUE(default_theme_file(file));
  EXPECT_EQ(file.get_path_string(), data + "/Themes/Default");
  put_string_in_set(DEFAULT_FILE_NAMES_SET, _default_theme_directory_name, "Brass");
  ASSERT_TRUE(default_theme_file(file));
  EXPECT_EQ(file.get_path_string(), data + "/Themes/Brass");
}

TEST_F(DataFiles, MissingMapOrShapesEndsTheProgramWithTheFilesAlert) {
  // This is a regular expression, hence the escaped dot and parentheses. The "^" and "$" anchors
  // make the alert, with its newline, the whole error output, so any extra message fails the test.
  const char* expected =
      "^FATAL: Please be sure the files 'Map', 'Shapes', 'Images' and 'Sounds' are correctly installed and try "
      "again\\. \\(error -1\\)\n$";
  FileSpecifier file;
  EXPECT_EXIT(get_default_map_file(file), testing::ExitedWithCode(1), expected);
  EXPECT_EXIT(get_default_shapes_file(file), testing::ExitedWithCode(1), expected);
  // A name refused for leaving the data directories counts as missing.
  write(root.path() + "/Map", map_file(1));
  // From the data directory "../Map" would reach the map just written, so the alert proves that
  // the name was refused.
  put_string_in_set(DEFAULT_FILE_NAMES_SET, _default_map_file_name, "../Map");
  EXPECT_EXIT(get_default_map_file(file), testing::ExitedWithCode(1), expected);
}

namespace {

// A small tree whose entries are written out of sorted order. It mixes upper and lower case,
// several kinds of file, and entries that a search must pass over.
struct ListingTree {
  std::string top;
  explicit ListingTree(const std::string& at) : top(at) {
    write(top + "/b/z", text_file("z"));
    write(top + "/b/a", map_file(7));
    write(top + "/a/y", sounds_file());
    write(top + "/B", shapes_file());
    write(top + "/a1", map_file(7));
    // Has the contents of a map, so a search for maps would list it if hidden files were not
    // skipped.
    write(top + "/.hidden", map_file(7));
    // Neither the empty directory nor the link to a missing target may add anything to the
    // results.
    fs::create_directories(top + "/empty");
    fs::create_symlink(top + "/nowhere", top + "/dangling");
  }
};

} // namespace

TEST_F(DataFiles, SearchOffersFilesDepthFirstDirectoriesFirstInByteOrder) {
  ListingTree tree(root.path() + "/tree");
  std::vector<FileSpecifier> found;
  FindAllFiles all(found);
  FileSpecifier top(tree.top);
  EXPECT_FALSE(all.search(top, _file_type_none, true)) << "collecting never stops the search";
  // The directories "a" and "b" are emptied before the files beside them are offered. "B" precedes
  // "a1" because its byte, 0x42, is lower than 0x61; sorting without regard to case would swap
  // them.
  EXPECT_EQ(paths_of(found), (std::vector<std::string>{tree.top + "/a/y", tree.top + "/b/a", tree.top + "/b/z",
                                                       tree.top + "/B", tree.top + "/a1"}));

  // The finder goes on adding to this vector, so it is cleared before the second search.
  found.clear();
  EXPECT_FALSE(all.search(top, _file_type_none, false));
  EXPECT_EQ(paths_of(found), (std::vector<std::string>{tree.top + "/B", tree.top + "/a1"}));
}

TEST_F(DataFiles, OnlyFilesOfTheWantedKindAreOffered) {
  ListingTree tree(root.path() + "/tree");
  struct kind_case {
    file_type_code type;
    std::vector<std::string> expected;
  };
  // Map files have the tag "PNTS" and physics files "MNpx", so the maps in the tree must not be
  // offered as physics. The one-byte text "z" belongs to none of these kinds.
  const kind_case cases[] = {
      {_file_type_map, {tree.top + "/b/a", tree.top + "/a1"}},
      {_file_type_sounds, {tree.top + "/a/y"}},
      {_file_type_shapes, {tree.top + "/B"}},
      {_file_type_physics, {}},
  };
  for (const kind_case& c : cases) {
    SCOPED_TRACE(c.type);
    std::vector<FileSpecifier> found;
    FindAllFiles all(found);
    FileSpecifier top(tree.top);
    EXPECT_FALSE(all.search(top, c.type, true));
    EXPECT_EQ(paths_of(found), c.expected);
  }
}

TEST_F(DataFiles, SearchOfADirectoryThatCannotBeListedFails) {
  std::vector<FileSpecifier> found;
  FindAllFiles all(found);
  FileSpecifier missing(root.path() + "/no such directory");
  // A search that runs to its end without being stopped returns false too, so the empty list is
  // checked as well.
  EXPECT_FALSE(all.search(missing, _file_type_none, true));
  EXPECT_TRUE(found.empty());
}

TEST_F(DataFiles, LinksBackUpTheTreeAreNotFollowedTwice) {
  const std::string top = root.path() + "/loop";
  write(top + "/sub/file", text_file("f"));
  write(top + "/real/inner", text_file("i"));
  // A relative link is resolved from the directory it lies in: ".." in "sub" is the top and "." is
  // "sub" itself. Without a record of the directories visited, the search would enter them again
  // through these links.
  fs::create_directory_symlink("..", top + "/sub/up");
  fs::create_directory_symlink(".", top + "/sub/self");
  fs::create_directory_symlink(top, top + "/sub/absolute");
  fs::create_directory_symlink("real", top + "/twin");

  std::vector<FileSpecifier> found;
  FindAllFiles all(found);
  FileSpecifier start(top);
  EXPECT_FALSE(all.search(start, _file_type_none, true));
  // "real" is searched before its twin link, and each directory only once.
  EXPECT_EQ(paths_of(found), (std::vector<std::string>{top + "/real/inner", top + "/sub/file"}));
}

TEST_F(DataFiles, ChecksumSearchPrefersSubdirectoriesAndTheFirstInByteOrder) {
  // This map lies directly in the data directory and has the same checksum as the one three levels
  // down. The deeper one must win because subdirectories are searched before the files beside
  // them.
  write(data + "/Map", map_file(0x12345678));
  write(data + "/Maps/Extra/Deep", map_file(0x12345678));
  write(data + "/b/Second", map_file(0xCAFEF00D));
  // Written after "b/Second" but expected before it, so the order of creation can't decide the
  // result.
  write(data + "/a/First", map_file(0xCAFEF00D));

  FileSpecifier file;
  ASSERT_TRUE(search_wad_by_checksum(file, _file_type_map, 0x12345678));
  EXPECT_EQ(file.get_path_string(), data + "/Maps/Extra/Deep");
  ASSERT_TRUE(search_wad_by_checksum(file, _file_type_map, 0xCAFEF00D));
  EXPECT_EQ(file.get_path_string(), data + "/a/First");

  FileSpecifier unchanged("untouched");
  // The first call asks for a checksum no file has; the second asks for one that exists, but only
  // in maps. Both must leave the argument alone.
  EXPECT_FALSE(search_wad_by_checksum(unchanged, _file_type_map, 0x0BADF00D));
  EXPECT_FALSE(search_wad_by_checksum(unchanged, _file_type_physics, 0x12345678));
  EXPECT_EQ(unchanged.get_path_string(), "untouched");
}

TEST_F(DataFiles, ChecksumSearchGoesOnToTheNextDataDirectory) {
  const std::string first = root.path() + "/first", second = root.path() + "/second";
  // The first directory holds a file of the right kind with another checksum, so the search must
  // pass over a candidate as well as move on to the next directory.
  write(first + "/Other", physics_file(1));
  write(second + "/Physics", physics_file(2));
  use_search_path({first, second});
  FileSpecifier file;
  ASSERT_TRUE(search_wad_by_checksum(file, _file_type_physics, 2));
  EXPECT_EQ(file.get_path_string(), second + "/Physics");
}

TEST_F(DataFiles, FileOfAnotherKindIsNeverTakenForItsChecksum) {
  // "a/Noise" comes before "z/Map" in search order and has the same four bytes at 68, so only the
  // check of the file's kind keeps it from being returned as the map.
  write(data + "/a/Noise", sounds_file(0x55AA55AA));
  write(data + "/z/Map", map_file(0x55AA55AA));
  FileSpecifier file;
  ASSERT_TRUE(search_wad_by_checksum(file, _file_type_map, 0x55AA55AA));
  EXPECT_EQ(file.get_path_string(), data + "/z/Map");
  // With any kind wanted, the first file in search order is taken.
  ASSERT_TRUE(search_wad_by_checksum(file, _file_type_none, 0x55AA55AA));
  EXPECT_EQ(file.get_path_string(), data + "/a/Noise");
}

TEST_F(DataFiles, ChecksumFinderReadsTheBigEndianFieldAt68) {
  struct checksum_case {
    const char* what;
    byte_list contents; // empty: no file
    bool matches;
  };
  // The field takes up bytes 68 to 71, so 72 bytes is the shortest file that holds it; one byte
  // less cuts off its end and must not match.
  byte_list exact(72, 0);
  put_be32(exact, 68, 0x01020304);
  byte_list short_by_one(exact.begin(), exact.end() - 1);
  byte_list little_endian(72, 0);
  // Stored as 04 03 02 01, which a little-endian read would take for the wanted 0x01020304.
  put_be32(little_endian, 68, 0x04030201);
  const checksum_case cases[] = {
      {"72 bytes", exact, true},
      {"71 bytes", short_by_one, false},
      {"other byte order", little_endian, false},
      {"no file", {}, false},
  };
  for (const checksum_case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = data + "/probe";
    // Clears away the previous case's file, so that "no file" really runs without one. Removing a
    // path that doesn't exist is no error.
    fs::remove(path);
    if (!c.contents.empty())
      write(path, c.contents);
    // A new finder for each case, since a result left by an earlier match would spoil the check
    // for an empty path.
    FindByChecksum finder(0x01020304);
    FileSpecifier file(path);
    EXPECT_EQ(finder.on_found(file), c.matches);
    EXPECT_EQ(finder.result.get_path_string(), c.matches ? path : std::string());
  }
}

TEST_F(DataFiles, ChecksumOfAWrappedFileIsReadFromItsDataFork) {
  byte_list fork = map_file(0x0A0B0C0D);
  const std::string path = data + "/Wrapped";
  // The data fork starts at 128; the file's own byte 68 is zero.
  write_applesingle_with_python(path, {{1, 128, static_cast<uint32_t>(fork.size()), fork}});
  FindByChecksum finder(0x0A0B0C0D);
  FileSpecifier file(path);
  EXPECT_TRUE(finder.on_found(file));
  // A finder for checksum 0 would match if the field were read from the wrapped file's own bytes
  // instead of its data fork.
  FindByChecksum raw(0);
  EXPECT_FALSE(raw.on_found(file));
}

TEST_F(DataFiles, DateSearchFindsTheFileOfThatModificationTime) {
  write(data + "/Old Shapes", shapes_file());
  write(data + "/New Shapes", shapes_file());
  write(data + "/Same Date Text", text_file("not shapes"));
  set_date(data + "/Old Shapes", 1000000000);
  set_date(data + "/New Shapes", 1300000000);
  // Same date as "New Shapes", so a file can share the date and still be wrong: the search must
  // check the kind too.
  set_date(data + "/Same Date Text", 1300000000);

  FileSpecifier file;
  ASSERT_TRUE(search_file_by_date(file, _file_type_shapes, 1300000000));
  EXPECT_EQ(file.get_path_string(), data + "/New Shapes");
  ASSERT_TRUE(search_file_by_date(file, _file_type_shapes, 1000000000));
  EXPECT_EQ(file.get_path_string(), data + "/Old Shapes");

  FileSpecifier unchanged("untouched");
  // No file has this date, which lies between the two that are set, so taking the nearest one
  // would be caught.
  EXPECT_FALSE(search_file_by_date(unchanged, _file_type_shapes, 1200000000));
  EXPECT_FALSE(search_file_by_date(unchanged, _file_type_sounds, 1300000000));
  EXPECT_EQ(unchanged.get_path_string(), "untouched");
}

TEST_F(DataFiles, FindersStopAtTheFirstMatch) {
  write(data + "/a", map_file(9));
  write(data + "/b", map_file(9));
  // A finder that counts the offers it got and stops at the first.
  struct counting : FileFinder {
    int offers = 0;
    // True tells the search to stop. Both files are maps, so a search that went on after the first
    // would raise the count to 2.
    bool on_found(FileSpecifier&) override { return ++offers == 1; }
  } finder;
  FileSpecifier directory(data);
  // Here search returns true because on_found stopped it; the collecting finder, which never stops
  // it, gets false.
  EXPECT_TRUE(finder.search(directory, _file_type_map, true));
  EXPECT_EQ(finder.offers, 1);
}
