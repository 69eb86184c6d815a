// The overhead map: what its walk hands the drawing hooks at each scale and
// automap mode, the checkpoint drawing, the marks of things, its hooks on a
// surface, and the "overhead_map" element.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <string>
#include <vector>

#include "OverheadMapRenderer.h"
#include "XML_ElementParser.h"
#include "map.h"
#include "media.h"
#include "objects.h"
#include "platforms.h"
#include "render.h"
#include "world_fixtures.h"
#include "zml_fixtures.h"

namespace {

// One paint_line call as the walk made it. The line is an index into the world's line records, so
// a test can look up its owners or compare it with elevation, level_line and far_wall.
struct painted_line {
  int16 line;
  rgb_color color;
  int16 width;
};

// One paint_thing call. The point is in screen pixels, not world units, since the tests compare it
// with positions worked out from the drawing area's half width.
struct painted_thing {
  world_point2d at;
  rgb_color color;
  int16 shape;
  int16 radius;
};

// Keeps what the walk asks the hooks to draw.
class RecordingMap : public OverheadMapClass {
public:
  // Polygon indexes in drawing order, found again from the endpoints. polygon_colors gains one
  // entry for each call, so its entry n belongs to polygon n here as long as each call matches
  // exactly one polygon.
  std::vector<int16> polygons;
  std::vector<rgb_color> polygon_colors;
  std::vector<painted_line> lines;
  std::vector<painted_thing> things;
  // Annotations, their points and the centred marks are filled together by one hook, so the same
  // index in the three vectors speaks of the same text.
  std::vector<std::string> annotations;
  std::vector<world_point2d> annotation_points;
  std::vector<bool> annotation_centred;
  int passes_opened = 0, passes_closed = 0;

  // Forgets the previous drawing, then runs the walk once. Tests call this rather than render, so
  // that one recorder can serve several scales and modes without old entries mixing with new ones.
  void draw(const overhead_map_data& request)
  {
    // The walk leaves marks in these flags, which a test reads after the drawing. Without the
    // reset, a polygon marked by an earlier, wider drawing would still look visible. Passing the
    // present size keeps the entries that SetUp made.
    render_flags.assign(render_flags.size(), 0);
    polygons.clear();
    polygon_colors.clear();
    lines.clear();
    things.clear();
    annotations.clear();
    annotation_points.clear();
    annotation_centred.clear();
    passes_opened = passes_closed = 0;
    // render asserts that ConfigPtr is set. It points at the live configuration, not at a copy, so
    // a setting changed between two drawings counts in the second.
    ConfigPtr = &overhead_map_configuration();
    render(&request);
  }
  // Tells the kinds of lines apart by colour, because the hook is not given the kind. The result's
  // length is the number of lines in that colour, so comparing whole vectors checks count and
  // widths at once.
  std::vector<int16> widths_of(const rgb_color& color) const
  {
    std::vector<int16> widths;
    for (const painted_line& l : lines)
      if (l.color.red == color.red && l.color.green == color.green && l.color.blue == color.blue)
        widths.push_back(l.width);
    return widths;
  }

protected:
  void open_map_pass() override { ++passes_opened; }
  void close_map_pass() override { ++passes_closed; }
  // The hook gets endpoints but no polygon index, so the index is recovered by comparing the
  // endpoint list with that of each polygon in the world. If none matched, the colour would still
  // be recorded and the two vectors would differ in length.
  void paint_polygon(int16 count, const int16* endpoints, const rgb_color& color) override
  {
    // The polygon is known by its first endpoint's owner: look it up.
    for (int16 p = 0; p < dynamic_world->polygon_count; ++p)
      if (std::equal(endpoints, endpoints + count, polygon_data_at(p)->endpoint_indexes))
        polygons.push_back(p);
    // Stands outside the search, so it runs once for each call whatever the search finds.
    polygon_colors.push_back(color);
  }
  void paint_line(int16 line, const rgb_color& color, int16 width) override { lines.push_back({line, color, width}); }
  void paint_thing(const world_point2d& at, const rgb_color& color, int16 shape, int16 radius) override
  {
    things.push_back({at, color, shape, radius});
  }
  // The colour and the font are ignored. The text is kept as a std::string, so the record does not
  // depend on how long the caller's characters live.
  void paint_annotation(const world_point2d& at, const rgb_color&, const char* text, FontDescriptor&,
                        bool centred) override
  {
    annotations.push_back(text);
    annotation_points.push_back(at);
    annotation_centred.push_back(centred);
  }
};

bool same(const rgb_color& a, const rgb_color& b) { return a.red == b.red && a.green == b.green && a.blue == b.blue; }

// Builds a small world in the global records for each test and puts the configuration and automap
// mode back afterwards. The rooms get indexes 0, 1 and 2 in the order they are added, and the
// tests rely on those numbers.
class OverheadMap : public testing::Test {
protected:
  void SetUp() override
  {
    // Taken before anything else, since the tests change the live configuration in place and
    // TearDown copies this value back.
    saved_configuration = overhead_map_configuration();
    saved_mode = overhead_map_automap_mode();
    allocate_world_records();
    // Three rooms along +x; the middle and far ones 128 higher.
    world_map_builder map;
    map.add_rectangle(0, 0, 1024, 1024);
    map.add_rectangle(1024, 0, 2048, 1024, 128);
    map.add_rectangle(2048, 0, 3072, 1024, 128);
    map.install();
    // Looked up after install by the two endpoints, so the tests need not know in which order the
    // builder numbers its lines.
    elevation = map.line_between(point2d(1024, 0), point2d(1024, 1024));
    level_line = map.line_between(point2d(2048, 0), point2d(2048, 1024));
    far_wall = map.line_between(point2d(3072, 0), point2d(3072, 1024));
    // One bit for each line or polygon, rounded up to whole bytes. The three rooms share two edges
    // and so have 10 lines, which take (10 + 7) / 8 = 2 bytes; three polygons take one. Zeroed
    // bits mean nothing has been seen yet.
    automap_lines.assign_zeroed((size_t(dynamic_world->line_count) + 7) / 8);
    automap_polygons.assign_zeroed((size_t(dynamic_world->polygon_count) + 7) / 8);
    render_flags.assign(64, 0);
    // Empty lists keep marks and labels of an earlier test out of the drawing; a test that needs
    // some makes its own.
    map_annotations.assign_zeroed(0);
    map_objects.assign_zeroed(0);
    medias.release();
    strcpy(static_world->level_name, "Foundry");
  }
  // The configuration, mode and world are globals that outlive the test. The game's options are
  // cleared as well because drawing can itself turn bits on in them.
  void TearDown() override
  {
    overhead_map_configuration() = saved_configuration;
    overhead_map_automap_mode() = saved_mode;
    medias.release();
    map_objects.assign_zeroed(0);
    map_annotations.assign_zeroed(0);
    dynamic_world->game_information.game_options = 0;
  }

  // A request for the ordinary game map, by default centred on the middle room. At scale 4 a pixel
  // is 16 world units, so 320 pixels span 5120 units, from -1024 to 4096, and the rooms from 0 to
  // 3072 fit. Larger areas per pixel at the lower scales keep them in view too.
  static overhead_map_data game_map(int16 scale, world_point2d origin = point2d(1536, 512), int16 width = 320,
                                    int16 height = 160)
  {
    // The fields not set below stay zero.
    overhead_map_data r = {};
    r.mode = _rendering_game_map;
    r.scale = scale;
    r.origin = origin;
    // No starting polygon; the checkpoint tests fill this in, because their flood begins there.
    r.origin_polygon_index = NONE;
    r.half_width = int16(width / 2);
    r.half_height = int16(height / 2);
    r.width = width;
    r.height = height;
    return r;
  }
  // Sets the mode and then applies it, which fills in the automap before the drawing reads it.
  static void see_everything()
  {
    overhead_map_automap_mode() = _automap_set_all;
    apply_automap_mode();
  }

  // Also the yardstick for the element tests, which compare the live configuration with it after
  // refused input.
  OvhdMap_CfgDataStruct saved_configuration;
  int16 saved_mode = 0;
  // NONE until SetUp has looked the lines up.
  int16 elevation = NONE, level_line = NONE, far_wall = NONE;
  RecordingMap drawn;
};

TEST_F(OverheadMap, EverySeenPolygonAndLineIsDrawnAtEachScale)
{
  // With everything seen and in view, what is missing from the drawing can only be missing by the
  // rules for lines.
  see_everything();
  const OvhdMap_CfgDataStruct& c = overhead_map_configuration();
  // Indexed by scale - 1: the wall is 1 pixel wide at scale 1 and 4 at scale 4.
  const int16 wall_widths[4] = {1, 2, 2, 4};
  const int16 elevation_widths[4] = {1, 1, 1, 2};
  for (int16 scale = 1; scale <= 4; ++scale) {
    SCOPED_TRACE(scale);
    drawn.draw(game_map(scale));
    EXPECT_EQ((std::vector<int16>{0, 1, 2}), drawn.polygons);
    for (const rgb_color& color : drawn.polygon_colors)
      EXPECT_TRUE(same(c.polygon_colors[_polygon_color], color));
    // Eight outer walls; the step between the first rooms, not the level
    // join between the other two.
    EXPECT_EQ(std::vector<int16>(8, wall_widths[scale - 1]), drawn.widths_of(c.line_definitions[_solid_line].color));
    // One entry is expected: of the two inner joins, only the one at x = 1024 has floors of
    // different height, 0 and 128.
    const std::vector<int16> steps = drawn.widths_of(c.line_definitions[_elevation_line].color);
    EXPECT_EQ(std::vector<int16>(1, elevation_widths[scale - 1]), steps);
    for (const painted_line& l : drawn.lines)
      EXPECT_NE(level_line, l.line);
    // The endpoints' screen points: the origin at the centre, 2^(8-scale)
    // world units to a pixel.
    const endpoint_data* corner = endpoint_data_at(0);
    // The shift is 7 at scale 1 and 4 at scale 4. A vertex at x = 0 thus lands at 160 - 1536 / 128
    // = 148 at scale 1 and at 160 - 1536 / 16 = 64 at scale 4.
    EXPECT_EQ(160 + ((corner->vertex.x - 1536) >> (8 - scale)), corner->transformed.x);
    EXPECT_EQ(80 + ((corner->vertex.y - 512) >> (8 - scale)), corner->transformed.y);
    EXPECT_EQ(1, drawn.passes_opened);
    EXPECT_EQ(1, drawn.passes_closed);
  }
}

TEST_F(OverheadMap, OnlyWhatTheDrawingAreaHoldsIsDrawn)
{
  see_everything();
  // At scale 4 around (512, 512) in 100 pixels: the far room lies beyond.
  drawn.draw(game_map(4, point2d(512, 512), 100, 160));
  // A pixel is 16 units at this scale, so 50 pixels to either side reach from x = -288 to 1312.
  // The middle room starts at 1024 and is partly in view; the far one starts at 2048.
  EXPECT_EQ((std::vector<int16>{0, 1}), drawn.polygons);
  // The walk sets bit 0x8000 in the entry of a polygon it finds in view. draw cleared the flags
  // first, so the bits read here come from this drawing.
  EXPECT_TRUE(render_flags[0] & 0x8000);
  EXPECT_FALSE(render_flags[2] & 0x8000);
  for (const painted_line& l : drawn.lines) {
    // A line owned by room 2 with nothing on its other side is an outer wall of that room. The
    // join with room 1 has two owners and does not count here.
    const line_data* line = line_data_at(l.line);
    EXPECT_FALSE(line->clockwise_polygon_owner == 2 && line->counterclockwise_polygon_owner == NONE) << l.line;
  }
}

TEST_F(OverheadMap, TheAutomapDecidesWhatIsShown)
{
  // Nothing seen yet: only the level's name.
  drawn.draw(game_map(2));
  EXPECT_TRUE(drawn.polygons.empty());
  EXPECT_TRUE(drawn.lines.empty());
  EXPECT_EQ(std::vector<std::string>{"Foundry"}, drawn.annotations);

  // The first room and its lines seen.
  automap_polygons[0] = 1;
  for (int v = 0; v < 4; ++v) {
    const int16 line = polygon_data_at(0)->line_indexes[v];
    automap_lines[size_t(line) / 8] = uint8(automap_lines[size_t(line) / 8] | (1 << (line % 8)));
  }
  drawn.draw(game_map(2));
  EXPECT_EQ(std::vector<int16>{0}, drawn.polygons);
  // The step at x = 1024 belongs to room 0 as well, so it shows although room 1 behind it has not
  // been seen.
  EXPECT_EQ(4u, drawn.lines.size()) << "three walls and the step";

  // Mode 1 forgets everything every frame, mode 2 knows everything.
  overhead_map_automap_mode() = _automap_clear_all;
  // Clears the bits set by hand above, which is why the next drawing is empty.
  apply_automap_mode();
  drawn.draw(game_map(2));
  EXPECT_TRUE(drawn.polygons.empty());
  EXPECT_TRUE(drawn.lines.empty());
  see_everything();
  drawn.draw(game_map(2));
  EXPECT_EQ(3u, drawn.polygons.size());
  overhead_map_automap_mode() = _automap_normal;
  automap_polygons[0] = 0x05;
  // 0x05 stands for rooms 0 and 2, a pattern that neither clearing nor filling the automap would
  // leave behind.
  apply_automap_mode();
  EXPECT_EQ(0x05, automap_polygons[0]) << "the normal mode leaves the bits alone";
}

TEST_F(OverheadMap, PolygonColoursFollowKindAndLiquid)
{
  see_everything();
  const OvhdMap_CfgDataStruct& c = overhead_map_configuration();
  polygon_data_at(0)->type = _polygon_is_minor_ouch;
  polygon_data_at(1)->type = _polygon_is_major_ouch;
  medias.assign_zeroed(2);
  // The slot bit marks the liquid as present.
  medias[0].flags = SLOT_IS_USED_BIT;
  medias[0].type = 1;        // lava
  medias[0].height = 64;     // under the middle room's floor of 128
  medias[1].flags = SLOT_IS_USED_BIT;
  medias[1].type = 2;        // goo
  medias[1].height = 128;    // level with the far room's floor
  // The comparison with the floor includes equality: lava at 64 lies under the floor of 128 and
  // leaves room 1 its own colour, while goo at exactly 128 colours room 2.
  polygon_data_at(1)->media_index = 0;
  polygon_data_at(2)->media_index = 1;
  drawn.draw(game_map(2));
  // An assertion, since the entries below are read by index.
  ASSERT_EQ(3u, drawn.polygon_colors.size());
  EXPECT_TRUE(same(c.polygon_colors[_polygon_minor_ouch_color], drawn.polygon_colors[0]));
  EXPECT_TRUE(same(c.polygon_colors[_polygon_major_ouch_color], drawn.polygon_colors[1])) << "liquid below the floor";
  EXPECT_TRUE(same(c.polygon_colors[_polygon_liquid_2_color], drawn.polygon_colors[2]));

  // A polygon hidden from the map, and one of landscape above and below.
  polygon_data_at(0)->flags |= 0x4000;
  polygon_data_at(2)->floor_transfer_mode = polygon_data_at(2)->ceiling_transfer_mode = 9;
  drawn.draw(game_map(2));
  // Room 0 drops out by its flag and room 2 by having landscape on both floor and ceiling, which
  // leaves the middle room.
  EXPECT_EQ(std::vector<int16>{1}, drawn.polygons);
}

TEST_F(OverheadMap, LandscapeLinesAreStepsUnlessTheyBorderAnOpenSky)
{
  see_everything();
  const OvhdMap_CfgDataStruct& c = overhead_map_configuration();
  const int16 wall = polygon_data_at(0)->line_indexes[0];
  // The test needs a real wall here; were this edge the open step to room 1, the first half would
  // check the wrong rule.
  ASSERT_TRUE(line_data_at(wall)->flags & SOLID_LINE_BIT);
  line_data_at(wall)->flags |= LANDSCAPE_LINE_BIT;
  drawn.draw(game_map(2));
  // Guards the colour check inside the loop, which would pass unnoticed if the wall were not drawn
  // at all.
  bool found = false;
  for (const painted_line& l : drawn.lines)
    if (l.line == wall) {
      found = true;
      EXPECT_TRUE(same(c.line_definitions[_elevation_line].color, l.color));
    }
  EXPECT_TRUE(found);
  polygon_data_at(0)->floor_transfer_mode = 9;
  // The wall keeps its landscape bit; only the floor of the room beside it has changed, and that
  // is enough to drop the line.
  drawn.draw(game_map(2));
  for (const painted_line& l : drawn.lines)
    EXPECT_NE(wall, l.line);
  // A passable step with the landscape bit is not drawn either.
  line_data_at(elevation)->flags |= LANDSCAPE_LINE_BIT;
  // Room 0 still has the landscape floor given above, and the step borders that room.
  drawn.draw(game_map(2));
  for (const painted_line& l : drawn.lines)
    EXPECT_NE(elevation, l.line);
}

TEST_F(OverheadMap, AnnotationsShowFromScaleTwo)
{
  see_everything();
  map_annotations.assign_zeroed(2);
  map_annotations[0].type = 0;
  map_annotations[0].location = point2d(512, 512);
  map_annotations[0].polygon_index = 0;
  strcpy(map_annotations[0].text, "Lamps");
  // A copy that differs only in its type, so its absence from the drawing can have no other cause.
  map_annotations[1] = map_annotations[0];
  map_annotations[1].type = 1; // not a plain label
  // The count is kept apart from the array and has to be set with it.
  dynamic_world->annotation_count = 2;
  drawn.draw(game_map(1));
  EXPECT_EQ(std::vector<std::string>{"Foundry"}, drawn.annotations) << "never at scale 1";
  drawn.draw(game_map(3));
  ASSERT_EQ((std::vector<std::string>{"Lamps", "Foundry"}), drawn.annotations);
  // At scale 3 the shift is 5, so the label lies at 160 - 1024 / 32 = 128.
  EXPECT_EQ(160 + ((512 - 1536) >> 5), drawn.annotation_points[0].x);
  EXPECT_FALSE(drawn.annotation_centred[0]);
  // The name centred at the title offset.
  EXPECT_EQ(160, drawn.annotation_points[1].x);
  // The name's place is given in pixels of the drawing area and does not move with the map's
  // origin.
  EXPECT_EQ(25, drawn.annotation_points[1].y);
  EXPECT_TRUE(drawn.annotation_centred[1]);
  // TearDown empties the annotations but does not touch this count, so the test puts it back
  // itself.
  dynamic_world->annotation_count = 0;
}

TEST_F(OverheadMap, ItemsProjectilesAndCorpsesShowByTheGamesOptionsAndBlink)
{
  const OvhdMap_CfgDataStruct& c = overhead_map_configuration();
  const int16 item = new_object_in_polygon(point3d(512, 512, 0), 0, 0, 0);
  SET_OBJECT_OWNER(get_object_data(item), _object_is_item);
  const int16 projectile = new_object_in_polygon(point3d(1536, 512, 0), 1, 0, 0);
  SET_OBJECT_OWNER(get_object_data(projectile), _object_is_projectile);
  // The shape carries its collection above the low 8 bits, here collection 3. A corpse is coloured
  // by its collection through the table of dead monsters.
  const int16 corpse = new_object_in_polygon(point3d(2560, 512, 0), 2, shape_ref(3 << 8), 0);
  SET_OBJECT_OWNER(get_object_data(corpse), _object_is_garbage);
  const int16 invisible = new_object_in_polygon(point3d(600, 600, 0), 0, 0, 0);
  SET_OBJECT_OWNER(get_object_data(invisible), _object_is_item);
  // Bit 0x20 hides the object. It is otherwise an item like the first, so a fourth mark below
  // would mean that the bit was ignored.
  get_object_data(invisible)->flags |= 0x20;

  // A tick on which every one of them is in its shown half of the blink.
  auto shown_tick = [&]() {
    // An object is shown while bit 3 of tick plus its index is set, which gives eight ticks on and
    // eight off, shifted by the index. With item 0 and corpse 2, for example, tick 8 is the first
    // to suit both: 8 and 10 both have the bit.
    for (int32 tick = 0; tick < 16; ++tick)
      if (((tick + item) & 8) && ((tick + corpse) & 8))
        return tick;
    // Reached only if no tick suits both; the assertion after the call then stops the test.
    return int32(-1);
  };
  dynamic_world->tick_count = shown_tick();
  ASSERT_GE(dynamic_world->tick_count, 0);
  drawn.draw(game_map(2));
  EXPECT_TRUE(drawn.things.empty()) << "hostile corpses, items and projectiles need the game's options";

  // The three bits admit the three kinds of thing. Those of items and projectiles are 0x2000 and
  // 0x8000, as the test of the show settings bears out.
  dynamic_world->game_information.game_options = int16(0x2000 | 0x4000 | 0x8000);
  drawn.draw(game_map(2));
  ASSERT_EQ(3u, drawn.things.size());
  EXPECT_TRUE(same(c.thing_definitions[_item_thing].color, drawn.things[0].color));
  // Radii are indexed by scale - 1, so scale 2 reads entry 1.
  EXPECT_EQ(c.thing_definitions[_item_thing].radius[1], drawn.things[0].radius);
  EXPECT_TRUE(same(c.thing_definitions[_projectile_thing].color, drawn.things[1].color));
  EXPECT_TRUE(same(c.thing_definitions[_monster_thing].color, drawn.things[2].color)) << "collection 3";
  // At scale 2 the shift is 6, so the item lies at 160 - 1024 / 64 = 144.
  EXPECT_EQ(160 + ((512 - 1536) >> 6), drawn.things[0].at.x);

  // Eight ticks later the item and corpse are dark; the projectile stays.
  dynamic_world->tick_count += 8;
  drawn.draw(game_map(2));
  // Adding 8 flips bit 3 of each sum, so both blinking marks go out together whatever their
  // indexes are.
  ASSERT_EQ(1u, drawn.things.size());
  EXPECT_TRUE(same(c.thing_definitions[_projectile_thing].color, drawn.things[0].color));

  // A projectile without a shape is not marked.
  get_object_data(projectile)->shape = 0xFFFF;
  drawn.draw(game_map(2));
  EXPECT_TRUE(drawn.things.empty());
}

TEST_F(OverheadMap, TheShowSettingsTurnTheGamesOptionsOnForGood)
{
  overhead_map_configuration().show_items = true;
  overhead_map_configuration().show_projectiles = true;
  drawn.draw(game_map(2));
  // The options are compared as unsigned, since bit 0x8000 would otherwise make a 16-bit value
  // negative.
  EXPECT_EQ(0x2000 | 0x8000, uint16(dynamic_world->game_information.game_options));
  overhead_map_configuration().show_items = false;
  overhead_map_configuration().show_projectiles = false;
  drawn.draw(game_map(2));
  // Drawing only adds bits and does not take them away when a setting goes off. That is also why
  // TearDown has to clear the options.
  EXPECT_EQ(0x2000 | 0x8000, uint16(dynamic_world->game_information.game_options));
}

TEST_F(OverheadMap, ACheckpointShowsTheAreaAroundTheGoalAndLeavesTheAutomap)
{
  automap_polygons[0] = 0x04; // only the far room explored
  // A copy, because the checkpoint drawing works in the same automap and is expected to put it
  // back.
  const std::vector<uint8> lines_before(automap_lines.begin(), automap_lines.end());
  // A secret platform cuts the far room off.
  platforms.assign_zeroed(1);
  // Both bits are set to make the platform secret and a door, which is what stops the flood at its
  // polygon.
  platforms[0].static_flags = 0x2000000 | 0x4000000; // a secret door
  polygon_data_at(2)->type = _polygon_is_platform;
  // For a platform polygon the permutation is the index of its platform, here the only one.
  polygon_data_at(2)->permutation = 0;
  dynamic_world->platform_count = 1;
  map_objects.assign_zeroed(2);
  map_objects[0].type = _saved_goal;
  map_objects[0].location = point3d(512, 512, 0);
  // The second goal differs only in its place, 88 units off the request's origin, so position
  // alone must choose between them.
  map_objects[1] = map_objects[0];
  map_objects[1].location = point3d(600, 512, 0);
  dynamic_world->map_object_count = 2;

  overhead_map_data request = game_map(1, point2d(512, 512));
  request.mode = _rendering_checkpoint_map;
  request.origin_polygon_index = 0;
  drawn.draw(request);
  // The explored room is missing and two unexplored ones appear, so the flood replaces the automap
  // for this drawing.
  EXPECT_EQ((std::vector<int16>{0, 1}), drawn.polygons) << "flooded from the goal's room";
  EXPECT_TRUE(drawn.annotations.empty()) << "no name on a checkpoint";
  ASSERT_EQ(1u, drawn.things.size()) << "only the goal at the origin";
  EXPECT_EQ(_circle_thing, drawn.things[0].shape);
  // The goal's radius is fixed here by number and is not compared with the configuration.
  EXPECT_EQ(8, drawn.things[0].radius);
  EXPECT_EQ(0x04, automap_polygons[0]);
  EXPECT_EQ(lines_before, std::vector<uint8>(automap_lines.begin(), automap_lines.end()));
  // TearDown does not deal with platforms, so the test removes its own and sets their count back.
  platforms.release();
  dynamic_world->platform_count = 0;
}

// The flood enters each room once: rooms reached only after all their
// neighbours (the ends of the row, seen from the middle) and a goal's room
// with no way out still show, walls and all.
TEST_F(OverheadMap, ACheckpointShowsEveryRoomItsFloodReaches)
{
  const struct {
    const char* what;
    int16 origin;
    std::vector<int16> rooms;
  } cases[] = {
      {"from the middle", 1, {0, 1, 2}},
      {"from an end", 0, {0, 1, 2}},
  };
  for (const auto& c : cases) {
    // The origin is the centre of the starting room: 512 for room 0 and 1536 for room 1.
    overhead_map_data request = game_map(1, point2d(int16(512 + 1024 * c.origin), 512));
    request.mode = _rendering_checkpoint_map;
    request.origin_polygon_index = c.origin;
    drawn.draw(request);
    // The rooms come out by index and not in the order the flood reaches them, so both starts give
    // the same list.
    EXPECT_EQ(c.rooms, drawn.polygons) << c.what;
    // This wall belongs to the far room alone, so it can only show if the flood marked that room's
    // lines too.
    EXPECT_TRUE(std::any_of(drawn.lines.begin(), drawn.lines.end(),
                            [&](const painted_line& l) { return l.line == far_wall; }))
        << c.what << ": the far room's end wall";
  }

  // One room alone.
  allocate_world_records();
  // Replaces the fixture's world. The line indexes it stored no longer hold, and the automap has
  // to be sized again for the new counts.
  world_map_builder lone;
  lone.add_rectangle(0, 0, 1024, 1024);
  lone.install();
  automap_lines.assign_zeroed((size_t(dynamic_world->line_count) + 7) / 8);
  automap_polygons.assign_zeroed(1);
  overhead_map_data request = game_map(1, point2d(512, 512));
  request.mode = _rendering_checkpoint_map;
  request.origin_polygon_index = 0;
  drawn.draw(request);
  EXPECT_EQ(std::vector<int16>{0}, drawn.polygons) << "a room with no way out";
  EXPECT_EQ(4u, drawn.lines.size());
}

TEST_F(OverheadMap, WithoutConfigurationTheMapStops)
{
  // Calls render directly because draw would set ConfigPtr. The death test runs the block in a
  // child process and matches the assertion's text there.
  EXPECT_DEATH(
      {
        RecordingMap bare;
        overhead_map_data request = game_map(1);
        bare.render(&request);
      },
      "Assertion failed: ConfigPtr");
}

// ---- The hooks on a surface ----

// Draws through the hooks straight away.
struct overhead_map_hooks_probe {
  // No walk takes place and no configuration is set; the hook works from its arguments and the
  // current drawing surface alone.
  OverheadMap_SDL_Class map;
  void thing(const world_point2d& at, int16 shape, int16 radius)
  {
    // White sets the colour bits of a pixel, so the count can look for anything that is not zero.
    map.paint_thing(at, {65535, 65535, 65535}, shape, radius);
  }
};


// Counts the pixels that are not zero and finds the smallest box around them. It reads 16-bit
// pixels only. With nothing drawn the box holds no useful values, so a caller must look at the
// count first.
int count_white(SDL_Surface* s, SDL_Rect* box)
{
  int count = 0;
  // Starts at the largest coordinate, so that the first pixel found replaces it.
  box->x = box->y = 0x7FFF;
  int right = -1, bottom = -1;
  for (int y = 0; y < s->h; ++y)
    for (int x = 0; x < s->w; ++x)
      if (static_cast<uint16*>(s->pixels)[y * s->pitch / 2 + x]) {
        ++count;
        box->x = Sint16(std::min<int>(box->x, x));
        box->y = Sint16(std::min<int>(box->y, y));
        right = std::max(right, x);
        bottom = std::max(bottom, y);
      }
  box->w = Uint16(right - box->x + 1);
  box->h = Uint16(bottom - box->y + 1);
  return count;
}

TEST(OverheadMapHooks, SquareMarksAreOneAndAHalfRadiiWide)
{
  SDL_Surface* surface = SDL_CreateRGBSurface(SDL_SWSURFACE, 64, 64, 16, 0xF800, 0x07E0, 0x001F, 0);
  ASSERT_NE(nullptr, surface);
  // The hooks draw on whatever surface is current, so this has to come before the first mark.
  redirect_drawing_to_surface(surface);
  overhead_map_hooks_probe probe;
  const struct {
    int16 radius;
    int count;
    SDL_Rect box;
  } cases[] = {
      {1, 1, {20, 20, 1, 1}},     // trunc(1.5) = 1, h = 0
      {2, 9, {19, 19, 3, 3}},     // 3 across, h = 1
      {8, 144, {14, 14, 12, 12}}, // 12 across, h = 6
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.radius);
    // The marks share a centre, and a smaller one would vanish inside a larger one left from
    // another case.
    SDL_FillRect(surface, nullptr, 0);
    probe.thing(point2d(20, 20), _rectangle_thing, c.radius);
    SDL_Rect box;
    EXPECT_EQ(c.count, count_white(surface, &box));
    EXPECT_EQ(c.box.x, box.x);
    EXPECT_EQ(c.box.y, box.y);
    // For radius 8 the side is 12 and the mark starts at 20 - 6 = 14; a filled square then gives
    // 12 * 12 = 144 pixels.
    EXPECT_EQ(c.box.w, box.w);
  }
  SDL_FillRect(surface, nullptr, 0);
  probe.thing(point2d(20, 20), 7, 8);
  SDL_Rect box;
  EXPECT_EQ(0, count_white(surface, &box)) << "an unknown shape draws nothing";
  // Put back before the surface is freed, so that the drawing target does not point at freed
  // memory.
  restore_drawing_surface();
  SDL_FreeSurface(surface);
}

// ---- ZML ----

class OverheadMapElement : public OverheadMap {
protected:
  void SetUp() override
  {
    // First, so that the saved configuration is the one from before the element is parsed.
    OverheadMap::SetUp();
    root.attach_child(overhead_map_parser_tree());
  }
  // Parses the text under the nameless root and returns only the reasons of the complaints.
  // Malformed XML counts as a failure of the test itself, so the texts must be well formed even
  // when their attributes are bad.
  std::vector<std::string> parse(const std::string& text)
  {
    RecordingDataBlock block;
    parse_block(block, &root, text);
    EXPECT_TRUE(block.parse_errors.empty());
    std::vector<std::string> messages;
    // A complaint is expected to end in a colon, a space and the reason. The last such pair is
    // used, since what comes before may hold colons of its own.
    for (const std::string& error : block.interpret_errors)
      messages.push_back(error.substr(error.rfind(": ") + 2));
    return messages;
  }
  XML_ElementParser root{""};
};

TEST_F(OverheadMapElement, ChangesTheConfigurationWhenTheElementEnds)
{
  EXPECT_TRUE(parse("<overhead_map mode=\"2\" title_offset=\"40\">"
                    "<assign_live monster=\"3\" type=\"-1\"/><assign_dead coll=\"31\" type=\"0\"/>"
                    "<items on=\"true\"/><paths on=\"1\"/><aliens on=\"0\"/>"
                    "<line type=\"1\" scale=\"3\" width=\"7\"/>"
                    "<color index=\"19\" red=\"1\" green=\"0\" blue=\"0\"/>"
                    "<color index=\"12\" red=\"0\" green=\"0\" blue=\"1\"/>"
                    "</overhead_map>")
                  .empty());
  const OvhdMap_CfgDataStruct& c = overhead_map_configuration();
  // The attribute takes the mode's number: 2 is the mode that sets everything.
  EXPECT_EQ(_automap_set_all, overhead_map_automap_mode());
  EXPECT_EQ(40, c.map_name_offset);
  // A type of -1 is allowed and means that the monster is not shown.
  EXPECT_EQ(NONE, c.monster_displays[3]);
  EXPECT_EQ(_civilian_thing, c.dead_monster_displays[31]);
  EXPECT_TRUE(c.show_items);
  EXPECT_TRUE(c.show_paths);
  EXPECT_FALSE(c.show_aliens);
  // The element counts scales from 0, so scale 3 is the fourth and widest one, not scale 3 of a
  // drawing request.
  EXPECT_EQ(7, c.line_definitions[_elevation_line].line_width[3]);
  // Components are given from 0 to 1 and stored from 0 to 65535. One index runs through several
  // colour tables in turn, so it has to be split into a table and an entry.
  EXPECT_TRUE(same({65535, 0, 0}, c.polygon_colors[_polygon_minor_ouch_color])) << "colour 19: polygon colour 8";
  EXPECT_TRUE(same({0, 0, 65535}, c.thing_definitions[_monster_thing].color)) << "colour 12: thing 1";
}

TEST_F(OverheadMapElement, BadAttributesAreReported)
{
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"<overhead_map mode=\"3\"/>", "out of range"},
      {"<overhead_map zoom=\"1\"/>", "unrecognized tag"},
      {"<overhead_map><assign_live monster=\"47\" type=\"0\"/></overhead_map>", "out of range"},
      {"<overhead_map><assign_live monster=\"4\"/></overhead_map>", "attributes missing"},
      {"<overhead_map><assign_dead coll=\"2\" type=\"2\"/></overhead_map>", "out of range"},
      {"<overhead_map><items/></overhead_map>", "attributes missing"},
      {"<overhead_map><items on=\"maybe\"/></overhead_map>", "bad boolean value"},
      {"<overhead_map><line type=\"0\" scale=\"4\" width=\"1\"/></overhead_map>", "out of range"},
      {"<overhead_map><line type=\"0\" width=\"1\"/></overhead_map>", "attributes missing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Comparing the whole vector also makes sure that a bad attribute is reported once, with no
    // second message following from it.
    EXPECT_EQ(std::vector<std::string>{c.message}, parse(c.text));
  }
  // The cases run one after another on the same configuration, so these checks after the loop show
  // that none of the refused elements left a value behind.
  EXPECT_EQ(saved_configuration.monster_displays[4], overhead_map_configuration().monster_displays[4]);
  EXPECT_EQ(saved_configuration.dead_monster_displays[2], overhead_map_configuration().dead_monster_displays[2]);
  EXPECT_EQ(saved_configuration.line_definitions[0].line_width[3],
            overhead_map_configuration().line_definitions[0].line_width[3]);
  EXPECT_FALSE(overhead_map_configuration().show_items);
}

} // namespace
