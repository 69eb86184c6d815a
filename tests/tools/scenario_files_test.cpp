// The scenario program and the map files it writes, read back with a reader
// of our own (map_file_reader.h) and checked against the stored layout.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <sys/wait.h>

#include <sys/stat.h>
#include <unistd.h>

#include "AtomicFileWriter.h"
#include "file_faults.h"
#include "level_compiler.h"
#include "map_file_reader.h"
#include "map_writer.h"
#include "own_programs.h"
#include "sample_levels.h"
#include "wad_fixtures.h"

namespace {

// Runs the scenario program as a separate process and checks the files it leaves on disk, down to
// single offsets. ScenarioFiles runs it once for the suite and keeps the raw bytes and parsed maps
// in statics, which its tests share and only read. MapWriterFiles calls the map writer directly,
// on levels compiled once but in a new scratch directory for each test, to see how it treats files
// already there. The last test covers the program's exit codes for bad arguments and unusable
// targets.
int run_program(const std::string& arguments)
{
  // The arguments pass through the shell, so callers quote their paths first. Output is thrown
  // away; the exit code is all a caller learns.
  const std::string command = ownprog::command(CORVANE_BUILD_SCENARIO) + " " + arguments + " >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  // std::system returns a wait status, from which the exit code has to be extracted. If the shell
  // did not exit normally the result is -1, which matches none of the codes the tests expect.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Keeps spaces in a path from splitting it into several arguments; the path itself must not hold a
// single quote.
std::string shell_quoted(const std::string& path) { return "'" + path + "'"; }

class ScenarioFiles : public testing::Test {
protected:
  static void SetUpTestSuite()
  {
    scratch.reset(new wadfx::scratch_dir);
    directory = scratch->file("data"); // not there yet: the program makes it
    // Nothing is asserted here. The status and any parse errors are kept, and the tests that rely
    // on the files first assert that the status is 0.
    status = run_program(shell_quoted(directory));
    current_bytes = mapread::read_file(directory + "/" + scenario::SAMPLE_MAP_FILE_NAME);
    oldest_bytes = mapread::read_file(directory + "/" + scenario::SAMPLE_MAP_VERSION_1_FILE_NAME);
    physics_bytes = mapread::read_file(directory + "/" + scenario::SAMPLE_PHYSICS_FILE_NAME);
    current = mapread::parse(current_bytes, current_error);
    oldest = mapread::parse(oldest_bytes, oldest_error);
  }
  static void TearDownTestSuite() { scratch.reset(); }

  static std::unique_ptr<wadfx::scratch_dir> scratch;
  static std::string directory;
  static int status;
  static mapread::bytes current_bytes, oldest_bytes, physics_bytes;
  static mapread::map_file current, oldest;
  static std::string current_error, oldest_error;
};

std::unique_ptr<wadfx::scratch_dir> ScenarioFiles::scratch;
std::string ScenarioFiles::directory;
// Starts at -1, so the tests cannot take a run that never happened for a success.
int ScenarioFiles::status = -1;
mapread::bytes ScenarioFiles::current_bytes, ScenarioFiles::oldest_bytes, ScenarioFiles::physics_bytes;
mapread::map_file ScenarioFiles::current, ScenarioFiles::oldest;
std::string ScenarioFiles::current_error, ScenarioFiles::oldest_error;

// The record size of each level tag the loader reads.
const std::map<std::string, size_t> record_sizes = {
    {"PNTS", 4},  {"EPNT", 16}, {"LINS", 32}, {"SIDS", 64}, {"POLY", 128}, {"LITE", 100},
    {"NOTE", 72}, {"OBJS", 16}, {"Minf", 88}, {"plac", 1536}, {"medi", 32}, {"ambi", 16},
    {"bonk", 32}, {"iidx", 2},  {"plat", 32}, {"PXpx", 104}};

TEST_F(ScenarioFiles, ProgramMakesTheDirectoryAndWritesTheMapsAndThePhysicsFile)
{
  EXPECT_EQ(0, status);
  // The file header is 128 bytes, so anything longer has content after it.
  EXPECT_GT(current_bytes.size(), 128u);
  EXPECT_GT(oldest_bytes.size(), 128u);
  EXPECT_GT(physics_bytes.size(), 128u);
  EXPECT_EQ("", current_error);
  EXPECT_EQ("", oldest_error);
}

TEST_F(ScenarioFiles, CurrentFileHeaderAndDirectory)
{
  ASSERT_EQ(0, status);
  EXPECT_EQ(4, current.version);
  EXPECT_EQ(1, current.data_version);
  EXPECT_EQ("Map", current.name);
  EXPECT_EQ(3, current.wad_count);
  // The 74 bytes are two 16-bit fields, the 32-bit entry flags and the 66-byte name: 2 + 2 + 4 +
  // 66.
  EXPECT_EQ(74, current.app_data_size);
  EXPECT_EQ(16, current.entry_header_size);
  EXPECT_EQ(10, current.base_entry_size);
  EXPECT_EQ(0u, current.parent_checksum);
  EXPECT_TRUE(current.reserved_zero);

  // The wads lie back to back from the end of the header, the directory
  // right after the last one and nothing after the directory.
  int32_t next = 128;
  ASSERT_EQ(3u, current.levels.size());
  for (size_t n = 0; n < current.levels.size(); ++n) {
    const mapread::level_entry& level = current.levels[n];
    // next is the running end of the wads so far: each must start exactly where the one before it
    // stopped, the first at 128.
    EXPECT_EQ(next, level.offset) << n;
    EXPECT_EQ(int16_t(n), level.index);
    next += level.length;
    for (const mapread::tag_entry& t : level.tags)
      EXPECT_EQ(0, t.offset_field) << t.code;
    // A next offset of 0 marks the last tag of a level.
    EXPECT_EQ(0, level.tags.back().next);
  }
  EXPECT_EQ(next, current.directory_offset);
  // Each of the three directory entries is a 10-byte base and 74 bytes of level data, 252 bytes in
  // all.
  EXPECT_EQ(size_t(next) + 3 * (10 + 74), current_bytes.size());
}

TEST_F(ScenarioFiles, DirectoryDataNamesEachLevelWithItsEntryFlags)
{
  ASSERT_EQ(0, status);
  const char* names[3] = {"Cistern Gate", "Ember Works", "Tidewell Arena"};
  for (size_t n = 0; n < 3; ++n) {
    const mapread::level_entry& level = current.levels[n];
    ASSERT_EQ(74u, level.app_data.size());
    EXPECT_EQ(0, mapread::be16(level.app_data, 0));
    EXPECT_EQ(0, mapread::be16(level.app_data, 2));
    const mapread::tag_entry* info = level.find("Minf");
    ASSERT_NE(nullptr, info);
    ASSERT_EQ(88u, info->data.size());
    // Entry flags at 4 of the directory data, at 84 of the level's 'Minf'.
    const uint32_t flags = mapread::be32(level.app_data, 4);
    // The flags are stored twice, and both copies must agree.
    EXPECT_EQ(mapread::be32(info->data, 84), flags) << n;
    EXPECT_NE(0u, flags & 7) << "the level list offers only levels matching 7";
    // The 66-byte name, zero-filled after the text, at 8 and at 18.
    const std::string name(names[n]);
    EXPECT_EQ(0, memcmp(&level.app_data[8], name.data(), name.size()));
    EXPECT_EQ(0, memcmp(&info->data[18], name.data(), name.size()));
    // "Ember Works" has 11 characters, so bytes 11 to 65 must be zero. The field ends at 73, the
    // last byte of the directory data, and at 83 in 'Minf', just before the flags at 84.
    for (size_t i = name.size(); i < 66; ++i) {
      EXPECT_EQ(0, level.app_data[8 + i]);
      EXPECT_EQ(0, info->data[18 + i]);
    }
  }
}

TEST_F(ScenarioFiles, ChecksumIsTheCrcOfTheFileWithTheFieldZero)
{
  ASSERT_EQ(0, status);
  // Python's zlib works out the CRC independently of the program's own code. The field at 68 to 71
  // is zeroed first because a checksum cannot cover its own value.
  const char* program =
      "import sys, zlib\n"
      "b = bytearray(open(sys.argv[1], 'rb').read())\n"
      "stored = int.from_bytes(b[68:72], 'big')\n"
      "b[68:72] = bytes(4)\n"
      "print(stored == zlib.crc32(bytes(b)), stored)\n";
  for (const std::string& file :
       {std::string(scenario::SAMPLE_MAP_FILE_NAME), std::string(scenario::SAMPLE_MAP_VERSION_1_FILE_NAME),
        std::string(scenario::SAMPLE_PHYSICS_FILE_NAME)}) {
    const std::string out = wadfx::python(program, {directory + "/" + file});
    // The script prints the comparison first, so a match puts "True " at position 0.
    EXPECT_EQ(0u, out.find("True ")) << file << ": " << out;
  }
  EXPECT_NE(0u, current.checksum);
  EXPECT_NE(0u, oldest.checksum);
  // Equal checksums would leave a search by checksum unable to tell the two map files apart.
  EXPECT_NE(current.checksum, oldest.checksum);
}

TEST_F(ScenarioFiles, VersionOneCopyHoldsTheSameLevelsInTheOldLayout)
{
  ASSERT_EQ(0, status);
  EXPECT_EQ(1, oldest.version);
  EXPECT_EQ(1, oldest.data_version);
  EXPECT_EQ("Map (wad version 1)", oldest.name);
  EXPECT_EQ(12, oldest.entry_header_size);
  EXPECT_EQ(8, oldest.base_entry_size);
  EXPECT_EQ(3, oldest.wad_count);
  EXPECT_EQ(74, oldest.app_data_size);
  ASSERT_EQ(current.levels.size(), oldest.levels.size());
  int32_t next = 128;
  for (size_t n = 0; n < oldest.levels.size(); ++n) {
    const mapread::level_entry& a = current.levels[n];
    const mapread::level_entry& b = oldest.levels[n];
    // Entries are positional: 8 bytes of base entry and 74 of level data each.
    EXPECT_EQ(size_t(oldest.directory_offset) + 82 * n, b.directory_position);
    EXPECT_EQ(next, b.offset);
    next += b.length;
    // The wad version changes only the layout around the data; level data and tag contents stay
    // identical.
    EXPECT_EQ(a.app_data, b.app_data) << n;
    ASSERT_EQ(a.tags.size(), b.tags.size()) << n;
    int32_t running = 0;
    for (size_t t = 0; t < a.tags.size(); ++t) {
      EXPECT_EQ(a.tags[t].code, b.tags[t].code);
      EXPECT_EQ(a.tags[t].data, b.tags[t].data) << b.tags[t].code;
      running += 12 + int32_t(b.tags[t].data.size());
      // next counts from the start of the level's wad: a 12-byte entry header plus the data for
      // each tag so far. With tags of 40 and 100 bytes the first holds 52, and the second, being
      // last, holds 0.
      EXPECT_EQ(t + 1 == b.tags.size() ? 0 : running, b.tags[t].next);
    }
    // Entry headers shrink from 16 bytes to 12, so a level with ten tags is 40 bytes shorter.
    EXPECT_EQ(a.length - 4 * int32_t(a.tags.size()), b.length);
  }
  EXPECT_EQ(next, oldest.directory_offset);
  // Each directory entry here is 8 + 74 = 82 bytes.
  EXPECT_EQ(size_t(next) + 3 * 82, oldest_bytes.size());
}

TEST_F(ScenarioFiles, OneLevelFreshOnePreprocessedAndEveryLevelTagPresent)
{
  ASSERT_EQ(0, status);
  ASSERT_EQ(3u, current.levels.size());
  const mapread::level_entry& cistern = current.levels[0];
  const mapread::level_entry& ember = current.levels[1];
  // A preprocessed level stores whole endpoints and map indexes in place of bare points; a fresh
  // one has only the points.
  EXPECT_NE(nullptr, cistern.find("EPNT"));
  EXPECT_NE(nullptr, cistern.find("iidx"));
  EXPECT_EQ(nullptr, cistern.find("PNTS"));
  EXPECT_NE(nullptr, ember.find("PNTS"));
  EXPECT_EQ(nullptr, ember.find("EPNT"));
  EXPECT_EQ(nullptr, ember.find("iidx"));

  std::set<std::string> seen;
  for (const mapread::level_entry& level : current.levels) {
    for (const mapread::tag_entry& t : level.tags) {
      seen.insert(t.code);
      auto size = record_sizes.find(t.code);
      // Tags in the table must hold whole records. Terminals and pictures vary in length, so they
      // are allowed by name instead.
      if (size != record_sizes.end())
        EXPECT_EQ(0u, t.data.size() % size->second) << t.code;
      else
        EXPECT_TRUE(t.code == "term" || t.code == "pict") << t.code << ": a tag the loader does not read";
    }
    EXPECT_EQ(88u, level.find("Minf")->data.size());
  }
  // Checked over all the levels together, since no single one has every tag: 'PNTS' and 'EPNT' do
  // not occur in the same level.
  for (const auto& expected : record_sizes)
    EXPECT_EQ(1u, seen.count(expected.first)) << expected.first;
  EXPECT_EQ(1u, seen.count("term"));

  // The Ember Works plan, picture 1: bounds from (0, 0), 16-bit pixels in
  // whole rows.
  const mapread::tag_entry* plan = ember.find("pict");
  ASSERT_NE(nullptr, plan);
  const std::vector<uint8_t>& p = plan->data;
  ASSERT_GE(p.size(), 10u);
  const int rows = (p[4] << 8) | p[5], width = (p[6] << 8) | p[7];
  EXPECT_EQ(0, (p[0] << 8) | p[1]);
  EXPECT_EQ(0, (p[2] << 8) | p[3]);
  EXPECT_EQ(120, rows);
  EXPECT_EQ(240, width);
  EXPECT_EQ(16, (p[8] << 8) | p[9]);
  // A 10-byte header and two bytes a pixel: 10 + 120 * 240 * 2 = 57610.
  EXPECT_EQ(10u + size_t(rows) * size_t(width) * 2, p.size());
  EXPECT_EQ(nullptr, cistern.find("pict"));
}

TEST_F(ScenarioFiles, FreshLevelStoresItsPointsAsWrittenInTheDescription)
{
  ASSERT_EQ(0, status);
  const scenario::level ember = scenario::sample_levels()[1];
  const mapread::tag_entry* points = current.levels[1].find("PNTS");
  ASSERT_NE(nullptr, points);
  // Four bytes a point: a 16-bit x, then a 16-bit y.
  ASSERT_EQ(ember.points.size() * 4, points->data.size());
  for (size_t i = 0; i < ember.points.size(); ++i) {
    EXPECT_EQ(ember.points[i].x, mapread::be16(points->data, 4 * i)) << i;
    EXPECT_EQ(ember.points[i].y, mapread::be16(points->data, 4 * i + 2)) << i;
  }
  // A fresh level's polygons carry no derived data: area (at 52) and the
  // adjacent polygons (at 68) are left for the loader.
  const mapread::tag_entry* polygons = current.levels[1].find("POLY");
  ASSERT_NE(nullptr, polygons);
  for (size_t p = 0; p < polygons->data.size() / 128; ++p) {
    EXPECT_EQ(0u, mapread::be32(polygons->data, 128 * p + 52)) << p;
    // -1 means no polygon; only the first adjacent slot of each polygon is looked at.
    EXPECT_EQ(-1, mapread::be16(polygons->data, 128 * p + 68)) << p;
  }
}

// play.sh writes the scenario afresh before every game: the files must come
// out byte for byte the same, or saved games and films would no longer find
// their map file by its checksum.
TEST_F(ScenarioFiles, WritingAgainOverTheOldFilesGivesTheSameBytes)
{
  ASSERT_EQ(0, status);
  // The directory and its files exist by now, so this run overwrites them, while the statics still
  // hold the first run's bytes to compare with.
  ASSERT_EQ(0, run_program(shell_quoted(directory)));
  EXPECT_EQ(current_bytes, mapread::read_file(directory + "/" + scenario::SAMPLE_MAP_FILE_NAME));
  EXPECT_EQ(oldest_bytes, mapread::read_file(directory + "/" + scenario::SAMPLE_MAP_VERSION_1_FILE_NAME));
  EXPECT_EQ(physics_bytes, mapread::read_file(directory + "/" + scenario::SAMPLE_PHYSICS_FILE_NAME));
}

// The map writer replaces a file through the atomic writer: a failed write
// leaves the old map as it was, a link stays a link, and a file of the user's
// under a name a temporary might take is left alone.
class MapWriterFiles : public testing::Test {
protected:
  static void SetUpTestSuite()
  {
    for (const scenario::level& l : scenario::sample_levels())
      levels.push_back(scenario::compile_level(l));
  }
  static std::vector<scenario::compiled_level> levels;
  // Not static, so each test starts with an empty directory and can count the files in it exactly.
  wadfx::scratch_dir scratch;
};

std::vector<scenario::compiled_level> MapWriterFiles::levels;

TEST_F(MapWriterFiles, FailedWriteLeavesTheOldMap)
{
  const std::string path = scratch.file("Map");
  const wadfx::byte_vector old(3000, 0xEE);
  wadfx::write_file(path, old);
  std::string error;
  {
    // The picture alone takes 57610 bytes, so the map cannot fit in 1000 and the write must fail.
    // The block ends the limit object's life before the files are examined.
    FileSizeLimit limit(1000);
    EXPECT_FALSE(scenario::write_map_file(path, levels, scenario::map_file_options(), error));
  }
  EXPECT_NE(std::string::npos, error.find(path)) << error;
  EXPECT_EQ(old, wadfx::read_file(path));
  EXPECT_EQ(1u, wadfx::file_names(scratch.path()).size()) << "no temporary left";
}

TEST_F(MapWriterFiles, UserFilesNamedLikeATemporaryAreLeftAlone)
{
  const std::string path = scratch.file("Map");
  const wadfx::byte_vector mine(17, 0x42);
  // The name the writer once used for its temporary, and the first it tries now.
  wadfx::write_file(path + ".partial", mine);
  // With its first choice of name taken, the writer has to move on to another rather than
  // overwrite this file.
  wadfx::write_file(temporary_path_for(path, 0), mine);
  std::string error;
  ASSERT_TRUE(scenario::write_map_file(path, levels, scenario::map_file_options(), error)) << error;
  EXPECT_EQ(mine, wadfx::read_file(path + ".partial"));
  EXPECT_EQ(mine, wadfx::read_file(temporary_path_for(path, 0)));
  std::string parse_error;
  const mapread::map_file written = mapread::parse(mapread::read_file(path), parse_error);
  EXPECT_EQ("", parse_error);
  EXPECT_EQ(3, written.wad_count);
  // The two user files and the map; a temporary left behind would make four.
  EXPECT_EQ(3u, wadfx::file_names(scratch.path()).size());
}

TEST_F(MapWriterFiles, LinkedMapStaysALinkAndTheFileItNamesIsWritten)
{
  ASSERT_EQ(0, mkdir(scratch.file("maps").c_str(), 0777));
  // Ten bytes of filler are no map, so parsing this file successfully later proves that the write
  // went through the link.
  wadfx::write_file(scratch.file("maps/Map"), wadfx::byte_vector(10, 1));
  // A relative target is resolved from the link's own directory, so it names the file just
  // written.
  ASSERT_EQ(0, symlink("maps/Map", scratch.file("Map").c_str()));
  std::string error;
  ASSERT_TRUE(scenario::write_map_file(scratch.file("Map"), levels, scenario::map_file_options(), error)) << error;
  struct stat status;
  // lstat describes the link itself, where stat would follow it to the file.
  ASSERT_EQ(0, lstat(scratch.file("Map").c_str(), &status));
  EXPECT_TRUE(S_ISLNK(status.st_mode));
  std::string parse_error;
  const mapread::map_file written = mapread::parse(mapread::read_file(scratch.file("maps/Map")), parse_error);
  EXPECT_EQ("", parse_error);
  EXPECT_EQ("Map", written.name);
  EXPECT_NE(0u, written.checksum);
  // A temporary left beside the real file would show up here.
  EXPECT_EQ(1u, wadfx::file_names(scratch.file("maps")).size());
}

TEST(ScenarioProgram, RefusesAMissingArgumentAndATargetThatIsAFile)
{
  EXPECT_EQ(2, run_program(""));
  // Left unquoted so that the shell passes two arguments; both wrong counts give exit code 2.
  EXPECT_EQ(2, run_program("one two"));
  wadfx::scratch_dir scratch;
  const std::string file = scratch.file("plain");
  wadfx::write_file(file, wadfx::byte_vector(3, 7));
  EXPECT_EQ(1, run_program(shell_quoted(file)));
  // The refused target must keep its three bytes.
  EXPECT_EQ(3u, wadfx::read_file(file).size());
  // The program makes the last directory of a path, as the suite above relies on, but not a
  // missing parent.
  EXPECT_EQ(1, run_program(shell_quoted(scratch.file("missing/deeper"))));
}

} // namespace
