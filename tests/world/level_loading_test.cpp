// Level loading: fresh levels in both stored forms, map files of two wad
// versions, the flat form, the oldest data version, saved worlds, the
// loader's state across levels, and damaged levels refused whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "FileHandler.h"
#include "Packing.h"
#include "csalerts.h"
#include "dynamic_limits.h"
#include "effect_definitions.h"
#include "flood_map.h"
#include "game_wad.h"
#include "import_definitions.h"
#include "level_compiler.h"
#include "level_fixtures.h"
#include "lightsource.h"
#include "log_capture.h"
#include "map.h"
#include "map_constructors.h"
#include "media.h"
#include "monsters.h"
#include "objects.h"
#include "placement.h"
#include "platforms.h"
#include "projectile_definitions.h"
#include "player.h"
#include "wad_fixtures.h"
#include "world.h"
#include "world_call_recorder.h"
#include "world_fixtures.h"
#include "world_hash.h"

#include "monster_fixtures.h"
#include "monsters.h"
#include "preferences.h"
#include "render.h"
#include "render_buffers.h"
#include "standin_records.h"
#include "terminal_fixtures.h"
#include "terminals.h"
#include "weapons.h"

namespace {

// One fixed seed for the whole file. The random generator's state is itself a part of the world
// hash, so two worlds compare equal only when both were hashed with the same value in it.
const uint16 SEED = 0x2468;

class LevelLoading : public testing::Test {
protected:
  // Resets the records and the loader's state before each test, because the loader remembers
  // things between levels, such as whether the last one had physics and whether its warning was
  // given. With no map file set, load_level fails until a test selects one.
  void SetUp() override
  {
    build_trig_tables();
    allocate_world_records();
    reset_world_for_new_game();
    reset_level_loader_state();
    environment_prefs->non_vantro_warning = true;
    game_is_networked = false;
    unset_map_file();
    game_error_clear();
    random_seed_store(SEED);
  }
  void TearDown() override
  {
    // Puts back the globals that tests switch off or on, since they outlive the fixture object.
    environment_prefs->non_vantro_warning = true;
    game_is_networked = false;
    unset_map_file();
    game_error_clear();
  }
  // A level's physics replace the definitions in place.
  MonsterDefinitionsKept kept_definitions;

  // Loads one level straight from its records, without a file. The seed goes in before unpacking
  // because making lights draws from the generator, so equal levels end with equal hashes. The wad
  // stays the caller's and is released whether the level was accepted or refused.
  static bool load(const level_records& level, bool restoring = false, int16 version = SOLENARI_TWO_DATA_VERSION)
  {
    random_seed_store(SEED);
    loaded_wad* wad = level_wad(level);
    const bool loaded = unpack_level_wad(wad, restoring, version);
    release_wad(wad);
    return loaded;
  }

  // Takes the bytes the level would be written with, from the same tag list that its wad is made
  // of. An absent tag gives an empty vector, just as a tag of no bytes would.
  static std::vector<uint8> bytes_of(const level_records& level, uint32 tag)
  {
    for (const auto& t : level_tags(level))
      if (t.first == tag)
        return t.second;
    return {};
  }
};

// The length is bounded by the field's capacity because a name that fills its field has no
// terminating zero; a plain string constructor would read past it.
std::string name_of(const char* field, size_t capacity) { return std::string(field, strnlen(field, capacity)); }

// Values no built-in table holds, written into the projectile, effect and
// weapon tables: a marker that survives a load shows the load left that
// table alone.  The built-in tables are kept aside (and put in place) first,
// so that the markers never pass for built-in values; they come back at the
// end of the scope.
class DefinitionTablesMarked {
public:
  // Initializing 'speed' runs builtin_first, which restores every built-in table. As the members
  // are initialized in the order of their declaration, 'delay' and 'ready_ticks' are then read
  // from restored tables too.
  DefinitionTablesMarked()
      : speed(builtin_first(projectile_definitions[0].speed)), delay(effect_definitions[0].delay),
        ready_ticks(weapon_definition_table[0].ready_ticks)
  {
    mark();
  }
  ~DefinitionTablesMarked()
  {
    projectile_definitions[0].speed = speed;
    effect_definitions[0].delay = delay;
    weapon_definition_table[0].ready_ticks = ready_ticks;
  }
  // Copying is ruled out because each copy would write the kept values back when it ended, wiping
  // marks that another one still relies on.
  DefinitionTablesMarked(const DefinitionTablesMarked&) = delete;
  DefinitionTablesMarked& operator=(const DefinitionTablesMarked&) = delete;

  // Works from the kept built-in values, not from what the tables hold now. It can therefore be
  // called again after a load has restored the tables, and the marks come out the same instead of
  // adding up.
  void mark()
  {
    projectile_definitions[0].speed = world_distance(speed + 777);
    effect_definitions[0].delay = int16(delay + 77);
    weapon_definition_table[0].ready_ticks = int16(ready_ticks + 7);
  }
  // Repeats the cast made in mark(), so that a sum that had to be narrowed still compares equal.
  bool projectiles_marked() const { return projectile_definitions[0].speed == world_distance(speed + 777); }
  bool effects_marked() const { return effect_definitions[0].delay == int16(delay + 77); }
  bool weapons_marked() const { return weapon_definition_table[0].ready_ticks == int16(ready_ticks + 7); }
  bool projectiles_built_in() const { return projectile_definitions[0].speed == speed; }
  bool effects_built_in() const { return effect_definitions[0].delay == delay; }

private:
  // Takes the field by reference so that it is read after the restore. Passed by value, it would
  // be copied beforehand and could carry the physics of an earlier level into the kept value.
  template <typename T> static T builtin_first(const T& field)
  {
    restore_builtin_physics_definitions();
    return field;
  }

  // Must stay the first member: its initializer is the one that restores the tables which the next
  // two are read from.
  world_distance speed;
  int16 delay;
  int16 ready_ticks;
};

// ---- Fresh levels ----

TEST_F(LevelLoading, FreshLevelBecomesTheArraysItWasWrittenWith)
{
  const level_records level = three_room_level();
  // Shrunk to a single word, so that the size of 12 expected below can only come from the load
  // itself.
  render_flags.assign(1, 0);
  ASSERT_TRUE(load(level));
  EXPECT_FALSE(game_error_pending());

  ASSERT_EQ(8, dynamic_world->endpoint_count);
  ASSERT_EQ(10, dynamic_world->line_count);
  ASSERT_EQ(12, dynamic_world->side_count);
  ASSERT_EQ(3, dynamic_world->polygon_count);
  // The renderer's buffers fit the level: a flag word per index of its
  // longest array (the sides), a column per endpoint, a clip index per line
  // and a sorted node per polygon.
  EXPECT_EQ(12u, render_flags.size());
  EXPECT_EQ(8u, render_visibility_tree.endpoint_columns.size());
  EXPECT_EQ(10u, render_visibility_tree.line_clip_indexes.size());
  EXPECT_EQ(3u, render_polygon_sorter.polygon_nodes.size());
  EXPECT_EQ(1, dynamic_world->annotation_count);
  EXPECT_EQ(4, dynamic_world->map_object_count);
  EXPECT_EQ(1, dynamic_world->ambient_sound_image_count);
  EXPECT_EQ(1, dynamic_world->random_sound_image_count);

  // The points are stored as bare coordinates, and each one becomes the vertex of the endpoint
  // with the same index.
  for (size_t i = 0; i < level.points.size(); ++i) {
    EXPECT_EQ(level.points[i].x, map_endpoints[i].vertex.x) << i;
    EXPECT_EQ(level.points[i].y, map_endpoints[i].vertex.y) << i;
  }
  for (size_t i = 0; i < level.lines.size(); ++i) {
    const line_data& written = level.lines[i];
    const line_data& loaded = map_lines[i];
    EXPECT_EQ(written.endpoint_indexes[0], loaded.endpoint_indexes[0]) << i;
    EXPECT_EQ(written.endpoint_indexes[1], loaded.endpoint_indexes[1]) << i;
    EXPECT_EQ(written.clockwise_polygon_owner, loaded.clockwise_polygon_owner) << i;
    EXPECT_EQ(written.counterclockwise_polygon_side_index, loaded.counterclockwise_polygon_side_index) << i;
    // Only the solid bit is compared with what was written. The loader computes other line flags
    // from sides and owners, so the whole word may differ from the stored one.
    EXPECT_EQ(written.flags & SOLID_LINE_BIT, loaded.flags & SOLID_LINE_BIT) << i;
    // The length is worked out from the endpoints: each line of these rooms spans one world unit,
    // which is 1024.
    EXPECT_EQ(1024, loaded.length) << i;
  }
  for (size_t i = 0; i < level.sides.size(); ++i)
    EXPECT_EQ(level.sides[i].primary_texture.texture, map_sides[i].primary_texture.texture) << i;
  // Derived on the way in.
  EXPECT_EQ(1, map_sides[2].polygon_index);
  // Sides 0 to 11 belong to polygons and lines by their place in the lines' side indexes, and the
  // loader fills in both links going back.
  EXPECT_EQ(1, map_sides[2].line_index);
  const int16 room0_vertices[4] = {0, 1, 6, 7};
  // Entry i is the polygon across the polygon's line i, or NONE at a wall. Room 1 stands between
  // the other two, so it meets room 2 over its second line and room 0 over its fourth.
  const int16 room1_neighbours[4] = {NONE, 2, NONE, 0};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(room0_vertices[i], map_polygons[0].endpoint_indexes[i]);
    EXPECT_EQ(room1_neighbours[i], map_polygons[1].adjacent_polygon_indexes[i]);
  }
  EXPECT_EQ(1024 * 1024, map_polygons[0].area);
  // Room 1 reaches from x = 1024 to x = 2048, so its middle is at 1024 + 512 = 1536.
  EXPECT_EQ(1536, map_polygons[1].center.x);
  EXPECT_EQ(0x1201, map_polygons[2].floor_texture);
  EXPECT_EQ(16, map_polygons[1].floor_origin.x); // version 1 keeps the origins

  EXPECT_EQ(name_of(level.info.level_name, LEVEL_NAME_LENGTH), level_name_text(*static_world));
  // The length is checked by itself as well, so that two names cut short in the same way could not
  // pass as equal.
  EXPECT_EQ(66u, level_name_text(*static_world).size());
  EXPECT_EQ(level.info.environment_code, static_world->environment_code);
  EXPECT_EQ(5u, static_world->entry_point_flags);
  EXPECT_EQ(std::string(64, 'N'), map_annotation_text(map_annotations[0]));
  EXPECT_EQ(1536, map_objects[1].location.x);
  EXPECT_EQ(_saved_sound_source, map_objects[3].type);

  // Lights and liquids are made from their descriptions, in place.
  ASSERT_EQ(2u, lights.size());
  // The two lights start in different states, so a load that mixed up their order would show.
  EXPECT_TRUE(light_is_on(0));
  EXPECT_FALSE(light_is_on(1));
  ASSERT_EQ(1u, medias.size());
  EXPECT_TRUE(SLOT_IS_USED(&medias[0]));
  EXPECT_EQ(512, medias[0].height); // its light is fully on

  // Items first in the tag, monsters after them.
  EXPECT_EQ(5, placement_table_data()[5].initial_count);
  // The entry's initial count equals its own position in the table, so swapped halves or a shift
  // by one entry would give another number.
  EXPECT_EQ(MAXIMUM_OBJECT_TYPES + 5, placement_table_data()[MAXIMUM_OBJECT_TYPES + 5].initial_count);
  EXPECT_EQ(level.terminals, packed_level_terminals());
  EXPECT_EQ(7, ambient_sound_images[0].sound_index);
  EXPECT_EQ(300, random_sound_images[0].period);

  // The platform polygon gets the platform its description gives.
  ASSERT_EQ(1, dynamic_world->platform_count);
  EXPECT_EQ(2, platforms[0].polygon_index);
  EXPECT_EQ(3, platforms[0].tag);
  // A platform polygon's permutation is the index of its platform in the platform array, here the
  // first and only one.
  EXPECT_EQ(0, map_polygons[2].permutation);
  // The scenery piece stands in room 1; nothing else was placed.
  EXPECT_EQ(NONE, map_polygons[0].first_object);
  ASSERT_NE(NONE, map_polygons[1].first_object);
  const object_data* scenery = get_object_data(map_polygons[1].first_object);
  EXPECT_EQ(_object_is_scenery, GET_OBJECT_OWNER(scenery));
  EXPECT_EQ(1536, scenery->location.x);
  EXPECT_EQ(64, scenery->facing);
}

// These flags come from what lies on either side of a line: the textures of its sides, the floor
// heights of its owners and whether an owner is a platform. A solid line gets no variable
// elevation even beside a platform.
TEST_F(LevelLoading, LineFlagsAreComputedFromTheirSidesAndOwners)
{
  ASSERT_TRUE(load(three_room_level()));
  EXPECT_TRUE(map_lines[1].flags & LINE_HAS_TRANSPARENT_SIDE_BIT);
  EXPECT_TRUE(map_lines[2].flags & LANDSCAPE_LINE_BIT);
  EXPECT_TRUE(map_lines[1].flags & ELEVATION_LINE_BIT); // floors 0 and 128
  EXPECT_TRUE(map_lines[5].flags & VARIABLE_ELEVATION_LINE_BIT);
  EXPECT_FALSE(map_lines[7].flags & VARIABLE_ELEVATION_LINE_BIT); // solid, though beside the platform
  EXPECT_FALSE(map_lines[4].flags & (LANDSCAPE_LINE_BIT | LINE_HAS_TRANSPARENT_SIDE_BIT));
}

TEST_F(LevelLoading, PreprocessedFormLoadsTheSameWorldAsTheFreshForm)
{
  const level_records fresh = three_room_level();
  ASSERT_TRUE(load(fresh));
  // Taken before anything else is loaded. The hash covers the running world in named parts, so a
  // later mismatch names the array that differs.
  const std::vector<world_hash_part> fresh_parts = world_state_hash_parts();
  // Reads the derived arrays out of the running world, so it has to be called while the level it
  // is given is the one loaded.
  const level_records preprocessed = preprocessed_from_world(fresh);
  // Makes sure the second form really carries derived data. Without it, the comparison below would
  // only set one fresh load against another.
  ASSERT_FALSE(preprocessed.endpoints.empty());
  ASSERT_FALSE(preprocessed.map_indexes.empty());

  load(single_room_level()); // something else in between
  ASSERT_TRUE(load(preprocessed));
  EXPECT_EQ("", differing_world_hash_parts(fresh_parts, world_state_hash_parts()));
}

TEST_F(LevelLoading, SameLevelLoadedTwiceHashesAlikeAndAChangeShowsInItsPart)
{
  const level_records level = three_room_level();
  ASSERT_TRUE(load(level));
  const std::vector<world_hash_part> first = world_state_hash_parts();
  const uint64 first_hash = world_state_hash();
  ASSERT_TRUE(load(level));
  EXPECT_EQ(first_hash, world_state_hash());

  level_records changed = level;
  // A texture leads to no derived geometry, so this change must show in the polygons and in no
  // other part.
  changed.polygons[0].ceiling_texture = 0x1207;
  ASSERT_TRUE(load(changed));
  EXPECT_NE(first_hash, world_state_hash());
  EXPECT_EQ("polygons", differing_world_hash_parts(first, world_state_hash_parts()));

  ASSERT_TRUE(load(level));
  // No load here: only the generator changes. This is why tests store the same seed again before
  // they compare whole hashes.
  random_seed_store(SEED + 1);
  EXPECT_EQ("random seed", differing_world_hash_parts(first, world_state_hash_parts()));
}

TEST_F(LevelLoading, NonEmptyPointsWinOverEndpoints)
{
  level_records level = three_room_level();
  // Three bytes are no whole number of endpoint records, and such a tag is refused when it is
  // read. A load that succeeds thus proves it was passed over.
  level.raw_tags[ENDPOINT_DATA_TAG] = {1, 2, 3}; // never looked at
  ASSERT_TRUE(load(level));
  EXPECT_EQ(8, dynamic_world->endpoint_count);
}

TEST_F(LevelLoading, EmptyPointsTagReadsTheEndpoints)
{
  // The load serves two purposes: the preprocessed records are read from this world, and its hash
  // is what the hand-made wad must reproduce.
  ASSERT_TRUE(load(three_room_level()));
  const level_records preprocessed = preprocessed_from_world(three_room_level());
  const std::vector<world_hash_part> expected = world_state_hash_parts();

  // A wad can hold a tag of no bytes: lay one out by hand.
  wadfx::wad w;
  // The empty points tag comes first and the level's own tags follow unchanged, so the loader
  // meets both PNTS and the endpoints in one wad.
  w.entries.push_back({wadfx::code("PNTS"), {}, 0});
  for (const auto& tag : level_tags(preprocessed))
    w.entries.push_back({tag.first, tag.second, 0});
  wadfx::layout layout = wadfx::one_wad(4, w.entries);
  layout.data_version = 1;
  wadfx::scratch_dir dir;
  wadfx::write_file(dir.file("map"), wadfx::build(layout).bytes);
  wadfx::opened_wad opened(dir.file("map"));
  ASSERT_TRUE(opened.header_read);
  loaded_wad* wad = load_indexed_wad(opened.stream, &opened.header, 0, true);
  ASSERT_NE(nullptr, wad);
  // This path goes round load(), so the seed has to be stored by hand for the hashes to agree.
  random_seed_store(SEED);
  EXPECT_TRUE(unpack_level_wad(wad, false, 1));
  release_wad(wad);
  EXPECT_EQ("", differing_world_hash_parts(expected, world_state_hash_parts()));
}

TEST_F(LevelLoading, MissingPlacementReadsAsZeroRules)
{
  level_records level = three_room_level();
  // Nothing else in the level changes. The loop then looks at one field in the items' half and
  // another in the monsters' half, so rules left over from an earlier level would show in either.
  level.placement.clear();
  ASSERT_TRUE(load(level));
  for (int i = 0; i < MAXIMUM_OBJECT_TYPES; ++i) {
    EXPECT_EQ(0, placement_table_data()[i].maximum_count) << i;
    EXPECT_EQ(0, placement_table_data()[MAXIMUM_OBJECT_TYPES + i].random_chance) << i;
  }
}

TEST_F(LevelLoading, PlatformPolygonsWithoutDescriptionsGetTypeOneDefaultsEach)
{
  level_records level = three_room_level();
  level.platform_descriptions.clear();
  // Together with polygon 2 this makes two platform polygons, and their platforms are made in
  // polygon order: index 0 for polygon 0 and index 1 for polygon 2.
  level.polygons[0].type = _polygon_is_platform; // a second undescribed platform
  ASSERT_TRUE(load(level));
  ASSERT_EQ(2, dynamic_world->platform_count);
  EXPECT_EQ(0, platforms[0].polygon_index);
  EXPECT_EQ(2, platforms[1].polygon_index);
  // Type 1 is the fallback when nothing describes a platform polygon. The level's own description
  // is gone, so speed and flags have to match these defaults.
  const static_platform_data* defaults = get_default_static_platform_data(1);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(1, platforms[i].type) << i;
    EXPECT_EQ(defaults->speed, platforms[i].speed) << i;
    EXPECT_EQ(defaults->static_flags, platforms[i].static_flags) << i;
  }
  // The link back from each polygon follows the platform's index, not the polygon's: polygon 2
  // holds permutation 1 because its platform is the second.
  EXPECT_EQ(0, map_polygons[0].permutation);
  EXPECT_EQ(1, map_polygons[2].permutation);
}

// A grid of side x side rooms of a world unit on floors of three heights,
// with doors and lifts side by side and meeting at corners.  Its
// descriptions come in another order than its polygons, one polygon is
// described twice (the first holds), one description is a normal room's and
// one platform polygon has none.
level_records platform_grid(int side)
{
  // Built with the scenario compiler for its geometry, then taken apart into the records of a
  // fresh level, so that the loader has to derive everything again.
  scenario::level grid;
  grid.name = "Platforms";
  const int16 light = grid.light(scenario::steady_light(1.0));
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      scenario::room_plan room;
      room.floor_light = room.ceiling_light = light;
      // The floor rises along the diagonals in steps of an eighth of a unit: x + y = 4 gives 4 % 3
      // = 1, so 1024 / 8 = 128. Neighbouring rooms therefore never share a floor height.
      room.floor = world_distance(((x + y) % 3) * WORLD_ONE / 8);
      room.ceiling = 2 * WORLD_ONE;
      // Values 1 and 2 of five become doors and lifts. Room (0, 1) gives 1, a door, and room (0,
      // 2) gives 2, a lift beside it; room (1, 3) gives 10 % 5 - no platform - while (2, 0) gives
      // 6 % 5 = 1, a door.
      const int pattern = (3 * x + y) % 5;
      room.is_platform = (pattern == 1 || pattern == 2) && x + y > 0;
      if (room.is_platform)
        room.platform = pattern == 1 ? scenario::door() : scenario::lift();
      const world_distance x0 = world_distance(x * WORLD_ONE), y0 = world_distance(y * WORLD_ONE);
      grid.rectangle(x0, y0, world_distance(x0 + WORLD_ONE), world_distance(y0 + WORLD_ONE), room);
    }
  }
  grid.player_start(0, WORLD_ONE / 2, WORLD_ONE / 2, 0);

  scenario::compiled_level compiled = scenario::compile_level(grid);
  // Clears what the compiler worked out. If it stayed in the records, values that the loader
  // failed to compute could be right by accident.
  scenario::clear_derived_data(compiled.endpoints, compiled.lines, compiled.sides, compiled.polygons);
  level_records level = single_room_level();
  level.points.clear();
  for (const endpoint_data& endpoint : compiled.endpoints)
    level.points.push_back(endpoint.vertex);
  level.lines = compiled.lines;
  level.sides = compiled.sides;
  level.polygons = compiled.polygons;
  level.objects = compiled.objects;
  level.lights = compiled.lights;
  // Reversed, so that a description must be matched to its polygon by the index it holds and not
  // by its place in the list.
  std::vector<static_platform_data> descriptions(compiled.platforms.rbegin(), compiled.platforms.rend());
  static_platform_data twice = descriptions[3];
  // The later description of the same polygon differs in speed, so if it won over the first one,
  // the hash of the platforms would change.
  twice.speed = int16(twice.speed + 5);
  descriptions.push_back(twice);
  static_platform_data normal_room = descriptions[0];
  // Polygon 0 is a normal room, as its pattern is 0 at x = 0, y = 0. A description alone must not
  // turn it into a platform.
  normal_room.polygon_index = 0;
  descriptions.push_back(normal_room);
  // Taking out one description leaves its platform polygon to the defaults. Position 5 is clear of
  // the two entries copied above and of the copies at the end.
  descriptions.erase(descriptions.begin() + 5);
  level.platform_descriptions = descriptions;
  return level;
}

// What a level of many platforms derives as it loads stays exactly what it
// was: the platforms with the lists at their vertices, and the heights and
// flags they set around them, by the hashes of their stored forms.
TEST_F(LevelLoading, GridOfPlatformsLoadsTheSameAsEver)
{
  const level_records level = platform_grid(12);
  ASSERT_TRUE(load(level));
  ASSERT_EQ(144, dynamic_world->polygon_count);
  // Platforms follow the polygons, not the descriptions. Rows 0 to 9 give 4 in each of the 12
  // columns, or 48, and rows 10 and 11 give 9 more. The undescribed polygon counts too, and the
  // normal room's description adds none.
  ASSERT_EQ(57, dynamic_world->platform_count);
  // Recorded values. Any change to platform_grid, to the derivation or to the stored layout of
  // these parts moves them, so a new number here needs a known cause.
  const struct {
    const char* part;
    uint64 hash;
  } expected[] = {
      {"endpoints", 0xb71083e607d4ca0aULL},   {"lines", 0x3905b9e27acf7ec2ULL},
      {"polygons", 0x22697e393c38dba3ULL},    {"map indexes", 0x8d0c9cef10577830ULL},
      {"platforms", 0xfc9e8f4959d34539ULL},
  };
  const std::vector<world_hash_part> parts = world_state_hash_parts();
  for (const auto& e : expected) {
    const auto part = std::find_if(parts.begin(), parts.end(), [&](const world_hash_part& p) { return p.name == e.part; });
    ASSERT_NE(parts.end(), part) << e.part;
    // On a mismatch the message prints the hash that was found in hexadecimal, ready to be
    // compared with the table.
    EXPECT_EQ(e.hash, part->hash) << e.part << ": 0x" << std::hex << part->hash;
  }
  // Counts the entries of all index lists together, those of the polygons and those at the
  // platforms' vertices, so a list that grows or shrinks shows even before its contents are
  // compared.
  EXPECT_EQ(4998, dynamic_world->map_index_count);
}

TEST_F(LevelLoading, SavedPlatformsStandInForMissingDescriptions)
{
  ASSERT_TRUE(load(three_room_level()));
  level_records level = preprocessed_from_world(three_room_level());
  // A mark set in the stored platform record. Finding it after the load shows that the record
  // itself was taken over, not a platform made from defaults.
  level.platforms[0].delay = 77;
  ASSERT_TRUE(load(level));
  ASSERT_EQ(1, dynamic_world->platform_count);
  EXPECT_EQ(77, platforms[0].delay);
}

TEST_F(LevelLoading, ShortLevelInformationTakesItsSixteenBitFlags)
{
  level_records level = three_room_level();
  std::vector<uint8> info = bytes_of(level, MAP_INFO_TAG);
  ASSERT_EQ(88u, info.size());
  // Cuts the 88 bytes to the short form, where the flags are a big-endian word in the last two
  // bytes: 0x01, 0x02 reads as 0x0102, or 258. The fields before them keep their places, which the
  // landscape and the name confirm.
  info.resize(86);
  info[84] = 0x01;
  info[85] = 0x02;
  level.raw_tags[MAP_INFO_TAG] = info;
  ASSERT_TRUE(load(level));
  EXPECT_EQ(0x0102u, static_world->entry_point_flags);
  EXPECT_EQ(level.info.landscape, static_world->landscape);
  EXPECT_EQ(name_of(level.info.level_name, LEVEL_NAME_LENGTH), level_name_text(*static_world));
}

// ---- The oldest data version ----

TEST_F(LevelLoading, VersionZeroLevelConvertsLightsSidesAndPolygons)
{
  level_records level = three_room_level();
  old_light_data on = old_light_data();
  on.type = 0;
  on.mode = 1;
  on.period = 30;
  on.minimum_intensity = 0;
  on.maximum_intensity = FIXED_ONE;
  old_light_data off = on;
  off.mode = 0;
  // Two old lights that differ only in mode, so the states checked below show that the mode was
  // converted and that the order was kept.
  level.old_lights = {on, off};
  level.lights.clear();
  level.medias.clear(); // a version-0 level has no liquids
  level.raw_tags[MAP_INDEXES_TAG] = {0, 1, 0, 2}; // never read in this version

  ASSERT_TRUE(load(level, false, SOLENARI_ONE_DATA_VERSION));
  ASSERT_EQ(2u, lights.size());
  EXPECT_TRUE(light_is_on(0));
  EXPECT_FALSE(light_is_on(1));
  EXPECT_EQ(NONE_SHAPE, map_sides[1].transparent_texture.texture);
  EXPECT_FALSE(map_lines[1].flags & LINE_HAS_TRANSPARENT_SIDE_BIT);
  EXPECT_EQ(0, map_sides[0].ambient_delta);
  EXPECT_EQ(NONE, map_polygons[0].media_index);
  // The texture origins are set to zero as well, whereas the newer version keeps the 16 stored for
  // this floor.
  EXPECT_EQ(0, map_polygons[1].floor_origin.x);
  EXPECT_EQ(0, map_polygons[1].ceiling_origin.y);
  // Side lights come from the polygons: a full side takes the ceiling's.
  EXPECT_EQ(map_polygons[0].ceiling_lightsource_index, map_sides[0].primary_lightsource_index);
  EXPECT_EQ(1, map_sides[0].primary_lightsource_index);
  EXPECT_GT(dynamic_world->map_index_count, 4); // computed, not the stored four bytes
}

// The oldest version is accepted with points alone. The preprocessed form brings endpoints
// instead, and the load has to fail rather than mix the two.
TEST_F(LevelLoading, VersionZeroLevelWithEndpointsIsRefused)
{
  ASSERT_TRUE(load(three_room_level()));
  level_records level = preprocessed_from_world(three_room_level());
  level.old_lights.push_back(old_light_data());
  level.lights.clear();
  level.medias.clear();
  EXPECT_FALSE(load(level, false, SOLENARI_ONE_DATA_VERSION));
}

// ---- Loader state across levels ----

TEST_F(LevelLoading, PhysicsOfOneLevelDoNotOutliveIt)
{
  level_records with_physics = three_room_level();
  // The first two definitions, the second with another vitality.
  std::vector<uint8> monsters = stored_monster_definitions(2);
  // Bytes 2 and 3 of a stored definition are its vitality, high byte first. Adding the size of one
  // record reaches the second definition, whose vitality becomes 0x1234 = 4660.
  monsters[SIZEOF_monster_definition + 2] = 0x12;
  monsters[SIZEOF_monster_definition + 3] = 0x34;
  with_physics.raw_tags[MONSTER_PHYSICS_TAG] = monsters;
  // The first weapon, with other ready ticks.
  std::vector<uint8> weapons(SIZEOF_weapon_definition);
  pack_weapon_definition(weapons.data(), 1);
  // Bytes 52 and 53 are the ready ticks, high byte first, which makes 42. The rest stays as the
  // built-in weapon was packed.
  weapons[52] = 0;
  weapons[53] = 42;
  with_physics.raw_tags[WEAPONS_PHYSICS_TAG] = weapons;
  const int16 first_ready_ticks = get_weapon_definition(0)->ready_ticks;
  // Without a difference between the two values, the checks below could not tell the level's
  // weapon from the built-in one.
  ASSERT_NE(42, first_ready_ticks);
  const int16 second_vitality = monster_definition_at(1)->vitality;
  const int16 third_vitality = monster_definition_at(2)->vitality;
  // Made after the values above were read, because its marks change the first weapon's ready
  // ticks.
  DefinitionTablesMarked tables;

  ASSERT_TRUE(load(with_physics));
  EXPECT_TRUE(level_had_physics());
  EXPECT_EQ(0x1234, monster_definition_at(1)->vitality);
  // The tag holds two definitions, so the third keeps its built-in value: a short table replaces
  // only the entries it has.
  EXPECT_EQ(third_vitality, monster_definition_at(2)->vitality);
  EXPECT_EQ(42, get_weapon_definition(0)->ready_ticks);
  // The level brings monster and weapon physics alone, so the other tables keep their marks.
  EXPECT_TRUE(tables.projectiles_marked());
  EXPECT_TRUE(tables.effects_marked());

  // No physics file is chosen: the built-in definitions come back, weapons
  // included.
  ASSERT_TRUE(load(three_room_level()));
  EXPECT_EQ(second_vitality, monster_definition_at(1)->vitality);
  EXPECT_EQ(first_ready_ticks, get_weapon_definition(0)->ready_ticks);
  EXPECT_TRUE(tables.projectiles_built_in());
  EXPECT_TRUE(tables.effects_built_in());
  EXPECT_FALSE(level_had_physics());

  // After a level without physics the tables are not read again.
  tables.mark();
  ASSERT_TRUE(load(three_room_level()));
  EXPECT_TRUE(tables.projectiles_marked());
  EXPECT_TRUE(tables.effects_marked());
  EXPECT_TRUE(tables.weapons_marked());
}

TEST_F(LevelLoading, WarningAboutLevelsWithoutPrecomputedDataComesOnce)
{
  {
    LogCapture log;
    ASSERT_TRUE(load(three_room_level()));
    ASSERT_TRUE(load(single_room_level()));
    const std::string body = log.body();
    size_t first = body.find("alert (ID=-1)");
    ASSERT_NE(std::string::npos, first);
    // Both levels lack derived data, yet the second one must stay silent: the loader remembers
    // that it has given the warning.
    EXPECT_EQ(std::string::npos, body.find("alert (ID=-1)", first + 1));
  }
  {
    // A joiner of a network game never sees it, and it counts as given.
    reset_level_loader_state();
    game_is_networked = true;
    world_call_recorder joiner;
    // Any local player index other than 0 makes this machine a joiner instead of the gatherer.
    joiner.answer(&world_services::net_get_local_player_index, 1);
    LogCapture log;
    ASSERT_TRUE(load(three_room_level()));
    // Back in a single game the warning would be due again, had the load as a joiner not already
    // counted as giving it.
    game_is_networked = false;
    ASSERT_TRUE(load(three_room_level()));
    EXPECT_EQ(std::string::npos, log.body().find("alert (ID=-1)"));
  }
  {
    reset_level_loader_state();
    // With the preference off the warning is never shown, even though the loader's state was just
    // reset.
    environment_prefs->non_vantro_warning = false;
    LogCapture log;
    ASSERT_TRUE(load(three_room_level()));
    EXPECT_EQ(std::string::npos, log.body().find("alert (ID=-1)"));
  }
  {
    // A level that brings its own derived data gives no cause.
    ASSERT_TRUE(load(three_room_level()));
    const level_records preprocessed = preprocessed_from_world(three_room_level());
    reset_level_loader_state();
    environment_prefs->non_vantro_warning = true;
    LogCapture log;
    ASSERT_TRUE(load(preprocessed));
    EXPECT_EQ(std::string::npos, log.body().find("alert (ID=-1)"));
  }
}

// ---- Map files, load_level and the flat form ----

// Wad version and data version of the file.
class MapFiles : public LevelLoading, public testing::WithParamInterface<std::pair<int16, int16>> {};

TEST_P(MapFiles, LevelsOfAMapFileLoadAsTheirWads)
{
  const int16 version = GetParam().first;
  wadfx::scratch_dir dir;
  const std::string path = dir.file("Map");
  std::string why;
  ASSERT_TRUE(write_map_file(path, {three_room_level(), single_room_level()}, version, GetParam().second, &why))
      << why;

  // Loaded from records first, to give the hash that both the map file and the flat form have to
  // match.
  ASSERT_TRUE(load(three_room_level()));
  const uint64 expected = world_state_hash();

  FileSpecifier file(path);
  select_map_file(file);
  // The other level is loaded first, so that level 0 cannot match merely because the world already
  // held it.
  ASSERT_TRUE(load_level(1));
  EXPECT_EQ(1, dynamic_world->polygon_count);
  // load_level does not go through the fixture's load(), so the seed is stored here.
  random_seed_store(SEED);
  ASSERT_TRUE(load_level(0));
  EXPECT_EQ(expected, world_state_hash());

  // The directory data names each level, with room for no zero.
  FileStream stream;
  ASSERT_TRUE(open_wad_for_reading(file, stream));
  wad_header header;
  ASSERT_TRUE(load_wad_header(stream, &header));
  // unpack_directory_data reads a record of fixed size, so the header must announce exactly that
  // many bytes for each level.
  ASSERT_EQ(int16(SIZEOF_directory_data), header.application_specific_directory_data_size);
  uint8* directory = load_wad_directory(stream, &header);
  ASSERT_NE(nullptr, directory);
  directory_data entry;
  unpack_directory_data(directory_entry_app_data(&header, directory, 0), &entry);
  EXPECT_EQ(5u, entry.entry_point_flags);
  EXPECT_EQ(name_of(three_room_level().info.level_name, LEVEL_NAME_LENGTH), level_name_text(entry));
  // The directory was allocated for the caller, who frees it.
  free(directory);
  close_wad_file(stream);

  // The flat form of a level loads as the level.
  uint8* flat = wad_to_flat_data(file, false, 0);
  ASSERT_NE(nullptr, flat);
  // Puts another world in place, so the hash after the flat load cannot be the one left by
  // load_level.
  load(single_room_level());
  random_seed_store(SEED);
  ASSERT_TRUE(flat_map_to_level(flat, flat_wad_data_length(flat)));
  EXPECT_EQ(expected, world_state_hash());
}

INSTANTIATE_TEST_SUITE_P(WadVersions, MapFiles,
                         testing::Values(std::make_pair(int16(1), SOLENARI_TWO_DATA_VERSION),
                                         std::make_pair(int16(4), SOLENARI_TWO_DATA_VERSION),
                                         std::make_pair(int16(4), SOLENARI_PERENNIS_DATA_VERSION)));

TEST_F(LevelLoading, LoadLevelReportsThroughThePendingError)
{
  wadfx::scratch_dir dir;
  const std::string path = dir.file("Map");
  ASSERT_TRUE(write_map_file(path, {three_room_level(), single_room_level()}, 4, 1));
  ASSERT_TRUE(load(single_room_level()));
  const uint64 before = world_state_hash();
  int16 type = NONE;

  // No file has been chosen yet. The load fails before any level is looked for, with an error of
  // its own.
  EXPECT_FALSE(load_level(0));
  EXPECT_EQ(errMapFileNotSet, game_error_get(&type));
  EXPECT_EQ(gameError, type);

  FileSpecifier file(path);
  select_map_file(file);
  // The file holds levels 0 and 1, so 2 is the first index past the end. The others are a negative
  // one and one far outside.
  for (int16 index : {int16(2), int16(-2), int16(300)}) {
    EXPECT_FALSE(load_level(index)) << index;
    EXPECT_EQ(errWadIndexOutOfRange, game_error_get(&type)) << index;
    EXPECT_EQ(gameError, type);
  }

  FileSpecifier missing(dir.file("No Such Map"));
  select_map_file(missing);
  EXPECT_FALSE(load_level(0));
  // Only the type is checked, because the code for a missing file comes from the operating system.
  game_error_get(&type);
  EXPECT_EQ(systemError, type);

  // A directory that does not hold the level the header promises.
  wadfx::layout layout = wadfx::one_wad(4, {{wadfx::code("PNTS"), {0, 0, 0, 0}, 0}});
  // The one directory entry now calls itself level 7, so a search for level 0 finds nothing
  // although the header counts one wad.
  layout.wads[0].index = 7;
  wadfx::write_file(dir.file("Stray"), wadfx::build(layout).bytes);
  FileSpecifier stray(dir.file("Stray"));
  select_map_file(stray);
  EXPECT_FALSE(load_level(0));
  EXPECT_EQ(errWadIndexOutOfRange, game_error_get(&type));

  // One check for all the failures above: none of them may have touched the world.
  EXPECT_EQ(before, world_state_hash());

  // A failure left over from before does not fail the next load.
  select_map_file(file);
  // An error nobody cleared must not be taken for a failure of the new load, since load_level
  // reports through the same pending error.
  game_error_set(gameError, errServerDied);
  EXPECT_TRUE(load_level(1));
}

TEST_F(LevelLoading, FlatFormThatIsNoWadIsRefused)
{
  // No buffer at all is refused like a bad one.
  EXPECT_FALSE(flat_map_to_level(nullptr, 0));
  // Allocated with malloc because the callee frees the buffer, even when it refuses the data.
  uint8* junk = static_cast<uint8*>(malloc(200));
  memset(junk, 0xEE, 200);
  EXPECT_FALSE(flat_map_to_level(junk, 200)); // taken over and freed
}

// ---- Damaged levels ----

struct damage_case {
  // Shown in the trace, so that a failure inside the loop names its case.
  const char* name;
  // Chooses the form that is damaged: derived data such as neighbours or map indexes is stored
  // only in the preprocessed one.
  bool preprocessed;
  std::function<void(level_records&)> damage;
  int alert_code;
};

// Packs two letters into the number an alert carries: 'o' is 111 and 'b' is 98, so the result is
// 111 * 256 + 98 = 28514.
int code(char a, char b) { return (a << 8) | b; }

std::vector<uint8> be16s(std::initializer_list<int16> values)
{
  std::vector<uint8> bytes;
  for (int16 v : values) {
    // Goes through uint16 so that a negative value keeps its bit pattern: -1 becomes 0xFF, 0xFF,
    // with the high byte first as in the stored form.
    bytes.push_back(uint8(uint16(v) >> 8));
    bytes.push_back(uint8(v));
  }
  return bytes;
}

// The level's map index of polygon p's first line exclusion zone.
size_t first_zone(const level_records& level, size_t p)
{
  return size_t(level.polygons[p].first_exclusion_zone_index);
}

const std::vector<damage_case>& damage_cases()
{
  static const std::vector<damage_case> cases = {
      {"vertex count 9", false, [](level_records& l) { l.polygons[0].vertex_count = 9; }, 29545},
      {"vertex count 65535", false, [](level_records& l) { l.polygons[1].vertex_count = 0xFFFF; }, 29545},
      {"line endpoint past the end", false, [](level_records& l) { l.lines[3].endpoint_indexes[1] = 8; }, 27753},
      {"negative line endpoint", false, [](level_records& l) { l.lines[0].endpoint_indexes[0] = -5; }, 27753},
      {"line owner out of range", false, [](level_records& l) { l.lines[2].clockwise_polygon_owner = 3; }, 27753},
      {"line side out of range", false,
       [](level_records& l) { l.lines[4].counterclockwise_polygon_side_index = 12; }, 27753},
      {"polygon line out of range", false, [](level_records& l) { l.polygons[2].line_indexes[3] = 10; }, 29545},
      {"side polygon out of range", false, [](level_records& l) { l.sides[5].polygon_index = 3; }, 29545},
      {"side light out of range", false, [](level_records& l) { l.sides[0].primary_lightsource_index = 2; }, 29545},
      {"polygon light out of range", false, [](level_records& l) { l.polygons[1].floor_lightsource_index = 7; },
       29545},
      {"liquid out of range", false, [](level_records& l) { l.polygons[1].media_index = 1; }, 29545},
      {"sound image out of range", false, [](level_records& l) { l.polygons[1].random_sound_image_index = 1; },
       29545},
      {"polygon on both sides of a line (a loop)", false,
       [](level_records& l) { l.lines[1].counterclockwise_polygon_owner = 0; }, 27753},
      {"polygon its own neighbour (a loop)", true,
       [](level_records& l) { l.polygons[1].adjacent_polygon_indexes[1] = 1; }, 29545},
      {"polygon line that does not border it", false, [](level_records& l) { l.polygons[0].line_indexes[0] = 7; },
       29545},
      {"line owner that does not list the line", false,
       [](level_records& l) { l.lines[0].counterclockwise_polygon_owner = 1; }, 27753},
      {"polygon with no vertices beside another", false, [](level_records& l) { l.polygons[2].vertex_count = 0; },
       27753},
      {"stored neighbour not across its line", true,
       [](level_records& l) { l.polygons[0].adjacent_polygon_indexes[0] = 2; }, 29545},
      {"neighbour out of range", true, [](level_records& l) { l.polygons[0].adjacent_polygon_indexes[1] = 3; },
       29545},
      {"a polygon beside a detached one", false, [](level_records& l) { l.polygons[2].flags |= POLYGON_IS_DETACHED; },
       29545},
      {"detached polygon with a stray vertex", false,
       [](level_records& l) {
         // All three rooms are detached, so that none borders a detached one, which is a case of
         // its own above. What remains wrong is vertex 40 in a level of 8.
         l.polygons[2].flags |= POLYGON_IS_DETACHED;
         l.polygons[1].flags |= POLYGON_IS_DETACHED;
         l.polygons[0].flags |= POLYGON_IS_DETACHED;
         l.polygons[2].endpoint_indexes[0] = 40;
       },
       29545},
      {"map object in no polygon", false, [](level_records& l) { l.objects[2].polygon_index = 3; },
       code('o', 'b')},
      {"annotation polygon out of range", false, [](level_records& l) { l.annotations[0].polygon_index = 9; },
       code('n', 'o')},
      {"liquid light out of range", false, [](level_records& l) { l.medias[0].light_index = 2; }, code('m', 'e')},
      {"liquid current outside the circle", false, [](level_records& l) { l.medias[0].current_direction = 600; },
       code('m', 'e')},
      {"light period 0", false, [](level_records& l) { l.lights[1].primary_inactive.period = 0; }, 27753},
      {"light with no such function", false, [](level_records& l) { l.lights[0].becoming_active.function = 9; },
       27753},
      {"truncated points", false,
       [](level_records& l) { l.raw_tags[POINT_TAG] = std::vector<uint8>(4 * 8 - 2, 0); }, 28788},
      {"truncated endpoints", true,
       [](level_records& l) { l.raw_tags[ENDPOINT_DATA_TAG] = std::vector<uint8>(16 * 8 + 1, 0); }, 25968},
      {"truncated lines", false, [](level_records& l) { l.raw_tags[LINE_TAG] = std::vector<uint8>(33, 0); }, 27753},
      {"truncated sides", false, [](level_records& l) { l.raw_tags[SIDE_TAG] = std::vector<uint8>(64 * 12 - 1, 0); },
       29545},
      {"truncated polygons", false,
       [](level_records& l) { l.raw_tags[POLYGON_TAG] = std::vector<uint8>(128 * 3 - 7, 0); }, 29545},
      {"no level information", false, [](level_records& l) { l.omitted_tags.insert(MAP_INFO_TAG); },
       code('m', 'i')},
      {"level information of 87 bytes", false,
       [](level_records& l) { l.raw_tags[MAP_INFO_TAG] = std::vector<uint8>(87, 0); }, code('m', 'i')},
      {"placement of 100 bytes", false,
       [](level_records& l) { l.raw_tags[ITEM_PLACEMENT_STRUCTURE_TAG] = std::vector<uint8>(100, 0); },
       code('p', 'l')},
      {"map indexes with points", false, [](level_records& l) { l.raw_tags[MAP_INDEXES_TAG] = be16s({0, -1}); },
       code('i', 'i')},
      {"endpoints without map indexes", true, [](level_records& l) { l.map_indexes.clear(); }, code('i', 'i')},
      {"odd map indexes", true, [](level_records& l) { l.raw_tags[MAP_INDEXES_TAG] = {0, 1, 2}; }, code('i', 'i')},
      {"exclusion zone naming no line", true,
       [](level_records& l) { l.map_indexes[first_zone(l, 0)] = 10; }, code('i', 'i')},
      {"exclusion zones past the indexes", true,
       [](level_records& l) { l.polygons[1].first_exclusion_zone_index = int16(l.map_indexes.size() - 1); },
       29545},
      {"sound-source list that never ends", true,
       [](level_records& l) {
         // The list starts at the very last map index, and that entry names object 3 instead of
         // ending the list, so reading on would leave the array.
         l.polygons[2].sound_source_indexes = int16(l.map_indexes.size() - 1);
         l.map_indexes.back() = 3;
       },
       code('i', 'i')},
      {"supporting polygon out of range", true,
       [](level_records& l) { l.endpoints[4].supporting_polygon_index = 3; }, 25968},
      {"monster physics of 157 bytes", false,
       [](level_records& l) { l.raw_tags[MONSTER_PHYSICS_TAG] = std::vector<uint8>(157, 0); }, code('m', 'n')},
      {"physics model 2", false, [](level_records& l) { l.info.physics_model = 2; }, code('m', 'i')},
      {"physics model -1", false, [](level_records& l) { l.info.physics_model = -1; }, code('m', 'i')},
      {"three physics models", false,
       [](level_records& l) { l.raw_tags[PHYSICS_PHYSICS_TAG] = std::vector<uint8>(3 * 104, 0); }, code('p', 'x')},
      {"physics models of 105 bytes", false,
       [](level_records& l) { l.raw_tags[PHYSICS_PHYSICS_TAG] = std::vector<uint8>(105, 0); }, code('p', 'x')},
      {"eleven weapon definitions", false,
       [](level_records& l) { l.raw_tags[WEAPONS_PHYSICS_TAG] = std::vector<uint8>(11 * 134, 0); },
       code('w', 'p')},
      {"platform descriptions of 33 bytes", false,
       [](level_records& l) { l.raw_tags[PLATFORM_STATIC_DATA_TAG] = std::vector<uint8>(33, 0); }, code('p', 'l')},
      {"saved platforms of 139 bytes", true,
       [](level_records& l) { l.raw_tags[PLATFORM_STRUCTURE_TAG] = std::vector<uint8>(139, 0); }, code('p', 'l')},
      {"saved platform in no polygon", true, [](level_records& l) { l.platforms[0].polygon_index = 5; },
       code('p', 'l')},
      {"saved platform list past the indexes", true,
       [](level_records& l) { l.platforms[0].endpoint_owners[2].first_line_index = 30000; }, code('p', 'l')},
      {"platform polygon naming no platform", true, [](level_records& l) { l.polygons[2].permutation = 1; },
       29545},
      {"more sound images than a count holds", false,
       [](level_records& l) {
         // One record more than the 32767 that a signed 16-bit count can hold. The length is a
         // whole number of records, so the count alone has to be the reason for refusal.
         l.raw_tags[RANDOM_SOUND_TAG] = std::vector<uint8>(size_t(32768) * SIZEOF_random_sound_image_data, 0);
       },
       code('b', 'o')},
  };
  return cases;
}

TEST_F(LevelLoading, DamagedLevelsAreRefusedAndLeaveTheWorldAsItWas)
{
  ASSERT_TRUE(load(three_room_level()));
  // Read while the three rooms are the running world, as the loop replaces that world in every
  // round.
  const level_records preprocessed = preprocessed_from_world(three_room_level());

  for (const damage_case& c : damage_cases()) {
    SCOPED_TRACE(c.name);
    // Each case starts from a level unlike the damaged one, so any array that was already replaced
    // when the refusal came would change the hash.
    ASSERT_TRUE(load(single_room_level()));
    random_seed_store(SEED);
    const std::vector<world_hash_part> before = world_state_hash_parts();
    game_error_clear();

    level_records level = c.preprocessed ? preprocessed : three_room_level();
    c.damage(level);
    LogCapture log;
    EXPECT_FALSE(load(level));
    int16 type = NONE;
    // Every kind of damage gives the same error to the caller. Which check refused the level can
    // be told only from the alert in the log.
    EXPECT_EQ(errUnknownWadVersion, game_error_get(&type));
    EXPECT_EQ(gameError, type);
    EXPECT_NE(std::string::npos, log.body().find("refusing a damaged level"));
    EXPECT_NE(std::string::npos, log.body().find("alert (ID=" + std::to_string(int16(c.alert_code)) + ")"));
    // load() seeds the generator and the refused level may have drawn from it, so the seed is
    // stored again and the comparison is about the rest of the world.
    random_seed_store(SEED);
    EXPECT_EQ("", differing_world_hash_parts(before, world_state_hash_parts()));
  }
}

// ---- Levels refused once in place ----

// A single room of the fresh form whose sound sources all stand in it: each
// adds one entry to the room's list of them.
level_records room_with_sound_sources(int count)
{
  level_records level = single_room_level();
  map_object source = map_object();
  source.type = _saved_sound_source;
  source.polygon_index = 0;
  source.location = point3d(512, 512, 0);
  // All copies are the same object in the same room, which is enough, since the list takes an
  // entry for each object and does not merge equal ones.
  level.objects.assign(size_t(count), source);
  return level;
}

// The single room as a platform polygon, described by 'plat'.
level_records platform_room(int sound_sources)
{
  level_records level = room_with_sound_sources(sound_sources);
  level.polygons[0].type = _polygon_is_platform;
  static_platform_data lift = static_platform_data();
  // The type and the polygon index are what tie this description to the room; a room without it
  // would get the defaults instead.
  lift.type = 1;
  lift.speed = 30;
  lift.maximum_height = lift.minimum_height = NONE;
  lift.static_flags = _platform_comes_from_floor;
  lift.polygon_index = 0;
  level.platform_descriptions = {lift};
  return level;
}

// The map indexes the room's own lists and its platform's lists take.
struct platform_room_sizes {
  int derived;   // exclusion zones, neighbours and the ended sound-source list
  int platforms; // the lists at the platform's vertices
};

std::vector<object_frequency_definition> rules_now()
{
  // A copy of both halves of the table, items and monsters, since the table itself is overwritten
  // by a load.
  std::vector<object_frequency_definition> rules(placement_table_data(),
                                                 placement_table_data() + 2 * MAXIMUM_OBJECT_TYPES);
  return rules;
}

bool same_rules(const std::vector<object_frequency_definition>& a, const std::vector<object_frequency_definition>& b)
{
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // Compares field by field, so a field added to the rules has to be added here, or a change in
    // it would go unseen.
    if (a[i].flags != b[i].flags || a[i].initial_count != b[i].initial_count ||
        a[i].minimum_count != b[i].minimum_count || a[i].maximum_count != b[i].maximum_count ||
        a[i].random_count != b[i].random_count || a[i].random_chance != b[i].random_chance)
      return false;
  }
  return true;
}

TEST_F(LevelLoading, LevelRefusedOnceInPlaceLeavesTheWorldAndEveryTableAsTheyWere)
{
  // How many map indexes the platform room takes, to fill them to the brim.
  ASSERT_TRUE(load(platform_room(0)));
  platform_room_sizes sizes = {dynamic_world->map_index_count, 0};
  // Adds up the polygon and line lists at the room's four vertices. Taken from the total, this
  // leaves what the room's own lists use.
  for (int v = 0; v < 4; ++v)
    sizes.platforms += platforms[0].endpoint_owners[v].polygon_index_count + platforms[0].endpoint_owners[v].line_index_count;
  sizes.derived -= sizes.platforms;
  // The second case needs the platform lists to be large enough that half of them fits and the
  // whole does not.
  ASSERT_GT(sizes.platforms, 4);

  // Sound definitions that the refused levels must not install.
  std::vector<uint8> monster_physics = stored_monster_definitions(1);
  // Byte 2 is the high byte of the first monster's vitality, so a refused level that installed its
  // physics would show in that field.
  monster_physics[2] = 0x5A;
  // Copied by value, as the pointer leads into the live table.
  const monster_definition marine = *monster_definition_at(0);
  const struct {
    const char* name;
    level_records level;
  } cases[] = {
      {"derived lists past 32767 map indexes", room_with_sound_sources(INT16_MAX)},
      {"platform lists past 32767 map indexes", platform_room(INT16_MAX - sizes.derived - sizes.platforms / 2)},
      {"saved platform of a computed level naming lists it lacks",
       [] {
         level_records level = platform_room(0);
         // Without a description the saved platform is used. Its lists point at index 30000, which
         // the few indexes computed for a single room do not reach.
         level.platform_descriptions.clear();
         platform_data platform = platform_data();
         platform.type = 1;
         platform.polygon_index = 0;
         for (int v = 0; v < 4; ++v)
           platform.endpoint_owners[v] = {0, 1, 30000, 2};
         level.platforms = {platform};
         return level;
       }()},
  };

  // The world in place: three rooms, with a scenery piece in use, so that
  // limits asked for now wait for the next level.
  ASSERT_TRUE(load(three_room_level()));
  // Raised limits wait only while records are in use. In an empty world they would take effect at
  // once, and the checks on the pending request would mean nothing.
  ASSERT_TRUE(world_has_live_records());
  uint16 limits[NUMBER_OF_DYNAMIC_LIMITS], original_limits[NUMBER_OF_DYNAMIC_LIMITS];
  for (size_t i = 0; i < NUMBER_OF_DYNAMIC_LIMITS; ++i)
    limits[i] = original_limits[i] = requested_dynamic_limit_value(i);
  // Only the object limit is raised, so the size of the object array tells whether a refused level
  // applied the request.
  limits[_dynamic_limit_objects] = uint16(original_limits[_dynamic_limit_objects] + 100);
  request_dynamic_limits(limits);
  ASSERT_TRUE(dynamic_limits_pending());

  // Marked before the world's state is recorded, and kept until the end of the test, when the
  // built-in values return.
  const DefinitionTablesMarked tables;
  const std::vector<world_hash_part> world = world_state_hash_parts();
  const bool had_physics = level_had_physics();
  const std::vector<object_frequency_definition> rules = rules_now();
  const std::vector<uint8> terminals = packed_level_terminals();
  // Marked, so that sizing the renderer's buffers for a refused level shows.
  const std::vector<uint16> flags_before(5, 0x1234);
  render_flags = flags_before;

  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    level_records level = c.level;
    level.raw_tags[MONSTER_PHYSICS_TAG] = monster_physics;
    // Without placement the level would set all rules to zero, and its two terminal bytes would
    // replace the stored ones. Both make a table that was written too early visible.
    level.placement.clear();
    level.terminals = {9, 9};
    game_error_clear();
    LogCapture log;
    // Unpacks directly, because load() would store the seed itself and so hide a generator that
    // the refused level left changed.
    loaded_wad* wad = level_wad(level);
    EXPECT_FALSE(unpack_level_wad(wad, false, SOLENARI_TWO_DATA_VERSION));
    release_wad(wad);
    EXPECT_EQ(errUnknownWadVersion, game_error_get());
    EXPECT_NE(std::string::npos, log.body().find("refusing a damaged level"));

    // The random generator included: the refused level's lights drew from it.
    EXPECT_EQ("", differing_world_hash_parts(world, world_state_hash_parts()));
    EXPECT_TRUE(tables.projectiles_marked());
    EXPECT_TRUE(tables.effects_marked());
    EXPECT_TRUE(tables.weapons_marked());
    EXPECT_EQ(marine.vitality, monster_definition_at(0)->vitality);
    EXPECT_EQ(had_physics, level_had_physics());
    EXPECT_TRUE(same_rules(rules, rules_now()));
    EXPECT_EQ(terminals, packed_level_terminals());
    EXPECT_EQ(flags_before, render_flags);
    EXPECT_TRUE(dynamic_limits_pending());
    // The request is still waiting and the old limit still holds: a refused level must neither use
    // up the request nor resize the arrays.
    EXPECT_EQ(original_limits[_dynamic_limit_objects], dynamic_limit_value(_dynamic_limit_objects));
    EXPECT_EQ(size_t(original_limits[_dynamic_limit_objects]), objects.size());
    // The flood's buffers fit the three rooms again.
    EXPECT_EQ(2, flood_step(2, NO_FLOOD_COST_LIMIT, nullptr, _breadth_first, nullptr));
  }

  // The next level that loads brings the limits asked for.
  request_dynamic_limits(original_limits);
  ASSERT_TRUE(load(single_room_level()));
  EXPECT_FALSE(dynamic_limits_pending());
  EXPECT_EQ(size_t(original_limits[_dynamic_limit_objects]), objects.size());
}

TEST_F(LevelLoading, UnknownDataVersionsAreRefused)
{
  // A negative version, the first one past those known, and the largest a 16-bit field can hold.
  for (int16 version : {int16(-1), int16(3), int16(0x7FFF)}) {
    game_error_clear();
    EXPECT_FALSE(load(three_room_level(), false, version)) << version;
    EXPECT_EQ(errUnknownWadVersion, game_error_get()) << version;
  }
}

// ---- Saved worlds ----

// A player's stored reading state away from a terminal, with the fields of
// the last one read.
const std::vector<uint8> AWAY_FROM_TERMINAL = {0,    0, 0xFF, 0xFF, 0, 1, 0xFF, 0xFF, 0,    2,
                                               0,    3, 0,    4,    0, 5, 0x12, 0x34, 0x56, 0x78};

// The running world as a saved game holds it, from the arrays as they are.
level_records saved_world_records(const level_records& fresh)
{
  // Starts from the preprocessed form for the geometry. The tags added below hold what changes
  // during play.
  level_records saved = preprocessed_from_world(fresh);
  // The light descriptions go, and the running lights are stored in their place, in whatever phase
  // they are. Liquids are likewise stored as they stand now.
  saved.lights.clear();
  saved.saved_lights.assign(lights.begin(), lights.end());
  saved.medias.assign(medias.begin(), medias.end());
  // Must come before the packing. The object and monster counts are written into the dynamic world
  // and also decide how many records are stored, and the two have to agree.
  recalculate_map_counts();

  std::vector<uint8> world(SIZEOF_dynamic_data);
  pack_dynamic_data(world.data(), dynamic_world, 1);
  saved.raw_tags[DYNAMIC_STRUCTURE_TAG] = world;
  const size_t object_count = size_t(dynamic_world->object_count);
  std::vector<uint8> object_bytes(object_count * SIZEOF_object_data);
  pack_object_data(object_bytes.data(), objects.data(), object_count);
  saved.raw_tags[OBJECT_STRUCTURE_TAG] = object_bytes;
  const size_t player_count = size_t(dynamic_world->player_count);
  std::vector<uint8> player_bytes(player_count * SIZEOF_player_data);
  pack_player_data(player_bytes.data(), players, player_count);
  saved.raw_tags[PLAYER_STRUCTURE_TAG] = player_bytes;
  const size_t monster_count = size_t(dynamic_world->monster_count);
  std::vector<uint8> monster_bytes(monster_count * SIZEOF_monster_data);
  pack_monster_data(monster_bytes.data(), monsters.data(), monster_count);
  saved.raw_tags[MONSTERS_STRUCTURE_TAG] = monster_bytes;
  const std::vector<uint8>& away = AWAY_FROM_TERMINAL;
  // One 20-byte record for each player, appended to the tag, which starts out empty. The loader
  // checks this length against the number of players.
  for (int16 p = 0; p < dynamic_world->player_count; ++p)
    saved.raw_tags[TERMINAL_STATE_TAG].insert(saved.raw_tags[TERMINAL_STATE_TAG].end(), away.begin(), away.end());
  saved.raw_tags[AUTOMAP_LINES] = std::vector<uint8>(automap_lines.begin(), automap_lines.end());
  saved.raw_tags[AUTOMAP_POLYGONS] = std::vector<uint8>(automap_polygons.begin(), automap_polygons.end());
  return saved;
}

class SavedWorlds : public LevelLoading {
protected:
  void SetUp() override
  {
    // The base class resets everything first; what follows builds a small running game on top of
    // it.
    LevelLoading::SetUp();
    ASSERT_TRUE(load(three_room_level()));
    dynamic_world->player_count = 1;
    // The player's body: a player's monster whose object, in room 0, carries
    // its torso.
    players[0] = player_data();
    // The links are made in a ring: the player names monster 0 and the object, the monster names
    // the object, and the object is owned by a monster with permutation 0. A restore has to bring
    // back every one of them.
    players[0].object_index = new_object_in_polygon(point3d(512, 512, 0), 0, 0, 0);
    attach_parasitic_object(players[0].object_index, 0, 0);
    object_data* body = get_object_data(players[0].object_index);
    SET_OBJECT_OWNER(body, _object_is_monster);
    body->permutation = 0;
    monsters[0] = monster_data();
    monsters[0].flags = SLOT_IS_USED_BIT;
    monsters[0].type = _monster_marine;
    monsters[0].object_index = players[0].object_index;
    monsters[0].goal_polygon_index = NONE;
    // The object and the monster's sound both belong to room 0, where the body was placed.
    monsters[0].sound_polygon_index = 0;
    players[0].monster_index = 0;
    dynamic_world->tick_count = 4321;
    // Bits 0 and 2 mark two lines as seen, and the polygon byte marks one polygon, so the restored
    // automap differs from an empty one.
    automap_lines[0] = 0x05;
    automap_polygons[0] = 0x02;
    // The world reads what its saved game will store.
    load_player_terminal_states(AWAY_FROM_TERMINAL.data(), 1);
    saved = saved_world_records(three_room_level());
    // load() stores this seed too and restoring leaves it untouched, so the expected hash can
    // include the generator.
    random_seed_store(SEED); // restoring draws nothing
    expected = world_state_hash_parts();
  }
  level_records saved;
  std::vector<world_hash_part> expected;
};

TEST_F(SavedWorlds, RestoredWorldIsTheWorldThatWasSaved)
{
  // Replaces the saved world with another one, so that nothing left in the arrays can pass for
  // restored data.
  ASSERT_TRUE(load(single_room_level()));
  ASSERT_TRUE(load(saved, true, SOLENARI_PERENNIS_DATA_VERSION));
  EXPECT_EQ("", differing_world_hash_parts(expected, world_state_hash_parts()));
  EXPECT_EQ(4321, dynamic_world->tick_count);
  EXPECT_EQ(0x05, automap_lines[0]);
  // Nothing was made anew: one platform, one scenery object, as saved.
  EXPECT_EQ(1, dynamic_world->platform_count);
  const player_terminal_data* terminal = get_player_terminal_data(0);
  EXPECT_EQ(_no_terminal_state, terminal->state);
  // The stored words are big-endian and two bytes wide, apart from the last, which is four: the
  // fifth holds 2, the eighth 5, and the final bytes 0x12, 0x34, 0x56, 0x78 give the action flags.
  EXPECT_EQ(2, terminal->level_completion_state);
  EXPECT_EQ(5, terminal->terminal_id);
  EXPECT_EQ(0x12345678, terminal->last_action_flag);
}

TEST_F(SavedWorlds, RestoringKeepsTheGamesCheatFlags)
{
  // Set after the saved records were made, so these flags are found only in the running game.
  // Restoring must keep them and not take the ones in the save.
  dynamic_world->game_information.cheat_flags = _allow_crosshair | _allow_zoom;
  ASSERT_TRUE(load(saved, true, SOLENARI_PERENNIS_DATA_VERSION));
  EXPECT_EQ(_allow_crosshair | _allow_zoom, dynamic_world->game_information.cheat_flags);
}

TEST_F(SavedWorlds, AutomapBitsOfAnotherLengthAreCutToTheMap)
{
  // Three polygons need three bits, so one byte. The 299 bytes beyond it are dropped instead of
  // enlarging the array, and the first is kept as stored.
  saved.raw_tags[AUTOMAP_POLYGONS] = std::vector<uint8>(300, 0xFF);
  ASSERT_TRUE(load(saved, true, SOLENARI_PERENNIS_DATA_VERSION));
  EXPECT_EQ(1u, automap_polygons.size());
  EXPECT_EQ(0xFF, automap_polygons[0]);
}

TEST_F(SavedWorlds, SavedGamesWithoutAutomapBitsRestoreWithNoneSeen)
{
  // Both arrays held bits when the world was saved and still do now, so zeros can only come from
  // the load clearing them.
  saved.raw_tags.erase(AUTOMAP_LINES);
  saved.raw_tags.erase(AUTOMAP_POLYGONS);
  ASSERT_TRUE(load(saved, true, SOLENARI_PERENNIS_DATA_VERSION));
  EXPECT_EQ(std::vector<uint8>(automap_lines.size(), 0), std::vector<uint8>(automap_lines.begin(), automap_lines.end()));
  EXPECT_EQ(std::vector<uint8>(automap_polygons.size(), 0),
            std::vector<uint8>(automap_polygons.begin(), automap_polygons.end()));
}

// Rewrites one field of the saved dynamic world.
void set_world_field(level_records& saved, size_t offset, int16 value)
{
  std::vector<uint8>& world = saved.raw_tags[DYNAMIC_STRUCTURE_TAG];
  // Writes the high byte first, as the stored form has it. A value of -1 becomes 0xFF, 0xFF.
  world[offset] = uint8(uint16(value) >> 8);
  world[offset + 1] = uint8(value);
}

// Rewrites one field of saved object o.
void set_object_field(level_records& saved, size_t o, size_t offset, int16 value)
{
  std::vector<uint8>& bytes = saved.raw_tags[OBJECT_STRUCTURE_TAG];
  // Records lie back to back, so field 6 of object 5 is at 5 * SIZEOF_object_data + 6. The cases
  // below use offset 6 for the polygon, 14 for the flags, 24 for the next object in the list and
  // 26 for the parasite.
  bytes[o * SIZEOF_object_data + offset] = uint8(uint16(value) >> 8);
  bytes[o * SIZEOF_object_data + offset + 1] = uint8(value);
}

TEST_F(SavedWorlds, DamagedSavedWorldsAreRefused)
{
  // Read from the running world that the fixture saved, so the index also names the scenery in the
  // saved records.
  const int16 scenery = map_polygons[1].first_object;
  ASSERT_NE(NONE, scenery);
  const struct {
    const char* name;
    std::function<void(level_records&)> damage;
  } cases[] = {
      {"no dynamic world", [](level_records& s) { s.raw_tags.erase(DYNAMIC_STRUCTURE_TAG); }},
      {"dynamic world of 600 bytes",
       [](level_records& s) { s.raw_tags[DYNAMIC_STRUCTURE_TAG].resize(600); }},
      {"polygon count unlike the polygons", [](level_records& s) { set_world_field(s, 38, 2); }},
      {"map index count unlike the indexes", [](level_records& s) { set_world_field(s, 42, 1); }},
      {"more players than records", [](level_records& s) { set_world_field(s, 24, 2); }},
      {"speaking player out of range", [](level_records& s) { set_world_field(s, 26, 1); }},
      {"game type past the eight", [](level_records& s) { set_world_field(s, 10, 8); }},
      {"negative game type", [](level_records& s) { set_world_field(s, 10, -1); }},
      {"object in a list that loops",
       [scenery](level_records& s) { set_object_field(s, size_t(scenery), 24, scenery); }},
      {"object in no polygon", [scenery](level_records& s) { set_object_field(s, size_t(scenery), 6, 3); }},
      {"object listed under a polygon not its own",
       [scenery](level_records& s) { set_object_field(s, size_t(scenery), 6, 0); }},
      {"object left out of its polygon's list", [](level_records& s) { s.polygons[1].first_object = NONE; }},
      {"object listed under another polygon", [scenery](level_records& s) { s.polygons[0].first_object = scenery; }},
      {"parasite that rides itself",
       [scenery](level_records& s) { set_object_field(s, size_t(scenery), 26, scenery); }},
      {"object list starting at a free slot", [](level_records& s) { s.polygons[0].first_object = 40; }},
      {"more objects than the limit",
       [](level_records& s) {
         // Grows the tag to one object more than the limit allows. The added records are zero
         // bytes, so their number is what the loader has to object to.
         s.raw_tags[OBJECT_STRUCTURE_TAG].resize(
             (size_t(requested_dynamic_limit_value(_dynamic_limit_objects)) + 1) * SIZEOF_object_data);
       }},
      {"terminal states for no player", [](level_records& s) { s.raw_tags[TERMINAL_STATE_TAG].resize(40); }},
      {"nine players", [](level_records& s) { s.raw_tags[PLAYER_STRUCTURE_TAG].resize(9 * SIZEOF_player_data); }},
      {"light that cannot run",
       [](level_records& s) {
         // A light that runs divides its time into periods, so one of no length is refused when
         // saved just as it is in a description.
         s.saved_lights[0].period = 0;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(load(single_room_level()));
    random_seed_store(SEED);
    const std::vector<world_hash_part> before = world_state_hash_parts();
    // Each case damages its own copy, so the damage does not add up from one case to the next.
    level_records damaged = saved;
    c.damage(damaged);
    EXPECT_FALSE(load(damaged, true, SOLENARI_PERENNIS_DATA_VERSION));
    EXPECT_EQ(errUnknownWadVersion, game_error_get());
    random_seed_store(SEED);
    EXPECT_EQ("", differing_world_hash_parts(before, world_state_hash_parts()));
    game_error_clear();
  }
}

// A body carrying its torso, which carries one more piece: a chain of two
// parasites behind a host in polygon 0.
struct carried_chain {
  // Object indexes, from the host to the end of the chain.
  int16 body, torso, rider;
};

carried_chain attach_chain()
{
  carried_chain c;
  c.body = new_object_in_polygon(point3d(512, 512, 0), 0, 0x0101, 0);
  c.torso = attach_parasitic_object(c.body, 0x0102, 0);
  // Attached to the body like the torso, yet it ends up behind the torso: a new parasite goes to
  // the end of the host's chain.
  c.rider = attach_parasitic_object(c.body, 0x0103, 0);
  return c;
}

TEST_F(SavedWorlds, BodiesCarryingChainsOfParasitesAreRestoredBeforeAndAfterTheyMove)
{
  const carried_chain c = attach_chain();
  ASSERT_EQ(c.rider, get_object_data(c.torso)->parasitic_object);
  // Not yet moved: the parasites are in no polygon.
  EXPECT_EQ(NONE, get_object_data(c.torso)->polygon);
  EXPECT_EQ(NONE, get_object_data(c.rider)->polygon);

  // Keeps each set of records with the hash of the world it was taken from, as the two worlds
  // differ in where the body stands.
  std::vector<std::pair<level_records, std::vector<world_hash_part>>> worlds;
  auto save = [&worlds] {
    // The records are made before the seed is stored and the hash taken, since making them also
    // recounts the world's records.
    level_records records = saved_world_records(three_room_level());
    random_seed_store(SEED);
    worlds.emplace_back(records, world_state_hash_parts());
  };
  save();
  // x = 1536 lies in room 1, between 1024 and 2048, and 128 is the height of its floor.
  world_coord3d to = point3d(1536, 512, 128);
  ASSERT_TRUE(translate_object(c.body, to, NONE));
  // Moving the host puts its parasites into its polygon as well, down to the end of the chain.
  // Both states, in no polygon and in the host's, therefore occur in saved games.
  ASSERT_EQ(1, get_object_data(c.rider)->polygon);
  save();

  for (size_t n = 0; n < worlds.size(); ++n) {
    SCOPED_TRACE(n == 0 ? "resting" : "moved");
    ASSERT_TRUE(load(single_room_level()));
    ASSERT_TRUE(load(worlds[n].first, true, SOLENARI_PERENNIS_DATA_VERSION));
    EXPECT_EQ("", differing_world_hash_parts(worlds[n].second, world_state_hash_parts()));
    EXPECT_EQ(c.rider, get_object_data(c.torso)->parasitic_object);
  }
}

TEST_F(SavedWorlds, ParasiticChainsThatLoopBranchOrHangFromNothingAreRefused)
{
  const carried_chain c = attach_chain();
  const int16 scenery = map_polygons[1].first_object;
  ASSERT_NE(NONE, scenery);
  // Saved once the chain is attached; the fixture's own 'saved' was made before and does not hold
  // it.
  const level_records chained = saved_world_records(three_room_level());
  const struct {
    const char* name;
    std::function<void(level_records&)> damage;
  } cases[] = {
      {"a chain that loops back to its first parasite",
       [c](level_records& s) { set_object_field(s, size_t(c.rider), 26, c.torso); }},
      {"a chain that loops back to its host",
       [c](level_records& s) { set_object_field(s, size_t(c.rider), 26, c.body); }},
      {"a parasite carried by two hosts",
       [c, scenery](level_records& s) { set_object_field(s, size_t(scenery), 26, c.rider); }},
      {"a parasite in a free slot",
       [c](level_records& s) { set_object_field(s, size_t(c.rider), 14, 0); }},
      {"a parasite also in a polygon's list",
       [c](level_records& s) {
         // The polygon and its list agree with each other, so what is left to refuse is that the
         // object is carried by a host and listed at the same time.
         set_object_field(s, size_t(c.torso), 6, 2);
         s.polygons[2].first_object = c.torso;
       }},
      {"a loop of parasites with no host",
       [c](level_records& s) {
         // Cuts the chain off its host and closes it on itself. A walk that starts from hosts
         // would never meet these two, so they have to be noticed as used objects that nothing
         // leads to.
         set_object_field(s, size_t(c.body), 26, NONE);
         set_object_field(s, size_t(c.rider), 26, c.torso);
       }},
      {"a parasite in no polygon that is out of range",
       [c](level_records& s) { set_object_field(s, size_t(c.torso), 6, 3); }},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    ASSERT_TRUE(load(single_room_level()));
    random_seed_store(SEED);
    const std::vector<world_hash_part> before = world_state_hash_parts();
    level_records damaged = chained;
    k.damage(damaged);
    game_error_clear();
    EXPECT_FALSE(load(damaged, true, SOLENARI_PERENNIS_DATA_VERSION));
    EXPECT_EQ(errUnknownWadVersion, game_error_get());
    random_seed_store(SEED);
    EXPECT_EQ("", differing_world_hash_parts(before, world_state_hash_parts()));
  }
  game_error_clear();
  // The same records without damage must load, which shows that the refusals above are owed to the
  // damage and not to the chain itself.
  EXPECT_TRUE(load(chained, true, SOLENARI_PERENNIS_DATA_VERSION)) << "the chain as it was saved";
}

// ---- Directory data ----

TEST(DirectoryData, UnpacksTheFieldsAndKeepsANameWithoutZero)
{
  // Two 16-bit words and one 32-bit word, each high byte first: 0x1234, 0x5678 and 0x80000003. The
  // top bit is set in the flags to show that they stay unsigned.
  std::vector<uint8> bytes = {0x12, 0x34, 0x56, 0x78, 0x80, 0x00, 0x00, 0x03};
  for (int i = 0; i < LEVEL_NAME_LENGTH; ++i)
    bytes.push_back(uint8('a' + i % 26));
  ASSERT_EQ(SIZEOF_directory_data, bytes.size());
  directory_data entry;
  // The unpacker returns the position just past the record, so that records lying one after
  // another can be read in turn.
  EXPECT_EQ(bytes.data() + SIZEOF_directory_data, unpack_directory_data(bytes.data(), &entry));
  EXPECT_EQ(0x1234, entry.unused_0);
  EXPECT_EQ(0x5678, entry.unused_1);
  EXPECT_EQ(0x80000003u, entry.entry_point_flags);
  const std::string name = level_name_text(entry);
  ASSERT_EQ(size_t(LEVEL_NAME_LENGTH), name.size());
  // The letters repeat every 26 places: 65 = 2 * 26 + 13, and 'a' + 13 is 'n'. The last place of
  // the field thus holds a letter and no zero.
  EXPECT_EQ('n', name[65]);
}

} // namespace
