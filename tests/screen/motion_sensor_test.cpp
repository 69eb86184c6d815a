// The motion sensor: creatures found by rescans, their blips and trails in
// the mount's pixels, the round region, and the "motion_sensor" element.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "HUDRenderer_SW.h"
#include "game_window.h"
#include "hud_fixture.h"
#include "map.h"
#include "monsters.h"
#include "motion_sensor.h"
#include "objects.h"
#include "shapes.h"
#include "world_fixtures.h"
#include "zml_fixtures.h"

namespace {

// Both mounts are this size. The side is odd, so there is a true centre pixel at (61, 61), from
// which the expected blip positions are worked out.
const int16 SIDE = 123;
// Fill values of the clean mount and of the one drawn on. They lie outside the ranges for blips
// and compass below, so a pixel's value tells what drew it, and a remaining STALE pixel shows that
// the mount was never cleared.
const uint8 VIRGIN = 1, STALE = 2;
// Blip pixels: the kind's base plus the trail age.
const uint8 ALIEN = 100, FRIEND = 120, ENEMY = 140, COMPASS = 160;

// One byte per pixel, in row order. There is one row offset more than there are rows, the last
// marking the end of the pixels: a 3 by 3 bitmap gets 0, 3, 6 and 9.
bitmap_record row_bitmap(int16 width, int16 height, uint8 fill)
{
  bitmap_record b;
  b.width = width;
  b.height = height;
  b.bytes_per_row = width;
  b.flags = 0;
  b.bit_depth = 8;
  b.pixels.assign(size_t(width) * size_t(height), fill);
  for (int16 row = 0; row <= height; ++row)
    b.row_offsets.push_back(uint32(row * width));
  return b;
}

// The interface collection: frame f shows bitmap f.
shape_collection* interface_collection(int16 mount_side)
{
  // Each frame first gets a 1 by 1 zero bitmap, and those the sensor uses are then replaced. The
  // caller owns the result until it is installed.
  shape_collection* c = new shape_collection();
  c->version = 3;
  c->low_level_shapes.resize(56);
  for (size_t f = 0; f < c->low_level_shapes.size(); ++f) {
    c->low_level_shapes[f] = low_level_shape_record();
    c->low_level_shapes[f].bitmap_index = int16(f);
    c->bitmaps.push_back(row_bitmap(1, 1, 0));
  }
  // Bitmap 10 is the mount that is drawn on and 11 the clean one it is restored from. They start
  // out different so that clearing can be seen.
  c->bitmaps[10] = row_bitmap(mount_side, mount_side, STALE);
  c->bitmaps[11] = row_bitmap(mount_side, mount_side, VIRGIN);
  // Six consecutive bitmaps per kind, one for each trail age. Bitmap 14 is filled with 102, for
  // example: an alien blip of age 2.
  for (int16 k = 0; k < 6; ++k) {
    c->bitmaps[size_t(12 + k)] = row_bitmap(3, 3, uint8(ALIEN + k));
    c->bitmaps[size_t(18 + k)] = row_bitmap(3, 3, uint8(FRIEND + k));
    c->bitmaps[size_t(24 + k)] = row_bitmap(3, 3, uint8(ENEMY + k));
  }
  for (int16 q = 0; q < 4; ++q) {
    c->bitmaps[size_t(51 + q)] = row_bitmap(4, 4, uint8(COMPASS + q));
    c->bitmaps[size_t(51 + q)].pixels[0] = 0; // zero pixels are copied too
  }
  return c;
}

class MotionSensor : public HudWorld {
protected:
  void SetUp() override
  {
    // The base fixture goes first, because the lines below need its player and world.
    HudWorld::SetUp();
    kept_settings = get_motion_sensor_settings();
    // Installing returns the collection that was there before, and the caller deletes it. Deleting
    // a null result does nothing.
    delete install_collection(0, interface_collection(SIDE));
    init_game_interface();
    // Reading the flag clears it, so a test that expects no change does not see an old one.
    motion_sensor_changed(); // a change an earlier test left
    // The creatures in the tests are placed relative to this point, and facing 0 makes east the
    // top of the sensor.
    get_object_data(player(0)->object_index)->location = point3d(512, 512, 0);
    get_object_data(player(0)->object_index)->facing = 0;
  }
  void TearDown() override
  {
    // Removes and deletes the test's collection, so later tests do not draw on it.
    delete install_collection(0, nullptr);
    get_motion_sensor_settings() = kept_settings;
    static_world->environment_flags = 0;
    HudWorld::TearDown();
  }

  static uint8 mount_pixel(int32 x, int32 y) { return collection_bitmap(0, 10)->row_address(int16(y))[x]; }
  // Where the pixel value lies on the mount: the top left of its pixels, or
  // (-1, -1).
  static std::pair<int32, int32> find_pixel(uint8 value)
  {
    // Scans row by row, so the first hit is the leftmost pixel of the topmost row. If a newer blip
    // covers part of an older one, this is the first pixel still visible, not necessarily the
    // blip's corner.
    for (int32 y = 0; y < SIDE; ++y)
      for (int32 x = 0; x < SIDE; ++x)
        if (mount_pixel(x, y) == value)
          return {x, y};
    return {-1, -1};
  }
  static int32 pixels_not_virgin()
  {
    int32 n = 0;
    // Counts any value other than VIRGIN, so blips of every age, compass pixels and zeros are all
    // included.
    for (int32 y = 0; y < SIDE; ++y)
      for (int32 x = 0; x < SIDE; ++x)
        n += mount_pixel(x, y) != VIRGIN;
    return n;
  }
  // Blips never reach outside the round region.
  static void expect_outside_untouched()
  {
    for (int16 y = 0; y < SIDE; ++y) {
      int16 x0, x1;
      // The span is half open: x0 belongs to the region and x1 does not. Row 0 gives 50 and 72, so
      // its last inside column is 71.
      motion_sensor_region_span(y, x0, x1);
      for (int32 x = 0; x < SIDE; ++x) {
        if (x < x0 || x >= x1) {
          ASSERT_EQ(VIRGIN, mount_pixel(x, y)) << "(" << x << ", " << y << ")";
        }
      }
    }
  }

  // An active creature of the type at (x, y); its monster index.
  int16 add_creature(int16 type, world_distance x, world_distance y)
  {
    // Takes the first free object and the first free monster slot, which need not have the same
    // index.
    int16 object_index = NONE;
    for (size_t i = 0; i < objects.size() && object_index == NONE; ++i)
      if (SLOT_IS_FREE(&objects[i]))
        object_index = int16(i);
    int16 monster_index = NONE;
    for (size_t i = 0; i < monsters.size() && monster_index == NONE; ++i)
      if (SLOT_IS_FREE(&monsters[i]))
        monster_index = int16(i);
    EXPECT_NE(NONE, object_index);
    EXPECT_NE(NONE, monster_index);
    object_data& o = objects[size_t(object_index)];
    o = object_data();
    o.flags = SLOT_IS_USED_BIT;
    o.location = point3d(x, y, 0);
    o.polygon = 0;
    o.next_object = NONE;
    o.parasitic_object = NONE;
    // Links the object back to its monster, while the monster's object_index points the other way.
    // Both links are needed to get from one to the other.
    o.permutation = monster_index;
    monster_data& m = monsters[size_t(monster_index)];
    m = monster_data();
    m.type = type;
    // The creature has to be both in use and active to serve as something the sensor can find.
    m.flags = uint16(SLOT_IS_USED_BIT | MONSTER_IS_ACTIVE_BIT);
    m.object_index = object_index;
    return monster_index;
  }
  static object_data* creature(int16 monster_index)
  {
    return get_object_data(monsters[size_t(monster_index)].object_index);
  }
  static void move(int16 monster_index, world_distance dx, world_distance dy)
  {
    // The sum is computed as int and narrowed back to the type of the coordinate.
    creature(monster_index)->location.x = world_distance(creature(monster_index)->location.x + dx);
    creature(monster_index)->location.y = world_distance(creature(monster_index)->location.y + dy);
  }

  // A forced start (rescan and sweep), then updates of 6 ticks: one sweep
  // each, a rescan every third.
  static void start() { clear_motion_sensor(0), motion_sensor_scan(NONE); }
  static void update()
  {
    // With the default settings, 6 ticks exceed the update period of 5, so each call makes a
    // sweep, and three calls make 18, past the rescan period of 15. Tests that shorten the loop
    // may miss the rescan they depend on.
    motion_sensor_scan(6);
    expect_outside_untouched();
  }

  motion_sensor_settings kept_settings;
};

TEST_F(MotionSensor, RegionIsTheRoundSensor)
{
  struct span_case {
    int16 row, x0, x1;
  };
  // The top and bottom rows are not mirror images: row 0 is 22 pixels wide and row 122 is 32. The
  // spans therefore cannot be had by reflecting one half onto the other.
  const span_case cases[] = {{0, 50, 72}, {60, 0, 123}, {61, 0, 123}, {62, 0, 123}, {122, 45, 77}};
  for (const span_case& c : cases) {
    SCOPED_TRACE(c.row);
    int16 x0, x1;
    motion_sensor_region_span(c.row, x0, x1);
    EXPECT_EQ(c.x0, x0);
    EXPECT_EQ(c.x1, x1);
  }
}

TEST_F(MotionSensor, AMovingCreatureLeavesAFadingTrail)
{
  // 640 units ahead (east, facing 0) is 10 sensor pixels up from the centre.
  const int16 alien = add_creature(5, 512 + 640, 512);
  start();
  EXPECT_EQ(0, pixels_not_virgin()) << "cleared from the virgin mount; a creature standing still does not show";
  EXPECT_TRUE(motion_sensor_changed());
  EXPECT_FALSE(motion_sensor_changed()) << "the flag is cleared by reading it";

  // At the default scale of 64 units to a pixel.
  move(alien, 0, 64); // one sensor pixel right
  update();
  // Ten pixels up and one to the right of (61, 61) is (62, 51), and a 3 by 3 blip around that
  // starts at (61, 50).
  EXPECT_EQ(std::make_pair(61, 50), find_pixel(ALIEN)) << "the 3x3 blip centred at (62, 51)";
  EXPECT_EQ(9, pixels_not_virgin());

  update(); // standing: the trail ages
  EXPECT_EQ(std::make_pair(-1, -1), find_pixel(ALIEN));
  // The creature did not move, so no new blip was added, but the old one still went one age
  // further and uses the next bitmap.
  EXPECT_EQ(std::make_pair(61, 50), find_pixel(ALIEN + 1));
  move(alien, 0, 64);
  update();
  EXPECT_EQ(std::make_pair(62, 50), find_pixel(ALIEN)) << "the newest over the older";
  // The old blip covers columns 61 to 63 and the new one 62 to 64, so only column 61 of the old
  // one is left to find. Its age is 2 because the update without a move counted too.
  EXPECT_EQ(std::make_pair(61, 50), find_pixel(ALIEN + 2));
  for (int i = 0; i < 6; ++i)
    update();
  EXPECT_EQ(0, pixels_not_virgin()) << "six updates later the whole trail is erased";
}

TEST_F(MotionSensor, RangeIsStrictAndCreaturesBeyondItAreDropped)
{
  // A coarser scale brings the whole range onto the sensor: 8192 / 256 = 32 pixels, well inside
  // the circle.
  get_motion_sensor_settings().scale = 256;
  // Exactly as far away as the range, so the rescan leaves it out; the next creature is one unit
  // nearer and is taken.
  const int16 at_range = add_creature(5, 512 + 8192, 512);
  const int16 inside = add_creature(12, 512, 512 + 8191);
  start();
  creature(at_range)->facing = 64; // a turn shows a tracked creature
  creature(inside)->facing = 64;
  update();
  EXPECT_EQ(std::make_pair(-1, -1), find_pixel(ALIEN)) << "a rescan takes only creatures nearer than the range";
  // 8191 / 256 gives 31 whole pixels, so the blip is centred at (92, 61) and starts at (91, 60).
  EXPECT_EQ(std::make_pair(91, 60), find_pixel(FRIEND)) << "31 pixels to the right of the centre";

  // Now exactly 8192 units away, or 32 pixels. The limit for finding a creature is strict, but one
  // already tracked is kept at that distance.
  move(inside, 0, 1);
  creature(inside)->facing = 0;
  update();
  EXPECT_EQ(std::make_pair(92, 60), find_pixel(FRIEND)) << "at exactly the range it stays";
  // One unit past the range. Six updates are enough for a trail of six ages to run out.
  move(inside, 0, 1);
  for (int i = 0; i < 6; ++i)
    update();
  EXPECT_EQ(0, pixels_not_virgin()) << "beyond the range its trail goes";

  // Its entity is free again: back in range, a rescan takes it anew.
  move(inside, 0, -2);
  // Three updates are sure to include a rescan. The creature is back at 8191 units but stands
  // still, so it needs the turn that follows before it shows.
  for (int i = 0; i < 3; ++i)
    update();
  creature(inside)->facing = 32;
  update();
  EXPECT_NE(std::make_pair(-1, -1), find_pixel(FRIEND));
}

TEST_F(MotionSensor, ADeadCreaturesTrailAgesOut)
{
  const int16 alien = add_creature(5, 512 + 640, 512);
  start();
  for (int i = 0; i < 3; ++i) {
    // 256 units are 4 pixels, one more than a blip is wide, so the three blips do not overlap and
    // 3 * 9 = 27 pixels are drawn.
    move(alien, 0, 256);
    update();
  }
  EXPECT_EQ(27, pixels_not_virgin()) << "three blips 4 pixels apart";
  // Only the monster slot is freed; its object stays in place. The sensor has to notice by itself
  // that the tracked creature is gone.
  MARK_SLOT_AS_FREE(&monsters[size_t(alien)]);
  update();
  EXPECT_GT(pixels_not_virgin(), 0) << "the older blips still show";
  // Together with the update above this makes six, enough for even the newest blip to pass through
  // all its ages.
  for (int i = 0; i < 5; ++i)
    update();
  EXPECT_EQ(0, pixels_not_virgin());
}

TEST_F(MotionSensor, PlayersShowAsFriendsOrEnemies)
{
  struct kind_case {
    const char* what;
    int16 team, game_type, options;
    uint8 shown;
  };
  // Columns are the other player's team, the game type, the game options and the blip value
  // expected. The order of the rows shows the precedence: cooperative play wins over the option,
  // and the option wins over the teams.
  const kind_case cases[] = {
      {"a teammate", 0, 0, 0, FRIEND},
      {"another team", 1, 0, 0, ENEMY},
      {"another team in a cooperative game", 1, 1, 0, FRIEND},
      {"a teammate when every player is on a team of its own", 0, 0, 0x400, ENEMY},
      {"cooperative play overrides that", 0, 1, 0x400, FRIEND},
  };
  for (const kind_case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new world for every case, so players from earlier cases are not counted. It also resets
    // positions, which is why both players are placed again below.
    make_world();
    const int16 other = add_player(c.team, 1);
    get_object_data(player(0)->object_index)->location = point3d(512, 512, 0);
    get_object_data(player(other)->object_index)->location = point3d(512 + 640, 512, 0);
    dynamic_world->game_information.game_type = c.game_type;
    dynamic_world->game_information.game_options = c.options;
    start();
    // A turn is enough to make a tracked player visible without moving the blip.
    get_object_data(player(other)->object_index)->facing = 100;
    update();
    EXPECT_NE(std::make_pair(-1, -1), find_pixel(c.shown));
    // One blip only: the viewing player is tracked as well, but has not moved or turned.
    EXPECT_EQ(9, pixels_not_virgin());
  }

  // The sensor's own player lies at the centre and shows when it turns.
  make_world();
  start();
  get_object_data(player(0)->object_index)->facing = 16;
  update();
  // The blip is centred on (61, 61), so its corner is one pixel up and to the left.
  EXPECT_EQ(std::make_pair(60, 60), find_pixel(FRIEND));
}

TEST_F(MotionSensor, SensorModeShowsMovesOnlyEverySixteenthTickPhase)
{
  static_world->environment_flags = _environment_sensor_mode;
  const int16 alien = add_creature(5, 512 + 640, 512);
  const int16 object_index = monsters[size_t(alien)].object_index;
  start();
  int shown = 0;
  for (int32 tick = 0; tick < 32; ++tick) {
    dynamic_world->tick_count = tick;
    // Moves before every sweep, so the phase alone decides whether it shows.
    move(alien, 0, 1);
    update();
    const bool seen = find_pixel(ALIEN) != std::make_pair(-1, -1);
    // The object's index shifts the phase, so objects take turns. With object index 3, 4 * 3 = 12
    // is added and the sum is a multiple of 16 at ticks 4 and 20. Only the newest blip value is
    // searched for, so older blips in the trail do not count.
    EXPECT_EQ(((tick + 4 * object_index) & 15) == 0, seen) << tick;
    shown += seen;
  }
  // Any 32 consecutive ticks contain exactly two matches, whatever the object's index.
  EXPECT_EQ(2, shown);
}

TEST_F(MotionSensor, BlipsAreClippedToTheCircleAndTheMount)
{
  // Blips at the top left corner (outside the circle), past every edge, and
  // far outside the mount.
  clear_motion_sensor(0);
  // Offsets are from the centre pixel, so (-61, -61) lands on the mount's corner, and (62, 0) is
  // centred one column past the right edge with part of the blip still on the mount.
  const world_point2d places[] = {{-61, -61}, {-62, 0}, {62, 0}, {0, 62}, {0, -62}, {-30000, 30000}, {200, 200}};
  for (const world_point2d& p : places) {
    HUD_SW.draw_sensor_blip(p, 12);
    expect_outside_untouched();
  }
  // Centred on column 1 and row 61, so the blip covers columns 0 to 2 and rows 60 to 62, where the
  // circle is at its widest.
  HUD_SW.draw_sensor_blip({-60, 0}, 12);
  EXPECT_EQ(ALIEN, mount_pixel(0, 60)) << "the blip's part inside the circle shows";
  EXPECT_EQ(ALIEN, mount_pixel(0, 62));
  HUD_SW.erase_sensor_blip({-60, 0}, 12);
  HUD_SW.erase_sensor_blip({-30000, 30000}, 12);
  EXPECT_EQ(VIRGIN, mount_pixel(0, 60)) << "erased from the virgin mount";
}

TEST_F(MotionSensor, CompassShapesAreCopiedWholeAndClippedBothWays)
{
  clear_motion_sensor(0);
  // The arguments are the top left corner, the shape and whether to draw or to restore from the
  // clean mount. The 4 by 4 shape ends at (39, 39).
  HUD_SW.paint_sensor_shape(36, 36, 51, true);
  EXPECT_EQ(0, mount_pixel(36, 36)) << "zero pixels too";
  EXPECT_EQ(COMPASS, mount_pixel(39, 39));
  HUD_SW.paint_sensor_shape(36, 36, 51, false);
  EXPECT_EQ(VIRGIN, mount_pixel(36, 36));
  EXPECT_EQ(VIRGIN, mount_pixel(39, 39));
  // Over every edge: only the part on the mount is drawn.
  HUD_SW.paint_sensor_shape(-2, -2, 52, true);
  // Two columns and two rows of each of the first two shapes remain on the mount, and nothing of
  // the third.
  HUD_SW.paint_sensor_shape(121, 121, 53, true);
  HUD_SW.paint_sensor_shape(-10, 200, 54, true);
  EXPECT_EQ(COMPASS + 1, mount_pixel(1, 1));
  EXPECT_EQ(COMPASS + 2, mount_pixel(122, 122));
  // Two corners of 4 pixels each. Both lie outside the circle, where blips may not draw, so
  // compass shapes are clipped to the mount only. The zero pixel at (121, 121) counts as well.
  EXPECT_EQ(8, pixels_not_virgin());
}

TEST_F(MotionSensor, MountsOfAnotherSizeLeaveTheSensorStill)
{
  // The old collection is returned and deleted, and the new one has mounts of 100 by 100.
  delete install_collection(0, interface_collection(100));
  const int16 alien = add_creature(5, 512 + 640, 512);
  start();
  move(alien, 0, 64);
  // Calls the scan directly, since update() also checks the mount for SIDE columns and rows of
  // clean pixels.
  motion_sensor_scan(6);
  HUD_SW.draw_sensor_blip({0, 0}, 12);
  HUD_SW.paint_sensor_shape(36, 36, 51, true);
  EXPECT_EQ(STALE, collection_bitmap(0, 10)->row_address(50)[50]) << "nothing drawn, nothing cleared";
  EXPECT_TRUE(motion_sensor_changed()) << "the sweeps still run";

  // No interface collection at all.
  delete install_collection(0, nullptr);
  // Without a collection there is no mount to inspect. The calls only have to return without
  // touching a bitmap.
  start();
  motion_sensor_scan(6);
  HUD_SW.erase_sensor_blip({0, 0}, 12);
  HUD_SW.paint_sensor_shape(36, 36, 51, false);
}

// Bitmaps the sensor cannot work on in rows are left alone: column order,
// rows shorter than the width, row offsets past the pixels.
TEST_F(MotionSensor, DamagedBitmapsAreNotDrawnOn)
{
  // Each entry changes a single property of an otherwise sound bitmap, so a failure points to the
  // check for that property.
  struct damage_case {
    const char* what;
    std::function<void(bitmap_record&)> damage;
  };
  const damage_case cases[] = {
      {"column order", [](bitmap_record& b) { b.flags = _COLUMN_ORDER_BIT; }},
      {"rows shorter than the width", [](bitmap_record& b) { b.bytes_per_row = int16(b.width - 1); }},
      {"a row past the pixels",
       [](bitmap_record& b) { b.row_offsets[size_t(b.height - 1)] = uint32(b.pixels.size() - 1); }},
      {"too few rows", [](bitmap_record& b) { b.row_offsets.resize(size_t(b.height - 1)); }},
  };
  for (const damage_case& c : cases) {
    SCOPED_TRACE(c.what);
    // The mount drawn on, the clean mount and the first alien blip, in that order.
    for (uint16 damaged : {10, 11, 12}) {
      // Built anew every time, because the damage is permanent, and damaged before it is
      // installed.
      shape_collection* collection = interface_collection(SIDE);
      c.damage(collection->bitmaps[damaged]);
      delete install_collection(0, collection);
      const int16 alien = add_creature(5, 512 + 640, 512);
      start();
      move(alien, 0, 64);
      motion_sensor_scan(6);
      HUD_SW.draw_sensor_blip({0, 0}, 12);
      HUD_SW.erase_sensor_blip({0, 0}, 12);
      HUD_SW.paint_sensor_shape(36, 36, 12, true);
      // The pixels are indexed directly, because row_address depends on the row layout that may
      // have been damaged.
      const bitmap_record* mount = collection_bitmap(0, 10);
      if (damaged == 12) {
        // With a sound pair of mounts the clearing still works, so this pixel is clean. An
        // undamaged blip at the centre would have covered it, since it would span columns and rows
        // 60 to 62.
        EXPECT_EQ(VIRGIN, mount->pixels[size_t(60 * SIDE + 61)]) << "the damaged blip is not drawn";
      } else {
        EXPECT_EQ(STALE, mount->pixels[0]) << "a damaged mount is not even cleared";
      }
      // Frees both slots, so creatures do not pile up over the twelve rounds. The monster's record
      // is still read afterwards to find its object.
      MARK_SLOT_AS_FREE(&monsters[size_t(alien)]);
      MARK_SLOT_AS_FREE(get_object_data(monsters[size_t(alien)].object_index));
    }
  }
}

// The HUD's step of the sensor: nothing while the game disables it.
TEST_F(MotionSensor, TheHudRunsTheSensorUnlessTheGameDisablesIt)
{
  dynamic_world->game_information.game_options = 0x20;
  HUD_SW.refresh_motion_sensor(NONE);
  EXPECT_EQ(STALE, mount_pixel(61, 61)) << "not even cleared";
  // SetUp emptied the flag, so false means that no sweep took place at all.
  EXPECT_FALSE(motion_sensor_changed());

  dynamic_world->game_information.game_options = 0;
  HUD_SW.refresh_motion_sensor(NONE);
  EXPECT_EQ(0, pixels_not_virgin()) << "a forced step clears the sensor for the viewed player";
  // The flag is cleared by whoever reads it first, and here the HUD has already done so while
  // drawing.
  EXPECT_FALSE(motion_sensor_changed()) << "the HUD took the change and drew the mount";
  // One tick is less than the default update period of 5.
  HUD_SW.refresh_motion_sensor(1);
  EXPECT_FALSE(motion_sensor_changed()) << "no sweep before the update period";
}

// The "motion_sensor" element.
class MotionSensorElement : public ::testing::Test {
protected:
  void SetUp() override { root.attach_child(motion_sensor_parser_tree()); }
  // The settings and the display types are global, so they are put back to their defaults after
  // every test.
  void TearDown() override { root.reset_descendant_values(); }
  // Succeeds only if the text was read and no attribute was refused. The reasons are replaced on
  // every call, so they describe the latest text.
  bool parse(const std::string& text)
  {
    RecordingDataBlock block;
    const bool ok = parse_block(block, &root, text);
    reasons.clear();
    for (const std::string& error : block.interpret_errors)
      reasons.push_back(error.substr(error.rfind(": ") + 2));
    return ok && block.interpret_errors.empty();
  }
  XML_ElementParser root{""};
  // The reported errors' reasons (after the last ": ").
  std::vector<std::string> reasons;
};

TEST_F(MotionSensorElement, SettingsAndKindsWithTheirReset)
{
  // The range is given in world units of 1024: 4.5 * 1024 = 4608.
  EXPECT_TRUE(parse("<motion_sensor scale=\"32\" range=\"4.5\" update_frequency=\"2\" rescan_frequency=\"9\">"
                    "<assign monster=\"5\" type=\"2\"/><assign monster=\"46\" type=\"1\"/></motion_sensor>"));
  // A reference to the live settings, so the checks after the refusals and after the reset see the
  // current values.
  const motion_sensor_settings& s = get_motion_sensor_settings();
  EXPECT_EQ(32, s.scale);
  EXPECT_EQ(4608, s.range);
  EXPECT_EQ(2, s.update_frequency);
  EXPECT_EQ(9, s.rescan_frequency);
  EXPECT_EQ(2, monster_display_types[5]);
  EXPECT_EQ(1, monster_display_types[46]);

  // Display types run from 0 to 2 and monsters from 0 to 46, so type 3 and monster 47 are the
  // first values refused. A range of 64 would scale to 65536, more than 16 bits can hold.
  const char* refused[] = {
      "<motion_sensor range=\"64\"/>",  "<motion_sensor range=\"-1\"/>",
      "<motion_sensor radius=\"1\"/>",  "<motion_sensor><assign monster=\"47\" type=\"0\"/></motion_sensor>",
      "<motion_sensor><assign monster=\"3\"/></motion_sensor>",
      "<motion_sensor><assign monster=\"3\" type=\"3\"/></motion_sensor>",
  };
  for (const char* text : refused) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(parse(text));
  }
  // The value accepted earlier is still in place: a refusal neither changes a setting nor returns
  // it to its default.
  EXPECT_EQ(4608, s.range);
  EXPECT_EQ(1, monster_display_types[3]);

  root.reset_descendant_values();
  // The reset restores all four settings, including the range of 8 world units, and every
  // assignment made above.
  EXPECT_EQ(64, s.scale);
  EXPECT_EQ(8192, s.range);
  EXPECT_EQ(5, s.update_frequency);
  EXPECT_EQ(15, s.rescan_frequency);
  EXPECT_EQ(1, monster_display_types[5]);
  EXPECT_EQ(0, monster_display_types[46]);
  EXPECT_EQ(0, monster_display_types[12]);
}

TEST_F(MotionSensorElement, RefusalsNameTheirReasonsAndChangeNothing)
{
  // The exact list of reasons is compared. An assign element needs both of its attributes, so
  // refusing one gives two reasons, while the attributes of motion_sensor are optional and a
  // refusal there gives one.
  const struct {
    const char* text;
    std::vector<std::string> reasons;
  } rows[] = {
      {"<motion_sensor range=\"64\"/>", {"out of range"}},
      {"<motion_sensor range=\"-1\"/>", {"out of range"}},
      {"<motion_sensor range=\"far\"/>", {"bad numerical value"}},
      {"<motion_sensor scale=\"40000\"/>", {"out of range"}},
      {"<motion_sensor update_frequency=\"-1\"/>", {"out of range"}},
      {"<motion_sensor radius=\"1\"/>", {"unrecognized tag"}},
      {"<motion_sensor><assign monster=\"47\" type=\"0\"/></motion_sensor>", {"out of range", "attributes missing"}},
      {"<motion_sensor><assign monster=\"3\"/></motion_sensor>", {"attributes missing"}},
      {"<motion_sensor><assign type=\"0\"/></motion_sensor>", {"attributes missing"}},
      {"<motion_sensor><assign monster=\"3\" type=\"3\"/></motion_sensor>", {"out of range", "attributes missing"}},
      {"<motion_sensor><assign monster=\"3\" type=\"0\" kind=\"1\"/></motion_sensor>", {"unrecognized tag"}},
  };
  // A copy, since the comparison in the loop needs the values from before the first refusal.
  const motion_sensor_settings before = get_motion_sensor_settings();
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_FALSE(parse(row.text));
    EXPECT_EQ(row.reasons, reasons);
    const motion_sensor_settings& s = get_motion_sensor_settings();
    EXPECT_EQ(before.range, s.range);
    EXPECT_EQ(before.scale, s.scale);
    EXPECT_EQ(before.update_frequency, s.update_frequency);
  }
  // The assignment with an unknown attribute stands; the others changed nothing.
  EXPECT_EQ(0, monster_display_types[3]);
  // Monster 3 goes back to type 1, which shows that the 0 checked above came from the last row and
  // was not the default.
  root.reset_descendant_values();
  EXPECT_EQ(1, monster_display_types[3]);
}

} // namespace
