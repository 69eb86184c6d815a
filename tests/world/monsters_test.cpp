// Monster records and definitions at work: the bounded accessors, the
// dimensions and impact effects, a type's collections and sounds, the
// level-entry resets, the count of living aliens, the players' vision, the
// checks of definitions and records that come from outside (and the level
// loader refusing them), the damage kicks and their element, and the world
// hash over it all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "definition_checks.h"
#include "XML_ParseTreeRoot.h"
#include "configuration_tree.h"
#include "csalerts.h"
#include "dynamic_limits.h"
#include "game_wad.h"
#include "level_fixtures.h"
#include "log_capture.h"
#include "map.h"
#include "map_constructors.h"
#include "monster_definitions.h"
#include "monster_fixtures.h"
#include "monsters.h"
#include "objects.h"
#include "player.h"
#include "projectile_definitions.h"
#include "projectiles.h"
#include "effects.h"
#include "standin_records.h"
#include "terminals.h"
#include "world.h"
#include "world_call_recorder.h"
#include "world_fixtures.h"
#include "world_hash.h"
#include "zml_fixtures.h"

namespace {

// Exercises monster slots, the definition table, the checks on incoming data and the damage kicks,
// mostly through global arrays that outlive a test. The Monsters fixture empties those arrays and
// lets tests build slots by hand instead of going through monster creation. The checks of
// definitions and restored records run from tables in which each row changes a sound specimen and
// names the fault expected. MonsterLevels then sends such faults through the level loader as
// packed bytes and looks for an unchanged definition table or world. Whatever a test changes in
// the definitions or kicks has to be put back, by a kept copy or a configuration reset.
class Monsters : public testing::Test {
protected:
  void SetUp() override
  {
    // The arrays are allocated before anything is cleared in them.
    allocate_world_records();
    monsters.zero_all();
    objects.zero_all();
    clear_shapes_collection_requests();
    clear_sound_manager_requests();
    clear_shape_animations();
    // Comes last so that calls made by the setup itself are forgotten; some tests expect an
    // entirely empty list.
    heard.clear();
  }
  void TearDown() override
  {
    monsters.zero_all();
    objects.zero_all();
    // The stripped cases set this global flag word, and later tests count on it being clear.
    static_world->environment_flags = 0;
    clear_shape_animations();
  }

  // A used monster of the type in the slot, owning the object slot when one
  // is given.
  static monster_data& place(int16 index, int16 type, int16 object = NONE)
  {
    monster_data& m = monsters[size_t(index)];
    // Assigning a fresh record drops what an earlier test left in the slot. The action, mode and
    // target index end up as zero, not NONE.
    m = monster_data();
    m.type = type;
    // The monster starts dormant; tests that need it awake add the active bit themselves.
    m.flags = SLOT_IS_USED_BIT;
    m.object_index = object;
    // Zero would name the first path, so the absence of one has to be written out.
    m.path = NONE;
    if (object != NONE) {
      object_data& o = objects[size_t(object)];
      o = object_data();
      // The link runs both ways: the monster holds the object's index and the object holds the
      // monster's index in its permutation. The check of restored records demands the same pair.
      o.flags = SLOT_IS_USED_BIT | _object_is_monster;
      o.permutation = index;
    }
    return m;
  }

  // The collections the world asks for, in order, and whether to load.
  std::vector<std::pair<int16, bool>> collections_asked() const
  {
    // Each recorded call is a list of numbers with the collection first and the load flag second;
    // at() throws if a call carries fewer.
    std::vector<std::pair<int16, bool>> asked;
    for (const std::vector<int32>& numbers : heard.numbers_of(&world_services::request_collection))
      asked.push_back({int16(numbers.at(0)), numbers.at(1) != 0});
    return asked;
  }

  MonsterDefinitionsKept kept_definitions;
  // What the world calls through its table during the test.
  world_call_recorder heard;
};

// Googletest runs suites whose names end in DeathTest before the others, so this alias gives the
// death tests that name while keeping the fixture.
typedef Monsters MonstersDeathTest;

// ---- Accessors ----

TEST_F(MonstersDeathTest, AccessorsRefuseEveryIndexOutsideTheirRange)
{
  testing::FLAGS_gtest_death_test_style = "threadsafe";
  const int16 limit = int16(dynamic_limit_value(_dynamic_limit_monsters));
  EXPECT_DEATH(get_monster_data(-1), "monster index #-1 is out of range");
  EXPECT_DEATH(get_monster_data(limit), "monster index #" + std::to_string(limit) + " is out of range");
  // Index 0 is within the range but SetUp left its slot free, so this stops on a different check,
  // with its own message.
  EXPECT_DEATH(get_monster_data(0), "monster index #0 \\(.+\\) is unused");
  // The nearest value on each side of the valid types, and the lowest an int16 can hold.
  for (int16 type : {int16(-1), int16(NUMBER_OF_MONSTER_TYPES), int16(INT16_MIN)}) {
    EXPECT_DEATH(monster_definition_at(type), "Assertion failed: definition");
    EXPECT_DEATH(monster_definition_lookup(type), "Assertion failed: definition");
  }
}

// Where get_monster_data stops the program, monster_slot_at answers null for an index out of
// range, and it also hands out free slots: slot 0 is unused here.
TEST_F(Monsters, SlotsReachTheDynamicLimitAndNoFurther)
{
  const int16 limit = int16(dynamic_limit_value(_dynamic_limit_monsters));
  EXPECT_EQ(&monsters[0], monster_slot_at(0));
  EXPECT_EQ(&monsters[size_t(limit - 1)], monster_slot_at(int16(limit - 1)));
  EXPECT_EQ(nullptr, monster_slot_at(limit));
  EXPECT_EQ(nullptr, monster_slot_at(-1));
  EXPECT_EQ(nullptr, monster_slot_at(INT16_MIN));

  place(7, _monster_minor_fighter);
  EXPECT_EQ(&monsters[7], get_monster_data(7));
  for (int16 type = 0; type < NUMBER_OF_MONSTER_TYPES; ++type) {
    EXPECT_EQ(&monster_definitions[type], monster_definition_at(type));
    EXPECT_EQ(&monster_definitions[type], monster_definition_lookup(type));
  }

  // A smaller limit, in force at once while nothing lives, bounds the slots.
  uint16 limits[NUMBER_OF_DYNAMIC_LIMITS];
  // A request carries the whole set of limits, so it starts from the values now requested and
  // changes the monsters' entry alone.
  for (size_t i = 0; i < NUMBER_OF_DYNAMIC_LIMITS; ++i)
    limits[i] = requested_dynamic_limit_value(i);
  const uint16 original = limits[_dynamic_limit_monsters];
  // Nothing lives: an earlier test's shots and effects go too.
  monsters.zero_all();
  // The fighter placed in slot 7 above would count as live, so the arrays have to be emptied
  // before a new limit is requested.
  objects.zero_all();
  projectiles.zero_all();
  effects.zero_all();
  // This has to be fatal: the checks after it are meaningless if the smaller limit does not take
  // effect at once.
  ASSERT_FALSE(world_has_live_records());
  limits[_dynamic_limit_monsters] = 8;
  request_dynamic_limits(limits);
  EXPECT_NE(nullptr, monster_slot_at(7));
  EXPECT_EQ(nullptr, monster_slot_at(8));
  // The limit is global, so it goes back within the test; the size then shows that the array has
  // grown again.
  limits[_dynamic_limit_monsters] = original;
  request_dynamic_limits(limits);
  EXPECT_EQ(size_t(original), monsters.size());
}

TEST_F(Monsters, DimensionsAndImpactEffectsComeFromTheType)
{
  // The monster gets a real object because the impact effect of some types depends on the transfer
  // mode of that object.
  place(3, _monster_minor_hunter, 5);
  world_distance radius = 0, height = 0;
  get_monster_dimensions(3, &radius, &height);
  EXPECT_EQ(monster_definitions[_monster_minor_hunter].radius, radius);
  EXPECT_EQ(monster_definitions[_monster_minor_hunter].height, height);
  EXPECT_EQ(monster_definitions[_monster_minor_hunter].impact_effect, get_monster_impact_effect(3));
  EXPECT_EQ(monster_definitions[_monster_minor_hunter].melee_impact_effect, get_monster_melee_impact_effect(3));
  // Other types' transfer modes do not matter.
  objects[5].transfer_mode = 7;
  EXPECT_EQ(monster_definitions[_monster_minor_hunter].impact_effect, get_monster_impact_effect(3));

  // A player's body shows its splash, unless it is drawn invincible.
  place(4, _monster_marine, 6);
  EXPECT_EQ(8, get_monster_impact_effect(4));
  // None of these transfer modes hides the effect; among those tried here only mode 7, set below,
  // does.
  for (int16 mode : {int16(0), int16(2), int16(3), int16(13)}) {
    objects[6].transfer_mode = mode;
    EXPECT_EQ(8, get_monster_impact_effect(4)) << mode;
  }
  // The same mode left the hunter's effect alone above. For a player's body it turns both the
  // plain and the melee effect into NONE.
  objects[6].transfer_mode = 7;
  EXPECT_EQ(NONE, get_monster_impact_effect(4));
  EXPECT_EQ(NONE, get_monster_melee_impact_effect(4));
  get_monster_dimensions(4, &radius, &height);
  EXPECT_EQ(204, radius);
  EXPECT_EQ(819, height);
}

// ---- Collections and sounds ----

// The collections a projectile type asks for: its own, then its detonation's
// and its contrail's.
std::vector<int16> projectile_collections(int16 type)
{
  // The order of the pushes is part of the expectation, because callers compare the whole
  // sequence. Repeated collections are kept, so two effects in one collection give two entries.
  std::vector<int16> codes;
  // An attack slot without a projectile holds NONE, which must not reach the bounded definition
  // lookup.
  if (type == NONE)
    return codes;
  const projectile_definition* p = projectile_definition_at(type);
  if (p->collection != NONE)
    codes.push_back(p->collection);
  // The detonation effect comes before the contrail, and an effect that is NONE adds nothing.
  for (int16 effect : {p->detonation_effect, p->contrail_effect})
    if (effect != NONE)
      codes.push_back(effect_definition_at(effect)->collection);
  return codes;
}

TEST_F(Monsters, ATypeAsksForItsCollectionAndItsProjectiles)
{
  // NONE stands for no type, and both functions must take it without making a single call to the
  // world.
  mark_monster_collections(NONE, true);
  load_monster_sounds(NONE);
  EXPECT_TRUE(heard.calls().empty()) << "no collection, no sound";

  for (bool load : {true, false}) {
    // Without this the second pass would also see the requests of the first, which carry the other
    // load flag.
    heard.clear();
    mark_monster_collections(_monster_major_trooper, load);
    const monster_definition& d = monster_definitions[_monster_major_trooper];
    // The expected order is the type's own collection, then those of the melee projectile, then
    // those of the ranged one.
    std::vector<int16> expected = {d.collection};
    for (int16 type : {d.melee_attack.type, d.ranged_attack.type})
      for (int16 code : projectile_collections(type))
        expected.push_back(code);
    // Guards the specimen: with few projectile collections in the definition the comparison would
    // pass while proving little.
    ASSERT_GT(expected.size(), 3u);
    std::vector<int16> asked;
    for (const std::pair<int16, bool>& r : collections_asked()) {
      asked.push_back(r.first);
      EXPECT_EQ(load, r.second);
    }
    EXPECT_EQ(expected, asked);
  }

  // Without a melee attack only the ranged projectile is asked for.
  heard.clear();
  mark_monster_collections(_monster_green_vesk, true);
  // One request for the type itself plus those of the pistol bullet; any request made for the
  // missing melee attack would raise the count.
  EXPECT_EQ(1 + projectile_collections(_projectile_pistol_bullet).size(), collections_asked().size());
}

TEST_F(Monsters, ATypeLoadsItsSequenceSoundsThenItsOwn)
{
  // Two sequences of the vesk collection (one in another colour table) and
  // one of another collection, which is not walked.
  shape_animation_data still = shape_animation_data();
  // The middle sound is NONE, so this sequence should give 100 and 101 with nothing between them.
  still.number_of_views = 1;
  still.frames_per_view = 1;
  still.first_frame_sound = 100;
  still.key_frame_sound = NONE;
  still.last_frame_sound = 101;
  // A shape code keeps the collection in the high byte and the sequence in the low byte.
  install_shape_animation(uint16((_collection_vesk << 8) | 3), still);
  shape_animation_data firing = still;
  firing.first_frame_sound = NONE;
  firing.key_frame_sound = 102;
  firing.last_frame_sound = NONE;
  // The 0x20 changes the high byte without changing the collection meant, so sound 102 is loaded
  // only if the walk ignores those extra bits.
  install_shape_animation(uint16(((_collection_vesk | 0x20) << 8) | 8), firing);
  shape_animation_data other = still;
  other.first_frame_sound = 150;
  // Sound 150 appears nowhere in the expected list, so walking this collection by mistake fails
  // the test.
  install_shape_animation(uint16((_collection_fighter << 8) | 0), other);

  // The pistol bullet's fly-by and rebound sounds come between the sequence
  // sounds and the type's own.
  projectile_definition& bullet = projectile_definitions[_projectile_pistol_bullet];
  // The projectile table is global, so the entry is copied and put back straight after the call,
  // before any assertion could end the test.
  const projectile_definition kept = bullet;
  bullet.flyby_sound = 120;
  bullet.rebound_sound = 121;
  load_monster_sounds(_monster_green_vesk);
  bullet = kept;
  const monster_definition& d = monster_definitions[_monster_green_vesk];
  std::vector<int16> loaded;
  // Sounds may arrive through either of two services, one at a time or several together;
  // flattening both into one list tests the order without fixing how the calls are grouped.
  for (const world_call& call : heard.calls()) {
    if (call.service != world_call_recorder::place(&world_services::load_sound) &&
        call.service != world_call_recorder::place(&world_services::load_sounds))
      continue;
    for (int32 sound : call.numbers)
      if (sound != NONE)
        loaded.push_back(int16(sound));
  }
  EXPECT_TRUE(heard.calls_of(&world_services::play_sound).empty()) << "loaded, not played";
  std::vector<int16> expected = {100,
                                       101,
                                       102,
                                       120,
                                       121,
                                       d.activation_sound,
                                       d.friendly_activation_sound,
                                       d.blocked_shot_sound,
                                       d.kill_sound,
                                       d.apology_sound,
                                       d.friendly_fire_sound,
                                       d.flaming_sound,
                                       d.random_sound};
  // Sounds the definition leaves at NONE were skipped while gathering, so they have to go from the
  // expectation as well.
  expected.erase(std::remove(expected.begin(), expected.end(), int16(NONE)), expected.end());
  EXPECT_EQ(expected, loaded);
}

// ---- Level entry and the mission test ----

TEST_F(Monsters, CountersAreResetAndDrawnForANewMap)
{
  // Values other than the reset ones, so that a counter the reset forgets is noticed.
  dynamic_world->target_search_cursor = 12;
  dynamic_world->path_build_cursor = 13;
  dynamic_world->civilians_killed_by_players = 4;
  // The test draws twice from a known seed, notes the seed reached, then stores the same seed
  // again so that the reset must draw the same two numbers.
  random_seed_store(0xBEEF);
  const uint16 first = next_global_random();
  const uint16 second = next_global_random();
  const uint16 after = get_random_seed();
  random_seed_store(0xBEEF);
  reset_monster_counters();
  EXPECT_EQ(NONE, dynamic_world->target_search_cursor);
  EXPECT_EQ(NONE, dynamic_world->path_build_cursor);
  EXPECT_EQ(0, dynamic_world->civilians_killed_by_players);
  // The order of the draws matters: the demotion counter takes the first number and the skip
  // counter the second.
  EXPECT_EQ(int16(first), dynamic_world->monster_demotion_counter);
  EXPECT_EQ(int16(second), dynamic_world->monster_skip_counter);
  // The same seed afterwards shows that the reset advanced the generator just as the two draws
  // above did.
  EXPECT_EQ(after, get_random_seed());
}

TEST_F(Monsters, ActiveMonstersAskForNewPathsAtLevelEntry)
{
  monster_data& active = place(0, _monster_minor_fighter);
  active.flags = uint16(active.flags | MONSTER_IS_ACTIVE_BIT);
  active.path = 9;
  monster_data& dormant = place(1, _monster_minor_fighter);
  dormant.path = 10;
  // The active bit without the used bit: a loop that tested activity alone would wrongly change
  // this slot.
  monsters[2].flags = MONSTER_IS_ACTIVE_BIT; // a free slot
  monsters[2].path = 11;

  invalidate_monster_paths();
  EXPECT_EQ(NONE, active.path);
  // The whole flag word is compared, so the call must add the request for a path and leave the
  // other bits as they were.
  EXPECT_EQ(SLOT_IS_USED_BIT | MONSTER_IS_ACTIVE_BIT | _monster_needs_path, active.flags);
  EXPECT_EQ(10, dormant.path);
  EXPECT_EQ(SLOT_IS_USED_BIT, dormant.flags);
  EXPECT_EQ(11, monsters[2].path);
  EXPECT_EQ(MONSTER_IS_ACTIVE_BIT, monsters[2].flags);
}

TEST_F(Monsters, LivingAliensAreCountedByTheirTypeOrAllWhenStripped)
{
  // Without the stripped flag the answer turns between eight and nine, and players' bodies, crew
  // and ticks are left out: eleven of the latter two still give false. With the flag one living
  // monster that is not a player's body is enough.
  const struct {
    const char* name;
    bool stripped;
    std::vector<int16> types;
    bool exceeded;
  } cases[] = {
      {"nobody", false, {}, false},
      {"eight aliens", false, std::vector<int16>(8, _monster_minor_fighter), false},
      {"nine aliens", false, std::vector<int16>(9, _monster_major_trooper), true},
      {"nine of the crew and a tick", false,
       {12, 13, 14, 41, 43, 44, 45, 12, 13, _monster_minor_tick, _monster_possessed_drone}, false},
      {"eight aliens and players' bodies", false,
       {0, 0, 3, 4, 5, 6, 7, 8, 9, 10}, false},
      {"stripped: one of the crew", true, {_monster_green_vesk}, true},
      {"stripped: one harmless tick", true, {_monster_minor_tick}, true},
      {"stripped: players' bodies only", true, {0, 0, 0}, false},
      {"stripped: nobody", true, {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    monsters.zero_all();
    static_world->environment_flags = c.stripped ? _environment_stripped : int16(0);
    // Monsters go into slots 1, 3, 5 and so on, so a count that stopped at the first free slot
    // would find none.
    for (size_t i = 0; i < c.types.size(); ++i)
      place(int16(2 * i + 1), c.types[i]); // every other slot
    EXPECT_EQ(c.exceeded, living_alien_count_exceeded());
  }

  // Dying monsters count while their slot is used; free slots never do.
  monsters.zero_all();
  static_world->environment_flags = 0;
  // Nine dying monsters exceed the limit; freeing slot 8 leaves eight and the answer turns to
  // false.
  for (int16 i = 0; i < 9; ++i)
    place(i, _monster_minor_cyborg).action = _monster_is_dying_hard;
  EXPECT_TRUE(living_alien_count_exceeded());
  MARK_SLOT_AS_FREE(&monsters[8]);
  EXPECT_FALSE(living_alien_count_exceeded());
  // Other environment bits change nothing.
  static_world->environment_flags = int16(~_environment_stripped);
  EXPECT_FALSE(living_alien_count_exceeded());
}

TEST_F(Monsters, PlayerVisionTakesValuesWhenEitherIsPositive)
{
  // The given value wins if either number is above zero: 80 then -3 gives -3, and -5 then 7 gives
  // 7. If neither is, the stored one stays: -5 then -3 keeps -5, and 0 then -1 keeps 0.
  const struct {
    int16 stored, given, result;
  } cases[] = {
      {0, 0, 0}, {80, 0, 0}, {0, 30, 30}, {80, 30, 30}, {-5, -3, -5}, {80, -3, -3}, {-5, 7, 7}, {0, -1, 0},
  };
  monster_definition& marine = monster_definitions[_monster_marine];
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.stored) + " then " + std::to_string(c.given));
    // All four fields get the same pair, so each row tests the rule on every one of them.
    marine.half_visual_arc = marine.half_vertical_visual_arc = marine.visual_range = marine.dark_visual_range =
        c.stored;
    set_player_vision(c.given, c.given, c.given, c.given);
    EXPECT_EQ(c.result, marine.half_visual_arc);
    EXPECT_EQ(c.result, marine.half_vertical_visual_arc);
    EXPECT_EQ(c.result, marine.visual_range);
    EXPECT_EQ(c.result, marine.dark_visual_range);
  }
  // Each field by its own argument, and only the marine's.
  const monster_definition vesk = monster_definitions[_monster_security_vacvesk];
  // The pairs differ from field to field, 80 with 0, 0 with 40, 5000 with 6000 and 0 with 0, so an
  // argument stored in the wrong field shows.
  marine.half_visual_arc = 80;
  marine.half_vertical_visual_arc = 0;
  marine.visual_range = 5000;
  marine.dark_visual_range = 0;
  set_player_vision(0, 40, 6000, 0);
  EXPECT_EQ(0, marine.half_visual_arc);
  EXPECT_EQ(40, marine.half_vertical_visual_arc);
  EXPECT_EQ(6000, marine.visual_range);
  EXPECT_EQ(0, marine.dark_visual_range);
  // Comparing packed forms covers every stored field of the other type in one step.
  EXPECT_EQ(stored_monster_definition(vesk), stored_monster_definition(monster_definitions[_monster_security_vacvesk]));
}

// ---- Definitions from outside ----

// The built-in fighter with one field changed, and what the check says.
struct definition_case {
  const char* name;
  // Works on a copy of the definition, so a row can make it as wrong as it likes without touching
  // the table.
  std::function<void(monster_definition&)> change;
  const char* fault; // nullptr: sound
};

// Bounds are tested from both sides where they matter: collection 255 passes and 256 fails, item
// 35 and 36, effect 72 and 73, damage type 23 and 24, projectile 38 and 39. A sequence may be
// NONE_SHAPE, but a collection of NONE is a fault.
const definition_case DEFINITION_CASES[] = {
    {"built-in", [](monster_definition&) {}, nullptr},
    {"collection 255", [](monster_definition& d) { d.collection = 0xFF; }, nullptr},
    {"collection 256", [](monster_definition& d) { d.collection = 0x100; }, "its collection is out of range"},
    {"collection -1", [](monster_definition& d) { d.collection = NONE; }, "its collection is out of range"},
    {"sound 32767", [](monster_definition& d) { d.kill_sound = INT16_MAX; }, nullptr},
    {"activation sound -2", [](monster_definition& d) { d.activation_sound = -2; }, "a sound index is out of range"},
    {"random sound -32768", [](monster_definition& d) { d.random_sound = INT16_MIN; },
     "a sound index is out of range"},
    {"item 35", [](monster_definition& d) { d.carried_item_type = 35; }, nullptr},
    {"item 36", [](monster_definition& d) { d.carried_item_type = 36; }, "its carried item type is out of range"},
    {"item -2", [](monster_definition& d) { d.carried_item_type = -2; }, "its carried item type is out of range"},
    {"impact effect 72", [](monster_definition& d) { d.impact_effect = 72; }, nullptr},
    {"impact effect 73", [](monster_definition& d) { d.impact_effect = 73; }, "an effect type is out of range"},
    {"melee impact effect -2", [](monster_definition& d) { d.melee_impact_effect = -2; },
     "an effect type is out of range"},
    {"contrail effect 200", [](monster_definition& d) { d.contrail_effect = 200; }, "an effect type is out of range"},
    {"shrapnel of damage type 23", [](monster_definition& d) { d.shrapnel_damage.type = 23; }, nullptr},
    {"shrapnel of damage type 24", [](monster_definition& d) { d.shrapnel_damage.type = 24; },
     "its shrapnel's damage type is out of range"},
    {"sequence 255", [](monster_definition& d) { d.hit_shape = 255; }, nullptr},
    {"no sequence", [](monster_definition& d) { d.soft_dead_shape = NONE_SHAPE; }, nullptr},
    {"dead sequence 256", [](monster_definition& d) { d.hard_dead_shape = 256; }, "a sequence is out of range"},
    {"teleport sequence 0x8000", [](monster_definition& d) { d.teleport_out_shape = 0x8000; },
     "a sequence is out of range"},
    {"melee projectile 38", [](monster_definition& d) { d.melee_attack.type = 38; }, nullptr},
    {"melee projectile 39", [](monster_definition& d) { d.melee_attack.type = 39; },
     "an attack's projectile type is out of range"},
    {"ranged projectile -2", [](monster_definition& d) { d.ranged_attack.type = -2; },
     "an attack's projectile type is out of range"},
    {"ranged sequence 256", [](monster_definition& d) { d.ranged_attack.attack_shape = 256; },
     "an attack's sequence is out of range"},
    {"melee sequence -2", [](monster_definition& d) { d.melee_attack.attack_shape = -2; },
     "an attack's sequence is out of range"},
    // Values that are no indexes are the data's own business.
    {"odd numbers elsewhere",
     [](monster_definition& d) {
       d.vitality = -100;
       d.flags = 0xFFFFFFFF;
       d.monster_class = 0;
       d.attack_frequency = 0;
       d.radius = -1;
       d.shrapnel_radius = -7;
       d.melee_attack.repetitions = -3;
     },
     nullptr},
};

TEST(MonsterDefinitionChecks, EveryIndexADefinitionNamesIsChecked)
{
  for (const definition_case& c : DEFINITION_CASES) {
    SCOPED_TRACE(c.name);
    monster_definition d = *monster_definition_at(_monster_minor_fighter);
    c.change(d);
    const char* fault = monster_definition_fault(d);
    // A null fault becomes an empty string on both sides, so a mismatch prints as text and no null
    // pointer reaches std::string.
    EXPECT_EQ(c.fault ? std::string(c.fault) : "", fault ? std::string(fault) : "");

    // The stored form of a table with that definition as type 5.
    MonsterDefinitionsKept kept;
    // The table is packed afresh for each row, so the damage of one row does not reach the next.
    std::vector<uint8> table = stored_monster_definitions(NUMBER_OF_MONSTER_TYPES);
    const std::vector<uint8> one = stored_monster_definition(d);
    // Overwrites the 156 bytes that start at 5 * 156 = 780, leaving the types around it sound.
    std::copy(one.begin(), one.end(), table.begin() + 5 * SIZEOF_monster_definition);
    // The same fault text is expected from the check of the stored bytes as from the check of the
    // struct, which ties the two together.
    EXPECT_TRUE(judged_with_one_changed(monster_definitions_are_valid, table, NUMBER_OF_MONSTER_TYPES, 5, c.fault));
  }
}

TEST(MonsterDefinitionChecks, TheCheckCopiesNothingAndBoundsTheCount)
{
  MonsterDefinitionsKept kept;
  const std::vector<uint8> before = stored_monster_definitions(NUMBER_OF_MONSTER_TYPES);
  std::vector<uint8> table = before;
  // Byte 2 is the high byte of the vitality, so the value becomes 0x7F00 or more. It is a change
  // that would show if the check wrote to the table.
  table[2] = 0x7F; // vitality of type 0: a sound change
  // Offset 50 is the high byte of the carried item, which becomes at least 0x4000, far above the
  // last item, 35.
  table[46 * SIZEOF_monster_definition + 50] = 0x40; // carried item of type 46
  // Starts as a valid type, so the 46 expected below must have been written by the check.
  int16 bad_type = 0;
  const char* reason = nullptr;
  EXPECT_FALSE(monster_definitions_are_valid(table.data(), NUMBER_OF_MONSTER_TYPES, &bad_type, &reason));
  EXPECT_EQ(46, bad_type);
  // Type 0 comes before the bad entry and its change is acceptable, yet it must not have been
  // applied.
  EXPECT_EQ(before, stored_monster_definitions(NUMBER_OF_MONSTER_TYPES));

  std::vector<uint8> too_many((NUMBER_OF_MONSTER_TYPES + 1) * SIZEOF_monster_definition, 0);
  EXPECT_FALSE(monster_definitions_are_valid(too_many.data(), NUMBER_OF_MONSTER_TYPES + 1, &bad_type, &reason));
  // The count itself is wrong, so there is no single type to blame and the index comes back as
  // NONE.
  EXPECT_EQ(NONE, bad_type);
  EXPECT_STREQ("more definitions than there are monster types", reason);
  // Entry 46 is still bad in this table, but a count of 0 or 1 never reaches it. The last call
  // shows that the two result pointers may be left out.
  EXPECT_TRUE(monster_definitions_are_valid(table.data(), 0, &bad_type, &reason));
  EXPECT_TRUE(monster_definitions_are_valid(table.data(), 1));
}

// ---- Restored records ----

// Monster 0 (a dormant fighter, still full of its creation fill), monster 1
// (an active trooper locked on monster 0) and monster 2 (an active player's
// body whose targeting fields the monster code never set), with objects 1,
// 2 and 3; object 0 is scenery.
struct restored_world {
  std::vector<monster_data> records;
  std::vector<object_data> stored_objects;
  // One record and one object more than the three monsters and the scenery need: record 3 and
  // object 4 stay free for the cases to fill or point at.
  restored_world() : records(4), stored_objects(5)
  {
    stored_objects[0].flags = SLOT_IS_USED_BIT | _object_is_scenery;
    const int16 types[3] = {_monster_minor_fighter, _monster_minor_trooper, _monster_marine};
    for (int16 i = 0; i < 3; ++i) {
      monster_data& m = records[size_t(i)];
      // Each two-byte field not set below reads 0x8080, or -32640, which is no valid index, action
      // or mode. The unchanged world passes only if the check skips those fields for dormant
      // monsters and players' bodies.
      memset(static_cast<void*>(&m), 0x80, sizeof(m));
      m.type = types[i];
      m.flags = uint16(SLOT_IS_USED_BIT | (i == 0 ? _monster_never_activated : MONSTER_IS_ACTIVE_BIT));
      m.object_index = int16(i + 1);
      // Polygon indexes are judged even for a dormant monster, so both need sound values here:
      // NONE, and 2, the last of the three polygons passed to the check.
      m.goal_polygon_index = NONE;
      m.sound_polygon_index = 2;
      object_data& o = stored_objects[size_t(i + 1)];
      o.flags = SLOT_IS_USED_BIT | _object_is_monster;
      o.permutation = i;
    }
    // The trooper is active and no player's body, so its action, mode and target are judged and
    // must replace the fill.
    records[1].action = _monster_is_attacking_far;
    records[1].mode = _monster_locked;
    records[1].target_index = 0;
  }
  const char* fault(size_t* bad = nullptr) const
  {
    return restored_monsters_fault(records.data(), records.size(), stored_objects.data(), stored_objects.size(), 3,
                                   bad);
  }
};

TEST(RestoredMonsters, RecordsMustNameWhatTheSavedWorldHolds)
{
  const struct {
    const char* name;
    std::function<void(restored_world&)> change;
    const char* fault;
    // The index of the monster concerned. When an object is at fault it is the index held in the
    // object's permutation, not the object's own: object 4 copied from object 3 is reported as 2.
    size_t bad;
  } cases[] = {
      {"as saved", [](restored_world&) {}, nullptr, 0},
      {"a free slot holds anything",
       [](restored_world& w) {
         // The fill comes first and the slot is freed after it, since the fill writes over the
         // flags that tell whether the slot is used.
         memset(static_cast<void*>(&w.records[3]), 0xEE, sizeof(monster_data));
         MARK_SLOT_AS_FREE(&w.records[3]);
       },
       nullptr, 0},
      {"the last type", [](restored_world& w) { w.records[0].type = 46; }, nullptr, 0},
      {"type 47", [](restored_world& w) { w.records[0].type = 47; }, "its type is out of range", 0},
      {"type -1", [](restored_world& w) { w.records[1].type = NONE; }, "its type is out of range", 1},
      {"object past the objects", [](restored_world& w) { w.records[0].object_index = 5; },
       "its object is not a monster object naming it", 0},
      {"no object", [](restored_world& w) { w.records[0].object_index = NONE; },
       "its object is not a monster object naming it", 0},
      {"the scenery's object", [](restored_world& w) { w.records[0].object_index = 0; },
       "its object is not a monster object naming it", 0},
      {"another monster's object", [](restored_world& w) { w.records[1].object_index = 1; },
       "its object is not a monster object naming it", 1},
      {"a free object", [](restored_world& w) { MARK_SLOT_AS_FREE(&w.stored_objects[2]); },
       "its object is not a monster object naming it", 1},
      {"a dead player's body, a plain object",
       [](restored_world& w) { w.stored_objects[3].flags = SLOT_IS_USED_BIT | _object_is_normal; }, nullptr, 0},
      {"a dead player's body naming another monster",
       [](restored_world& w) {
         // A player's body may have a plain object, but that object must still name its record:
         // monster 2 owns it while it names 1.
         w.stored_objects[3].flags = SLOT_IS_USED_BIT | _object_is_normal;
         w.stored_objects[3].permutation = 1;
       },
       "its object is not a monster object naming it", 2},
      {"a plain object as a fighter's body",
       [](restored_world& w) { w.stored_objects[1].flags = SLOT_IS_USED_BIT | _object_is_normal; },
       "its object is not a monster object naming it", 0},
      {"a corpse as a player's body",
       [](restored_world& w) { w.stored_objects[3].flags = SLOT_IS_USED_BIT | _object_is_garbage; },
       "its object is not a monster object naming it", 2},
      {"a monster object of a free record", [](restored_world& w) { w.stored_objects[4] = w.stored_objects[3]; },
       "a monster object names no record that names it", 2},
      {"a monster object past the records",
       [](restored_world& w) {
         w.stored_objects[4] = w.stored_objects[3];
         // There are four records, so 4 is the first index past them and must be refused before it
         // is used to look one up.
         w.stored_objects[4].permutation = 4;
       },
       "a monster object names no record that names it", 4},
      {"goal polygon 2", [](restored_world& w) { w.records[1].goal_polygon_index = 2; }, nullptr, 0},
      {"goal polygon 3", [](restored_world& w) { w.records[1].goal_polygon_index = 3; },
       "a polygon index is out of range", 1},
      {"sound polygon -2", [](restored_world& w) { w.records[0].sound_polygon_index = -2; },
       "a polygon index is out of range", 0},
      {"teleporting", [](restored_world& w) { w.records[1].action = _monster_is_teleporting; },
       "its action is out of range", 1},
      {"action 12", [](restored_world& w) { w.records[1].action = 12; }, "its action is out of range", 1},
      {"teleporting out", [](restored_world& w) { w.records[1].action = _monster_is_teleporting_out; }, nullptr, 0},
      {"running", [](restored_world& w) { w.records[1].mode = _monster_running; }, "its mode is out of range", 1},
      {"unlocked", [](restored_world& w) { w.records[1].mode = _monster_unlocked; }, nullptr, 0},
      {"no target", [](restored_world& w) { w.records[1].target_index = NONE; }, nullptr, 0},
      {"a free target", [](restored_world& w) { w.records[1].target_index = 3; }, "its target is no monster", 1},
      {"a target past the records", [](restored_world& w) { w.records[1].target_index = 4; },
       "its target is no monster", 1},
      {"a dormant monster's fields are its own",
       [](restored_world& w) {
         w.records[0].action = 99;
         w.records[0].target_index = 999;
       },
       nullptr, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new world for each row, so the changes do not add up.
    restored_world w;
    c.change(w);
    // A value no row expects, so a fault reported without its index is noticed. The index is
    // compared only when there is a fault.
    size_t bad = 77;
    const char* fault = w.fault(&bad);
    EXPECT_EQ(c.fault ? std::string(c.fault) : "", fault ? std::string(fault) : "");
    if (c.fault) {
      EXPECT_EQ(c.bad, bad);
    }
  }
}

// ---- The level loader ----

class MonsterLevels : public testing::Test {
protected:
  void SetUp() override
  {
    build_trig_tables();
    allocate_world_records();
    reset_world_for_new_game();
    reset_level_loader_state();
    // The error is global; clearing it here means that an error a test reads afterwards was raised
    // by its own load.
    game_error_clear();
  }
  void TearDown() override
  {
    game_error_clear();
    reset_level_loader_state();
  }
  static bool load(const level_records& level, bool restoring)
  {
    // A fixed seed makes the outcome of a load depend on the level data alone, so two worlds can
    // be compared by their hashes.
    random_seed_store(0x2468);
    loaded_wad* wad = level_wad(level);
    const bool loaded = unpack_level_wad(wad, restoring, SOLENARI_PERENNIS_DATA_VERSION);
    // The wad is released whether or not the level was accepted, which is why the result is held
    // in a variable first.
    release_wad(wad);
    return loaded;
  }
  // The collections the world asks for, in order, and whether to load.
  std::vector<std::pair<int16, bool>> collections_asked() const
  {
    std::vector<std::pair<int16, bool>> asked;
    for (const std::vector<int32>& numbers : heard.numbers_of(&world_services::request_collection))
      asked.push_back({int16(numbers.at(0)), numbers.at(1) != 0});
    return asked;
  }

  MonsterDefinitionsKept kept_definitions;
  // What the world calls through its table during the test.
  world_call_recorder heard;
};

TEST_F(MonsterLevels, ALevelWithABadMonsterDefinitionIsRefusedWhole)
{
  const std::vector<uint8> before = stored_monster_definitions(NUMBER_OF_MONSTER_TYPES);
  level_records level = three_room_level();
  // Three definitions are enough: the bad one is type 1, with a changed but acceptable type 0
  // before it.
  std::vector<uint8> physics = stored_monster_definitions(3);
  physics[2] = 0x01;                                   // type 0's vitality: fine
  physics[SIZEOF_monster_definition + 124] = 0x00;     // type 1's melee projectile
  physics[SIZEOF_monster_definition + 125] = 0x27;     // 39: none such
  level.raw_tags[MONSTER_PHYSICS_TAG] = physics;
  LogCapture log;
  EXPECT_FALSE(load(level, false));
  EXPECT_EQ(errUnknownWadVersion, game_error_get());
  EXPECT_NE(std::string::npos, log.body().find("monster definition #1: an attack's projectile type is out of range"))
      << log.body();
  // Had the loader copied entries while checking them, the new vitality of type 0 would be in the
  // table by now.
  EXPECT_EQ(before, stored_monster_definitions(NUMBER_OF_MONSTER_TYPES));

  // Put right, the level brings its definitions.
  physics[SIZEOF_monster_definition + 125] = 0x26;
  level.raw_tags[MONSTER_PHYSICS_TAG] = physics;
  game_error_clear();
  EXPECT_TRUE(load(level, false));
  // Only the high byte was changed, to 0x01; the low byte 0x14 is the one the table already had,
  // giving 276.
  EXPECT_EQ(0x0114, monster_definition_at(0)->vitality);
  EXPECT_EQ(38, monster_definition_at(1)->melee_attack.type);
}

// The world now in place as a saved game holds it, monsters included.
level_records saved_world(const level_records& fresh)
{
  level_records saved = preprocessed_from_world(fresh);
  // The lights move from the form of a fresh level to that of a saved one, taken from the running
  // world, so they must not be present twice.
  saved.lights.clear();
  saved.saved_lights.assign(lights.begin(), lights.end());
  saved.medias.assign(medias.begin(), medias.end());
  // Has to come before the packing: the object and monster counts set here go into the dynamic
  // data and give the sizes of the two arrays below.
  recalculate_map_counts();
  std::vector<uint8> world(SIZEOF_dynamic_data);
  pack_dynamic_data(world.data(), dynamic_world, 1);
  saved.raw_tags[DYNAMIC_STRUCTURE_TAG] = world;
  std::vector<uint8> object_bytes(size_t(dynamic_world->object_count) * SIZEOF_object_data);
  pack_object_data(object_bytes.data(), objects.data(), size_t(dynamic_world->object_count));
  saved.raw_tags[OBJECT_STRUCTURE_TAG] = object_bytes;
  std::vector<uint8> monster_bytes(size_t(dynamic_world->monster_count) * SIZEOF_monster_data);
  pack_monster_data(monster_bytes.data(), monsters.data(), size_t(dynamic_world->monster_count));
  saved.raw_tags[MONSTERS_STRUCTURE_TAG] = monster_bytes;
  // The saved game has the player and terminal chunks, but they hold no records.
  saved.raw_tags[PLAYER_STRUCTURE_TAG] = {};
  saved.raw_tags[TERMINAL_STATE_TAG] = {};
  saved.raw_tags[AUTOMAP_LINES] = std::vector<uint8>(automap_lines.begin(), automap_lines.end());
  saved.raw_tags[AUTOMAP_POLYGONS] = std::vector<uint8>(automap_polygons.begin(), automap_polygons.end());
  return saved;
}

TEST_F(MonsterLevels, SavedMonstersComeBackAsTheyWereOrTheGameIsRefused)
{
  const level_records fresh = three_room_level();
  ASSERT_TRUE(load(fresh, false));
  // A dormant fighter in room 0 and an active trooper locked on it in room 1.
  const int16 fighter_object = new_object_in_polygon(point3d(300, 500, 0), 0, 0x0200, 0);
  const int16 trooper_object = new_object_in_polygon(point3d(1500, 500, 128), 1, 0x0900, 0);
  ASSERT_NE(NONE, fighter_object);
  ASSERT_NE(NONE, trooper_object);
  const int16 owners[2] = {fighter_object, trooper_object};
  for (int16 i = 0; i < 2; ++i) {
    // The monsters are linked to their objects by hand, in both directions, since the restoring
    // check refuses a pair that names each other in one direction only.
    object_data* o = get_object_data(owners[i]);
    SET_OBJECT_OWNER(o, _object_is_monster);
    o->permutation = i;
    monster_data& m = monsters[size_t(i)];
    // The fill leaves odd values in the fields not set below, and the restored world must bring
    // those back unchanged too.
    memset(static_cast<void*>(&m), 0x80, sizeof(m));
    m.type = i == 0 ? _monster_minor_fighter : _monster_minor_trooper;
    m.flags = uint16(SLOT_IS_USED_BIT | (i == 0 ? _monster_never_activated : MONSTER_IS_ACTIVE_BIT));
    m.object_index = owners[i];
    m.goal_polygon_index = NONE;
    m.sound_polygon_index = int16(i);
    m.last_alert_tick = 0x12345678;
  }
  // The trooper is active, so the fill in these three fields would be refused on restoring.
  monsters[1].action = _monster_is_moving;
  monsters[1].mode = _monster_locked;
  monsters[1].target_index = 0;
  const level_records saved = saved_world(fresh);
  random_seed_store(0x2468); // restoring draws nothing
  const std::vector<world_hash_part> expected = world_state_hash_parts();

  // Another level goes in between and empties the slots; otherwise a restore that did nothing
  // would find the old monsters and pass.
  ASSERT_TRUE(load(single_room_level(), false));
  EXPECT_FALSE(SLOT_IS_USED(&monsters[0]));
  ASSERT_TRUE(load(saved, true));
  EXPECT_EQ("", differing_world_hash_parts(expected, world_state_hash_parts()));
  EXPECT_EQ(0x12345678, monsters[1].last_alert_tick);
  EXPECT_EQ(_monster_minor_trooper, get_monster_data(1)->type);

  const struct {
    const char* name;
    // The offset is the field's place in the 64-byte record: 0 is the type, 14 the action, 16 the
    // target and 30 the object.
    size_t monster, offset;
    int16 value;
  } damages[] = {
      {"a type past the table", 0, 0, 47},
      {"a monster without its object", 1, 30, NONE},
      {"an active monster teleporting", 1, 14, _monster_is_teleporting},
      {"an active monster locked on a free slot", 1, 16, 2},
  };
  for (const auto& d : damages) {
    SCOPED_TRACE(d.name);
    // Each row damages its own copy of the sound save.
    level_records damaged = saved;
    std::vector<uint8>& bytes = damaged.raw_tags[MONSTERS_STRUCTURE_TAG];
    // The two bytes are written high first, as the record stores them: NONE becomes FF FF.
    bytes[d.monster * SIZEOF_monster_data + d.offset] = uint8(uint16(d.value) >> 8);
    bytes[d.monster * SIZEOF_monster_data + d.offset + 1] = uint8(d.value);
    LogCapture log;
    game_error_clear();
    EXPECT_FALSE(load(damaged, true));
    EXPECT_EQ(errUnknownWadVersion, game_error_get());
    EXPECT_NE(std::string::npos, log.body().find("monster #" + std::to_string(d.monster) + ": ")) << log.body();
    // A refused save must leave the world of the earlier successful restore in place, down to the
    // same hash.
    EXPECT_EQ("", differing_world_hash_parts(expected, world_state_hash_parts())) << "the world stays";
  }
}

// ---- Damage kicks ----

struct kick_values {
  int16 base;
  float mult;
  bool vertical;
};

// Copies the values instead of keeping pointers, because damage_kick_for gives the live entries,
// which a parse or reset changes in place.
std::vector<kick_values> kicks_now()
{
  std::vector<kick_values> kicks;
  for (int16 t = 0; t < NUMBER_OF_DAMAGE_TYPES; ++t) {
    const damage_kick_definition* k = damage_kick_for(t);
    kicks.push_back({k->base, k->mult, k->vertical});
  }
  return kicks;
}

// Floats are compared exactly, which holds here because the expected multipliers are values a
// float represents without rounding, or the bound constant itself.
bool same_kicks(const std::vector<kick_values>& a, const std::vector<kick_values>& b)
{
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].base != b[i].base || a[i].mult != b[i].mult || a[i].vertical != b[i].vertical)
      return false;
  return true;
}

TEST(DamageKicks, BuiltInKicksPushByTheDamageExceptWhereSaidOtherwise)
{
  const struct {
    int16 type, base;
    float mult;
    bool vertical;
  } special[] = {
      {_damage_explosion, 0, 1.0f, true}, {_damage_staff, 0, 3.0f, true},       {_damage_compiler, 0, 3.0f, true},
      {_damage_fusion, 0, 0.0f, false},   {_damage_teleporter, 250, 0.0f, false}, {_damage_yeti_claws, 0, 3.0f, true},
      {_damage_shotgun, 0, 0.0f, true},
  };
  // The rule for a type not listed above: no base, a multiplier of 1 and no vertical push.
  std::vector<kick_values> expected(NUMBER_OF_DAMAGE_TYPES, kick_values{0, 1.0f, false});
  for (const auto& s : special)
    expected[size_t(s.type)] = {s.base, s.mult, s.vertical};
  EXPECT_TRUE(same_kicks(expected, kicks_now()));
  // Outside the table the answer is null; unlike the monster definition lookup it does not stop
  // the program.
  EXPECT_EQ(nullptr, damage_kick_for(NUMBER_OF_DAMAGE_TYPES));
  EXPECT_EQ(nullptr, damage_kick_for(NONE));
}

class KickElement : public testing::Test {
protected:
  void SetUp() override
  {
    setup_configuration_tree();
    allocate_world_records();
    // Taken before any parse, so it is the state each reset has to return to.
    built_in = kicks_now();
  }
  // Runs even when an assertion has ended the test early, so changed kicks do not leak into later
  // tests.
  void TearDown() override { reset_configuration_values(); }
  // The kick elements inside a configuration.
  bool parse(const std::string& kicks)
  {
    // The block serves several parses, and errors of an earlier row would otherwise be counted
    // against the next.
    block.interpret_errors.clear();
    block.parse_errors.clear();
    return parse_block(block, get_configuration_tree_root(),
                       "<solenari><damage_kicks>" + kicks + "</damage_kicks></solenari>");
  }
  std::vector<kick_values> built_in;
  RecordingDataBlock block;
};

TEST_F(KickElement, AKickChangesWhatItGivesOfTheEntryItNames)
{
  const struct {
    const char* name;
    const char* element;
    int16 type;
    // Attributes not given keep their built-in values: changing only vertical in entry 1 leaves
    // its multiplier of 3, and changing only mult in entry 12 leaves its base of 250.
    kick_values result; // of that entry
    // A bad attribute does not discard the good ones beside it: with base 32768 refused, vertical
    // is still set, and with mult refused the base of 3 is taken. An index that is missing or bad
    // changes no entry at all.
    const char* error;  // the first error reported, "" none
  } cases[] = {
      {"all three", "<kick index=\"9\" base=\"-40\" mult=\"2.5\" vertical=\"true\"/>", 9, {-40, 2.5f, true}, ""},
      {"vertical alone", "<kick index=\"1\" vertical=\"0\"/>", 1, {0, 3.0f, false}, ""},
      {"base alone", "<kick index=\"23\" base=\"32767\"/>", 23, {32767, 0.0f, true}, ""},
      {"mult alone, names in any case", "<KICK INDEX=\"12\" Mult=\"-0.5\"/>", 12, {250, -0.5f, false}, ""},
      {"index only", "<kick index=\"0\"/>", 0, {0, 1.0f, true}, ""},
      {"no index", "<kick base=\"5\" mult=\"9\" vertical=\"1\"/>", 0, {0, 1.0f, true}, "attributes missing"},
      {"index 24", "<kick index=\"24\" base=\"5\"/>", 0, {0, 1.0f, true}, "out of range"},
      {"index -1", "<kick index=\"-1\" base=\"5\"/>", 0, {0, 1.0f, true}, "out of range"},
      {"index no number", "<kick index=\"x\" base=\"5\"/>", 0, {0, 1.0f, true}, "bad numerical value"},
      {"base too large", "<kick index=\"2\" base=\"32768\" vertical=\"t\"/>", 2, {0, 1.0f, true}, "out of range"},
      {"mult no number", "<kick index=\"2\" mult=\"nan\" base=\"3\"/>", 2, {3, 1.0f, false}, "bad numerical value"},
      {"mult too large for a float", "<kick index=\"2\" mult=\"1e39\"/>", 2, {0, 1.0f, false}, "out of range"},
      {"a huge mult is held at the bound", "<kick index=\"2\" mult=\"1e30\"/>", 2,
       {0, MAXIMUM_KICK_MULTIPLIER, false}, ""},
      {"and a huge negative one", "<kick index=\"7\" mult=\"-3e38\"/>", 7, {0, -MAXIMUM_KICK_MULTIPLIER, false}, ""},
      {"the bound itself is kept", "<kick index=\"2\" mult=\"16384\"/>", 2, {0, 16384.0f, false}, ""},
      {"vertical no boolean", "<kick index=\"5\" base=\"7\" vertical=\"maybe\"/>", 5, {7, 1.0f, false},
       "bad boolean value"},
      {"another attribute", "<kick index=\"5\" force=\"7\"/>", 5, {0, 1.0f, false}, "unrecognized tag"},
      {"an attribute given twice", "<kick index=\"6\" base=\"1\" BASE=\"2\"/>", 6, {0, 1.0f, false},
       "attribute multiply specified"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The result is ignored because some rows are meant to report errors; what counts is the
    // reasons listed and the table afterwards.
    parse(c.element);
    if (*c.error)
      EXPECT_TRUE(reported_reasons(block.interpret_errors, {c.error}, zml_errors_named::first_ones));
    else
      EXPECT_TRUE(reported_reasons(block.interpret_errors, {}));
    // Starting from the whole built-in table means that a change to any entry other than the named
    // one also fails the row.
    std::vector<kick_values> expected = built_in;
    expected[size_t(c.type)] = c.result;
    EXPECT_TRUE(same_kicks(expected, kicks_now()));
    // Without this reset the next row would start from the changed table, and its expectation
    // starts from the built-in one.
    reset_configuration_values();
    EXPECT_TRUE(same_kicks(built_in, kicks_now()));
  }
}

TEST_F(KickElement, AResetReturnsToTheTableBeforeThePass)
{
  // Entry 3 is named twice, and the second element adds to the first: the base of 11 stays and the
  // multiplier becomes 2.
  ASSERT_TRUE(parse("<kick index=\"3\" base=\"11\"/><kick index=\"4\" mult=\"4\"/><kick index=\"3\" mult=\"2\"/>"));
  const damage_kick_definition* three = damage_kick_for(3);
  EXPECT_EQ(11, three->base);
  EXPECT_EQ(2.0f, three->mult);
  EXPECT_EQ(4.0f, damage_kick_for(4)->mult);
  // A second pass before any reset keeps the first copy.
  ASSERT_TRUE(parse("<kick index=\"5\" base=\"1\"/>"));
  // One reset must undo both passes. If the second pass had copied the table anew, entries 3 and 4
  // would come back with their changed values.
  reset_configuration_values();
  EXPECT_TRUE(same_kicks(built_in, kicks_now()));
  // A reset without a pass changes nothing.
  reset_configuration_values();
  EXPECT_TRUE(same_kicks(built_in, kicks_now()));
}

// ---- The world hash ----

TEST_F(Monsters, TheWorldHashCoversMonstersTheirDefinitionsAndTheKicks)
{
  place(3, _monster_minor_fighter);
  const std::vector<world_hash_part> before = world_state_hash_parts();
  // Each change writes a value that differs from what place() or the table holds, and the list
  // below gives in the same order the part of the hash that should notice. An empty name means no
  // difference.
  const std::function<void()> changes[] = {
      [] { monsters[3].random_flight_height = 1; },
      [] { monsters[3].sound_location.z = 1; },
      [] { monsters[3].last_alert_tick = 1; },
      // A free slot's leftovers are never read again, nor saved.
      [] { monsters[monsters.size() - 1].last_alert_tick = 1; },
      [] { monster_definitions[46].ranged_attack.dz = 1; },
      [] { set_player_vision(0, 0, 0, 1); },
  };
  const char* parts[] = {"monsters", "monsters", "monsters", "", "monster definitions", "monster definitions"};
  for (size_t i = 0; i < std::size(changes); ++i) {
    SCOPED_TRACE(i);
    // Lives for one pass of the loop, so the definitions are back before the next change is made.
    MonsterDefinitionsKept kept;
    // Both slots are copied whichever change is due, so one pair of assignments below undoes any
    // of them.
    const monster_data saved = monsters[3], last = monsters[monsters.size() - 1];
    changes[i]();
    EXPECT_EQ(parts[i], differing_world_hash_parts(before, world_state_hash_parts()));
    monsters[3] = saved;
    monsters[monsters.size() - 1] = last;
  }
  // Shows that the loop put everything back, without which the kick check below would prove
  // nothing.
  EXPECT_EQ("", differing_world_hash_parts(before, world_state_hash_parts()));

  setup_configuration_tree();
  RecordingDataBlock block;
  ASSERT_TRUE(parse_block(block, get_configuration_tree_root(),
                          "<solenari><damage_kicks><kick index=\"20\" vertical=\"1\"/></damage_kicks></solenari>"));
  // The kicks have no part of their own; a change to one shows up under the monster definitions.
  EXPECT_EQ("monster definitions", differing_world_hash_parts(before, world_state_hash_parts()));
  reset_configuration_values();
  // The hash follows the live kick table, so the reset brings back the earlier value.
  EXPECT_EQ("", differing_world_hash_parts(before, world_state_hash_parts()));
}

} // namespace
