// Player physics: the built-in models and their stored form, single ticks of
// the movement model from the action flags (turning, looking, walking,
// gravity, landing, the ceiling, outside pushes, steps and the action), the
// body in a map (steps up a ledge, falls, impulses, platforms, walls,
// obstacles, polygon entries, liquids, the camera), the absolute motion
// fields of the input side, and sums that must not trap whatever the models.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ChaseCam.h"
#include "game_wad.h"
#include "input_task.h"
#include "level_fixtures.h"
#include "map.h"
#include "media.h"
#include "monster_fixtures.h"
#include "monsters.h"
#include "objects.h"
#include "physics.h"
#include "physics_models.h"
#include "player.h"
#include "preferences.h"
#include "standin_records.h"
#include "stored_record.h"
#include "wad.h"
#include "world_fixtures.h"
#include "world_hash.h"

namespace {

// Legs, torso, watchers and crates share this one shape, so the tests tell objects apart by owner
// and permutation and not by what they look like.
const shape_ref BODY_SHAPE = 0x0101;
// The body's monster slot. It is also written into the legs' permutation and into
// players[0].monster_index, and records_beside_the_body leaves this slot out, so the uses have to
// agree.
const int16 BODY_MONSTER = 0;

// Walking model values the expectations below are worked from.
const _fixed WALK_ACCELERATION = 327, WALK_DECELERATION = 655;
// Angular rates in 16.16 fixed point, where 0x10000 is one angle unit of the 512 in a circle:
// 0.625 a tick of acceleration, 1.25 of deceleration and 6 at most. The pitch cases use the same
// three numbers as the yaw cases.
const _fixed TURN_ACCELERATION = 40960, TURN_DECELERATION = 81920, TURN_MAXIMUM = 393216;
// The height field of both built-in models. One world unit is 64 in fixed point, so this is about
// 819 world units, which leaves 13108 (204 units) of headroom in a room 1024 high.
const _fixed ACTOR_HEIGHT = 52428;
// A room's floor at 0 and ceiling at 1024, in fixed point.
const _fixed CEILING = WORLD_TO_FIXED(1024);

// The model table is process-wide and unpacking overwrites it in place, so a test that loads other
// models has to put these back or the tests after it work from the wrong numbers.
void restore_builtin_models()
{
  // Copies record by record from the built-in table, which itself stays untouched: index 0 is
  // walking and index 1 running.
  for (int i = 0; i < NUMBER_OF_PHYSICS_MODELS; ++i)
    physics_models[i] = builtin_physics_models[i];
}

// A player with a body (legs and torso) in a map of the test's own.
class PlayerPhysics : public testing::Test {
protected:
  // The chase camera changes what is measured here: a dead body then stays on the floor and the
  // view stops swaying. Each test therefore starts with it off and turns it on itself where it
  // matters.
  void SetUp() override
  {
    restore_builtin_models();
    chase_cam_set_on(false);
  }
  // Undoes the process-wide state that the tests touch. It also runs after a failed ASSERT has
  // left a test early, so tests need not clean up on each way out.
  void TearDown() override
  {
    restore_builtin_models();
    chase_cam_set_on(false);
    // Some tests point this into the players array, so it is dropped before the players are
    // initialised again.
    local_player = nullptr;
    local_player_index = NONE;
    monsters.zero_all();
    medias.release();
    initialize_players();
    if (static_world)
      static_world->environment_flags = 0;
  }

  // The map the builder holds, with one player standing at location.
  void install(world_coord3d location, int16 polygon_index = 0, angle facing = 0)
  {
    // The map goes in first, because the body's objects are created inside one of its polygons.
    // The function returns void because ASSERT_NE below can only be used where a plain return is
    // allowed.
    builder.install();
    static_world->physics_model = 0;
    // Single-tick cases set low gravity here from inside their before step. Clearing it at every
    // install keeps one case from halving the gravity of the next.
    static_world->environment_flags = 0;
    monsters.zero_all();
    initialize_players();
    dynamic_world->player_count = 1;

    monster_data& monster = monsters[BODY_MONSTER];
    MARK_SLOT_AS_USED(&monster);
    monster.type = 0;
    const int16 legs = new_object_in_polygon(location, polygon_index, BODY_SHAPE, facing);
    ASSERT_NE(NONE, legs);
    // The links run both ways: the object's owner and permutation lead back to the monster slot,
    // while the monster and the player hold the object's index. Collision and physics code that
    // starts from either end has to reach the same body.
    object_data* object = get_object_data(legs);
    SET_OBJECT_OWNER(object, _object_is_monster);
    object->permutation = BODY_MONSTER;
    // The torso hangs on the legs as a parasitic object. Tests find it through parasitic_object,
    // and its facing is checked apart from the legs' direction.
    attach_parasitic_object(legs, BODY_SHAPE, facing);
    monster.object_index = legs;
    players[0].monster_index = BODY_MONSTER;
    players[0].object_index = legs;
    // Comes last because it takes position, direction and polygon from the body's object, so both
    // indexes in the player must already be set. What a test writes into the variables has to come
    // after this call.
    initialize_player_physics_variables(0);
  }

  // A room of 4096 square, floor 0 and ceiling 1024, the player in its middle.
  void open_room(world_coord3d location = point3d(2048, 2048, 0), angle facing = 0)
  {
    // With no heights given, the rectangle gets floor 0 and ceiling 1024, which the constant
    // CEILING and the boundary cases depend on.
    builder.add_rectangle(0, 0, 4096, 4096);
    install(location, 0, facing);
  }

  // Polygons that a player's entry turns into plain ones: they show which
  // entries the physics reported.
  static polygon_options unexplored()
  {
    polygon_options options;
    options.type = _polygon_must_be_explored;
    return options;
  }
  // True once an entry has been reported for the polygon. It only means something for polygons
  // made with unexplored() or given that type by hand, since a plain polygon reads as explored
  // from the start.
  static bool explored(int16 polygon_index) { return polygon_data_at(polygon_index)->type == _polygon_is_normal; }

  // A monster of the minor fighter's type standing at location, active and
  // locked on the body (the type's intelligence is set to 8).  No line of
  // these maps is transparent, so it sees the body only in its own polygon.
  int16 add_watcher(int16 index, world_coord3d location, int16 polygon_index = 0)
  {
    // This edits the definition shared by all monsters of the type, not just this one, so it
    // belongs to state that must not leak into other tests.
    monster_definition_at(_monster_minor_fighter)->intelligence = 8;
    monster_data& monster = monsters[size_t(index)];
    // Starts from a default record so that nothing left in a reused slot, such as an old target or
    // counter, takes part in the checks.
    monster = monster_data();
    monster.type = _monster_minor_fighter;
    monster.flags = SLOT_IS_USED_BIT | MONSTER_IS_ACTIVE_BIT;
    monster.path = NONE;
    monster.goal_polygon_index = NONE;
    monster.mode = _monster_locked;
    monster.target_index = BODY_MONSTER;
    const int16 object_index = new_object_in_polygon(location, polygon_index, BODY_SHAPE, 0);
    // EXPECT and not ASSERT, because the function returns a value and a fatal assertion compiles
    // only in functions returning void.
    EXPECT_NE(NONE, object_index);
    object_data* object = get_object_data(object_index);
    SET_OBJECT_OWNER(object, _object_is_monster);
    // Without the solid bit the body could walk through the monster, and the test of bumping into
    // one would have nothing in the way.
    object->flags |= 0x0010; // solid
    object->permutation = index;
    monster.object_index = object_index;
    return index;
  }
  // A solid crate (scenery type 8: radius 128, height 512) at location.
  static int16 add_crate(world_coord3d location)
  {
    // The crate is put into polygon 0 whatever its location, so it suits maps whose first room
    // holds that point.
    const int16 crate = new_object_in_polygon(location, 0, BODY_SHAPE, 0);
    object_data* object = get_object_data(crate);
    SET_OBJECT_OWNER(object, _object_is_scenery);
    object->flags |= 0x0010;
    object->permutation = 8;
    return crate;
  }

  // These helpers look the record up at every call and keep no pointer, so they stay right after
  // install has built the body anew, as SingleTicks does once per case.
  static player_data& player() { return players[0]; }
  static physics_variables& V() { return players[0].variables; }
  static object_data* legs() { return get_object_data(players[0].object_index); }
  // One tick for player 0. A predictive tick moves the body but tells no polygon or monster about
  // it, which is why the default is a real tick.
  static void tick(uint32 flags = 0, bool predictive = false) { update_player_physics(0, flags, predictive); }

  world_map_builder builder;
  // add_watcher and the bump test write into the shared monster definitions, so this member lives
  // exactly as long as one test's fixture.
  MonsterDefinitionsKept kept_definitions;
};

// ---- The models ----

TEST(PhysicsModels, ConstantsFollowTheRunSwimFlagForBothLevelModels)
{
  // The level's model number only has to be 0 or 1 and does not choose the record. The run/swim
  // flag alone does that, so both numbers must give the same two addresses.
  for (int16 model : {int16(0), int16(1)}) {
    SCOPED_TRACE(model);
    EXPECT_EQ(&physics_models[0], get_player_physics_constants(model, 0));
    // Other action flags, even swimming upward, must not select the running record.
    EXPECT_EQ(&physics_models[0], get_player_physics_constants(model, _af_move_forward | _af_swim_upward));
    EXPECT_EQ(&physics_models[1], get_player_physics_constants(model, _af_run_swim));
  }
  EXPECT_EQ(2, get_number_of_physics_models());
  EXPECT_TRUE(physics_model_is_valid(0));
  EXPECT_TRUE(physics_model_is_valid(1));
  EXPECT_FALSE(physics_model_is_valid(2));
  // A negative index has to be refused as well, since the argument is signed and would otherwise
  // pass a check against the upper bound only.
  EXPECT_FALSE(physics_model_is_valid(-1));
}

TEST(PhysicsModelsDeathTest, AModelOtherThanZeroOrOneHalts)
{
  // EXPECT_DEATH runs the call in a child process, so the halt leaves this process and its model
  // table as they were.
  EXPECT_DEATH(get_player_physics_constants(2, 0), "Assertion failed: false");
  EXPECT_DEATH(get_player_physics_constants(-1, _af_run_swim), "Assertion failed: false");
}

// The built-in models as the stored form holds them: 26 big-endian words a
// record, walking first.
const uint8 BUILTIN_MODELS_BYTES[2 * SIZEOF_physics_constants] = {
    // walking
    0x00, 0x00, 0x12, 0x49, // 0 maximum_forward_velocity 4681
    0x00, 0x00, 0x0F, 0x0F, // 4 maximum_backward_velocity 3855
    0x00, 0x00, 0x0C, 0xCC, // 8 maximum_perpendicular_velocity 3276
    0x00, 0x00, 0x01, 0x47, // 12 acceleration 327
    0x00, 0x00, 0x02, 0x8F, // 16 deceleration 655
    0x00, 0x00, 0x01, 0x6C, // 20 spare 364
    0x00, 0x00, 0x00, 0xA3, // 24 gravitational_acceleration 163
    0x00, 0x00, 0x00, 0xDA, // 28 climbing_acceleration 218
    0x00, 0x00, 0x24, 0x92, // 32 terminal_velocity 9362
    0x00, 0x00, 0x01, 0x47, // 36 external_deceleration 327
    0x00, 0x00, 0xA0, 0x00, // 40 angular_acceleration 40960
    0x00, 0x01, 0x40, 0x00, // 44 angular_deceleration 81920
    0x00, 0x06, 0x00, 0x00, // 48 maximum_angular_velocity 393216
    0x00, 0x00, 0xC0, 0x00, // 52 angular_recentering_velocity 49152
    0x00, 0x15, 0x55, 0x55, // 56 fast_angular_velocity 1398101
    0x00, 0x80, 0x00, 0x00, // 60 fast_angular_maximum 8388608
    0x00, 0x2A, 0xAA, 0xAA, // 64 maximum_elevation 2796202
    0x00, 0x00, 0x55, 0x55, // 68 external_angular_deceleration 21845
    0x00, 0x00, 0x0C, 0xCC, // 72 step_delta 3276
    0x00, 0x00, 0x19, 0x99, // 76 step_amplitude 6553
    0x00, 0x00, 0x40, 0x00, // 80 spare 16384
    0x00, 0x00, 0xCC, 0xCC, // 84 height 52428
    0x00, 0x00, 0x40, 0x00, // 88 spare 16384
    0x00, 0x00, 0x33, 0x33, // 92 camera_height 13107
    0x00, 0x00, 0x80, 0x00, // 96 spare 32768
    0x00, 0x00, 0x08, 0x00, // 100 half_camera_separation 2048
    // running
    0x00, 0x00, 0x20, 0x00, // 0 maximum_forward_velocity 8192
    0x00, 0x00, 0x15, 0x55, // 4 maximum_backward_velocity 5461
    0x00, 0x00, 0x13, 0xB1, // 8 maximum_perpendicular_velocity 5041
    0x00, 0x00, 0x02, 0x8F, // 12 acceleration 655
    0x00, 0x00, 0x05, 0x1E, // 16 deceleration 1310
    0x00, 0x00, 0x01, 0x6C, // 20 spare 364
    0x00, 0x00, 0x00, 0xA3, // 24 gravitational_acceleration 163
    0x00, 0x00, 0x01, 0x47, // 28 climbing_acceleration 327
    0x00, 0x00, 0x24, 0x92, // 32 terminal_velocity 9362
    0x00, 0x00, 0x01, 0x47, // 36 external_deceleration 327
    0x00, 0x01, 0x40, 0x00, // 40 angular_acceleration 81920
    0x00, 0x02, 0x80, 0x00, // 44 angular_deceleration 163840
    0x00, 0x0A, 0x00, 0x00, // 48 maximum_angular_velocity 655360
    0x00, 0x01, 0x80, 0x00, // 52 angular_recentering_velocity 98304
    0x00, 0x15, 0x55, 0x55, // 56 fast_angular_velocity 1398101
    0x00, 0x80, 0x00, 0x00, // 60 fast_angular_maximum 8388608
    0x00, 0x2A, 0xAA, 0xAA, // 64 maximum_elevation 2796202
    0x00, 0x00, 0x55, 0x55, // 68 external_angular_deceleration 21845
    0x00, 0x00, 0x0C, 0xCC, // 72 step_delta 3276
    0x00, 0x00, 0x19, 0x99, // 76 step_amplitude 6553
    0x00, 0x00, 0x40, 0x00, // 80 spare 16384
    0x00, 0x00, 0xCC, 0xCC, // 84 height 52428
    0x00, 0x00, 0x40, 0x00, // 88 spare 16384
    0x00, 0x00, 0x33, 0x33, // 92 camera_height 13107
    0x00, 0x00, 0x80, 0x00, // 96 spare 32768
    0x00, 0x00, 0x08, 0x00, // 100 half_camera_separation 2048
};

// Pins the stored form byte for byte: field order, big-endian words and the record size of 26 * 4
// = 104 bytes.
TEST(PhysicsModels, BuiltInModelsPackToTheirStoredBytes)
{
  restore_builtin_models();
  uint8 bytes[2 * SIZEOF_physics_constants + 4];
  // The four spare bytes behind the two records keep this pattern, so a single byte written too
  // far shows up in the last check.
  memset(bytes, 0xEE, sizeof(bytes));
  // The returned pointer is the first byte after what was written, 208 bytes on, so that a caller
  // can go on packing from there.
  EXPECT_EQ(bytes + 2 * SIZEOF_physics_constants, pack_physics_constants(bytes, 2));
  EXPECT_EQ(0, memcmp(bytes, BUILTIN_MODELS_BYTES, sizeof(BUILTIN_MODELS_BYTES)));
  EXPECT_EQ(0xEE, bytes[2 * SIZEOF_physics_constants]) << "nothing written past the records";
}

TEST(PhysicsModels, UnpackingReplacesOnlyTheFirstRecords)
{
  // One record, each word different, the sign bit of some set.
  uint8 bytes[SIZEOF_physics_constants];
  // Word k becomes 0x000102kk when k is even and 0xFF0102kk when it is odd. Each word thus names
  // its own place in the record, and the odd ones show that the sign survives.
  for (size_t i = 0; i < SIZEOF_physics_constants; i += 4) {
    bytes[i] = uint8(i % 8 ? 0xFF : 0x00);
    bytes[i + 1] = 0x01;
    bytes[i + 2] = 0x02;
    bytes[i + 3] = uint8(i / 4);
  }
  EXPECT_EQ(bytes + SIZEOF_physics_constants, unpack_physics_constants(bytes, 1));
  const physics_constants& walking = physics_models[0];
  EXPECT_EQ(0x00010200, walking.maximum_forward_velocity);
  EXPECT_EQ(int32(0xFF010201), walking.maximum_backward_velocity);
  // The height lies at offset 84, which is word 21 or 0x15. Being odd it starts with 0xFF, so a
  // field shifted by one word would fail in both its first and its last byte.
  EXPECT_EQ(int32(0xFF010215), walking.height);
  EXPECT_EQ(0x00010214, walking.spare_1);
  // The last field, at offset 100, is word 25 or 0x19. If it is right, no field before it was
  // skipped or read twice.
  EXPECT_EQ(int32(0xFF010219), walking.half_camera_separation);
  EXPECT_EQ(8192, physics_models[1].maximum_forward_velocity) << "the running model stays";

  // What was unpacked packs back to the same bytes.
  uint8 again[SIZEOF_physics_constants];
  // The way back is checked with these values too, because the built-in ones are all positive and
  // would not show a sign lost in packing.
  pack_physics_constants(again, 1);
  EXPECT_EQ(0, memcmp(bytes, again, sizeof(bytes)));

  // Reading both built-in records ends exactly at the end of the table and also puts the walking
  // model back after the odd values above.
  EXPECT_EQ(BUILTIN_MODELS_BYTES + 2 * SIZEOF_physics_constants, unpack_physics_constants(BUILTIN_MODELS_BYTES, 2));
  EXPECT_EQ(4681, physics_models[0].maximum_forward_velocity);
  restore_builtin_models();
}

TEST(PhysicsModelsDeathTest, MoreRecordsThanModelsIsFatalToTheRoutines)
{
  // The buffer really holds three records, so what ends the call is the check on the count and not
  // a read past the data.
  uint8 bytes[3 * SIZEOF_physics_constants] = {};
  EXPECT_DEATH(unpack_physics_constants(bytes, 3), "Assertion failed: Count <= size_t\\(NUMBER_OF_PHYSICS_MODELS\\)");
  EXPECT_DEATH(pack_physics_constants(bytes, 3), "Assertion failed");
}

TEST(PhysicsModels, StoredTablesAreCheckedBeforeAnythingIsCopied)
{
  // A table is acceptable when its length is a whole number of 104-byte records and no more than
  // two of them: 0, 104 and 208 pass, while 103, 105, 312 and 313 do not. A null pointer passes
  // only together with length 0.
  const uint8 bytes[3 * SIZEOF_physics_constants + 1] = {};
  struct table_case {
    const uint8* data;
    size_t length;
    bool accepted;
  } cases[] = {
      {bytes, 0, true},
      {nullptr, 0, true},
      {bytes, SIZEOF_physics_constants, true},
      {bytes, 2 * SIZEOF_physics_constants, true},
      {bytes, 3 * SIZEOF_physics_constants, false},
      {bytes, SIZEOF_physics_constants - 1, false},
      {bytes, SIZEOF_physics_constants + 1, false},
      {bytes, 3 * SIZEOF_physics_constants + 1, false},
      {nullptr, SIZEOF_physics_constants, false},
  };
  for (const table_case& c : cases) {
    SCOPED_TRACE(c.length);
    // The check returns null for a good table and a message for a bad one. It copies nothing, so
    // the loader can refuse a table before any model has changed.
    const char* fault = physics_constants_table_fault(c.data, c.length);
    // The message is null exactly when the table was accepted, and a null char pointer must not be
    // streamed, hence the empty text in its place.
    EXPECT_EQ(c.accepted, fault == nullptr) << (fault ? fault : "");
  }
}

// A level's own 'PXpx' replaces the models it holds, through the loader.
TEST(PhysicsModels, ALevelsPhysicsTagReplacesTheModels)
{
  // A plain TEST gets none of the fixture's set-up, so the trig tables, the world records and the
  // loader state are prepared here before a level is unpacked.
  build_trig_tables();
  allocate_world_records();
  reset_world_for_new_game();
  reset_level_loader_state();
  environment_prefs->non_vantro_warning = false;
  game_is_networked = false;
  restore_builtin_models();

  level_records level = single_room_level();
  std::vector<uint8> table(BUILTIN_MODELS_BYTES, BUILTIN_MODELS_BYTES + SIZEOF_physics_constants);
  // Byte 3 is the low byte of the first big-endian word, so 0x1249 becomes 0x124A, or 4681 becomes
  // 4682: one step away from the built-in value, which is enough to show where the model came
  // from.
  table[3] = 0x4A; // walking maximum_forward_velocity 0x124A
  // The table holds one record, so only the walking model may change. A level can bring fewer
  // models than there are, and the rest keep their values.
  level.raw_tags[PHYSICS_PHYSICS_TAG] = table;
  loaded_wad* wad = level_wad(level);
  EXPECT_TRUE(unpack_level_wad(wad, false, SOLENARI_TWO_DATA_VERSION));
  release_wad(wad);
  EXPECT_EQ(0x124A, physics_models[0].maximum_forward_velocity);
  EXPECT_EQ(8192, physics_models[1].maximum_forward_velocity);
  // Models, loader state and the warning preference outlive the test, so all three are set back
  // here; no fixture does it for this one.
  restore_builtin_models();
  reset_level_loader_state();
  environment_prefs->non_vantro_warning = true;
}

// ---- Single ticks of the model ----

struct tick_case {
  // Shown through SCOPED_TRACE when a check fails. It is the only hint at which table entry was
  // running, so names should stay distinct.
  const char* name;
  uint32 flags;
  // Runs after the player has been installed and just before the tick. State set here is therefore
  // what the tick starts from, and initialisation cannot overwrite it.
  std::function<void(player_data&)> before;
  // Sees the player after exactly one tick. The expectations carry the arithmetic of that tick,
  // usually as start value plus or minus model fields.
  std::function<void(const player_data&)> after;
};

// The centre of the room on both axes, 131072 in fixed point, far enough from the walls that no
// case is clipped by them.
const _fixed START = WORLD_TO_FIXED(2048);

// The table is built at the first call and shared afterwards. Cases must not depend on their
// order: everything one of them changes in before has to be something install resets.
const std::vector<tick_case>& tick_cases()
{
  typedef player_data P;
  static const std::vector<tick_case> cases = {
      // Yaw.
      {"absolute yaw 64 stops turning at once", _af_absolute_yaw | (64 << 1),
       [](P& p) { p.variables.angular_velocity = 5 << 16; },
       [](const P& p) {
         // The absolute yaw field holds the turn in angle units with 64 added, so 64 means a turn
         // of 0. It replaces the current rate of 5 units outright; deceleration alone would have
         // left 3.75.
         EXPECT_EQ(0, p.variables.angular_velocity);
         EXPECT_EQ(0, p.variables.direction);
       }},
      {"absolute yaw 65 turns one angle unit a tick", _af_absolute_yaw | (65 << 1), [](P&) {},
       [](const P& p) {
         EXPECT_EQ(0x10000, p.variables.angular_velocity);
         EXPECT_EQ(0x10000, p.variables.direction);
         // last_direction keeps the direction from before the tick, so it lags one tick behind
         // direction.
         EXPECT_EQ(0, p.variables.last_direction);
         EXPECT_EQ(1, p.facing);
       }},
      {"absolute yaw leaves the head where it is", _af_absolute_yaw | (64 << 1),
       [](P& p) { p.variables.head_direction = 1000000; },
       [](const P& p) { EXPECT_EQ(1000000, p.variables.head_direction); }},
      {"the bits of an absolute yaw are no keys", _af_absolute_yaw | (5 << 1), [](P&) {},
       [](const P& p) {
         // 5 is the bits of turn left and the sidestep modifier.
         EXPECT_EQ((5 - 64) << 16, p.variables.angular_velocity);
         // 5 - 64 gives -59 units in one tick, far past the limit of 6 that holds for keys: an
         // absolute turn is not held to the model's maximum. The sidestep bit inside the field
         // must not move the body.
         EXPECT_EQ(0, p.variables.perpendicular_velocity);
       }},
      {"turning left from rest wraps the direction below 0", _af_turn_left, [](P&) {},
       [](const P& p) {
         EXPECT_EQ(-TURN_ACCELERATION, p.variables.angular_velocity);
         // Direction is kept from 0 up to but not including 0x2000000, which is 512 units. A step
         // below 0 has a full turn added, so code that indexes by angle gets no negative value.
         EXPECT_EQ(0x2000000 - TURN_ACCELERATION, p.variables.direction);
       }},
      {"turning right out of a left turn adds the deceleration", _af_turn_right,
       [](P& p) { p.variables.angular_velocity = -100000; },
       [](const P& p) { EXPECT_EQ(-100000 + TURN_ACCELERATION + TURN_DECELERATION, p.variables.angular_velocity); }},
      {"turning left out of a right turn adds the deceleration", _af_turn_left,
       [](P& p) { p.variables.angular_velocity = 1000; },
       [](const P& p) { EXPECT_EQ(1000 - TURN_ACCELERATION - TURN_DECELERATION, p.variables.angular_velocity); }},
      {"turning right stops at the maximum", _af_turn_right,
       [](P& p) { p.variables.angular_velocity = TURN_MAXIMUM - 100; },
       [](const P& p) { EXPECT_EQ(TURN_MAXIMUM, p.variables.angular_velocity); }},
      {"a turn past the maximum drops the key", _af_turn_right, [](P& p) { p.variables.angular_velocity = 500000; },
       [](const P& p) { EXPECT_EQ(500000 - TURN_DECELERATION, p.variables.angular_velocity); }},
      {"without a key the turn stops at 0", 0, [](P& p) { p.variables.angular_velocity = 50000; },
       [](const P& p) { EXPECT_EQ(0, p.variables.angular_velocity); }},
      {"both turn keys slow the turn", _af_turn_left | _af_turn_right,
       [](P& p) { p.variables.angular_velocity = 100000; },
       [](const P& p) { EXPECT_EQ(100000 - TURN_DECELERATION, p.variables.angular_velocity); }},
      {"turning right wraps the direction from 0x1FFFFFF", _af_turn_right,
       [](P& p) { p.variables.direction = 0x1FFFFFF; },
       [](const P& p) {
         // 0x1FFFFFF + 40960 passes the full turn, and taking 0x2000000 away leaves 40959.
         // last_direction stays on the other side of the wrap, so the two cannot simply be
         // subtracted.
         EXPECT_EQ(TURN_ACCELERATION - 1, p.variables.direction);
         EXPECT_EQ(0x1FFFFFF, p.variables.last_direction);
       }},
      // The head.
      {"glancing right", _af_glance_right, [](P&) {},
       [](const P& p) {
         // 1398101 is a third of 64 units, about 21.33, so facing becomes 21. The head turns on
         // its own: facing is body direction plus head direction, while the legs' object follows
         // the body alone.
         EXPECT_EQ(1398101, p.variables.head_direction);
         EXPECT_EQ(FIXED_INTEGERAL_PART(1398101), p.facing) << "the player faces where the head does";
         EXPECT_EQ(0, get_object_data(p.object_index)->facing) << "the legs keep the body's direction";
       }},
      {"glancing right stops at the maximum", _af_glance_right, [](P& p) { p.variables.head_direction = 8000000; },
       [](const P& p) { EXPECT_EQ(8388608, p.variables.head_direction); }},
      {"glancing left", _af_glance_left, [](P&) {}, [](const P& p) { EXPECT_EQ(-1398101, p.variables.head_direction); }},
      {"glancing left stops at the maximum", _af_glance_left, [](P& p) { p.variables.head_direction = -8000000; },
       [](const P& p) { EXPECT_EQ(-8388608, p.variables.head_direction); }},
      {"the head comes back by the glance rate", 0, [](P& p) { p.variables.head_direction = 2000000; },
       [](const P& p) { EXPECT_EQ(2000000 - 1398101, p.variables.head_direction); }},
      {"the head comes back to 0", 0, [](P& p) { p.variables.head_direction = -1000000; },
       [](const P& p) { EXPECT_EQ(0, p.variables.head_direction); }},
      {"both glance keys hold the head", _af_glance_left | _af_glance_right,
       [](P& p) { p.variables.head_direction = 1000; },
       [](const P& p) { EXPECT_EQ(1000, p.variables.head_direction); }},
      // The sidestep modifier.
      {"the sidestep modifier turns a left turn into a sidestep", _af_turn_left | _af_sidestep_modifier, [](P&) {},
       [](const P& p) {
         // The modifier moves the key from one axis to the other: the sidestep gets the
         // acceleration and the turn rate stays 0, so the key is not counted twice.
         EXPECT_EQ(-WALK_ACCELERATION, p.variables.perpendicular_velocity);
         EXPECT_EQ(0, p.variables.angular_velocity);
         EXPECT_EQ(START - WALK_ACCELERATION, p.variables.position.y) << "left of +x is -y";
         EXPECT_EQ(START, p.variables.position.x);
       }},
      {"the sidestep modifier turns a right turn into a sidestep", _af_turn_right | _af_sidestep_modifier,
       [](P&) {}, [](const P& p) { EXPECT_EQ(WALK_ACCELERATION, p.variables.perpendicular_velocity); }},
      // Pitch.
      {"looking up raises the view", _af_look_up, [](P&) {},
       [](const P& p) {
         EXPECT_EQ(TURN_ACCELERATION, p.variables.vertical_angular_velocity);
         // The new rate is applied within the same tick, so the view moves at once and not one
         // tick later.
         EXPECT_EQ(TURN_ACCELERATION, p.variables.elevation);
       }},
      {"looking down lowers the view", _af_look_down, [](P&) {},
       [](const P& p) {
         EXPECT_EQ(-TURN_ACCELERATION, p.variables.vertical_angular_velocity);
         EXPECT_EQ(-TURN_ACCELERATION, p.variables.elevation);
         // The variables keep a signed elevation, but the player's own elevation is an angle
         // within the circle: -1 becomes 511 there.
         EXPECT_EQ(NORMALIZE_ANGLE(FIXED_INTEGERAL_PART(-TURN_ACCELERATION)), p.elevation);
       }},
      {"looking up while the view falls adds the deceleration", _af_look_up,
       [](P& p) { p.variables.vertical_angular_velocity = -100000; },
       [](const P& p) {
         // -100000 + 40960 + 81920 = 22880. Working against the motion adds both rates, so one
         // tick can carry the rate through zero.
         EXPECT_EQ(-100000 + TURN_ACCELERATION + TURN_DECELERATION, p.variables.vertical_angular_velocity);
       }},
      {"looking down while the view rises adds the deceleration", _af_look_down,
       [](P& p) { p.variables.vertical_angular_velocity = 1000; },
       [](const P& p) {
         EXPECT_EQ(1000 - TURN_ACCELERATION - TURN_DECELERATION, p.variables.vertical_angular_velocity);
       }},
      {"looking up stops at the maximum rate", _af_look_up,
       [](P& p) { p.variables.vertical_angular_velocity = TURN_MAXIMUM - 100; },
       [](const P& p) { EXPECT_EQ(TURN_MAXIMUM, p.variables.vertical_angular_velocity); }},
      {"a pitch rate past the maximum is held to it while looking", _af_look_up,
       [](P& p) { p.variables.vertical_angular_velocity = 500000; },
       [](const P& p) { EXPECT_EQ(TURN_MAXIMUM, p.variables.vertical_angular_velocity); }},
      {"without a key the pitch rate stops", 0, [](P& p) { p.variables.vertical_angular_velocity = -50000; },
       [](const P& p) { EXPECT_EQ(0, p.variables.vertical_angular_velocity); }},
      {"absolute pitch 17", _af_absolute_pitch | (17 << 9), [](P&) {},
       [](const P& p) {
         // The pitch field starts at bit 9 and has 16 added, so 17 means one unit up and 15 one
         // unit down.
         EXPECT_EQ(0x10000, p.variables.vertical_angular_velocity);
         EXPECT_EQ(0x10000, p.variables.elevation);
       }},
      {"absolute pitch 15", _af_absolute_pitch | (15 << 9), [](P&) {},
       [](const P& p) { EXPECT_EQ(-0x10000, p.variables.vertical_angular_velocity); }},
      {"the look modifier turns moving forward into looking up", _af_look_modifier | _af_move_forward, [](P&) {},
       [](const P& p) {
         // With the look modifier held, the forward key goes to the pitch alone. Speed and
         // position stay, which shows that the key was taken away from walking.
         EXPECT_EQ(TURN_ACCELERATION, p.variables.vertical_angular_velocity);
         EXPECT_EQ(0, p.variables.velocity);
         EXPECT_EQ(START, p.variables.position.x);
       }},
      {"the look modifier turns moving backward into looking down and drops an absolute pitch",
       _af_look_modifier | _af_move_backward | _af_absolute_pitch | (16 << 9), [](P&) {},
       [](const P& p) { EXPECT_EQ(-TURN_ACCELERATION, p.variables.vertical_angular_velocity); }},
      {"the elevation stops at its maximum", _af_look_up, [](P& p) { p.variables.elevation = 2796202 - 10; },
       [](const P& p) { EXPECT_EQ(2796202, p.variables.elevation); }},
      {"the elevation stops at its minimum", _af_look_down, [](P& p) { p.variables.elevation = -2796202 + 10; },
       [](const P& p) { EXPECT_EQ(-2796202, p.variables.elevation); }},
      {"looking ahead starts recentring", _af_look_ahead, [](P& p) { p.variables.elevation = -100000; },
       [](const P& p) {
         // One press is enough: the flag stays in the variables and later ticks go on recentring
         // without the key.
         EXPECT_TRUE(p.variables.flags & _recentering);
         EXPECT_EQ(TURN_ACCELERATION, p.variables.vertical_angular_velocity);
         EXPECT_EQ(-100000 + TURN_ACCELERATION, p.variables.elevation);
       }},
      {"recentring from below ends at the horizon", 0,
       [](P& p) {
         // One step of 40960 would carry -20000 past the horizon. The view is held at 0 instead,
         // and flag and rate are cleared, or it would swing back and forth around 0.
         p.variables.elevation = -20000;
         p.variables.flags |= _recentering;
       },
       [](const P& p) {
         EXPECT_FALSE(p.variables.flags & _recentering);
         EXPECT_EQ(0, p.variables.elevation);
         EXPECT_EQ(0, p.variables.vertical_angular_velocity);
       }},
      {"recentring from above ends at the horizon", _af_look_up,
       [](P& p) {
         // Look up is pressed here although the view has to come down. Ending at 0 and not at
         // 60960 shows that recentring in progress overrides the look keys.
         p.variables.elevation = 20000;
         p.variables.flags |= _recentering;
       },
       [](const P& p) {
         EXPECT_FALSE(p.variables.flags & _recentering);
         EXPECT_EQ(0, p.variables.elevation);
       }},
      {"recentring goes on until the horizon", 0,
       [](P& p) {
         p.variables.elevation = 200000;
         p.variables.flags |= _recentering;
       },
       [](const P& p) {
         EXPECT_TRUE(p.variables.flags & _recentering);
         // 200000 - 40960 = 159040 is still above the horizon, so the flag has to survive the
         // tick.
         EXPECT_EQ(200000 - TURN_ACCELERATION, p.variables.elevation);
       }},
      {"walking forward at full speed recentres the view", _af_move_forward,
       [](P& p) {
         // The speed is exactly the walking maximum when the tick begins, which is the condition
         // for the view to drift back. The drift uses its own rate of 49152, not the look
         // acceleration.
         p.variables.velocity = 4681;
         p.variables.elevation = 100000;
       },
       [](const P& p) {
         EXPECT_EQ(100000 - 49152, p.variables.elevation);
         EXPECT_EQ(4681, p.variables.velocity);
       }},
      {"walking backward at full speed recentres the view", _af_move_backward,
       [](P& p) {
         p.variables.velocity = -3855;
         p.variables.elevation = -100000;
       },
       [](const P& p) { EXPECT_EQ(-100000 + 49152, p.variables.elevation); }},
      {"below full speed the view stays", _af_move_forward,
       [](P& p) {
         // One below the maximum. The key brings the speed to 4681 during this tick, but the
         // decision was made on the speed at its start, so the view stays.
         p.variables.velocity = 4680;
         p.variables.elevation = 100000;
       },
       [](const P& p) { EXPECT_EQ(100000, p.variables.elevation); }},
      {"a glance key keeps the view from recentring", _af_move_forward | _af_glance_right,
       [](P& p) {
         p.variables.velocity = 4681;
         p.variables.elevation = 100000;
       },
       [](const P& p) { EXPECT_EQ(100000, p.variables.elevation); }},
      {"player flag 0x40 keeps the view from recentring", _af_move_forward,
       [](P& p) {
         // An opt-out kept on the player and not in the variables. Speed and elevation are those
         // of the case that does recentre, so only the flag can make the difference.
         p.flags |= _player_no_auto_recenter;
         p.variables.velocity = 4681;
         p.variables.elevation = 100000;
       },
       [](const P& p) { EXPECT_EQ(100000, p.variables.elevation); }},
      // A dead body looks by its slide along its facing (direction 0: +x).
      {"a dead body sliding backwards looks up", 0,
       [](P& p) {
         p.flags |= _player_is_dead;
         p.variables.external_velocity.x = -2000;
       },
       [](const P& p) {
         // A dead body takes its pitch from how it moves along its facing. Sliding backwards at
         // 2000 is well past the threshold of 4681 / 16 = 292, so it gets one look acceleration
         // upwards.
         EXPECT_EQ(TURN_ACCELERATION, p.variables.vertical_angular_velocity);
         EXPECT_GT(p.variables.elevation, 0);
       }},
      {"a dead body sliding forwards looks down", 0,
       [](P& p) {
         p.flags |= _player_is_dead;
         p.variables.external_velocity.x = 2000;
       },
       [](const P& p) {
         EXPECT_EQ(-TURN_ACCELERATION, p.variables.vertical_angular_velocity);
         EXPECT_LT(p.variables.elevation, 0);
       }},
      {"a dead body carried forward by its own speed looks down", 0,
       [](P& p) {
         p.flags |= _player_is_dead;
         // Its own walking speed counts like a push from outside: the 2000 left from before death,
         // less one deceleration, is still above the threshold.
         p.variables.velocity = 2000;
       },
       [](const P& p) { EXPECT_EQ(-TURN_ACCELERATION, p.variables.vertical_angular_velocity); }},
      {"a dead body sliding slowly backwards does not look", 0,
       [](P& p) {
         p.flags |= _player_is_dead;
         // 4681 / 16 is 292 in integers, so this is -291, one short of the threshold. Below it the
         // view is left alone, which lets a body that is nearly at rest settle.
         p.variables.external_velocity.x = -4681 / 16 + 1;
       },
       [](const P& p) { EXPECT_EQ(0, p.variables.vertical_angular_velocity); }},
      {"a dead body sliding slowly forwards does not look", 0,
       [](P& p) {
         p.flags |= _player_is_dead;
         p.variables.external_velocity.x = 4681 / 16 - 1;
       },
       [](const P& p) { EXPECT_EQ(0, p.variables.vertical_angular_velocity); }},
      {"a dead body's pitch rate is held to an eighth", 0,
       [](P& p) {
         p.flags |= _player_is_dead;
         p.variables.external_velocity.x = -2000;
         // 45000 + 40960 would be 85960, and the limit for a dead body is 393216 / 8 = 49152, so
         // its head moves slowly even after a hard push.
         p.variables.vertical_angular_velocity = 45000;
       },
       [](const P& p) { EXPECT_EQ(TURN_MAXIMUM / 8, p.variables.vertical_angular_velocity); }},
      {"a dead body's keys do nothing", _af_turn_left | _af_look_up,
       [](P& p) { p.flags |= _player_is_dead; },
       [](const P& p) {
         EXPECT_EQ(0, p.variables.angular_velocity);
         EXPECT_EQ(0, p.variables.vertical_angular_velocity);
       }},
      // Walking.
      {"walking forward from rest", _af_move_forward, [](P&) {},
       [](const P& p) {
         EXPECT_EQ(WALK_ACCELERATION, p.variables.velocity);
         // The speed is changed first and then used for the move, so even the first tick from rest
         // covers 327. last_position keeps the start and is what the forward speed scale is worked
         // out from.
         EXPECT_EQ(START + WALK_ACCELERATION, p.variables.position.x);
         EXPECT_EQ(START, p.variables.last_position.x);
       }},
      {"walking forward reaches exactly the maximum", _af_move_forward,
       [](P& p) { p.variables.velocity = 4681 - 100; },
       [](const P& p) { EXPECT_EQ(4681, p.variables.velocity); }},
      {"backing while walking forward adds the deceleration", _af_move_backward,
       [](P& p) { p.variables.velocity = 1000; },
       [](const P& p) { EXPECT_EQ(1000 - WALK_ACCELERATION - WALK_DECELERATION, p.variables.velocity); }},
      {"walking forward while backing adds the deceleration", _af_move_forward,
       [](P& p) { p.variables.velocity = -1000; },
       [](const P& p) { EXPECT_EQ(-1000 + WALK_ACCELERATION + WALK_DECELERATION, p.variables.velocity); }},
      {"backing reaches exactly its maximum", _af_move_backward, [](P& p) { p.variables.velocity = -3855 + 100; },
       [](const P& p) { EXPECT_EQ(-3855, p.variables.velocity); }},
      {"a speed past the maximum drops the key", _af_move_forward, [](P& p) { p.variables.velocity = 5000; },
       [](const P& p) { EXPECT_EQ(5000 - WALK_DECELERATION, p.variables.velocity); }},
      {"running reaches the running maximum", _af_move_forward | _af_run_swim,
       [](P& p) { p.variables.velocity = 8000; }, [](const P& p) { EXPECT_EQ(8192, p.variables.velocity); }},
      {"without a key the speed stops at 0", 0, [](P& p) { p.variables.velocity = 300; },
       [](const P& p) { EXPECT_EQ(0, p.variables.velocity); }},
      {"without a key a backward speed decays", 0, [](P& p) { p.variables.velocity = -1000; },
       [](const P& p) { EXPECT_EQ(-1000 + WALK_DECELERATION, p.variables.velocity); }},
      // The absolute field shares its bits with keys: 65 sets move forward
      // only, 63 and 127 set run/swim too, so they use the running model.
      {"absolute position 65", _af_absolute_position | (65 << 15), [](P&) {},
       [](const P& p) { EXPECT_EQ((4681 * 1) >> 6, p.variables.velocity); }},
      {"absolute position 0", _af_absolute_position | (0 << 15), [](P&) {},
       [](const P& p) { EXPECT_EQ(-3855, p.variables.velocity); }},
      {"absolute position 63 shifts towards minus infinity", _af_absolute_position | (63u << 15), [](P&) {},
       [](const P& p) { EXPECT_EQ(-86, p.variables.velocity); }},
      {"absolute position 127", _af_absolute_position | (127u << 15), [](P&) {},
       [](const P& p) { EXPECT_EQ((8192 * 63) >> 6, p.variables.velocity); }},
      {"sidestepping right", _af_sidestep_right, [](P&) {},
       [](const P& p) {
         EXPECT_EQ(WALK_ACCELERATION, p.variables.perpendicular_velocity);
         // Facing +x, right is +y. This matches the left case further up, where y goes down.
         EXPECT_EQ(START + WALK_ACCELERATION, p.variables.position.y);
       }},
      {"sidestepping left", _af_sidestep_left, [](P&) {},
       [](const P& p) { EXPECT_EQ(-WALK_ACCELERATION, p.variables.perpendicular_velocity); }},
      {"sidestepping stops at the maximum", _af_sidestep_right,
       [](P& p) { p.variables.perpendicular_velocity = 3276 - 1; },
       [](const P& p) { EXPECT_EQ(3276, p.variables.perpendicular_velocity); }},
      {"a sidestep past the maximum drops the key", _af_sidestep_left,
       [](P& p) { p.variables.perpendicular_velocity = -4000; },
       [](const P& p) { EXPECT_EQ(-4000 + WALK_DECELERATION, p.variables.perpendicular_velocity); }},
      {"no walking in the air", _af_move_forward,
       [](P& p) {
         p.variables.position.z = 10000;
         p.variables.velocity = 1000;
       },
       [](const P& p) {
         // In the air neither the key nor the deceleration touches the walking speed, so the body
         // carries on at 1000 for as long as it is up.
         EXPECT_EQ(1000, p.variables.velocity);
         EXPECT_EQ(START + 1000, p.variables.position.x);
       }},
      {"with the head under liquid the body swims in the air", _af_move_forward,
       [](P& p) {
         p.variables.position.z = 10000;
         // Both flags are set by hand although the room has no liquid. The tick reads them as they
         // stood at its beginning and works them out anew only for the next one.
         p.variables.flags |= _head_below_media | _feet_below_media;
       },
       [](const P& p) {
         EXPECT_EQ(WALK_ACCELERATION, p.variables.velocity);
         // 163 >> 1 is 81. The feet flag halves gravity, while the head flag is what lets the body
         // use its walking keys off the floor.
         EXPECT_EQ(-(163 >> 1), p.variables.external_velocity.z);
       }},
      {"standing on the floor the vertical speed stays 0", 0, [](P&) {},
       [](const P& p) {
         EXPECT_EQ(0, p.variables.external_velocity.z);
         EXPECT_EQ(0, p.variables.position.z);
       }},
      {"sunk into the floor the body climbs out", 0, [](P& p) { p.variables.position.z = -5000; },
       [](const P& p) {
         // Below the floor the climbing acceleration replaces gravity, and the move follows at
         // once. This is how a body gets up a ledge: the floor rises around it and it climbs out
         // over some ticks.
         EXPECT_EQ(218, p.variables.external_velocity.z);
         EXPECT_EQ(-5000 + 218, p.variables.position.z);
       }},
      {"climbing stops at the terminal velocity", 0,
       [](P& p) {
         p.variables.position.z = -5000;
         // 9300 + 218 = 9518, held to 9362. The limit on vertical speed applies upwards as well as
         // downwards.
         p.variables.external_velocity.z = 9300;
       },
       [](const P& p) { EXPECT_EQ(9362, p.variables.external_velocity.z); }},
      // Gravity.
      {"in the air the body falls", 0, [](P& p) { p.variables.position.z = 10000; },
       [](const P& p) {
         EXPECT_EQ(-163, p.variables.external_velocity.z);
         EXPECT_EQ(10000 - 163, p.variables.position.z);
       }},
      {"low gravity halves the fall", 0,
       [](P& p) {
         p.variables.position.z = 10000;
         // The flag belongs to the level and not to the player, so it would last beyond this case
         // if install did not clear it.
         static_world->environment_flags = _environment_low_gravity;
       },
       [](const P& p) { EXPECT_EQ(-(163 >> 1), p.variables.external_velocity.z); }},
      {"feet in liquid halve the fall", 0,
       [](P& p) {
         p.variables.position.z = 10000;
         p.variables.flags |= _feet_below_media;
       },
       [](const P& p) { EXPECT_EQ(-(163 >> 1), p.variables.external_velocity.z); }},
      {"feet in liquid halve the terminal velocity", 0,
       [](P& p) {
         p.variables.position.z = 10000;
         // -5000 - 81 = -5081 lies past the halved limit of 4681. In dry air the same body could
         // keep gaining speed up to 9362.
         p.variables.external_velocity.z = -5000;
         p.variables.flags |= _feet_below_media;
       },
       [](const P& p) { EXPECT_EQ(-(9362 >> 1), p.variables.external_velocity.z); }},
      {"low gravity and liquid together quarter the fall", 0,
       [](P& p) {
         p.variables.position.z = 10000;
         // The two halvings combine as a shift by 2, so 163 becomes 40 and not the 81 that either
         // gives alone.
         p.variables.flags |= _feet_below_media;
         static_world->environment_flags = _environment_low_gravity;
       },
       [](const P& p) { EXPECT_EQ(-(163 >> 2), p.variables.external_velocity.z); }},
      {"falling stops at the terminal velocity", 0,
       [](P& p) {
         p.variables.position.z = 10000;
         p.variables.external_velocity.z = -9300;
       },
       [](const P& p) { EXPECT_EQ(-9362, p.variables.external_velocity.z); }},
      {"swimming up under liquid", _af_swim_upward,
       [](P& p) {
         // -81 from halved gravity and 218 from swimming leave 137 upwards, so a held key lifts
         // the body slowly.
         p.variables.position.z = 10000;
         p.variables.flags |= _head_below_media | _feet_below_media;
       },
       [](const P& p) { EXPECT_EQ(-(163 >> 1) + 218, p.variables.external_velocity.z); }},
      {"swimming up stops at ten climbing steps", _af_swim_upward,
       [](P& p) {
         p.variables.position.z = 10000;
         // The push is given only below ten climbing steps, 2180. At 2300 it is left out and
         // gravity takes the speed to 2219, so swimming cannot reach the limit that other motion
         // has.
         p.variables.external_velocity.z = 2300;
         p.variables.flags |= _head_below_media | _feet_below_media;
       },
       [](const P& p) { EXPECT_EQ(2300 - (163 >> 1), p.variables.external_velocity.z); }},
      {"swimming up needs the head under", _af_swim_upward,
       [](P& p) {
         p.variables.position.z = 10000;
         p.variables.flags |= _feet_below_media;
       },
       [](const P& p) { EXPECT_EQ(-(163 >> 1), p.variables.external_velocity.z); }},
      // Landing, the ceiling and coming to rest.
      {"landing at -100 bounces to 50", 0,
       [](P& p) {
         // Deep in the floor, so that the bounce is not brought to rest; the
         // climb out of the floor makes -318 into -100 first.
         p.variables.position.z = -8192;
         // A body in the floor climbs first, so the landing speed is chosen 218 lower than the
         // -100 the case is about. At this depth the small bounce stays visible.
         p.variables.external_velocity.z = -318;
       },
       [](const P& p) {
         EXPECT_EQ(50, p.variables.external_velocity.z);
         EXPECT_EQ(-8192 + 50, p.variables.position.z);
       }},
      {"a small bounce near the floor comes to rest on it", 0,
       [](P& p) {
         p.variables.external_velocity.z = -100;
         // Marks the body as having been in the air at the last tick, so this one counts as a
         // landing. The bounce of 50 is too small to lift it off, and both ground flags end clear.
         p.variables.flags |= _above_ground;
       },
       [](const P& p) {
         EXPECT_EQ(0, p.variables.external_velocity.z);
         EXPECT_EQ(0, p.variables.position.z);
         EXPECT_EQ(0, p.variables.flags & (_above_ground | _below_ground));
       }},
      {"a body within 4096 of the floor comes to rest on it", 0,
       [](P& p) {
         // -318 + 218 = -100 bounces to 50, as in the case before, but here the body is within
         // 4096 of the floor (64 world units) and is set down on it. Without this a landed body
         // would go on with tiny bounces.
         p.variables.position.z = -4000;
         p.variables.external_velocity.z = -318;
       },
       [](const P& p) {
         EXPECT_EQ(0, p.variables.external_velocity.z);
         EXPECT_EQ(0, p.variables.position.z);
       }},
      {"a body rising through the ceiling bounces down at half speed", 0,
       [](P& p) {
         // 65536 - 52428 = 13108: the head is exactly at the ceiling, which already counts as
         // touching it.
         p.variables.position.z = CEILING - ACTOR_HEIGHT;
         p.variables.external_velocity.z = 1000;
       },
       [](const P& p) {
         // Gravity first: 1000 - 163 = 837, then the bounce.
         EXPECT_EQ(-(837 / 2), p.variables.external_velocity.z);
         // The halved speed, 418, is used for the move of the same tick, so the body is on its way
         // down before it can stay in the ceiling.
         EXPECT_EQ(CEILING - ACTOR_HEIGHT - 837 / 2, p.variables.position.z);
       }},
      {"a body just below the ceiling rises on", 0,
       [](P& p) {
         p.variables.position.z = CEILING - ACTOR_HEIGHT - 1;
         p.variables.external_velocity.z = 1000;
       },
       [](const P& p) {
         EXPECT_EQ(837, p.variables.external_velocity.z);
         // The ceiling is tested on the place the tick began with. One below it the body still
         // moves up the full 837, past the ceiling, and the bounce comes with the next tick.
         EXPECT_EQ(CEILING - ACTOR_HEIGHT - 1 + 837, p.variables.position.z);
       }},
      {"leaving the floor quarters the rise", 0,
       [](P& p) {
         p.variables.external_velocity.z = 1000;
         // Marks the body as coming up out of the floor. Its speed is cut to 1000 / 4 = 250 so
         // that a climb does not end in a jump; 250 still leaves the floor, where a bounce of 50
         // is brought to rest.
         p.variables.flags |= _below_ground;
       },
       [](const P& p) {
         EXPECT_EQ(250, p.variables.external_velocity.z);
         EXPECT_EQ(250, p.variables.position.z);
       }},
      {"a rise quartered to nothing comes to rest", 0,
       [](P& p) {
         // 3 / 4 is 0 in integers, so nothing is left to move by and the body has to end exactly
         // on the floor.
         p.variables.external_velocity.z = 3;
         p.variables.flags |= _below_ground;
       },
       [](const P& p) {
         EXPECT_EQ(0, p.variables.external_velocity.z);
         EXPECT_EQ(0, p.variables.position.z);
       }},
      // Outside pushes.
      {"an outside push moves the body, then decays", 0, [](P& p) { p.variables.external_velocity.x = 1000; },
       [](const P& p) {
         EXPECT_EQ(START + 1000, p.variables.position.x);
         // The push moves the body by its full size first and loses 327 afterwards. Doing it the
         // other way round would shorten each throw by a step.
         EXPECT_EQ(1000 - 327, p.variables.external_velocity.x);
         EXPECT_EQ(_player_sliding, p.variables.action);
       }},
      {"in the air a push decays by a quarter", 0,
       [](P& p) {
         p.variables.position.z = 10000;
         // 327 >> 2 is 81, which leaves 919. With little to slow it in the air, a body that is
         // thrown up travels much further than one pushed along the floor.
         p.variables.external_velocity.x = 1000;
       },
       [](const P& p) { EXPECT_EQ(1000 - (327 >> 2), p.variables.external_velocity.x); }},
      {"a push no larger than the deceleration stops", 0, [](P& p) { p.variables.external_velocity.x = 327; },
       [](const P& p) {
         // At or below the deceleration the push is set to 0, since subtracting more than there is
         // would turn it round. The body still makes its last move of 327.
         EXPECT_EQ(0, p.variables.external_velocity.x);
         EXPECT_EQ(START + 327, p.variables.position.x);
       }},
      {"a push's size is read from its low 16 bits", 0,
       [](P& p) { p.variables.external_velocity.x = 0x10000 + 100; },
       [](const P& p) {
         // 0x10000 + 100 reads as a size of 100, which is below 327, so the push stops at once
         // although the move used all of it. Reading the size at full width would change how such
         // pushes play out.
         EXPECT_EQ(0, p.variables.external_velocity.x);
         EXPECT_EQ(START + 0x10000 + 100, p.variables.position.x);
       }},
      {"a push decays along its direction", 0,
       [](P& p) {
         p.variables.external_velocity.x = 600;
         p.variables.external_velocity.y = 800;
       },
       [](const P& p) {
         // 600 and 800 make a push of 1000, and 327 is taken off along it: 196 from x and 261 from
         // y, leaving 404 and 539. Taking 327 from each axis would bend the path.
         EXPECT_EQ(600 - 600 * 327 / 1000, p.variables.external_velocity.x);
         EXPECT_EQ(800 - 800 * 327 / 1000, p.variables.external_velocity.y);
       }},
      {"an outside spin decays", 0, [](P& p) { p.variables.external_angular_velocity = 30000; },
       [](const P& p) { EXPECT_EQ(30000 - 21845, p.variables.external_angular_velocity); }},
      {"an outside spin stops at 0", 0, [](P& p) { p.variables.external_angular_velocity = -10000; },
       [](const P& p) { EXPECT_EQ(0, p.variables.external_angular_velocity); }},
      // Steps.
      {"moving advances the step", 0, [](P& p) { p.variables.velocity = 1000; },
       [](const P& p) {
         EXPECT_EQ(345, p.variables.velocity);
         // The amplitude is the speed as a share of the maximum forward speed, after the
         // deceleration of this tick: 345 of 4681 gives 4830 of 65536.
         EXPECT_EQ((345 << 16) / 4681, p.variables.step_amplitude);
         EXPECT_EQ(3276, p.variables.step_phase);
         EXPECT_FALSE(p.variables.flags & _step_completed);
       }},
      {"the larger speed gives the step amplitude", 0,
       [](P& p) {
         p.variables.velocity = 500;
         // Forward, 500 stops at 0; sideways, -2000 becomes -1345. The larger size is taken
         // without its sign, so a sidestep to the left sways the view like any other walk.
         p.variables.perpendicular_velocity = -2000;
       },
       [](const P& p) { EXPECT_EQ((1345 << 16) / 4681, p.variables.step_amplitude); }},
      {"a step completes past 0xFFFF", 0,
       [](P& p) {
         p.variables.velocity = 1000;
         p.variables.step_phase = 0xFFFF - 100;
       },
       [](const P& p) {
         // 65435 + 3276 - 65536 = 3175: the phase keeps what is left over, so the rhythm of the
         // steps does not depend on where a tick happens to fall.
         EXPECT_EQ(0xFFFF - 100 + 3276 - 0x10000, p.variables.step_phase);
         EXPECT_TRUE(p.variables.flags & _step_completed);
       }},
      {"standing still the step falls back", 0, [](P& p) { p.variables.step_phase = 0x4000; },
       [](const P& p) { EXPECT_EQ(0x4000 - 3276, p.variables.step_phase); }},
      {"standing still the step falls back to 0", 0, [](P& p) { p.variables.step_phase = 1000; },
       [](const P& p) { EXPECT_EQ(0, p.variables.step_phase); }},
      {"standing still past half a step it goes on", 0, [](P& p) { p.variables.step_phase = 0x9000; },
       [](const P& p) { EXPECT_EQ(0x9000 + 3276, p.variables.step_phase); }},
      {"standing still a step that goes on ends at 0", 0, [](P& p) { p.variables.step_phase = 0xFFFF - 10; },
       [](const P& p) {
         // When the body stands still, a step past its middle runs on to its end and stops at 0
         // instead of starting another one. It is not reported as completed, unlike a step made
         // while moving.
         EXPECT_EQ(0, p.variables.step_phase);
         EXPECT_FALSE(p.variables.flags & _step_completed);
       }},
      {"sunk into the floor the step stands", 0,
       [](P& p) {
         p.variables.position.z = -5000;
         p.variables.velocity = 1000;
       },
       [](const P& p) { EXPECT_EQ(0, p.variables.step_phase); }},
      // The action.
      {"standing is stationary", 0, [](P&) {},
       [](const P& p) { EXPECT_EQ(_player_stationary, p.variables.action); }},
      {"moving is walking", _af_move_forward, [](P&) {},
       [](const P& p) { EXPECT_EQ(_player_walking, p.variables.action); }},
      {"turning in place is walking", _af_turn_left, [](P&) {},
       [](const P& p) { EXPECT_EQ(_player_walking, p.variables.action); }},
      {"moving with run/swim is running", _af_move_forward | _af_run_swim, [](P&) {},
       [](const P& p) { EXPECT_EQ(_player_running, p.variables.action); }},
      {"0x1000 above the floor is airborne", 0, [](P& p) { p.variables.position.z = 0x1000; },
       [](const P& p) { EXPECT_EQ(_player_airborne, p.variables.action); }},
      {"just below 0x1000 a slow body comes to rest on the floor", 0,
       [](P& p) { p.variables.position.z = 0x1000 - 1; },
       [](const P& p) {
         // The fall of this tick, 163, is slow enough to be set down on the floor. The next case
         // has the same height but falls at 1163 and is left to land by itself.
         EXPECT_EQ(0, p.variables.position.z);
         EXPECT_EQ(_player_stationary, p.variables.action);
       }},
      {"a falling body near the floor slides", 0,
       [](P& p) {
         p.variables.position.z = 0x1000 - 1;
         p.variables.external_velocity.z = -1000;
       },
       [](const P& p) {
         EXPECT_EQ(-1163, p.variables.external_velocity.z);
         EXPECT_EQ(_player_sliding, p.variables.action);
       }},
      {"a dead body counts from its dropped floor", 0,
       [](P& p) {
         p.flags |= _player_is_dead;
         p.variables.position.z = 0x1000 - 1;
       },
       [](const P& p) { EXPECT_NE(_player_airborne, p.variables.action); }},
      {"a dead body 0x1000 above it is airborne", 0,
       [](P& p) {
         p.flags |= _player_is_dead;
         // One tick of gravity takes the body to 3933, below 0x1000, and it still counts as
         // airborne: the action is chosen from the height the tick began with.
         p.variables.position.z = 0x1000;
       },
       [](const P& p) { EXPECT_EQ(_player_airborne, p.variables.action); }},
  };
  return cases;
}

TEST_F(PlayerPhysics, SingleTicks)
{
  for (const tick_case& c : tick_cases()) {
    SCOPED_TRACE(c.name);
    // The builder keeps the polygons added to it, so without a fresh one every case would lay
    // another room over the ones before.
    builder = world_map_builder();
    open_room();
    // The order is fixed: open_room resets the player, before changes that state, and exactly one
    // tick runs before the checks.
    c.before(player());
    tick(c.flags);
    c.after(player());
  }
}

// ---- Dead bodies ----

TEST_F(PlayerPhysics, ADeadBodySinksToItsDroppedFloorAndComesToRest)
{
  open_room();
  player().flags |= _player_is_dead;
  tick();
  EXPECT_EQ(_player_sliding, V().action) << "sinking to its dropped floor, within reach of it";
  EXPECT_LT(V().external_velocity.z, 0);
  // Both conditions are needed, because a body can be called stationary while it still has
  // vertical speed. The limit of 300 ticks makes a body that never settles fail below instead of
  // hanging the run.
  for (int i = 0; i < 300 && !(V().action == _player_stationary && V().external_velocity.z == 0); ++i)
    tick();
  EXPECT_EQ(_player_stationary, V().action) << "a network player revives only from rest";
  EXPECT_EQ(-WORLD_TO_FIXED(512), V().position.z) << "the body lies 512 below the floor";
  // The position in the variables goes below the floor, but the place given to the player and the
  // object does not. Only the view sinks, and the object stays where the map can handle it.
  EXPECT_EQ(0, player().location.z) << "its location is held at the floor";
  EXPECT_EQ(0, legs()->location.z);
}

TEST_F(PlayerPhysics, UnderTheChaseCameraADeadBodyStaysOnTheFloor)
{
  open_room();
  chase_cam_set_on(true);
  player().flags |= _player_is_dead;
  tick();
  // With the view outside the body there is no head to lower, so the floor is not dropped and a
  // single tick already finds the body at rest.
  EXPECT_EQ(0, V().position.z);
  EXPECT_EQ(0, V().external_velocity.z);
  EXPECT_EQ(_player_stationary, V().action);
}

// ---- The body in a map ----

TEST_F(PlayerPhysics, InitialisationTakesTheBodysPlaceAndLeavesTheRestMarked)
{
  builder.add_rectangle(0, 0, 4096, 4096, unexplored());
  // Off the centre, off the floor and turned by 300, so that a coordinate swapped or left at its
  // default shows.
  install(point3d(1000, 1200, 50), 0, 300);
  EXPECT_EQ(WORLD_TO_FIXED(1000), V().position.x);
  EXPECT_EQ(WORLD_TO_FIXED(1200), V().position.y);
  EXPECT_EQ(WORLD_TO_FIXED(50), V().position.z);
  EXPECT_EQ(V().position.z, V().last_position.z);
  EXPECT_EQ(INTEGER_TO_FIXED(300), V().direction);
  EXPECT_EQ(INTEGER_TO_FIXED(300), V().last_direction);
  EXPECT_EQ(INTEGER_TO_FIXED(300), V().spare_1);
  EXPECT_EQ(0, V().spare_0);
  // The variables are filled with the byte 0x80 before the fields are set, so a field that
  // initialisation leaves out keeps this pattern. Code must not rely on such a field being 0.
  EXPECT_EQ(int32(0x80808080), V().spare_2) << "never set after the marking";
  EXPECT_EQ(ACTOR_HEIGHT, V().actor_height);
  EXPECT_EQ(0, V().floor_height);
  EXPECT_EQ(CEILING, V().ceiling_height);
  EXPECT_EQ(0, V().flags);
  EXPECT_EQ(_player_stationary, V().action);
  // NONE makes the first real tick see a change of polygon, and that tick then reports the entry
  // into the polygon the body starts in.
  EXPECT_EQ(NONE, player().last_supporting_polygon_index);
  EXPECT_EQ(0, player().supporting_polygon_index);
  EXPECT_EQ(0, player().camera_polygon_index);
  EXPECT_EQ(300, player().facing);
  EXPECT_EQ(300, legs()->facing);
  EXPECT_EQ(300, get_object_data(legs()->parasitic_object)->facing);
  EXPECT_EQ(50, player().location.z);
  // The camera is the height less camera_height, 52428 - 13107 = 39321, or 614 world units, above
  // the body: 664 here. The monster's sounds are heard from the same point.
  EXPECT_EQ(50 + FIXED_TO_WORLD(ACTOR_HEIGHT - 13107), player().camera_location.z);
  EXPECT_EQ(player().camera_location.z, monsters[BODY_MONSTER].sound_location.z);
  EXPECT_EQ(0, monsters[BODY_MONSTER].sound_polygon_index);
  EXPECT_FALSE(explored(0)) << "initialising enters no polygon";
}

TEST_F(PlayerPhysics, WalkingForwardReachesFullSpeedAndThenRecentresTheView)
{
  builder.add_rectangle(0, 0, 4096, 4096);
  install(point3d(512, 2048, 0));
  // About four drift steps of 49152 above the horizon: high enough that the first one can be told
  // apart, low enough that the ten further ticks below bring it to 0.
  V().elevation = 200000;
  for (int i = 1; i <= 15; ++i)
    tick(_af_move_forward);
  EXPECT_EQ(4681, V().velocity) << "14 ticks give 4578, the 15th is held to the maximum";
  EXPECT_EQ(200000, V().elevation) << "not yet at full speed when the tick began";
  tick(_af_move_forward);
  EXPECT_EQ(200000 - 49152, V().elevation);
  for (int i = 0; i < 10; ++i)
    tick(_af_move_forward);
  EXPECT_EQ(0, V().elevation);
  EXPECT_EQ(_player_walking, V().action);
}

// Two rooms along +x: the first at floor 0, the second at floor rise, both
// high enough for the body to pass between.
void ledge(world_map_builder& builder, world_distance rise)
{
  // A ceiling of 2048 instead of 1024 keeps head room out of the question, so whether the body
  // passes depends on the rise alone.
  builder.add_rectangle(0, 0, 2048, 2048, 0, 2048);
  builder.add_rectangle(2048, 0, 4096, 2048, rise, 2048);
}

TEST_F(PlayerPhysics, ABodyClimbsALedgeOfStepHeight)
{
  ledge(builder, MAXIMUM_PLAYER_STEP);
  install(point3d(1024, 1024, 0));
  bool climbed_out = false;
  for (int i = 0; i < 120; ++i) {
    tick(_af_move_forward);
    // Noted on the way because it is over by the end: the body enters the higher polygon below its
    // floor, and only an upward speed in between shows that it climbed and was not just set on
    // top.
    climbed_out = climbed_out || V().external_velocity.z > 0;
  }
  EXPECT_TRUE(climbed_out);
  EXPECT_EQ(1, legs()->polygon);
  EXPECT_EQ(1, player().supporting_polygon_index);
  EXPECT_EQ(WORLD_TO_FIXED(MAXIMUM_PLAYER_STEP), V().position.z);
  EXPECT_EQ(MAXIMUM_PLAYER_STEP, legs()->location.z);
  EXPECT_EQ(0, V().external_velocity.z);
}

TEST_F(PlayerPhysics, ALedgeOneUnitAboveStepHeightStopsTheBody)
{
  // One unit more than the test before, so together the two pin the limit: a rise equal to
  // MAXIMUM_PLAYER_STEP is still a step.
  ledge(builder, MAXIMUM_PLAYER_STEP + 1);
  install(point3d(1024, 1024, 0));
  for (int i = 0; i < 120; ++i)
    tick(_af_move_forward);
  EXPECT_EQ(0, legs()->polygon);
  EXPECT_EQ(0, player().supporting_polygon_index);
  EXPECT_EQ(2048 - 256, legs()->location.x) << "held at the ledge's exclusion zone";
  EXPECT_EQ(0, V().position.z);
  EXPECT_EQ(WORLD_TO_FIXED(legs()->location.x), V().position.x) << "a clipped move resets the position";
}

TEST_F(PlayerPhysics, AFallingBodyLandsBouncesAndComesToRestOnTheFloor)
{
  builder.add_rectangle(0, 0, 4096, 4096, 0, 2048);
  // 512 units are 32768 in fixed point. Falling that far at 163 a tick gives a speed near 3270, so
  // the check for -2000 further down has room to spare.
  install(point3d(2048, 2048, 512));
  bool airborne = false, bounced = false;
  _fixed fastest = 0;
  int ticks = 0;
  for (; ticks < 300; ++ticks) {
    tick();
    airborne = airborne || V().action == _player_airborne;
    // A positive speed counts only after the body has been airborne, so a climb at the start could
    // not pass for a bounce.
    bounced = bounced || (airborne && V().external_velocity.z > 0);
    fastest = std::min(fastest, V().external_velocity.z);
    // Rest needs height and speed both at 0, since a bouncing body passes through either of them
    // alone. Leaving early is what keeps ticks below 300.
    if (V().position.z == 0 && V().external_velocity.z == 0)
      break;
  }
  EXPECT_LT(ticks, 300);
  EXPECT_TRUE(airborne);
  EXPECT_TRUE(bounced);
  EXPECT_LT(fastest, -2000);
  EXPECT_EQ(0, legs()->location.z);
  EXPECT_EQ(0, V().flags & (_above_ground | _below_ground));
  EXPECT_EQ(_player_stationary, V().action);
}

TEST_F(PlayerPhysics, AnUpwardImpulseThrowsTheBodyAgainstTheCeiling)
{
  open_room();
  // 40 world units a tick are 2560. Against gravity of 163 that would lift the body about 20100,
  // and the head room is only 13108, so it has to meet the ceiling while still rising.
  accelerate_player(BODY_MONSTER, 40, 0, 0);
  EXPECT_EQ(WORLD_TO_FIXED(40), V().external_velocity.z);
  _fixed rising = 0;
  for (int i = 0; i < 30; ++i) {
    const _fixed before = V().external_velocity.z;
    tick();
    // A change from rising to falling within one tick is taken as the bounce. Had gravity alone
    // turned the body, the halved speed expected below would not match.
    if (before > 0 && V().external_velocity.z < 0) {
      rising = before;
      // Gravity, then half the speed back down from the head at the ceiling.
      EXPECT_EQ(-((before - 163) / 2), V().external_velocity.z);
      EXPECT_EQ(CEILING - ACTOR_HEIGHT + V().external_velocity.z, V().position.z);
      break;
    }
  }
  EXPECT_GT(rising, 0) << "the body reached the ceiling";
}

TEST_F(PlayerPhysics, ImpulsesAddAlongTheirDirectionAndHoldToTheTerminalVelocity)
{
  open_room();
  accelerate_player(BODY_MONSTER, 0, 0, 100);
  // A direction is scaled by the trig table's 1024 for a whole, and dividing by 16 leaves 64 for
  // each world unit: 100 gives 6400.
  EXPECT_EQ(1024 * 100 / 16, V().external_velocity.x);
  EXPECT_EQ(0, V().external_velocity.y);
  accelerate_player(BODY_MONSTER, 0, QUARTER_CIRCLE, 100);
  EXPECT_EQ(6400, V().external_velocity.y);
  accelerate_player(BODY_MONSTER, 0, THREE_QUARTER_CIRCLE + FULL_CIRCLE, 50);
  EXPECT_EQ(6400 - 3200, V().external_velocity.y) << "directions are taken within the circle";
  accelerate_player(BODY_MONSTER, 200, 0, 0);
  // 200 would be 12800 and is held to 9362 when it is added. The next impulse shows the same
  // downwards: 9362 - 25600 is held to -9362.
  EXPECT_EQ(9362, V().external_velocity.z);
  accelerate_player(BODY_MONSTER, -400, 0, 0);
  EXPECT_EQ(-9362, V().external_velocity.z);
}

TEST_F(PlayerPhysics, APlatformCarriesTheBodyStandingOnIt)
{
  builder.add_rectangle(0, 0, 2048, 2048);
  builder.add_rectangle(2048, 0, 4096, 2048);
  install(point3d(1024, 1024, 0));
  // Only the floor moves; the ceiling is passed as it was. The body has to follow within this
  // call, before any tick, or it would start the next tick inside the floor and climb out.
  ASSERT_TRUE(change_polygon_height(0, 100, 1024, nullptr));
  EXPECT_EQ(WORLD_TO_FIXED(100), V().position.z);
  EXPECT_EQ(WORLD_TO_FIXED(100), V().floor_height);
  tick();
  // The height change moves the variables, and it is the tick that carries them over into the
  // legs' object.
  EXPECT_EQ(100, legs()->location.z);
  EXPECT_EQ(0, V().external_velocity.z) << "carried, not dropped";
  ASSERT_TRUE(change_polygon_height(0, 40, 1024, nullptr));
  EXPECT_EQ(WORLD_TO_FIXED(40), V().position.z);

  // A floor that moves under a body in the air leaves it there.
  V().position.z = WORLD_TO_FIXED(300);
  // The body is 240 units above the new floor. It is carried only while it stands on the floor, so
  // a platform cannot drag down a body that has jumped from it.
  ASSERT_TRUE(change_polygon_height(0, 60, 1024, nullptr));
  EXPECT_EQ(WORLD_TO_FIXED(300), V().position.z);

  // Nor does the floor of a polygon the body does not stand on.
  V().position.z = WORLD_TO_FIXED(60);
  // Called directly for the neighbouring polygon while the body stands on the floor of polygon 0:
  // height alone does not decide, the polygon has to be the one that supports it.
  adjust_player_for_polygon_height_change(BODY_MONSTER, 1, 500);
  EXPECT_EQ(WORLD_TO_FIXED(60), V().position.z);
}

TEST_F(PlayerPhysics, AMovingFloorStopsADeadBodysFall)
{
  open_room();
  player().flags |= _player_is_dead;
  V().external_velocity.z = -1000;
  // The call is made without changing the map, so what is seen is the effect on the body alone.
  // Keeping the fall would push the body into the floor that has just lifted it.
  adjust_player_for_polygon_height_change(BODY_MONSTER, 0, 10);
  EXPECT_EQ(WORLD_TO_FIXED(10), V().position.z);
  EXPECT_EQ(0, V().external_velocity.z);
}

TEST_F(PlayerPhysics, AWallStopsTheBodyAtItsExclusionZone)
{
  builder.add_rectangle(0, 0, 1024, 1024);
  install(point3d(512, 512, 0));
  for (int i = 0; i < 30; ++i)
    tick(_af_move_forward);
  EXPECT_EQ(1024 - 256, legs()->location.x);
  EXPECT_EQ(WORLD_TO_FIXED(1024 - 256), V().position.x) << "a clipped move resets the position";
  // The wall stops the position but not the walking speed, so a body that turns away from the wall
  // moves at full speed at once.
  EXPECT_EQ(4681, V().velocity);
}

// Two rooms of equal floors along +x, the body walking from the first.
TEST_F(PlayerPhysics, APolygonEntryIsToldTheTickAfterTheBodyReachesIt)
{
  builder.add_rectangle(0, 0, 1024, 1024, unexplored());
  builder.add_rectangle(1024, 0, 2048, 1024, unexplored());
  install(point3d(512, 512, 0));
  // The first tick differs from last_supporting_polygon_index being NONE, so the start polygon is
  // entered although the body has not left it.
  tick(_af_move_forward);
  EXPECT_TRUE(explored(0)) << "the first tick enters the start polygon";
  EXPECT_FALSE(explored(1));

  // A monster locked on the body from the first room hears of each polygon
  // change: the first one it cannot see weakens its lock.
  const int16 watcher = add_watcher(5, point3d(100, 100, 0));
  int reached = -1, moved = -1;
  // Two changes are watched apart: moved is the tick at which the monster hears of the body's new
  // polygon, reached the one at which that polygon supports the body. The entry must not show at
  // either of them.
  for (int i = 1; i < 40 && reached < 0; ++i) {
    tick(_af_move_forward);
    if (moved < 0 && monsters[watcher].mode != _monster_locked)
      moved = i;
    if (player().supporting_polygon_index == 1)
      reached = i;
    else
      EXPECT_FALSE(explored(1));
  }
  ASSERT_GT(reached, 0);
  ASSERT_GT(moved, 0);
  EXPECT_EQ(_monster_losing_lock, monsters[watcher].mode);
  EXPECT_EQ(0, monsters[watcher].unseen_target_moves) << "the body's polygon changed once";
  EXPECT_FALSE(explored(1));

  // The entry is noticed when a tick begins with a supporting polygon other than the last one
  // recorded, hence one tick after the body arrived.
  tick(_af_move_forward);
  EXPECT_TRUE(explored(1));
  EXPECT_EQ(1, player().last_supporting_polygon_index);
}

TEST_F(PlayerPhysics, PredictedTicksTellNeitherPolygonsNorMonsters)
{
  builder.add_rectangle(0, 0, 1024, 1024, unexplored());
  builder.add_rectangle(1024, 0, 2048, 1024, unexplored());
  install(point3d(512, 512, 0));
  const int16 watcher = add_watcher(5, point3d(100, 100, 0));
  for (int i = 0; i < 40; ++i)
    tick(_af_move_forward, true);
  EXPECT_EQ(1, legs()->polygon);
  EXPECT_EQ(1, player().supporting_polygon_index);
  // A predicted tick does record the polygon as the last one. Comparing afterwards would find no
  // change, so the missing entry is not made up for by the next tick from this state.
  EXPECT_EQ(1, player().last_supporting_polygon_index);
  EXPECT_FALSE(explored(0));
  EXPECT_FALSE(explored(1));
  EXPECT_EQ(_monster_locked, monsters[watcher].mode) << "the monsters were told nothing";
}

TEST_F(PlayerPhysics, ASolidObjectAheadCancelsTheMoveAndOneBelowIsAFloor)
{
  open_room();
  // 252 units ahead of the body, nearer than the 256 it keeps from walls even before the crate's
  // own radius of 128 is added, so any step forward is refused.
  add_crate(point3d(2300, 2048, 0));
  V().velocity = 2000;
  V().position.x += 100; // a fraction the reset drops
  tick(_af_move_forward);
  // An object cancels the whole move, where a wall only clips it, so the body stays exactly where
  // it was.
  EXPECT_EQ(2048, legs()->location.x);
  EXPECT_EQ(WORLD_TO_FIXED(2048), V().position.x);
  EXPECT_EQ(0, V().floor_height);

  // Above the crate's top the body moves on, and the top is its floor.
  legs()->location.z = 600;
  // The object's height and the one in the variables are separate, and both are raised to 600. If
  // only one were, the crate test and the vertical motion would work from different heights.
  V().position.z = WORLD_TO_FIXED(600);
  tick(_af_move_forward);
  EXPECT_GT(legs()->location.x, 2048);
  EXPECT_EQ(WORLD_TO_FIXED(512), V().floor_height) << "the crate's top";
}

TEST_F(PlayerPhysics, AMonsterInTheWayIsBumpedOnRealTicksOnly)
{
  open_room();
  // An unlocked fighter beside the body, whose enemies are the players:
  // the bump on a real tick makes it lock on the body.
  monster_definition_at(_monster_minor_fighter)->enemies = monster_class_bit(_class_player);
  const int16 other = add_watcher(5, point3d(2300, 2048, 0));
  // add_watcher leaves the monster locked on the body already. It is unlocked here, so that a lock
  // seen later can only come from the bump.
  monster_change_mode(other, _monster_unlocked, NONE);
  tick(_af_move_forward, true);
  EXPECT_EQ(_monster_unlocked, monsters[other].mode);
  // Prediction still treats the monster as an obstacle, or the body would be shown somewhere the
  // real tick then refuses. It only leaves out telling the monster.
  EXPECT_EQ(2048, legs()->location.x);
  tick(_af_move_forward);
  EXPECT_EQ(_monster_locked, monsters[other].mode);
  EXPECT_EQ(BODY_MONSTER, monsters[other].target_index);
  EXPECT_EQ(2048, legs()->location.x);
  EXPECT_EQ(0, V().floor_height);
}

TEST_F(PlayerPhysics, TheLiquidFlagsFollowTheFeetAndTheCamera)
{
  open_room();
  // One liquid, marked as used and tied to the room by hand. The test then moves its surface
  // directly, with no map data in between.
  medias.assign_zeroed(1);
  MARK_SLOT_AS_USED(&medias[0]);
  polygon_data_at(0)->media_index = 0;

  // The eye height, 614. Both comparisons are strict: a surface exactly at the feet or exactly at
  // the eye does not cover them, and one unit more does.
  const world_distance camera = FIXED_TO_WORLD(ACTOR_HEIGHT - 13107);
  struct liquid_case {
    world_distance height;
    uint16 flags;
  } cases[] = {
      {0, 0},
      {1, _feet_below_media},
      {camera, _feet_below_media},
      {world_distance(camera + 1), _feet_below_media | _head_below_media},
  };
  for (const liquid_case& c : cases) {
    SCOPED_TRACE(c.height);
    medias[0].height = c.height;
    tick();
    EXPECT_EQ(c.flags, V().flags & (_feet_below_media | _head_below_media));
  }
  // Without a liquid the flags have to be cleared as well as not set, or the body would keep its
  // halved gravity after leaving the water.
  polygon_data_at(0)->media_index = NONE;
  tick();
  EXPECT_EQ(0, V().flags & (_feet_below_media | _head_below_media));
}

TEST_F(PlayerPhysics, TheCameraSwaysWithTheStepUnlessTheChaseCameraIsOn)
{
  open_room();
  const physics_constants* walking = get_player_physics_constants(0, 0);
  V().step_amplitude = FIXED_ONE;
  // A phase of 0x4000 reads entry 64 of the sine table, 724 of 1024. With the full amplitude set
  // above, the sway is that share of the model's step_amplitude: 4633.
  V().step_phase = 64 << 8; // an eighth of a turn
  ASSERT_EQ(724, sine_table[64]);
  const _fixed sway = 724 * 6553 / 1024;
  // Called by itself, without a tick, since a tick would first change the amplitude and phase that
  // were just set.
  instantiate_physics_variables(walking, &V(), 0, false, false);
  // 4633 + 39321 = 43954 gives 686, against 614 without the sway. The player's own location stays
  // at 0, so the step moves the view and not the body.
  EXPECT_EQ(FIXED_TO_WORLD(sway + ACTOR_HEIGHT - 13107), player().camera_location.z);
  EXPECT_EQ(0, player().location.z);
  chase_cam_set_on(true);
  instantiate_physics_variables(walking, &V(), 0, false, false);
  EXPECT_EQ(FIXED_TO_WORLD(ACTOR_HEIGHT - 13107), player().camera_location.z);
}

TEST_F(PlayerPhysics, TheForwardSpeedScaleIsTheLastMoveAlongTheFacing)
{
  open_room();
  V().velocity = 4681;
  tick(_af_move_forward);
  // The scale is measured against 8192, the running maximum, even for a walking body: 4681 gives
  // 37448, a bit more than half of FIXED_ONE.
  EXPECT_EQ(INTEGER_TO_FIXED(4681) / 8192, player_forward_velocity_scale(0));
  V().velocity = -3855;
  tick(_af_move_backward);
  EXPECT_EQ(-INTEGER_TO_FIXED(3855) / 8192, player_forward_velocity_scale(0));
  // Cleared by hand so that no forward speed is left over to decay during the sidestep and show up
  // in the result.
  V().velocity = 0;
  tick(_af_sidestep_right);
  EXPECT_EQ(0, player_forward_velocity_scale(0)) << "a sidestep is no move along the facing";
}

TEST_F(PlayerPhysics, TheSameFlagsFromTheSameStartGiveTheSameWorld)
{
  // Each run builds the map and the player from nothing, because what the first run leaves behind
  // would otherwise be the start of the second.
  auto run = [this]() {
    builder = world_map_builder();
    builder.add_corridor(3, 0, 0, 1024, 1024);
    install(point3d(300, 500, 0), 0, 20);
    // The periods 7, 11, 13 and 17 have no common factor, so the mix of keys does not repeat
    // within 300 ticks. An impulse and a predicted tick in every five take part too.
    for (int i = 0; i < 300; ++i) {
      uint32 flags = (i % 7 < 4 ? _af_move_forward : 0) | (i % 11 < 3 ? _af_turn_left : 0) |
                     (i % 13 < 2 ? _af_sidestep_right | _af_run_swim : 0) | (i % 17 == 0 ? _af_look_ahead : 0);
      if (i == 100)
        accelerate_player(BODY_MONSTER, 30, 64, 20);
      tick(flags, i % 5 == 4);
    }
    return world_state_hash_parts();
  };
  const std::vector<world_hash_part> first = run();
  // The hash is compared part by part, so a failure names the records that came out differently
  // instead of only saying that something did.
  EXPECT_EQ("", differing_world_hash_parts(first, run()));
}

// ---- The offered extras ----

TEST_F(PlayerPhysics, FacingElevationRangeAndEyes)
{
  open_room();
  polygon_data_at(0)->type = _polygon_must_be_explored;
  _fixed minimum = 0, maximum = 0;
  // The range lies evenly around the horizon: maximum_elevation of the model and its negative.
  get_absolute_pitch_range(&minimum, &maximum);
  EXPECT_EQ(-2796202, minimum);
  EXPECT_EQ(2796202, maximum);

  // The facing is taken as given, while the elevation asked for, 128 units or 8388608, is allowed
  // as an argument but held to the model's 2796202. The player's own elevation is then 42.
  set_player_facing_and_elevation(0, INTEGER_TO_FIXED(128), INTEGER_TO_FIXED(QUARTER_CIRCLE));
  EXPECT_EQ(INTEGER_TO_FIXED(128), V().direction);
  EXPECT_EQ(2796202, V().elevation);
  EXPECT_EQ(128, player().facing);
  EXPECT_EQ(FIXED_INTEGERAL_PART(2796202), player().elevation);
  // Turning the player from outside is not a tick, so it must not count as entering the polygon.
  EXPECT_FALSE(explored(0));

  world_coord3d left, right;
  int16 left_polygon = NONE, right_polygon = NONE;
  angle left_angle = 0, right_angle = 0;
  get_binocular_vision_origins(0, &left, &left_polygon, &left_angle, &right, &right_polygon, &right_angle);
  // Left is a quarter turn back from the facing, as for sidestepping: facing
  // +y, the left eye is at +x.
  EXPECT_EQ(2048 + 32, left.x);
  // half_camera_separation is 2048 in fixed point, or 32 world units, to each side of the camera.
  EXPECT_EQ(2048 - 32, right.x);
  EXPECT_EQ(2048, left.y);
  EXPECT_EQ(player().camera_location.z, left.z);
  EXPECT_EQ(0, left_polygon);
  EXPECT_EQ(0, right_polygon);
  // Each eye is turned by one unit towards the middle. The left eye stands at +x and looks
  // slightly towards -x, which is a larger angle when facing +y; the right eye does the opposite.
  EXPECT_EQ(129, left_angle);
  EXPECT_EQ(127, right_angle);
}

TEST_F(PlayerPhysics, SetFacingAndElevationChecksItsArguments)
{
  open_room();
  // A full circle is the first facing refused. For the elevation below a quarter circle is still
  // allowed, as the test before uses it, so the smallest step past it has to fail.
  EXPECT_DEATH(set_player_facing_and_elevation(0, INTEGER_TO_FIXED(FULL_CIRCLE), 0),
               "Assertion failed: facing>=0");
  EXPECT_DEATH(set_player_facing_and_elevation(0, 0, INTEGER_TO_FIXED(QUARTER_CIRCLE) + 1),
               "Assertion failed: elevation>=");
}

// ---- The input side ----

TEST_F(PlayerPhysics, AbsoluteMotionIsPackedWhereTheKeysLeaveRoom)
{
  open_room();
  local_player_index = 0;
  // The encoder reads the present turn and look rates of the local player, so that pointer has to
  // lead to the player whose variables the cases set.
  local_player = &player();
  struct encode_case {
    const char* name;
    uint32 flags;
    // The raw motion since the last tick. One step of yaw or movement is 1 << 9 and one of pitch 1
    // << 11; a yaw or pitch smaller than that still counts as one step, while a small movement
    // counts as none.
    _fixed yaw, pitch, movement;
    // The rates the player already has. With no new motion, a rate other than 0 makes the encoder
    // send the centre value, which stops the turn; with none, the field is left out altogether.
    _fixed turning, looking;
    // The fields lie over the key bits they replace, so a key already held for an axis wins and
    // its field is not written. Yaw is held to 0 to 127: 64 + 100 becomes 127 and 64 - 100 becomes
    // 0.
    uint32 expected;
  } cases[] = {
      {"nothing moved", 0, 0, 0, 0, 0, 0, 0},
      {"a small yaw counts as one", 0, 100, 0, 0, 0, 0, _af_absolute_yaw | (65 << 1)},
      {"a small negative yaw", 0, -1, 0, 0, 0, 0, _af_absolute_yaw | (63 << 1)},
      {"a larger yaw", 0, 5 << 9, 0, 0, 0, 0, _af_absolute_yaw | (69 << 1)},
      {"a yaw held to 127", 0, 100 << 9, 0, 0, 0, 0, _af_absolute_yaw | (127 << 1)},
      {"a yaw held to 0", 0, -100 << 9, 0, 0, 0, 0, _af_absolute_yaw},
      {"no yaw while turning stops the turn", 0, 0, 0, 0, 1000, 0, _af_absolute_yaw | (64 << 1)},
      {"a turn key leaves no room", _af_turn_left, 100, 0, 0, 0, 0, _af_turn_left},
      {"a glance key leaves no room", _af_glance_right, 100, 0, 0, 0, 0, _af_glance_right},
      {"the yaw field replaces the modifier bit", _af_sidestep_modifier, 100, 0, 0, 0, 0,
       _af_absolute_yaw | (65 << 1)},
      {"a small pitch counts as one", 0, 0, 2047, 0, 0, 0, _af_absolute_pitch | (17 << 9)},
      {"a negative pitch", 0, 0, -3 << 11, 0, 0, 0, _af_absolute_pitch | (13 << 9)},
      {"no pitch while looking stops the look", 0, 0, 0, 0, 0, -5, _af_absolute_pitch | (16 << 9)},
      {"look ahead leaves no room", _af_look_ahead, 0, 100, 0, 0, 0, _af_look_ahead},
      {"a forward move", 0, 0, 0, 10 << 9, 0, 0, _af_absolute_position | (74u << 15)},
      {"a backward move", 0, 0, 0, -10 << 9, 0, 0, _af_absolute_position | (54u << 15)},
      {"a small forward move is no move", 0, 0, 0, 1, 0, 0, _af_absolute_position | (64u << 15)},
      {"a move key leaves no room", _af_move_backward, 0, 0, 100, 0, 0, _af_move_backward},
      {"all three, beside other keys", _af_trigger, 100, 2047, 10 << 9, 0, 0,
       _af_trigger | _af_absolute_yaw | (65 << 1) | _af_absolute_pitch | (17 << 9) | _af_absolute_position |
           (74u << 15)},
  };
  for (const encode_case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both rates are written for every case, since a value left from the case before would decide
    // whether an empty motion is encoded.
    V().angular_velocity = c.turning;
    V().vertical_angular_velocity = c.looking;
    EXPECT_EQ(c.expected, encode_absolute_motion(c.flags, c.yaw, c.pitch, c.movement));
  }
}

TEST_F(PlayerPhysics, AnEncodedYawTurnsTheBody)
{
  open_room();
  local_player_index = 0;
  local_player = &player();
  tick(encode_absolute_motion(0, 100, 0, 0));
  EXPECT_EQ(0x10000, V().angular_velocity);
  // The rate of one unit left by the first tick makes this call send the centre value, not an
  // empty word. The turn ends at once and the direction keeps the single unit it gained.
  tick(encode_absolute_motion(0, 0, 0, 0));
  EXPECT_EQ(0, V().angular_velocity);
  EXPECT_EQ(0x10000, V().direction);
}

// ---- Models that make no sense ----

// The bytes of every record a player's tick has no business writing: the
// other players, the other monsters, the objects that are not the body
// (legs and torso), and the models themselves.
std::vector<uint8> records_beside_the_body(int16 legs, int16 torso)
{
  std::vector<uint8> bytes;
  // Records are kept as raw bytes, padding included. That is fair here because they are compared
  // with themselves after ticks that should not have written to them at all.
  const auto keep = [&bytes](const void* record, size_t size) {
    const uint8* b = static_cast<const uint8*>(record);
    bytes.insert(bytes.end(), b, b + size);
  };
  // Starts at 1, as player 0 is the one being ticked and is meant to change.
  for (int i = 1; i < MAXIMUM_NUMBER_OF_PLAYERS; ++i)
    keep(&players[i], sizeof(player_data));
  for (size_t i = 0; i < monsters.size(); ++i)
    if (i != size_t(BODY_MONSTER))
      keep(&monsters[i], sizeof(monster_data));
  for (size_t i = 0; i < objects.size(); ++i)
    if (i != size_t(legs) && i != size_t(torso))
      keep(&objects[i], sizeof(object_data));
  // The models are included because the tick gets them by pointer and could write through it
  // without any player record showing it.
  keep(physics_models, sizeof(physics_constants) * NUMBER_OF_PHYSICS_MODELS);
  return bytes;
}

// Whatever the models hold, a tick neither traps nor writes past the body's
// own records, and what it leaves stays within the bands that others index
// by: the angles within a turn, the body and its camera in the room.
TEST_F(PlayerPhysics, NoModelMakesAStepTrap)
{
  // The ends of the range, 0 and the values on both sides of it: enough to provoke overflow in
  // sums and products, division by 0 and the division of INT32_MIN by -1.
  const _fixed values[] = {INT32_MIN, -1, 0, 1, INT32_MAX};
  for (_fixed value : values) {
    SCOPED_TRACE(value);
    builder = world_map_builder();
    open_room();
    // Every field of both models, through their stored form.
    std::vector<uint8> stored(NUMBER_OF_PHYSICS_MODELS * SIZEOF_physics_constants);
    // Writes the value big-endian into every word: byte 0 of a word takes the top 8 bits and byte
    // 3 the lowest, so the value 1 gives 00 00 00 01.
    for (size_t i = 0; i < stored.size(); ++i)
      stored[i] = uint8(uint32(value) >> (24 - 8 * (i % 4)));
    unpack_physics_constants(stored.data(), NUMBER_OF_PHYSICS_MODELS);
    // The first field of the first record and the last field of the second: if both hold the
    // value, the table was filled from end to end.
    ASSERT_EQ(value, physics_models[0].maximum_forward_velocity);
    ASSERT_EQ(value, physics_models[1].half_camera_separation);

    const int16 legs = player().object_index;
    const int16 torso = get_object_data(legs)->parasitic_object;
    ASSERT_NE(NONE, torso);
    // Taken after the odd models are in place, since they are part of the snapshot and would
    // otherwise count as changed.
    const std::vector<uint8> beside = records_beside_the_body(legs, torso);
    const uint32 flags[] = {_af_move_forward | _af_turn_left | _af_look_up, _af_run_swim | _af_sidestep_right,
                            _af_absolute_position | (127u << 15) | _af_absolute_yaw | (127 << 1), 0,
                            _af_swim_upward | _af_glance_left | _af_move_backward};
    // Twenty ticks let each of the five flag sets meet each remainder of i by 4, so every set is
    // tried once on a dead body and three times on a living one, with real and predicted ticks
    // mixed in.
    for (int i = 0; i < 20; ++i) {
      SCOPED_TRACE(i);
      V().velocity = i % 2 ? 0x8000 : INT32_MIN; // a step amplitude of INT32_MIN
      // The size of a push is read from its low 16 bits, so 0x7FFF is the largest positive
      // half-word, while INT32_MIN has low bits of 0 and yet an enormous move.
      V().external_velocity.x = i % 3 ? INT32_MIN : 0x7FFF;
      player().flags = uint16(i % 4 == 3 ? _player_is_dead : 0);
      tick(flags[i % 5], i % 2 == 0);
      player_forward_velocity_scale(0);
      // The largest impulse in both directions is added after the tick, so the next one starts
      // from vertical speeds that the odd models have limited in their own way.
      accelerate_player(BODY_MONSTER, 32767, 511, -32768);

      // A comparison inside ASSERT_TRUE, because ASSERT_EQ would print both byte vectors in full
      // on a failure. It is fatal, since later ticks would only repeat the same difference.
      ASSERT_TRUE(beside == records_beside_the_body(legs, torso)) << "a record beside the body was written";
      EXPECT_GE(V().direction, 0);
      EXPECT_LT(V().direction, INTEGER_TO_FIXED(FULL_CIRCLE));
      // These angles index the trig tables, which cover one turn, so a value outside it would make
      // other code read past them.
      for (angle a : {player().facing, player().elevation, get_object_data(legs)->facing,
                      get_object_data(torso)->facing}) {
        EXPECT_GE(a, 0);
        EXPECT_LT(a, FULL_CIRCLE);
      }
      EXPECT_EQ(0, get_object_data(legs)->polygon);
      EXPECT_EQ(0, player().camera_polygon_index);
      // NONE is allowed: with absurd heights the body may end up supported by nothing, and what
      // matters is that no other index appears.
      EXPECT_TRUE(player().supporting_polygon_index == 0 || player().supporting_polygon_index == NONE)
          << player().supporting_polygon_index;
      // Both ends are allowed because a model can leave the body on the wall's line itself. The
      // heights are not checked, as these models give them no sensible range.
      for (world_distance d : {player().location.x, player().location.y, get_object_data(legs)->location.x,
                               get_object_data(legs)->location.y}) {
        EXPECT_GE(d, 0);
        EXPECT_LE(d, 4096);
      }
    }
    // The next round installs a player before it loads its own models, and initialisation reads
    // the table, so it has to find sane values there.
    restore_builtin_models();
  }
}

} // namespace
