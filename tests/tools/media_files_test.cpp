// The shapes, sounds, images, fonts and music files the scenario builder writes for
// start-up: their bytes against the layouts written out by hand, the kind
// the engine tells from them, and the readers that exist for them (the
// resource files through the engine's resource manager and through fondu).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FileHandler.h"
#include "images_writer.h"
#include "fonts_writer.h"
#include "media_files.h"
#include "music_writer.h"
#include "resource_fork_writer.h"
#include "resource_manager.h"
#include "sample_interface_shapes.h"
#include "sample_levels.h"
#include "scenario_writer.h"
#include "sounds_writer.h"
#include "wad_fixtures.h"
#include "wad_writer.h"

using namespace scenario;

namespace {

typedef std::vector<uint8> byte_list;

void put(byte_list& b, std::initializer_list<int> values)
{
  for (int v : values)
    b.push_back(uint8(v));
}

class MediaFiles : public testing::Test {
protected:
  static void SetUpTestSuite()
  {
    scratch.reset(new wadfx::scratch_dir);
    std::string error;
    written = write_sample_scenario(scratch->path(), error);
    write_error = error;
  }
  static void TearDownTestSuite() { scratch.reset(); }
  void SetUp() override { ASSERT_TRUE(written) << write_error; }

  static std::string path(const std::string& name) { return scratch->file(name); }
  static byte_list bytes_of(const std::string& name)
  {
    const wadfx::byte_vector b = wadfx::read_file(path(name));
    return byte_list(b.begin(), b.end());
  }

  static std::unique_ptr<wadfx::scratch_dir> scratch;
  static bool written;
  static std::string write_error;
};
std::unique_ptr<wadfx::scratch_dir> MediaFiles::scratch;
bool MediaFiles::written = false;
std::string MediaFiles::write_error;

// A fork without resources: the header, zeros up to the data at 256 (no
// data), then the 30-byte map: the header again, next map 0, file
// reference 0, attributes 0, the type list at 28, the names at 30, and the
// type count less one, -1.
byte_list empty_fork_by_hand()
{
  byte_list b;
  put(b, {0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 30});
  b.resize(256, 0);
  put(b, {0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 30});
  put(b, {0, 0, 0, 0, 0, 0, 0, 0});
  put(b, {0, 28, 0, 30, 0xFF, 0xFF});
  return b;
}

TEST_F(MediaFiles, TheBytesAreTheLayoutsWrittenOutByHand)
{
  // The shapes file's first header, of the interface collection: status 0,
  // flags 0, the 8-bit version right after the 32 headers of 32 bytes, the
  // 16-bit one after it at the same length, 12 reserved bytes.  Its
  // collections are the shapes tests' (tests/tools/shapes_sample_test.cpp).
  const size_t length = collection_version_bytes(sample_interface_collection(true)).size();
  ASSERT_EQ(length, collection_version_bytes(sample_interface_collection(false)).size());
  const size_t second = 1024 + length;
  byte_list interface;
  put(interface, {0, 0, 0, 0, 0, 0, 0x04, 0});
  for (size_t v : {length, second, length})
    put(interface, {int(v >> 24 & 0xFF), int(v >> 16 & 0xFF), int(v >> 8 & 0xFF), int(v & 0xFF)});
  interface.resize(32, 0);
  const byte_list shapes = bytes_of(SAMPLE_SHAPES_FILE_NAME);
  ASSERT_GE(shapes.size(), 32u);
  EXPECT_EQ(interface, byte_list(shapes.begin(), shapes.begin() + 32));

  // Version 1, 'snd2', source count 2, sound count 256, 248 reserved bytes;
  // its definitions are read back by tests/tools/sample_sounds_test.cpp.
  byte_list sounds;
  put(sounds, {0, 0, 0, 1, 's', 'n', 'd', '2', 0, 2, 1, 0});
  sounds.resize(260, 0);
  const byte_list sounds_file = bytes_of(SAMPLE_SOUNDS_FILE_NAME);
  ASSERT_GE(sounds_file.size(), 260u);
  EXPECT_EQ(sounds, byte_list(sounds_file.begin(), sounds_file.begin() + 260));

  // A fork without resources, as the writer makes it.
  const std::vector<uint8> empty = resource_fork_bytes({});
  EXPECT_EQ(empty_fork_by_hand(), byte_list(empty.begin(), empty.end()));
  const std::vector<uint8> images = resource_fork_bytes(sample_images_resources());
  EXPECT_EQ(byte_list(images.begin(), images.end()), bytes_of(SAMPLE_IMAGES_FILE_NAME));
  // The fonts file's strikes and families are pinned by tests/tools/fonts_file_test.cpp.
  const std::vector<uint8> fonts = resource_fork_bytes(sample_font_resources());
  EXPECT_EQ(byte_list(fonts.begin(), fonts.end()), bytes_of(SAMPLE_FONTS_FILE_NAME));
}

// The kind test reads the first bytes only: shapes and sounds are known as
// theirs, the resource forks as none of the engine's kinds (so no search for
// a map, a physics, shapes or sounds file can pick them up).
TEST_F(MediaFiles, EachFileIsOfItsKind)
{
  const struct {
    const char* name;
    file_type_code kind;
  } files[] = {
      {SAMPLE_SHAPES_FILE_NAME, _file_type_shapes}, {SAMPLE_SOUNDS_FILE_NAME, _file_type_sounds},
      {SAMPLE_IMAGES_FILE_NAME, _file_type_none},   {SAMPLE_FONTS_FILE_NAME, _file_type_none},
      {SAMPLE_EXIT_PAIR_FILE_NAME, _file_type_map},
      {SAMPLE_INTRO_MUSIC_FILE_NAME, _file_type_none}, {SAMPLE_LEVEL_MUSIC_FILE_NAME, _file_type_none},
  };
  for (const auto& f : files) {
    FileSpecifier file(path(f.name));
    EXPECT_TRUE(file.exists()) << f.name;
    EXPECT_EQ(f.kind, file.get_file_type()) << f.name;
  }
}

// sox dithers at random unless told otherwise: the sounds and the music
// must come out the same on every run.
TEST(MediaFilesRepeat, TheSynthesisedSoundsAndMusicAreTheSameEveryRun)
{
  std::string error;
  std::vector<uint8> first, second;
  ASSERT_TRUE(scenario::intro_music_bytes(first, error)) << error;
  ASSERT_TRUE(scenario::intro_music_bytes(second, error)) << error;
  EXPECT_TRUE(first == second) << "intro music";
  ASSERT_TRUE(scenario::level_music_bytes(first, error)) << error;
  ASSERT_TRUE(scenario::level_music_bytes(second, error)) << error;
  EXPECT_TRUE(first == second) << "level music";
  for (int bits : {8, 16}) {
    std::vector<std::string> arguments = scenario::sample_sound_sox_arguments(1, 0, bits);
    arguments.insert(arguments.begin(), "sox");
    ASSERT_TRUE(scenario::run_and_collect(arguments, first));
    ASSERT_TRUE(scenario::run_and_collect(arguments, second));
    EXPECT_FALSE(first.empty());
    EXPECT_TRUE(first == second) << bits << "-bit sound";
  }
}

// The images file holds the intro pictures and the HUD panel with their
// colour tables, and the panel's 16-bit variant, and nothing else.
TEST_F(MediaFiles, TheImagesFileHoldsThePicturesAndTheirColourTables)
{
  FileSpecifier file(path(SAMPLE_IMAGES_FILE_NAME));
  ResourceFileHandle handle;
  ASSERT_TRUE(file.open_resource_file(handle));
  const uint32 pict = tag_code("PICT"), clut = tag_code("clut");
  for (int16 id : {1000, 1001, 1002, 1700}) {
    EXPECT_TRUE(handle.has_resource(pict, id)) << id;
    EXPECT_TRUE(handle.has_resource(clut, id)) << id;
  }
  EXPECT_TRUE(handle.has_resource(pict, 2700));
  make_resource_file_current(handle.get_file());
  EXPECT_EQ(5u, count_resources_in_current_file(pict));
  EXPECT_EQ(4u, count_resources_in_current_file(clut));
  EXPECT_TRUE(handle.close());
}

// fondu, the font tools' reader of resource forks, turns the fonts file
// into one BDF font for each strike, and refuses the same fork cut in half
// (without its map).
TEST_F(MediaFiles, FonduReadsTheFontsFileAsAResourceFork)
{
  wadfx::scratch_dir work;
  const byte_list fork = bytes_of(SAMPLE_FONTS_FILE_NAME);
  wadfx::write_file(work.file("Fonts"), wadfx::byte_vector(fork.begin(), fork.end()));
  wadfx::write_file(work.file("Cut"), wadfx::byte_vector(fork.begin(), fork.begin() + long(fork.size() / 2)));
  const std::string in = "cd '" + work.path() + "' && fondu -force ";
  EXPECT_EQ(0, std::system((in + "Fonts >/dev/null 2>&1").c_str())) << "fondu (Debian package fondu) must be installed";
  size_t strikes = 0;
  for (const font_family_plan& family : sample_font_families())
    strikes += family.sizes.size();
  size_t bdf_files = 0;
  for (const std::string& name : wadfx::file_names(work.path()))
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".bdf") == 0)
      ++bdf_files;
  EXPECT_EQ(strikes, bdf_files);
  EXPECT_NE(0, std::system((in + "Cut >/dev/null 2>&1").c_str()));
}

// The fork writer's other path, with resources, read back through the
// engine: each type's resources by id, their data whole.
TEST(ResourceForkWriter, ResourcesReadBackThroughTheEngine)
{
  wadfx::scratch_dir work;
  const std::vector<resource_plan> resources = {
      {tag_code("TEXT"), 128, {'h', 'i'}},
      {tag_code("PICT"), 1000, {1, 2, 3, 4, 5}},
      {tag_code("TEXT"), 129, {}},
  };
  std::string error;
  ASSERT_TRUE(write_resource_file(work.file("fork"), resources, error)) << error;

  FileSpecifier file(work.file("fork"));
  ResourceFileHandle handle;
  ASSERT_TRUE(file.open_resource_file(handle));
  for (const resource_plan& r : resources) {
    ResourceBlock block;
    ASSERT_TRUE(handle.get_resource(r.type, r.id, block)) << r.id;
    ASSERT_EQ(r.data.size(), block.get_length()) << r.id;
    const uint8* data = static_cast<const uint8*>(block.get_pointer());
    EXPECT_EQ(r.data, byte_list(data, data + block.get_length())) << r.id;
  }
  EXPECT_FALSE(handle.has_resource(tag_code("PICT"), 128));
  make_resource_file_current(handle.get_file());
  EXPECT_EQ(2u, count_resources_in_current_file(tag_code("TEXT")));
  EXPECT_TRUE(handle.close());
}

} // namespace
