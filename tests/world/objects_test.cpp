// World objects and polygon object lists on small maps.
#include <gtest/gtest.h>

#include <vector>

#include "map_geometry.h"
#include "monsters.h"
#include "objects.h"
#include "preferences.h"
#include "shapes.h"
#include "standin_records.h"
#include "world_call_recorder.h"
#include "world_fixtures.h"

namespace {

const shape_ref WALKER = 0x0301;  // collection 3, sequence 1
const shape_ref STILLS = 0x0302;  // randomly chosen still frames
const shape_ref UNKNOWN = 0x0377; // no animation record

// The objects of a polygon's list, head first.
std::vector<int16> list_of(int16 polygon_index)
{
  // The size test ends the walk when links form a cycle: the result then has one entry more than
  // there are slots, so a damaged list fails a comparison instead of hanging the test.
  std::vector<int16> list;
  for (int16 i = polygon_data_at(polygon_index)->first_object; i != NONE && list.size() <= objects.size();
       i = get_object_data(i)->next_object)
    list.push_back(i);
  return list;
}

// Builds a record with no transfer mode and no sounds, so a test switches on just what it checks.
// The default key of -1 matches no frame number. The low-level shape indexes stay empty, and the
// display tests fill them in themselves.
shape_animation_data animation(int16 views, int16 frames, int16 ticks, int16 loop, int16 key = -1)
{
  shape_animation_data data{};
  data.number_of_views = views;
  data.frames_per_view = frames;
  data.ticks_per_frame = ticks;
  data.key_frame = key;
  data.transfer_mode = NONE;
  data.transfer_mode_period = 0;
  data.first_frame_sound = NONE;
  data.key_frame_sound = NONE;
  data.last_frame_sound = NONE;
  data.loop_frame = loop;
  return data;
}

// Two joined rooms, 0 (floor 0) and 1 (floor 0), 1024 wide.
class ObjectsTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    // Polygon 0 covers x from 0 to 1024 and polygon 1 from 1024 to 2048, both with y from 0 to
    // 1024. The coordinates in the tests rely on this: x = 1500 lies in polygon 1, and x = 2500
    // lies outside the map.
    builder.add_corridor(2, 0, 0, 1024, 1024, 0, 1024);
    builder.install();
    clear_shape_animations();
    heard.clear();
    // The preferences outlive a test, so the limit is set here and again in TearDown. A test that
    // doubles it would otherwise change the garbage counts of later tests.
    graphics_prefs->double_corpse_limit = false;
  }
  void TearDown() override
  {
    clear_shape_animations();
    heard.clear();
    graphics_prefs->double_corpse_limit = false;
  }
  // A failed allocation is recorded but does not stop the test, so NONE can still be returned to
  // the caller. Each call puts the new object at the head of its polygon's list, which is why the
  // expected lists read newest first.
  int16 make(world_distance x, world_distance y, int16 polygon, world_distance z = 0, shape_ref shape = 0)
  {
    int16 index = new_object_in_polygon(point3d(x, y, z), polygon, shape, 0);
    EXPECT_NE(index, NONE);
    return index;
  }
  // The sounds the world played, in order (a sound of none plays nothing).
  std::vector<int16> played_sounds() const
  {
    // The first number of each recorded call is the sound index. Calls with NONE are dropped, so
    // an empty result means silence even if the world did make the call.
    std::vector<int16> sounds;
    for (const std::vector<int32>& numbers : heard.numbers_of(&world_services::play_sound))
      if (numbers.at(0) != NONE)
        sounds.push_back(int16(numbers[0]));
    return sounds;
  }

  world_map_builder builder;
  // What the world calls through its table during the test.
  world_call_recorder heard;
};

using ObjectsDeathTest = ObjectsTest;

} // namespace

// ---- Creation and removal ----

TEST_F(ObjectsTest, AllocateInitialisesAllButLocationAndTransferPeriod)
{
  // Slot 0 is filled with stale values while it is still free. The ones that survive allocation,
  // location and transfer period, must be set by whoever allocates the object.
  objects[0].location = point3d(1, 2, 3);
  objects[0].transfer_period = 9;
  objects[0].sequence = 0x1234;
  objects[0].flags = _object_is_invisible | 5;
  int16 index = allocate_object(WALKER, 77);
  ASSERT_EQ(index, 0);
  object_data* object = get_object_data(index);
  EXPECT_EQ(object->flags, SLOT_IS_USED_BIT);
  EXPECT_EQ(object->shape, WALKER);
  EXPECT_EQ(object->facing, 77);
  EXPECT_EQ(object->polygon, NONE);
  EXPECT_EQ(object->transfer_mode, NONE);
  EXPECT_EQ(object->transfer_phase, 0);
  EXPECT_EQ(object->sequence, 0);
  EXPECT_EQ(object->permutation, 0);
  EXPECT_EQ(object->next_object, NONE);
  EXPECT_EQ(object->parasitic_object, NONE);
  EXPECT_EQ(object->sound_pitch, FIXED_ONE);
  EXPECT_EQ(object->location.x, 1);
  EXPECT_EQ(object->location.z, 3);
  EXPECT_EQ(object->transfer_period, 9);

  // No shape: invisible.
  int16 hidden = allocate_object(NONE_SHAPE, 0);
  ASSERT_EQ(hidden, 1);
  EXPECT_TRUE(OBJECT_IS_INVISIBLE(get_object_data(hidden)));
}

TEST_F(ObjectsTest, AFullArrayGivesNone)
{
  // Marking the slots used fills the array without linking anything into a polygon, so list_of(0)
  // can show that the failed creation linked nothing either.
  for (object_data& object : objects)
    MARK_SLOT_AS_USED(&object);
  EXPECT_EQ(allocate_object(0, 0), NONE);
  EXPECT_EQ(new_object_in_polygon(point3d(5, 5, 0), 0, 0, 0), NONE);
  EXPECT_EQ(list_of(0), std::vector<int16>{});
  // With slot 7 as the one free slot, the next allocation has to find it, wherever the search
  // begins.
  MARK_SLOT_AS_FREE(&objects[7]);
  EXPECT_EQ(allocate_object(0, 0), 7);
}

TEST_F(ObjectsTest, NewObjectsGoAtTheHeadOfTheirPolygonsList)
{
  int16 a = make(100, 100, 0, 5);
  // This form takes a point without height, and z comes from the polygon's floor. That is 0 here
  // and 40 for the object made in polygon 1 after its floor is raised below.
  int16 b = new_object_on_floor(point2d(200, 200), 0, 0, 3);
  polygon_data_at(1)->floor_height = 40;
  polygon_data_at(1)->ceiling_height = 900;
  int16 c = new_object_on_floor(point2d(1200, 200), 1, 0, 0);
  EXPECT_EQ(list_of(0), (std::vector<int16>{b, a}));
  EXPECT_EQ(list_of(1), std::vector<int16>{c});
  EXPECT_EQ(get_object_data(a)->location.z, 5);
  EXPECT_EQ(get_object_data(b)->location.z, 0);
  EXPECT_EQ(get_object_data(b)->facing, 3);
  EXPECT_EQ(get_object_data(c)->location.z, 40);
  EXPECT_EQ(get_object_data(c)->polygon, 1);

  object_location at{};
  // The height is an offset from a surface, not an absolute z. Measured from the ceiling it gives
  // 900 - 10 = 890. With the flags cleared it is measured from the floor and gives 40 - 10 = 30.
  at.location = point3d(1500, 500, -10);
  at.polygon_index = 1;
  at.yaw = 100;
  at.flags = _object_location_from_ceiling | _object_location_is_invisible;
  int16 d = new_object_at_location(at, WALKER);
  ASSERT_NE(d, NONE);
  EXPECT_EQ(get_object_data(d)->location.z, 890);
  EXPECT_EQ(get_object_data(d)->facing, 100);
  EXPECT_TRUE(OBJECT_IS_INVISIBLE(get_object_data(d)));
  at.flags = 0;
  int16 e = new_object_at_location(at, WALKER);
  EXPECT_EQ(get_object_data(e)->location.z, 30);
  EXPECT_FALSE(OBJECT_IS_INVISIBLE(get_object_data(e)));
  EXPECT_EQ(list_of(1), (std::vector<int16>{e, d, c}));
}

TEST_F(ObjectsTest, ParasitesRideAtTheEndOfTheChainAndBelongToNoList)
{
  int16 host = make(300, 300, 0, 10);
  // 0x0300 are display bits that a parasite takes over from its host, while 0x0010 stands for the
  // flags it must not inherit. The mask 0x0310 below checks both at once.
  get_object_data(host)->flags |= 0x0300 | 0x0010;
  int16 first = attach_parasitic_object(host, WALKER, 5);
  // Attaching to the same host again walks to the end of the chain, giving host, first, second.
  // The second rider hangs on the first, and the host's own link stays as it was.
  int16 second = attach_parasitic_object(host, WALKER, 6);
  EXPECT_EQ(get_object_data(host)->parasitic_object, first);
  EXPECT_EQ(get_object_data(first)->parasitic_object, second);
  for (int16 p : {first, second}) {
    object_data* parasite = get_object_data(p);
    EXPECT_EQ(parasite->polygon, NONE);
    EXPECT_EQ(parasite->location.x, 300);
    EXPECT_EQ(parasite->location.z, 10);
    EXPECT_EQ(parasite->flags & 0x0310, 0x0300) << "only the display bits are copied";
  }
  EXPECT_EQ(list_of(0), std::vector<int16>{host});
}

// Unlike new_object_in_polygon, which returns NONE when the array is full, attaching a parasite
// asserts. A caller must therefore be sure of a free slot beforehand.
TEST_F(ObjectsDeathTest, AParasiteWithoutAFreeSlotIsFatal)
{
  int16 host = make(300, 300, 0);
  for (object_data& object : objects)
    MARK_SLOT_AS_USED(&object);
  EXPECT_DEATH(attach_parasitic_object(host, 0, 0), "Assertion failed: parasite_index!=NONE");
}

TEST_F(ObjectsTest, RemoveObjectFreesTheWholeParasiticChain)
{
  // Three objects make the list read after, host, before, so removing the host has to join its two
  // neighbours. The later removals cover the head and then the last remaining object.
  int16 before = make(100, 100, 0);
  int16 host = make(300, 300, 0);
  int16 after = make(500, 500, 0);
  int16 first = attach_parasitic_object(host, 0, 0);
  int16 second = attach_parasitic_object(host, 0, 0);
  heard.clear();

  remove_object(host);
  EXPECT_TRUE(SLOT_IS_FREE(&objects[size_t(host)]));
  EXPECT_TRUE(SLOT_IS_FREE(&objects[size_t(first)]));
  EXPECT_TRUE(SLOT_IS_FREE(&objects[size_t(second)]));
  EXPECT_EQ(list_of(0), (std::vector<int16>{after, before}));
  // Sounds are detached once, for the host. The two parasites are freed without a call of their
  // own.
  EXPECT_EQ(heard.numbers_of(&world_services::detach_sounds_from_object), (std::vector<std::vector<int32>>{{host}}));
  EXPECT_TRUE(heard.calls_of(&world_services::play_sound).empty());

  // The head and the tail of a list.
  remove_object(after);
  EXPECT_EQ(list_of(0), std::vector<int16>{before});
  remove_object(before);
  EXPECT_EQ(list_of(0), std::vector<int16>{});
}

TEST_F(ObjectsTest, RemoveParasiticObjectFreesTheChainAndKeepsTheHost)
{
  int16 host = make(300, 300, 0);
  int16 first = attach_parasitic_object(host, 0, 0);
  int16 second = attach_parasitic_object(host, 0, 0);
  // The returned pointer is the slot of the first parasite, which is already free by then. Its
  // contents last only until the slot is allocated again.
  object_data* freed = remove_parasitic_object(host);
  EXPECT_EQ(freed, &objects[size_t(first)]);
  EXPECT_EQ(get_object_data(host)->parasitic_object, NONE);
  EXPECT_TRUE(SLOT_IS_FREE(&objects[size_t(first)]));
  EXPECT_TRUE(SLOT_IS_FREE(&objects[size_t(second)]));
  EXPECT_EQ(list_of(0), std::vector<int16>{host});
}

TEST_F(ObjectsDeathTest, UnlinkingAnObjectFromTheWrongListIsFatal)
{
  int16 a = make(100, 100, 0);
  // Polygon 1 has an empty list, so the search reaches NONE without meeting the object, and the
  // assertion fires there.
  EXPECT_DEATH(remove_object_from_polygon_list(a, 1), "Assertion failed: \\*next_object != NONE");
}

TEST_F(ObjectsTest, UnlinkSetsNoPolygonAndKeepsTheRest)
{
  int16 a = make(100, 100, 0);
  int16 b = make(200, 100, 0);
  int16 c = make(300, 100, 0);
  // Unlinking finds the list through the object's own polygon and then sets that field to NONE.
  // The lower-level call used for c is told the polygon by its caller.
  unlink_object_from_polygon(b);
  EXPECT_EQ(get_object_data(b)->polygon, NONE);
  EXPECT_EQ(list_of(0), (std::vector<int16>{c, a}));
  remove_object_from_polygon_list(c, 0);
  EXPECT_EQ(list_of(0), std::vector<int16>{a});
}

// The slots are visited in ascending order and each object is put at the head, so a higher index
// ends up nearer the front. With a in slot 0 and c in slot 2 the list becomes c, a, whatever order
// it had before.
TEST_F(ObjectsTest, RebuildListsInIndexOrderWithoutParasites)
{
  int16 a = make(100, 100, 0);
  int16 b = make(1100, 100, 1);
  int16 c = make(200, 100, 0);
  int16 rider = attach_parasitic_object(c, 0, 0);
  world_coord3d here = get_object_data(c)->location;
  // Moving c to where it already stands changes nothing for c itself. The rider now has a valid
  // polygon, so a rebuild that looked at the polygon field alone would wrongly list it.
  translate_object(c, here, NONE); // gives the rider its host's polygon
  ASSERT_EQ(get_object_data(rider)->polygon, 0);
  // A slot that is freed before the rebuild must not come back into a list.
  int16 d = make(300, 100, 0);
  remove_object(d);

  // The old heads are spoilt on purpose, one with a meaningless index and one with NONE. The
  // rebuild has to reset them before linking and may not follow them.
  polygon_data_at(0)->first_object = 999;
  polygon_data_at(1)->first_object = NONE;
  rebuild_polygon_object_lists();
  EXPECT_EQ(list_of(0), (std::vector<int16>{c, a}));
  EXPECT_EQ(list_of(1), std::vector<int16>{b});
}

// ---- Movement ----

TEST_F(ObjectsTest, TranslateMovesBetweenPolygonsWithItsParasites)
{
  int16 other = make(900, 100, 0);
  int16 mover = make(500, 500, 0, 7);
  int16 rider = attach_parasitic_object(mover, 0, 0);

  world_coord3d to = point3d(700, 600, 7);
  // The result tells whether the object changed polygon. This move stays inside polygon 0 and
  // gives false, yet the parasite still receives the new location and the polygon.
  EXPECT_FALSE(translate_object(mover, to, NONE));
  EXPECT_EQ(get_object_data(rider)->polygon, 0);
  EXPECT_EQ(get_object_data(rider)->location.x, 700);

  // Crossing x = 1024 takes the mover out of list 0 and into list 1. Its rider gets the same
  // polygon but enters neither list.
  to = point3d(1500, 600, 20);
  EXPECT_TRUE(translate_object(mover, to, NONE));
  EXPECT_EQ(get_object_data(mover)->polygon, 1);
  EXPECT_EQ(get_object_data(mover)->location.x, 1500);
  EXPECT_EQ(get_object_data(mover)->location.z, 20);
  EXPECT_EQ(get_object_data(rider)->polygon, 1);
  EXPECT_EQ(get_object_data(rider)->location.y, 600);
  EXPECT_EQ(list_of(0), std::vector<int16>{other});
  EXPECT_EQ(list_of(1), std::vector<int16>{mover});

  // A polygon given by the caller is taken as it is.
  to = point3d(100, 100, 0);
  EXPECT_TRUE(translate_object(mover, to, 0));
  // The returning object goes in at the head, ahead of one that never left, so a move does not
  // preserve the old list order.
  EXPECT_EQ(list_of(0), (std::vector<int16>{mover, other}));
}

// The destination is also an output. When no polygon lies beyond the edge, x and y are replaced by
// the centre of the last polygon reached, (1024 + 2048) / 2 = 1536 and 512, while z is kept. The
// result is true although the polygon is still 1, so true does not prove that the polygon number
// differs.
TEST_F(ObjectsTest, TranslatePastTheMapsEdgeGoesToThePolygonCentre)
{
  int16 mover = make(1500, 500, 1);
  world_coord3d to = point3d(2500, 300, 9);
  EXPECT_TRUE(translate_object(mover, to, NONE));
  EXPECT_EQ(to.x, 1536);
  EXPECT_EQ(to.y, 512);
  EXPECT_EQ(to.z, 9);
  object_data* object = get_object_data(mover);
  EXPECT_EQ(object->polygon, 1);
  EXPECT_EQ(object->location.x, 1536);
  EXPECT_EQ(object->location.y, 512);
  EXPECT_EQ(list_of(1), std::vector<int16>{mover});
}

TEST_F(ObjectsTest, TranslateEndsOnALoopOfNeighbours)
{
  world_map_builder three;
  three.add_corridor(3, 0, 0, 1024, 1024);
  three.install();
  // The line at x = 2048 now leads from polygon 1 back to polygon 0 instead of on to polygon 2. A
  // walk towards x = 2500 would circle between 0 and 1 for ever if translate_object did not stop
  // it. It ends in polygon 0, at centre x = 512.
  line_data_at(three.line_between(point2d(2048, 0), point2d(2048, 1024)))->counterclockwise_polygon_owner = 0;
  int16 mover = make(500, 500, 0);
  world_coord3d to = point3d(2500, 500, 0);
  EXPECT_TRUE(translate_object(mover, to, NONE));
  EXPECT_EQ(get_object_data(mover)->polygon, 0);
  EXPECT_EQ(to.x, 512);
}

// What moves is decided by comparing z with the old floor. The item at 0 follows the floor to 128,
// the object at 300 keeps its height, and the invisible one stays at 0 although it was at floor
// level.
TEST_F(ObjectsTest, ChangePolygonHeightMovesWhatLiesOnTheFloor)
{
  int16 lying = make(100, 100, 0, 0);
  SET_OBJECT_OWNER(get_object_data(lying), _object_is_item);
  int16 hanging = make(200, 100, 0, 300);
  int16 hidden = make(300, 100, 0, 0);
  SET_OBJECT_INVISIBILITY(get_object_data(hidden), true);
  EXPECT_TRUE(change_polygon_height(0, 128, 900, nullptr));
  EXPECT_EQ(polygon_data_at(0)->floor_height, 128);
  EXPECT_EQ(polygon_data_at(0)->ceiling_height, 900);
  EXPECT_EQ(get_object_data(lying)->location.z, 128);
  EXPECT_EQ(get_object_data(hanging)->location.z, 300);
  EXPECT_EQ(get_object_data(hidden)->location.z, 0);
}

// ---- Garbage ----

TEST_F(ObjectsTest, TheTwelfthBodyInAPolygonReplacesTheOldest)
{
  // Each body enters at the head of the list, so bodies[0], the oldest, is at its tail. Eleven are
  // accepted without any removal.
  std::vector<int16> bodies;
  for (int i = 0; i < 11; ++i) {
    bodies.push_back(make(world_distance(100 + i), 100, 0));
    turn_object_into_garbage(bodies.back());
  }
  EXPECT_EQ(dynamic_world->garbage_object_count, 11);
  for (int16 b : bodies)
    EXPECT_EQ(GET_OBJECT_OWNER(get_object_data(b)), _object_is_garbage);

  int16 twelfth = make(300, 100, 0);
  turn_object_into_garbage(twelfth);
  EXPECT_TRUE(SLOT_IS_FREE(&objects[size_t(bodies[0])])) << "the last one in list order is the oldest";
  EXPECT_EQ(GET_OBJECT_OWNER(get_object_data(twelfth)), _object_is_garbage);
  // One body goes for one that comes, so both the list and the world's count stay at 11. The two
  // must change together, because the world limit is judged by the count.
  EXPECT_EQ(list_of(0).size(), 11u);
  EXPECT_EQ(dynamic_world->garbage_object_count, 11);
}

TEST_F(ObjectsTest, TheDoubledLimitKeepsTwentyInAPolygon)
{
  graphics_prefs->double_corpse_limit = true;
  // With the preference on, 21 bodies remain in the polygon. The next one causes a removal, so the
  // size stays at 21.
  for (int i = 0; i < 21; ++i)
    turn_object_into_garbage(make(world_distance(100 + i), 100, 0));
  EXPECT_EQ(list_of(0).size(), 21u);
  turn_object_into_garbage(make(300, 100, 0));
  EXPECT_EQ(list_of(0).size(), 21u);
}

TEST_F(ObjectsTest, AtTheWorldLimitTheNextGarbageUpwardGoes)
{
  // The order of creation fixes the slots: low is 0, body is 1 and high is 2. The search for
  // garbage to recycle starts from the new body, so these positions decide which one goes.
  int16 low = make(100, 100, 0);
  turn_object_into_garbage(low);
  int16 body = make(1100, 100, 1);
  int16 high = make(1200, 100, 1);
  turn_object_into_garbage(high);
  // The count is set to the limit directly, which brings on recycling without filling the map with
  // bodies.
  dynamic_world->garbage_object_count = MAXIMUM_GARBAGE_OBJECTS_PER_MAP;

  turn_object_into_garbage(body);
  EXPECT_TRUE(SLOT_IS_FREE(&objects[size_t(high)])) << "searched upward from the body";
  EXPECT_TRUE(SLOT_IS_USED(&objects[size_t(low)]));
  EXPECT_EQ(dynamic_world->garbage_object_count, MAXIMUM_GARBAGE_OBJECTS_PER_MAP);

  // Wrapping round to the start of the array.
  int16 last = make(1300, 100, 1);
  // The new object takes slot 2, just freed by high. Nothing above it is garbage, so the search
  // wraps to slot 0 and takes low before it can reach body in slot 1.
  turn_object_into_garbage(last);
  EXPECT_TRUE(SLOT_IS_FREE(&objects[size_t(low)]));
}

TEST_F(ObjectsTest, WithNoGarbageToRecycleTheBodyJustBecomesGarbage)
{
  int16 body = make(100, 100, 0);
  int16 bystander = make(200, 100, 0);
  // The count claims a full map while no object is garbage. The search then finds nothing and must
  // end without touching the bystander.
  dynamic_world->garbage_object_count = MAXIMUM_GARBAGE_OBJECTS_PER_MAP;
  turn_object_into_garbage(body);
  EXPECT_EQ(GET_OBJECT_OWNER(get_object_data(body)), _object_is_garbage);
  EXPECT_TRUE(SLOT_IS_USED(&objects[size_t(bystander)]));

  // Turned into garbage again, it does not give itself up.
  turn_object_into_garbage(body);
  EXPECT_TRUE(SLOT_IS_USED(&objects[size_t(body)]));
  EXPECT_EQ(list_of(0), (std::vector<int16>{bystander, body}));
}

// ---- Animation ----

TEST_F(ObjectsTest, AnimationShowsEachFrameForItsTicksWithOneTickFlags)
{
  shape_animation_data data = animation(1, 3, 2, 0);
  data.first_frame_sound = 10;
  data.last_frame_sound = 11;
  install_shape_animation(WALKER, data);
  int16 index = make(100, 100, 0, 0, WALKER);
  object_data* object = get_object_data(index);

  // With two ticks per frame, a frame number changes on every second call. The change at tick 5
  // goes from frame 2 back to loop frame 0, so it carries 0x0800 besides the 0x2000 of any frame
  // change, and plays the last-frame sound. The first-frame sound follows one tick later, at tick
  // 6.
  const int expected_frames[] = {0, 1, 1, 2, 2, 0, 0, 1};
  const uint16 expected_flags[] = {0, 0x2000, 0, 0x2000, 0, 0x2800, 0, 0x2000};
  const std::vector<int16> expected_sounds[] = {{10}, {}, {}, {}, {}, {11}, {10}, {}};
  for (int tick = 0; tick < 8; ++tick) {
    // Clearing before each tick ties the sounds to that tick alone.
    heard.clear();
    animate_object(index);
    EXPECT_EQ(GET_SEQUENCE_FRAME(object->sequence), expected_frames[tick]) << "tick " << tick;
    EXPECT_EQ(object->flags & _object_animation_bits, expected_flags[tick]) << "tick " << tick;
    EXPECT_EQ(played_sounds(), expected_sounds[tick]) << "tick " << tick;
  }
}

TEST_F(ObjectsTest, KeyFrameAndTransferPeriod)
{
  shape_animation_data data = animation(1, 2, 1, 0, 1);
  data.key_frame_sound = 20;
  data.transfer_mode = 5;
  data.transfer_mode_period = 3;
  install_shape_animation(WALKER, data);
  int16 index = make(100, 100, 0, 0, WALKER);
  object_data* object = get_object_data(index);

  // With two frames of one tick each, even ticks enter key frame 1, giving 0x2000 + 0x1000, and
  // odd ticks loop, giving 0x2000 + 0x0800. The transfer period of 3 runs independently and adds
  // 0x0400 at ticks 2 and 5.
  const uint16 expected_flags[] = {0x3000, 0x2800, 0x3400, 0x2800, 0x3000, 0x2C00};
  for (int tick = 0; tick < 6; ++tick) {
    heard.clear();
    animate_object(index);
    EXPECT_EQ(object->flags & _object_animation_bits, expected_flags[tick]) << "tick " << tick;
    EXPECT_EQ(played_sounds(), tick % 2 == 0 ? std::vector<int16>{20} : std::vector<int16>{}) << "tick " << tick;
  }

  // The object's own period counts only when the shape has no transfer mode
  // and the object has one.
  data.transfer_mode = NONE;
  data.transfer_mode_period = 0;
  data.frames_per_view = 0;
  install_shape_animation(WALKER, data);
  object->transfer_mode = 4;
  object->transfer_period = 2;
  object->transfer_phase = 0;
  // The first call raises the phase to 1. The second reaches the period of 2, sets the flag and
  // returns the phase to 0. A shape with no frames per view sets no frame flags meanwhile.
  animate_object(index);
  EXPECT_EQ(object->flags & _object_animation_bits, 0);
  animate_object(index);
  EXPECT_EQ(object->flags & _object_animation_bits, _object_transfer_period_ended);
  EXPECT_EQ(object->transfer_phase, 0);
}

TEST_F(ObjectsTest, AnInvisibleHostIsSkippedButItsParasitesAnimate)
{
  // At one tick per frame a single call is enough to advance an animated object, so the frame
  // number shows directly whether the rider was reached.
  install_shape_animation(WALKER, animation(1, 3, 1, 0));
  int16 host = make(100, 100, 0, 0, WALKER);
  int16 rider = attach_parasitic_object(host, WALKER, 0);
  SET_OBJECT_INVISIBILITY(get_object_data(host), true);
  animate_object(host);
  EXPECT_EQ(get_object_data(host)->sequence, 0);
  EXPECT_EQ(GET_SEQUENCE_FRAME(get_object_data(rider)->sequence), 1);

  // A chain member without animation data ends the call.
  SET_OBJECT_INVISIBILITY(get_object_data(host), false);
  get_object_data(host)->shape = UNKNOWN;
  animate_object(host);
  // The rider would be on frame 2 had it been animated again. The missing record on the host stops
  // the walk along the chain, whereas invisibility only skips one member.
  EXPECT_EQ(GET_SEQUENCE_FRAME(get_object_data(rider)->sequence), 1);
}

TEST_F(ObjectsTest, ShapeDataBeyondTheSequenceWordIsHeldInBounds)
{
  // Zero ticks per frame is mended in the record itself.
  install_shape_animation(WALKER, animation(1, 2, 0, 0));
  int16 index = make(100, 100, 0, 0, WALKER);
  animate_object(index);
  EXPECT_EQ(sequence_animation_info(WALKER)->ticks_per_frame, 1);
  EXPECT_EQ(GET_SEQUENCE_FRAME(get_object_data(index)->sequence), 1);

  // A loop frame the shape does not have loops to frame 0.
  install_shape_animation(WALKER, animation(1, 2, 1, 9));
  // Starting on the last frame, one tick steps past the end and uses the loop frame. Neither 9 nor
  // -3 lies within 0 to 1, so both give frame 0.
  get_object_data(index)->sequence = BUILD_SEQUENCE(1, 0);
  animate_object(index);
  EXPECT_EQ(get_object_data(index)->sequence, BUILD_SEQUENCE(0, 1));
  install_shape_animation(WALKER, animation(1, 2, 1, -3));
  get_object_data(index)->sequence = BUILD_SEQUENCE(1, 0);
  animate_object(index);
  EXPECT_EQ(get_object_data(index)->sequence, BUILD_SEQUENCE(0, 1));

  // More frames than four bits hold: the sixteenth wraps to the loop frame.
  install_shape_animation(WALKER, animation(1, 40, 1, 0));
  // The record claims 40 frames, but frame 16 would not fit in four bits. Frame 15 is therefore
  // treated as the last, with the same flags as an ordinary loop.
  get_object_data(index)->sequence = BUILD_SEQUENCE(15, 0);
  animate_object(index);
  EXPECT_EQ(get_object_data(index)->sequence, BUILD_SEQUENCE(0, 1));
  EXPECT_EQ(get_object_data(index)->flags & _object_animation_bits, 0x2800);

  // More ticks than twelve bits hold never reach the frame bits.
  install_shape_animation(WALKER, animation(1, 2, 30000, 0));
  // The duration of 30000 is held to 4095, the largest twelve-bit count. One tick from 4094
  // completes the frame, and the count stays at 4095 instead of carrying into the frame number.
  get_object_data(index)->sequence = BUILD_SEQUENCE(0, 4094);
  animate_object(index);
  EXPECT_EQ(get_object_data(index)->sequence, BUILD_SEQUENCE(1, 4095));
}

TEST_F(ObjectsTest, SettingAShapeStartsItAtTickOneWithItsSound)
{
  shape_animation_data data = animation(1, 3, 2, 0);
  data.first_frame_sound = 30;
  install_shape_animation(WALKER, data);
  int16 index = make(100, 100, 0, 0, 0);
  object_data* object = get_object_data(index);
  // The stale flag and phase show that a new shape clears what the former animation left behind.
  object->flags |= _object_changed_frame;
  object->transfer_phase = 5;

  set_object_shape_and_transfer_mode(index, WALKER, NONE);
  EXPECT_EQ(object->shape, WALKER);
  // Starting at tick 1 marks the first frame as already begun. Its sound has been played by the
  // call itself, and a start at tick 0 would make the next animate_object play it a second time.
  EXPECT_EQ(object->sequence, BUILD_SEQUENCE(0, 1));
  EXPECT_EQ(object->flags & _object_animation_bits, 0);
  EXPECT_EQ(object->transfer_phase, 0);
  EXPECT_EQ(played_sounds(), std::vector<int16>{30});

  // The next tick does not play it again.
  heard.clear();
  animate_object(index);
  EXPECT_EQ(played_sounds(), std::vector<int16>{});

  // The same shape: only the transfer mode, which resets the phase.
  object->transfer_phase = 2;
  set_object_shape_and_transfer_mode(index, WALKER, 3);
  EXPECT_EQ(object->transfer_mode, 3);
  EXPECT_EQ(object->transfer_phase, 0);
  EXPECT_EQ(played_sounds(), std::vector<int16>{});

  // A shape without animation data changes nothing at all.
  object->transfer_phase = 2;
  // The record is looked up before anything is written, so even the transfer mode of 6, which
  // needs no record, is refused.
  set_object_shape_and_transfer_mode(index, UNKNOWN, 6);
  EXPECT_EQ(object->shape, WALKER);
  EXPECT_EQ(object->transfer_mode, 3);
  EXPECT_EQ(object->transfer_phase, 2);
}

TEST_F(ObjectsTest, RandomizeSequenceOnlyForRandomStills)
{
  install_shape_animation(STILLS, animation(10, 5, 1, 0));
  install_shape_animation(WALKER, animation(1, 5, 1, 0));
  int16 index = make(100, 100, 0, 0, 0);
  object_data* object = get_object_data(index);
  // A recognisable sequence shows that a refused call writes neither the shape nor the sequence.
  object->sequence = 0x0123;

  EXPECT_FALSE(randomize_object_sequence(index, WALKER));
  EXPECT_EQ(object->shape, 0);
  EXPECT_EQ(object->sequence, 0x0123);
  EXPECT_FALSE(randomize_object_sequence(index, UNKNOWN));

  // The seed is stored twice, so the value drawn here is the one the function will draw. The frame
  // is that value modulo 5: a draw of 13, for example, would give frame 3.
  random_seed_store(777);
  uint16 drawn = next_global_random();
  random_seed_store(777);
  EXPECT_TRUE(randomize_object_sequence(index, STILLS));
  EXPECT_EQ(object->shape, STILLS);
  EXPECT_EQ(object->sequence, BUILD_SEQUENCE(drawn % 5, 0));

  // Still frames never advance.
  animate_object(index);
  EXPECT_EQ(object->sequence, BUILD_SEQUENCE(drawn % 5, 0));

  // A still sequence that claims no frames does not divide by zero.
  install_shape_animation(STILLS, animation(10, 0, 1, 0));
  EXPECT_TRUE(randomize_object_sequence(index, STILLS));
  EXPECT_EQ(object->sequence, 0);
}

// ---- Display ----

TEST_F(ObjectsTest, ViewShapeChoosesTheViewByTheViewersBearing)
{
  // The viewer is placed by angle, so the tables must exist before the first case runs.
  build_trig_tables();
  // Each slot's low-level index is 100 × view + frame.
  auto install = [](int16 kind, int views) {
    shape_animation_data data = animation(kind, 2, 3, 0);
    for (int v = 0; v < views; ++v) {
      data.low_level_shape_indexes.push_back(int16(100 * v));
      data.low_level_shape_indexes.push_back(int16(100 * v + 1));
    }
    install_shape_animation(WALKER, data);
  };
  int16 index = make(1000, 1000, 0, 0, WALKER);
  get_object_data(index)->facing = 0;
  // The viewer at bearing b from the object sees it at angle d = b + 256.
  auto view_from = [&](int bearing_of_viewer) {
    world_point2d viewer = point2d(1000, 1000);
    move_point2d(viewer, 500, angle(NORMALIZE_ANGLE(bearing_of_viewer)));
    shape_and_transfer_mode data;
    object_view_shape(viewer, index, data);
    // Dividing by 100 drops the frame part and leaves the view: 301 is view 3. A shape that is not
    // drawn has no meaningful index, so it is reported as -1.
    return data.collection_code == NONE ? -1 : data.low_level_shape_index / 100;
  };
  // A full circle is 512. The four-view kinds count up with the bearing, so 384 / 128 gives view
  // 3, while the eight-view kinds count down, so 64 / 64 gives 8 - 1 = 7. Five views go to the
  // nearest: 300 is about 3 steps of 102.4, giving 5 - 3 = 2. Kinds 6 and 0 draw nothing.
  struct {
    int16 kind;
    int views;
    int bearing;
    int view;
  } cases[] = {
      {1, 1, 0, 0},   {10, 1, 200, 0}, {3, 4, 0, 0},    {3, 4, 128, 1},  {3, 4, 256, 2},  {4, 4, 384, 3},
      {2, 8, 0, 0},   {2, 8, 64, 7},   {5, 8, 128, 6},  {8, 8, 256, 4},  {2, 8, 320, 3},  {2, 8, 448, 1},
      {9, 5, 0, 0},   {9, 5, 300, 2},  {11, 5, 100, 4}, {11, 5, 400, 1}, {6, 8, 0, -1},   {0, 1, 0, -1},
  };
  for (const auto& c : cases) {
    install(c.kind, c.views);
    EXPECT_EQ(view_from(c.bearing), c.view) << "kind " << c.kind << " bearing " << c.bearing;
  }
}

TEST_F(ObjectsTest, ViewShapeReportsFramesTicksAndTransferPhase)
{
  shape_animation_data data = animation(1, 3, 4, 1);
  data.low_level_shape_indexes = {40, 41, 42};
  data.transfer_mode = 13;
  data.transfer_mode_period = 8;
  install_shape_animation(0x6705, data); // colour table 3, collection 7, sequence 5
  int16 index = make(1000, 1000, 0, 0, 0x6705);
  object_data* object = get_object_data(index);
  // A tick count equal to the ticks per frame means that the frame has only just appeared, so the
  // view reports 0 ticks since the update, not 4.
  object->sequence = BUILD_SEQUENCE(2, 4);
  object->transfer_phase = 2;
  object->transfer_mode = 9;

  shape_and_transfer_mode view;
  object_view_shape(point2d(0, 0), index, view);
  // The code keeps the whole upper byte of the shape, so the colour table travels with the
  // collection.
  EXPECT_EQ(view.collection_code, 0x67);
  EXPECT_EQ(view.low_level_shape_index, 42);
  EXPECT_EQ(view.transfer_mode, 13);
  // The phase is reported as a fraction of the period, here 2 of 8. The shape's mode 13 also takes
  // precedence over the object's mode 9.
  EXPECT_EQ(view.transfer_phase, FIXED_ONE / 4);
  EXPECT_EQ(view.frame, 2);
  EXPECT_EQ(view.next_frame, 1) << "past the last frame comes the loop frame";
  EXPECT_EQ(view.ticks_since_last_update, 0);
  EXPECT_EQ(view.ticks_per_frame, 4);

  // Without a transfer mode of its own the shape shows the object's.
  data.transfer_mode = NONE;
  install_shape_animation(0x6705, data);
  // With a period of 0 there is no fraction to form. The phase is then reported as 0, although the
  // object still holds 2.
  object->transfer_period = 0;
  object->sequence = BUILD_SEQUENCE(0, 3);
  object_view_shape(point2d(0, 0), index, view);
  EXPECT_EQ(view.transfer_mode, 9);
  EXPECT_EQ(view.transfer_phase, 0);
  EXPECT_EQ(view.next_frame, 1);
  EXPECT_EQ(view.ticks_since_last_update, 3);

  // A frame the shape does not have draws nothing; so does no record.
  object->sequence = BUILD_SEQUENCE(3, 0);
  object_view_shape(point2d(0, 0), index, view);
  EXPECT_EQ(view.collection_code, NONE);
  object->shape = UNKNOWN;
  object_view_shape(point2d(0, 0), index, view);
  EXPECT_EQ(view.collection_code, NONE);
}

TEST_F(ObjectsTest, SoundAtObjectComesFromTheMonstersSoundLocation)
{
  int16 thing = make(100, 200, 0, 30);
  get_object_data(thing)->sound_pitch = 0x18000;
  int16 body = make(1500, 600, 1, 0);
  SET_OBJECT_OWNER(get_object_data(body), _object_is_monster);
  // For a monster's object the permutation is the index into monsters, which is how the sound
  // finds its location. That location differs from the object's own in every coordinate, so a
  // mix-up would show.
  get_object_data(body)->permutation = 4;
  monsters[4].sound_location = point3d(1501, 601, 410);
  monsters[4].sound_polygon_index = 1;

  heard.clear();
  sound_at_object(thing, 7);
  sound_at_object(body, 8);
  const std::vector<world_call> calls = heard.calls_of(&world_services::play_sound);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].numbers, (std::vector<int32>{7, thing, 0x18000})) << "the sound, the object, its pitch";
  ASSERT_TRUE(calls[0].has_location);
  EXPECT_EQ(calls[0].location.point.y, 200);
  EXPECT_EQ(calls[0].location.point.z, 30);
  EXPECT_EQ(calls[0].location.polygon_index, 0);
  EXPECT_EQ(calls[1].numbers.at(1), body);
  ASSERT_TRUE(calls[1].has_location);
  EXPECT_EQ(calls[1].location.point.x, 1501);
  EXPECT_EQ(calls[1].location.point.z, 410);
  EXPECT_EQ(calls[1].location.polygon_index, 1);
  // The fixture does not reset the monsters, so the changed entry is restored here for later
  // tests.
  monsters[4] = monster_data();
}

TEST_F(ObjectsTest, LightIntensityOfAPolygonWithoutAUsableLightIsZero)
{
  int16 thing = make(100, 200, 0);
  // NONE and an index far too large both have to be caught before a light is looked up.
  polygon_data_at(0)->floor_lightsource_index = NONE;
  EXPECT_EQ(object_light_intensity(thing), 0);
  polygon_data_at(0)->floor_lightsource_index = 30000;
  EXPECT_EQ(object_light_intensity(thing), 0);
}

// ---- Deferred insertions ----

TEST_F(ObjectsTest, DeferredInsertionsRestoreTheOldOrder)
{
  // The list reads a, b, c, d; b and c (neighbours) are taken out, then put
  // back with c named first, which can only go in once b is back.
  int16 d = make(400, 100, 0);
  int16 c = make(300, 100, 0);
  int16 b = make(200, 100, 0);
  int16 a = make(100, 100, 0);
  ASSERT_EQ(list_of(0), (std::vector<int16>{a, b, c, d}));
  unlink_object_from_polygon(b);
  unlink_object_from_polygon(c);
  // Unlinking has set the polygon to NONE. It must be restored before the insertion, because the
  // deferred call names only the two objects and the list is found through this field.
  get_object_data(b)->polygon = 0;
  get_object_data(c)->polygon = 0;

  // Each entry names an object and the one it must stand before. On the first try b has to wait,
  // as c is not in the list yet. Then c goes in before d, and a further pass can place b before c.
  defer_object_insertion(b, c);
  defer_object_insertion(c, d);
  EXPECT_EQ(deferred_object_insertion_count(), 2u);
  perform_deferred_object_insertions();
  EXPECT_EQ(deferred_object_insertion_count(), 0u);
  EXPECT_EQ(list_of(0), (std::vector<int16>{a, b, c, d}));

  // At the end of the list and at its head.
  unlink_object_from_polygon(d);
  unlink_object_from_polygon(a);
  get_object_data(d)->polygon = 0;
  get_object_data(a)->polygon = 0;
  // NONE as the follower means the end of the list. Naming the present head b puts a in front of
  // it as the new head.
  defer_object_insertion(d, NONE);
  defer_object_insertion(a, b);
  perform_deferred_object_insertions();
  EXPECT_EQ(list_of(0), (std::vector<int16>{a, b, c, d}));
}

TEST_F(ObjectsDeathTest, ADeferredInsertionWithNowhereToGoIsFatal)
{
  int16 a = make(100, 100, 0);
  int16 elsewhere = make(1100, 100, 1);
  // The list of polygon 0 is now empty, and the named follower is in polygon 1. No pass can place
  // the object, and a pass without progress asserts instead of repeating for ever.
  unlink_object_from_polygon(a);
  get_object_data(a)->polygon = 0;
  // Queued inside the child, so that this process's list stays empty.
  EXPECT_DEATH(
      {
        defer_object_insertion(a, elsewhere);
        perform_deferred_object_insertions();
      },
      "Assertion failed: something_changed");
  EXPECT_EQ(deferred_object_insertion_count(), 0u);
}
