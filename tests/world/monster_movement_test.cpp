// Monsters choosing, locking and losing targets, hearing alerts and walking:
// attitudes, sight, the target search, alerts through the map, the lock's
// state machine, deaths, path costs, the walk with its blockers and
// knock-backs, fleeing, and the services the players' physics and the
// platforms call.
#include <gtest/gtest.h>

#include <limits>
#include <random>

#include "dynamic_limits.h"
#include "flood_map.h"
#include "map_geometry.h"
#include "media.h"
#include "monster_fixtures.h"
#include "monsters.h"
#include "object_positions.h"
#include "objects.h"
#include "pathfinding.h"
#include "player.h"
#include "projectiles.h"
#include "scenery.h"
#include "world_fixtures.h"

namespace {

const shape_ref SHAPE = 0x0101;
const int16 BODY = 0; // the player's body
// The two kinds of monster the tests use: invaders hunt players and crew;
// the crew are the players' friends.
const int16 INVADER = _monster_minor_fighter;
const int16 CREW = _monster_green_vesk;

class MonsterMovement : public testing::Test {
protected:
  void SetUp() override
  {
    monsters.zero_all();
    initialize_players();
    set_definition(INVADER, monster_class_bit(_class_fighter), monster_class_bit(_class_fighter),
                   monster_class_bit(_class_player) | monster_class_bit(_class_vesk));
    set_definition(CREW, monster_class_bit(_class_vesk), monster_class_bit(_class_player) | monster_class_bit(_class_vesk),
                   monster_class_bit(_class_fighter));
    set_definition(_monster_marine, monster_class_bit(_class_player), monster_class_bit(_class_vesk),
                   monster_class_bit(_class_fighter));
  }
  void TearDown() override
  {
    monsters.zero_all();
    initialize_players();
    if (dynamic_world) {
      dynamic_world->civilians_killed_by_players = 0;
      dynamic_world->tick_count = 0;
      dynamic_world->game_information.difficulty_level = 2;
    }
    if (static_world)
      static_world->environment_flags = 0;
  }

  // A plain walker of the class: full arcs, long sight, radius 100, height
  // 400, speed 40, ledges of 256 either way.
  static void set_definition(int16 type, uint32 monster_class, uint32 friends, uint32 enemies)
  {
    monster_definition& d = *monster_definition_at(type);
    d.flags = 0;
    d.monster_class = monster_class;
    d.friends = friends;
    d.enemies = enemies;
    d.activation_sound = d.friendly_activation_sound = d.kill_sound = NONE;
    d.radius = 100;
    d.height = 400;
    d.minimum_ledge_delta = -256;
    d.maximum_ledge_delta = 256;
    d.half_visual_arc = FULL_CIRCLE;
    d.half_vertical_visual_arc = HALF_CIRCLE;
    d.visual_range = 30000;
    d.dark_visual_range = 30000;
    d.intelligence = 3;
    d.speed = 40;
    d.door_retry_mask = 0;
    d.attack_frequency = 10;
  }

  // The rooms, installed, with every open line transparent.
  void install()
  {
    builder.install();
    static_world->environment_flags = 0;
    dynamic_world->tick_count = 1000;
    dynamic_world->game_information.difficulty_level = 2;
    for (int16 i = 0; i < dynamic_world->line_count; ++i) {
      line_data* line = line_data_at(i);
      if (line->clockwise_polygon_owner != NONE && line->counterclockwise_polygon_owner != NONE &&
          !(line->flags & SOLID_LINE_BIT))
        line->flags |= TRANSPARENT_LINE_BIT;
    }
    reserve_monster_movement_lists();
  }
  // Rooms of 1024 along +x.
  void rooms(int count)
  {
    builder.add_corridor(count, 0, 0, 1024, 1024);
    install();
  }
  // The line between two rooms loses its transparency: a wall to the eye.
  void opaque(int16 a, int16 b)
  {
    line_data_at(find_shared_line(a, b))->flags &= uint16(~TRANSPARENT_LINE_BIT);
  }

  // A monster of the type in the slot at the place, dormant and never
  // activated unless active.
  static int16 add_monster(int16 index, int16 type, world_coord3d at, bool active = true, angle facing = 0)
  {
    monster_data& m = monsters[size_t(index)];
    m = monster_data();
    m.type = type;
    m.flags = uint16(SLOT_IS_USED_BIT | (active ? MONSTER_IS_ACTIVE_BIT : _monster_never_activated));
    m.path = NONE;
    m.target_index = NONE;
    m.goal_polygon_index = NONE;
    m.mode = _monster_unlocked;
    m.action = _monster_is_stationary;
    m.desired_height = at.z;
    const int16 polygon = locate_point_polygon(point2d(at.x, at.y));
    EXPECT_NE(NONE, polygon);
    const int16 object_index = new_object_in_polygon(at, polygon, SHAPE, facing);
    EXPECT_NE(NONE, object_index);
    object_data* object = get_object_data(object_index);
    SET_OBJECT_OWNER(object, _object_is_monster);
    object->flags |= 0x0010;
    object->permutation = index;
    m.object_index = object_index;
    return index;
  }
  // Player 0's body at the place.
  static int16 add_body(world_coord3d at, angle facing = 0)
  {
    add_monster(BODY, _monster_marine, at, false, facing);
    monsters[BODY].flags = SLOT_IS_USED_BIT;
    dynamic_world->player_count = 1;
    players[0].monster_index = BODY;
    players[0].object_index = monsters[BODY].object_index;
    return BODY;
  }
  static void lock(int16 index, int16 target)
  {
    monsters[size_t(index)].mode = _monster_locked;
    monsters[size_t(index)].target_index = target;
  }
  static monster_data& M(int16 index) { return monsters[size_t(index)]; }
  static object_data* O(int16 index) { return get_object_data(M(index).object_index); }
  static bool active(int16 index) { return MONSTER_IS_ACTIVE(&M(index)); }
  static void move_to(int16 index, world_coord3d at)
  {
    object_data* object = O(index);
    const int16 old = object->polygon;
    translate_object(M(index).object_index, at, NONE);
    if (object->polygon != old)
      monster_target_moved(index, old);
  }

  world_map_builder builder;
  MonsterDefinitionsKept kept;
};

// ---- Attitudes ----

TEST_F(MonsterMovement, AttitudesFollowClassesBerserkLocksAndTheCrewsPatience)
{
  rooms(1);
  add_body(point3d(100, 100, 0));
  const int16 invader = add_monster(1, INVADER, point3d(500, 500, 0));
  const int16 other_invader = add_monster(2, INVADER, point3d(700, 500, 0));
  const int16 crew = add_monster(3, CREW, point3d(500, 800, 0));

  EXPECT_EQ(_monster_is_hostile, monster_relation(invader, BODY));
  EXPECT_EQ(_monster_is_hostile, monster_relation(invader, crew)) << "hostile classes fight";
  EXPECT_EQ(_monster_is_hostile, monster_relation(crew, invader));
  EXPECT_EQ(_monster_is_friend, monster_relation(invader, other_invader));
  EXPECT_EQ(_monster_is_friend, monster_relation(crew, BODY)) << "friends do not attack the player";

  // A monster of no class's concern is neutral until it is the target or
  // the viewer goes berserk.
  monster_definition_at(CREW)->friends = monster_class_bit(_class_vesk);
  EXPECT_EQ(_monster_is_neutral, monster_relation(crew, BODY));
  lock(crew, BODY);
  EXPECT_EQ(_monster_is_hostile, monster_relation(crew, BODY));
  M(crew).flags &= uint16(~MONSTER_IS_ACTIVE_BIT);
  EXPECT_EQ(_monster_is_neutral, monster_relation(crew, BODY)) << "a dormant monster's target does not count";
  M(crew).flags |= MONSTER_IS_ACTIVE_BIT;
  monster_change_mode(crew, _monster_unlocked, NONE);
  M(crew).flags |= _monster_is_berserk;
  EXPECT_EQ(_monster_is_hostile, monster_relation(crew, BODY));
  M(crew).flags &= uint16(~_monster_is_berserk);

  // Three crew deaths caused by players turn the crew on every player, until
  // the count decays below 3.
  monster_definition_at(CREW)->friends = monster_class_bit(_class_player) | monster_class_bit(_class_vesk);
  for (int16 killed : {int16(0), int16(2), int16(3), int16(7), int16(2)}) {
    SCOPED_TRACE(killed);
    dynamic_world->civilians_killed_by_players = killed;
    EXPECT_EQ(killed >= 3 ? _monster_is_hostile : _monster_is_friend, monster_relation(crew, BODY));
  }
}

// ---- Sight ----

TEST_F(MonsterMovement, SightKeepsToTheArcsTheRangesAndTransparentLines)
{
  // Room 0 sees into room 1 through a transparent line; room 2 lies behind
  // an opaque one.
  rooms(3);
  opaque(1, 2);
  add_body(point3d(1500, 500, 0));
  const int16 viewer = add_monster(1, INVADER, point3d(500, 500, 0));
  monster_definition& d = *monster_definition_at(INVADER);
  ASSERT_EQ(500, angle_of_vector(1000, 352 - 500));

  struct sight_case {
    const char* name;
    angle facing;
    angle half_arc, half_vertical_arc;
    world_distance range, dark_range;
    int16 transfer_mode;
    world_coord3d target;
    bool full_circle;
    bool seen;
  } cases[] = {
      {"straight ahead", 0, 32, 32, 2000, 2000, NONE, point3d(1500, 500, 0), false, true},
      {"behind, arc-limited", 256, 32, 32, 2000, 2000, NONE, point3d(1500, 500, 0), false, false},
      {"behind, full circle", 256, 32, 32, 2000, 2000, NONE, point3d(1500, 500, 0), true, true},
      // The plain difference of facing 10 and yaw 500 is 490.
      {"yaw 500 from facing 10, arc 489", 10, 489, 128, 2000, 2000, NONE, point3d(1500, 352, 0), false, false},
      {"yaw 500 from facing 10, arc 490", 10, 490, 128, 2000, 2000, NONE, point3d(1500, 352, 0), false, true},
      {"too high for the vertical arc", 0, 32, 32, 2000, 2000, NONE, point3d(1500, 500, 800), false, false},
      {"high, full circle", 0, 32, 32, 2000, 2000, NONE, point3d(1500, 500, 800), true, true},
      {"out of range", 0, 32, 32, 999, 2000, NONE, point3d(1500, 500, 0), false, false},
      {"at the range", 0, 32, 32, 1000, 2000, NONE, point3d(1500, 500, 0), false, true},
      {"invisible beyond the dark range", 0, 32, 32, 2000, 999, 2, point3d(1500, 500, 0), false, false},
      {"subtly invisible beyond it", 0, 32, 32, 2000, 999, 3, point3d(1500, 500, 0), false, false},
      {"visible beyond the dark range", 0, 32, 32, 2000, 999, 0, point3d(1500, 500, 0), false, true},
      {"behind an opaque line", 0, 32, 32, 30000, 30000, NONE, point3d(2500, 500, 0), false, false},
      {"behind it, full circle", 0, 32, 32, 30000, 30000, NONE, point3d(2500, 500, 0), true, false},
  };
  for (const sight_case& c : cases) {
    SCOPED_TRACE(c.name);
    O(viewer)->facing = c.facing;
    d.half_visual_arc = c.half_arc;
    d.half_vertical_visual_arc = c.half_vertical_arc;
    d.visual_range = c.range;
    d.dark_visual_range = c.dark_range;
    O(BODY)->transfer_mode = c.transfer_mode;
    world_coord3d at = c.target;
    translate_object(M(BODY).object_index, at, NONE);
    EXPECT_EQ(c.seen, monster_can_see(viewer, BODY, c.full_circle));
  }

  // The same line made solid but left transparent still shows the body.
  d.visual_range = 30000;
  world_coord3d at = point3d(1500, 500, 0);
  translate_object(M(BODY).object_index, at, NONE);
  line_data_at(find_shared_line(0, 1))->flags |= SOLID_LINE_BIT;
  EXPECT_TRUE(monster_can_see(viewer, BODY, true));
  line_data_at(find_shared_line(0, 1))->flags &= uint16(~TRANSPARENT_LINE_BIT);
  EXPECT_FALSE(monster_can_see(viewer, BODY, true));
}

// ---- The target search and waking ----

TEST_F(MonsterMovement, ADormantMonsterWakesOnlyForAPlayerItSees)
{
  rooms(2);
  opaque(0, 1);
  add_body(point3d(1500, 500, 0));
  const int16 behind_wall = add_monster(1, INVADER, point3d(500, 500, 0), false);
  const int16 in_sight = add_monster(2, INVADER, point3d(1800, 800, 0), false);
  const int16 friend_in_sight = add_monster(3, CREW, point3d(1800, 200, 0), false);

  // What the update's target-search rota does with a dormant monster.
  for (int16 index : {behind_wall, in_sight, friend_in_sight})
    monster_retarget(index, find_monster_target(index, false));

  EXPECT_FALSE(active(behind_wall)) << "it cannot see the player through the wall";
  EXPECT_TRUE(active(in_sight));
  EXPECT_EQ(_monster_locked, M(in_sight).mode);
  EXPECT_EQ(BODY, M(in_sight).target_index);
  EXPECT_FALSE(active(friend_in_sight)) << "a friend sees the player and stays asleep";
}

TEST_F(MonsterMovement, AnActiveSearchTakesTheFirstHostileTheFloodReaches)
{
  rooms(3);
  const int16 hunter = add_monster(1, INVADER, point3d(500, 500, 0));
  const int16 near_friend = add_monster(2, INVADER, point3d(1200, 500, 0));
  const int16 dormant_crew = add_monster(3, CREW, point3d(1500, 500, 0), false);
  const int16 far_crew = add_monster(4, CREW, point3d(2500, 500, 0));
  const int16 hidden_crew = add_monster(5, CREW, point3d(1600, 800, 0));
  O(hidden_crew)->flags |= _object_is_invisible;

  EXPECT_EQ(far_crew, find_monster_target(hunter, true)) << "friends, dormant and hidden ones are passed over";
  // A level whose players are stripped counts the dormant too.
  static_world->environment_flags = _environment_stripped;
  EXPECT_EQ(dormant_crew, find_monster_target(hunter, true));
  static_world->environment_flags = 0;
  // A dying one is no target.
  M(far_crew).action = _monster_is_dying_hard;
  EXPECT_EQ(NONE, find_monster_target(hunter, true));
  M(far_crew).action = _monster_is_stationary;
  // Sight limits the search unless the type sees without looking.
  O(hunter)->facing = HALF_CIRCLE;
  monster_definition_at(INVADER)->half_visual_arc = 32;
  EXPECT_EQ(NONE, find_monster_target(hunter, false));
  monster_definition_at(INVADER)->flags |= _monster_sees_without_looking;
  EXPECT_EQ(far_crew, find_monster_target(hunter, false));
  EXPECT_EQ(_monster_is_friend, monster_relation(hunter, near_friend));
}

// ---- Alerts ----

TEST_F(MonsterMovement, AShotWakesTheMonstersThatHearIt)
{
  // The shot is fired in room 0; the monsters stand in room 1 behind an
  // opaque line, so none of them sees the shooter.
  rooms(2);
  opaque(0, 1);
  add_body(point3d(500, 500, 0));
  const int16 hostile = add_monster(1, INVADER, point3d(1500, 500, 0), false);
  const int16 deaf = add_monster(2, INVADER, point3d(1500, 800, 0), false);
  M(deaf).flags |= _monster_is_deaf;
  const int16 crew = add_monster(3, CREW, point3d(1500, 200, 0), false);

  alert_nearby_monsters(BODY, BODY, _alert_crosses_zone_border | _alert_reaches_hidden); // a weapon's shot

  EXPECT_TRUE(active(hostile));
  EXPECT_EQ(_monster_locked, M(hostile).mode) << "one that hears a shot wakes and hunts";
  EXPECT_EQ(BODY, M(hostile).target_index);
  EXPECT_FALSE(active(deaf));
  EXPECT_TRUE(active(crew)) << "a friend wakes";
  EXPECT_EQ(_monster_unlocked, M(crew).mode) << "but does not attack the player";
  EXPECT_EQ(1000, M(BODY).last_alert_tick);

  // Within 30 ticks the same caller alerts nobody; with 0x40 it does.
  M(deaf).flags &= uint16(~_monster_is_deaf);
  dynamic_world->tick_count = 1030;
  alert_nearby_monsters(BODY, BODY, _alert_crosses_zone_border);
  EXPECT_FALSE(active(deaf));
  alert_nearby_monsters(BODY, BODY, _alert_crosses_zone_border | _alert_ignores_delay);
  EXPECT_TRUE(active(deaf));
}

TEST_F(MonsterMovement, AnAlertCrossesOneZoneBorderAndWakesOnlyVeteransThere)
{
  // Rooms 1 and 3 are zone borders; the caller stands in room 0.
  builder.add_corridor(5, 0, 0, 1024, 1024);
  install();
  polygon_data_at(1)->type = _polygon_is_zone_border;
  polygon_data_at(3)->type = _polygon_is_zone_border;
  add_body(point3d(500, 500, 0));
  const int16 caller = add_monster(1, CREW, point3d(300, 300, 0));
  const int16 veteran = add_monster(2, INVADER, point3d(2500, 500, 0), false);
  M(veteran).flags &= uint16(~_monster_never_activated);
  const int16 recruit = add_monster(3, INVADER, point3d(2500, 800, 0), false);
  const int16 beyond_second = add_monster(4, INVADER, point3d(4500, 500, 0), false);
  M(beyond_second).flags &= uint16(~_monster_never_activated);
  const int16 on_border = add_monster(5, INVADER, point3d(1500, 500, 0), false);
  M(on_border).flags &= uint16(~_monster_never_activated);
  const int16 recruit_on_border = add_monster(6, INVADER, point3d(1500, 800, 0), false);

  alert_nearby_monsters(BODY, caller, _alert_crosses_zone_border);
  EXPECT_TRUE(active(on_border));
  EXPECT_FALSE(active(recruit_on_border)) << "the border polygon itself lies beyond";
  EXPECT_TRUE(active(veteran));
  EXPECT_EQ(BODY, M(veteran).target_index);
  EXPECT_FALSE(active(recruit)) << "never activated, beyond the border";
  EXPECT_FALSE(active(beyond_second)) << "a second border stops the alert";

  // Without 0x01 even the first border stops it.
  for (int16 index : {veteran, on_border}) {
    M(index).flags = SLOT_IS_USED_BIT;
    monster_change_mode(index, _monster_unlocked, NONE);
  }
  M(caller).last_alert_tick = 0;
  alert_nearby_monsters(BODY, caller, 0);
  EXPECT_FALSE(active(on_border));
  EXPECT_FALSE(active(veteran));
}

TEST_F(MonsterMovement, AlertedMonstersOfTheFirstActivationModeSearchForThemselves)
{
  rooms(2);
  add_body(point3d(500, 500, 0));
  const int16 caller = add_monster(1, CREW, point3d(300, 300, 0));
  const int16 searcher = add_monster(2, INVADER, point3d(1500, 500, 0), false);
  M(searcher).activation_mode = 1;
  const int16 waiter = add_monster(3, INVADER, point3d(1500, 800, 0), false);
  M(waiter).activation_mode = 2;

  // A monster of activation mode 1 is only woken by the flood, and aims
  // with a search of its own once the flood is done: the crew caller or the
  // body, both in room 0.
  alert_nearby_monsters(BODY, caller, _alert_only_activates);
  EXPECT_TRUE(active(searcher));
  EXPECT_EQ(_monster_locked, M(searcher).mode);
  EXPECT_NE(NONE, M(searcher).target_index);
  EXPECT_TRUE(active(waiter)) << "with 0x20, activation mode 2 is woken but not aimed";
  EXPECT_EQ(_monster_unlocked, M(waiter).mode);
}

// ---- Locking, losing and deaths ----

TEST_F(MonsterMovement, ATargetMovingOutOfSightWeakensTheLockStepByStep)
{
  rooms(2);
  opaque(0, 1);
  add_body(point3d(500, 500, 0));
  const int16 hunter = add_monster(1, INVADER, point3d(300, 300, 0));
  monster_definition_at(INVADER)->intelligence = 2;
  lock(hunter, BODY);

  struct step {
    world_coord3d to;
    int16 mode;
    int16 unseen;
  } steps[] = {
      {point3d(1500, 500, 0), _monster_losing_lock, 0}, // out of sight
      {point3d(500, 500, 0), _monster_locked, 0},       // seen again: locked again
      {point3d(1500, 500, 0), _monster_losing_lock, 0},
      {point3d(500, 500, 0), _monster_locked, 0},
      {point3d(1500, 500, 0), _monster_losing_lock, 0},
  };
  for (const step& s : steps) {
    move_to(BODY, s.to);
    EXPECT_EQ(s.mode, M(hunter).mode);
    EXPECT_EQ(s.unseen, M(hunter).unseen_target_moves);
  }
  M(hunter).flags &= uint16(~_monster_needs_path);
  move_to(BODY, point3d(1500, 800, 0)); // the same polygon: nobody is told
  EXPECT_EQ(_monster_losing_lock, M(hunter).mode);
  EXPECT_EQ(0, M(hunter).unseen_target_moves);
  EXPECT_EQ(0, M(hunter).flags & _monster_needs_path) << "losing lock keeps the path";
}

TEST_F(MonsterMovement, UnseenMovesPastTheIntelligenceLoseTheTarget)
{
  rooms(3);
  opaque(0, 1);
  add_body(point3d(1500, 500, 0));
  const int16 hunter = add_monster(1, INVADER, point3d(300, 300, 0));
  monster_definition_at(INVADER)->intelligence = 2;
  M(hunter).mode = _monster_losing_lock;
  M(hunter).target_index = BODY;
  M(hunter).unseen_target_moves = 0;
  move_to(BODY, point3d(2500, 500, 0));
  EXPECT_EQ(_monster_losing_lock, M(hunter).mode);
  EXPECT_EQ(1, M(hunter).unseen_target_moves);
  move_to(BODY, point3d(1500, 500, 0));
  EXPECT_EQ(_monster_lost_lock, M(hunter).mode);
  EXPECT_EQ(2, M(hunter).unseen_target_moves);
  EXPECT_NE(0, M(hunter).flags & _monster_needs_path);
  move_to(BODY, point3d(2500, 500, 0));
  EXPECT_EQ(2, M(hunter).unseen_target_moves) << "a lost lock hears nothing more";
}

TEST_F(MonsterMovement, ADeathSendsItsHuntersToTheNextTargetOrToRest)
{
  rooms(2);
  add_body(point3d(500, 500, 0));
  const int16 victim = add_monster(1, CREW, point3d(1500, 500, 0));
  const int16 hunter = add_monster(2, INVADER, point3d(1700, 500, 0));
  const int16 waiting = add_monster(3, INVADER, point3d(1700, 800, 0));
  lock(hunter, victim);
  lock(waiting, victim);
  M(waiting).action = _monster_is_waiting_to_attack_again;
  lock(victim, hunter);
  // Their search after the death goes round the full circle: both find
  // the body.
  M(victim).action = _monster_is_dying_hard;
  // A shot of the victim's and one aimed at the body, in flight.
  projectiles.zero_all();
  projectiles[0].flags = SLOT_IS_USED_BIT;
  projectiles[0].owner_index = victim;
  projectiles[0].target_index = hunter;
  projectiles[1].flags = SLOT_IS_USED_BIT;
  projectiles[1].owner_index = hunter;
  projectiles[1].target_index = BODY;
  monster_died(victim);
  EXPECT_EQ(_monster_unlocked, M(victim).mode);
  EXPECT_EQ(NONE, M(victim).target_index);
  EXPECT_EQ(0, M(victim).flags & _monster_needs_path);
  EXPECT_EQ(NONE, projectiles[0].owner_index) << "the shots forget the dead";
  EXPECT_EQ(hunter, projectiles[0].target_index);
  for (int16 index : {hunter, waiting}) {
    EXPECT_EQ(_monster_locked, M(index).mode);
    EXPECT_EQ(BODY, M(index).target_index) << "the next hostile";
  }

  // With nobody left, a hunter rests and a waiting one moves on.
  M(waiting).action = _monster_is_waiting_to_attack_again;
  M(BODY).action = _monster_is_dying_hard;
  monster_died(BODY);
  EXPECT_EQ(BODY, projectiles[1].target_index) << "not for a player's body";
  EXPECT_EQ(hunter, projectiles[1].owner_index);
  projectiles.zero_all();
  EXPECT_EQ(_monster_unlocked, M(hunter).mode);
  EXPECT_EQ(NONE, M(hunter).target_index);
  EXPECT_EQ(_monster_is_moving, M(waiting).action);
  EXPECT_EQ(_monster_unlocked, M(waiting).mode);
}

TEST_F(MonsterMovement, ReactionsToHurtAndAlertDependOnClassAndFleeing)
{
  rooms(1);
  add_body(point3d(100, 100, 0));
  const int16 crew = add_monster(1, CREW, point3d(500, 500, 0));
  const int16 invader = add_monster(2, INVADER, point3d(800, 500, 0));
  const int16 neutral = add_monster(3, _monster_minor_tick, point3d(800, 800, 0));
  set_definition(_monster_minor_tick, monster_class_bit(_class_tick), 0, 0);

  EXPECT_FALSE(monster_react_to(crew, BODY, 0)) << "a friend alerted to the player";
  EXPECT_FALSE(monster_react_to(crew, BODY, 10)) << "or hurt by it";
  EXPECT_FALSE(monster_react_to(neutral, BODY, 0));
  EXPECT_TRUE(monster_react_to(neutral, BODY, 10)) << "a neutral one fights back";
  EXPECT_EQ(BODY, M(neutral).target_index);
  EXPECT_NE(0, M(neutral).flags & _monster_target_hurt_it);
  EXPECT_TRUE(monster_react_to(crew, invader, 0));
  EXPECT_EQ(invader, M(crew).target_index);
  EXPECT_EQ(0, M(crew).flags & _monster_target_hurt_it);
  EXPECT_FALSE(monster_react_to(BODY, invader, 10)) << "a player's body reacts through the player";

  // A monster that runs from its target never turns on an attacker.
  monster_definition_at(INVADER)->flags |= _monster_runs_from_target;
  EXPECT_FALSE(monster_react_to(invader, crew, 10));
  EXPECT_EQ(_monster_unlocked, M(invader).mode);
  // A bump is an alert.
  monster_definition_at(INVADER)->flags = 0;
  monster_bumped(BODY, invader);
  EXPECT_EQ(BODY, M(invader).target_index);
}

// ---- Path costs ----

TEST_F(MonsterMovement, PathCostsRefuseWhatTheMonsterCannotCross)
{
  rooms(2);
  const int16 line = find_shared_line(0, 1);
  monster_definition* d = monster_definition_at(INVADER);
  monster_pathfinding_data with_goal = {d, true}, without_goal = {d, false};
  const int32 area = polygon_data_at(0)->area;
  ASSERT_EQ(1024 * 1024, area);

  struct cost_case {
    const char* name;
    void (*change)();
    bool has_goal;
    int32 cost;
  } cases[] = {
      {"plain", [] {}, false, 1024 * 1024},
      {"a step up of 100", [] { polygon_data_at(1)->floor_height = 100; }, false, 1024 * 1024 + 100 * 100},
      {"a step beyond the largest", [] { polygon_data_at(1)->floor_height = 257; }, false, -1},
      {"a drop beyond the largest", [] { polygon_data_at(1)->floor_height = -257; }, false, -1},
      {"a solid line", [] { line_data_at(find_shared_line(0, 1))->flags |= SOLID_LINE_BIT; }, false, -1},
      {"a solid line of variable elevation",
       [] { line_data_at(find_shared_line(0, 1))->flags |= SOLID_LINE_BIT | VARIABLE_ELEVATION_LINE_BIT; }, false,
       1024 * 1024},
      {"a low opening", [] { line_data_at(find_shared_line(0, 1))->lowest_adjacent_ceiling = 399; }, false, -1},
      {"a narrow line", [] { line_data_at(find_shared_line(0, 1))->length = 199; }, false, -1},
      {"a small source", [] { polygon_data_at(0)->area = 1023; }, false, -1},
      {"monster impassable", [] { polygon_data_at(1)->type = _polygon_is_monster_impassable; }, false, -1},
      {"a teleporter", [] { polygon_data_at(1)->type = _polygon_is_teleporter; }, true, -1},
      {"a zone border, random path", [] { polygon_data_at(1)->type = _polygon_is_zone_border; }, false, -1},
      {"a zone border, to a goal", [] { polygon_data_at(1)->type = _polygon_is_zone_border; }, true, 1024 * 1024},
  };
  for (const cost_case& c : cases) {
    SCOPED_TRACE(c.name);
    install();
    c.change();
    EXPECT_EQ(c.cost, monster_path_cost(0, line, 1, c.has_goal ? &with_goal : &without_goal));
  }

  // Each monster standing in the destination costs 0x200000; a liquid above
  // its floor twice its area.
  install();
  add_monster(1, INVADER, point3d(1500, 500, 0));
  add_monster(2, INVADER, point3d(1500, 800, 0));
  EXPECT_EQ(area + 2 * 0x200000, monster_path_cost(0, line, 1, &without_goal));
  medias.assign_zeroed(1);
  MARK_SLOT_AS_USED(&medias[0]);
  medias[0].height = 10;
  polygon_data_at(1)->media_index = 0;
  EXPECT_EQ(area + 2 * 0x200000 + 2 * area, monster_path_cost(0, line, 1, &without_goal));
  medias.release();
}

TEST_F(MonsterMovement, CostsThatWouldPassThirtyTwoBitsSaturateAndStayPassable)
{
  rooms(2);
  const int16 line = find_shared_line(0, 1);
  monster_definition* d = monster_definition_at(INVADER);
  d->minimum_ledge_delta = INT16_MIN;
  d->maximum_ledge_delta = INT16_MAX;
  monster_pathfinding_data data = {d, false};

  // A huge room, a great climb, and a crowd.
  polygon_data_at(0)->area = 0x7FFF0000;
  polygon_data_at(1)->floor_height = 30000;
  polygon_data_at(1)->ceiling_height = 32000;
  line_data_at(line)->highest_adjacent_floor = 30000;
  line_data_at(line)->lowest_adjacent_ceiling = 32000;
  EXPECT_EQ(std::numeric_limits<int32>::max(), monster_path_cost(0, line, 1, &data));
  polygon_data_at(1)->floor_height = 0;
  polygon_data_at(0)->area = 0x7FF00000;
  add_monster(1, INVADER, point3d(1500, 500, 0));
  const int32 crowded = monster_path_cost(0, line, 1, &data);
  EXPECT_GT(crowded, 0) << "a crowd never turns the cost negative";
  EXPECT_EQ(std::numeric_limits<int32>::max(), crowded);

  // Along a flood the sums stop short of the no-limit value, so the far
  // polygon is still expanded and a path reaches it.
  builder = world_map_builder();
  rooms(3);
  polygon_data_at(0)->area = 0x7FFF0000;
  polygon_data_at(1)->area = 0x7FFF0000;
  data.definition = d;
  data.has_destination_polygon = true;
  const int16 path = build_path(point2d(500, 500), 0, point2d(2500, 500), 2, 0, monster_path_cost, &data);
  ASSERT_NE(NONE, path);
  int16 count = 0;
  ASSERT_NE(nullptr, path_points(path, count));
  EXPECT_EQ(3, count) << "two crossings and the destination";
  free_path(path);

  // A flood with a limit does not reach a polygon whose cost from the start
  // passes it, however far past 32 bits that cost is.
  auto huge = [](int16, int16, int16, void*) -> int32 { return 0x7FFF0000; };
  std::vector<int16> reached;
  for (int16 p = flood_step(0, 0x7FFFFF00, huge, _breadth_first, nullptr); p != NONE;
       p = flood_step(NONE, 0x7FFFFF00, huge, _breadth_first, nullptr))
    reached.push_back(p);
  EXPECT_EQ((std::vector<int16>{0, 1}), reached);
}

// ---- Following paths and walking ----

TEST_F(MonsterMovement, AWalkerFollowsItsPathAndAsksForANewOneAtTheEnd)
{
  rooms(2);
  const int16 walker = add_monster(1, INVADER, point3d(500, 500, 0));
  monster_pathfinding_data data = {monster_definition_at(INVADER), true};
  M(walker).path = build_path(point2d(500, 500), 0, point2d(1500, 700), 1, 300, monster_path_cost, &data);
  ASSERT_NE(NONE, M(walker).path);
  monster_follow_path(walker);
  EXPECT_LT(NORMALIZE_ANGLE(O(walker)->facing + 64), 128) << "heading for the line along +x";
  const world_distance first_leg = M(walker).waypoint_distance;
  EXPECT_GT(first_leg, 400);

  int ticks = 0;
  while (M(walker).path != NONE && ticks < 200) {
    monster_walk(walker);
    ++ticks;
  }
  ASSERT_LT(ticks, 200);
  EXPECT_EQ(_monster_is_moving, M(walker).action);
  EXPECT_EQ(1, O(walker)->polygon);
  EXPECT_NE(0, M(walker).flags & _monster_needs_path) << "the end of the path asks for another";
  EXPECT_LT(point_distance_2d(point2d(O(walker)->location.x, O(walker)->location.y), point2d(1500, 700)), 100);

  // A locked monster without a path heads straight for a target in its own
  // polygon; an unlocked one only asks for a path.
  add_body(point3d(1900, 900, 0));
  lock(walker, BODY);
  monster_follow_path(walker);
  EXPECT_EQ(angle_of_vector(1900 - O(walker)->location.x, 900 - O(walker)->location.y), O(walker)->facing);
  monster_change_mode(walker, _monster_unlocked, NONE);
  M(walker).action = _monster_is_moving;
  monster_follow_path(walker);
  EXPECT_EQ(_monster_is_stationary, M(walker).action);
}

TEST_F(MonsterMovement, AFleeingMonsterWalksAwayFromItsTarget)
{
  rooms(3);
  add_body(point3d(500, 500, 0));
  const int16 coward = add_monster(1, INVADER, point3d(1200, 500, 0));
  monster_definition_at(INVADER)->flags |= _monster_runs_from_target;
  lock(coward, BODY);
  // The path the update builds for such a monster: along the vector from
  // the target to it, with no destination polygon.
  monster_pathfinding_data data = {monster_definition_at(INVADER), false};
  const world_point2d away = {world_distance(1200 - 500), 0};
  // The random choice of the path's end may fall on the monster's own room,
  // which gives no path: the update tries again later.
  for (uint16 seed = 1; seed < 20 && M(coward).path == NONE; ++seed) {
    random_seed_store(seed);
    M(coward).path = build_path(point2d(1200, 500), 1, away, NONE, 300, monster_path_cost, &data);
  }
  ASSERT_NE(NONE, M(coward).path);
  monster_follow_path(coward);
  const world_point2d start = {O(coward)->location.x, O(coward)->location.y};
  for (int i = 0; i < 40 && M(coward).path != NONE; ++i)
    monster_walk(coward);
  const world_point2d body = {500, 500};
  EXPECT_GT(point_distance_2d(point2d(O(coward)->location.x, O(coward)->location.y), body),
            point_distance_2d(start, body) + 200);
}

TEST_F(MonsterMovement, BlockersAreFoughtJoinedOrWalkedAround)
{
  builder.add_rectangle(0, 0, 2048, 2048);
  install();
  add_body(point3d(100, 1900, 0));
  const int16 walker = add_monster(1, INVADER, point3d(300, 1000, 0));
  M(walker).waypoint_distance = 500;
  M(walker).action = _monster_is_moving;
  lock(walker, BODY);

  // A friend in the way that is itself hunting: the walker joins it.
  const int16 friend_ahead = add_monster(2, INVADER, point3d(480, 1000, 0));
  const int16 crew = add_monster(3, CREW, point3d(1900, 100, 0));
  lock(friend_ahead, crew);
  monster_change_mode(walker, _monster_unlocked, NONE);
  monster_walk(walker);
  EXPECT_EQ(crew, M(walker).target_index) << "it joins its friend's target";
  EXPECT_NE(0, M(walker).flags & _monster_was_blocked);
  EXPECT_EQ(_monster_is_stationary, M(walker).action);
  EXPECT_EQ(300, O(walker)->location.x) << "no step through the friend";

  // An enemy in the way becomes the target.
  M(friend_ahead).type = CREW;
  monster_change_mode(walker, _monster_unlocked, NONE);
  M(walker).flags &= uint16(~_monster_was_blocked);
  M(walker).action = _monster_is_moving;
  monster_walk(walker);
  EXPECT_EQ(friend_ahead, M(walker).target_index);

  // A friend that is not hunting, in the way of a locked walker: it steps
  // aside, a quarter turn either way, with a fresh 512 to go.
  M(friend_ahead).type = INVADER;
  monster_change_mode(friend_ahead, _monster_unlocked, NONE);
  lock(walker, BODY);
  O(walker)->facing = 0;
  monster_walk(walker);
  EXPECT_TRUE(O(walker)->facing == 128 || O(walker)->facing == 384) << O(walker)->facing;
  EXPECT_EQ(512, M(walker).waypoint_distance);
  EXPECT_EQ(NONE, M(walker).path);
}

TEST_F(MonsterMovement, AMonsterThatExplodesOnContactDiesAgainstItsEnemy)
{
  rooms(1);
  add_body(point3d(480, 500, 0));
  const int16 bomb = add_monster(1, INVADER, point3d(300, 500, 0));
  monster_definition_at(INVADER)->flags |= _monster_explodes_on_contact;
  M(bomb).action = _monster_is_moving;
  M(bomb).waypoint_distance = 300;
  monster_walk(bomb);
  EXPECT_EQ(_monster_is_dying_hard, M(bomb).action);
  EXPECT_EQ(_monster_unlocked, M(bomb).mode) << "its death let the target go";
}

TEST_F(MonsterMovement, AWallAheadEndsTheLegOrTheWalk)
{
  rooms(1);
  add_body(point3d(500, 900, 0));
  const int16 walker = add_monster(1, INVADER, point3d(950, 500, 0));
  lock(walker, BODY);
  // Near its point the leg ends at the wall, and the next leg heads for the
  // target in the room.
  M(walker).action = _monster_is_moving;
  M(walker).waypoint_distance = 100;
  monster_walk(walker);
  EXPECT_EQ(0, M(walker).flags & _monster_needs_path);
  EXPECT_EQ(angle_of_vector(500 - 950, 900 - 500), O(walker)->facing);
  EXPECT_EQ(_monster_is_moving, M(walker).action);
  // Far from it, the wall stops the walk.
  O(walker)->facing = 0;
  M(walker).waypoint_distance = 400;
  const world_distance x = O(walker)->location.x;
  monster_walk(walker);
  EXPECT_EQ(x, O(walker)->location.x);
  EXPECT_NE(0, M(walker).flags & _monster_needs_path);
  EXPECT_EQ(_monster_is_stationary, M(walker).action);
}

TEST_F(MonsterMovement, LiquidsAheadStopWalkersThatMayNotEnterThem)
{
  builder.add_rectangle(0, 0, 1024, 1024);
  builder.add_rectangle(1024, 0, 2048, 1024, -100, 1024);
  install();
  medias.assign_zeroed(1);
  MARK_SLOT_AS_USED(&medias[0]);
  medias[0].type = 0; // water
  polygon_data_at(1)->media_index = 0;
  const int16 walker = add_monster(1, INVADER, point3d(900, 500, 0));

  struct liquid_case {
    world_distance surface;
    uint32 flags;
    bool stops;
  } cases[] = {
      {100, 0, false},                     // 200 deep: not above half the height
      {101, 0, true},                      // 201 deep
      {300, _monster_enters_water, false}, // it wades
      {300, _monster_flies, false},
  };
  for (const liquid_case& c : cases) {
    SCOPED_TRACE(c.surface);
    world_coord3d at = point3d(900, 500, 0);
    translate_object(M(walker).object_index, at, NONE);
    monster_definition_at(INVADER)->flags = c.flags;
    medias[0].height = c.surface;
    M(walker).action = _monster_is_moving;
    M(walker).waypoint_distance = 500;
    M(walker).desired_height = 0;
    monster_walk(walker);
    EXPECT_EQ(c.stops, O(walker)->location.x == 900);
  }
  medias.release();
}

TEST_F(MonsterMovement, AKnockBackCarriesTheMonsterAndDiesAwayOnTheGround)
{
  rooms(1);
  const int16 monster = add_monster(1, INVADER, point3d(500, 500, 0));
  struct knock_case {
    world_distance velocity;
    world_distance height;
    world_distance after;
    world_distance x;
  } cases[] = {
      {54, 0, 0, 446}, {60, 0, 55, 440}, {-20, 0, 0, 520}, {60, 100, 60, 440}, {0, 0, 0, 500},
  };
  for (const knock_case& c : cases) {
    SCOPED_TRACE(c.velocity);
    world_coord3d at = point3d(500, 500, c.height);
    translate_object(M(monster).object_index, at, NONE);
    O(monster)->facing = 0;
    M(monster).external_velocity = c.velocity;
    apply_external_velocity(monster);
    EXPECT_EQ(c.after, M(monster).external_velocity);
    EXPECT_EQ(c.x, O(monster)->location.x);
  }
}

// ---- Services of the players' physics and the platforms ----

TEST_F(MonsterMovement, GatheringTakesLivingVisibleMonstersAndSolidSceneryOnce)
{
  rooms(2);
  add_monster(1, INVADER, point3d(500, 500, 0));
  add_monster(2, INVADER, point3d(1500, 500, 0));
  add_monster(3, INVADER, point3d(700, 500, 0));
  M(3).action = _monster_is_dying_soft;
  add_monster(4, INVADER, point3d(800, 500, 0));
  O(4)->flags |= _object_is_invisible;
  const int16 crate = new_object_in_polygon(point3d(300, 300, 0), 0, SHAPE, 0);
  SET_OBJECT_OWNER(get_object_data(crate), _object_is_scenery);
  get_object_data(crate)->flags |= 0x0010;
  const int16 decoration = new_object_in_polygon(point3d(300, 700, 0), 0, SHAPE, 0);
  SET_OBJECT_OWNER(get_object_data(decoration), _object_is_scenery);

  std::vector<int16> list;
  EXPECT_TRUE(gather_nearby_monsters(&list, 64, 0, false));
  EXPECT_EQ((std::vector<int16>{M(1).object_index, M(2).object_index}), list);
  EXPECT_TRUE(gather_nearby_monsters(&list, 64, 0, true)) << "appended, without repeats";
  EXPECT_EQ((std::vector<int16>{M(1).object_index, M(2).object_index, crate}), list);
  list.clear();
  EXPECT_TRUE(gather_nearby_monsters(&list, 1, 0, true));
  EXPECT_EQ(1u, list.size()) << "never more than asked";
}

// The monsters' pass finds a blocker by where the objects stand; a walk of
// the lists must find the same one, in a crowd past the gathering's limit,
// with the dying, the unseen, scenery and other objects among them, and as
// objects come, go and move while the pass runs.
TEST_F(MonsterMovement, ThePassFindsTheBlockerAWalkOfTheListsFinds)
{
  builder.add_corridor(3, 0, 0, 2048, 2048);
  install();
  monster_definition_at(CREW)->radius = 250;
  std::mt19937 random(7);
  auto below = [&](int32 n) { return int32(random() % uint32(n)); };
  auto anywhere = [&]() { return point3d(world_distance(50 + below(6044)), world_distance(50 + below(1948)), 0); };
  auto add_object = [&](world_coord3d at, int16 owner, int16 permutation, bool solid) {
    const int16 index = new_object_in_polygon(at, locate_point_polygon(point2d(at.x, at.y)), SHAPE, 0);
    object_data* object = get_object_data(index);
    SET_OBJECT_OWNER(object, owner);
    object->permutation = permutation;
    if (solid)
      object->flags |= 0x0010;
    return index;
  };
  add_body(point3d(1000, 1000, 0));
  std::vector<int16> walkers;
  for (int16 i = 1; i <= 110; ++i) {
    world_coord3d at = anywhere();
    // Most of them crowd the middle room.
    if (i % 4 != 0)
      at.x = world_distance(2048 + below(2048));
    add_monster(i, i % 3 == 0 ? CREW : INVADER, at, true, angle(below(FULL_CIRCLE)));
    walkers.push_back(i);
    if (i % 11 == 0)
      M(i).action = _monster_is_dying_hard;
    if (i % 13 == 0)
      O(i)->flags |= _object_is_invisible;
    if (i % 5 == 0)
      add_object(anywhere(), _object_is_normal, 0, false);
    if (i % 7 == 0)
      add_object(anywhere(), _object_is_scenery, int16(below(NUMBER_OF_SCENERY_DEFINITIONS)), i % 2 == 0);
  }

  // Each walker a step ahead of where it stands, the pass's answer beside
  // the walk's.
  auto compare = [&](const char* when) {
    int found = 0;
    for (int16 walker : walkers) {
      const object_data* body = O(walker);
      for (int k = 0; k < 3; ++k) {
        const angle facing = angle(below(FULL_CIRCLE));
        world_point2d ahead = point2d(body->location.x, body->location.y);
        move_point2d(ahead, world_distance(below(300)), facing);
        const world_coord3d at = point3d(ahead.x, ahead.y, body->location.z);
        const int16 by_position = find_blocking_object(walker, facing, at);
        object_positions.in_pass = false;
        const int16 by_walking = find_blocking_object(walker, facing, at);
        object_positions.in_pass = true;
        ASSERT_EQ(by_walking, by_position) << when << ": monster " << walker << " facing " << facing;
        found += by_walking != NONE;
      }
    }
    EXPECT_GT(found, 30) << when << ": a crowd blocks often";
  };
  begin_object_position_pass();
  compare("at the start of the pass");

  for (int round = 0; round < 3; ++round) {
    for (int n = 0; n < 40; ++n) {
      const int16 walker = walkers[size_t(below(int32(walkers.size())))];
      world_coord3d at = O(walker)->location;
      at.x = world_distance(std::min(6100, std::max(20, at.x + below(1200) - 600)));
      at.y = world_distance(std::min(2030, std::max(20, at.y + below(600) - 300)));
      move_to(walker, at);
    }
    for (int n = 0; n < 6; ++n)
      add_object(anywhere(), n % 2 ? _object_is_normal : _object_is_scenery, 3, n % 3 == 0);
    for (int n = 0; n < 8; ++n) {
      const int16 index = int16(below(int32(objects.size())));
      if (SLOT_IS_USED(&objects[size_t(index)]) && GET_OBJECT_OWNER(&objects[size_t(index)]) != _object_is_monster)
        remove_object(index);
    }
    const int16 dying = walkers[size_t(below(int32(walkers.size())))];
    M(dying).action = _monster_is_dying_soft;
    compare("as objects come, go and move");
  }
  end_object_position_pass();
}

TEST_F(MonsterMovement, ABodyIsStoppedByWhatStandsInItsWayAndStandsOnWhatLiesBelow)
{
  rooms(1);
  add_body(point3d(500, 500, 0));
  const int16 other = add_monster(1, INVADER, point3d(700, 500, 0));

  struct above_case {
    world_coord3d to;
    world_distance body_z, other_z;
    bool blocked;
    world_distance floor;
  } cases[] = {
      {point3d(520, 500, 0), 0, 0, true, INT16_MIN},      // walking into it
      {point3d(480, 500, 0), 0, 0, false, INT16_MIN},     // walking away
      {point3d(520, 500, 500), 500, 0, false, 400},       // above it: its top is a floor
      {point3d(520, 500, 0), 0, 900, false, INT16_MIN},   // it hovers above the body's head
      {point3d(520, 900, 0), 0, 0, false, INT16_MIN},     // out of reach
  };
  for (const above_case& c : cases) {
    world_coord3d body_at = point3d(500, 500, c.body_z), other_at = point3d(700, 500, c.other_z);
    translate_object(M(BODY).object_index, body_at, NONE);
    translate_object(M(other).object_index, other_at, NONE);
    world_distance floor = INT16_MIN;
    const int16 found = find_monster_above(BODY, c.to, floor);
    EXPECT_EQ(c.blocked ? M(other).object_index : int16(NONE), found);
    EXPECT_EQ(c.floor, floor);
  }

  // A platform raising the floor carries a monster standing on it.
  polygon_data_at(0)->floor_height = 0;
  world_coord3d on_floor = point3d(700, 500, 0);
  translate_object(M(other).object_index, on_floor, NONE);
  monster_floor_moved(other, 0, 64);
  EXPECT_EQ(64, O(other)->location.z);
  monster_floor_moved(other, 0, 128);
  EXPECT_EQ(64, O(other)->location.z) << "no longer at the floor's height";
}

} // namespace
