// The current map file, its level list, player starts, new games, level
// changes through the exits and the revert of a single-player game.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ChaseCam.h"
#include "chase_cam_probe.h"
#include "devices.h"
#include "film_fixtures.h"
#include "films.h"
#include "fork_fixtures.h"
#include "images.h"
#include "input_task.h"
#include "game_fixture.h"
#include "interface.h"
#include "items.h"
#include "log_capture.h"
#include "map_constructors.h"
#include "monsters.h"
#include "XML_LevelScript.h"
#include "objects.h"
#include "screen_probe.h"
#include "script_interpreter.h"
#include "solenari2.h"
#include "world_call_recorder.h"

namespace {

class NewGames : public GameFixture {};

std::string name_of(const entry_point& entry) { return std::string(entry.level_name); }

// ---- The current map file ----

TEST_F(NewGames, ChoosingAMapFileRestoresTheScriptsOfTheOneBeforeAndClearsTheError)
{
  const std::string first = write_map({exit_room("One", 1)}, "First");
  const std::string second = write_map({exit_room("Two", 1)}, "Second");
  // The first map's pictures and level scripts lie in a resource fork
  // beside it: its restore script reads its text resource 300, a ZML block
  // whose parse error names it.
  std::vector<fixture_resource> resources = script_watch_resources("<restore><zml resource=\"300\"/></restore>");
  const std::string block = "<solenari><unclosed></solenari>";
  resources.push_back({four_chars("PICT"), 1500, bytes(16, 0), ""});
  resources.push_back({four_chars("TEXT"), 300, bytes(block.begin(), block.end()), ""});
  write_bytes(first + ".resources", build_resource_fork(resources));
  EXPECT_FALSE(map_file_is_set());
  const std::string restore_block_read = "in object [Map Rsrc 300 for Level -3]";

  game_error_set(gameError, errWadIndexOutOfRange);
  choose_map(first);
  EXPECT_TRUE(map_file_is_set());
  EXPECT_FALSE(game_error_pending());
  EXPECT_EQ(first, current_map_file().get_path_string());
  EXPECT_TRUE(scenario_has_picture(1500)) << "its pictures are the scenario's";

  clear_calls();
  load_script_text(nullptr, 0);
  testing::internal::CaptureStderr();
  choose_map(second);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(second, current_map_file().get_path_string());
  EXPECT_TRUE(script_has_instructions()) << "the first map's default script loaded its script, from the first map";
  EXPECT_NE(std::string::npos, err.find(restore_block_read)) << "then its restore script read its block: " << err;
  EXPECT_FALSE(scenario_has_picture(1500));
  testing::internal::CaptureStderr();
  run_restore_level_scripts();
  err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::string::npos, err.find(restore_block_read)) << "the second map's scripts have no restore: " << err;

  unset_map_file();
  EXPECT_FALSE(map_file_is_set());
  EXPECT_EQ(0u, map_file_checksum());
}

// A map file whose levels cannot all be reached through its header and
// directory is named as it is chosen, once, with what can still be played.
TEST_F(NewGames, ChoosingADamagedMapFileNamesIt)
{
  const std::string whole = write_map({exit_room("One", 1), exit_room("Two", 1)}, "Whole");
  const wadfx::byte_vector good = wadfx::read_file(whole);
  wadfx::write_file(dir.file("Junk"), wadfx::pattern(300, 9));
  wadfx::byte_vector last_cut = good;
  last_cut.resize(last_cut.size() - 1); // the directory, which ends the file
  wadfx::write_file(dir.file("Cut"), last_cut);
  wadfx::byte_vector far_directory = good;
  wadfx::set_be32(far_directory, 72, 0x7FFFFF00);
  wadfx::write_file(dir.file("Far directory"), far_directory);
  const struct {
    std::string path;
    const char* said;
  } cases[] = {{whole, nullptr},
               {dir.file("Missing"), nullptr},
               {dir.file("Junk"), "no game can be played on it"},
               {dir.file("Cut"), "some of its levels cannot be played"},
               {dir.file("Far directory"), "no game can be played on it"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    testing::internal::CaptureStderr();
    choose_map(c.path);
    choose_map(c.path);
    EXPECT_EQ(c.said ? "The map file \"" + c.path + "\" is damaged; " + c.said + ".\n" : std::string(),
              testing::internal::GetCapturedStderr());
    EXPECT_FALSE(game_error_pending());
  }
}

TEST_F(NewGames, AMapIsFoundByItsChecksumAlongTheDataSearchPath)
{
  const std::string path = write_map({exit_room("One", 1)}, "Found");
  {
    FileSpecifier file(path);
    FileStream stream;
    ASSERT_TRUE(file.open_file_for_update(stream));
    ASSERT_TRUE(store_wad_checksum(stream));
    ASSERT_TRUE(stream.close());
  }
  // A physics file with the same checksum, found first, is not a map.
  wadfx::byte_vector physics = wadfx::read_file(path);
  wadfx::set_be32(physics, 128, wadfx::code("MNpx"));
  wadfx::write_file(dir.file("A physics file"), physics);
  FileSpecifier file(path);
  const uint32 checksum = wad_file_checksum(file);
  ASSERT_NE(0u, checksum);
  ASSERT_EQ(_file_type_map, file.get_file_type());

  const std::vector<FileSpecifier> kept_path = data_search_path;
  data_search_path = {FileSpecifier(dir.path())};
  EXPECT_FALSE(select_map_by_checksum(checksum + 1));
  EXPECT_FALSE(map_file_is_set());
  EXPECT_FALSE(game_error_pending());

  ASSERT_TRUE(select_map_by_checksum(checksum));
  EXPECT_EQ(path, current_map_file().get_path_string());
  EXPECT_EQ(checksum, map_file_checksum());
  data_search_path = kept_path;
}

// ---- The level list ----

// Levels whose flags in the directory are not those of their 'Minf'.
std::vector<level_records> listed_levels()
{
  std::vector<level_records> levels;
  for (int i = 0; i < 4; ++i) {
    level_records level = GameFixture::exit_room(("Level " + std::to_string(i)).c_str(), 1, 0x80);
    levels.push_back(level);
  }
  levels[0].entry_point_flags = 1;
  levels[1].entry_point_flags = 0; // never offered
  levels[2].entry_point_flags = 6;
  levels[3].entry_point_flags = 3;
  return levels;
}

TEST_F(NewGames, TheLevelListComesFromTheDirectoryWhenItHoldsLevelData)
{
  std::vector<level_records> levels = listed_levels();
  // The list never reads a level: a damaged one is listed all the same.
  levels[2].omitted_tags.insert(MAP_INFO_TAG);
  choose_map(write_map(levels));

  entry_point entry;
  int16 index = 0;
  ASSERT_TRUE(next_entry_point_of_kind(&entry, &index, 2));
  EXPECT_EQ(2, entry.level_number);
  EXPECT_EQ("Level 2", name_of(entry));
  EXPECT_EQ(3, index);
  ASSERT_TRUE(next_entry_point_of_kind(&entry, &index, 2));
  EXPECT_EQ(3, entry.level_number);
  EXPECT_EQ(4, index);
  EXPECT_FALSE(next_entry_point_of_kind(&entry, &index, 2));
  // The flags of 'Minf' do not count.
  index = 0;
  EXPECT_FALSE(next_entry_point_of_kind(&entry, &index, 0x80));

  const struct {
    int32 mask;
    std::vector<int16> levels;
  } cases[] = {{1, {0, 3}}, {4, {2}}, {7, {0, 2, 3}}, {8, {}}, {-1, {0, 2, 3}}, {0, {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mask);
    std::vector<entry_point> entries = {entry_for(9)};
    EXPECT_EQ(!c.levels.empty(), get_level_entry_info(entries, c.mask));
    std::vector<int16> numbers;
    for (const entry_point& e : entries)
      numbers.push_back(e.level_number);
    EXPECT_EQ(c.levels, numbers);
  }
  EXPECT_FALSE(game_error_pending());
}

// A map file without directory data: the header and the levels' chains, laid
// out by the wad fixtures.
std::string write_map_without_directory_data(const wadfx::scratch_dir& dir, const std::vector<level_records>& levels,
                                             const std::vector<wadfx::byte_vector>& information)
{
  wadfx::layout layout;
  layout.version = 4;
  layout.data_version = 1;
  for (size_t n = 0; n < levels.size(); ++n) {
    wadfx::wad wad;
    wad.index = int16_t(n);
    for (const auto& tag : level_tags(levels[n])) {
      if (tag.first == MAP_INFO_TAG)
        wad.entries.push_back({tag.first, information[n]});
      else
        wad.entries.push_back({tag.first, tag.second});
    }
    layout.wads.push_back(wad);
  }
  const std::string path = dir.file("Plain Map");
  wadfx::write_file(path, wadfx::build(layout).bytes);
  return path;
}

TEST_F(NewGames, WithoutDirectoryDataTheLevelListReadsEachLevelsInformation)
{
  std::vector<level_records> levels = listed_levels();
  std::vector<wadfx::byte_vector> information;
  const uint32 flags[] = {1, 2, 4, 4, 6};
  levels.push_back(levels[0]);
  for (size_t n = 0; n < levels.size(); ++n) {
    // Level 1's name fills its field without a terminating zero.
    const std::string name = n == 1 ? std::string(LEVEL_NAME_LENGTH, 'x') : "Minf " + std::to_string(n);
    static_data info = level_information(name.c_str(), flags[n]);
    wadfx::byte_vector bytes(SIZEOF_static_data);
    pack_static_data(bytes.data(), &info, 1);
    information.push_back(bytes);
  }
  // Level 2 holds the short form, whose last two bytes are 16-bit flags;
  // level 3 a 'Minf' of neither length; level 1 a name without its zero.
  information[2].resize(SIZEOF_static_data - 2);
  information[2][SIZEOF_static_data - 4] = 0;
  information[2][SIZEOF_static_data - 3] = 4;
  information[3].resize(SIZEOF_static_data - 1);
  const std::string path = write_map_without_directory_data(dir, levels, information);
  // Level 4's chain points past the end of its wad: it cannot be read.
  wadfx::byte_vector bytes = wadfx::read_file(path);
  wadfx::opened_wad opened(path);
  ASSERT_TRUE(opened.header_read);
  directory_entry last;
  ASSERT_TRUE(find_directory_entry(opened.stream, &opened.header, 4, &last));
  wadfx::set_be32(bytes, size_t(last.offset) + 8, 0x7FFFFFF0);
  wadfx::write_file(path, bytes);
  choose_map(path);

  std::vector<entry_point> entries;
  ASSERT_TRUE(get_level_entry_info(entries, 6));
  ASSERT_EQ(2u, entries.size());
  EXPECT_EQ(1, entries[0].level_number);
  EXPECT_EQ(std::string(LEVEL_NAME_LENGTH - 1, 'x'), name_of(entries[0]));
  EXPECT_EQ(2, entries[1].level_number);
  EXPECT_EQ("Minf 2", name_of(entries[1]));
  // The unreadable level is passed over without a word.
  EXPECT_FALSE(game_error_pending());

  entry_point entry;
  int16 index = 0;
  ASSERT_TRUE(next_entry_point_of_kind(&entry, &index, 1));
  EXPECT_EQ(0, entry.level_number);
  EXPECT_EQ(1, index);
  // Level 4 has the flags, but cannot be read.
  EXPECT_FALSE(next_entry_point_of_kind(&entry, &index, 1));
  EXPECT_EQ(1, index);
  EXPECT_FALSE(game_error_pending());
}

TEST_F(NewGames, TheLevelListOfNoMapOrAnUnreadableFileIsEmpty)
{
  std::vector<entry_point> entries;
  EXPECT_FALSE(get_level_entry_info(entries, -1));
  wadfx::write_file(dir.file("Junk"), wadfx::pattern(500, 3));
  choose_map(dir.file("Junk"));
  EXPECT_FALSE(get_level_entry_info(entries, -1));
  EXPECT_TRUE(entries.empty());
}

// ---- Player starts ----

TEST_F(NewGames, PlayerStartsAreCountedByTeamAndGivenByNumber)
{
  map_objects.assign_zeroed(0);
  map_objects.push_back(player_start(1, 0, 100, 100, 64));
  map_objects.push_back(map_object()); // a monster, not a start
  map_objects.push_back(player_start(0, 0, 200, 200));
  map_objects.push_back(player_start(1, 0, 300, 300, 128));
  map_objects.back().flags = 3;

  EXPECT_EQ(3, get_player_start_location(NONE, 0, nullptr));
  EXPECT_EQ(2, get_player_start_location(1, 0, nullptr));
  EXPECT_EQ(1, get_player_start_location(0, 0, nullptr));
  EXPECT_EQ(0, get_player_start_location(5, 0, nullptr));

  object_location location;
  EXPECT_EQ(1, get_player_start_location(1, 1, &location));
  EXPECT_EQ(300, location.location.x);
  EXPECT_EQ(128, location.yaw);
  EXPECT_EQ(0, location.pitch);
  EXPECT_EQ(3, location.flags);
  EXPECT_EQ(0, location.polygon_index);
  EXPECT_EQ(1, get_player_start_location(NONE, 1, &location));
  EXPECT_EQ(200, location.location.x);

  // Asking past the starts is no fatal check: there is no such start.
  LogCapture log;
  EXPECT_EQ(NONE, get_player_start_location(0, 1, &location));
  EXPECT_EQ(NONE, location.polygon_index);
  EXPECT_NE(std::string::npos, log.body().find("Tried to place: 1 only 1 starting pts."));
}

// ---- New games ----

// The world as it stands at a step of the game flow.
struct world_at_step {
  bool seen = false;
  int16 players = 0;
  int16 knives = 0;      // placed by the level's rules
  bool panel_set = false; // the light switch in step with its light
};

// An exit room whose rules place one knife at its saved location and whose
// side 1 is a light switch (collection 18) of the lit light 0, stored off.
level_records populated_exit_room(const char* name, int16 destination)
{
  level_records level = GameFixture::exit_room(name, destination);
  level.placement.assign(2 * MAXIMUM_OBJECT_TYPES, object_frequency_definition());
  level.placement[_item_knife].initial_count = 1;
  map_object knife = map_object();
  knife.type = _saved_item;
  knife.index = _item_knife;
  knife.polygon_index = 0;
  knife.location = {700, 700, 0};
  level.objects.push_back(knife);
  level.sides[1].flags = _side_is_control_panel;
  level.sides[1].control_panel_type = 13;
  level.sides[1].control_panel_permutation = 0;
  return level;
}
const shape_ref LIT_SWITCH_TEXTURE = 0x1200; // collection 18, active frame 0

world_at_step at_scripts, at_entry;

world_at_step world_now()
{
  world_at_step now;
  now.seen = true;
  now.players = dynamic_world->player_count;
  now.knives = dynamic_world->current_item_count[_item_knife];
  const side_data& panel = map_sides.at(1);
  now.panel_set = (panel.flags & _control_panel_status) && panel.primary_texture.texture == LIT_SWITCH_TEXTURE;
  return now;
}


// The level's scripts have run when its music starts; the level is entered
// when the level script's load procedure runs.
void note_world_step(const world_call& call)
{
  if (world_call_recorder::is(call, &world_services::start_level_music))
    at_scripts = world_now();
  else if (is_level_entry(call))
    at_entry = world_now();
}

// The map's level scripts, in a resource fork beside it: the default loads
// the watching script (text resource 129), the level of that index reads its
// text resource 400, a ZML block whose parse error names it.
void give_level_script(const std::string& map, int16 level)
{
  std::vector<fixture_resource> resources =
      script_watch_resources("<level index=\"" + std::to_string(level) + "\"><zml resource=\"400\"/></level>");
  const std::string block = "<solenari><unclosed></solenari>";
  resources.push_back({four_chars("TEXT"), 400, bytes(block.begin(), block.end()), ""});
  write_bytes(map + ".resources", build_resource_fork(resources));
}

TEST_F(NewGames, ANewGameStartsOnTheEntrysLevelWithItsPlayers)
{
  const std::string map = write_map({exit_room("First", 1), populated_exit_room("Second", 256)});
  give_level_script(map, 1);
  choose_map(map);
  clear_calls();
  set_revert_to_saved_game(FileSpecifier(dir.file("Earlier save")));

  // A team game (type 2), where bodies go to their team's starts.
  game_setup_data setup = setup_with_seed(0);
  setup.game_type = 2;
  const player_start_data start = start_for(3, 4, 0x4005, "A name of thirty-three characters");
  const entry_point entry = entry_for(1, "Second");
  at_scripts = at_entry = world_at_step();
  heard.set_probe(note_world_step);
  const chase_cam_data kept_chase_cam = *get_chase_cam_settings();
  get_chase_cam_settings()->flags = CHASE_CAM_ON_AT_START;
  chase_cam_set_on(false);
  testing::internal::CaptureStderr();
  const bool started = new_game(1, false, &setup, &start, &entry);
  const std::string new_game_errors = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(started);
  heard.set_probe(nullptr);
  EXPECT_FALSE(game_error_pending());
  EXPECT_TRUE(chase_cam_on()) << "the chase camera is on from the start, as the preference says";
  chase_cam_set_on(false);
  *get_chase_cam_settings() = kept_chase_cam;

  EXPECT_EQ(1, dynamic_world->current_level_number);
  EXPECT_EQ(1, dynamic_world->player_count);
  EXPECT_EQ(0, local_player_index);
  EXPECT_EQ(0, current_player_index);
  const player_data* player = player_data_at(0);
  EXPECT_EQ(3, player->team);
  EXPECT_EQ(4, player->color);
  EXPECT_EQ(5, player->identifier);
  EXPECT_EQ(std::string("A name of thirty-three character"), std::string(player->name));
  EXPECT_NE(NONE, player->monster_index);
  // Team 3 has no start: the body stands at another team's.
  EXPECT_EQ(512, get_object_data(player->object_index)->location.x);
  EXPECT_EQ(2, dynamic_world->game_information.game_type);
  EXPECT_EQ(0x10, dynamic_world->game_information.game_options);
  EXPECT_EQ(2, dynamic_world->game_information.difficulty_level);

  // The first level of a game is not left. The level's scripts start before
  // its own population is placed and its panels follow their lights; the
  // players come after both, and entering the level is the last step but
  // the motion sensor's and the chase camera's.
  EXPECT_EQ(0, count_of(LEVEL_LEFT));
  ASSERT_TRUE(at_scripts.seen);
  EXPECT_EQ(0, at_scripts.knives);
  EXPECT_FALSE(at_scripts.panel_set);
  EXPECT_EQ(0, at_scripts.players);
  ASSERT_TRUE(at_entry.seen);
  EXPECT_EQ(1, at_entry.knives);
  EXPECT_TRUE(at_entry.panel_set);
  EXPECT_EQ(1, at_entry.players);
  EXPECT_TRUE(called_in_order({&world_services::fade_out_music, &world_services::start_level_music, LEVEL_ENTERED,
                               &world_services::clear_motion_sensor}));
  EXPECT_EQ(std::vector<int32>{0}, level_entries()) << "the default's script loaded the watching script";
  EXPECT_NE(std::string::npos, new_game_errors.find("in object [Map Rsrc 400 for Level 1]"))
      << "level 1's block was read: " << new_game_errors;
  // The knife was placed before the body was made: it holds the lower slot.
  int16 knife = NONE;
  for (size_t i = 0; i < objects.size(); ++i)
    if (SLOT_IS_USED(&objects[i]) && GET_OBJECT_OWNER(&objects[i]) == _object_is_item)
      knife = int16(i);
  ASSERT_NE(NONE, knife);
  EXPECT_EQ(700, get_object_data(knife)->location.x);
  EXPECT_LT(knife, player->object_index);

  // The revert starts afresh, and the named save starts from the default.
  FileSpecifier saved;
  get_saved_game_file(saved);
  EXPECT_EQ(dir.file("Untitled Game"), saved.get_path_string());
}

TEST_F(NewGames, TheGeneratorIsSeededFromTheSetUp)
{
  choose_map(write_map({exit_room("First", 1)}));
  // The seed after a new game, from a generator at the seed before.
  auto seed_after = [](int16 seed, uint16 before) {
    random_seed_store(before);
    EXPECT_TRUE(start_single_game(0, seed));
    EXPECT_EQ(seed, dynamic_world->game_information.initial_random_seed);
    return get_random_seed();
  };
  EXPECT_EQ(seed_after(7, 1), seed_after(7, 999));
  EXPECT_NE(seed_after(7, 1), seed_after(8, 1));
  // A zero seed is the generator's 65005.
  EXPECT_EQ(seed_after(0, 1), seed_after(int16(uint16(65005)), 2));
}

TEST_F(NewGames, StartDataFromOutsideAreRefusedBeforeAnythingChanges)
{
  choose_map(write_map({exit_room("First", 1)}));
  const player_start_data good = start_for(0, 0, 0, "Good");
  const struct {
    const char* name;
    int16 players;
    bool networked;
    std::vector<player_start_data> starts;
  } cases[] = {
      {"no players", 0, false, {good}},
      {"nine players", 9, false, std::vector<player_start_data>(9, good)},
      {"team 8", 1, false, {start_for(8, 0, 0, "Bad")}},
      {"team -1", 2, false, {good, start_for(-1, 0, 0, "Bad")}},
      {"colour 8", 1, false, {start_for(0, 8, 0, "Bad")}},
      {"colour -3", 1, false, {start_for(0, -3, 0, "Bad")}},
      {"more players than the network has", 2, true, {good, good}},
  };
  const game_setup_data setup = setup_with_seed(1);
  const entry_point entry = entry_for(0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reset_world_for_new_game();
    dynamic_world->game_information.kill_limit = 77;
    clear_calls();
    game_error_clear();
    EXPECT_FALSE(new_game(c.players, c.networked, &setup, c.starts.data(), &entry));
    int16 type = 0;
    EXPECT_EQ(errIndexOutOfRange, game_error_get(&type));
    EXPECT_EQ(gameError, type);
    EXPECT_EQ(0, dynamic_world->player_count);
    EXPECT_EQ(77, dynamic_world->game_information.kill_limit);
    EXPECT_EQ(0, count_of(&world_services::start_level_music)) << "no level scripts";
    EXPECT_FALSE(game_is_networked);
  }
}

TEST_F(NewGames, ANewGameWithoutAMapFileOrOnALevelThatCannotBePlayedFails)
{
  EXPECT_FALSE(start_single_game(0));
  EXPECT_EQ(errMapFileNotSet, game_error_get());

  // A level without a single player start is refused as damaged.
  level_records startless = exit_room("No start", 1);
  startless.objects.clear();
  const std::string map = write_map({exit_room("First", 1), startless});
  choose_map(map);
  {
    LogCapture log;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(start_single_game(1));
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find(
                                     "The map file \"" + map + "\" is damaged; this level cannot be played.\n"));
    EXPECT_EQ(errUnknownWadVersion, game_error_get());
    EXPECT_NE(std::string::npos, log.body().find("alert (ID=28514): The map you are trying to load has been corrupted."));
    EXPECT_EQ(0, dynamic_world->player_count);
  }
  // No such level: nothing wrong with the file.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(start_single_game(2));
  EXPECT_EQ(errWadIndexOutOfRange, game_error_get());
  EXPECT_EQ(std::string::npos, testing::internal::GetCapturedStderr().find("is damaged"));
  // A level entry that fails fails the game: a network game whose protocol
  // does not start leaves the level it entered.
  heard.answer(&world_services::net_start_protocol, false);
  clear_calls();
  const game_setup_data setup = setup_with_seed(1);
  const player_start_data start = start_for(0, 0, 0, "Host");
  const entry_point entry = entry_for(0);
  EXPECT_FALSE(new_game(1, true, &setup, &start, &entry));
  EXPECT_EQ(std::vector<int32>{0}, level_entries());
  EXPECT_TRUE(called_in_order({&world_services::net_start_protocol, LEVEL_ENTERED, LEVEL_LEFT}));
}

// The protocol queues the players' flags from its own threads as soon as it
// has started, while the level is still being entered: they are the level's
// first flags, on every machine alike.
TEST_F(NewGames, FlagsQueuedAsTheProtocolStartsStayQueued)
{
  choose_map(write_map({exit_room("First", 1), exit_room("Second", 256)}));
  heard.answer(&world_services::NetGetNumberOfPlayers, 2);
  heard.act(&world_services::net_start_protocol, []() -> bool {
    const action_flags first[2] = {_af_move_forward, _af_turn_left};
    real_action_queues()->enqueue(0, &first[0], 1);
    real_action_queues()->enqueue(1, &first[1], 1);
    return true;
  });
  const game_setup_data setup = setup_with_seed(3);
  const player_start_data starts[] = {start_for(0, 0, 10, "Host"), start_for(1, 1, 11, "Joiner")};
  const entry_point entry = entry_for(0);
  ASSERT_TRUE(new_game(2, true, &setup, starts, &entry));
  ActionQueues* queues = real_action_queues();
  ASSERT_EQ(1u, queues->count_available(0));
  ASSERT_EQ(1u, queues->count_available(1));
  EXPECT_EQ(action_flags(_af_move_forward), queues->peek(0, 0));
  EXPECT_EQ(action_flags(_af_turn_left), queues->peek(1, 0));
  // The level changes the same way.
  const entry_point next = entry_for(1);
  queues->reset_all();
  ASSERT_TRUE(change_level(&next, false));
  EXPECT_EQ(1u, queues->count_available(0));
  EXPECT_EQ(1u, queues->count_available(1));
}

TEST_F(NewGames, ANetworkGameLoadsItsLevelThroughTheNetworkWithTheTopologysLocalPlayer)
{
  choose_map(write_map({exit_room("First", 1), exit_room("Second", 256)}));
  heard.answer(&world_services::NetGetNumberOfPlayers, 2);
  heard.answer(&world_services::net_get_local_player_index, 1);
  const game_setup_data setup = setup_with_seed(3);
  const player_start_data starts[] = {start_for(0, 0, 10, "Host"), start_for(1, 1, 11, "Joiner")};
  const entry_point entry = entry_for(1);
  ASSERT_TRUE(new_game(2, true, &setup, starts, &entry));
  EXPECT_TRUE(game_is_networked);
  ASSERT_EQ(1, count_of(&world_services::net_load_next_level));
  EXPECT_EQ(std::vector<int32>{1}, heard.numbers_of(&world_services::net_load_next_level)[0]);
  EXPECT_EQ(2, dynamic_world->player_count);
  EXPECT_EQ(1, local_player_index);
  EXPECT_EQ(1, current_player_index);
  EXPECT_EQ(std::string("Joiner"), player_data_at(1)->name);

  // The network's count must be the game's.
  heard.answer(&world_services::NetGetNumberOfPlayers, 3);
  EXPECT_FALSE(new_game(2, true, &setup, starts, &entry));
  // And the local player one of the game's.
  heard.answer(&world_services::NetGetNumberOfPlayers, 2);
  heard.answer(&world_services::net_get_local_player_index, 2);
  EXPECT_FALSE(new_game(2, true, &setup, starts, &entry));
}

// ---- Level changes ----

// Ticks until the players' update asks for a change of game state; the
// state asked for, or 0 when none came.
int32 tick_until_state_request(const world_call_recorder& heard, int limit)
{
  for (int t = 0; t < limit; ++t) {
    GameFixture::tick_players(1);
    const std::vector<std::vector<int32>> requests = heard.numbers_of(&world_services::request_game_state);
    if (!requests.empty())
      return requests.back().at(0);
  }
  return 0;
}

TEST_F(NewGames, TheExitLeadsToTheNextLevelWithTheInventoryAndTheLastExitEndsTheGame)
{
  // The first level's mission is its repair switch, a tag switch stored off.
  level_records first = exit_room("First", 1);
  first.info.mission_flags = _mission_repair;
  first.sides[1].flags = _side_is_control_panel | _side_is_repair_switch;
  first.sides[1].control_panel_type = 6;
  level_records second = populated_exit_room("Second", 256);
  second.objects.push_back(player_start(0, 0, 300, 700));
  second.objects.front().location = {600, 400, 0};
  choose_map(write_map({first, second}));
  ASSERT_TRUE(start_single_game(0));
  player_data* player = player_data_at(0);
  player->items[_item_magnum_magazine] = 4;
  player->items[_item_knife] = 1;
  const int16 energy = player->suit_energy;

  // An exit acts once the level is finished: once the player flips the
  // repair switch.
  clear_calls();
  EXPECT_EQ(0, tick_until_state_request(heard, 40));
  change_panel_state(0, 1);
  ASSERT_NE(0, map_sides[1].flags & _control_panel_status);
  ASSERT_EQ(_change_level, tick_until_state_request(heard, 60));
  set_pending_game_state(_game_in_progress, true);
  const std::vector<std::vector<int32>> destination = heard.numbers_of(&world_services::set_change_level_destination);
  ASSERT_EQ((std::vector<std::vector<int32>>{{1}}), destination);

  // The game flow then changes the level: the bodies are made and the level
  // entered before the level's own population is placed and its panels
  // follow their lights.
  clear_calls();
  const entry_point next = entry_for(int16(destination[0][0]));
  at_scripts = at_entry = world_at_step();
  heard.set_probe(note_world_step);
  ASSERT_TRUE(change_level(&next, false));
  heard.set_probe(nullptr);
  EXPECT_TRUE(called_in_order({LEVEL_LEFT, &world_services::stop_all_sounds_and_unload,
                               &world_services::fade_out_music, &world_services::start_level_music, LEVEL_ENTERED}));
  EXPECT_EQ(std::vector<int32>{0}, level_entries());
  ASSERT_TRUE(at_entry.seen);
  EXPECT_EQ(1, at_entry.players);
  EXPECT_EQ(0, at_entry.knives);
  EXPECT_FALSE(at_entry.panel_set);
  EXPECT_EQ(1, world_now().knives);
  EXPECT_TRUE(world_now().panel_set);
  EXPECT_EQ(1, dynamic_world->current_level_number);
  EXPECT_EQ("Second", std::string(static_world->level_name));

  // The same player in a new body at one of the new level's starts, with
  // everything it carried.
  player = player_data_at(0);
  EXPECT_EQ(1, dynamic_world->player_count);
  EXPECT_EQ(4, player->items[_item_magnum_magazine]);
  EXPECT_EQ(1, player->items[_item_knife]);
  EXPECT_EQ(energy, player->suit_energy);
  EXPECT_NE(NONE, player->monster_index);
  const object_data* legs = get_object_data(player->object_index);
  const bool at_a_start = (legs->location.x == 600 && legs->location.y == 400) ||
                          (legs->location.x == 300 && legs->location.y == 700);
  EXPECT_TRUE(at_a_start) << legs->location.x << ", " << legs->location.y;

  // The last level's exit wins the game: the game flow is asked for the
  // epilogue.
  set_pending_game_state(_game_in_progress, true);
  clear_calls();
  EXPECT_EQ(_showing_epilogue, tick_until_state_request(heard, 60));
  EXPECT_TRUE(heard.calls_of(&world_services::set_change_level_destination).empty());
}

TEST_F(NewGames, ALevelChangeThatFailsSaysSo)
{
  level_records startless = exit_room("No start", 1);
  startless.objects.clear();
  choose_map(write_map({exit_room("First", 1), startless}));
  ASSERT_TRUE(start_single_game(0));

  const entry_point missing = entry_for(5);
  EXPECT_FALSE(change_level(&missing, false));
  EXPECT_EQ(errWadIndexOutOfRange, game_error_get());

  const entry_point without_start = entry_for(1);
  EXPECT_FALSE(change_level(&without_start, false));
  EXPECT_EQ(errUnknownWadVersion, game_error_get());

  // In a network game whose protocol does not start, the level entered is
  // left again.
  const entry_point first = entry_for(0);
  game_is_networked = true;
  heard.answer(&world_services::net_start_protocol, false);
  clear_calls();
  EXPECT_FALSE(change_level(&first, false));
  EXPECT_EQ(std::vector<int32>{0}, level_entries());
  EXPECT_TRUE(called_in_order({LEVEL_LEFT, &world_services::net_load_next_level, &world_services::net_start_protocol,
                               LEVEL_ENTERED, LEVEL_LEFT}));
}

// ---- Reverting ----

TEST_F(NewGames, RevertingAFreshGameStartsItOverFromItsFirstStart)
{
  choose_map(write_map({exit_room("First", 1), exit_room("Second", 256)}));
  const game_setup_data setup = setup_with_seed(11);
  const player_start_data start = start_for(2, 3, 4, "Reverted");
  const entry_point entry = entry_for(1);
  ASSERT_TRUE(new_game(1, false, &setup, &start, &entry));
  const uint64 at_start_tick = dynamic_world->tick_count;
  const uint16 seed_at_start = get_random_seed();
  player_data_at(0)->items[_item_knife] = 9;
  tick_players(5);
  next_global_random();

  // A film of the game is being recorded, with words waiting.
  filmfx::film_directory films;
  allocate_recording_queues();
  ASSERT_TRUE(filmfx::start_one_player_recording(1, 0));
  const action_flags waiting[3] = {1, 2, 3};
  record_and_queue_flags(0, waiting, 3);

  clear_calls();
  chase_cam_probe probe(CHASE_CAM_ON_AT_START);
  ASSERT_TRUE(revert_single_player_game());
  // The film starts over from its header: nothing played before the revert stays.
  EXPECT_TRUE(film_is_recording());
  EXPECT_EQ(0, get_recording_queue_size(0));
  EXPECT_EQ(seed_at_start, get_random_seed());
  EXPECT_EQ(at_start_tick, uint64(dynamic_world->tick_count));
  EXPECT_EQ(1, dynamic_world->current_level_number);
  EXPECT_EQ(2, player_data_at(0)->team);
  EXPECT_EQ(std::string("Reverted"), player_data_at(0)->name);
  EXPECT_NE(9, player_data_at(0)->items[_item_knife]);
  EXPECT_TRUE(called_in_order({LEVEL_LEFT, LEVEL_ENTERED, &world_services::update_hud}));
  EXPECT_TRUE(screen_fov_restored());
  EXPECT_TRUE(probe.placed_afresh()) << "the chase camera starts over at the player";
  EXPECT_EQ(std::vector<int32>{0}, level_entries());
  finish_film();
  EXPECT_EQ(352 + 6, films.film_size()) << "the header and the end pair alone";
  const std::vector<std::vector<int32>> hud = heard.numbers_of(&world_services::update_hud);
  ASSERT_FALSE(hud.empty());
  EXPECT_EQ(std::vector<int32>{-1}, hud.back());

  // Only a game of one player reverts.
  dynamic_world->player_count = 2;
  EXPECT_FALSE(revert_single_player_game());
}

} // namespace
