// Compiling level descriptions: lines and sides from shared edges, the
// stored forms of both level kinds, terminals, directory data, and the
// descriptions that are refused.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "devices.h"
#include "level_compiler.h"
#include "map_constructors.h"
#include "map_writer.h"
#include "physics_models.h"
#include "player.h"
#include "scenario_writer.h"
#include "wad_fixtures.h"
#include "world.h"
#include "world_fixtures.h"
#include "world_hash.h"

using namespace scenario;

namespace {

// The base of the rooms below: by default 0 to 1024 high, with wall texture (17, 3), which the
// side checks look for to see that a room's own texture reached its side.
room_plan plain_room(world_distance floor = 0, world_distance ceiling = WU)
{
  room_plan r;
  r.floor = floor;
  r.ceiling = ceiling;
  r.wall_texture = texture(17, 3);
  return r;
}

// Two rooms side by side, joined along x = 1024; the second one's floor and
// ceiling as given.
level two_rooms(world_distance floor = 0, world_distance ceiling = WU)
{
  level l;
  l.name = "Two Rooms";
  // This is the level's only light, index 0. The refusal table depends on that: floor light 4 and
  // a switch for light 1 both have to be out of range.
  l.light(steady_light(1.0));
  // The order fixes the indexes the tests use: room 0 is the left one, room 1 the right one whose
  // heights vary.
  l.rectangle(0, 0, WU, WU, plain_room());
  l.rectangle(WU, 0, 2 * WU, WU, plain_room(floor, ceiling));
  return l;
}

// Takes the first line with a counterclockwise owner, since an outer wall has a room on one side
// only. It returns NONE when no rooms touch, so a caller that indexes with the result needs a
// level with a shared edge.
int16 shared_line(const compiled_level& c)
{
  for (size_t i = 0; i < c.lines.size(); ++i) {
    if (c.lines[i].counterclockwise_polygon_owner != NONE)
      return int16(i);
  }
  return NONE;
}

// Packs the polygons into their stored bytes, so that two compiled levels can be compared in one
// step.
std::vector<uint8> packed_polygons(const compiled_level& c)
{
  std::vector<uint8> out(c.polygons.size() * SIZEOF_polygon_data);
  pack_polygon_data(out.data(), c.polygons.data(), c.polygons.size());
  return out;
}

// The result points into the given list, which has to outlive it; a temporary list will do only
// where the pointer is merely compared with null. A null result means the level has no such tag.
const level_tag* find_tag(const std::vector<level_tag>& tags, const char* code)
{
  for (const level_tag& t : tags) {
    if (t.code == tag_code(code))
      return &t;
  }
  return nullptr;
}

// Two separate squares would have 8 corners and 8 edges. Joined along one edge they share 2
// corners and 1 line, which leaves the 6 endpoints and 7 lines expected here.
TEST(LevelCompiler, RoomsSharingAnEdgeShareOneLineOwnedFromBothSides)
{
  const compiled_level c = compile_level(two_rooms(256));
  ASSERT_EQ(2u, c.polygons.size());
  ASSERT_EQ(6u, c.endpoints.size());
  ASSERT_EQ(7u, c.lines.size());
  const int16 shared = shared_line(c);
  ASSERT_NE(NONE, shared);
  const line_data& line = c.lines[size_t(shared)];
  // The first room walks the edge from endpoint 0 to endpoint 1.
  EXPECT_EQ(0, line.clockwise_polygon_owner);
  EXPECT_EQ(1, line.counterclockwise_polygon_owner);
  const world_point2d& from = c.endpoints[size_t(line.endpoint_indexes[0])].vertex;
  const world_point2d& to = c.endpoints[size_t(line.endpoint_indexes[1])].vertex;
  EXPECT_EQ(WU, from.x);
  EXPECT_EQ(WU, to.x);
  EXPECT_LT(from.y, to.y) << "the inside lies to the left of a room's walk";
  // Both bits are masked in, so a line marked solid as well as transparent fails too.
  EXPECT_EQ(TRANSPARENT_LINE_BIT, line.flags & (SOLID_LINE_BIT | TRANSPARENT_LINE_BIT));
  EXPECT_NE(0, line.flags & ELEVATION_LINE_BIT) << "the floors differ";
  // The larger of the two floors, 0 and 256.
  EXPECT_EQ(256, line.highest_adjacent_floor);
  for (size_t i = 0; i < c.lines.size(); ++i) {
    if (int16(i) != shared) {
      EXPECT_EQ(SOLID_LINE_BIT, c.lines[i].flags & (SOLID_LINE_BIT | TRANSPARENT_LINE_BIT)) << i;
    }
  }
  // The lower room sees the step up; the higher one sees nothing there.
  ASSERT_NE(NONE, line.clockwise_polygon_side_index);
  // Type 2 is what the table of the next test expects for a neighbour with a higher floor.
  EXPECT_EQ(2, c.sides[size_t(line.clockwise_polygon_side_index)].type);
  EXPECT_EQ(NONE, line.counterclockwise_polygon_side_index);
  // Derived data as the engine computes it.
  EXPECT_EQ(WU * WU, c.polygons[0].area);
  // Room 0 spans 0 to 1024 both ways, so its middle lies at (512, 512).
  EXPECT_EQ(WU / 2, c.polygons[0].center.x);
  EXPECT_EQ(WU / 2, c.polygons[0].center.y);
  // The shared edge runs from the room's second corner to its third, so the neighbour stands in
  // slot 1.
  EXPECT_EQ(1, c.polygons[0].adjacent_polygon_indexes[1]);
  EXPECT_EQ(WU, line.length);
}

// Compiles the pair once for each row, with only room 1 changed, and looks at the side room 0 gets
// on the shared line. Room 0 stays at 0 to 1024, so a neighbour of 0 to 512 leaves wall above the
// opening (type 1), one of 256 to 1024 leaves wall below it (type 2), and 256 to 512 leaves both
// (type 4).
TEST(LevelCompiler, SideTypesFollowWhatEachRoomSeesOfItsNeighbour)
{
  struct row {
    const char* what;
    world_distance floor, ceiling;
    bool door, lift;
    int16 side_type; // of the first room's side on the shared line; NONE: no side
  };
  const row rows[] = {
      {"same heights", 0, WU, false, false, NONE},
      {"lower ceiling", 0, WU / 2, false, false, 1},
      {"higher floor", 256, WU, false, false, 2},
      {"both", 256, WU / 2, false, false, 4},
      {"a door beside it", 0, WU, true, false, 1},
      {"a lift beside it", 0, WU, false, true, 2},
  };
  for (const row& r : rows) {
    level l = two_rooms(r.floor, r.ceiling);
    // The door and lift rows keep the heights 0 and 1024, which alone would give no side. The side
    // they expect therefore has to come from the platform and not from its resting heights.
    l.rooms[1].is_platform = r.door || r.lift;
    if (r.door)
      l.rooms[1].platform = door();
    if (r.lift)
      l.rooms[1].platform = lift();
    const compiled_level c = compile_level(l);
    const line_data& line = c.lines[size_t(shared_line(c))];
    if (r.side_type == NONE) {
      EXPECT_EQ(NONE, line.clockwise_polygon_side_index) << r.what;
    } else {
      ASSERT_NE(NONE, line.clockwise_polygon_side_index) << r.what;
      const side_data& side = c.sides[size_t(line.clockwise_polygon_side_index)];
      EXPECT_EQ(r.side_type, side.type) << r.what;
      EXPECT_EQ(texture(17, 3), side.primary_texture.texture) << r.what;
      EXPECT_EQ(0, side.polygon_index) << r.what;
      EXPECT_EQ(shared_line(c), side.line_index) << r.what;
    }
  }
}

// Reversing a corner list a, b, c, d gives d, c, b, a, which changes both the direction and the
// first corner. Equal bytes mean that the compiler settles both by itself.
TEST(LevelCompiler, EitherTurningOrderGivesTheSameRecords)
{
  level forward = two_rooms();
  level backward = two_rooms();
  for (room_plan& r : backward.rooms)
    r.points = std::vector<int16>(r.points.rbegin(), r.points.rend());
  EXPECT_EQ(packed_polygons(compile_level(forward)), packed_polygons(compile_level(backward)));
}

TEST(LevelCompiler, PlatformRoomsGetTheirDescriptionAndPolygonType)
{
  level l = two_rooms();
  l.rooms[1].is_platform = true;
  // Speed and delay differ from each other, so swapping them would show in the checks below.
  l.rooms[1].platform = door(40, 75);
  l.rooms[1].platform.tag = 3;
  const compiled_level c = compile_level(l);
  ASSERT_EQ(1u, c.platforms.size());
  const static_platform_data& p = c.platforms[0];
  EXPECT_EQ(1, p.polygon_index);
  EXPECT_EQ(40, p.speed);
  EXPECT_EQ(75, p.delay);
  EXPECT_EQ(3, p.tag);
  // No maximum height was given, and the record says so with NONE instead of a computed height.
  EXPECT_EQ(NONE, p.maximum_height);
  EXPECT_NE(0u, p.static_flags & _platform_is_door);
  EXPECT_NE(0u, p.static_flags & _platform_comes_from_ceiling);
  EXPECT_EQ(_polygon_is_platform, c.polygons[1].type);
  // Room 1 owns platform 0, so storing the room's number here by mistake would fail.
  EXPECT_EQ(0, c.polygons[1].permutation) << "the platform's index";
  // The opening changes while the platform moves, so the line beside it has to be marked as
  // variable although the heights are equal at the start.
  EXPECT_NE(0, c.lines[size_t(shared_line(c))].flags & VARIABLE_ELEVATION_LINE_BIT);
}

// Puts one panel on the left wall of room 0 and looks for it among the compiled sides. The wall is
// known by both ends lying at x = 0, which is true of no other line in this level.
TEST(LevelCompiler, PanelsMarkTheWallSideTheyStandOn)
{
  level l = two_rooms();
  panel_plan panel;
  panel.room = 0;
  panel.a = l.point_at(0, 0);
  panel.b = l.point_at(0, WU);
  panel.type = 4;
  panel.permutation = 0;
  panel.texture = texture(17, 1);
  l.panel(panel);
  const compiled_level c = compile_level(l);
  // The count matters: without it the checks inside the loop would pass when no side carries a
  // panel.
  int panels = 0;
  for (const side_data& side : c.sides) {
    if (!(side.flags & _side_is_control_panel))
      continue;
    ++panels;
    EXPECT_EQ(4, side.control_panel_type);
    EXPECT_EQ(0, side.control_panel_permutation);
    EXPECT_EQ(texture(17, 1), side.primary_texture.texture);
    EXPECT_EQ(0, side.polygon_index);
    const line_data& line = c.lines[size_t(side.line_index)];
    EXPECT_EQ(0, c.endpoints[size_t(line.endpoint_indexes[0])].vertex.x);
    EXPECT_EQ(0, c.endpoints[size_t(line.endpoint_indexes[1])].vertex.x);
  }
  EXPECT_EQ(1, panels);
}

// A panel given no frame of its own shows its definition's frame for the
// state it starts in, from the definition's collection.
TEST(LevelCompiler, PanelsWithoutAFrameShowTheirDefinitionsFrameForTheirState)
{
  // Type 4 shows frame 1 when off and 0 when on, while type 9 shows frame 0 when off. A fixed rule
  // for the two states would fail one of them, so the frame has to come from the definition.
  const struct {
    int16 type;
    uint16 flags;
    shape_ref texture;
  } cases[] = {
      {4, 0, texture(17, 1)},                      // light switch, off
      {4, _control_panel_status, texture(17, 0)},  // light switch, on
      {0, 0, texture(17, 3)},                      // oxygen recharger, idle
      {15, _control_panel_status, texture(18, 0)}, // tag switch of the second collection, on
      {9, 0, texture(17, 0)},                      // a tag switch whose frames run the other way
  };
  for (const auto& t : cases) {
    level l = two_rooms();
    panel_plan panel;
    panel.room = 0;
    panel.a = l.point_at(0, 0);
    panel.b = l.point_at(0, WU);
    // The panel's texture stays unset on purpose; setting it would bypass the choice under test.
    panel.type = t.type;
    panel.flags = t.flags;
    l.panel(panel);
    const compiled_level c = compile_level(l);
    int panels = 0;
    for (const side_data& side : c.sides) {
      if (!(side.flags & _side_is_control_panel))
        continue;
      ++panels;
      EXPECT_EQ(t.texture, side.primary_texture.texture) << "type " << t.type;
    }
    EXPECT_EQ(1, panels);
  }
}

// A level's own physics models go into 'PXpx' in their stored form.
TEST(LevelCompiler, OwnPhysicsModelsByTheBytes)
{
  level l = two_rooms();
  EXPECT_EQ(nullptr, find_tag(level_tags(compile_level(l)), "PXpx")) << "no models, no tag";
  // Value initialisation zeroes the fields, so what is not set below has to come out as zero
  // bytes.
  physics_constants model = physics_constants();
  // Four different bytes show the byte order, the negative value below shows the sign, and the
  // largest positive value marks the end of the record.
  model.maximum_forward_velocity = 0x01020304;
  model.gravitational_acceleration = -2;
  model.half_camera_separation = 0x7FFFFFFF;
  l.physics_models = {model, builtin_physics_models[1]};
  const std::vector<level_tag> tags = level_tags(compile_level(l));
  const level_tag* tag = find_tag(tags, "PXpx");
  ASSERT_NE(nullptr, tag);
  ASSERT_EQ(2 * SIZEOF_physics_constants, tag->data.size());
  // 26 big-endian words a model: the first at 0, gravity the seventh (24),
  // the camera separation the last (100).
  const std::vector<uint8> first(tag->data.begin(), tag->data.begin() + 4);
  EXPECT_EQ((std::vector<uint8>{1, 2, 3, 4}), first);
  const std::vector<uint8> gravity(tag->data.begin() + 24, tag->data.begin() + 28);
  EXPECT_EQ((std::vector<uint8>{0xFF, 0xFF, 0xFF, 0xFE}), gravity);
  const std::vector<uint8> separation(tag->data.begin() + 100, tag->data.begin() + 104);
  EXPECT_EQ((std::vector<uint8>{0x7F, 0xFF, 0xFF, 0xFF}), separation);
  // The five words between the first and the gravity were left at zero, so a value stored in the
  // wrong place shows up here.
  for (size_t i = 4; i < 24; ++i)
    EXPECT_EQ(0, tag->data[i]) << i;
  // The running model's maximum forward velocity, 8192.
  const std::vector<uint8> running(tag->data.begin() + 104, tag->data.begin() + 108);
  // 26 words of 4 bytes make 104, so the second model starts there with no gap. 8192 is 0x2000,
  // hence the bytes 0, 0, 0x20, 0.
  EXPECT_EQ((std::vector<uint8>{0, 0, 0x20, 0}), running);
}

// A file's automatic exits lead to its own levels or out of the game.
TEST(LevelCompiler, ExitsLeadToLevelsOfTheFileOrEndTheGame)
{
  // With two levels in the file, 0 and 1 exist and 2 is the first number past the end. The values
  // -1 and 255 must not pass for the end of the game either.
  const struct {
    int16 destination;
    bool accepted;
  } cases[] = {{0, true}, {1, true}, {END_OF_GAME, true}, {2, false}, {-1, false}, {255, false}};
  for (const auto& t : cases) {
    std::vector<level> levels = {two_rooms(), two_rooms()};
    levels[1].rooms[1].type = _polygon_is_automatic_exit;
    levels[1].rooms[1].permutation = t.destination;
    levels[1].rooms[1].name = "gate";
    // Both outcomes end in a check: a level that compiles has to be an accepted case, and a
    // refusal has to be one that was not. Levels and rooms count from 0 in the message, so the
    // second level is "level 1".
    try {
      EXPECT_EQ(2u, compile_levels(levels).size());
      EXPECT_TRUE(t.accepted) << t.destination << ": accepted";
    } catch (const scenario_error& e) {
      EXPECT_FALSE(t.accepted) << e.what();
      EXPECT_NE(std::string::npos, std::string(e.what()).find("level 1 (Two Rooms): the exit in room 1 (gate) leads to level " +
                                                               std::to_string(t.destination)))
          << e.what();
    }
  }
}

// Compiles one description twice with only its form changed, so the differences in the tags come
// from the form alone. The raised floor and the sound source give the compiler derived flags and
// an index list to leave out or to keep.
TEST(LevelCompiler, FreshTagsKeepOnlyWhatIsDrawnPreprocessedTagsKeepEverything)
{
  level l = two_rooms(256);
  l.sound_source(0, WU / 2, WU / 2, 1, 100);
  l.form = level_form::fresh;
  const compiled_level fresh = compile_level(l);
  const std::vector<level_tag> fresh_tags = level_tags(fresh);
  ASSERT_NE(nullptr, find_tag(fresh_tags, "PNTS"));
  EXPECT_EQ(nullptr, find_tag(fresh_tags, "EPNT"));
  EXPECT_EQ(nullptr, find_tag(fresh_tags, "iidx"));
  EXPECT_EQ(nullptr, find_tag(fresh_tags, "plat")) << "no platform, no tag";
  const level_tag* points = find_tag(fresh_tags, "PNTS");
  // A fresh point is two 16-bit coordinates, 4 bytes, so the second point begins at byte 4.
  ASSERT_EQ(6u * 4, points->data.size());
  // The second point is (1024, 0): bytes 04 00 00 00.
  EXPECT_EQ(0x04, points->data[4]);
  EXPECT_EQ(0x00, points->data[5]);
  const level_tag* lines = find_tag(fresh_tags, "LINS");
  ASSERT_NE(nullptr, lines);
  // Stored lines are 32 bytes long. Their flags are a big-endian word at byte 4, so the mask 0x1E
  // on that byte covers the bits 0x1E00 of the word.
  for (size_t i = 0; i < lines->data.size() / 32; ++i) {
    const uint8* line = &lines->data[32 * i];
    EXPECT_EQ(0, line[4] & 0x1E) << "derived flag bits are left to the loader";
    EXPECT_EQ(0, line[6] | line[7]) << "length";
  }

  l.form = level_form::preprocessed;
  const compiled_level full = compile_level(l);
  const std::vector<level_tag> full_tags = level_tags(full);
  EXPECT_EQ(nullptr, find_tag(full_tags, "PNTS"));
  const level_tag* endpoints = find_tag(full_tags, "EPNT");
  ASSERT_NE(nullptr, endpoints);
  // The preprocessed endpoint takes 16 bytes where the fresh point took 4.
  EXPECT_EQ(6u * 16, endpoints->data.size());
  const level_tag* indexes = find_tag(full_tags, "iidx");
  ASSERT_NE(nullptr, indexes);
  // An empty list would let the loop below pass without comparing anything.
  ASSERT_FALSE(full.map_indexes.empty());
  ASSERT_EQ(full.map_indexes.size() * 2, indexes->data.size());
  for (size_t i = 0; i < full.map_indexes.size(); ++i) {
    // The cast to uint16 keeps the high byte right for negative entries: -1 becomes 0xFFFF and
    // gives 0xFF twice.
    EXPECT_EQ(uint8(uint16(full.map_indexes[i]) >> 8), indexes->data[2 * i]);
    EXPECT_EQ(uint8(full.map_indexes[i] & 0xFF), indexes->data[2 * i + 1]);
  }
  // Each room's sound-source list names the source and ends with -1.
  const polygon_data& room0 = full.polygons[0];
  // The polygon holds a position in map_indexes, not a source number. It has to be valid before it
  // is used as an index in the next two checks.
  ASSERT_GE(room0.sound_source_indexes, 0);
  EXPECT_EQ(0, full.map_indexes[size_t(room0.sound_source_indexes)]);
  EXPECT_EQ(NONE, full.map_indexes[size_t(room0.sound_source_indexes) + 1]);
}

TEST(LevelCompiler, TerminalRecordsAndDirectoryDataByTheBytes)
{
  level l = two_rooms();
  l.entry_point_flags = ENTRY_SOLO | ENTRY_CARNAGE;
  terminal_plan t;
  t.lines_per_page = 22;
  terminal_group_plan g;
  g.type = TERMINAL_INFORMATION;
  g.permutation = 9;
  // The line break becomes 0x0D in the record and a zero byte closes the text. The stored length
  // of 4 leaves that zero out, though the total of 33 bytes (0x21) counts it.
  g.text = "AB\nC";
  t.groups = {g};
  terminal_face_plan f;
  f.index = 1;
  f.face = 2;
  f.color = 3;
  t.faces = {f};
  l.terminal(t);
  const compiled_level c = compile_level(l);
  const std::vector<uint8> expected = {
      0x00, 0x21,                               // 10 + 12 + 6 + 5 bytes
      0x00, 0x00,                               // flags: plain text
      0x00, 0x16,                               // lines per page
      0x00, 0x01, 0x00, 0x01,                   // one group, one font change
      0x00, 0x00, 0x00, 0x04, 0x00, 0x09,       // flags, information, permutation
      0x00, 0x00, 0x00, 0x04, 0x00, 0x02,       // text from 0, 4 bytes, two lines
      0x00, 0x01, 0x00, 0x02, 0x00, 0x03,       // font change
      'A',  'B',  0x0D, 'C',  0x00};
  EXPECT_EQ(expected, c.terminals);

  const std::vector<uint8> data = level_directory_data(c);
  // 8 bytes come before the name, which leaves 66 for it: the longest name of 65 bytes and its
  // closing zero.
  ASSERT_EQ(74u, data.size());
  // The entry point flags are the big-endian word in bytes 4 to 7, here 5 for the two flags
  // together.
  const std::vector<uint8> head = {0, 0, 0, 0, 0, 0, 0, 0x05, 'T', 'w', 'o', ' ', 'R', 'o', 'o', 'm', 's', 0};
  EXPECT_EQ(head, std::vector<uint8>(data.begin(), data.begin() + long(head.size())));
  // The name field has to be zero after the text, so leftover memory would fail here.
  for (size_t i = head.size(); i < data.size(); ++i)
    EXPECT_EQ(0, data[i]) << i;
}

// The compiler borrows the world's map arrays: a program that runs a world
// while it writes levels keeps its world, its players and their count.
TEST(LevelCompiler, TheWorldOfTheProgramIsGivenBackAsItWas)
{
  world_map_builder builder;
  builder.add_corridor(5, 0, 0, WU, WU);
  builder.install();
  map_objects.assign_zeroed(3);
  // Three objects, tick 77 and five polygons differ from what a two-room level has, so a world
  // that was not restored cannot pass by chance.
  dynamic_world->map_object_count = 3;
  dynamic_world->tick_count = 77;
  initialize_players();
  dynamic_world->player_count = 1;
  // Taken after the set-up is complete and right before compiling, so a difference can only stem
  // from the compiler.
  const std::vector<world_hash_part> before = world_state_hash_parts();

  compile_level(two_rooms());
  EXPECT_EQ("", differing_world_hash_parts(before, world_state_hash_parts()));
  EXPECT_EQ(1, dynamic_world->player_count);
  EXPECT_EQ(5, dynamic_world->polygon_count);
  initialize_players();
}

// Each row spoils a sound level in one way and names a piece of the message it expects. Looking
// for that piece makes sure that the level is refused for this reason and not for another one.
TEST(LevelCompiler, UnsoundDescriptionsAreRefusedWithTheirReason)
{
  struct row {
    const char* what;
    std::function<void(level&)> change;
  };
  const row rows[] = {
      {"has 2 corners", [](level& l) { l.rooms[0].points.resize(2); }},
      {"has 9 corners",
       [](level& l) {
         // Nine zigzag corners, x from 5000 to 5800 and y in turn 0 and 100, clear of both rooms.
         // The shape is not convex either, so the message shows that the number of corners is
         // reported.
         l.rooms[0].points.clear();
         for (int i = 0; i < 9; ++i)
           l.rooms[0].points.push_back(l.point(world_distance(5000 + i * 100), world_distance((i % 2) * 100)));
       }},
      {"twice", [](level& l) { l.rooms[0].points[2] = l.rooms[0].points[0]; }},
      {"not convex", [](level& l) { l.rooms[1].points.insert(l.rooms[1].points.begin() + 2, l.point(WU + WU / 2, WU / 2)); }},
      {"lies inside its edge", [](level& l) { l.point(WU / 2, 0); }},
      {"overlap",
       [](level& l) {
         // Room 0 once more on the same corners, so the two cover the same area.
         room_plan copy = l.rooms[0];
         l.room(copy);
       }},
      {"floor at or above its ceiling", [](level& l) { l.rooms[1].floor = l.rooms[1].ceiling; }},
      {"floor light", [](level& l) { l.rooms[0].floor_light = 4; }},
      {"liquid", [](level& l) { l.rooms[0].liquid = 0; }},
      {"does not stand in", [](level& l) { l.item(0, WU + 10, 10, 1); }},
      {"object 0 is of unknown kind", [](level& l) { l.object(6, 0, 0, 10, 10); }},
      {"object 0 is a monster of no type 0", [](level& l) { l.monster(0, 10, 10, 0); }},
      {"object 0 is a monster of no type 47", [](level& l) { l.monster(0, 10, 10, 47); }},
      {"longer than 63 bytes", [](level& l) { l.annotation(0, 0, 0, std::string(64, 'x')); }},
      {"longer than 65 bytes", [](level& l) { l.name = std::string(66, 'n'); }},
      {"period below one tick", [](level& l) { l.lights[0].primary_active.period = 0; }},
      {"unknown type 5",
       [](level& l) {
         liquid_plan m;
         m.type = 5;
         l.liquid(m);
       }},
      {"platform type 9 does not exist",
       [](level& l) {
         // Apart from its type the platform is a complete door, which leaves the type as the only
         // thing to refuse.
         l.rooms[1].is_platform = true;
         l.rooms[1].platform = door();
         l.rooms[1].platform.type = 9;
       }},
      {"panels go on walls",
       [](level& l) {
         // The corners are those of the shared edge, which is an opening between two rooms and no
         // wall.
         panel_plan p;
         p.room = 0;
         p.a = l.point_at(WU, 0);
         p.b = l.point_at(WU, WU);
         l.panel(p);
       }},
      {"control panel type 54 does not exist",
       [](level& l) { l.panel(0, 0, 0, 0, WU, NUMBER_OF_CONTROL_PANEL_DEFINITIONS); }},
      {"its light 1 does not exist", [](level& l) { l.panel(0, 0, 0, 0, WU, 4, 1); }},
      {"is no platform", [](level& l) { l.panel(0, 0, 0, 0, WU, 5, 1); }},
      {"its platform room 2 does not exist", [](level& l) { l.panel(0, 0, 0, 0, WU, 5, 2); }},
      {"its terminal 0 does not exist", [](level& l) { l.panel(0, 0, 0, 0, WU, 8, 0); }},
      {"3 physics models; the table holds 2",
       [](level& l) { l.physics_models.assign(3, builtin_physics_models[0]); }},
      {"has no rooms", [](level& l) { l.rooms.clear(); }},
      {"three rooms meet",
       [](level& l) {
         // A sliver sharing the shared edge walked the second room's way.
         room_plan sliver = plain_room();
         // The shared line already has an owner on both sides, and this order of corners claims
         // room 1's side again. The triangle also lies partly over room 1 (at y = 0 it reaches x =
         // 1091), yet the row expects the doubled edge to be named.
         sliver.points = {l.point_at(WU, WU), l.point_at(WU, 0), l.point(WU + 100, -500)};
         l.room(sliver);
       }},
  };
  for (const row& r : rows) {
    // A fresh level for each row keeps one change from reaching the next.
    level l = two_rooms();
    r.change(l);
    try {
      compile_level(l);
      ADD_FAILURE() << r.what << ": accepted";
    } catch (const scenario_error& e) {
      EXPECT_NE(std::string::npos, std::string(e.what()).find(r.what)) << e.what();
    }
  }
}

// Goes through three refusals, a missing directory, wad version 0 and an empty list of levels,
// before it tries a write that has to succeed over an existing file.
TEST(MapWriter, RefusesWhatItCannotWriteAndLeavesNoPartialFile)
{
  wadfx::scratch_dir scratch;
  std::vector<compiled_level> levels = {compile_level(two_rooms())};
  std::string error;
  EXPECT_FALSE(write_map_file(scratch.file("missing/Map"), levels, map_file_options(), error));
  EXPECT_NE(std::string::npos, error.find("missing/Map"));
  EXPECT_TRUE(wadfx::file_names(scratch.path()).empty()) << "nothing left behind";

  map_file_options version0;
  version0.wad_version = 0;
  EXPECT_FALSE(write_map_file(scratch.file("Map"), levels, version0, error));
  EXPECT_FALSE(write_map_file(scratch.file("Map"), {}, map_file_options(), error));
  EXPECT_TRUE(wadfx::read_file(scratch.file("Map")).empty());

  // A good write replaces an old file whole.
  wadfx::write_file(scratch.file("Map"), wadfx::byte_vector(5000, 0xEE));
  ASSERT_TRUE(write_map_file(scratch.file("Map"), levels, map_file_options(), error)) << error;
  const wadfx::byte_vector written = wadfx::read_file(scratch.file("Map"));
  ASSERT_GT(written.size(), 128u);
  // Written over the start of the old 5000 bytes, the file would still be that long. The shorter
  // length shows that nothing of the old one is left at its end.
  EXPECT_LT(written.size(), 5000u);
  EXPECT_EQ(0x00, written[0]);
  // The file begins with its version as a big-endian word, here 4.
  EXPECT_EQ(0x04, written[1]);
  EXPECT_EQ(wadfx::file_names(scratch.path()), std::vector<std::string>{"Map"}) << "no temporary left";
}

} // namespace
