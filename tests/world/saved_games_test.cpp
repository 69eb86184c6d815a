// Saved games: the file as a reader of the stored forms of its own sees it,
// the world restored into the same state and the same future, failed
// writes that leave the old save as it was, restores that fail or find no
// map, the revert and the named save.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "../tools/map_file_reader.h"
#include "XML_LevelScript.h"
#include "file_faults.h"
#include "film_fixtures.h"
#include "films.h"
#include "input_task.h"
#include "game_fixture.h"
#include "interface.h"
#include "items.h"
#include "lightsource.h"
#include "log_capture.h"
#include "map_constructors.h"
#include "media.h"
#include "monsters.h"
#include "objects.h"
#include "physics.h"
#include "platforms.h"
#include "preprocess_map_shared.h"
#include "screen_probe.h"
#include "weapons.h"
#include "world_hash.h"

namespace {

// Big-endian fields of a stored record.
int32_t be32_at(const mapread::bytes& b, size_t at) { return int32_t(mapread::be32(b, at)); }
int16_t be16_at(const mapread::bytes& b, size_t at) { return mapread::be16(b, at); }

class SavedGames : public GameFixture {
protected:
  // The scratch directory is the data search path, where maps are looked
  // for by checksum.
  void SetUp() override
  {
    GameFixture::SetUp();
    kept_search_path = data_search_path;
    data_search_path = {FileSpecifier(dir.path())};
  }
  void TearDown() override
  {
    data_search_path = kept_search_path;
    GameFixture::TearDown();
  }
  std::vector<FileSpecifier> kept_search_path;

  // A game on the three rooms (lights, a liquid, a platform, sound images,
  // an annotation, scenery) of a map whose checksum is stored, run for a
  // few ticks.
  void start_three_room_game()
  {
    map_path = write_map({three_room_level(), exit_room("Exit", 0)});
    store_checksum(map_path);
    choose_map(map_path);
    ASSERT_TRUE(start_single_game(0, 321));
    run_world(12);
  }
  static void store_checksum(const std::string& path)
  {
    FileSpecifier file(path);
    FileStream stream;
    ASSERT_TRUE(file.open_file_for_update(stream));
    ASSERT_TRUE(store_wad_checksum(stream));
    ASSERT_TRUE(stream.close());
  }
  // The world's own updates that this issue has, with the player walking.
  static void run_world(int ticks)
  {
    for (int t = 0; t < ticks; ++t) {
      update_lights();
      update_media();
      update_platforms();
      tick_players(1, 0x8000); // forward
      ++dynamic_world->tick_count;
    }
  }
  static bool save_to(const std::string& path)
  {
    FileSpecifier target(path);
    return write_saved_game(target);
  }
  static bool restore_from(const std::string& path)
  {
    FileSpecifier file(path);
    return restore_saved_game(file);
  }

  std::string map_path;
};

const mapread::tag_entry& tag_of(const mapread::level_entry& wad, const char* code)
{
  const mapread::tag_entry* tag = wad.find(code);
  if (!tag)
    throw std::runtime_error(std::string("no tag ") + code);
  return *tag;
}

// ---- The file ----

TEST_F(SavedGames, TheFileIsOneWadOfTheWorldsTagsInTheirOrder)
{
  start_three_room_game();
  const std::string path = dir.file("Save 1");
  ASSERT_TRUE(save_to(path));

  const mapread::bytes bytes = mapread::read_file(path);
  std::string error;
  const mapread::map_file file = mapread::parse(bytes, error);
  ASSERT_EQ("", error);
  EXPECT_EQ(4, file.version);
  EXPECT_EQ(2, file.data_version);
  EXPECT_EQ("Save 1", file.name);
  EXPECT_EQ(0u, file.checksum);
  FileSpecifier map(map_path);
  EXPECT_EQ(wad_file_checksum(map), file.parent_checksum);
  EXPECT_NE(0u, file.parent_checksum);
  EXPECT_EQ(1, file.wad_count);
  EXPECT_EQ(0, file.app_data_size);
  EXPECT_EQ(16, file.entry_header_size);
  EXPECT_EQ(10, file.base_entry_size);
  EXPECT_TRUE(file.reserved_zero);
  ASSERT_EQ(1u, file.levels.size());
  const mapread::level_entry& wad = file.levels[0];
  EXPECT_EQ(128, wad.offset);
  EXPECT_EQ(0, wad.index);
  EXPECT_EQ(128 + wad.length, file.directory_offset);
  EXPECT_EQ(size_t(file.directory_offset) + 10, bytes.size());

  // The tags in the table's order, each count times its record size.
  const size_t players = 1, objects_used = size_t(highest_used_slot_count(objects));
  const struct {
    const char* code;
    size_t size;
  } expected[] = {
      {"EPNT", 8 * 16},
      {"LINS", 10 * 32},
      {"SIDS", 12 * 64},
      {"POLY", 3 * 128},
      {"LITE", 2 * 128},
      {"NOTE", 72},
      {"OBJS", 4 * 16},
      {"Minf", 88},
      {"plac", 128 * 12},
      {"medi", 32},
      {"ambi", 16},
      {"bonk", 32},
      {"term", 10 + 2 * 12 + 10}, // the fixture's terminal: head, two groups, its text
      {"MNpx", 47 * 156},
      {"FXpx", 73 * 14},
      {"PRpx", 39 * 48},
      {"PXpx", 2 * 104},
      {"WPpx", 10 * 134},
      {"iidx", size_t(dynamic_world->map_index_count) * 2},
      {"plyr", players * 930},
      {"dwol", 604},
      {"mobj", objects_used * 32},
      {"alin", 2},
      {"apol", 1},
      {"mOns", size_t(highest_used_slot_count(monsters)) * 64},
      {"PLAT", 140},
      {"weap", players * 472},
      {"cint", players * 20},
  };
  ASSERT_EQ(sizeof(expected) / sizeof(expected[0]), wad.tags.size());
  for (size_t i = 0; i < wad.tags.size(); ++i) {
    SCOPED_TRACE(expected[i].code);
    EXPECT_EQ(expected[i].code, wad.tags[i].code);
    EXPECT_EQ(expected[i].size, wad.tags[i].data.size());
    EXPECT_EQ(0, wad.tags[i].offset_field);
  }
  EXPECT_GE(objects_used, 3u); // the body, its torso and the scenery

  // 'dwol' field by field from the stored layout.
  const mapread::bytes& world = tag_of(wad, "dwol").data;
  EXPECT_EQ(dynamic_world->tick_count, be32_at(world, 0));
  EXPECT_EQ(get_random_seed(), uint16(be16_at(world, 4)));
  EXPECT_EQ(321, be16_at(world, 6 + 10));
  EXPECT_EQ(2, be16_at(world, 6 + 12));
  EXPECT_EQ(1, be16_at(world, 24));
  EXPECT_EQ(8, be16_at(world, 32));
  EXPECT_EQ(3, be16_at(world, 38));
  EXPECT_EQ(dynamic_world->map_index_count, be16_at(world, 42));
  EXPECT_EQ(int16(objects_used), be16_at(world, 48));
  EXPECT_EQ(2, be16_at(world, 56));
  EXPECT_EQ(4, be16_at(world, 62));
  EXPECT_EQ(0, be16_at(world, 588));

  // 'iidx' big-endian, 'alin' and 'apol' as the bits are in memory.
  const mapread::bytes& indexes = tag_of(wad, "iidx").data;
  for (int16 i = 0; i < dynamic_world->map_index_count; ++i)
    EXPECT_EQ(map_indexes[size_t(i)], be16_at(indexes, 2 * size_t(i))) << i;
  EXPECT_EQ(std::vector<uint8_t>(automap_lines.begin(), automap_lines.end()), tag_of(wad, "alin").data);
  EXPECT_EQ(std::vector<uint8_t>(automap_polygons.begin(), automap_polygons.end()), tag_of(wad, "apol").data);

  // 'plac', items first: rule i of the fixture has flags i & 1, counts i,
  // i + 1, i + 2, random count -1 and chance 100 i; the rule of monster type
  // 0, a player's body, was cleared when the level was read, as a body is
  // never placed.
  const mapread::bytes& rules = tag_of(wad, "plac").data;
  EXPECT_EQ(mapread::bytes(12, 0), mapread::bytes(rules.begin() + 64 * 12, rules.begin() + 65 * 12));
  for (size_t i : {size_t(0), size_t(5), size_t(63), size_t(65), size_t(127)}) {
    SCOPED_TRACE(i);
    const size_t at = i * 12;
    EXPECT_EQ(int16_t(i & 1), be16_at(rules, at));
    EXPECT_EQ(int16_t(i), be16_at(rules, at + 2));
    EXPECT_EQ(int16_t(i + 1), be16_at(rules, at + 4));
    EXPECT_EQ(int16_t(i + 2), be16_at(rules, at + 6));
    EXPECT_EQ(-1, be16_at(rules, at + 8));
    EXPECT_EQ(uint16_t(i * 100), uint16_t(be16_at(rules, at + 10)));
  }
  // The level's terminal texts as they came.
  const std::vector<uint8> terminals = three_room_level().terminals;
  EXPECT_EQ(mapread::bytes(terminals.begin(), terminals.end()), tag_of(wad, "term").data);
  // The player's name at its place in 'plyr'.
  EXPECT_EQ(0, memcmp(tag_of(wad, "plyr").data.data() + 8, "Ripley", 7));
}

TEST_F(SavedGames, ALevelWithoutSoundImagesOrNotesWritesNoEmptyTags)
{
  choose_map(write_map({exit_room("Exit", 0)}));
  ASSERT_TRUE(start_single_game(0));
  const std::string path = dir.file("Bare");
  ASSERT_TRUE(save_to(path));
  std::string error;
  const mapread::map_file file = mapread::parse(mapread::read_file(path), error);
  ASSERT_EQ("", error);
  const mapread::level_entry& wad = file.levels.at(0);
  for (const char* absent : {"NOTE", "ambi", "bonk", "medi", "term", "PLAT", "fx  ", "bang"})
    EXPECT_EQ(nullptr, wad.find(absent)) << absent;
  for (const char* present : {"Minf", "plac", "dwol", "MNpx", "FXpx", "PRpx", "PXpx", "WPpx"})
    EXPECT_NE(nullptr, wad.find(present)) << present;
}

TEST_F(SavedGames, ArraysAreWrittenUpToTheirLastUsedSlot)
{
  choose_map(write_map({exit_room("Exit", 0)}));
  ASSERT_TRUE(start_single_game(0));
  // Slot 9 in use, those between the torso and it free.
  ASSERT_LT(highest_used_slot_count(objects), 9);
  objects[9] = objects[0];
  objects[9].next_object = NONE;
  const std::string path = dir.file("Ten");
  ASSERT_TRUE(save_to(path));
  EXPECT_EQ(10, dynamic_world->object_count);
  std::string error;
  const mapread::map_file file = mapread::parse(mapread::read_file(path), error);
  ASSERT_EQ("", error);
  const mapread::bytes& records = tag_of(file.levels.at(0), "mobj").data;
  ASSERT_EQ(10u * 32, records.size());
  std::vector<uint8> expected(10 * SIZEOF_object_data);
  pack_object_data(expected.data(), objects.data(), 10);
  EXPECT_EQ(expected, records);
  EXPECT_EQ(std::vector<uint8>(32, 0), std::vector<uint8>(records.begin() + 5 * 32, records.begin() + 6 * 32));
}

// ---- Restoring ----

TEST_F(SavedGames, ARestoredGameIsTheSavedWorldAndRunsOnTheSameWay)
{
  start_three_room_game();
  const std::string path = dir.file("Round trip");
  ASSERT_TRUE(save_to(path));
  const std::vector<world_hash_part> saved = world_state_hash_parts();
  run_world(20);
  const std::vector<world_hash_part> unbroken = world_state_hash_parts();

  // Elsewhere meanwhile, with other physics.
  choose_map(write_map({exit_room("Elsewhere", 0)}, "Other map"));
  ASSERT_TRUE(start_single_game(0, 99));
  physics_models[0].maximum_forward_velocity = 1;
  const int16 vitality = monster_definition_at(3)->vitality;
  monster_definition_at(3)->vitality = 1;

  clear_calls();
  ASSERT_TRUE(restore_from(path));
  EXPECT_FALSE(game_error_pending());
  EXPECT_EQ("", differing_world_hash_parts(saved, world_state_hash_parts()));
  EXPECT_EQ(vitality, monster_definition_at(3)->vitality);
  // The map it was played on, found by its checksum, with the level's
  // scripts.
  EXPECT_EQ(map_path, current_map_file().get_path_string());
  EXPECT_EQ(1, count_of(&world_services::start_level_music)) << "the level's scripts";
  EXPECT_TRUE(level_entries().empty()) << "the caller resumes the game";

  run_world(20);
  EXPECT_EQ("", differing_world_hash_parts(unbroken, world_state_hash_parts()));
}

// A joiner of a resumed network game receives the saved game in the flat form.
TEST_F(SavedGames, ASavedGameReceivedFlatIsTheSavedWorldWithItsMapsChecksum)
{
  start_three_room_game();
  const std::string path = dir.file("Sent");
  ASSERT_TRUE(save_to(path));
  const std::vector<world_hash_part> saved = world_state_hash_parts();
  run_world(20);
  const std::vector<world_hash_part> unbroken = world_state_hash_parts();
  FileSpecifier map_file(map_path);
  const uint32 map_checksum = wad_file_checksum(map_file);
  ASSERT_NE(0u, map_checksum);

  FileSpecifier file(path);
  uint8* flat = wad_to_flat_data(file, false, 0);
  ASSERT_NE(nullptr, flat);
  const int32 length = flat_wad_data_length(flat);
  choose_map(write_map({exit_room("Elsewhere", 0)}, "Other map"));
  ASSERT_TRUE(start_single_game(0, 99));

  uint32 checksum = 0;
  ASSERT_TRUE(flat_saved_game_to_level(flat, length, &checksum));
  EXPECT_EQ(map_checksum, checksum);
  EXPECT_EQ("", differing_world_hash_parts(saved, world_state_hash_parts()));
  run_world(20);
  EXPECT_EQ("", differing_world_hash_parts(unbroken, world_state_hash_parts())) << "the saved generator runs on";
}

TEST_F(SavedGames, AReceivedSavedGameThatIsNoWadOrIsCutShortIsRefused)
{
  start_three_room_game();
  const std::string path = dir.file("Sent");
  ASSERT_TRUE(save_to(path));
  uint32 checksum = 7;
  EXPECT_FALSE(flat_saved_game_to_level(nullptr, 0, &checksum));
  uint8* junk = static_cast<uint8*>(malloc(200));
  memset(junk, 0xEE, 200);
  EXPECT_FALSE(flat_saved_game_to_level(junk, 200, &checksum)); // taken over and freed
  FileSpecifier file(path);
  uint8* flat = wad_to_flat_data(file, false, 0);
  ASSERT_NE(nullptr, flat);
  EXPECT_FALSE(flat_saved_game_to_level(flat, flat_wad_data_length(flat) / 2, &checksum));
  EXPECT_EQ(7u, checksum);
}

TEST_F(SavedGames, RestoringRebuildsTheTeamStatisticsFromTheSavedPlayersAlone)
{
  start_three_room_game();
  player_data* player = player_data_at(0);
  player->monster_damage_taken.damage = 50;
  player->monster_damage_taken.kills = 1;
  player->total_damage_given.damage = 20;
  team_monster_damage_taken[0] = player->monster_damage_taken;
  team_damage_given[0] = player->total_damage_given;
  const std::string path = dir.file("Statistics");
  ASSERT_TRUE(save_to(path));
  const std::vector<world_hash_part> saved = world_state_hash_parts();

  // More play, then the save again, twice.
  player->monster_damage_taken.damage = 80;
  team_monster_damage_taken[0].damage = 80;
  for (int restore = 0; restore < 2; ++restore) {
    SCOPED_TRACE(restore);
    ASSERT_TRUE(restore_from(path));
    EXPECT_EQ(50, team_monster_damage_taken[0].damage);
    EXPECT_EQ(1, team_monster_damage_taken[0].kills);
    EXPECT_EQ(20, team_damage_given[0].damage);
    EXPECT_EQ("", differing_world_hash_parts(saved, world_state_hash_parts()));
  }
}

TEST_F(SavedGames, ASavedGameFindsItsMapByChecksumWhereverItLies)
{
  start_three_room_game();
  const std::string path = dir.file("Found");
  ASSERT_TRUE(save_to(path));

  // The map moved into a folder of the data path, under another name.
  const std::string data = dir.file("data");
  ASSERT_EQ(0, mkdir(data.c_str(), 0777));
  ASSERT_EQ(0, mkdir((data + "/Scenarios").c_str(), 0777));
  const std::string moved = data + "/Scenarios/Renamed";
  ASSERT_EQ(0, rename(map_path.c_str(), moved.c_str()));
  // A saved game there holds the same parent checksum, but is no map.
  ASSERT_TRUE(save_to(data + "/Another save"));
  data_search_path = {FileSpecifier(data)};

  unset_map_file();
  ASSERT_TRUE(restore_from(path));
  EXPECT_EQ(moved, current_map_file().get_path_string());
}

TEST_F(SavedGames, WithoutItsMapTheGameGoesOnOnTheDefaultMap)
{
  start_three_room_game();
  const std::string path = dir.file("Orphan");
  ASSERT_TRUE(save_to(path));
  ASSERT_EQ(0, unlink(map_path.c_str()));
  // The default map is "Map" on the data path: another file.
  const std::string data = dir.file("data");
  ASSERT_EQ(0, mkdir(data.c_str(), 0777));
  std::string why;
  ASSERT_TRUE(write_map_file(data + "/Map", {exit_room("Default", 0)}, 4, 1, &why)) << why;
  data_search_path = {FileSpecifier(data)};

  const std::vector<world_hash_part> saved = world_state_hash_parts();
  clear_calls();
  LogCapture log;
  ASSERT_TRUE(restore_from(path));
  EXPECT_NE(std::string::npos, log.body().find("alert (ID=0): The scenario file that this saved game was from"));
  EXPECT_EQ(data + "/Map", current_map_file().get_path_string());
  EXPECT_EQ(0, count_of(&world_services::start_level_music)) << "no level scripts";
  // The level itself comes from the saved game.
  EXPECT_EQ("", differing_world_hash_parts(saved, world_state_hash_parts()));
}

TEST_F(SavedGames, ASaveWithoutTheAutomapBitsRestoresWithNothingSeen)
{
  start_three_room_game();
  automap_lines[0] = 0x15;
  automap_polygons[0] = 0x3;
  const std::string path = dir.file("Unseen");
  ASSERT_TRUE(save_to(path));
  mapread::bytes bytes = mapread::read_file(path);
  for (const char* code : {"alin", "apol"}) {
    auto at = std::search(bytes.begin(), bytes.end(), code, code + 4);
    ASSERT_NE(bytes.end(), at);
    at[3] = 'X';
  }
  wadfx::write_file(path, bytes);
  ASSERT_TRUE(restore_from(path));
  EXPECT_EQ(std::vector<uint8>(2, 0), std::vector<uint8>(automap_lines.begin(), automap_lines.end()));
  EXPECT_EQ(std::vector<uint8>(1, 0), std::vector<uint8>(automap_polygons.begin(), automap_polygons.end()));
}

TEST_F(SavedGames, AWorldWhoseAutomapBitsWereNeverSizedSavesNothingSeen)
{
  // A world built without a level load has no bit arrays: the tags still
  // hold a bit per line and polygon, none set.
  start_three_room_game();
  automap_lines.release();
  automap_polygons.release();
  const std::string path = dir.file("Never seen");
  ASSERT_TRUE(save_to(path));
  std::string error;
  const mapread::map_file file = mapread::parse(mapread::read_file(path), error);
  ASSERT_EQ("", error);
  EXPECT_EQ(mapread::bytes(2, 0), tag_of(file.levels.at(0), "alin").data);
  EXPECT_EQ(mapread::bytes(1, 0), tag_of(file.levels.at(0), "apol").data);
}

// The file with the slot-used bit of record n of the tag cleared; the bit
// is the top of the 16-bit field at offset.
mapread::bytes with_slot_freed(mapread::bytes bytes, const char* code, size_t record_size, size_t n, size_t offset)
{
  auto at = std::search(bytes.begin(), bytes.end(), code, code + 4);
  if (at == bytes.end())
    throw std::runtime_error(std::string("no tag ") + code);
  const size_t data = size_t(at - bytes.begin()) + 16;
  bytes.at(data + n * record_size + offset) &= 0x7F;
  return bytes;
}

TEST_F(SavedGames, ASaveNamingALightOrLiquidNotInUseIsRefused)
{
  // Such a game would restore, but its next save would drop what it names
  // and could not be loaded.
  start_three_room_game();
  const std::string path = dir.file("Names");
  ASSERT_TRUE(save_to(path));
  const mapread::bytes bytes = mapread::read_file(path);
  const struct {
    const char* name;
    mapread::bytes file;
    const char* reason;
  } cases[] = {
      {"the last light free, named by sides", with_slot_freed(bytes, "LITE", 128, 1, 0), "a light index is out of range"},
      {"the liquid free, named by room 0", with_slot_freed(bytes, "medi", 32, 0, 2), "liquid #0 is out of range"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    wadfx::write_file(dir.file("Damaged"), c.file);
    LogCapture log;
    EXPECT_FALSE(restore_from(dir.file("Damaged")));
    EXPECT_NE(std::string::npos, log.body().find(c.reason));
  }
}

TEST_F(SavedGames, ThePlayersWeaponsComeBackWholeAndABadStateIsRefused)
{
  start_three_room_game();
  player_weapon_data* w = get_player_weapon_data(0);
  w->weapons[4].unused = 0x1234;
  w->weapons[4].triggers[1] = {_weapon_idle, 7, 3, 11, 5, 9, 0, 0x2001};
  w->shell_casings[3] = {1, 2, _shell_casing_is_used, 40000, 30000, -100, 200};
  std::vector<uint8> saved(SIZEOF_player_weapon_data);
  pack_player_weapon_data(saved.data(), 1);
  const std::string path = dir.file("Weapons");
  ASSERT_TRUE(save_to(path));
  allocate_player_weapons();
  ASSERT_TRUE(restore_from(path));
  std::vector<uint8> restored(SIZEOF_player_weapon_data);
  pack_player_weapon_data(restored.data(), 1);
  EXPECT_EQ(saved, restored);

  // Weapon 0's first trigger in state 32: no state the tick knows.
  mapread::bytes bytes = mapread::read_file(path);
  const char code[] = "weap";
  auto at = std::search(bytes.begin(), bytes.end(), code, code + 4);
  ASSERT_NE(bytes.end(), at);
  const size_t data = size_t(at - bytes.begin()) + 16;
  bytes.at(data + 10) = 0;
  bytes.at(data + 11) = 32;
  wadfx::write_file(dir.file("Damaged"), bytes);
  LogCapture log;
  EXPECT_FALSE(restore_from(dir.file("Damaged")));
  EXPECT_NE(std::string::npos, log.body().find("a trigger's state is out of range")) << log.body();
}

TEST_F(SavedGames, ASaveThatDoesNotLoadChangesNothing)
{
  start_three_room_game();
  // The map's restore script reads its text resource 302, a ZML block whose
  // parse error names it: the map's own scripts are back when that is read
  // again.
  std::vector<fixture_resource> resources = script_watch_resources("<restore><zml resource=\"302\"/></restore>");
  const std::string block = "<solenari><unclosed></solenari>";
  resources.push_back({four_chars("TEXT"), 302, bytes(block.begin(), block.end()), ""});
  write_bytes(map_path + ".resources", build_resource_fork(resources));
  choose_map(map_path);
  auto restores_read = [](const std::string& err) {
    int count = 0;
    const std::string named = "in object [Map Rsrc 302 for Level -3]";
    for (size_t at = err.find(named); at != std::string::npos; at = err.find(named, at + 1))
      ++count;
    return count;
  };
  const std::string good = dir.file("Good");
  ASSERT_TRUE(save_to(good));
  FileSpecifier remembered_before;
  get_saved_game_file(remembered_before);
  const std::vector<world_hash_part> before = world_state_hash_parts();

  mapread::bytes damaged = mapread::read_file(good);
  damaged.resize(damaged.size() / 2);
  wadfx::write_file(dir.file("Cut"), damaged);
  // The 'dwol' tag renamed: a saved game without its running world.
  mapread::bytes no_world = mapread::read_file(good);
  const char code[] = "dwol";
  auto at = std::search(no_world.begin(), no_world.end(), code, code + 4);
  ASSERT_NE(no_world.end(), at);
  at[3] = 'X';
  wadfx::write_file(dir.file("No world"), no_world);
  const std::string cases[] = {dir.file("Cut"), dir.file("Missing"), dir.file("No world")};
  for (const std::string& bad : cases) {
    SCOPED_TRACE(bad);
    clear_calls();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(restore_from(bad));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(game_error_pending());
    EXPECT_EQ(map_path, current_map_file().get_path_string());
    EXPECT_EQ("", differing_world_hash_parts(before, world_state_hash_parts()));
    FileSpecifier remembered;
    get_saved_game_file(remembered);
    EXPECT_EQ(remembered_before.get_path_string(), remembered.get_path_string());
    // The map's default and restore scripts as the saved game's file is
    // chosen, that file's scripts (none), and the map's own scripts again.
    EXPECT_EQ(1, restores_read(err)) << err;
    testing::internal::CaptureStderr();
    run_restore_level_scripts();
    EXPECT_EQ(1, restores_read(testing::internal::GetCapturedStderr()));
  }

  // Without a map before, none after.
  unset_map_file();
  EXPECT_FALSE(restore_from(dir.file("Cut")));
  EXPECT_FALSE(map_file_is_set());
}

// ---- Failed writes ----

// The entries of the directory, the scratch names of the atomic writer
// among them.
std::vector<std::string> entries_of(const wadfx::scratch_dir& dir) { return wadfx::file_names(dir.path()); }

TEST_F(SavedGames, AWriteThatFailsLeavesTheOldSaveAsItWas)
{
  start_three_room_game();
  const std::string path = dir.file("Kept");
  ASSERT_TRUE(save_to(path));
  const mapread::bytes first = mapread::read_file(path);
  const std::vector<std::string> names = entries_of(dir);
  run_world(5);
  FileSpecifier other(dir.file("Other"));
  set_revert_to_saved_game(other);

  {
    // The disk fills up half way.
    FileSizeLimit limit(first.size() / 2);
    LogCapture log;
    EXPECT_FALSE(save_to(path));
    EXPECT_NE(std::string::npos,
              log.body().find("alert (ID=" + std::to_string(EFBIG) + "): Corvane has encountered a file system error."));
  }
  EXPECT_FALSE(game_error_pending());
  EXPECT_EQ(first, mapread::read_file(path));
  EXPECT_EQ(names, entries_of(dir));
  // The revert goes where it went before.
  FileSpecifier remembered;
  get_saved_game_file(remembered);
  EXPECT_EQ(other.get_path_string(), remembered.get_path_string());

  // A new save that fails leaves no file at all, empty or not: neither on a
  // full disk nor when the file cannot be put in place.
  {
    FileSizeLimit limit(1000);
    EXPECT_FALSE(save_to(dir.file("Never")));
  }
  EXPECT_EQ(names, entries_of(dir));
  for (const std::string& target : {dir.file("Never"), path}) {
    RenameFaults faults({1}, EIO);
    EXPECT_FALSE(save_to(target)) << target;
  }
  EXPECT_EQ(names, entries_of(dir));
  EXPECT_EQ(first, mapread::read_file(path));

  // A target that is a directory, or inside a file, is refused as well.
  ASSERT_EQ(0, mkdir(dir.file("Folder").c_str(), 0777));
  EXPECT_FALSE(save_to(dir.file("Folder")));
  EXPECT_FALSE(save_to(path + "/Inside"));
  EXPECT_EQ(first, mapread::read_file(path));
}

// Root passes every permission test: the directory goes to the user nobody
// and the save runs in a child that becomes nobody.
const uid_t NOBODY = 65534;

TEST_F(SavedGames, ADirectoryThatCannotBeWrittenLeavesTheOldSaveAsItWas)
{
  start_three_room_game();
  const std::string folder = dir.file("Locked");
  ASSERT_EQ(0, mkdir(folder.c_str(), 0777));
  const std::string path = folder + "/Save";
  ASSERT_TRUE(save_to(path));
  const mapread::bytes first = mapread::read_file(path);
  run_world(3);
  if (geteuid() == 0) {
    ASSERT_EQ(0, chown(dir.path().c_str(), NOBODY, NOBODY));
    ASSERT_EQ(0, chown(folder.c_str(), NOBODY, NOBODY));
    ASSERT_EQ(0, chown(path.c_str(), NOBODY, NOBODY));
  }
  ASSERT_EQ(0, chmod(folder.c_str(), 0555));
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (geteuid() == 0 && (setgid(NOBODY) != 0 || setuid(NOBODY) != 0))
      _exit(3);
    if (access(folder.c_str(), W_OK) == 0)
      _exit(4);
    _exit(save_to(path) ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  ASSERT_EQ(0, chmod(folder.c_str(), 0755));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(0, WEXITSTATUS(status)) << "1: saved, 3: could not become nobody, 4: still writable";
  EXPECT_EQ(first, mapread::read_file(path));
  EXPECT_EQ(std::vector<std::string>{"Save"}, wadfx::file_names(folder));
}

// ---- The revert ----

TEST_F(SavedGames, RevertingASavedGameLoadsItAgainWithItsGenerator)
{
  start_three_room_game();
  const std::string path = dir.file("Revert");
  ASSERT_TRUE(save_to(path));
  const std::vector<world_hash_part> saved = world_state_hash_parts();
  FileSpecifier remembered;
  get_saved_game_file(remembered);
  EXPECT_EQ(path, remembered.get_path_string());

  run_world(10);
  for (int i = 0; i < 5; ++i)
    next_global_random();
  filmfx::film_directory films;
  allocate_recording_queues();
  ASSERT_TRUE(filmfx::start_one_player_recording(0, 0));
  const action_flags waiting[2] = {4, 5};
  record_and_queue_flags(0, waiting, 2);
  // Played, as words the film keeps are (the game's unplayed words are
  // taken out of the film when it drops them).
  real_action_queues()->dequeue(0);
  real_action_queues()->dequeue(0);
  clear_calls();
  ASSERT_TRUE(revert_single_player_game());
  EXPECT_EQ("", differing_world_hash_parts(saved, world_state_hash_parts()));
  EXPECT_TRUE(called_in_order({LEVEL_LEFT, LEVEL_ENTERED, &world_services::update_hud}));
  EXPECT_EQ(std::vector<int32>{1}, level_entries()) << "entered once, as a resumed game";
  // Reverting into a saved game ends the film with what it had.
  EXPECT_FALSE(film_is_valid());
  EXPECT_EQ(352 + 2 * 6 + 6, films.film_size()) << "two words, then the end pair";

  // A new game makes the revert start afresh again: the film starts over.
  ASSERT_TRUE(start_single_game(0));
  ASSERT_TRUE(filmfx::start_one_player_recording(0, 0));
  record_and_queue_flags(0, waiting, 2);
  clear_calls();
  ASSERT_TRUE(revert_single_player_game());
  EXPECT_TRUE(film_is_recording());
  EXPECT_EQ(0, get_recording_queue_size(0));
  finish_film();
  EXPECT_EQ(352 + 6, films.film_size()) << "the header and the end pair alone";
}

// ---- The named save ----

std::vector<std::string> screen_messages() { return shown_screen_messages(); }

TEST_F(SavedGames, TheNamedSaveNamesTheFileAfterTheLevelAndReplacesItAfterwards)
{
  choose_map(write_map({exit_room("Lower Deck: Sector 3", 0)}));
  ASSERT_TRUE(start_single_game(0));
  wadfx::write_file(dir.file("Lower Deck Sector 3"), {1});
  wadfx::write_file(dir.file("Lower Deck Sector 3 2"), {2});

  // The first save of a game makes a file, overwrite or not.
  clear_calls();
  ASSERT_TRUE(save_game_named(true));
  const std::string made = dir.file("Lower Deck Sector 3 3");
  EXPECT_TRUE(wadfx::read_file(made).size() > 128);
  EXPECT_EQ(std::vector<std::string>{"Created new saved game 'Lower Deck Sector 3 3'"}, screen_messages());
  EXPECT_EQ((mapread::bytes{1}), mapread::read_file(dir.file("Lower Deck Sector 3")));

  // Then the same file again.
  run_world(2);
  clear_calls();
  ASSERT_TRUE(save_game_named(true));
  EXPECT_EQ(std::vector<std::string>{"Replaced existing saved game 'Lower Deck Sector 3 3'"}, screen_messages());
  EXPECT_FALSE(wadfx::read_file(dir.file("Lower Deck Sector 3 4")).size() > 0);

  // Without overwrite, a new one.
  clear_calls();
  ASSERT_TRUE(save_game_named(false));
  EXPECT_EQ(std::vector<std::string>{"Created new saved game 'Lower Deck Sector 3 4'"}, screen_messages());
}

TEST_F(SavedGames, TheNamedSaveOfALevelWithoutALetterIsAnAutomaticSave)
{
  const struct {
    const char* level_name;
    const char* file_name;
  } cases[] = {{"::--!!", "Automatic Save"}, {"", "Automatic Save"}, {"A\xe9 b_9", "A b9"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level_name);
    choose_map(write_map({exit_room(c.level_name, 0)}));
    ASSERT_TRUE(start_single_game(0));
    clear_calls();
    ASSERT_TRUE(save_game_named(false));
    EXPECT_EQ(std::vector<std::string>{std::string("Created new saved game '") + c.file_name + "'"},
              screen_messages());
    ASSERT_EQ(0, unlink(dir.file(c.file_name).c_str()));
  }

  // A save that fails says so.
  {
    FileSizeLimit limit(200);
    clear_calls();
    EXPECT_FALSE(save_game_named(false));
  }
  EXPECT_EQ(std::vector<std::string>{"Unable to save game as 'A b9'"}, screen_messages());
}

} // namespace
