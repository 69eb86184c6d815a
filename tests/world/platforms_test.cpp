// Platforms: doors opening, stopping on obstructions and closing, lifts,
// limits from the neighbours, activation chains, the action key, lights,
// liquids, wall textures, monster questions, checks on restored records, the
// stored forms and the "platforms" element.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "XML_ElementParser.h"
#include "lightsource.h"
#include "log_capture.h"
#include "map_geometry.h"
#include "media.h"
#include "monster_fixtures.h"
#include "monsters.h"
#include "objects.h"
#include "platforms.h"
#include "player.h"
#include "standin_records.h"
#include "world_call_recorder.h"
#include "world_fixtures.h"
#include "zml_fixtures.h"

namespace {

// Door type 0: a ceiling door closed at creation, controlled by players and
// monsters, turning back when obstructed, switched off when closed again.
const uint32 DOOR_FLAGS = 0x400E0AA;
// Lift type 3: a floor that starts up and active and runs for ever.
const uint32 LIFT_FLAGS = 0x8043;

// Fixture for the tests that need a world. Each test calls corridor or install to lay out rooms,
// then new_platform to turn a polygon into a platform, then tick to run it. The platform
// definitions, monsters, lights and liquids are global, so SetUp and TearDown clear or reset them
// to keep one test's changes from reaching the next.
class Platforms : public testing::Test {
protected:
  void SetUp() override
  {
    // Cleared here as well as in TearDown, so sounds recorded before the test cannot show up in
    // its first take_sounds_played.
    heard.clear();
    // The monster array is enlarged only when it is too small and is not released in TearDown,
    // which is why zero_all follows here in either case. The fixture itself writes slot 0 only.
    if (monsters.size() < 4)
      monsters.assign_zeroed(4);
    monsters.zero_all();
    // Hanging the platforms tree under root lets parse enter it by its element name, and lets one
    // reset on root reach every element below.
    root.attach_child(platforms_parser_tree());
  }
  void TearDown() override
  {
    // Puts back the definitions that parse may have changed. Tests that read the built-in sounds,
    // keys or damage, PlatformDefinitions among them, depend on this having run.
    root.reset_descendant_values();
    monsters.zero_all();
    heard.clear();
    platforms.release();
    lights.release();
    medias.release();
  }

  // An active monster standing in the polygon, so tall that a change leaving
  // less than minimum_gap between floor and ceiling does not fit it; NONE
  // takes it away.
  void set_monster_obstruction(int16 polygon_index, world_distance minimum_gap)
  {
    // The obstruction is always monsters[0], so a new call replaces the earlier one. Its old
    // object has to go first, or it would stay in the polygon's object list with a record that no
    // longer points at it.
    monster_data& monster = monsters[0];
    // A new map empties the objects and leaves the record behind.
    if (SLOT_IS_USED(&monster) && SLOT_IS_USED(&objects[size_t(monster.object_index)]))
      remove_object(monster.object_index);
    // A fresh record also restores the vitality, which matters to the crushing test that calls
    // this twice and measures the loss from 1000.
    monster = monster_data();
    if (polygon_index == NONE)
      return;
    // The height is one less than the gap because a gap equal to the height is already refused.
    // With 500 the monster is 499 tall: a ceiling at 524 over floor 0 fits, the next step to 424
    // does not. With 1 its height is 0, and only a gap of 0 is refused.
    monster_definition_at(OBSTRUCTION_TYPE)->height = world_distance(minimum_gap - 1);
    const int16 object_index = new_object_in_polygon(point3d(polygon(polygon_index)->center.x,
                                                             polygon(polygon_index)->center.y, 0),
                                                     polygon_index, 0, 0);
    object_data* object = get_object_data(object_index);
    // Object and monster must name each other: the owner and permutation 0 lead from the object to
    // monsters[0], and object_index below leads back. A platform finds what stands in its polygon
    // through the objects there, so a monster record alone would obstruct nothing.
    SET_OBJECT_OWNER(object, _object_is_monster);
    object->permutation = 0;
    monster.type = OBSTRUCTION_TYPE;
    monster.flags = SLOT_IS_USED_BIT | MONSTER_IS_ACTIVE_BIT;
    // Large enough to survive a crushing hit of a few dozen points, so the loss can be read from
    // the record afterwards.
    monster.vitality = 1000;
    monster.object_index = object_index;
    monster.path = monster.target_index = NONE;
    monster.mode = _monster_unlocked;
  }
  static const int16 OBSTRUCTION_TYPE = _monster_minor_trooper;

  // count rooms of 1024 along x, floor 0 and ceiling 1024.
  void corridor(int count)
  {
    // The rooms lie end to end and share their side walls, so room i has i - 1 and i + 1 as
    // neighbours. A platform in a middle room therefore takes its limits from both: floor 0 and
    // ceiling 1024.
    builder.add_corridor(count, 0, 0, 1024, 1024, 0, 1024);
    install();
  }
  // Makes the built map current and gives the tests empty arrays with room for 8 platforms, 4
  // lights and 2 liquids. It has to run before new_platform, new_light or new_media, and running
  // it again drops what the previous map had.
  void install()
  {
    builder.install();
    platforms.assign_zeroed(8);
    lights.assign_zeroed(4);
    medias.assign_zeroed(2);
  }

  static polygon_data* polygon(int16 index) { return polygon_data_at(index); }
  static platform_data* platform(int16 index) { return platform_data_at(index); }

  // Runs the platforms alone. Monsters, lights and liquids get no update of their own between
  // ticks, so whatever changes in them was caused by a platform or by the test.
  static void tick(int n = 1)
  {
    for (int i = 0; i < n; ++i)
      update_platforms();
  }

  // Wraps the text in a platforms element and runs it through the tree under root. The errors are
  // kept whatever the outcome, replacing those of the previous call, so a test can look at the
  // reasons after a refusal.
  bool parse(const std::string& text)
  {
    RecordingDataBlock block;
    bool ok = parse_block(block, &root, "<platforms>" + text + "</platforms>");
    errors = block.interpret_errors;
    return ok;
  }

  // The sounds the world played since the last take or clear.
  std::vector<int16> take_sounds_played() { return heard.take_sounds_played(); }

  world_map_builder builder;
  MonsterDefinitionsKept kept_definitions;
  XML_ElementParser root{""};
  // The interpretation errors of the last parse only.
  std::vector<std::string> errors;
  // What the world calls through its table during the test.
  world_call_recorder heard;
};

// The whole cycle of a default door with speed 34 and delay 120. The run of 1024 takes 31 ticks,
// since 30 steps reach 1020 and the last one is cut to the remaining 4.
TEST_F(Platforms, DoorOpensOnTheActionKeyWaitsClosesAndSwitchesOff)
{
  corridor(3);
  const static_platform_data* defaults = get_default_static_platform_data(0);
  ASSERT_EQ(defaults->static_flags, DOOR_FLAGS);
  ASSERT_EQ(new_platform(*defaults, 1), 0);
  // The polygon now carries the platform: its type says so and its permutation holds the
  // platform's index, here 0.
  EXPECT_EQ(polygon(1)->type, _polygon_is_platform);
  EXPECT_EQ(polygon(1)->permutation, 0);
  EXPECT_EQ(polygon(1)->ceiling_height, 0) << "closed: the ceiling down on the floor";
  EXPECT_EQ(platform(0)->minimum_ceiling_height, 0);
  EXPECT_EQ(platform(0)->maximum_ceiling_height, 1024);
  // For a ceiling door extended means down. The exact comparison also shows that no other flag is
  // set: the door is neither active nor moving, and its next direction is contracting.
  EXPECT_EQ(platform(0)->dynamic_flags, _platform_is_fully_extended);
  EXPECT_FALSE(platform_is_active(0));

  // The key only activates the door. The first step and its sound belong to the next update, so
  // the ceiling is still at 0 after this call.
  player_use_platform(0, 0);
  EXPECT_TRUE(platform_is_active(0));
  EXPECT_TRUE(take_sounds_played().empty()) << "activation itself is silent";
  tick();
  EXPECT_EQ(polygon(1)->ceiling_height, 34);
  EXPECT_EQ(platform(0)->ceiling_height, 34);
  EXPECT_EQ(take_sounds_played(), (std::vector<int16>{25})) << "start contracting";
  // Together with the first tick this makes 30 steps of 34, or 1020, one short step below the
  // limit.
  tick(29);
  EXPECT_EQ(polygon(1)->ceiling_height, 30 * 34);
  tick();
  EXPECT_EQ(polygon(1)->ceiling_height, 1024) << "stops exactly at its limit";
  EXPECT_NE(platform(0)->dynamic_flags & _platform_is_fully_contracted, 0);
  EXPECT_TRUE(platform_is_active(0)) << "open is not where it started";

  // Waits its 120 ticks, then closes.
  tick(119);
  EXPECT_EQ(polygon(1)->ceiling_height, 1024);
  EXPECT_TRUE(take_sounds_played().empty());
  // The 120th tick of the wait both ends it and takes the first step down, so the door stands at
  // its limit for 119 full ticks.
  tick();
  EXPECT_EQ(polygon(1)->ceiling_height, 1024 - 34);
  EXPECT_EQ(take_sounds_played(), (std::vector<int16>{24})) << "start extending";
  // Thirty steps down leave the ceiling at 4, still above the limit, so the door must still be
  // active here. The tick after this one is cut to 0 and switches it off.
  tick(29);
  EXPECT_TRUE(platform_is_active(0));
  tick();
  EXPECT_EQ(polygon(1)->ceiling_height, 0);
  EXPECT_FALSE(platform_is_active(0)) << "back where it began";
  // Longer than the delay of 120, so a door that was merely waiting at its closed end would have
  // opened again by now.
  tick(200);
  EXPECT_EQ(polygon(1)->ceiling_height, 0);
}

// Speed 100 and delay 2: eleven ticks open the door (ten steps to 1000, then the remaining 24),
// and of the two ticks after that the second already moves it down to 924.
TEST_F(Platforms, ObstructedDoorThatReversesTurnsBackAndSoundsOnce)
{
  corridor(3);
  // The arguments of platform_description are type, static flags, speed and delay, followed by the
  // optional maximum height, minimum height and tag. The heights default to NONE, which leaves the
  // limits to the neighbours.
  ASSERT_EQ(new_platform(platform_description(0, DOOR_FLAGS, 100, 2), 1), 0);
  player_use_platform(0, 0);
  tick(11);
  ASSERT_EQ(polygon(1)->ceiling_height, 1024);
  tick(2); // the wait, then the first step down
  ASSERT_EQ(polygon(1)->ceiling_height, 924);
  take_sounds_played();

  // The monster is 499 tall. Four more steps, 824, 724, 624 and 524, leave it enough room, and the
  // fifth would leave 424.
  set_monster_obstruction(1, 500);
  tick(4);
  EXPECT_EQ(polygon(1)->ceiling_height, 524);
  // The refused tick is used up by turning round. The ceiling stays at 524, only the direction
  // changes, and the first step up comes on the next tick.
  tick();
  EXPECT_EQ(polygon(1)->ceiling_height, 524) << "refused: nothing moved";
  EXPECT_EQ(take_sounds_played(), (std::vector<int16>{26}));
  EXPECT_EQ(platform(0)->dynamic_flags & _platform_is_extending, 0) << "turned round: opening";
  tick();
  EXPECT_EQ(polygon(1)->ceiling_height, 624) << "going back up";
  EXPECT_TRUE(take_sounds_played().empty());
}

// Without the reversal flag the door tries the same step on every tick. It keeps its direction and
// gives the obstruction sound only for the first refusal, until a successful move starts a new
// stretch.
TEST_F(Platforms, ObstructedPlatformThatDoesNotReverseKeepsPushingSoundingOncePerStretch)
{
  corridor(3);
  ASSERT_EQ(new_platform(platform_description(0, DOOR_FLAGS & ~_platform_reverses_direction_when_obstructed, 100, 0), 1), 0);
  player_use_platform(0, 0);
  tick(11);
  tick(1); // the end's wait of 0 runs out on the next tick, which moves
  ASSERT_EQ(polygon(1)->ceiling_height, 924);
  take_sounds_played();

  // Refused first at the step from 524 to 424, as in the reversing case, but here the three ticks
  // that follow all ask for the same 424.
  set_monster_obstruction(1, 500);
  tick(4);
  EXPECT_EQ(polygon(1)->ceiling_height, 524);
  tick(3);
  EXPECT_EQ(polygon(1)->ceiling_height, 524);
  EXPECT_EQ(take_sounds_played(), (std::vector<int16>{26})) << "once, not every tick";
  EXPECT_NE(platform(0)->dynamic_flags & _platform_is_extending, 0) << "still closing";

  // With the monster gone the door closes on by itself: 424, then 324. These successful moves are
  // what allows the sound to be heard once more.
  set_monster_obstruction(NONE, 0);
  tick(2);
  EXPECT_EQ(polygon(1)->ceiling_height, 324);
  // Now 299 tall: the gap of 324 fits it and the next one, 224, does not. Both ticks are refused,
  // yet only the first is heard.
  set_monster_obstruction(1, 300);
  tick(2);
  EXPECT_EQ(polygon(1)->ceiling_height, 324);
  EXPECT_EQ(take_sounds_played(), (std::vector<int16>{26})) << "a new stretch of movement, a new sound";
}

// A move refused on its way to an end still counts as reaching that end.
TEST_F(Platforms, RefusedLastStepStillEndsTheStretch)
{
  // Speed 250 and delay 5 put the ceiling at 24 before the final step: up in five ticks (250, 500,
  // 750, 1000, 1024), a wait whose fifth tick moves to 774, then 524, 274 and 24.
  corridor(3);
  ASSERT_EQ(new_platform(platform_description(0, DOOR_FLAGS & ~_platform_reverses_direction_when_obstructed, 250, 5), 1), 0);
  player_use_platform(0, 0);
  tick(5);
  ASSERT_EQ(polygon(1)->ceiling_height, 1024);
  tick(5);
  tick(3);
  ASSERT_EQ(polygon(1)->ceiling_height, 24);
  // With a minimum gap of 1 the present gap of 24 is fine and only complete closure is refused.
  // The last step is cut from 250 to 24 and aims at exactly 0, so the refusal falls on the step
  // that would have reached the end.
  set_monster_obstruction(1, 1);
  tick();
  // The surface has not arrived, but the platform is treated as if it had: it no longer moves, its
  // wait is set to the full delay and the closed end deactivates it. The ceiling simply stays at
  // 24.
  EXPECT_EQ(polygon(1)->ceiling_height, 24);
  EXPECT_EQ(platform(0)->dynamic_flags & _platform_is_moving, 0);
  EXPECT_EQ(platform(0)->ticks_until_restart, 5);
  EXPECT_FALSE(platform_is_active(0)) << "its closed end switches it off";
}

// The lift's limits are the neighbouring floors, 0 and 512. At 17 a tick the run takes 31 ticks,
// because 30 steps cover 510 and the last one is cut to 2. Besides the lift itself, the test
// follows the heights stored in lines and endpoints, which have to be refreshed with every move.
TEST_F(Platforms, LiftRunsBetweenItsNeighboursFloorsCarryingWhatLiesOnIt)
{
  builder.add_rectangle(0, 0, 1024, 1024, 0, 1024);
  builder.add_rectangle(1024, 0, 2048, 1024, 0, 1024);
  builder.add_rectangle(2048, 0, 3072, 1024, 512, 1024);
  install();
  ASSERT_EQ(new_platform(platform_description(3, LIFT_FLAGS, 17, 60), 1), 0);
  EXPECT_EQ(platform(0)->minimum_floor_height, 0);
  EXPECT_EQ(platform(0)->maximum_floor_height, 512);
  EXPECT_EQ(polygon(1)->floor_height, 512) << "starts up";
  EXPECT_TRUE(platform_is_active(0));

  // The crate lies exactly on the raised floor and must follow it. The second object hangs at 700,
  // above the floor throughout, and must keep its height.
  const int16 crate = new_object_in_polygon(point3d(1500, 500, 512), 1, 0, 0);
  const int16 hanging = new_object_in_polygon(point3d(1600, 500, 700), 1, 0, 0);
  const int16 low_line = builder.line_between(point2d(1024, 0), point2d(1024, 1024));
  const int16 high_line = builder.line_between(point2d(2048, 0), point2d(2048, 1024));
  const int16 low_corner = builder.endpoint_at(point2d(1024, 0));
  const int16 high_corner = builder.endpoint_at(point2d(2048, 0));
  // Creation already refreshes the neighbourhood: the lift's floor starts at 512, so the line
  // towards room 0 and the corner on it take their highest floor from the lift.
  EXPECT_EQ(line_data_at(low_line)->highest_adjacent_floor, 512);
  EXPECT_EQ(endpoint_data_at(low_corner)->supporting_polygon_index, 1);

  tick();
  EXPECT_EQ(polygon(1)->floor_height, 495);
  EXPECT_EQ(get_object_data(crate)->location.z, 495);
  EXPECT_EQ(get_object_data(hanging)->location.z, 700);
  EXPECT_EQ(line_data_at(low_line)->highest_adjacent_floor, 495);
  // The far side does not follow the lift down, since room 2 keeps its floor at 512. Its corner is
  // accordingly supported by polygon 2 once the lift has dropped to 495.
  EXPECT_EQ(line_data_at(high_line)->highest_adjacent_floor, 512);
  EXPECT_EQ(endpoint_data_at(low_corner)->highest_adjacent_floor_height, 495);
  EXPECT_EQ(endpoint_data_at(high_corner)->highest_adjacent_floor_height, 512);
  EXPECT_EQ(endpoint_data_at(high_corner)->supporting_polygon_index, 2);
  EXPECT_EQ(endpoint_data_at(high_corner)->lowest_adjacent_ceiling_height, 1024);

  // The 31st step in all. From 2 the floor is cut to 0, not carried on to -15.
  tick(30);
  EXPECT_EQ(polygon(1)->floor_height, 0);
  EXPECT_EQ(get_object_data(crate)->location.z, 0);
  EXPECT_EQ(endpoint_data_at(low_corner)->supporting_polygon_index, 0) << "the first of the equal floors";
  EXPECT_TRUE(platform_is_active(0));
  // The lift reached its low end on the last tick with a wait of 60. It stays for 59 ticks and the
  // 60th takes the first step up to 17.
  tick(59);
  EXPECT_EQ(polygon(1)->floor_height, 0);
  tick();
  EXPECT_EQ(polygon(1)->floor_height, 17) << "up again after its 60-tick wait";
  tick(30);
  EXPECT_EQ(polygon(1)->floor_height, 512);
  EXPECT_EQ(get_object_data(crate)->location.z, 512);
  // Unlike the door, the lift stays active at both of its ends, which keeps it running without
  // anyone using it.
  EXPECT_TRUE(platform_is_active(0));
}

// When the steps divide the run exactly, nothing is left over to be cut. The end must be
// recognised on the eighth tick, when the surface is equal to its limit, and not one tick later
// when a further step would pass it.
TEST_F(Platforms, EachEndIsReachedOnTheTickThatLandsOnIt)
{
  // Runs of 512 at 64 a tick: eight steps land exactly on each end.
  const struct {
    const char* what;
    uint32 flags;
    world_distance third_floor, third_ceiling; // the neighbour that sets the far limit
  } rows[] = {
      {"a floor", _platform_is_initially_active | _platform_is_initially_extended | _platform_comes_from_floor, 512,
       1024},
      {"a ceiling", _platform_is_initially_active | _platform_is_initially_extended | _platform_comes_from_ceiling, 0,
       512},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    // A new builder for each row, because rectangles added to the old one would join the previous
    // map.
    builder = world_map_builder();
    builder.add_rectangle(0, 0, 1024, 1024, 0, 1024);
    builder.add_rectangle(1024, 0, 2048, 1024, 0, 1024);
    builder.add_rectangle(2048, 0, 3072, 1024, r.third_floor, r.third_ceiling);
    install();
    // Type 4 is used because it has a sound for stopping in both directions. Types 0 and 3 have
    // none, so the check for a single stop sound would find nothing with them.
    ASSERT_EQ(new_platform(platform_description(4, r.flags, 64, 10), 1), 0);
    const platform_data* p = platform(0);
    const bool floor = (r.flags & _platform_comes_from_floor) != 0;
    // The one surface that moves in this row. Extending raises a floor but lowers a ceiling, so
    // the extended limit below is the floor's maximum or the ceiling's minimum.
    auto at = [&] { return floor ? polygon(1)->floor_height : polygon(1)->ceiling_height; };
    const world_distance extended = floor ? p->maximum_floor_height : p->minimum_ceiling_height;
    const world_distance contracted = floor ? p->minimum_floor_height : p->maximum_ceiling_height;
    ASSERT_EQ(512, std::abs(extended - contracted));
    ASSERT_EQ(extended, at());

    // The first pass contracts and the second extends. The first needs 7 ticks to come within one
    // step of the end, the second only 6, because the last tick of the first pass has already made
    // its first step.
    for (int end = 0; end < 2; ++end) {
      const bool extending = end == 1;
      const uint16 end_flag = extending ? _platform_is_fully_extended : _platform_is_fully_contracted;
      // The tick that ends the wait takes the first step of the way back.
      tick(extending ? 6 : 7);
      EXPECT_EQ(0, p->dynamic_flags & (_platform_is_fully_extended | _platform_is_fully_contracted)) << end;
      EXPECT_NE(0, p->dynamic_flags & _platform_is_moving) << end;
      // Drops the sound made at the start of the run, so that only what the landing tick plays is
      // counted.
      heard.clear();
      tick();
      EXPECT_EQ(extending ? extended : contracted, at()) << end;
      EXPECT_NE(0, p->dynamic_flags & end_flag) << end << ": marked on the tick it lands there";
      EXPECT_EQ(0, p->dynamic_flags & _platform_is_moving) << end;
      EXPECT_EQ(10, p->ticks_until_restart) << end;
      // The direction flag turns over on arrival, before the wait: at the contracted end it
      // already says extending, at the extended end it is clear.
      EXPECT_EQ(extending ? 0 : _platform_is_extending, p->dynamic_flags & _platform_is_extending) << end;
      EXPECT_EQ(1u, take_sounds_played().size()) << end << ": the stop sound";
      tick(9);
      EXPECT_EQ(extending ? extended : contracted, at()) << end << ": waiting";
      // The tenth tick of the wait, which sets the platform moving again for the next pass.
      tick();
    }
  }
}

// How the travel of floor and ceiling follows from the flags, the neighbours and any heights
// given. In the flags 0x40 moves the floor, 0x80 the ceiling, 0x20 asks for full extension and
// 0x20000 brings in the polygon's own height.
TEST_F(Platforms, LimitsComeFromTheNeighboursUnlessGiven)
{
  // One set of flags with optional limits, and the four limits expected from it. A maximum or
  // minimum of NONE means that the platform works that limit out for itself.
  struct row {
    const char* what;
    uint32 flags;
    world_distance maximum, minimum;
    world_distance minimum_floor, maximum_floor, minimum_ceiling, maximum_ceiling;
  };
  // Neighbours: floor -100 ceiling 900 on one side, floor 200 ceiling 1200
  // on the other; the platform's polygon has floor 0 and ceiling 1000.
  const row rows[] = {
      {"split", 0xC0, NONE, NONE, -100, 550, 550, 1200},
      {"split, given", 0xC0, 800, 50, 50, 425, 425, 800},
      {"split, full extension", 0xE0, NONE, NONE, -100, 550, 550, 1200},
      {"floor", 0x40, NONE, NONE, -100, 200, 1000, 1000},
      {"floor, given", 0x40, 700, -50, -50, 700, 1000, 1000},
      {"floor, full extension", 0x60, NONE, NONE, -100, 1000, 1000, 1000},
      {"floor, own height", 0x20040, NONE, NONE, -100, 0, 1000, 1000},
      {"floor, own height, full extension", 0x20060, NONE, NONE, 0, 1000, 1000, 1000},
      {"ceiling", 0x80, NONE, NONE, 0, 0, 900, 1200},
      {"ceiling, own height", 0x20080, NONE, NONE, 0, 0, 1000, 1200},
      {"ceiling, full extension", 0xA0, NONE, NONE, 0, 0, 0, 1200},
      {"ceiling, own height, full extension", 0x200A0, NONE, NONE, 0, 0, 0, 1000},
      {"nothing moves", 0x0, NONE, NONE, 0, 0, 1000, 1000},
  };
  // Where both surfaces move they meet halfway between the outer limits: (-100 + 1200) / 2 = 550,
  // or (50 + 800) / 2 = 425 with given heights. A floor alone runs between the lowest and highest
  // neighbouring floors, -100 and 200, and full extension carries it on to the polygon's own
  // ceiling at 1000.
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    builder = world_map_builder();
    builder.add_rectangle(0, 0, 1024, 1024, -100, 900);
    builder.add_rectangle(1024, 0, 2048, 1024, 0, 1000);
    builder.add_rectangle(2048, 0, 3072, 1024, 200, 1200);
    install();
    ASSERT_EQ(new_platform(platform_description(1, r.flags, 10, 10, r.maximum, r.minimum), 1), 0);
    const platform_data* p = platform(0);
    EXPECT_EQ(p->minimum_floor_height, r.minimum_floor);
    EXPECT_EQ(p->maximum_floor_height, r.maximum_floor);
    EXPECT_EQ(p->minimum_ceiling_height, r.minimum_ceiling);
    EXPECT_EQ(p->maximum_ceiling_height, r.maximum_ceiling);
    // Not initially extended: each moving surface starts contracted.
    EXPECT_EQ(polygon(1)->floor_height, (r.flags & 0x40) ? r.minimum_floor : 0);
    EXPECT_EQ(polygon(1)->ceiling_height, (r.flags & 0x80) ? r.maximum_ceiling : 1000);
    // None of the rows has the initially active flag, so the platform rests at its contracted end
    // with extending as its next direction.
    EXPECT_EQ(p->dynamic_flags, _platform_is_extending | _platform_is_fully_contracted);
  }
}

TEST_F(Platforms, NewPlatformRefusedWhenTheArrayIsFull)
{
  corridor(3);
  // Replaces the 8 slots that corridor made with a single one, which the first platform then
  // takes.
  platforms.assign_zeroed(1);
  ASSERT_EQ(new_platform(platform_description(1, 0x40, 10, 10), 0), 0);
  // Set explicitly so that the check below shows the refused call leaving the polygon's type
  // alone.
  polygon(1)->type = _polygon_is_normal;
  EXPECT_EQ(new_platform(platform_description(1, 0x40, 10, 10), 1), NONE);
  EXPECT_EQ(polygon(1)->type, _polygon_is_normal);
  EXPECT_EQ(dynamic_world->platform_count, 1);
}

// A platform stores, for each corner, the polygons and lines that meet there, and these lists are
// appended to map_indexes. Their positions are 16-bit, so the total may not pass INT16_MAX. A
// refusal must then undo everything that was already done.
TEST_F(Platforms, NewPlatformRefusedWhenTheMapIndexesCannotHoldItsLists)
{
  // Room 1 of three: each of its four corners has two polygons and three lines.
  corridor(3);
  // Twenty entries. The loop tries room for 19, where the list would grow to 32768 and is refused,
  // and room for 20, where it ends at exactly 32767 and is accepted.
  const size_t lists = 4 * (2 + 3);
  for (size_t room : {lists - 1, lists}) {
    SCOPED_TRACE(room);
    // Both runs share one map, so the count, the polygon and the index list are put back by hand
    // before each.
    dynamic_world->platform_count = 0;
    polygon(1)->type = _polygon_is_normal;
    // A value that new_platform would not write here, since the platform's index would be 0.
    // Finding 7 again shows that the polygon was left alone or restored.
    polygon(1)->permutation = 7;
    map_indexes.assign_zeroed(size_t(INT16_MAX) - room);
    // The count and the size of the list have to agree before the call, and the checks below
    // expect them to agree again after a refusal.
    dynamic_world->map_index_count = int16(map_indexes.size());
    const int16 made = new_platform(platform_description(1, 0x40, 10, 10), 1);
    if (room < lists) {
      EXPECT_EQ(NONE, made);
      EXPECT_EQ(_polygon_is_normal, polygon(1)->type);
      EXPECT_EQ(7, polygon(1)->permutation);
      EXPECT_EQ(0, dynamic_world->platform_count);
      EXPECT_EQ(size_t(INT16_MAX) - room, map_indexes.size()) << "what was appended is taken back";
      EXPECT_EQ(int16(map_indexes.size()), dynamic_world->map_index_count);
    } else {
      EXPECT_EQ(0, made);
      EXPECT_EQ(INT16_MAX, dynamic_world->map_index_count);
      EXPECT_TRUE(platform_data_is_valid(*platform(0)));
    }
  }
}

// A platform accepts one change of state and then holds it until the next update. This is also
// what stops chains of neighbours from switching each other back and forth within one tick.
TEST_F(Platforms, ChangesStateAtMostOncePerTick)
{
  corridor(3);
  ASSERT_EQ(new_platform(*get_default_static_platform_data(0), 1), 0);
  EXPECT_TRUE(request_platform_state(0, true));
  // The two functions answer differently: set_platform_state returns the state the platform ends
  // in, request_platform_state whether that is the state asked for. The same refusal therefore
  // gives true here and false on the next line.
  EXPECT_TRUE(set_platform_state(0, false, NONE)) << "already changed this tick: stays active";
  EXPECT_FALSE(request_platform_state(0, false));
  tick();
  take_sounds_played();
  // Deactivating a moving platform sounds like an obstruction.
  EXPECT_TRUE(request_platform_state(0, false));
  EXPECT_FALSE(platform_is_active(0));
  EXPECT_EQ(take_sounds_played(), (std::vector<int16>{26}));
  // Refused for the same reason in the other direction: the platform was just deactivated and has
  // to wait for an update.
  EXPECT_FALSE(request_platform_state(0, true));
  tick();
  EXPECT_TRUE(request_platform_state(0, true));
  // Deactivating what is not active changes nothing and is silent.
  tick();
  // Clears the active bit behind the platform's back, leaving the other flags of a platform in
  // motion as they are. The request then finds it inactive already and succeeds without the
  // stopping sound heard earlier.
  platform(0)->dynamic_flags = uint16(platform(0)->dynamic_flags & ~_platform_is_active);
  take_sounds_played();
  EXPECT_TRUE(request_platform_state(0, false));
  EXPECT_TRUE(take_sounds_played().empty());
}

// Three doors: 0 and 1 share tag 5, each with one restriction, and 2 has tag 0. The numbers follow
// the order of creation and not the rooms, so platform 1 is in room 3 and platform 2 in room 2.
TEST_F(Platforms, RequestsRespectTheFlagsAndTagsZeroMatchesNothing)
{
  corridor(5);
  ASSERT_EQ(new_platform(platform_description(0, DOOR_FLAGS | _platform_cannot_be_externally_deactivated, 34, 10, NONE,
                                     NONE, 5),
                         1),
            0);
  ASSERT_EQ(new_platform(platform_description(0, DOOR_FLAGS | _platform_activates_only_once, 34, 10, NONE, NONE, 5), 3), 1);
  ASSERT_EQ(new_platform(platform_description(0, DOOR_FLAGS, 34, 10), 2), 2); // tag 0

  // Tag 0 stands for no tag. Platform 2 carries it and would be activated if it were compared like
  // the others.
  EXPECT_FALSE(request_tagged_platforms_state(0, true));
  EXPECT_FALSE(platform_is_active(2));
  EXPECT_TRUE(request_tagged_platforms_state(5, true));
  EXPECT_TRUE(platform_is_active(0));
  EXPECT_TRUE(platform_is_active(1));
  EXPECT_FALSE(request_tagged_platforms_state(9, true));
  // Without an update in between, the next request would be refused by the limit of one change per
  // tick, and the flag would not be tested at all.
  tick();
  EXPECT_FALSE(request_platform_state(0, false)) << "cannot be deactivated on request";
  EXPECT_TRUE(platform_is_active(0));
  EXPECT_TRUE(request_platform_state(1, false));
  tick();
  // A tick has passed since it was switched off, so what refuses the request is its earlier
  // activation.
  EXPECT_FALSE(request_platform_state(1, true)) << "activates only once";
  EXPECT_FALSE(platform_is_active(1));
  // A switch is usable only while it could still change something. Platform 1 has used up its one
  // activation, platform 0 is on and may not be switched off, and platform 2 can still be
  // activated.
  EXPECT_FALSE(platform_switch_usable(1));
  EXPECT_FALSE(platform_switch_usable(0)) << "on and cannot be switched off";
  EXPECT_TRUE(platform_switch_usable(2)) << "never used";
}

// Platforms 0, 1 and 2 lie side by side in rooms 1, 2 and 3, and the middle one passes its changes
// on. Its parent is the platform that caused a change, or NONE when the request came from outside.
TEST_F(Platforms, AdjacentPlatformsFollowAndTheParentCanBeSpared)
{
  corridor(5);
  ASSERT_EQ(new_platform(platform_description(1, 0x40, 10, 10), 1), 0);
  ASSERT_EQ(new_platform(platform_description(1, 0x40 | _platform_activates_adjacent_platforms_when_activating, 10, 10), 2),
            1);
  ASSERT_EQ(new_platform(platform_description(1, 0x40, 10, 10), 3), 2);

  // 1 activates both its neighbours and names itself their parent.
  EXPECT_TRUE(request_platform_state(1, true));
  EXPECT_TRUE(platform_is_active(0));
  EXPECT_TRUE(platform_is_active(2));
  EXPECT_EQ(platform(0)->parent_platform_index, 1);
  EXPECT_EQ(platform(2)->parent_platform_index, 1);
  EXPECT_EQ(platform(1)->parent_platform_index, NONE);

  // Deactivating its neighbours on activation, sparing its parent.
  builder = world_map_builder();
  corridor(5);
  // The outer two start active this time (0x41), so that being switched off can be seen.
  const uint32 deactivating = 0x40 | _platform_deactivates_adjacent_platforms_when_activating;
  ASSERT_EQ(new_platform(platform_description(1, 0x41, 10, 10), 1), 0);
  ASSERT_EQ(new_platform(platform_description(1, deactivating | _platform_does_not_activate_parent, 10, 10), 2), 1);
  ASSERT_EQ(new_platform(platform_description(1, 0x41, 10, 10), 3), 2);
  // Names platform 0 as the cause of the activation. With the flag that spares the parent only
  // platform 2 is switched off.
  EXPECT_TRUE(set_platform_state(1, true, 0));
  EXPECT_TRUE(platform_is_active(0)) << "its parent is spared";
  EXPECT_FALSE(platform_is_active(2));

  // And on deactivation: 0x10 activates them, 0x200000 deactivates them.
  tick();
  // The flags are changed on the running record, so the second half goes on from the state reached
  // here: 0 active, 1 active and 2 inactive.
  platform(1)->static_flags = 0x40 | _platform_activates_adjacent_platforms_when_deactivating;
  EXPECT_FALSE(set_platform_state(1, false, NONE));
  EXPECT_TRUE(platform_is_active(2));
  // Lets platforms 1 and 2 change again, as both did so in the tick just ended.
  tick();
  platform(1)->static_flags = 0x40 | _platform_deactivates_adjacent_platforms_when_deactivating;
  // Switching on does nothing to the neighbours now, since the flag set above acts on deactivation
  // only. Both are still active when the platform is switched off two lines below.
  ASSERT_TRUE(set_platform_state(1, true, NONE));
  tick();
  EXPECT_FALSE(set_platform_state(1, false, NONE));
  EXPECT_FALSE(platform_is_active(0));
  EXPECT_FALSE(platform_is_active(2));
}

// The platform's floor starts at 0 and rises to the higher neighbour's 256 at 100 a tick: 100,
// 200, then a step cut to 56. Its neighbour must stay inactive during the run and start on the
// tick that reaches the end.
TEST_F(Platforms, ReachingAnEndCanActivateTheNeighbours)
{
  builder.add_rectangle(0, 0, 1024, 1024, 256, 1024);
  builder.add_rectangle(1024, 0, 2048, 1024, 0, 1024);
  builder.add_rectangle(2048, 0, 3072, 1024, 0, 1024);
  install();
  ASSERT_EQ(new_platform(platform_description(1, 0x41 | _platform_activates_adjacent_platforms_at_each_level, 100, 10), 1),
            0);
  ASSERT_EQ(new_platform(platform_description(1, 0x40, 10, 10), 2), 1);
  tick(2);
  EXPECT_EQ(polygon(1)->floor_height, 200);
  EXPECT_FALSE(platform_is_active(1));
  tick();
  EXPECT_EQ(polygon(1)->floor_height, 256);
  EXPECT_TRUE(platform_is_active(1));
  // The chain records its cause here as well: the platform that arrived becomes the parent of the
  // one it activated.
  EXPECT_EQ(platform(1)->parent_platform_index, 0);
}

TEST_F(Platforms, ActivationSwitchesThePolygonsLights)
{
  polygon_options options;
  // The polygon refers to its lights by index, so the two lights created below must receive
  // exactly 0 and 1.
  options.floor_lightsource_index = 0;
  options.ceiling_lightsource_index = 1;
  builder.add_rectangle(0, 0, 1024, 1024);
  builder.add_rectangle(1024, 0, 2048, 1024, options);
  install();
  static_light_data d = static_light_data();
  lighting_function_specification* all[] = {&d.primary_active,   &d.secondary_active,   &d.becoming_active,
                                            &d.primary_inactive, &d.secondary_inactive, &d.becoming_inactive};
  // Every phase gets a period, where the zeroed record would leave it at 0.
  for (lighting_function_specification* s : all)
    s->period = 30;
  ASSERT_EQ(new_light(d), 0);
  ASSERT_EQ(new_light(d), 1);
  ASSERT_EQ(new_platform(platform_description(1, 0x40 | _platform_activates_light | _platform_deactivates_light, 10, 10), 1),
            0);
  ASSERT_TRUE(request_platform_state(0, true));
  // Both lights report the new state at once, without an update of the lights, because only the
  // platforms are run here.
  EXPECT_TRUE(light_is_on(0));
  EXPECT_TRUE(light_is_on(1));
  // Needed before the platform can be switched off, since it was activated in the tick that ends
  // here.
  tick();
  ASSERT_TRUE(request_platform_state(0, false));
  EXPECT_FALSE(light_is_on(0));
  EXPECT_FALSE(light_is_on(1));
}

// With speed 512 and no delay the door opens in two ticks and closes in the next two. The bodies
// are put in while it is open, and only objects owned as garbage may be removed on closing.
TEST_F(Platforms, ClosingDoorWhoseFloorAndCeilingMeetRemovesTheDeadBodies)
{
  corridor(3);
  ASSERT_EQ(new_platform(platform_description(0, DOOR_FLAGS, 512, 0), 1), 0);
  player_use_platform(0, 0);
  tick(2);
  ASSERT_EQ(polygon(1)->ceiling_height, 1024);
  std::vector<int16> bodies;
  for (int i = 0; i < 3; ++i) {
    bodies.push_back(new_object_in_polygon(point3d(int16(1100 + 200 * i), 500, 0), 1, 0, 0));
    SET_OBJECT_OWNER(get_object_data(bodies.back()), _object_is_garbage);
  }
  // A control object in the same polygon. It is not garbage, so it must outlive the closing.
  const int16 item = new_object_in_polygon(point3d(1500, 300, 0), 1, 0, 0);
  SET_OBJECT_OWNER(get_object_data(item), _object_is_item);
  // Two ticks close the door, to 512 and to 0. The third finds it switched off and changes
  // nothing.
  tick(3);
  ASSERT_EQ(polygon(1)->ceiling_height, 0);
  for (int16 body : bodies)
    EXPECT_TRUE(SLOT_IS_FREE(&objects[size_t(body)])) << body;
  EXPECT_TRUE(SLOT_IS_USED(&objects[size_t(item)]));
  // The polygon's object list has been relinked past the three removed bodies and the item alone
  // is left in it.
  EXPECT_EQ(polygon(1)->first_object, item);
}

TEST_F(Platforms, DoorThatStopsShortOfTheFloorLeavesTheBodies)
{
  corridor(3);
  // The last argument is a given minimum height of 100, which leaves a gap between floor and
  // ceiling in the closed door. The bodies go only where the two surfaces meet.
  ASSERT_EQ(new_platform(platform_description(0, DOOR_FLAGS, 512, 0, NONE, 100), 1), 0);
  ASSERT_EQ(polygon(1)->ceiling_height, 100);
  player_use_platform(0, 0);
  tick(2);
  const int16 body = new_object_in_polygon(point3d(1500, 500, 0), 1, 0, 0);
  SET_OBJECT_OWNER(get_object_data(body), _object_is_garbage);
  tick(3);
  ASSERT_EQ(polygon(1)->ceiling_height, 100);
  // The closed end counts as reached at 100 too, so the door switches off as usual and only the
  // removal is left out.
  EXPECT_FALSE(platform_is_active(0));
  EXPECT_TRUE(SLOT_IS_USED(&objects[size_t(body)]));
}

// Runs the same obstruction with and without the damage flag. The refusal of the move must be the
// same in both, and only the harm and its sound may differ.
TEST_F(Platforms, CrushingPlatformsHurtWhatTheyCannotCloseOn)
{
  const damage_definition& crush = get_platform_definition(6)->damage;
  ASSERT_EQ(crush.base, 30);
  // The sound manager names the crunch; here the table does.
  const int16 CRUNCH = 3;
  heard.answer(&world_services::crunched_sound, CRUNCH);
  for (const bool crushes : {true, false}) {
    SCOPED_TRACE(crushes ? "crushing" : "not crushing");
    // The new map also removes the previous monster's object, so set_monster_obstruction has to
    // place it afresh in each run.
    builder = world_map_builder();
    corridor(3);
    const uint32 flags = DOOR_FLAGS | (crushes ? uint32(_platform_causes_damage) : 0);
    ASSERT_EQ(new_platform(platform_description(6, flags, 100, 2), 1), 0);
    player_use_platform(0, 0);
    // Eleven ticks to open at 100 a tick, then two for the delay, the second of which moves down
    // to 924.
    tick(13);
    ASSERT_EQ(polygon(1)->ceiling_height, 924) << "open, then on its way down";
    set_monster_obstruction(1, 500);
    tick(4);
    ASSERT_EQ(polygon(1)->ceiling_height, 524);
    // Forgets the sounds of opening and closing, so that those of the refused tick stand alone.
    take_sounds_played();
    tick();
    EXPECT_EQ(polygon(1)->ceiling_height, 524) << "refused: nothing moved";
    const int lost = 1000 - monsters[0].vitality;
    const std::vector<int16> sounds = take_sounds_played();
    const bool crunched = std::find(sounds.begin(), sounds.end(), CRUNCH) != sounds.end();
    if (crushes) {
      EXPECT_GE(lost, crush.base);
      // The damage is the base plus a random part from 0 to random - 1, here 30 to 39. The max
      // keeps the upper bound correct for a definition without a random part.
      EXPECT_LE(lost, crush.base + std::max<int>(crush.random - 1, 0));
      EXPECT_TRUE(crunched);
    } else {
      EXPECT_EQ(lost, 0);
      EXPECT_FALSE(crunched);
    }
  }
}

// One door is taken through each state in which a player may use it. The steps build on one
// another: the number of keys and the position of the door carry over from one to the next.
TEST_F(Platforms, ActionKeyOnAPlatform)
{
  corridor(3);
  dynamic_world->player_count = 1;
  // Gives type 0 a key, item 5. The definition is looked up by type when the platform is used, and
  // TearDown takes the key away again.
  ASSERT_TRUE(parse("<platform index=\"0\" item=\"5\"/>"));

  // Not for players: refused aloud.
  ASSERT_EQ(new_platform(platform_description(0, DOOR_FLAGS & ~_platform_is_player_controllable, 100, 3), 1), 0);
  player_use_platform(0, 0);
  EXPECT_FALSE(platform_is_active(0));
  // Type 0 has the same number, 26, for the uncontrollable and the obstructed sound, so this shows
  // that the refusal was heard but not which of the two was asked for.
  EXPECT_EQ(take_sounds_played(), (std::vector<int16>{26}));

  // A key is needed and given up.
  platform(0)->static_flags = DOOR_FLAGS;
  players[0].items[5] = 0;
  player_use_platform(0, 0);
  EXPECT_FALSE(platform_is_active(0));
  EXPECT_EQ(take_sounds_played(), (std::vector<int16>{26}));
  // Two keys: one is spent now and the other on the later activation, so that both the count going
  // down and the last key going can be seen.
  players[0].items[5] = 2;
  player_use_platform(0, 0);
  EXPECT_TRUE(platform_is_active(0));
  EXPECT_EQ(players[0].items[5], 1);

  // Moving with reversal: the key turns it round.
  tick(2);
  ASSERT_EQ(polygon(1)->ceiling_height, 200);
  take_sounds_played();
  // Turning the door round while it moves costs no key. The count is still 1 when it is checked
  // further down.
  player_use_platform(0, 0);
  EXPECT_NE(platform(0)->dynamic_flags & _platform_is_extending, 0);
  EXPECT_EQ(take_sounds_played(), (std::vector<int16>{24}));
  tick();
  EXPECT_EQ(polygon(1)->ceiling_height, 100);

  // Shut and switched off in this tick: it cannot start again before the
  // next, and the key stays with the player.
  tick();
  ASSERT_EQ(polygon(1)->ceiling_height, 0);
  ASSERT_FALSE(platform_is_active(0));
  take_sounds_played();
  player_use_platform(0, 0);
  EXPECT_FALSE(platform_is_active(0));
  EXPECT_EQ(players[0].items[5], 1);
  EXPECT_EQ(take_sounds_played(), (std::vector<int16>{26}));
  tick();
  player_use_platform(0, 0);
  EXPECT_TRUE(platform_is_active(0));
  // When the last key is given up the entry becomes NONE, not 0.
  EXPECT_EQ(players[0].items[5], NONE);

  // Waiting at an end: the key cuts the wait short.
  tick(11);
  ASSERT_EQ(polygon(1)->ceiling_height, 1024);
  ASSERT_EQ(platform(0)->ticks_until_restart, 3);
  // The player has no key left at this point, so the call also shows that cutting the wait short
  // needs none. The platform moves on the next update and not within the call.
  player_use_platform(0, 0);
  EXPECT_EQ(platform(0)->ticks_until_restart, 0);
  tick();
  EXPECT_EQ(polygon(1)->ceiling_height, 924);

  // Moving without reversal, or not to be switched off: refused aloud.
  take_sounds_played();
  // The door is closing at 924 here. The two flags are tried one after the other on the same
  // running platform, and neither use may change its direction, as the last check confirms.
  platform(0)->static_flags = DOOR_FLAGS & ~_platform_reverses_direction_when_obstructed;
  player_use_platform(0, 0);
  EXPECT_EQ(take_sounds_played(), (std::vector<int16>{26}));
  platform(0)->static_flags = DOOR_FLAGS | _platform_cannot_be_externally_deactivated;
  player_use_platform(0, 0);
  EXPECT_EQ(take_sounds_played(), (std::vector<int16>{26}));
  EXPECT_EQ(platform(0)->dynamic_flags & _platform_is_extending, _platform_is_extending);
}

// Walking in is treated as a wish to activate, but doors are exempt from it. The second platform
// is not a door and may be controlled by players, though not by monsters.
TEST_F(Platforms, EnteringActivatesOnlyWhatTheEntererMayControl)
{
  corridor(4);
  ASSERT_EQ(new_platform(platform_description(0, DOOR_FLAGS, 34, 10), 1), 0);
  ASSERT_EQ(new_platform(platform_description(1, 0x40 | _platform_is_player_controllable, 10, 10), 2), 1);
  platform_was_entered(0, true);
  EXPECT_FALSE(platform_is_active(0)) << "doors open by the key, not by walking in";
  platform_was_entered(1, false);
  EXPECT_FALSE(platform_is_active(1)) << "not for monsters";
  platform_was_entered(1, true);
  EXPECT_TRUE(platform_is_active(1));
}

TEST_F(Platforms, LiquidSurfacePassedByTheFloorIsHeard)
{
  builder.add_rectangle(0, 0, 1024, 1024, 0, 1024);
  builder.add_rectangle(1024, 0, 2048, 1024, 0, 1024);
  builder.add_rectangle(2048, 0, 3072, 1024, 512, 1024);
  install();
  media_data water = media_data();
  water.type = 0;
  water.light_index = NONE;
  // Low and high are equal, so the surface stands at 300 whatever the light would make of it.
  water.low = water.high = 300;
  ASSERT_EQ(new_media(water), 0);
  // Set before new_platform, because creation is where the platform first works out on which side
  // of the surface its floor and ceiling are. At 512 and 1024 both are above it.
  polygon(1)->media_index = 0;
  ASSERT_EQ(new_platform(platform_description(3, LIFT_FLAGS, 17, 60), 1), 0);
  EXPECT_EQ(platform(0)->dynamic_flags & (_platform_floor_below_media | _platform_ceiling_below_media), 0);
  EXPECT_TRUE(take_sounds_played().empty()) << "creation is silent";

  std::vector<int> heard_at;
  // Hides the fixture's recorder of the same name within this test. take_sounds_played is a member
  // of the fixture and still reads the recorder.
  std::vector<int16> heard;
  // 120 ticks hold one run down and almost all of the run back up: the floor reaches 0 on tick 31
  // and starts again on tick 91, so it passes the surface once in each direction.
  for (int t = 1; t <= 120; ++t) {
    tick();
    for (int16 s : take_sounds_played()) {
      heard.push_back(s);
      heard_at.push_back(polygon(1)->floor_height);
    }
  }
  EXPECT_EQ(heard, (std::vector<int16>{110, 109}));
  // Going down, twelve steps leave the floor at 308 and the thirteenth puts it at 291, below 300.
  // Coming up, seventeen steps reach 289 and the eighteenth 306. Each sound belongs to the tick of
  // the crossing.
  EXPECT_EQ(heard_at, (std::vector<int>{512 - 13 * 17, 18 * 17}));
}

// A texture is placed relative to its surface, so when the ceiling moves by 34 the offset of each
// affected side has to change by as much to keep the picture still. The sides start at offset 0,
// and what is read below is the correction alone.
TEST_F(Platforms, WallTexturesStayInPlaceAsTheCeilingMoves)
{
  corridor(3);
  const int16 shared = builder.line_between(point2d(1024, 0), point2d(1024, 1024));
  // Two sides of one line: the first is seen from inside the platform, the second from room 0.
  // Their corrections have opposite signs, -34 and 34.
  const int16 own_side = adjacent_side_of_line(1, shared);
  const int16 far_side = adjacent_side_of_line(0, shared);
  const int16 wall = builder.line_between(point2d(1024, 0), point2d(2048, 0));
  const int16 wall_side = adjacent_side_of_line(1, wall);
  const int16 other_shared = builder.line_between(point2d(2048, 0), point2d(2048, 1024));
  const int16 low_side = adjacent_side_of_line(1, other_shared);
  // Set before the platform is made, so that creation and the moves both treat this side as a low
  // one.
  side_data_at(low_side)->type = _low_side;
  ASSERT_EQ(new_platform(platform_description(0, DOOR_FLAGS, 34, 10), 1), 0);
  player_use_platform(0, 0);
  tick();
  EXPECT_EQ(side_data_at(own_side)->primary_texture.y0, -34);
  EXPECT_EQ(side_data_at(far_side)->primary_texture.y0, 34);
  EXPECT_EQ(side_data_at(wall_side)->primary_texture.y0, -34);
  // A low side measures from the lower of the old line ceiling (0, the door
  // was shut) and the polygon's ceiling.
  EXPECT_EQ(side_data_at(low_side)->primary_texture.y0, -34);
  tick();
  EXPECT_EQ(side_data_at(own_side)->primary_texture.y0, -68);
  EXPECT_EQ(side_data_at(low_side)->primary_texture.y0, -68);

  // A side of a kind the walls never take here is reported and left alone.
  LogCapture log;
  // Only this wall gets the other type. Its offset must stay at the -68 of the two earlier ticks
  // while the ceiling goes on moving.
  side_data_at(wall_side)->type = _composite_side;
  tick();
  EXPECT_EQ(side_data_at(wall_side)->primary_texture.y0, -68);
  EXPECT_NE(log.body().find(std::string("wasn\xD5t expecting side #") + std::to_string(wall_side) + " to have type #3"),
            std::string::npos)
      << log.body();
}

TEST_F(Platforms, LineAndEndpointFlagsFollowTheOpening)
{
  // A 3 x 3 grid of rooms with the door in the middle: each of its corners
  // has four lines, none of them a wall.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x)
      builder.add_rectangle(int16(x * 1024), int16(y * 1024), int16(x * 1024 + 1024), int16(y * 1024 + 1024));
  install();
  // Lines with a room on both sides start transparent, as openings do. The outer walls have an
  // owner on one side only and are left as they were.
  for (int16 i = 0; i < dynamic_world->line_count; ++i) {
    line_data* line = line_data_at(i);
    if (line->counterclockwise_polygon_owner != NONE && line->clockwise_polygon_owner != NONE)
      line->flags = TRANSPARENT_LINE_BIT;
  }
  // Rooms are numbered row by row from 0, so the middle one of the nine is 1 * 3 + 1 = 4.
  const polygon_data* door = polygon(4);
  // Marks the door's edges as lines whose heights change while the level runs.
  for (int i = 0; i < 4; ++i)
    line_data_at(door->line_indexes[i])->flags |= VARIABLE_ELEVATION_LINE_BIT;
  ASSERT_EQ(new_platform(platform_description(0, DOOR_FLAGS, 512, 10), 4), 0);
  const int16 corner = builder.endpoint_at(point2d(1024, 1024));
  const int16 side_line = builder.line_between(point2d(1024, 1024), point2d(2048, 1024));
  // The door is created shut, so its edges turn from transparent to solid at once, before anything
  // has moved.
  EXPECT_NE(line_data_at(side_line)->flags & SOLID_LINE_BIT, 0);
  EXPECT_EQ(line_data_at(side_line)->flags & TRANSPARENT_LINE_BIT, 0);
  EXPECT_EQ(endpoint_data_at(corner)->flags & (_endpoint_is_solid | _endpoint_is_transparent), _endpoint_is_solid);

  player_use_platform(0, 0);
  // One step of 512 opens the door halfway, which is enough to make its edges passable and
  // transparent.
  tick();
  EXPECT_EQ(line_data_at(side_line)->flags & SOLID_LINE_BIT, 0);
  EXPECT_NE(line_data_at(side_line)->flags & TRANSPARENT_LINE_BIT, 0);
  EXPECT_EQ(line_data_at(side_line)->lowest_adjacent_ceiling, 512);
  // Each corner is judged as its own edge is refreshed: the corner after the
  // first edge sees both its edges new at once, the first corner (whose
  // other edge comes last) on the next move.
  const int16 next_corner = builder.endpoint_at(point2d(2048, 1024));
  EXPECT_EQ(endpoint_data_at(next_corner)->flags & (_endpoint_is_solid | _endpoint_is_transparent),
            _endpoint_is_transparent);
  EXPECT_EQ(endpoint_data_at(next_corner)->lowest_adjacent_ceiling_height, 512);
  tick();
  EXPECT_EQ(endpoint_data_at(corner)->flags & (_endpoint_is_solid | _endpoint_is_transparent),
            _endpoint_is_transparent);
  // By the second tick the door is fully open at 1024, so the corner that lagged behind gets its
  // flags and its height from the same refresh.
  EXPECT_EQ(endpoint_data_at(corner)->lowest_adjacent_ceiling_height, 1024);
}

// The arguments after the platform are the polygon on the other side, the monster's height, and
// the lowest and highest step in floor height it will take. The answer is legal now, legal after
// waiting, or illegal.
TEST_F(Platforms, MonsterQuestionsAtALiftAndADoor)
{
  builder.add_rectangle(0, 0, 1024, 1024, 0, 1024);
  builder.add_rectangle(1024, 0, 2048, 1024, 0, 1024);
  builder.add_rectangle(2048, 0, 3072, 1024, 512, 1024);
  builder.add_rectangle(0, 1024, 1024, 2048, 0, 1024);
  install();
  // The lift in 1, up at 512 and active.
  ASSERT_EQ(new_platform(platform_description(3, LIFT_FLAGS, 17, 60), 1), 0);
  EXPECT_EQ(platform_allows_monster_exit(0, 2, 400, -1024, 256), _exit_is_legal);
  EXPECT_EQ(platform_allows_monster_entry(0, 2, 400, -1024, 256), _entry_is_legal);
  // Room 2 has 512 between floor and ceiling. A monster 400 tall passes and one 600 tall cannot,
  // however long it waits.
  EXPECT_EQ(platform_allows_monster_exit(0, 2, 600, -1024, 256), _exit_is_illegal) << "no room";
  tick();
  // The floor has left room 2's level and is at 495. The lift is active and will come back to 512,
  // so the monster is told to wait.
  EXPECT_EQ(platform_allows_monster_exit(0, 2, 400, -1024, 256), _exit_will_be_legal);
  EXPECT_EQ(platform_allows_monster_entry(0, 2, 400, -1024, 256), _entry_will_be_legal);
  EXPECT_EQ(platform_allows_monster_exit(0, 0, 400, -1024, 256), _exit_will_be_legal)
      << "room 0 is at the lift's low end";
  // Stops the lift at 495 without a request. As it will not come back by itself, the present
  // heights decide from here on.
  platform(0)->dynamic_flags = uint16(platform(0)->dynamic_flags & ~_platform_is_active);
  EXPECT_EQ(platform_allows_monster_exit(0, 2, 400, -1024, 16), _exit_is_illegal)
      << "inactive: from its floor 495 up to 512 is more than the climb allowed";
  // The step up is 512 - 495 = 17, and a climb of exactly that much is allowed.
  EXPECT_EQ(platform_allows_monster_exit(0, 2, 400, -1024, 17), _exit_is_legal);

  // A door for monsters with a long delay: they wait for it to open.
  builder = world_map_builder();
  corridor(3);
  ASSERT_EQ(new_platform(*get_default_static_platform_data(0), 1), 0);
  EXPECT_EQ(platform_allows_monster_entry(0, 0, 400, -100, 100), _entry_will_be_legal);
  EXPECT_EQ(platform_allows_monster_exit(0, 0, 400, -100, 100), _exit_is_legal);
  // Only the flag is set, while the ceiling is still at 0. Entry is legal all the same, so the
  // answer for such a door comes from its limits and state and not from the current height. A
  // monster of 1100 does not fit under the open limit of 1024.
  platform(0)->dynamic_flags = _platform_is_fully_contracted;
  EXPECT_EQ(platform_allows_monster_entry(0, 0, 400, -100, 100), _entry_is_legal);
  EXPECT_EQ(platform_allows_monster_entry(0, 0, 1100, -100, 100), _entry_is_illegal);
  // The same shut door as before with its delay cut from 120 to 29. Monsters no longer count on it
  // opening, and the gap of 0 decides.
  platform(0)->delay = 29;
  platform(0)->dynamic_flags = _platform_is_fully_extended;
  EXPECT_EQ(platform_allows_monster_entry(0, 0, 400, -100, 100), _entry_is_illegal)
      << "a short delay: judged by the shut door itself";
}

// Covers the player door question, the moving sounds, and the lookups for a type that has no
// definition.
TEST_F(Platforms, OtherQuestions)
{
  corridor(4);
  ASSERT_EQ(new_platform(*get_default_static_platform_data(0), 1), 0);
  ASSERT_EQ(new_platform(platform_description(4, LIFT_FLAGS | _platform_is_door, 17, 60), 2), 1);
  // Type 9 is one past the last definition. The platform can still be created, and the questions
  // about it must cope with the missing definition.
  ASSERT_EQ(new_platform(platform_description(9, LIFT_FLAGS, 17, 60), 3), 2);
  EXPECT_TRUE(platform_is_player_door(0));
  EXPECT_FALSE(platform_is_player_door(1)) << "neither for players nor with an uncontrollable sound";
  EXPECT_FALSE(platform_is_player_door(2));
  platform(0)->static_flags |= _platform_activates_only_once;
  EXPECT_TRUE(platform_is_player_door(0));
  // The door could be used by players as long as its one activation was unspent. Once it has been
  // activated it no longer counts as a player door.
  ASSERT_TRUE(request_platform_state(0, true));
  EXPECT_FALSE(platform_is_player_door(0));
  EXPECT_EQ(platform_moving_sound(0), 9);
  EXPECT_EQ(platform_moving_sound(1), 10);
  EXPECT_EQ(platform_moving_sound(2), NONE);
  EXPECT_EQ(get_platform_definition(9), nullptr);
  // An unknown type, above or below the table, falls back to the defaults of type 0, while the
  // definition lookup on the line above gives a null pointer.
  EXPECT_EQ(get_default_static_platform_data(9), get_default_static_platform_data(0));
  EXPECT_EQ(get_default_static_platform_data(-1)->type, 0);
}

TEST(PlatformsDeathTest, BadIndexesAndSoundKindsAreFatal)
{
  // In this style the child process runs the test again from its start, so the map and platform
  // below are built there as well.
  testing::FLAGS_gtest_death_test_style = "threadsafe";
  world_map_builder builder;
  builder.add_corridor(2, 0, 0, 1024, 1024);
  builder.install();
  platforms.assign_zeroed(2);
  ASSERT_EQ(new_platform(platform_description(1, 0x40, 10, 10), 1), 0);
  // The array has 2 slots but only the first holds a platform, so index 1 must be refused although
  // it lies inside the array.
  EXPECT_DEATH(platform_data_at(1), "platform index #1 is out of range");
  EXPECT_DEATH(platform_data_at(-1), "platform index #-1 is out of range");
  EXPECT_DEATH(play_platform_sound(0, 4), "Assertion failed: false");
  // This test does not use the fixture, so it has to give the array back itself.
  platforms.release();
}

// Spoils one property at a time, starting again from the good record, so that each refusal has a
// single cause.
TEST_F(Platforms, RestoredPlatformsAreCheckedAgainstTheLevel)
{
  corridor(3);
  ASSERT_EQ(new_platform(*get_default_static_platform_data(0), 1), 0);
  const platform_data good = *platform(0);
  EXPECT_TRUE(platform_data_is_valid(good));

  platform_data p = good;
  // One past the last polygon, as the three rooms are numbered 0 to 2.
  p.polygon_index = 3;
  EXPECT_FALSE(platform_data_is_valid(p));
  p.polygon_index = -1;
  EXPECT_FALSE(platform_data_is_valid(p));
  p = good;
  // The first position after the list, so even the first line of this corner would be read past
  // its end.
  p.endpoint_owners[2].first_line_index = dynamic_world->map_index_count;
  EXPECT_FALSE(platform_data_is_valid(p)) << "lines past the map indexes";
  p = good;
  p.endpoint_owners[0].polygon_index_count = -1;
  EXPECT_FALSE(platform_data_is_valid(p));
  p = good;
  // The record itself is good here. What it points at is spoiled, which shows that the check
  // follows the positions into the shared list.
  map_indexes[size_t(p.endpoint_owners[1].first_line_index)] = dynamic_world->line_count;
  EXPECT_FALSE(platform_data_is_valid(p)) << "a line that does not exist";
  map_indexes[size_t(p.endpoint_owners[1].first_line_index)] = 0;
  map_indexes[size_t(p.endpoint_owners[1].first_polygon_index)] = -1;
  EXPECT_FALSE(platform_data_is_valid(p)) << "a polygon that does not exist";
  map_indexes[size_t(p.endpoint_owners[1].first_polygon_index)] = 0;
  EXPECT_TRUE(platform_data_is_valid(p));
  // A record has room for the owners of 8 endpoints, so a polygon with 9 corners cannot belong to
  // it.
  polygon(1)->vertex_count = 9;
  EXPECT_FALSE(platform_data_is_valid(p));
}

// ---- Stored forms ----

TEST(PlatformStoredForms, DescriptionsMatchTheirFieldTable)
{
  // Values are stored with the high byte first and without padding. Eighteen bytes carry fields
  // and fourteen unused ones complete the record of 32.
  const uint8 expected[] = {
      0x00, 0x03,             // type
      0x00, 0x11,             // speed
      0x00, 0x3C,             // delay
      0x02, 0x00,             // maximum height
      0xFF, 0xFF,             // minimum height: computed
      0x04, 0x00, 0xE0, 0xAA, // static flags
      0x00, 0x07,             // polygon
      0xFF, 0xFE,             // tag -2
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
  };
  static_assert(sizeof(expected) == SIZEOF_static_platform_data, "one record");
  static_platform_data d = platform_description(3, 0x400E0AA, 17, 60, 512, NONE, -2);
  d.polygon_index = 7;
  // Filled with 0xAA so that a byte which packing leaves unwritten shows up. The unused tail has
  // to be written as zeros.
  std::vector<uint8> packed(SIZEOF_static_platform_data, 0xAA);
  // Packing and unpacking both return the position after the last byte, which lets a caller go
  // straight on with the next data.
  EXPECT_EQ(pack_static_platform_data(packed.data(), &d, 1), packed.data() + packed.size());
  EXPECT_EQ(packed, std::vector<uint8>(expected, expected + sizeof(expected)));
  static_platform_data back = static_platform_data();
  EXPECT_EQ(unpack_static_platform_data(expected, &back, 1), expected + sizeof(expected));
  EXPECT_EQ(back.type, 3);
  EXPECT_EQ(back.speed, 17);
  EXPECT_EQ(back.delay, 60);
  EXPECT_EQ(back.maximum_height, 512);
  EXPECT_EQ(back.minimum_height, NONE);
  EXPECT_EQ(back.static_flags, 0x400E0AAu);
  EXPECT_EQ(back.polygon_index, 7);
  EXPECT_EQ(back.tag, -2);
  // Nothing to pack: the pointer comes back unmoved.
  EXPECT_EQ(pack_static_platform_data(packed.data(), &d, 0), packed.data());
}

TEST(PlatformStoredForms, RunningPlatformsMatchTheirFieldTable)
{
  std::vector<uint8> expected = {
      0x00, 0x05,             // type
      0x00, 0x80, 0x40, 0x41, // static flags
      0x00, 0x22,             // speed
      0x00, 0x78,             // delay
      0xFF, 0x00,             // minimum floor -256
      0x01, 0x00,             // maximum floor
      0x02, 0x00,             // minimum ceiling
      0x04, 0x00,             // maximum ceiling
      0x00, 0x09,             // polygon
      0x00, 0x25,             // dynamic flags
      0x00, 0x10,             // floor
      0x03, 0x00,             // ceiling
      0xFF, 0xFD,             // ticks until restart -3
  };
  // Eight owners of four 16-bit values each: first polygon, polygon count, first line and line
  // count. The values depend on i, so owners in the wrong order or swapped fields would be
  // noticed.
  for (int i = 0; i < 8; ++i) {
    const uint8 owner[] = {0, uint8(10 + i), 0, uint8(i), 0, uint8(20 + i), 0, 2};
    expected.insert(expected.end(), owner, owner + 8);
  }
  const uint8 tail[] = {0xFF, 0xFF, 0x00, 0x0C};
  expected.insert(expected.end(), tail, tail + 4);
  // Unused bytes that complete the record: 28 for the fields above, 64 for the owners, 4 for
  // parent and tag, and these 44 make 140.
  expected.insert(expected.end(), 44, 0);
  ASSERT_EQ(expected.size(), SIZEOF_platform_data);

  platform_data p = platform_data();
  p.type = 5;
  p.static_flags = 0x804041;
  p.speed = 34;
  p.delay = 120;
  p.minimum_floor_height = -256;
  p.maximum_floor_height = 256;
  p.minimum_ceiling_height = 512;
  p.maximum_ceiling_height = 1024;
  p.polygon_index = 9;
  p.dynamic_flags = 0x25;
  p.floor_height = 16;
  p.ceiling_height = 768;
  p.ticks_until_restart = -3;
  for (int i = 0; i < 8; ++i)
    p.endpoint_owners[i] = endpoint_owner_data{int16(10 + i), int16(i), int16(20 + i), 2};
  p.parent_platform_index = NONE;
  p.tag = 12;
  // Two equal records, so that the second shows whether packing and unpacking advance by exactly
  // 140 bytes.
  const platform_data records[2] = {p, p};
  std::vector<uint8> packed(2 * SIZEOF_platform_data, 0xAA);
  EXPECT_EQ(pack_platform_data(packed.data(), records, 2), packed.data() + packed.size());
  EXPECT_EQ(std::vector<uint8>(packed.begin(), packed.begin() + 140), expected);
  EXPECT_EQ(std::vector<uint8>(packed.begin() + 140, packed.end()), expected);

  platform_data back[2];
  EXPECT_EQ(unpack_platform_data(packed.data(), back, 2), packed.data() + packed.size());
  // Packing the unpacked records again compares every stored field at once. The single checks
  // afterwards pin down a few fields in the second record.
  std::vector<uint8> again(2 * SIZEOF_platform_data);
  pack_platform_data(again.data(), back, 2);
  EXPECT_EQ(again, packed);
  EXPECT_EQ(back[1].static_flags, 0x804041u);
  EXPECT_EQ(back[1].endpoint_owners[7].first_line_index, 27);
  EXPECT_EQ(back[1].parent_platform_index, NONE);
  EXPECT_EQ(back[1].ticks_until_restart, -3);
}

// ---- The "platforms" element ----

TEST_F(Platforms, PlatformElementReplacesTheGivenFieldsUntilTheReset)
{
  // The values include the extremes that are accepted: -1 and 32767 for a sound, 35 for the item.
  // The rows of refused values further down begin right after these.
  EXPECT_TRUE(parse("<platform index=\"4\" start_extend=\"1\" start_contract=\"2\" stop_extend=\"3\""
                    " stop_contract=\"4\" obstructed=\"-1\" uncontrollable=\"32767\" moving=\"7\" item=\"35\">"
                    "<damage type=\"23\" base=\"99\"/></platform>"));
  // The element writes into the definition itself, so this pointer sees the new values now and the
  // old ones after the reset.
  const platform_definition* d = get_platform_definition(4);
  EXPECT_EQ(d->start_extend_sound, 1);
  EXPECT_EQ(d->start_contract_sound, 2);
  EXPECT_EQ(d->stop_extend_sound, 3);
  EXPECT_EQ(d->stop_contract_sound, 4);
  EXPECT_EQ(d->obstructed_sound, NONE);
  EXPECT_EQ(d->uncontrollable_sound, 32767);
  EXPECT_EQ(d->moving_sound, 7);
  EXPECT_EQ(d->key_item, 35);
  EXPECT_EQ(d->damage.type, 23);
  EXPECT_EQ(d->damage.base, 99);
  EXPECT_EQ(d->damage.random, 10) << "not given, kept";
  // Only the type named by index is changed.
  EXPECT_EQ(get_platform_definition(3)->moving_sound, NONE);

  // The reset restores the damage as well, although it was set by a child element of its own.
  root.reset_descendant_values();
  EXPECT_EQ(d->start_extend_sound, 27);
  EXPECT_EQ(d->obstructed_sound, 28);
  EXPECT_EQ(d->moving_sound, 10);
  EXPECT_EQ(d->key_item, NONE);
  EXPECT_EQ(d->damage.type, 16);
  EXPECT_EQ(d->damage.base, 30);
}

TEST_F(Platforms, RefusedPlatformsAndValuesChangeNothing)
{
  struct row {
    const char* element;
    std::vector<std::string> reasons;
  };
  // The first two rows give a good damage element inside a platform that is refused. Without a
  // valid index it has no definition to write to, so its 77 must not turn up anywhere.
  const row rows[] = {
      {"<platform moving=\"5\"><damage base=\"77\"/></platform>", {"attributes missing"}},
      {"<platform index=\"9\" moving=\"5\"><damage base=\"77\"/></platform>", {"out of range", "attributes missing"}},
      {"<platform index=\"1\" item=\"36\"/>", {"out of range"}},
      {"<platform index=\"1\" moving=\"-2\"/>", {"out of range"}},
      {"<platform index=\"1\" obstructed=\"40000\"/>", {"out of range"}},
      {"<platform index=\"1\" speed=\"3\"/>", {"unrecognized tag"}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.element);
    EXPECT_FALSE(parse(r.element));
    EXPECT_TRUE(reported_reasons(errors, r.reasons));
  }
  // Looks through all types and not just the one named, since a refused index could otherwise have
  // written to some other definition. No built-in definition has a moving sound of 5 or a base of
  // 77.
  for (int16 type = 0; type < NUMBER_OF_PLATFORM_TYPES; ++type) {
    SCOPED_TRACE(type);
    const platform_definition* d = get_platform_definition(type);
    EXPECT_NE(d->moving_sound, 5);
    EXPECT_NE(d->damage.base, 77);
  }
  EXPECT_EQ(get_platform_definition(1)->key_item, NONE);
  EXPECT_EQ(get_platform_definition(1)->obstructed_sound, 26);
}

// Every field of the nine definitions that the element can change.
std::string platform_definitions_text()
{
  // Used to compare the whole table before and after an attempt. As text, a difference shows in
  // the failure message along with its neighbours, and a semicolon ends each type.
  std::string text;
  for (int16 type = 0; type < NUMBER_OF_PLATFORM_TYPES; ++type) {
    const platform_definition* d = get_platform_definition(type);
    const int16 fields[] = {d->start_extend_sound,  d->start_contract_sound, d->stop_extend_sound,
                            d->stop_contract_sound, d->obstructed_sound,     d->uncontrollable_sound,
                            d->moving_sound,        d->key_item,             d->damage.type,
                            d->damage.flags,        d->damage.base,          d->damage.random};
    for (int16 f : fields)
      text += std::to_string(f) + " ";
    // Kept out of the list above because it is not one of the int16 fields.
    text += std::to_string(d->damage.scale) + "; ";
  }
  return text;
}

TEST_F(Platforms, RepeatedOrOutOfRangeAttributesLeaveEveryDefinitionAsItWas)
{
  struct row {
    const char* element;
    std::vector<std::string> reasons;
  };
  // Attribute names are compared without regard to case, so index and Index are the same attribute
  // given twice. That refuses the element whether or not the second value would have been
  // acceptable.
  const row rows[] = {
      // A repeated name refuses the element; its damage writes nowhere.
      {"<platform index=\"1\" Index=\"9\" moving=\"5\"><damage base=\"77\"/></platform>",
       {"attribute multiply specified"}},
      {"<platform index=\"1\" INDEX=\"2\"><damage base=\"77\"/></platform>", {"attribute multiply specified"}},
      {"<platform index=\"1\" item=\"3\" ITEM=\"99\"/>", {"attribute multiply specified"}},
      {"<platform index=\"1\"><damage base=\"1\" BASE=\"77\"/></platform>", {"attribute multiply specified"}},
      // An index outside the table.
      {"<platform index=\"9\" item=\"3\"><damage base=\"77\"/></platform>", {"out of range", "attributes missing"}},
      {"<platform index=\"-1\" item=\"3\"/>", {"out of range", "attributes missing"}},
      // A value outside its field's range.
      {"<platform index=\"1\" item=\"36\"/>", {"out of range"}},
      {"<platform index=\"1\" item=\"-2\"/>", {"out of range"}},
      {"<platform index=\"1\" start_extend=\"-2\"/>", {"out of range"}},
      {"<platform index=\"1\" uncontrollable=\"32768\"/>", {"out of range"}},
      {"<platform index=\"1\"><damage flags=\"2\"/></platform>", {"out of range"}},
  };
  // Taken once before all rows, so a change left by any of them would also make the later rows
  // fail.
  const std::string before = platform_definitions_text();
  for (const row& r : rows) {
    SCOPED_TRACE(r.element);
    // An accepted platform first, so that bindings left from it would show.
    EXPECT_FALSE(parse(std::string("<platform index=\"0\"/>") + r.element));
    EXPECT_TRUE(reported_reasons(errors, r.reasons));
    EXPECT_EQ(platform_definitions_text(), before);
  }
}

// Pins the table down value by value. It runs without the fixture and so reads the definitions as
// the other tests leave them, which holds only because each of those resets what it parsed.
TEST(PlatformDefinitions, BuiltInTable)
{
  struct row {
    int16 type;
    int16 sounds[7];
    int16 speed, delay;
    uint32 flags;
    int16 base, random;
  };
  // The sounds are in the order start extending, start contracting, stop extending, stop
  // contracting, obstructed, uncontrollable and moving, with -1 for none. Types 0, 1, 2, 5 and 6
  // are doors with a delay of 120, the others lifts with a delay of 60.
  const row rows[] = {
      {0, {24, 25, -1, -1, 26, 26, 9}, 34, 120, 0x400E0AA, 30, 10},
      {1, {24, 25, -1, -1, 26, 26, 9}, 17, 120, 0x400E0EA, 5, 4},
      {2, {24, 25, -1, -1, 26, 26, 9}, 17, 120, 0x400E0EA, 5, 4},
      {3, {-1, -1, -1, -1, -1, -1, -1}, 17, 60, 0x8043, 30, 10},
      {4, {27, 27, 28, 28, 28, -1, 10}, 17, 60, 0x8043, 30, 10},
      {5, {146, 145, 148, 147, 149, 149, 11}, 17, 120, 0x400E0AA, 5, 4},
      {6, {190, 191, -1, -1, 192, 192, 23}, 34, 120, 0x400E0AA, 30, 10},
      {7, {32, 32, 33, 33, 33, -1, 12}, 17, 60, 0x8043, 5, 4},
      {8, {187, 187, 188, 188, 188, -1, 24}, 17, 60, 0x8043, 30, 10},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.type);
    const platform_definition* d = get_platform_definition(r.type);
    ASSERT_NE(d, nullptr);
    const int16 sounds[7] = {d->start_extend_sound, d->start_contract_sound, d->stop_extend_sound,
                             d->stop_contract_sound, d->obstructed_sound, d->uncontrollable_sound, d->moving_sound};
    EXPECT_EQ(std::vector<int16>(sounds, sounds + 7), std::vector<int16>(r.sounds, r.sounds + 7));
    EXPECT_EQ(d->key_item, NONE);
    EXPECT_EQ(d->defaults.type, r.type);
    EXPECT_EQ(d->defaults.speed, r.speed);
    EXPECT_EQ(d->defaults.delay, r.delay);
    // No built-in type gives heights, so a platform made from the defaults takes its limits from
    // its neighbours.
    EXPECT_EQ(d->defaults.maximum_height, NONE);
    EXPECT_EQ(d->defaults.minimum_height, NONE);
    EXPECT_EQ(d->defaults.static_flags, r.flags);
    EXPECT_EQ(d->defaults.polygon_index, 0);
    EXPECT_EQ(d->defaults.tag, 0);
    EXPECT_EQ(d->damage.type, 16);
    EXPECT_EQ(d->damage.flags, 0);
    EXPECT_EQ(d->damage.base, r.base);
    EXPECT_EQ(d->damage.random, r.random);
    // A factor of one in fixed point, which leaves the damage unscaled.
    EXPECT_EQ(d->damage.scale, FIXED_ONE);
  }
}

} // namespace
