// Projectiles: creation, flights through a small map (straight, with gravity,
// bouncing, guided, into water, along a wall, through a grate), hits on
// monsters, detonations, the ball, the accessors' fatal checks, and the
// definition table with its links to the effects and the monsters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "definition_checks.h"
#include "dynamic_limits.h"
#include "effect_definitions.h"
#include "effects.h"
#include "items.h"
#include "map_geometry.h"
#include "media.h"
#include "monster_definitions.h"
#include "monsters.h"
#include "object_positions.h"
#include "objects.h"
#include "player.h"
#include "scenery.h"
#include "projectile_definitions.h"
#include "projectiles.h"
#include "world_call_recorder.h"
#include "world_fixtures.h"

namespace {

// Projectiles from the definition table are fired through a small two-room world, stepped one tick
// at a time, and judged by what they leave in the effect, monster, object and sound records. The
// fixture copies the projectile and effect tables before each test and writes them back after it,
// so a test may change a speed or a flag and then fire. Tests that check random draws store a
// seed, take the numbers they expect, store the seed again and let the shot draw them. The later
// table tests run without the fixture, so whatever they change in the shared definitions they must
// put back themselves.
const world_distance W = WORLD_ONE;

// Two rooms along +x, 0..2048 by 0..1024, floor 0 and ceiling 1024; the
// tables are put back after each test.
class Projectiles : public testing::Test {
protected:
  // The records are allocated before anything is zeroed or built in them. The seed and the
  // difficulty are fixed so that each test starts from the same state, and the recorder is cleared
  // last so that nothing heard while the world was built counts for the test.
  void SetUp() override
  {
    allocate_world_records();
    std::memcpy(kept_projectiles, projectile_definitions, sizeof(kept_projectiles));
    std::memcpy(kept_effects, effect_definitions, sizeof(kept_effects));
    projectiles.zero_all();
    effects.zero_all();
    monsters.zero_all();
    // One liquid slot is enough, because flood() writes slot 0 and no other.
    medias.assign_zeroed(1);
    rooms = builder.add_corridor(2, 0, 0, 1024, 1024);
    builder.install();
    dynamic_world->tick_count = 0;
    // Level 2 is the one at which lost() can take the definition's vitality as the starting value,
    // and at which a type that follows the difficulty keeps its plain speed.
    dynamic_world->game_information.difficulty_level = 2;
    random_seed_store(0x2468);
    heard.clear();
  }
  // GoogleTest runs this even after a failed ASSERT has left the test body early, so a changed
  // definition cannot leak into the next test. The sizes are those of the kept arrays, hence whole
  // tables are written back.
  void TearDown() override
  {
    std::memcpy(projectile_definitions, kept_projectiles, sizeof(kept_projectiles));
    std::memcpy(effect_definitions, kept_effects, sizeof(kept_effects));
    projectiles.zero_all();
    effects.zero_all();
    monsters.zero_all();
    medias.release();
  }

  // The vector gives a direction, not a speed: (1, 0, 0) flies along +x at the speed of the type.
  // The aim error passed on is 0, so the shot goes exactly where it is pointed, and the damage
  // scale is one. Tests that need an aim error, an owner type or another scale call new_projectile
  // themselves.
  static int16 fire(int16 type, world_coord3d from, world_coord3d vector, int16 owner = NONE, int16 target = NONE,
                    int16 polygon = 0)
  {
    return new_projectile(from, polygon, vector, 0, type, owner, owner == NONE ? int16(NONE) : int16(0), target,
                          FIXED_ONE);
  }
  // The count goes up after the move, so the first tick after SetUp runs with tick_count 0. Tests
  // of behaviour that depends on odd and even ticks rely on this order. Effects and monsters are
  // not stepped here.
  static void tick()
  {
    move_projectiles();
    dynamic_world->tick_count += 1;
  }
  static const object_data* object_of(int16 projectile_index)
  {
    return get_object_data(projectiles[size_t(projectile_index)].object_index);
  }
  // This tells whether the slot is in use, not whether the same shot is in it: after a shot has
  // ended, a new one may take its slot and make this true again.
  static bool alive(int16 projectile_index) { return SLOT_IS_USED(&projectiles[size_t(projectile_index)]); }
  // Ticks until the projectile is gone (at most limit); the ticks it took.
  static int fly_out(int16 projectile_index, int limit = 100)
  {
    int ticks = 0;
    // The tick that removes the projectile is counted. The limit keeps a shot that never ends from
    // hanging the run; a result equal to the limit does not prove that the shot is gone, which
    // alive() has to tell.
    while (alive(projectile_index) && ticks < limit) {
      tick();
      ++ticks;
    }
    return ticks;
  }
  // The used effects of a type, in slot order.
  static std::vector<const effect_data*> effects_of(int16 type)
  {
    // The pointers lead into the effects table itself, so they describe the effects only until the
    // table is zeroed or its slots are used again.
    std::vector<const effect_data*> found;
    for (const effect_data& effect : effects)
      if (SLOT_IS_USED(&effect) && effect.type == type)
        found.push_back(&effect);
    return found;
  }
  // A monster of the type standing at (x, y) in the polygon.
  static int16 monster_at(int16 type, world_distance x, world_distance y, int16 polygon = 0)
  {
    object_location place = object_location();
    // Height 0 is the floor of both rooms, so the monster stands on it. The polygon must be the
    // one that holds (x, y), since it is passed on as given.
    place.location = point3d(x, y, 0);
    place.polygon_index = polygon;
    return create_monster(place, type);
  }
  // What the monster has lost of the vitality it woke with (at difficulty 2
  // the definition's): a hit wakes a dormant monster first, so one that was
  // never hit has lost nothing.
  static int32 lost(int16 monster_index)
  {
    const monster_data& monster = monsters[size_t(monster_index)];
    // A dormant monster's vitality is not compared with the definition, as it gets its value on
    // waking. Without this test an untouched monster could seem to have lost some.
    if (!MONSTER_IS_ACTIVE(&monster))
      return 0;
    return int32(monster_definition_at(monster.type)->vitality) - monster.vitality;
  }
  // Liquid 0 (water) in the polygon with its surface at height.
  static void flood(int16 polygon, world_distance height)
  {
    // The record is wiped first, so whatever an earlier flood left in it is gone and the liquid
    // has just the type, height and used bit set below.
    medias[0] = media_data();
    medias[0].type = 0;
    medias[0].flags = SLOT_IS_USED_BIT;
    medias[0].height = height;
    polygon_data_at(polygon)->media_index = 0;
  }

  world_map_builder builder;
  // The polygon indexes in order along x. The helpers default to polygon 0 for the first room, so
  // the builder has to be giving out indexes from 0.
  std::vector<int16> rooms;
  projectile_definition kept_projectiles[NUMBER_OF_PROJECTILE_TYPES];
  effect_definition kept_effects[NUMBER_OF_EFFECT_TYPES];
  // The sounds the world played since the last take or clear.
  std::vector<int16> take_sounds_played() { return heard.take_sounds_played(); }
  // What the world calls through its table during the test.
  world_call_recorder heard;
};

// GoogleTest runs suites whose names end in DeathTest before the others. The alias gives the same
// fixture that ordering without a second class.
typedef Projectiles ProjectilesDeathTest;

// ---- Flights ----

TEST_F(Projectiles, AStraightShotCrossesIntoTheNextRoomAndDetonatesAtTheFarWallDrawingNoRandomNumber)
{
  // Compared again once the shot has ended: any draw on the way would have moved the seed on.
  const uint16 seed = get_random_seed();
  const int16 rocket = fire(_projectile_rocket, point3d(100, 512, 512), point3d(1, 0, 0));
  ASSERT_NE(NONE, rocket);
  const projectile_data& record = projectiles[size_t(rocket)];
  EXPECT_EQ(_projectile_rocket, record.type);
  EXPECT_EQ(0, record.elevation);
  EXPECT_EQ(0, object_of(rocket)->facing);
  EXPECT_EQ(_object_is_projectile, GET_OBJECT_OWNER(object_of(rocket)));
  // The object points back at its projectile through permutation, while the projectile names the
  // object through object_index. Both links have to agree.
  EXPECT_EQ(rocket, object_of(rocket)->permutation);

  const world_distance speed = projectile_definition_at(_projectile_rocket)->speed;
  tick();
  EXPECT_EQ(100 + speed, object_of(rocket)->location.x);
  EXPECT_EQ(512, object_of(rocket)->location.z);
  const int ticks = 1 + fly_out(rocket);
  // There are 1948 units to the far wall, and the tick that would pass it is the last one. With a
  // speed of 160, for instance, twelve ticks reach x = 2020 and the thirteenth meets the wall:
  // 1948 / 160 + 1 = 13.
  EXPECT_EQ((2048 - 100) / speed + 1, ticks);
  EXPECT_FALSE(alive(rocket));
  EXPECT_EQ(seed, get_random_seed()) << "no error, no randomness";

  // The blast at the wall, in the far room, hurting whatever is around.
  const std::vector<const effect_data*> blasts = effects_of(_effect_rocket_explosion);
  ASSERT_EQ(1u, blasts.size());
  const object_data* blast = get_object_data(blasts[0]->object_index);
  // A unit of tolerance, because the point of contact is found by cutting the tick's path at the
  // wall with whole numbers.
  EXPECT_NEAR(2048, blast->location.x, 1);
  EXPECT_EQ(512, blast->location.y);
  EXPECT_EQ(512, blast->location.z);
  EXPECT_EQ(rooms[1], blast->polygon);
  // One contrail a tick, left where each tick began.
  EXPECT_EQ(size_t(ticks - 1), effects_of(_effect_rocket_contrail).size());

  // The same shot with a monster beside its end, out of its path: the blast
  // hurts it by the rocket's damage.
  const int16 beside = monster_at(_monster_minor_fighter, 1900, 850, rooms[1]);
  ASSERT_NE(NONE, beside);
  fly_out(new_projectile(point3d(100, 512, 512), 0, point3d(1, 0, 0), 0, _projectile_rocket, NONE, NONE, NONE,
                         FIXED_ONE));
  const projectile_definition* d = projectile_definition_at(_projectile_rocket);
  EXPECT_GE(lost(beside), d->damage.base);
  // The random part is below damage.random, so the upper bound is exclusive. The blast lands once,
  // otherwise the loss would pass it.
  EXPECT_LT(lost(beside), d->damage.base + d->damage.random);
}

// The step of a single tick is measured as the distance from x = 100. At level 0 the flagged shot
// must stand at 240 and at level 4 at 300, while the plain one stands at 260 each time.
TEST_F(Projectiles, AFlaggedTypeFliesSlowerOnTheEasyLevelsAndFasterOnTheHardOnes)
{
  // Speed 160 a tick: less an eighth, less a sixteenth, itself, more an
  // eighth, more a quarter; a type without the flag keeps 160 throughout.
  const world_distance flagged[] = {140, 150, 160, 180, 200};
  for (int16 difficulty = 0; difficulty <= 4; ++difficulty) {
    for (const bool follows : {true, false}) {
      SCOPED_TRACE(testing::Message() << "difficulty " << difficulty << (follows ? " flagged" : " plain"));
      dynamic_world->game_information.difficulty_level = difficulty;
      projectile_definitions[_projectile_rocket].speed = 160;
      // The whole flag word is replaced, not one bit added, so that nothing else in the type's
      // flags has a part in the result.
      projectile_definitions[_projectile_rocket].flags = follows ? uint32(_projectile_speed_follows_difficulty) : 0;
      const int16 rocket = fire(_projectile_rocket, point3d(100, 512, 512), point3d(1, 0, 0));
      ASSERT_NE(NONE, rocket);
      tick();
      EXPECT_EQ(100 + (follows ? flagged[difficulty] : 160), object_of(rocket)->location.x);
      // The shot is flown to its end so that its slot is free again before the next one is fired.
      fly_out(rocket);
    }
  }
}

TEST_F(Projectiles, GravityPullsAGrenadeDownUntilItBurstsOnTheFloorLeavingItsContrailsUpToTheirLimit)
{
  // At 50 a tick the grenade covers 700 units before it lands, so it comes down in the first room
  // and never meets a wall.
  projectile_definitions[_projectile_grenade].speed = 50;
  const int16 grenade = fire(_projectile_grenade, point3d(100, 512, 100), point3d(1, 0, 0));
  ASSERT_NE(NONE, grenade);
  int t = 0;
  while (alive(grenade)) {
    tick();
    ++t;
    if (alive(grenade)) {
      EXPECT_EQ(-t, projectiles[size_t(grenade)].gravity);
      // The pull is added before the move, so the first tick already falls by 1 and t ticks fall
      // by 1 + 2 + ... + t = t(t + 1) / 2. After 13 ticks that is 91 and the grenade is at height
      // 9; the 14th would make it 105, more than the 100 it started from.
      EXPECT_EQ(100 - t * (t + 1) / 2, object_of(grenade)->location.z) << t;
      EXPECT_EQ(100 + 50 * t, object_of(grenade)->location.x);
    }
    // Ends the loop if the grenade never lands; being fatal, it leaves the test and does not spin
    // on.
    ASSERT_LT(t, 50);
  }
  EXPECT_EQ(14, t) << "the first tick whose fall reaches the floor";
  const std::vector<const effect_data*> bursts = effects_of(_effect_grenade_explosion);
  ASSERT_EQ(1u, bursts.size());
  EXPECT_EQ(0, get_object_data(bursts[0]->object_index)->location.z) << "on the floor";
  EXPECT_EQ(8u, effects_of(_effect_grenade_contrail).size()) << "no more contrails than the type allows";
}

TEST_F(Projectiles, ABouncingProjectileReboundsFromTheFloorOnlyWhenFallingFastEnough)
{
  // From height 5 either fall goes through the floor within the first tick. The tick's own pull
  // comes first, making -11 into -12 and -9 into -10. The 9 that follows a rebound is three
  // quarters of 12, now upwards. The last 0 is never read, as the second ball is gone by then.
  const struct {
    world_distance gravity_before;
    bool rebounds;
    world_distance gravity_after;
  } cases[] = {{-11, true, 9}, {-9, false, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.gravity_before);
    // Each case starts from empty tables, so that the count of explosions and the sounds taken
    // belong to this ball.
    projectiles.zero_all();
    effects.zero_all();
    heard.clear();
    const int16 ball = fire(_projectile_minor_cyborg_ball, point3d(300, 512, 5), point3d(1, 0, 0));
    ASSERT_NE(NONE, ball);
    // Written straight into the record, which gives the ball a chosen fall at once instead of
    // letting it build up over a long drop.
    projectiles[size_t(ball)].gravity = c.gravity_before;
    // A copy, not a reference, because the object's own location changes as the ball moves.
    const world_coord3d before = object_of(ball)->location;
    tick();
    ASSERT_EQ(c.rebounds, alive(ball));
    if (!c.rebounds) {
      EXPECT_EQ(1u, effects_of(_effect_cyborg_ball_explosion).size());
      continue;
    }
    EXPECT_EQ(c.gravity_after, projectiles[size_t(ball)].gravity);
    EXPECT_EQ(before.x, object_of(ball)->location.x) << "it does not move that tick";
    EXPECT_EQ(before.z, object_of(ball)->location.z);
    const std::vector<int16> sounds = take_sounds_played();
    EXPECT_NE(sounds.end(), std::find(sounds.begin(), sounds.end(),
                                      projectile_definition_at(_projectile_minor_cyborg_ball)->rebound_sound));
    // The rebound tick only turned the fall round; the next one uses the new upward value, which
    // is still positive after its own pull.
    tick();
    EXPECT_GT(object_of(ball)->location.z, before.z) << "then it climbs";
  }
}

TEST_F(Projectiles, AGuidedProjectileTurnsAndDivesTowardsItsTargetOnOddTicksUnlessTheTargetIsInvisible)
{
  // The target stands on the floor ahead, at a larger y than the bolt and 600 below it, so
  // steering has to turn the facing up and the elevation down.
  const int16 target = monster_at(_monster_minor_fighter, 1800, 900, rooms[1]);
  ASSERT_NE(NONE, target);
  // The last two cases share the target's transfer mode 2 and differ in difficulty: at level 2 the
  // mode stops the steering, at level 4 it does not.
  const struct {
    int16 difficulty;
    int16 transfer_mode;
    bool steers;
  } cases[] = {{2, NONE, true}, {0, NONE, true}, {2, 2, false}, {4, 2, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "difficulty " << c.difficulty << " transfer " << c.transfer_mode);
    projectiles.zero_all();
    dynamic_world->game_information.difficulty_level = c.difficulty;
    get_object_data(monsters[size_t(target)].object_index)->transfer_mode = c.transfer_mode;
    const int16 bolt = fire(_projectile_major_defender, point3d(100, 200, 600), point3d(1, 0, 0), NONE, target);
    ASSERT_NE(NONE, bolt);
    // Both steps shrink as the level rises: at level 2 the bolt turns by 8 and dives by 6 on a
    // steering tick, at level 0 by 10 and 8, at level 4 by 6 and 4.
    const int16 turn = c.steers ? int16(10 - c.difficulty) : int16(0);
    const int16 dive = c.steers ? int16(8 - c.difficulty) : int16(0);
    // Set after firing and before the first tick, so that each case starts on an even tick
    // whatever the one before it left.
    dynamic_world->tick_count = 0;
    tick(); // even: no steering
    EXPECT_EQ(0, object_of(bolt)->facing);
    tick(); // odd: the target lies to the left and below
    EXPECT_EQ(turn, object_of(bolt)->facing);
    // Elevations are kept within one full turn of 512, so a dive of 6 is stored as 506 and not as
    // -6.
    EXPECT_EQ(NORMALIZE_ANGLE(-dive), projectiles[size_t(bolt)].elevation);
    tick();
    tick();
    // Four ticks ran with counts 0 to 3. Steering came on 1 and 3, which makes two turns.
    EXPECT_EQ(2 * turn, object_of(bolt)->facing);
  }
}

TEST_F(Projectiles, UnderWaterABulletIsPromotedCrossesTheSurfaceWithASplashAndARocketBurstsAtIt)
{
  flood(rooms[0], 512);
  for (int16 room : rooms)
    polygon_data_at(room)->ceiling_height = 8 * W;
  // A rifle fired below the surface shoots its promotion, which may travel
  // below the surface and through it.
  const int16 bullet = fire(_projectile_rifle_bullet, point3d(100, 512, 200), point3d(1, 0, 1));
  ASSERT_NE(NONE, bullet);
  EXPECT_EQ(_projectile_smg_bullet, projectiles[size_t(bullet)].type);
  // Equal parts along x and up make 45 degrees, an eighth of the 512 steps in a turn.
  EXPECT_EQ(64, projectiles[size_t(bullet)].elevation);
  tick();
  ASSERT_TRUE(alive(bullet)) << "it flies on";
  // The tick ends at the surface instead of at the full length of its step. Had the bullet been
  // left at 512 or below, the next tick would meet the surface again and splash twice.
  EXPECT_EQ(513, object_of(bullet)->location.z) << "one unit beyond the surface";
  const std::vector<const effect_data*> splashes = effects_of(_effect_small_water_splash);
  ASSERT_EQ(1u, splashes.size()) << "the liquid's own splash of the type's kind";
  EXPECT_EQ(513, get_object_data(splashes[0]->object_index)->location.z) << "where the bullet went on";
  // Kept by value before the next tick, since that tick moves the object.
  const world_distance x = object_of(bullet)->location.x;
  tick();
  ASSERT_TRUE(alive(bullet));
  EXPECT_GT(object_of(bullet)->location.x, x);
  EXPECT_EQ(1u, effects_of(_effect_small_water_splash).size()) << "above the surface it meets nothing";

  // Above the surface nothing is promoted.
  const int16 dry = fire(_projectile_rifle_bullet, point3d(100, 300, 700), point3d(1, 0, 0));
  EXPECT_EQ(_projectile_rifle_bullet, projectiles[size_t(dry)].type);

  // A rocket cannot travel below the surface: it bursts there at once, with
  // the large splash.
  effects.zero_all();
  // Height 200 is below the surface at 512, and the upward aim takes the rocket to it. Its type is
  // unchanged, which shows that it has no promotion.
  const int16 rocket = fire(_projectile_rocket, point3d(100, 700, 200), point3d(1, 0, 1));
  EXPECT_EQ(_projectile_rocket, projectiles[size_t(rocket)].type);
  tick();
  EXPECT_FALSE(alive(rocket));
  EXPECT_EQ(1u, effects_of(_effect_large_water_splash).size());
  EXPECT_TRUE(effects_of(_effect_rocket_explosion).empty()) << "the liquid's effect replaces the explosion";
}

TEST_F(Projectiles, AShotGrazingAWallDetonatesOnTheWallPastTheRoomItLeft)
{
  // Twenty along x for one down y: from y = 50 the wall y = 0 is met about
  // 1000 units on, in the second room.
  const int16 bullet = fire(_projectile_pistol_bullet, point3d(100, 50, 512), point3d(20, -1, 0));
  ASSERT_NE(NONE, bullet);
  // The first tick takes the bullet over the line between the rooms, and the second meets the
  // wall. That makes the case worth having: the contact has to be found against the second room's
  // side of the wall.
  EXPECT_EQ(2, fly_out(bullet));
  const std::vector<const effect_data*> ricochets = effects_of(_effect_bullet_ricochet);
  ASSERT_EQ(1u, ricochets.size());
  const object_data* spark = get_object_data(ricochets[0]->object_index);
  EXPECT_NEAR(0, spark->location.y, 1);
  // By the exact slope the wall is met at 100 + 50 * 20 = 1100. The aim, about 4.07 steps of 512,
  // becomes 4, which is a little flatter and puts the contact near 1118.
  EXPECT_NEAR(1120, spark->location.x, 50) << "the aim is rounded to a 512th of a turn";
  EXPECT_EQ(512, spark->location.z);
  EXPECT_EQ(rooms[1], spark->polygon);
  // The spark's point and its polygon are found separately, so this proves that they belong
  // together and that the spark is not left just outside the room it is listed in.
  EXPECT_TRUE(point_in_polygon(rooms[1], point2d(spark->location.x, spark->location.y)));

  // A wall that shows the sky swallows the detonation's effect.
  effects.zero_all();
  const int16 line = builder.line_between(point2d(0, 0), point2d(1024, 0));
  const int16 side = adjacent_side_of_line(rooms[0], line);
  ASSERT_NE(NONE, side);
  side_data_at(side)->primary_transfer_mode = _xfer_landscape;
  // Five along for one down reaches y = 0 near x = 350, on the first room's stretch of wall, which
  // is the side just changed. The earlier aim would have gone past it into the second room.
  const int16 second = fire(_projectile_pistol_bullet, point3d(100, 50, 512), point3d(5, -1, 0));
  EXPECT_EQ(1, fly_out(second));
  EXPECT_FALSE(alive(second));
  EXPECT_TRUE(effects_of(_effect_bullet_ricochet).empty());
}

TEST_F(Projectiles, ASeeThroughLineLetsABulletPassThreeTimesInFourByOneDrawAndOtherTypesNever)
{
  const int16 grate = builder.line_between(point2d(1024, 0), point2d(1024, 1024));
  // The line is solid, which would stop any shot, and also has a transparent side. The two
  // together make it a line that some types may pass.
  line_data_at(grate)->flags |= SOLID_LINE_BIT | LINE_HAS_TRANSPARENT_SIDE_BIT;
  int passed = 0, stopped = 0;
  for (uint16 seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    projectiles.zero_all();
    effects.zero_all();
    random_seed_store(seed);
    // The draw is taken ahead of the shot, and the state after it noted; then the seed is stored
    // again, so the bullet gets the very same number.
    const uint16 draw = next_global_random();
    const uint16 after_one_draw = get_random_seed();
    random_seed_store(seed);
    const int16 bullet = fire(_projectile_pistol_bullet, point3d(600, 512, 512), point3d(1, 0, 0));
    // From x = 600 the bullet must reach the line at 1024 within this one tick, otherwise the draw
    // would not have happened yet when the seed is compared.
    tick();
    EXPECT_EQ(after_one_draw, get_random_seed()) << "one draw decides";
    // Of the four values of the low two bits just 0 stops the bullet, which makes three passes in
    // four.
    const bool passes = (draw & 3) != 0;
    EXPECT_EQ(passes, alive(bullet));
    if (passes) {
      EXPECT_EQ(rooms[1], object_of(bullet)->polygon);
      ++passed;
    } else {
      EXPECT_NEAR(1024, get_object_data(effects_of(_effect_bullet_ricochet)[0]->object_index)->location.x, 1);
      ++stopped;
    }
  }
  // With both counts above zero, the 40 seeds have gone through both branches above; without that,
  // one of them could be broken unnoticed.
  EXPECT_GT(passed, stopped);
  EXPECT_GT(stopped, 0);

  // A type that passes no such line stops there without drawing; a type
  // that passes once in four draws for it.
  const struct {
    uint32 flags;
    int draws;
  } kinds[] = {{0, 0}, {_projectile_sometimes_passes_transparent_sides, 1}};
  for (const auto& k : kinds) {
    projectiles.zero_all();
    projectile_definitions[_projectile_rocket].flags = k.flags;
    random_seed_store(77);
    // Steps the sequence by as many draws as the type should use, which gives the seed to expect
    // after the flight.
    for (int i = 0; i < k.draws; ++i)
      next_global_random();
    const uint16 expected_seed = get_random_seed();
    random_seed_store(77);
    // Starts close to the line, so that the rocket meets it within the single tick that follows.
    const int16 rocket = fire(_projectile_rocket, point3d(800, 512, 512), point3d(1, 0, 0));
    ASSERT_NE(NONE, rocket);
    tick();
    EXPECT_EQ(expected_seed, get_random_seed()) << k.flags;
  }

  // A preflight assumes a bullet passes, and draws nothing.
  const uint16 seed = get_random_seed();
  // Starts as 0, a valid monster index, so that finding NONE afterwards proves that the call wrote
  // it.
  int16 in_the_way = 0;
  EXPECT_TRUE(preflight_projectile(point3d(600, 512, 512), 0, point3d(1800, 512, 512), 0, _projectile_pistol_bullet,
                                   NONE, NONE, &in_the_way));
  EXPECT_EQ(NONE, in_the_way);
  world_coord3d end = point3d(1800, 512, 512);
  // A flag result of 0 means that the path met nothing, and the end point, which the call may move
  // back to a contact, stays at 1800. The polygon and the obstruction may be passed as null by a
  // caller that does not want them.
  EXPECT_EQ(0, translate_projectile(_projectile_pistol_bullet, point3d(600, 512, 512), 0, end, nullptr, NONE, nullptr));
  EXPECT_EQ(1800, end.x);
  EXPECT_EQ(seed, get_random_seed());
}

TEST_F(Projectiles, AHitMonsterTakesTheDamageAndShowsItsImpactButAShotNeverHitsItsOwner)
{
  const int16 fighter = monster_at(_monster_minor_fighter, 900, 512);
  ASSERT_NE(NONE, fighter);
  const int16 owner = monster_at(_monster_green_vesk, 100, 512);
  ASSERT_NE(NONE, owner);
  // The shot starts at the place where its owner stands, so it begins inside the owner's body and
  // would strike it at once if owners were not skipped.
  const int16 bullet = new_projectile(point3d(100, 512, 300), 0, point3d(1, 0, 0), 0, _projectile_pistol_bullet, owner,
                                      _monster_green_vesk, NONE, 2 * FIXED_ONE);
  ASSERT_NE(NONE, bullet);
  EXPECT_EQ(1, fly_out(bullet));
  // The pistol's 20 and up to 7 more, at the shot's own scale of two: more
  // than the fighter's 40.
  const projectile_definition* pistol = projectile_definition_at(_projectile_pistol_bullet);
  // At scale two the loss lies from 40 up to below 54, and so at least the fighter's whole 40: the
  // check for dying below holds for every random part.
  EXPECT_GE(lost(fighter), 2 * pistol->damage.base);
  EXPECT_LT(lost(fighter), 2 * (pistol->damage.base + pistol->damage.random));
  EXPECT_TRUE(MONSTER_IS_DYING(&monsters[size_t(fighter)]));
  EXPECT_EQ(0, lost(owner)) << "the owner is never hit by its own shot";
  // It stops short of the body by the body's radius, and shows its blood.
  world_distance radius, height;
  get_monster_dimensions(fighter, &radius, &height);
  const std::vector<const effect_data*> blood = effects_of(get_monster_impact_effect(fighter));
  ASSERT_EQ(1u, blood.size());
  EXPECT_NEAR(900 - radius, get_object_data(blood[0]->object_index)->location.x, 2);
  EXPECT_TRUE(effects_of(_effect_bullet_ricochet).empty());

  // The fighter's own shot from inside its body flies out through it.
  const int32 lost_before = lost(fighter);
  // Fired from the middle of the fighter, whose loss is noted first: the vitality must stay as it
  // was, and the ricochet at the wall shows that the shot got out.
  const int16 back = new_projectile(point3d(900, 512, 300), 0, point3d(1, 0, 0), 0, _projectile_pistol_bullet, fighter,
                                    _monster_minor_fighter, NONE, FIXED_ONE);
  fly_out(back);
  EXPECT_EQ(lost_before, lost(fighter));
  // The count was zero after the first shot, so this one belongs to the second.
  EXPECT_EQ(1u, effects_of(_effect_bullet_ricochet).size()) << "it reached the wall";
}

TEST_F(Projectiles, APersistentFlameBurnsWhatItMeetsOnceAndAPiercingShotTakesItsVictimAsOwner)
{
  const int16 fighter = monster_at(_monster_minor_fighter, 400, 512);
  const int16 flame = fire(_projectile_flamethrower_burst, point3d(100, 512, 300), point3d(1, 0, 0));
  tick();
  const projectile_definition* burst = projectile_definition_at(_projectile_flamethrower_burst);
  const int32 burnt = lost(fighter);
  EXPECT_GE(burnt, burst->damage.base);
  EXPECT_LT(burnt, burst->damage.base + burst->damage.random);
  ASSERT_TRUE(alive(flame));
  EXPECT_TRUE(projectiles[size_t(flame)].flags & _projectile_has_made_contact);
  // Copied, so that the comparison reads where the flame was after the tick of contact.
  const world_coord3d stayed = object_of(flame)->location;
  EXPECT_EQ(100, stayed.x) << "it stays where it was this tick";
  tick();
  // Two more ticks with the flame still in place would burn the fighter again if the contact flag
  // did not stop it.
  tick();
  EXPECT_EQ(burnt, lost(fighter)) << "then it only shows";
  EXPECT_TRUE(alive(flame));
  EXPECT_TRUE(effects_of(_effect_flamethrower_burst).empty());

  // A type that goes on through a monster hurts it, and the monster becomes
  // its owner, so that it does not hit it again.
  projectiles.zero_all();
  // The bit is added to the type's own flags, which keeps the rest of the bullet's behaviour as it
  // is.
  projectile_definitions[_projectile_pistol_bullet].flags |= _projectile_passes_through_monsters;
  const int16 bullet = fire(_projectile_pistol_bullet, point3d(100, 512, 300), point3d(1, 0, 0));
  tick();
  ASSERT_TRUE(alive(bullet));
  // The same rule that keeps a shot from hitting its owner does the work here: once the victim
  // owns the bullet, later sweeps skip it.
  EXPECT_EQ(fighter, projectiles[size_t(bullet)].owner_index);
  const projectile_definition* pistol = projectile_definition_at(_projectile_pistol_bullet);
  // The fighter still carries the burn, so that is taken off to leave the bullet's share.
  const int32 shot = lost(fighter) - burnt;
  EXPECT_GE(shot, pistol->damage.base);
  EXPECT_LT(shot, pistol->damage.base + pistol->damage.random);
  // A fighter killed by the burn and the bullet together would make the last check say nothing, as
  // it might be passed over for being dead.
  ASSERT_GT(monsters[size_t(fighter)].vitality, 0) << "it lives to be passed again";
  tick();
  tick();
  EXPECT_EQ(burnt + shot, lost(fighter));
}

TEST_F(Projectiles, AShortRangeBlowEndsAtItsRangeAndABallBecomesItsItemWhereItLands)
{
  const int16 fist = fire(_projectile_fist, point3d(100, 512, 300), point3d(1, 0, 0));
  const projectile_definition* d = projectile_definition_at(_projectile_fist);
  const int ticks = fly_out(fist);
  // The range divided by the speed and rounded up: the tick in which the distance reaches the
  // range is the last. A range of 10 at speed 4, for example, gives 13 / 4 = 3 ticks, after 4, 8
  // and 12 units.
  EXPECT_EQ((d->maximum_range + d->speed - 1) / d->speed, ticks);
  EXPECT_TRUE(effects_of(_effect_fist_impact).empty()) << "it met nothing";

  // Released one unit above the floor, so the first tick's fall lands it.
  const int16 ball = new_ball_projectile(point3d(500, 600, 1), 0, NONE, NONE, _item_magnum);
  ASSERT_NE(NONE, ball);
  EXPECT_EQ(_item_magnum, projectiles[size_t(ball)].permutation);
  EXPECT_EQ(item_shape(_item_magnum), object_of(ball)->shape);
  // Set by hand, because the ball stands for an item that already counts as being in the world. On
  // landing the count goes down to 0 and back to 1; a landing that skipped either half would end
  // at 2 or 0.
  dynamic_world->current_item_count[_item_magnum] = 1; // the one it carries
  tick();
  EXPECT_FALSE(alive(ball));
  EXPECT_EQ(1, dynamic_world->current_item_count[_item_magnum]) << "taken away and counted again";
  int items = 0;
  for (const object_data& object : objects)
    if (SLOT_IS_USED(&object) && GET_OBJECT_OWNER(&object) == _object_is_item) {
      ++items;
      EXPECT_EQ(_item_magnum, object.permutation);
      EXPECT_EQ(500, object.location.x);
      EXPECT_EQ(600, object.location.y);
    }
  EXPECT_EQ(1, items);
}

TEST_F(Projectiles, AnExplosionWithoutAProjectileHurtsAroundAndShowsItsEffect)
{
  // One in reach of the blast and one past it.
  const projectile_definition* d = projectile_definition_at(_projectile_grenade);
  const int16 near = monster_at(_monster_minor_fighter, 900, 300);
  // Placed 300 beyond the blast's reach from x = 700, so that even the width of its body does not
  // bring it within range, while the near one is just 200 away.
  const int16 far = monster_at(_monster_minor_fighter, world_distance(700 + d->area_of_effect + 300), 300, rooms[1]);
  ASSERT_NE(NONE, near);
  ASSERT_NE(NONE, far);
  detonate_projectile(point3d(700, 300, 100), 0, _projectile_grenade, 4, _monster_green_vesk, 3 * FIXED_ONE);
  // The call leaves the strength it was given in the type's own definition, which d points into.
  // TearDown puts the old scale back.
  EXPECT_EQ(3 * FIXED_ONE, d->damage.scale);
  // The grenade's damage at three times its strength.
  EXPECT_GE(lost(near), 3 * d->damage.base);
  EXPECT_LT(lost(near), 3 * (d->damage.base + d->damage.random));
  EXPECT_EQ(0, lost(far));
  ASSERT_EQ(1u, effects_of(d->detonation_effect).size());
  // There is no projectile to take a direction from, so the effect faces 0.
  EXPECT_EQ(0, get_object_data(effects_of(d->detonation_effect)[0]->object_index)->facing);
}

TEST_F(Projectiles, AimErrorDrawsHorizontalThenVerticalAndOnlyWhereTheTypeAllows)
{
  const struct {
    uint32 flags;
    int draws;
  } cases[] = {{0, 2},
               {_projectile_has_no_horizontal_error, 1},
               {_projectile_has_no_vertical_error, 1},
               {_projectile_has_no_horizontal_error | _projectile_has_no_vertical_error, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    projectiles.zero_all();
    projectile_definitions[_projectile_rocket].flags = c.flags;
    random_seed_store(99);
    uint16 draws[2] = {0, 0};
    // Takes exactly as many numbers as the case should use, so the seed noted after the loop is
    // the one that the shot must leave behind.
    for (int i = 0; i < c.draws; ++i)
      draws[i] = next_global_random();
    const uint16 expected_seed = get_random_seed();
    random_seed_store(99);
    const int16 rocket = new_projectile(point3d(100, 512, 512), 0, point3d(1, 0, 0), 10, _projectile_rocket, NONE, NONE,
                                        NONE, FIXED_ONE);
    EXPECT_EQ(expected_seed, get_random_seed());
    // Says which draw comes next, not which error it is for: with the horizontal error switched
    // off, the first number goes to the vertical one.
    int next = 0;
    // An error of 10 gives offsets from -10 to 9, as the remainder by 20 runs from 0 to 19. A
    // negative one is stored within the turn, so -10 becomes 502.
    const int16 yaw = (c.flags & _projectile_has_no_horizontal_error) ? 0 : NORMALIZE_ANGLE(draws[next++] % 20 - 10);
    const int16 pitch = (c.flags & _projectile_has_no_vertical_error) ? 0 : NORMALIZE_ANGLE(-10 + draws[next++] % 20);
    EXPECT_EQ(yaw, object_of(rocket)->facing);
    EXPECT_EQ(pitch, projectiles[size_t(rocket)].elevation);
  }
}

TEST_F(Projectiles, APreflightSeesTheMonsterInTheWayAndRefusesSteepOrBlockedShots)
{
  const int16 fighter = monster_at(_monster_minor_fighter, 900, 512);
  const struct {
    const char* what;
    world_coord3d origin;
    world_coord3d destination;
    bool possible;
    int16 in_the_way;
  } cases[] = {
      {"past a monster", point3d(100, 512, 300), point3d(1800, 512, 300), true, fighter},
      {"beside it", point3d(100, 100, 300), point3d(1800, 100, 300), true, NONE},
      {"too steep", point3d(100, 100, 100), point3d(300, 100, 900), false, NONE},
      {"from the floor", point3d(100, 100, 0), point3d(1800, 100, 0), false, NONE},
  };
  const uint16 seed = get_random_seed();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Neither NONE nor the fighter's index is expected to be 77, so a refused shot that left the
    // variable alone would show up.
    int16 in_the_way = 77;
    EXPECT_EQ(c.possible, preflight_projectile(c.origin, 0, c.destination, 5, _projectile_pistol_bullet, NONE, NONE,
                                               &in_the_way));
    EXPECT_EQ(c.in_the_way, in_the_way);
  }
  EXPECT_EQ(seed, get_random_seed());
  EXPECT_TRUE(effects_of(_effect_bullet_ricochet).empty()) << "nothing detonates";
}

// In a pass of the object positions a sweep finds what it meets by where the
// objects stand; a walk of the lists must meet the same: the same monster or
// scenery struck, the same place of contact and fly-by of the local
// player's body, with more objects about than a sweep gathers, and as they
// move, come and go while the pass runs.
TEST_F(Projectiles, ASweepInAPassMeetsWhatAWalkOfTheListsMeets)
{
  // Apart from the world's own sequence and with a fixed seed, so the scene is the same when the
  // test is run again and a shot number in a failure can be found once more.
  std::mt19937 random(11);
  auto below = [&](int32 n) { return int32(random() % uint32(n)); };
  // Keeps 20 units clear of the outer walls: x runs from 20 to 2027 and y from 20 to 1003.
  auto anywhere = [&](world_distance z) {
    return point3d(world_distance(20 + below(2008)), world_distance(20 + below(984)), z);
  };
  // Works because the two rooms are polygons 0 and 1 and each is 1024 wide: x = 1023 gives 0 and x
  // = 1024 gives 1. It needs an x within the corridor.
  auto polygon_at = [](const world_coord3d& at) { return int16(at.x / 1024); };
  std::vector<int16> fighters;
  for (int i = 0; i < 40; ++i) {
    const world_coord3d at = anywhere(0);
    const int16 index = monster_at(i % 2 ? _monster_minor_fighter : _monster_green_vesk, at.x, at.y, polygon_at(at));
    ASSERT_NE(NONE, index);
    fighters.push_back(index);
    // Five of the forty are marked as dying, so that the two ways must also agree on how such
    // monsters are treated.
    if (i % 9 == 0)
      monsters[size_t(index)].action = _monster_is_dying_soft;
  }
  // Past the sweep's limit: solid scenery and other objects among the
  // monsters, most of them in the first room.
  for (int i = 0; i < 480; ++i) {
    world_coord3d at = anywhere(world_distance(below(200)));
    // Halving x puts three in four of them in the first room. It must come before the polygon is
    // worked out, or the object would be listed in a room that it does not stand in.
    if (i % 4 != 0)
      at.x = world_distance(at.x / 2);
    const int16 index = new_object_in_polygon(at, polygon_at(at), 0x0101, 0);
    ASSERT_NE(NONE, index);
    object_data* object = get_object_data(index);
    if (i % 5 != 0) {
      SET_OBJECT_OWNER(object, _object_is_scenery);
      object->permutation = int16(below(NUMBER_OF_SCENERY_DEFINITIONS));
      // Scenery both with and without this bit is spread about, and objects that are no scenery at
      // all, so the sweep has to tell them apart as the walk does.
      if (i % 3 != 0)
        object->flags |= 0x0010;
    }
  }
  dynamic_world->player_count = 1;
  // Fighter 1 becomes the local player's body, which gives fly-bys something to pass. It is not
  // among those marked as dying.
  players[0].monster_index = fighters[1];
  const int16 kept_local_player = local_player_index;
  local_player_index = 0;

  const int16 types[] = {_projectile_pistol_bullet, _projectile_rocket, _projectile_fist, _projectile_fusion_bolt_major};
  int struck = 0, flybys = 0;
  begin_object_position_pass();
  for (int shot = 0; shot < 600; ++shot) {
    // Twelve times in the run, the last of them just before the final shot. A position gathered at
    // the start and not kept up to date would make the two results differ from then on.
    if (shot % 50 == 49) {
      // Some move, one comes and one goes, with the pass running.
      for (int n = 0; n < 10; ++n) {
        const int16 fighter = fighters[size_t(below(int32(fighters.size())))];
        world_coord3d to = anywhere(0);
        translate_object(monsters[size_t(fighter)].object_index, to, NONE);
      }
      const world_coord3d at = anywhere(0);
      const int16 crate = new_object_in_polygon(at, polygon_at(at), 0x0101, 0);
      SET_OBJECT_OWNER(get_object_data(crate), _object_is_scenery);
      get_object_data(crate)->flags |= 0x0010;
      // A slot picked at random may be empty or belong to a monster, and then nothing goes this
      // time. Monsters are left alone because their records, and the fighters list, still name
      // their objects.
      const int16 gone = int16(below(int32(objects.size())));
      if (SLOT_IS_USED(&objects[size_t(gone)]) && GET_OBJECT_OWNER(&objects[size_t(gone)]) != _object_is_monster)
        remove_object(gone);
    }
    const world_coord3d from = anywhere(world_distance(100 + below(300)));
    world_coord3d to = from;
    // Up to 450 either way along x and 250 along y, held at least 8 units inside the corridor so
    // that the sweep ends on the map.
    to.x = world_distance(std::min(2040, std::max(8, from.x + below(900) - 450)));
    to.y = world_distance(std::min(1016, std::max(8, from.y + below(500) - 250)));
    to.z = world_distance(from.z + below(100) - 50);
    const int16 type = types[shot % 4];
    // A third of the shots have no owner; the rest take any fighter, whether or not the shot
    // starts near it. As the types repeat every four shots, each type meets both cases.
    const int16 owner = shot % 3 == 0 ? int16(NONE) : fighters[size_t(below(int32(fighters.size())))];

    // Each call gets its own copy of the end point, because a contact is written into it, and both
    // start from equal outputs so that an unwritten one compares equal too.
    world_coord3d by_position = to, by_walking = to;
    int16 position_polygon = NONE, walking_polygon = NONE, position_obstruction = 77, walking_obstruction = 77;
    const uint16 position_flags = translate_projectile(type, from, polygon_at(from), by_position, &position_polygon,
                                                       owner, &position_obstruction);
    // With the pass marked as off, the same call walks the lists. The gathered positions are kept
    // and are used again once the mark is back. Nothing in the world changes between the two
    // calls, so any difference comes from the way of searching.
    object_positions.in_pass = false;
    const uint16 walking_flags = translate_projectile(type, from, polygon_at(from), by_walking, &walking_polygon,
                                                      owner, &walking_obstruction);
    object_positions.in_pass = true;
    ASSERT_EQ(walking_flags, position_flags) << "shot " << shot;
    ASSERT_EQ(walking_obstruction, position_obstruction) << "shot " << shot;
    ASSERT_EQ(walking_polygon, position_polygon) << "shot " << shot;
    ASSERT_EQ(by_walking.x, by_position.x) << "shot " << shot;
    ASSERT_EQ(by_walking.y, by_position.y) << "shot " << shot;
    ASSERT_EQ(by_walking.z, by_position.z) << "shot " << shot;
    // Counted from the walk's flags. Agreement alone would also hold if no shot met anything, so
    // the totals at the end demand enough hits and fly-bys.
    struck += (walking_flags & (_projectile_hit_monster | _projectile_hit_scenery)) != 0;
    flybys += (walking_flags & _flyby_of_current_player) != 0;
  }
  end_object_position_pass();
  // TearDown does not touch the local player or the player count, so they are put back here.
  local_player_index = kept_local_player;
  players[0].monster_index = NONE;
  dynamic_world->player_count = 0;
  EXPECT_GT(struck, 100);
  EXPECT_GT(flybys, 5);
}

TEST_F(Projectiles, SlotsRunOutAndForgettingAMonsterClearsEveryOwnerAndTarget)
{
  const size_t limit = dynamic_limit_value(_dynamic_limit_projectiles);
  // Slots are given out from the lowest free one, so the table fills in order, and no slot may be
  // held back before the limit.
  for (size_t i = 0; i < limit; ++i)
    ASSERT_EQ(int16(i), fire(_projectile_fist, point3d(100, 512, 300), point3d(1, 0, 0)));
  // A full table refuses the shot with NONE, and does not take over a slot in use.
  EXPECT_EQ(NONE, fire(_projectile_fist, point3d(100, 512, 300), point3d(1, 0, 0)));

  projectiles[3].owner_index = 5;
  projectiles[4].target_index = 5;
  remove_projectile(5); // unused slots forget too
  // Written after the slot was emptied: a record not in use can still hold an old monster index,
  // which must not survive into a later use of the slot.
  projectiles[5].owner_index = 5;
  projectiles[6].owner_index = 6;
  projectiles_forget_monster(5);
  EXPECT_EQ(NONE, projectiles[3].owner_index);
  EXPECT_EQ(NONE, projectiles[4].target_index);
  EXPECT_EQ(NONE, projectiles[5].owner_index);
  // Another monster's index stays, so the clearing goes by the value and does not wipe every
  // owner.
  EXPECT_EQ(6, projectiles[6].owner_index);

  remove_all_projectiles();
  for (size_t i = 0; i < limit; ++i)
    EXPECT_FALSE(alive(int16(i)));
  // The objects have to go with their projectiles, or they would stay in the world with no record
  // to move them.
  for (const object_data& object : objects)
    EXPECT_FALSE(SLOT_IS_USED(&object) && GET_OBJECT_OWNER(&object) == _object_is_projectile);
}

TEST_F(ProjectilesDeathTest, AccessorsRefuseTypesAndIndexesOutsideTheirRange)
{
  // In this style GoogleTest starts the test program afresh for each dying statement, and does not
  // just fork the running one.
  testing::FLAGS_gtest_death_test_style = "threadsafe";
  const int16 limit = int16(dynamic_limit_value(_dynamic_limit_projectiles));
  // The number in the text is the count of types, so it must follow when a type is added to the
  // table.
  EXPECT_DEATH(projectile_definition_at(NUMBER_OF_PROJECTILE_TYPES), "projectile type #39 is out of range");
  EXPECT_DEATH(projectile_definition_at(-1), "projectile type #-1 is out of range");
  EXPECT_DEATH(get_projectile_data(-1), "projectile index #-1 is out of range");
  EXPECT_DEATH(get_projectile_data(limit), "projectile index #" + std::to_string(limit) + " is out of range");
  // Index 0 is within range, and its slot is empty after SetUp, so this reaches the second check.
  // The text is a regular expression, hence the escaped brackets.
  EXPECT_DEATH(get_projectile_data(0), "projectile index #0 \\(.+\\) is unused");
}

// ---- The tables ----

TEST(ProjectileTables, EveryDetonationAndContrailNamesACompleteEffectAndEveryAttackACompleteProjectile)
{
  for (int16 type = 0; type < NUMBER_OF_PROJECTILE_TYPES; ++type) {
    SCOPED_TRACE(type);
    const projectile_definition& p = projectile_definitions[type];
    EXPECT_EQ(nullptr, projectile_definition_fault(p));
    // Only the ball, which becomes its item, has no detonation of its own.
    if (type != _projectile_ball) {
      ASSERT_NE(NONE, p.detonation_effect);
    }
    // A contrail may be missing and is then skipped; whatever is named goes through the same
    // checks as a detonation.
    for (int16 effect : {p.detonation_effect, p.contrail_effect}) {
      if (effect == NONE)
        continue;
      const effect_definition* e = effect_definition_at(effect);
      ASSERT_NE(nullptr, e);
      EXPECT_EQ(nullptr, effect_definition_fault(*e));
      EXPECT_FALSE(e->flags & _effect_is_sound_only) << "a detonation shows";
      EXPECT_TRUE(e->flags & (_effect_ends_with_animation | _effect_ends_with_transfer_cycle))
          << "effect " << effect << " would never end";
    }
    if (p.media_projectile_promotion != NONE) {
      // A promotion may not itself be promoted, so a single look at the table gives the type that
      // is really fired.
      EXPECT_EQ(NONE, projectile_definitions[p.media_projectile_promotion].media_projectile_promotion);
    }
    if (p.contrail_effect != NONE) {
      EXPECT_GT(p.ticks_between_contrails, 0);
    }
  }
  EXPECT_EQ(0x01E480u, projectile_definitions[_projectile_ball].flags);
  EXPECT_EQ(0, projectile_definitions[_projectile_ball].speed);

  for (int16 type = 0; type < NUMBER_OF_MONSTER_TYPES; ++type) {
    SCOPED_TRACE(type);
    const monster_definition& m = monster_definitions[type];
    for (const attack_definition* attack : {&m.melee_attack, &m.ranged_attack}) {
      if (attack->type == NONE)
        continue;
      // Checked before the table is indexed with it, and fatally, so that a wrong type stops the
      // test and is not read past the end.
      ASSERT_GE(attack->type, 0);
      ASSERT_LT(attack->type, NUMBER_OF_PROJECTILE_TYPES);
      const projectile_definition& p = projectile_definitions[attack->type];
      EXPECT_EQ(nullptr, projectile_definition_fault(p));
      EXPECT_NE(NONE, p.detonation_effect);
      EXPECT_GT(p.speed, 0) << "an attack that flies";
    }
  }
}

// Stored bytes of one definition, written out by hand from the field table.
TEST(ProjectileTables, StoredFormsFollowTheirFieldTablesByteForByte)
{
  // Nearly every field gets bytes of its own in rising order, so two swapped fields or a reversed
  // byte order show at once. The high byte comes first: 0x0102 is stored as 01 02, and -2 as FF
  // FE.
  projectile_data record = projectile_data();
  record.type = 0x0102;
  record.object_index = 0x0304;
  record.target_index = -1;
  record.elevation = 0x0506;
  record.owner_index = 0x0708;
  record.owner_type = 0x090A;
  record.flags = 0xA000;
  record.ticks_since_last_contrail = 0x0B0C;
  record.contrail_count = 0x0D0E;
  record.distance_travelled = 0x0F10;
  record.gravity = -2;
  record.damage_scale = 0x11121314;
  record.permutation = 0x1516;
  const uint8 expected_record[SIZEOF_projectile_data] = {
      0x01, 0x02, 0x03, 0x04, 0xFF, 0xFF, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0xA0, 0x00, 0x0B, 0x0C,
      0x0D, 0x0E, 0x0F, 0x10, 0xFF, 0xFE, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0, 0, 0, 0};
  uint8 bytes[SIZEOF_projectile_data];
  // Filled with a value that is not expected anywhere, so the four zero bytes at the end of the
  // record must have been written by the packing.
  std::memset(bytes, 0xEE, sizeof(bytes));
  // The return value is the place just after what was written, which lets a caller pack one block
  // after another.
  EXPECT_EQ(bytes + sizeof(bytes), pack_projectile_data(bytes, &record, 1));
  EXPECT_EQ(0, std::memcmp(expected_record, bytes, sizeof(bytes)));
  projectile_data back;
  EXPECT_EQ(bytes + sizeof(bytes), unpack_projectile_data(bytes, &back, 1));
  EXPECT_EQ(record.damage_scale, back.damage_scale);
  EXPECT_EQ(record.permutation, back.permutation);
  EXPECT_EQ(record.gravity, back.gravity);

  // Entry 0 of the shared table is used as the scratch record, and there is no fixture here to
  // restore it.
  const projectile_definition kept = projectile_definitions[0];
  projectile_definition& d = projectile_definitions[0];
  d = projectile_definition{0x0102, 0x0304, 0x0506, 0x0708, 0x090A, 0x0B0C, -1, 0x0D0E,
                            0x0F10, 0x1112, {0x1314, 0x1516, 0x1718, 0x191A, 0x1B1C1D1E},
                            0x1F202122, 0x2324, 0x2526, 0x27282930, 0x3132, 0x3334};
  const uint8 expected_definition[SIZEOF_projectile_definition] = {
      0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0xFF, 0xFF, 0x0D, 0x0E,
      0x0F, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E,
      0x1F, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x30, 0x31, 0x32, 0x33, 0x34};
  uint8 stored[SIZEOF_projectile_definition];
  EXPECT_EQ(stored + sizeof(stored), pack_projectile_definitions(stored, 1));
  // Put back before unpacking, so that the values checked afterwards must come from the bytes and
  // not from what was already in the entry.
  projectile_definitions[0] = kept;
  EXPECT_EQ(0, std::memcmp(expected_definition, stored, sizeof(stored)));
  EXPECT_EQ(stored + sizeof(stored), unpack_projectile_definitions(stored, 1));
  EXPECT_EQ(0x1B1C1D1E, projectile_definitions[0].damage.scale);
  EXPECT_EQ(0x1F202122u, projectile_definitions[0].flags);
  projectile_definitions[0] = kept;
}

TEST(ProjectileTables, DefinitionsFromOutsideAreRefusedForEveryIndexTheyFeed)
{
  const struct {
    const char* what;
    // Captureless lambdas convert to this plain function pointer. Each spoils one field of an
    // otherwise good definition, so the reason given can only be about that field.
    void (*spoil)(projectile_definition&);
    const char* reason;
  } cases[] = {
      {"collection", [](projectile_definition& d) { d.collection = 0x100; }, "its collection is out of range"},
      {"sequence", [](projectile_definition& d) { d.shape = 256; }, "its sequence is out of range"},
      {"detonation", [](projectile_definition& d) { d.detonation_effect = NUMBER_OF_EFFECT_TYPES; },
       "an effect type is out of range"},
      {"contrail", [](projectile_definition& d) { d.contrail_effect = -2; }, "an effect type is out of range"},
      {"liquid kind", [](projectile_definition& d) { d.media_detonation_effect = 4; },
       "its liquid detonation kind is out of range"},
      {"promotion", [](projectile_definition& d) { d.media_projectile_promotion = NUMBER_OF_PROJECTILE_TYPES; },
       "its promotion is out of range"},
      {"damage type", [](projectile_definition& d) { d.damage.type = NUMBER_OF_DAMAGE_TYPES; },
       "its damage type is out of range"},
      {"sound", [](projectile_definition& d) { d.rebound_sound = -5; }, "a sound index is out of range"},
  };
  std::vector<uint8> table(NUMBER_OF_PROJECTILE_TYPES * SIZEOF_projectile_definition);
  pack_projectile_definitions(table.data(), NUMBER_OF_PROJECTILE_TYPES);
  // The unspoiled table must pass first; otherwise the refusals below would prove nothing about
  // the spoiled fields.
  EXPECT_TRUE(projectile_definitions_are_valid(table.data(), NUMBER_OF_PROJECTILE_TYPES));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    projectile_definition d = projectile_definitions[12];
    c.spoil(d);
    std::vector<uint8> spoiled = table;
    // Rewrites the bytes of row 12 alone, in a copy of the packed table. The definitions in use
    // are never changed.
    pack_records(projectile_definition_layout, spoiled.data() + 12 * SIZEOF_projectile_definition, &d, 1);
    EXPECT_TRUE(
        judged_with_one_changed(projectile_definitions_are_valid, spoiled, NUMBER_OF_PROJECTILE_TYPES, 12, c.reason));
  }
  int16 bad = 0;
  // The count is wrong here, not a row: the buffer has no bytes for the extra type, and bad going
  // from 0 to NONE says that no single row is to blame.
  EXPECT_FALSE(projectile_definitions_are_valid(table.data(), NUMBER_OF_PROJECTILE_TYPES + 1, &bad));
  EXPECT_EQ(NONE, bad);
}

TEST(ProjectileTables, RestoredRecordsMustNameTheirObjectsMonstersAndItemsInRange)
{
  // Three objects, of which just number 1 is in use. Its permutation 0 names the projectile record
  // at index 0, as record 0 names object 1, so the links agree in both directions.
  object_data stored_objects[3] = {};
  stored_objects[1].flags = SLOT_IS_USED_BIT | _object_is_projectile;
  stored_objects[1].permutation = 0;
  projectile_data good = projectile_data();
  good.flags = SLOT_IS_USED_BIT;
  good.type = _projectile_rocket;
  good.object_index = 1;
  good.owner_index = 4;
  good.target_index = NONE;
  good.owner_type = _monster_green_vesk;
  // The last two numbers are the limits: three objects and five monsters. Owner 4 is therefore the
  // last one allowed, and owner 5 below is the first refused.
  EXPECT_EQ(nullptr, restored_projectiles_fault(&good, 1, stored_objects, 3, 5));

  const struct {
    const char* what;
    void (*spoil)(projectile_data&);
  } cases[] = {
      {"type", [](projectile_data& p) { p.type = NUMBER_OF_PROJECTILE_TYPES; }},
      {"object", [](projectile_data& p) { p.object_index = 2; }},
      {"object out of range", [](projectile_data& p) { p.object_index = 3; }},
      {"owner", [](projectile_data& p) { p.owner_index = 5; }},
      {"target", [](projectile_data& p) { p.target_index = -3; }},
      {"owner type", [](projectile_data& p) { p.owner_type = NUMBER_OF_MONSTER_TYPES; }},
      {"item", [](projectile_data& p) { p.permutation = NUMBER_OF_DEFINED_ITEMS; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    projectile_data bad = good;
    c.spoil(bad);
    // Starts at a value that no record has, so the 0 found afterwards was written by the check.
    size_t index = 9;
    EXPECT_NE(nullptr, restored_projectiles_fault(&bad, 1, stored_objects, 3, 5, &index));
    EXPECT_EQ(0u, index);
  }
  // A projectile object that no record names.
  projectile_data unused = good;
  // With the record free, object 1 still claims to belong to record 0. The check must therefore
  // also go from the objects to the records.
  unused.flags = 0;
  EXPECT_NE(nullptr, restored_projectiles_fault(&unused, 1, stored_objects, 3, 5));
}

} // namespace
