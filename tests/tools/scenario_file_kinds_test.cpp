// What the engine makes of the files the scenario builder writes: the kind
// it tells from their first bytes, the checksum search by which a saved
// game, a film or the preferences find their file again, and the physics
// file's tags read back through the engine's own unpackers.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FileHandler.h"
#include "find_files.h"
#include "level_compiler.h"
#include "map_writer.h"
#include "monster_definitions.h"
#include "monsters.h"
#include "physics.h"
#include "physics_models.h"
#include "physics_writer.h"
#include "sample_levels.h"
#include "scenario_writer.h"
#include "stored_record.h"
#include "wad.h"
#include "wad_fixtures.h"

using namespace scenario;

namespace {

class ScenarioFileKinds : public testing::Test {
protected:
  static void SetUpTestSuite()
  {
    scratch.reset(new wadfx::scratch_dir);
    std::string error;
    written = write_sample_scenario(scratch->path(), error);
    write_error = error;
  }
  static void TearDownTestSuite() { scratch.reset(); }
  void SetUp() override
  {
    ASSERT_TRUE(written) << write_error;
    saved_path = data_search_path;
    data_search_path = {FileSpecifier(scratch->path())};
  }
  void TearDown() override { data_search_path = saved_path; }

  static std::string path(const std::string& name) { return scratch->file(name); }

  static std::unique_ptr<wadfx::scratch_dir> scratch;
  static bool written;
  static std::string write_error;
  std::vector<FileSpecifier> saved_path;
};
std::unique_ptr<wadfx::scratch_dir> ScenarioFileKinds::scratch;
bool ScenarioFileKinds::written = false;
std::string ScenarioFileKinds::write_error;

// Both forms of level come first in some map file: a fresh level's file
// begins with 'PNTS', a preprocessed one's with 'LINS' (its endpoints are
// stored whole, and 'EPNT' marks no file).
TEST_F(ScenarioFileKinds, EveryFileIsOfItsKind)
{
  const std::vector<level> levels = sample_levels();
  std::string error;
  ASSERT_TRUE(write_map_file(path("fresh first"), {compile_level(levels[1]), compile_level(levels[0])},
                             map_file_options(), error))
      << error;
  map_file_options oldest;
  oldest.wad_version = WADFILE_HAS_DIRECTORY_ENTRY;
  ASSERT_TRUE(write_map_file(path("preprocessed, wad version 1"), {compile_level(levels[0])}, oldest, error))
      << error;

  const struct {
    std::string name;
    file_type_code kind;
    const char* first_tag;
  } files[] = {
      {SAMPLE_MAP_FILE_NAME, _file_type_map, "LINS"},
      {SAMPLE_MAP_VERSION_1_FILE_NAME, _file_type_map, "LINS"},
      {"fresh first", _file_type_map, "PNTS"},
      {"preprocessed, wad version 1", _file_type_map, "LINS"},
      {SAMPLE_PHYSICS_FILE_NAME, _file_type_physics, "MNpx"},
  };
  for (const auto& f : files) {
    FileSpecifier file(path(f.name));
    EXPECT_EQ(f.kind, file.get_file_type()) << f.name;
    const wadfx::byte_vector bytes = wadfx::read_file(path(f.name));
    ASSERT_GT(bytes.size(), 132u) << f.name;
    EXPECT_EQ(std::string(f.first_tag), std::string(bytes.begin() + 128, bytes.begin() + 132)) << f.name;
  }
}

// A saved game keeps its map's checksum and restoring finds the map by it
// along the data search path; the preferences find the physics file so.
TEST_F(ScenarioFileKinds, TheChecksumSearchFindsEachFileAsItsKindOnly)
{
  const struct {
    std::string name;
    file_type_code kind, other_kind;
  } files[] = {
      {SAMPLE_MAP_FILE_NAME, _file_type_map, _file_type_physics},
      {SAMPLE_MAP_VERSION_1_FILE_NAME, _file_type_map, _file_type_physics},
      {SAMPLE_PHYSICS_FILE_NAME, _file_type_physics, _file_type_map},
  };
  for (const auto& f : files) {
    FileSpecifier file(path(f.name));
    const uint32 checksum = wad_file_checksum(file);
    ASSERT_NE(0u, checksum) << f.name;
    FileSpecifier found;
    ASSERT_TRUE(search_wad_by_checksum(found, f.kind, checksum)) << f.name;
    EXPECT_EQ(path(f.name), found.get_path_string()) << f.name;
    FileSpecifier elsewhere;
    EXPECT_FALSE(search_wad_by_checksum(elsewhere, f.other_kind, checksum)) << f.name;
  }
}

// The physics file: one wad of data version 0 (no warning about an outside
// model), its tags whole records within the tables' sizes, each accepted by
// the importers' checks and unpacked into the tables as the built-in values.
TEST_F(ScenarioFileKinds, PhysicsFileTagsRoundTripThroughTheEnginesUnpackers)
{
  FileSpecifier file(path(SAMPLE_PHYSICS_FILE_NAME));
  FileStream stream;
  ASSERT_TRUE(open_wad_for_reading(file, stream));
  wad_header header;
  ASSERT_TRUE(load_wad_header(stream, &header));
  EXPECT_EQ(CURRENT_WADFILE_VERSION, header.version);
  EXPECT_EQ(0, header.data_version);
  EXPECT_EQ(1, header.wad_count);
  EXPECT_EQ("Physics Model", std::string(header.file_name));
  loaded_wad* wad = load_indexed_wad(stream, &header, 0, true);
  close_wad_file(stream);
  ASSERT_NE(nullptr, wad);

  // The effect, projectile and weapon definitions have no stored form yet:
  // their tags are left out, which the importers take as no records.
  for (const char* absent : {"FXpx", "PRpx", "WPpx"}) {
    int32 length = -1;
    EXPECT_EQ(nullptr, extract_tag_data(wad, tag_code(absent), &length)) << absent;
    EXPECT_EQ(0, length) << absent;
  }

  int32 monsters_length = 0, models_length = 0;
  const uint8* monsters = extract_tag_data(wad, tag_code("MNpx"), &monsters_length);
  const uint8* models = extract_tag_data(wad, tag_code("PXpx"), &models_length);
  ASSERT_NE(nullptr, monsters);
  ASSERT_NE(nullptr, models);
  ASSERT_EQ(int32(NUMBER_OF_MONSTER_TYPES * SIZEOF_monster_definition), monsters_length);
  ASSERT_EQ(int32(NUMBER_OF_PHYSICS_MODELS * SIZEOF_physics_constants), models_length);
  int16 bad_type = 0;
  const char* reason = nullptr;
  EXPECT_TRUE(monster_definitions_are_valid(monsters, size_t(NUMBER_OF_MONSTER_TYPES), &bad_type, &reason))
      << "monster type " << bad_type << ": " << (reason ? reason : "");
  EXPECT_EQ(nullptr, physics_constants_table_fault(models, size_t(models_length)));

  // Unpacked over tables that differ, and packed again: the same bytes, and
  // the player models are the built-in ones.
  std::vector<uint8> monsters_before(static_cast<size_t>(monsters_length));
  pack_monster_definitions(monsters_before.data(), size_t(NUMBER_OF_MONSTER_TYPES));
  const physics_constants models_before[NUMBER_OF_PHYSICS_MODELS] = {physics_models[0], physics_models[1]};
  memset(physics_models, 0x5A, sizeof physics_models);
  monster_definitions[3].vitality = int16(monster_definitions[3].vitality + 1);

  unpack_monster_definitions(monsters, size_t(NUMBER_OF_MONSTER_TYPES));
  unpack_physics_constants(models, size_t(NUMBER_OF_PHYSICS_MODELS));
  std::vector<uint8> monsters_again(static_cast<size_t>(monsters_length)),
      models_again(static_cast<size_t>(models_length));
  pack_monster_definitions(monsters_again.data(), size_t(NUMBER_OF_MONSTER_TYPES));
  pack_physics_constants(models_again.data(), size_t(NUMBER_OF_PHYSICS_MODELS));
  EXPECT_EQ(std::vector<uint8>(monsters, monsters + monsters_length), monsters_again);
  EXPECT_EQ(std::vector<uint8>(models, models + models_length), models_again);
  EXPECT_EQ(monsters_before, monsters_again) << "the file holds the monster table as it stood";
  EXPECT_EQ(0, memcmp(builtin_physics_models, physics_models, sizeof physics_models));
  release_wad(wad);

  physics_models[0] = models_before[0];
  physics_models[1] = models_before[1];
}

// The tags the file is made of, in the order the importer reads them.
TEST(PhysicsFile, TagsAreTheMonstersThenThePlayerModels)
{
  const std::vector<level_tag> tags = physics_file_tags();
  ASSERT_EQ(2u, tags.size());
  EXPECT_EQ(tag_code("MNpx"), tags[0].code);
  EXPECT_EQ(NUMBER_OF_MONSTER_TYPES * SIZEOF_monster_definition, tags[0].data.size());
  EXPECT_EQ(tag_code("PXpx"), tags[1].code);
  ASSERT_EQ(NUMBER_OF_PHYSICS_MODELS * SIZEOF_physics_constants, tags[1].data.size());
  // The walking model's maximum forward velocity, 4681 (0x1249), first.
  EXPECT_EQ((std::vector<uint8>{0, 0, 0x12, 0x49}), std::vector<uint8>(tags[1].data.begin(), tags[1].data.begin() + 4));
}

// The models written are the built-in ones even after a level with models
// of its own replaced the live table in this process.
TEST(PhysicsFile, WrittenFromTheBuiltInModelsWhateverTheLiveTableHolds)
{
  const std::vector<level_tag> before = physics_file_tags();
  const physics_constants live[NUMBER_OF_PHYSICS_MODELS] = {physics_models[0], physics_models[1]};
  physics_models[0].gravitational_acceleration /= 2;
  physics_models[1].maximum_forward_velocity = 1;
  const std::vector<level_tag> after = physics_file_tags();
  physics_models[0] = live[0];
  physics_models[1] = live[1];
  ASSERT_EQ(before.size(), after.size());
  EXPECT_EQ(before[1].data, after[1].data);
}

} // namespace
