// Scenery: the definition table, creation, destruction, dimensions, the
// animation list with its random still frames, and the "scenery" element.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "XML_ElementParser.h"
#include "effects.h"
#include "objects.h"
#include "scenery.h"
#include "shapes.h"
#include "standin_records.h"
#include "world_fixtures.h"
#include "zml_fixtures.h"

namespace {

// Tested against an object's flags after creation. Type 9, whose definition flags are 0x1, comes
// out with this bit set, and type 0, whose flags are 0, with it clear.
const uint16 SOLID_OBJECT_BIT = 0x0010;

// The collection goes above the low eight bits, so shape_of(23, 3) is 23 * 256 + 3 = 0x1703. A
// frame of 256 or more would spill into the collection. The colour table is left at 0, which lets
// a test get the collection back with a plain shift by 8.
constexpr shape_ref shape_of(int collection, int frame)
{
  return shape_ref(frame | (collection << 8));
}

// The optional parts are set to NONE rather than left at the zeros of the initializer, because 0
// is a valid index for a frame, mode or sound and would ask for one.
shape_animation_data animation(int16 views, int16 frames, int16 ticks)
{
  shape_animation_data data{};
  data.number_of_views = views;
  data.frames_per_view = frames;
  data.ticks_per_frame = ticks;
  data.key_frame = NONE;
  data.transfer_mode = NONE;
  data.first_frame_sound = NONE;
  data.key_frame_sound = NONE;
  data.last_frame_sound = NONE;
  return data;
}

// The effects in the world, in slot order.
std::vector<effect_data> live_effects()
{
  // The result holds copies, so an effect taken from it keeps its values when the world changes
  // later. Its object_index still has to be looked up in the live object list.
  std::vector<effect_data> live;
  for (const effect_data& effect : effects)
    if (SLOT_IS_USED(&effect))
      live.push_back(effect);
  return live;
}

// The polygon is fixed at 0, so x and y have to lie inside the single room a test builds. z is an
// offset from the floor, or from the ceiling when flags holds _object_location_from_ceiling, not
// an absolute height.
object_location at(world_distance x, world_distance y, world_distance z = 0, uint16 flags = 0, angle yaw = 0)
{
  object_location location = object_location();
  location.location = point3d(x, y, z);
  location.polygon_index = 0;
  location.yaw = yaw;
  location.flags = flags;
  return location;
}

// One room, floor 256 and ceiling 2048.
class Scenery : public testing::Test {
protected:
  void SetUp() override
  {
    // The floor is at 256 and not at 0, so that a z taken as absolute and a z taken from the floor
    // give different results.
    builder.add_rectangle(0, 0, 2048, 2048, 256, 2048);
    builder.install();
    clear_shape_animations();
    effects.zero_all();
    root.attach_child(scenery_parser_tree());
  }
  void TearDown() override
  {
    // Elements parsed by a test write into the definition table, which outlives the fixture.
    // Without this reset a changed radius or shape would carry over into the next test.
    root.reset_descendant_values();
    clear_shape_animations();
    effects.zero_all();
  }

  // Wraps the text in the enclosing element and returns whether the block was accepted. The error
  // list is replaced at each call, so it describes the latest parse alone and must be read before
  // the next one.
  bool parse(const std::string& text)
  {
    RecordingDataBlock block;
    bool ok = parse_block(block, &root, "<scenery>" + text + "</scenery>");
    errors = block.interpret_errors;
    return ok;
  }

  world_map_builder builder;
  XML_ElementParser root{""};
  std::vector<std::string> errors;
};

// A sample of rows is compared in full, including the types on both sides of several collection
// changes (12 and 13, 49 and 50). The collection is then checked for the whole table.
TEST_F(Scenery, BuiltInTableHoldsTheSolidAndDestroyableTypes)
{
  struct row {
    int16 type;
    uint16 flags;
    shape_ref shape;
    world_distance radius, height;
    int16 effect;
    shape_ref destroyed;
  };
  const row rows[] = {
      {0, 0, shape_of(23, 3), 0, 0, 0, 0},
      {6, 0x5, shape_of(23, 9), 128, -128, 28, shape_of(23, 19)},
      {12, 0x1, shape_of(23, 16), 256, 512, 0, 0},
      {13, 0, shape_of(22, 4), 0, 0, 0, 0},
      {16, 0x5, shape_of(22, 9), 256, -170, 2, shape_of(22, 23)},
      {26, 0x2, shape_of(22, 18), 0, 0, 0, 0},
      {38, 0, shape_of(24, 15), 0, 0, 0, 0},
      {41, 0x5, shape_of(26, 16), 170, -128, 30, shape_of(26, 17)},
      {49, 0, shape_of(26, 18), 0, 0, 0, 0},
      {50, 0x1, shape_of(25, 5), 170, -128, NONE, shape_of(25, 6)},
      {51, 0x1, shape_of(25, 7), 128, 1024, NONE, shape_of(25, 8)},
      {60, 0, shape_of(25, 15), 0, 0, 0, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.type);
    const scenery_definition* d = scenery_definition_at(r.type);
    // Stops the test here on a null result, since the lines below read through the pointer.
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->flags, r.flags);
    EXPECT_EQ(d->shape, r.shape);
    EXPECT_EQ(d->radius, r.radius);
    EXPECT_EQ(d->height, r.height);
    EXPECT_EQ(d->destroyed_effect, r.effect);
    EXPECT_EQ(d->destroyed_shape, r.destroyed);
  }
  // Collections by range, colour table 0 throughout.
  for (int16 type = 0; type < NUMBER_OF_SCENERY_DEFINITIONS; ++type) {
    // The conditions are tried in order, so each needs only its upper bound. Type 41 fails the
    // tests for 12, 27 and 38, passes the one for 49 and gets collection 26. The shifted shape
    // equals that number only while the colour table bits above the collection are 0.
    const int collection = type <= 12 ? 23 : type <= 27 ? 22 : type <= 38 ? 24 : type <= 49 ? 26 : 25;
    EXPECT_EQ(scenery_definition_at(type)->shape >> 8, collection) << type;
  }
  // The table ends at type 60, so 61 is the first index past it. Both ends give a null pointer
  // rather than a neighbouring entry.
  EXPECT_EQ(scenery_definition_at(61), nullptr);
  EXPECT_EQ(scenery_definition_at(-1), nullptr);
}

TEST_F(Scenery, NewSceneryIsAnObjectOwnedBySceneryOfItsType)
{
  // With the floor at 256 and an offset of 10 the object has to stand at 266. The type is kept in
  // the permutation field, which is how the object can be traced back to its definition.
  const int16 pillar = new_scenery(at(500, 600, 10, 0, 64), 9);
  ASSERT_NE(pillar, NONE);
  const object_data* o = get_object_data(pillar);
  EXPECT_EQ(GET_OBJECT_OWNER(o), _object_is_scenery);
  EXPECT_EQ(o->permutation, 9);
  EXPECT_EQ(o->shape, shape_of(23, 13));
  EXPECT_NE(o->flags & SOLID_OBJECT_BIT, 0);
  EXPECT_EQ(o->location.z, 256 + 10);
  EXPECT_EQ(o->facing, 64);
  EXPECT_EQ(o->polygon, 0);

  // The same z field counts from the ceiling here: 2048 - 20 = 2028. A negative offset hangs the
  // object below the ceiling.
  const int16 lamp = new_scenery(at(700, 600, -20, _object_location_from_ceiling), 0);
  ASSERT_NE(lamp, NONE);
  EXPECT_EQ(get_object_data(lamp)->flags & SOLID_OBJECT_BIT, 0);
  EXPECT_EQ(get_object_data(lamp)->location.z, 2048 - 20);

  EXPECT_EQ(new_scenery(at(100, 100), 61), NONE);
  EXPECT_EQ(new_scenery(at(100, 100), -1), NONE);

  // No free object: none.
  for (size_t i = 0; i < objects.size(); ++i)
    MARK_SLOT_AS_USED(&objects[i]);
  EXPECT_EQ(new_scenery(at(100, 100), 9), NONE);
}

// Destruction changes the owner from scenery to normal as well as the shape. That change of owner
// is what tells a wreck from an object that can still be destroyed.
TEST_F(Scenery, DestroyedLampShowsItsWreckMakesItsEffectOnceAndIgnoresFurtherHits)
{
  const int16 lamp = new_scenery(at(300, 400, 0, 0, 100), 6);
  ASSERT_NE(lamp, NONE);
  damage_scenery(lamp);
  object_data* o = get_object_data(lamp);
  EXPECT_EQ(o->shape, shape_of(23, 19));
  EXPECT_EQ(GET_OBJECT_OWNER(o), _object_is_normal);
  ASSERT_EQ(live_effects().size(), 1u);
  const effect_data effect = live_effects()[0];
  EXPECT_EQ(effect.type, 28);
  // The effect has an object of its own, which takes over the lamp's polygon, position and facing.
  // Its z of 256 is the floor height plus the lamp's offset of 0.
  const object_data* shown = get_object_data(effect.object_index);
  EXPECT_EQ(shown->polygon, 0);
  EXPECT_EQ(shown->location.x, 300);
  EXPECT_EQ(shown->location.y, 400);
  EXPECT_EQ(shown->location.z, 256);
  EXPECT_EQ(shown->facing, 100);

  // Puts in a shape that neither the lamp nor its wreck uses. If the second hit wrote the
  // destroyed shape again, this marker would be gone.
  o->shape = shape_of(1, 1);
  damage_scenery(lamp);
  EXPECT_EQ(o->shape, shape_of(1, 1));
  EXPECT_EQ(live_effects().size(), 1u);

  // Solid but not destroyable, and destroyable without an effect.
  const int16 pillar = new_scenery(at(900, 900), 9);
  damage_scenery(pillar);
  EXPECT_EQ(get_object_data(pillar)->shape, shape_of(23, 13));
  EXPECT_EQ(GET_OBJECT_OWNER(get_object_data(pillar)), _object_is_scenery);
  // Type 50 has flags 0x1 in the built-in table and would ignore damage as the pillar does. The
  // value 5 adds 0x4, the bit that the destroyable types carry, while its effect stays NONE.
  ASSERT_TRUE(parse("<object index=\"50\" flags=\"5\"/>"));
  const int16 crate = new_scenery(at(1200, 900), 50);
  damage_scenery(crate);
  EXPECT_EQ(get_object_data(crate)->shape, shape_of(25, 6));
  // The one effect still counted is the lamp's from the first part of the test.
  EXPECT_EQ(live_effects().size(), 1u) << "effect NONE makes none";
}

TEST_F(Scenery, DimensionsOfATypeAndNoneOutsideTheTable)
{
  struct row {
    int16 type;
    world_distance radius, height;
  };
  const row rows[] = {{9, 256, 512}, {6, 128, -128}, {51, 128, 1024}, {0, 0, 0}, {61, 0, 0}, {-5, 0, 0}};
  for (const row& r : rows) {
    // Both outputs start at 77, a value no row expects, so a type outside the table passes only if
    // the function really writes the zeros.
    world_distance radius = 77, height = 77;
    get_scenery_dimensions(r.type, radius, height);
    EXPECT_EQ(radius, r.radius) << r.type;
    EXPECT_EQ(height, r.height) << r.type;
  }
}

// A random still frame is drawn from the global generator, so the same
// seed gives the same frame everywhere, and such an object is not animated;
// the others advance one step per tick.
TEST_F(Scenery, RandomStillFramesAgreeEverywhereAndOnlyTheOthersAnimate)
{
  // The two animations take the two paths: the one with 10 views gets a random still frame, the
  // one with 1 view steps through its frames. Its 3 frames leave room for two steps without
  // wrapping round.
  install_shape_animation(shape_of(23, 3), animation(10, 7, 1));  // type 0: stills
  install_shape_animation(shape_of(23, 4), animation(1, 3, 1));   // type 1: animated
  const int16 still_a = new_scenery(at(100, 100), 0);
  const int16 moving = new_scenery(at(200, 100), 1);
  const int16 still_b = new_scenery(at(300, 100), 0);
  // Uses the same animated shape as the moving scenery but is created as an ordinary object, so
  // its owner is the only reason for it to stay still.
  const int16 plain = new_object_in_polygon(point3d(400, 100, 0), 0, shape_of(23, 4), 0);
  const int16 bare = new_scenery(at(500, 100), 2); // no animation data at all
  ASSERT_NE(plain, NONE);
  ASSERT_NE(bare, NONE);

  std::vector<uint16> first_run;
  for (int run = 0; run < 2; ++run) {
    // Each run starts from the same seed and from sequences of 0, so equal frames in the second
    // run come from the draws and not from values left by the first.
    random_seed_store(0x4321);
    for (int16 i : {still_a, moving, still_b, plain})
      get_object_data(i)->sequence = 0;
    randomize_scenery_shapes();
    std::vector<uint16> frames = {get_object_data(still_a)->sequence, get_object_data(still_b)->sequence};
    if (run == 0)
      first_run = frames;
    else
      EXPECT_EQ(frames, first_run);
  }
  // Seeding again replays the draws the function made. The first still gets the first draw modulo
  // its 7 frames and the second still the next one, which also shows that the animated object
  // created between them uses up no draw. An extra draw there would shift the generator for
  // everything that follows.
  random_seed_store(0x4321);
  const uint16 r0 = next_global_random(), r1 = next_global_random();
  EXPECT_EQ(GET_SEQUENCE_FRAME(first_run[0]), r0 % 7);
  EXPECT_EQ(GET_SEQUENCE_FRAME(first_run[1]), r1 % 7);

  // At one tick per frame, two calls take the moving object from frame 0 to frame 2. The stills
  // are compared by their whole sequence value, so a change in its phase would show too.
  for (int tick = 0; tick < 2; ++tick)
    animate_scenery();
  EXPECT_EQ(get_object_data(still_a)->sequence, first_run[0]);
  EXPECT_EQ(get_object_data(still_b)->sequence, first_run[1]);
  EXPECT_EQ(GET_SEQUENCE_FRAME(get_object_data(moving)->sequence), 2);
  EXPECT_EQ(get_object_data(plain)->sequence, 0) << "not scenery, not listed";
}

// The list of animated scenery is made by randomize_scenery_shapes, which has to run after the
// level's objects exist and before the first animate_scenery.
TEST_F(Scenery, ListIsRebuiltAtEachLevelEntry)
{
  install_shape_animation(shape_of(23, 4), animation(1, 4, 1));
  const int16 first = new_scenery(at(100, 100), 1);
  randomize_scenery_shapes();
  animate_scenery();
  EXPECT_EQ(GET_SEQUENCE_FRAME(get_object_data(first)->sequence), 1);

  // A new level: the old object is gone, a new one stands elsewhere.
  builder = world_map_builder();
  // The builder was replaced by a new one just above, otherwise this rectangle would be added to
  // the room that SetUp put in it.
  builder.add_rectangle(0, 0, 1024, 1024);
  builder.install();
  const int16 second = new_scenery(at(50, 50), 1);
  const int16 other = new_scenery(at(60, 60), 1);
  randomize_scenery_shapes();
  animate_scenery();
  // Two ticks bring both objects to frame 2 of 4. An object listed twice would move on twice per
  // tick and miss that frame.
  animate_scenery();
  EXPECT_EQ(GET_SEQUENCE_FRAME(get_object_data(second)->sequence), 2);
  EXPECT_EQ(GET_SEQUENCE_FRAME(get_object_data(other)->sequence), 2);
}

// A new level's reset forgets the old level's list with its objects: an
// object made in a listed slot before the next entry is not animated.
TEST_F(Scenery, ANewLevelsResetForgetsTheListWithTheObjects)
{
  // Unlike the test before it, this one does not call randomize_scenery_shapes after the second
  // install, so the list can be emptied only by the reset itself.
  install_shape_animation(shape_of(23, 4), animation(1, 4, 1));
  const int16 listed = new_scenery(at(100, 100), 1);
  randomize_scenery_shapes();

  // The next level's map, installed through the new level's reset.
  builder = world_map_builder();
  builder.add_rectangle(0, 0, 1024, 1024);
  builder.install();
  const int16 plain = new_object_in_polygon(point3d(400, 100, 0), 0, shape_of(23, 4), 0);
  // The check means something only if the new object sits in the slot the old list named. In
  // another slot it would stay still whatever the list held.
  ASSERT_EQ(listed, plain) << "the slot of the listed object";
  animate_scenery();
  EXPECT_EQ(get_object_data(plain)->sequence, 0);
}

// ---- The "scenery" element ----

TEST_F(Scenery, ObjectElementWritesOnlyTheGivenFieldsUntilTheReset)
{
  // An attribute or child that is not given leaves its field alone: type 6 keeps flags 0x5 and
  // height -128. A destruction of -1 is accepted as NONE, and a shape element without attributes
  // stands for NONE_SHAPE.
  EXPECT_TRUE(parse("<object index=\"6\" radius=\"100\" destruction=\"-1\">"
                    "<normal><shape coll=\"3\" seq=\"4\"/></normal><destroyed><shape/></destroyed></object>"
                    "<object index=\"0\" flags=\"65535\" height=\"-300\"/>"));
  // This pointer leads into the live table and not to a copy, which is why it shows the restored
  // values after the reset further down.
  const scenery_definition* lamp = scenery_definition_at(6);
  EXPECT_EQ(lamp->flags, 0x5);
  EXPECT_EQ(lamp->radius, 100);
  EXPECT_EQ(lamp->height, -128);
  EXPECT_EQ(lamp->destroyed_effect, NONE);
  EXPECT_EQ(lamp->shape, shape_of(3, 4));
  EXPECT_EQ(lamp->destroyed_shape, NONE_SHAPE);
  EXPECT_EQ(scenery_definition_at(0)->flags, 0xFFFF);
  EXPECT_EQ(scenery_definition_at(0)->height, -300);
  EXPECT_EQ(scenery_definition_at(0)->shape, shape_of(23, 3));

  const int16 lamp_object = new_scenery(at(100, 100), 6);
  EXPECT_EQ(get_object_data(lamp_object)->shape, shape_of(3, 4));
  damage_scenery(lamp_object);
  // The lamp is still destroyable, but its effect was set to NONE above, so the hit creates
  // nothing.
  EXPECT_TRUE(live_effects().empty());

  root.reset_descendant_values();
  EXPECT_EQ(lamp->radius, 128);
  EXPECT_EQ(lamp->shape, shape_of(23, 9));
  EXPECT_EQ(lamp->destroyed_shape, shape_of(23, 19));
  EXPECT_EQ(lamp->destroyed_effect, 28);
  EXPECT_EQ(scenery_definition_at(0)->flags, 0);
}

TEST_F(Scenery, RefusedObjectsAndValuesChangeNothing)
{
  struct row {
    const char* element;
    std::vector<std::string> reasons;
  };
  // An index outside the table gives two reasons: the value is refused, and the required index
  // then counts as not given. A shape needs both coll and seq once it has one of them.
  const row rows[] = {
      {"<object index=\"61\" radius=\"5\"/>", {"out of range", "attributes missing"}},
      {"<object radius=\"5\"><normal><shape coll=\"1\" seq=\"1\"/></normal></object>", {"attributes missing"}},
      {"<object index=\"9\" flags=\"65536\"/>", {"out of range"}},
      {"<object index=\"9\" flags=\"-1\"/>", {"out of range"}},
      {"<object index=\"9\" destruction=\"73\"/>", {"out of range"}},
      {"<object index=\"9\" radius=\"40000\"/>", {"out of range"}},
      {"<object index=\"9\" solid=\"1\"/>", {"unrecognized tag"}},
      {"<object index=\"9\"><normal><shape coll=\"1\"/></normal></object>", {"attributes missing"}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.element);
    EXPECT_FALSE(parse(r.element));
    EXPECT_TRUE(reported_reasons(errors, r.reasons));
  }
  const scenery_definition* pillar = scenery_definition_at(9);
  EXPECT_EQ(pillar->flags, 0x1);
  EXPECT_EQ(pillar->radius, 256);
  EXPECT_EQ(pillar->destroyed_effect, 0);
  EXPECT_EQ(pillar->shape, shape_of(23, 13));
  // Shape (1, 1) and radius 5 appear only in the refused elements and in no built-in entry, so
  // finding either one in the table would mean that a refused element wrote somewhere.
  for (int16 type = 0; type < NUMBER_OF_SCENERY_DEFINITIONS; ++type) {
    EXPECT_NE(scenery_definition_at(type)->shape, shape_of(1, 1)) << type;
    EXPECT_NE(scenery_definition_at(type)->radius, 5) << type;
  }
}

// Every field of the 61 definitions.
std::string scenery_definitions_text()
{
  // Puts the whole table into one string, so that two states can be compared at once and a write
  // to any entry, not only the one addressed, makes the strings differ.
  std::string text;
  for (int16 type = 0; type < NUMBER_OF_SCENERY_DEFINITIONS; ++type) {
    const scenery_definition* d = scenery_definition_at(type);
    text += std::to_string(d->flags) + " " + std::to_string(d->shape) + " " + std::to_string(d->radius) + " " +
            std::to_string(d->height) + " " + std::to_string(d->destroyed_effect) + " " +
            std::to_string(d->destroyed_shape) + "; ";
  }
  return text;
}

TEST_F(Scenery, RepeatedOrOutOfRangeAttributesLeaveEveryDefinitionAsItWas)
{
  struct row {
    const char* element;
    std::vector<std::string> reasons;
  };
  // Attribute names are matched without regard to case, so index and Index count as the same name
  // given twice. The element is refused even when both values agree, as with the two 9s.
  const row rows[] = {
      // A repeated name refuses the element; its shapes write nowhere.
      {"<object index=\"1\" Index=\"61\" radius=\"5\"><normal><shape coll=\"1\" seq=\"1\"/></normal>"
       "<destroyed><shape/></destroyed></object>",
       {"attribute multiply specified"}},
      {"<object index=\"9\" INDEX=\"9\"><normal><shape coll=\"1\" seq=\"1\"/></normal></object>",
       {"attribute multiply specified"}},
      {"<object index=\"9\" destruction=\"2\" DESTRUCTION=\"99\"/>", {"attribute multiply specified"}},
      {"<object index=\"9\"><normal><shape coll=\"1\" seq=\"1\" SEQ=\"2\"/></normal></object>",
       {"attribute multiply specified"}},
      // An index outside the table.
      {"<object index=\"61\" radius=\"5\"><normal><shape coll=\"1\" seq=\"1\"/></normal></object>",
       {"out of range", "attributes missing"}},
      {"<object index=\"-1\" radius=\"5\"/>", {"out of range", "attributes missing"}},
      // A value outside its field's range.
      {"<object index=\"9\" destruction=\"73\"/>", {"out of range"}},
      {"<object index=\"9\" destruction=\"-2\"/>", {"out of range"}},
      {"<object index=\"9\" flags=\"65536\"/>", {"out of range"}},
      {"<object index=\"9\" height=\"-32769\"/>", {"out of range"}},
      {"<object index=\"9\"><destroyed><shape coll=\"32\" seq=\"1\"/></destroyed></object>",
       {"out of range", "attributes missing"}},
  };
  // Taken once before the loop. The accepted object parsed ahead of each row names index 0 but
  // gives no field, so it changes nothing itself and the same text stays valid for all rows.
  const std::string before = scenery_definitions_text();
  for (const row& r : rows) {
    SCOPED_TRACE(r.element);
    // An accepted object first, so that bindings left from it would show.
    EXPECT_FALSE(parse(std::string("<object index=\"0\"/>") + r.element));
    EXPECT_TRUE(reported_reasons(errors, r.reasons));
    EXPECT_EQ(scenery_definitions_text(), before);
  }
}

} // namespace
