// The physics-model file and the import of physics tags: the built-in
// tables through a file and back, the data versions and the warning, tags
// that replace part of a table, damaged physics refused whole, the flat
// form, and a level's own physics that never outlive it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "effects.h"
#include "game_fixture.h"
#include "log_capture.h"
#include "monsters.h"
#include "physics.h"
#include "projectiles.h"
#include "weapons.h"
#include "world_hash.h"

namespace {

typedef std::vector<uint8> bytes;

// Every table in its stored form, in the order of the tags.
struct tables {
  bytes monsters, effects, projectiles, models, weapons;
  bool operator==(const tables& o) const
  {
    return monsters == o.monsters && effects == o.effects && projectiles == o.projectiles && models == o.models &&
           weapons == o.weapons;
  }
};

tables tables_now()
{
  tables t;
  t.monsters.resize(NUMBER_OF_MONSTER_TYPES * SIZEOF_monster_definition);
  pack_monster_definitions(t.monsters.data(), NUMBER_OF_MONSTER_TYPES);
  t.effects.resize(NUMBER_OF_EFFECT_TYPES * SIZEOF_effect_definition);
  pack_effect_definitions(t.effects.data(), NUMBER_OF_EFFECT_TYPES);
  t.projectiles.resize(NUMBER_OF_PROJECTILE_TYPES * SIZEOF_projectile_definition);
  pack_projectile_definitions(t.projectiles.data(), NUMBER_OF_PROJECTILE_TYPES);
  t.models.resize(size_t(get_number_of_physics_models()) * SIZEOF_physics_constants);
  pack_physics_constants(t.models.data(), size_t(get_number_of_physics_models()));
  t.weapons.resize(size_t(get_number_of_weapon_types()) * SIZEOF_weapon_definition);
  pack_weapon_definition(t.weapons.data(), size_t(get_number_of_weapon_types()));
  return t;
}

std::vector<wadfx::entry> entries_of(const tables& t)
{
  std::vector<wadfx::entry> entries;
  const std::pair<const char*, const bytes*> tags[] = {
      {"MNpx", &t.monsters}, {"FXpx", &t.effects}, {"PRpx", &t.projectiles}, {"PXpx", &t.models}, {"WPpx", &t.weapons}};
  for (const auto& tag : tags) {
    if (!tag.second->empty())
      entries.push_back({wadfx::code(tag.first), *tag.second});
  }
  return entries;
}

// A writable wad of the entries (release it).
loaded_wad* wad_of(const std::vector<wadfx::entry>& entries)
{
  loaded_wad* wad = new_empty_wad();
  for (const wadfx::entry& e : entries)
    put_tag_in_wad(wad, e.tag, e.data.data(), int32(e.data.size()));
  return wad;
}

// The stored form of the table with one 16-bit field of one record changed.
bytes with_field(bytes table, size_t record_size, size_t record, size_t offset, uint16 value)
{
  table[record * record_size + offset] = uint8(value >> 8);
  table[record * record_size + offset + 1] = uint8(value);
  return table;
}

// Offsets in the stored records: the monsters' vitality, and the high half
// of the models' maximum forward velocity.
const size_t MONSTER_VITALITY = 2;
const size_t MODEL_FORWARD_VELOCITY = 0;

class PhysicsFile : public GameFixture {
protected:
  void SetUp() override
  {
    GameFixture::SetUp();
    // A game played before may have written into the definitions (a
    // detonation keeps its damage scale in its type's).
    restore_builtin_physics_definitions();
    builtin = tables_now();
  }
  std::string write_physics_file(const tables& t, int16 data_version, const std::string& name = "Physics Model")
  {
    wadfx::layout layout = wadfx::one_wad(4, entries_of(t));
    layout.data_version = data_version;
    const std::string path = dir.file(name);
    wadfx::write_file(path, wadfx::build(layout).bytes);
    return path;
  }
  static void choose_physics(const std::string& path)
  {
    FileSpecifier file(path);
    select_physics_file(file);
  }
  // Every table changed a little, as a level's physics would.
  static void disturb_tables()
  {
    monster_definition_at(4)->vitality = 1;
    effect_definition_at(6)->delay = 3;
    projectile_definition_at(7)->speed = 5;
    physics_models[1].maximum_forward_velocity = 7;
    const bytes weapon(SIZEOF_weapon_definition, 0x33);
    unpack_weapon_definition(weapon.data(), 1);
  }

  tables builtin;
};

// ---- The file ----

TEST_F(PhysicsFile, TheBuiltInTablesGoThroughAFileAndComeBack)
{
  tables changed = builtin;
  changed.monsters = with_field(builtin.monsters, SIZEOF_monster_definition, 3, MONSTER_VITALITY, 555);
  changed.models = with_field(builtin.models, SIZEOF_physics_constants, 1, MODEL_FORWARD_VELOCITY, 0x0123);
  // An effect's delay and a projectile's speed.
  changed.effects = with_field(builtin.effects, SIZEOF_effect_definition, 5, 10, 7);
  changed.projectiles = with_field(builtin.projectiles, SIZEOF_projectile_definition, 2, 36, 999);
  const std::string path = write_physics_file(changed, 0);
  FileSpecifier file(path);
  EXPECT_EQ(_file_type_physics, file.get_file_type());

  choose_physics(path);
  load_physics_file();
  EXPECT_FALSE(game_error_pending());
  EXPECT_TRUE(changed == tables_now());
  EXPECT_EQ(555, monster_definition_at(3)->vitality);
  EXPECT_EQ(7, effect_definition_at(5)->delay);
  EXPECT_EQ(999, projectile_definition_at(2)->speed);

  // A file with the built-in tables packed gives them back exactly.
  disturb_tables();
  choose_physics(write_physics_file(builtin, 0, "Built in"));
  load_physics_file();
  EXPECT_TRUE(builtin == tables_now());
}

TEST_F(PhysicsFile, DataVersionsZeroAndOneAreReadTheWarningComesOnceAndTwoIsIgnored)
{
  tables changed = builtin;
  changed.monsters = with_field(builtin.monsters, SIZEOF_monster_definition, 0, MONSTER_VITALITY, 77);
  const std::string warning = "alert (ID=0): Corvane is about to load an external physics model.";
  const struct {
    const char* name;
    int16 data_version;
    bool warning_wanted;
    bool imported;
    int warnings;
  } cases[] = {
      {"version 0", 0, true, true, 0},   {"version 1", 1, true, true, 1}, {"version 1 again", 1, true, true, 0},
      {"version 2", 2, true, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    restore_builtin_physics_definitions();
    environment_prefs->non_vantro_warning = c.warning_wanted;
    choose_physics(write_physics_file(changed, c.data_version, c.name));
    LogCapture log;
    load_physics_file();
    EXPECT_FALSE(game_error_pending());
    EXPECT_TRUE((c.imported ? changed : builtin) == tables_now());
    const std::string body = log.body();
    int warnings = 0;
    for (size_t at = body.find(warning); at != std::string::npos; at = body.find(warning, at + 1))
      ++warnings;
    EXPECT_EQ(c.warnings, warnings);
  }
  // Without the preference, no warning, and none counted as given.
  reset_physics_file_warning();
  environment_prefs->non_vantro_warning = false;
  {
    LogCapture log;
    choose_physics(write_physics_file(changed, 1, "quiet"));
    load_physics_file();
    EXPECT_EQ(std::string::npos, log.body().find(warning));
  }
  environment_prefs->non_vantro_warning = true;
  {
    LogCapture log;
    load_physics_file();
    EXPECT_NE(std::string::npos, log.body().find(warning));
  }
}

// A file that is there but cannot be used is named once, in the player's
// words; a missing one is not.
TEST_F(PhysicsFile, NoFileOrOneThatIsNotAPhysicsWadGivesTheBuiltInTablesAndNoError)
{
  const std::string junk = dir.file("Junk");
  wadfx::write_file(junk, wadfx::pattern(300, 5));
  const std::string newer = write_physics_file(builtin, 2, "Newer");
  const struct {
    std::string path;
    const char* said;
  } cases[] = {{"", nullptr},
               {dir.file("Missing"), nullptr},
               {junk, "is damaged"},
               {dir.path(), "cannot be read"},
               {newer, "is of a version this game cannot read"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    disturb_tables();
    choose_physics(c.path);
    game_error_set(gameError, errWadIndexOutOfRange);
    testing::internal::CaptureStderr();
    load_physics_file();
    load_physics_file();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(game_error_pending());
    EXPECT_TRUE(builtin == tables_now());
    EXPECT_EQ(c.said ? "The physics file \"" + c.path + "\" " + c.said + "; playing with the built-in physics.\n"
                     : std::string(),
              said);
  }
}

// ---- Importing a wad ----

TEST_F(PhysicsFile, ATagOfFewerRecordsReplacesTheFirstEntriesOnly)
{
  monster_definition_at(20)->vitality = 999;
  physics_models[1].maximum_forward_velocity = 4321;
  tables part;
  part.monsters = bytes(builtin.monsters.begin(), builtin.monsters.begin() + 10 * SIZEOF_monster_definition);
  part.monsters = with_field(part.monsters, SIZEOF_monster_definition, 9, MONSTER_VITALITY, 19);
  part.models = bytes(builtin.models.begin(), builtin.models.begin() + SIZEOF_physics_constants);
  part.models = with_field(part.models, SIZEOF_physics_constants, 0, MODEL_FORWARD_VELOCITY, 0x0777);
  loaded_wad* wad = wad_of(entries_of(part));
  ASSERT_TRUE(import_physics_wad(wad));
  release_wad(wad);
  EXPECT_EQ(19, monster_definition_at(9)->vitality);
  EXPECT_EQ(999, monster_definition_at(20)->vitality);
  EXPECT_EQ(0x0777, physics_models[0].maximum_forward_velocity >> 16);
  EXPECT_EQ(4321, physics_models[1].maximum_forward_velocity);

  // A wad with none of the five tags changes nothing.
  const tables before = tables_now();
  wad = wad_of({{wadfx::code("LINS"), bytes(32, 1)}});
  EXPECT_TRUE(import_physics_wad(wad));
  release_wad(wad);
  EXPECT_TRUE(before == tables_now());
}

// A stored monster definition with a field that the game cannot follow.
bytes monster_with(const bytes& table, size_t record, size_t offset, uint16 value)
{
  return with_field(bytes(table.begin(), table.begin() + (record + 1) * SIZEOF_monster_definition),
                    SIZEOF_monster_definition, record, offset, value);
}

TEST_F(PhysicsFile, DamagedPhysicsAreRefusedWholeAndChangeNothing)
{
  // The good part of each case goes first, so that a half import would show.
  const bytes good_monsters = with_field(builtin.monsters, SIZEOF_monster_definition, 2, MONSTER_VITALITY, 4);
  const struct {
    const char* name;
    std::vector<wadfx::entry> entries;
    const char* reason;
  } cases[] = {
      {"monsters of 157 bytes", {{wadfx::code("MNpx"), bytes(157, 0)}}, "count*SIZEOF_monster_definition"},
      {"48 monsters",
       {{wadfx::code("MNpx"), bytes(48 * SIZEOF_monster_definition, 0)}},
       "count <= NUMBER_OF_MONSTER_TYPES"},
      {"a monster of collection 300",
       {{wadfx::code("MNpx"), monster_with(builtin.monsters, 5, 0, 300)}},
       "monster definition #5: its collection is out of range"},
      {"three physics models",
       {{wadfx::code("MNpx"), good_monsters}, {wadfx::code("PXpx"), bytes(3 * SIZEOF_physics_constants, 0)}},
       "count <= get_number_of_physics_models()"},
      {"physics models of 105 bytes", {{wadfx::code("MNpx"), good_monsters}, {wadfx::code("PXpx"), bytes(105, 0)}},
       "count*SIZEOF_physics_constants"},
      {"74 effects", {{wadfx::code("FXpx"), bytes(74 * SIZEOF_effect_definition, 0)}}, "NUMBER_OF_EFFECT_TYPES"},
      {"projectiles of 100 bytes", {{wadfx::code("PRpx"), bytes(100, 0)}}, "SIZEOF_projectile_definition"},
      {"eleven weapons",
       {{wadfx::code("MNpx"), good_monsters}, {wadfx::code("WPpx"), bytes(11 * SIZEOF_weapon_definition, 0)}},
       "count <= get_number_of_weapon_types()"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    disturb_tables();
    const tables before = tables_now();
    const std::vector<world_hash_part> world = world_state_hash_parts();
    game_error_clear();
    LogCapture log;
    loaded_wad* wad = wad_of(c.entries);
    EXPECT_FALSE(import_physics_wad(wad));
    release_wad(wad);
    EXPECT_EQ(errUnknownWadVersion, game_error_get());
    EXPECT_TRUE(before == tables_now());
    EXPECT_EQ("", differing_world_hash_parts(world, world_state_hash_parts()));
    EXPECT_NE(std::string::npos, log.body().find(c.reason));

    // The same in a physics file: the built-in tables, and the error.
    wadfx::layout layout = wadfx::one_wad(4, c.entries);
    wadfx::write_file(dir.file("Damaged"), wadfx::build(layout).bytes);
    choose_physics(dir.file("Damaged"));
    load_physics_file();
    EXPECT_EQ(errUnknownWadVersion, game_error_get());
    EXPECT_TRUE(builtin == tables_now());
  }
}

// ---- The flat form ----

TEST_F(PhysicsFile, PhysicsTravelInTheFlatFormAndADamagedBufferIsRefused)
{
  int32 length = 1;
  EXPECT_EQ(nullptr, flat_physics_data(length));
  EXPECT_EQ(0, length);

  tables changed = builtin;
  changed.models = with_field(builtin.models, SIZEOF_physics_constants, 0, MODEL_FORWARD_VELOCITY, 0x0345);
  choose_physics(write_physics_file(changed, 1));
  uint8* flat = flat_physics_data(length);
  ASSERT_NE(nullptr, flat);
  EXPECT_GT(length, 0);
  EXPECT_EQ(length, flat_wad_data_length(flat));

  // A copy broken in its prefix, and the sound one.
  uint8* broken = static_cast<uint8*>(malloc(size_t(length)));
  memcpy(broken, flat, size_t(length));
  EXPECT_FALSE(flat_physics_to_definitions(broken, length - 1));
  EXPECT_TRUE(builtin == tables_now());
  EXPECT_FALSE(flat_physics_to_definitions(nullptr, 0));

  ASSERT_TRUE(flat_physics_to_definitions(flat, length));
  EXPECT_TRUE(changed == tables_now());
}

// ---- A level's own physics ----

TEST_F(PhysicsFile, ALevelsPhysicsGiveWayToThePhysicsFileInTheNextLevel)
{
  tables from_file = builtin;
  from_file.monsters = with_field(builtin.monsters, SIZEOF_monster_definition, 3, MONSTER_VITALITY, 303);
  choose_physics(write_physics_file(from_file, 0));
  load_physics_file();

  // Level 0 brings monsters 3 and 5 of its own, level 1 none, level 2 only
  // physics models.
  level_records own = exit_room("Own physics", 1);
  own.raw_tags[MONSTER_PHYSICS_TAG] =
      with_field(bytes(from_file.monsters.begin(), from_file.monsters.begin() + 6 * SIZEOF_monster_definition),
                 SIZEOF_monster_definition, 5, MONSTER_VITALITY, 505);
  own.raw_tags[MONSTER_PHYSICS_TAG] =
      with_field(own.raw_tags[MONSTER_PHYSICS_TAG], SIZEOF_monster_definition, 3, MONSTER_VITALITY, 333);
  level_records models_only = exit_room("Models only", 1);
  models_only.raw_tags[PHYSICS_PHYSICS_TAG] =
      with_field(builtin.models, SIZEOF_physics_constants, 1, MODEL_FORWARD_VELOCITY, 0x0222);
  choose_map(write_map({own, exit_room("None", 1), own, models_only}));

  ASSERT_TRUE(load_level(0));
  EXPECT_EQ(333, monster_definition_at(3)->vitality);
  EXPECT_EQ(505, monster_definition_at(5)->vitality);
  ASSERT_TRUE(load_level(1));
  EXPECT_TRUE(from_file == tables_now());

  // A level with physics of another kind does not keep the monsters of the
  // one before.
  ASSERT_TRUE(load_level(2));
  ASSERT_TRUE(load_level(3));
  EXPECT_EQ(303, monster_definition_at(3)->vitality);
  EXPECT_EQ(from_file.monsters, tables_now().monsters);
  EXPECT_EQ(0x0222, physics_models[1].maximum_forward_velocity >> 16);

  // A physics file that went bad meanwhile is no fault of the level's.
  wadfx::write_file(dir.file("Physics Model"), wadfx::build(wadfx::one_wad(4, {{wadfx::code("MNpx"), bytes(3, 0)}})).bytes);
  EXPECT_TRUE(load_level(1));
  EXPECT_FALSE(game_error_pending());
  EXPECT_TRUE(builtin == tables_now());
}

} // namespace
