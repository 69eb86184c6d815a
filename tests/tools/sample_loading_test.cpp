// The sample levels go through the engine's level loader from both map
// files, and the world then holds what the builder wrote.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>

#include "dynamic_limits.h"
#include "game_wad.h"
#include "level_compiler.h"
#include "lightsource.h"
#include "map.h"
#include "map_constructors.h"
#include "map_writer.h"
#include "media.h"
#include "physics_models.h"
#include "physics.h"
#include "platforms.h"
#include "sample_levels.h"
#include "scenario_writer.h"
#include "wad.h"
#include "wad_fixtures.h"
#include "world.h"

using namespace scenario;

namespace {

// Loads levels of the sample scenario through the engine's loader and checks the global world
// tables that the load fills. Records are compared as the bytes their pack functions write, by way
// of packed and packed_one, and not as raw structs. load_from fills the globals from one level of
// a file; then either expect_world_holds compares them with the compiled level, or snapshot copies
// them out so that two loads can be set side by side. The globals are shared by the tests and the
// next load overwrites them, so a snapshot has to be taken between two loads. The fixture writes
// the files once and puts the built-in physics back before and after each test.
template <typename T, typename Pack>
std::vector<uint8> packed(const T* records, size_t count, size_t size, Pack pack)
{
  std::vector<uint8> out(count * size);
  // An empty table gives an empty result without calling pack, as the data pointer of an empty
  // vector may be null.
  if (count)
    pack(out.data(), records, count);
  return out;
}

template <typename T, typename Pack>
std::vector<uint8> packed_one(const T& record, size_t size, Pack pack)
{
  return packed(&record, 1, size, pack);
}

// Runs before every test, but the world records are allocated just once: later tests find both
// pointers set and reuse them. The records must exist before load_from, since the checks read
// dynamic_world and static_world directly.
void prepare_world()
{
  build_trig_tables();
  if (!static_world || !dynamic_world)
    allocate_world_records();
  resize_dynamic_limit_arrays();
}

// Loads level index of the map file at path as a fresh level.
::testing::AssertionResult load_from(const std::string& path, int16 index)
{
  FileSpecifier file(path);
  FileStream stream;
  if (!open_wad_for_reading(file, stream))
    return ::testing::AssertionFailure() << "cannot open " << path;
  wad_header header;
  if (!load_wad_header(stream, &header)) {
    close_wad_file(stream);
    return ::testing::AssertionFailure() << "header of " << path;
  }
  loaded_wad* wad = load_indexed_wad(stream, &header, index, true);
  // The stream is closed before the result is looked at, so a level that could not be read leaves
  // no open file behind.
  close_wad_file(stream);
  if (!wad)
    return ::testing::AssertionFailure() << "level " << index << " of " << path << " not read";
  game_error_clear();
  // Lights draw their first periods from the global generator.
  random_seed_store(4242);
  // The data version comes from the header of the file being read, which lets this one function
  // load both map files. The fixed seed stored just above makes two loads of a level draw the same
  // numbers, and the snapshot comparisons of lights depend on that.
  const bool loaded = unpack_level_wad(wad, false, header.data_version);
  // Released before the outcome is tested, so a refused level frees its wad too.
  release_wad(wad);
  if (!loaded)
    return ::testing::AssertionFailure() << "level " << index << " of " << path << " refused";
  return ::testing::AssertionSuccess();
}

// Everything of the world a level load fills, in stored forms.
struct world_snapshot {
  std::vector<uint8> endpoints, lines, sides, polygons, lights, medias, platforms, objects, annotations,
      map_objects, ambient, random, info;
  std::vector<int16> indexes;
  // In the order of the list in snapshot. A plain int16 array has no padding, so memcmp can
  // compare it.
  int16 counts[8];
};

world_snapshot snapshot()
{
  world_snapshot s;
  s.endpoints = packed(map_endpoints.data(), size_t(dynamic_world->endpoint_count), SIZEOF_endpoint_data,
                       pack_endpoint_data);
  s.lines = packed(map_lines.data(), size_t(dynamic_world->line_count), SIZEOF_line_data, pack_line_data);
  s.sides = packed(map_sides.data(), size_t(dynamic_world->side_count), SIZEOF_side_data, pack_side_data);
  s.polygons =
      packed(map_polygons.data(), size_t(dynamic_world->polygon_count), SIZEOF_polygon_data, pack_polygon_data);
  // Lights, medias and objects are packed over the whole length of their vectors, unused slots
  // included, where the map tables stop at the count kept in dynamic_world. Two loads must
  // therefore agree on the unused slots as well.
  s.lights = packed(lights.data(), lights.size(), SIZEOF_light_data, pack_light_data);
  s.medias = packed(medias.data(), medias.size(), SIZEOF_media_data, pack_media_data);
  s.platforms =
      packed(platforms.data(), size_t(dynamic_world->platform_count), SIZEOF_platform_data, pack_platform_data);
  s.objects = packed(objects.data(), objects.size(), SIZEOF_object_data, pack_object_data);
  s.annotations = packed(map_annotations.data(), size_t(dynamic_world->annotation_count), SIZEOF_map_annotation,
                         pack_map_annotation);
  s.map_objects =
      packed(map_objects.data(), size_t(dynamic_world->map_object_count), SIZEOF_map_object, pack_map_object);
  s.ambient = packed(ambient_sound_images.data(), size_t(dynamic_world->ambient_sound_image_count),
                     SIZEOF_ambient_sound_image_data, pack_ambient_sound_image_data);
  s.random = packed(random_sound_images.data(), size_t(dynamic_world->random_sound_image_count),
                    SIZEOF_random_sound_image_data, pack_random_sound_image_data);
  s.info = packed_one(*static_world, SIZEOF_static_data, pack_static_data);
  // Cut at the used count, so whatever lies in the table beyond it stays out of the comparison.
  s.indexes.assign(map_indexes.begin(), map_indexes.begin() + dynamic_world->map_index_count);
  const int16 counts[8] = {dynamic_world->endpoint_count, dynamic_world->line_count,   dynamic_world->side_count,
                           dynamic_world->polygon_count,  dynamic_world->platform_count, dynamic_world->light_count,
                           dynamic_world->map_object_count, dynamic_world->annotation_count};
  memcpy(s.counts, counts, sizeof(counts));
  return s;
}

// Shares one written scenario and one list of compiled levels among the tests. Level n of either
// file is compared with compiled[n], so the files must store the levels in the order of
// sample_levels().
class SampleLoading : public testing::Test {
protected:
  static void SetUpTestSuite()
  {
    scratch.reset(new wadfx::scratch_dir);
    std::string error;
    // The outcome is kept instead of asserted here; SetUp asserts it, so each test fails with the
    // writer's message and its body does not run.
    written = write_sample_scenario(scratch->path(), error);
    write_error = error;
    compiled = compile_levels(sample_levels());
  }
  static void TearDownTestSuite() { scratch.reset(); }
  void SetUp() override
  {
    ASSERT_TRUE(written) << write_error;
    prepare_world();
    restore_builtin_physics();
  }
  // A level with physics of its own leaves them in the table once loaded.
  void TearDown() override { restore_builtin_physics(); }
  // Copies the built-in models over the live table that a level load may replace. Without it, a
  // test could start with physics left by the level loaded last.
  static void restore_builtin_physics()
  {
    for (int m = 0; m < NUMBER_OF_PHYSICS_MODELS; ++m)
      physics_models[m] = builtin_physics_models[m];
  }

  static std::string path(const char* name) { return scratch->file(name); }

  static std::unique_ptr<wadfx::scratch_dir> scratch;
  static bool written;
  static std::string write_error;
  static std::vector<compiled_level> compiled;
};
std::unique_ptr<wadfx::scratch_dir> SampleLoading::scratch;
bool SampleLoading::written = false;
std::string SampleLoading::write_error;
std::vector<compiled_level> SampleLoading::compiled;

// The world after loading level n holds the builder's records.  Platforms
// change their polygon's heights and those of its edges and corners when
// they are made, and scenery heads its polygon's object list: those fields
// are compared apart.
void expect_world_holds(const compiled_level& c, const std::string& where)
{
  SCOPED_TRACE(where);
  // A failed ASSERT in this function returns from it but not from the calling test. These four
  // keep the loops below from indexing the world by a count it does not have.
  ASSERT_EQ(int16(c.endpoints.size()), dynamic_world->endpoint_count);
  ASSERT_EQ(int16(c.lines.size()), dynamic_world->line_count);
  ASSERT_EQ(int16(c.sides.size()), dynamic_world->side_count);
  ASSERT_EQ(int16(c.polygons.size()), dynamic_world->polygon_count);

  // Gathers what a platform may have changed. A platform on a four-sided polygon excuses some
  // fields of that polygon, its four corners and its four edges; corners and edges shared by two
  // platforms enter the sets once.
  std::set<int16> platform_polygons, platform_endpoints, platform_lines;
  for (const static_platform_data& p : c.platforms) {
    platform_polygons.insert(p.polygon_index);
    const polygon_data& poly = c.polygons[size_t(p.polygon_index)];
    for (int i = 0; i < poly.vertex_count; ++i) {
      platform_endpoints.insert(poly.endpoint_indexes[i]);
      platform_lines.insert(poly.line_indexes[i]);
    }
  }

  for (size_t i = 0; i < c.endpoints.size(); ++i) {
    endpoint_data expected = c.endpoints[i], loaded = map_endpoints[i];
    if (platform_endpoints.count(int16(i))) {
      // The excused fields are overwritten with the expected values in a local copy, so they
      // always match while the rest of the record is still compared. The world itself is not
      // touched.
      loaded.flags = expected.flags;
      loaded.highest_adjacent_floor_height = expected.highest_adjacent_floor_height;
      loaded.lowest_adjacent_ceiling_height = expected.lowest_adjacent_ceiling_height;
      loaded.supporting_polygon_index = expected.supporting_polygon_index;
    }
    EXPECT_EQ(packed_one(expected, SIZEOF_endpoint_data, pack_endpoint_data),
              packed_one(loaded, SIZEOF_endpoint_data, pack_endpoint_data))
        << "endpoint " << i;
  }
  for (size_t i = 0; i < c.lines.size(); ++i) {
    line_data expected = c.lines[i], loaded = map_lines[i];
    if (platform_lines.count(int16(i))) {
      loaded.flags = expected.flags;
      loaded.highest_adjacent_floor = expected.highest_adjacent_floor;
      loaded.lowest_adjacent_ceiling = expected.lowest_adjacent_ceiling;
    }
    EXPECT_EQ(packed_one(expected, SIZEOF_line_data, pack_line_data),
              packed_one(loaded, SIZEOF_line_data, pack_line_data))
        << "line " << i;
  }
  EXPECT_EQ(packed(c.sides.data(), c.sides.size(), SIZEOF_side_data, pack_side_data),
            packed(map_sides.data(), c.sides.size(), SIZEOF_side_data, pack_side_data));
  for (size_t i = 0; i < c.polygons.size(); ++i) {
    polygon_data expected = c.polygons[i], loaded = map_polygons[i];
    // Done for every polygon, not just those with platforms, as scenery can stand in any of them.
    // The scenery itself is counted at the end.
    loaded.first_object = expected.first_object;
    if (platform_polygons.count(int16(i))) {
      loaded.floor_height = expected.floor_height;
      loaded.ceiling_height = expected.ceiling_height;
    }
    EXPECT_EQ(packed_one(expected, SIZEOF_polygon_data, pack_polygon_data),
              packed_one(loaded, SIZEOF_polygon_data, pack_polygon_data))
        << "polygon " << i;
  }

  // The stored lists come first; the platforms' endpoint lists follow.
  ASSERT_GE(size_t(dynamic_world->map_index_count), c.map_indexes.size());
  // Compares just the stored part: with 40 stored indexes and 46 in the world, the last 6 are not
  // looked at. The assertion above keeps the end of the range within the used indexes.
  EXPECT_EQ(c.map_indexes, std::vector<int16>(map_indexes.begin(), map_indexes.begin() + long(c.map_indexes.size())));

  // The vector's full length must equal the number of lights in the level, so the loop then
  // expects every slot to be in use.
  ASSERT_EQ(c.lights.size(), lights.size());
  for (size_t i = 0; i < c.lights.size(); ++i) {
    EXPECT_TRUE(SLOT_IS_USED(&lights[i])) << "light " << i;
    // Just the static part is compared, because the running state of a light starts from random
    // draws.
    EXPECT_EQ(packed_one(c.lights[i], SIZEOF_static_light_data, pack_static_light_data),
              packed_one(lights[i].static_data, SIZEOF_static_light_data, pack_static_light_data))
        << "light " << i;
  }
  ASSERT_EQ(c.liquids.size(), medias.size());
  for (size_t i = 0; i < c.liquids.size(); ++i) {
    const media_data& m = medias[i];
    EXPECT_TRUE(SLOT_IS_USED(&m));
    EXPECT_EQ(c.liquids[i].type, m.type);
    EXPECT_EQ(c.liquids[i].light_index, m.light_index);
    EXPECT_EQ(c.liquids[i].low, m.low);
    EXPECT_EQ(c.liquids[i].high, m.high);
    EXPECT_EQ(c.liquids[i].current_direction, m.current_direction);
    EXPECT_EQ(c.liquids[i].current_magnitude, m.current_magnitude);
    // The current height is not compared with a builder's value; it just has to lie between low
    // and high, both ends included.
    EXPECT_GE(m.height, m.low);
    EXPECT_LE(m.height, m.high);
  }
  ASSERT_EQ(int16(c.platforms.size()), dynamic_world->platform_count);
  for (size_t i = 0; i < c.platforms.size(); ++i) {
    const platform_data& p = platforms[i];
    EXPECT_EQ(c.platforms[i].polygon_index, p.polygon_index);
    EXPECT_EQ(c.platforms[i].type, p.type);
    EXPECT_EQ(c.platforms[i].speed, p.speed);
    EXPECT_EQ(c.platforms[i].delay, p.delay);
    EXPECT_EQ(c.platforms[i].static_flags, p.static_flags);
    EXPECT_EQ(c.platforms[i].tag, p.tag);
    // A platform's polygon refers back to it through permutation: the polygon under platform 1
    // must hold 1. This also requires the loader to keep the platforms in the builder's order.
    EXPECT_EQ(int16(i), map_polygons[size_t(p.polygon_index)].permutation);
  }

  // Needs no separate count check: 3 records packed against 4 give vectors of different length,
  // which compare unequal.
  EXPECT_EQ(packed(c.objects.data(), c.objects.size(), SIZEOF_map_object, pack_map_object),
            packed(map_objects.data(), size_t(dynamic_world->map_object_count), SIZEOF_map_object, pack_map_object));
  EXPECT_EQ(packed(c.annotations.data(), c.annotations.size(), SIZEOF_map_annotation, pack_map_annotation),
            packed(map_annotations.data(), size_t(dynamic_world->annotation_count), SIZEOF_map_annotation,
                   pack_map_annotation));
  EXPECT_EQ(packed(c.ambient_sounds.data(), c.ambient_sounds.size(), SIZEOF_ambient_sound_image_data,
                   pack_ambient_sound_image_data),
            packed(ambient_sound_images.data(), size_t(dynamic_world->ambient_sound_image_count),
                   SIZEOF_ambient_sound_image_data, pack_ambient_sound_image_data));
  EXPECT_EQ(packed(c.random_sounds.data(), c.random_sounds.size(), SIZEOF_random_sound_image_data,
                   pack_random_sound_image_data),
            packed(random_sound_images.data(), size_t(dynamic_world->random_sound_image_count),
                   SIZEOF_random_sound_image_data, pack_random_sound_image_data));
  EXPECT_EQ(packed_one(c.info, SIZEOF_static_data, pack_static_data),
            packed_one(*static_world, SIZEOF_static_data, pack_static_data));

  // One scenery object for each placed piece of scenery.
  size_t placed = 0, made = 0;
  // Adds 1 for each match, since the comparison is evaluated before the addition.
  for (const map_object& o : c.objects)
    placed += o.type == _saved_object;
  for (const object_data& o : objects)
    made += SLOT_IS_USED(&o) && GET_OBJECT_OWNER(&o) == _object_is_scenery;
  EXPECT_EQ(placed, made);
}

TEST_F(SampleLoading, EveryLevelLoadsFromBothFilesAndHoldsWhatWasWritten)
{
  for (const char* name : {SAMPLE_MAP_FILE_NAME, SAMPLE_MAP_VERSION_1_FILE_NAME}) {
    for (size_t n = 0; n < compiled.size(); ++n) {
      // Stops the test on a failed load, as the world would otherwise be compared with the wrong
      // level. Levels follow one another without a reset, so each load must also clear away what
      // the previous level left.
      ASSERT_TRUE(load_from(path(name), int16(n)));
      expect_world_holds(compiled[n], std::string(name) + ", level " + std::to_string(n));
    }
  }
}

// The arena's own player physics take the table's place when it loads.
TEST_F(SampleLoading, TheArenaLoadsItsOwnPhysics)
{
  // The arena is the level at index 2, in the compiled list as in both files.
  const compiled_level& arena = compiled[2];
  ASSERT_EQ(size_t(NUMBER_OF_PHYSICS_MODELS), arena.physics_models.size());
  for (const char* name : {SAMPLE_MAP_FILE_NAME, SAMPLE_MAP_VERSION_1_FILE_NAME}) {
    // Puts the table back before each file, so the second one cannot pass on physics the first one
    // loaded.
    restore_builtin_physics();
    ASSERT_TRUE(load_from(path(name), 2));
    EXPECT_EQ(0, memcmp(arena.physics_models.data(), physics_models, sizeof physics_models)) << name;
    // The arena is expected to have half the gravity of built-in model 0. The expected value is
    // taken from the built-in table, since the load has just replaced the live one.
    EXPECT_EQ(builtin_physics_models[0].gravitational_acceleration / 2,
              get_player_physics_constants(static_world->physics_model, 0)->gravitational_acceleration)
        << name;
  }
}

TEST_F(SampleLoading, BothFilesGiveTheSameWorld)
{
  for (size_t n = 0; n < compiled.size(); ++n) {
    ASSERT_TRUE(load_from(path(SAMPLE_MAP_FILE_NAME), int16(n)));
    // Copied out before the second load overwrites the same globals.
    const world_snapshot current = snapshot();
    ASSERT_TRUE(load_from(path(SAMPLE_MAP_VERSION_1_FILE_NAME), int16(n)));
    const world_snapshot oldest = snapshot();
    EXPECT_EQ(current.polygons, oldest.polygons) << n;
    EXPECT_EQ(current.indexes, oldest.indexes) << n;
    EXPECT_EQ(current.platforms, oldest.platforms) << n;
    EXPECT_EQ(current.objects, oldest.objects) << n;
    EXPECT_EQ(current.lights, oldest.lights) << n;
  }
}

// A level stored fresh and the same level stored with its derived data load
// into the same world: the loader derives what the stored form carries.
TEST_F(SampleLoading, FreshAndPreprocessedFormsOfALevelLoadAlike)
{
  for (size_t n = 0; n < compiled.size(); ++n) {
    // Both copies come from the same level and differ in form alone, so a mismatch below points to
    // the derived data.
    level fresh = sample_levels()[n];
    level full = fresh;
    fresh.form = level_form::fresh;
    full.form = level_form::preprocessed;
    std::string error;
    // Each file holds a single level, hence index 0 in the loads below, whatever n is. The two
    // files are written anew for every level.
    ASSERT_TRUE(write_map_file(path("fresh"), {compile_level(fresh)}, map_file_options(), error)) << error;
    ASSERT_TRUE(write_map_file(path("full"), {compile_level(full)}, map_file_options(), error)) << error;

    ASSERT_TRUE(load_from(path("fresh"), 0));
    const world_snapshot a = snapshot();
    ASSERT_TRUE(load_from(path("full"), 0));
    const world_snapshot b = snapshot();
    SCOPED_TRACE(fresh.name);
    EXPECT_EQ(a.endpoints, b.endpoints);
    EXPECT_EQ(a.lines, b.lines);
    EXPECT_EQ(a.sides, b.sides);
    EXPECT_EQ(a.polygons, b.polygons);
    EXPECT_EQ(a.indexes, b.indexes);
    EXPECT_EQ(a.lights, b.lights);
    EXPECT_EQ(a.medias, b.medias);
    EXPECT_EQ(a.platforms, b.platforms);
    EXPECT_EQ(a.objects, b.objects);
    EXPECT_EQ(a.map_objects, b.map_objects);
    EXPECT_EQ(a.info, b.info);
    EXPECT_EQ(0, memcmp(a.counts, b.counts, sizeof(a.counts)));
  }
}

} // namespace
