// What the sample scenario is there to show: every kind of feature the level
// loader reads appears in some level.  A change to the samples that drops
// one of them fails here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "devices.h"
#include "items.h"
#include "level_compiler.h"
#include "monsters.h"
#include "physics_models.h"
#include "sample_levels.h"
#include "scenario_writer.h"

using namespace scenario;

namespace {

// Compiles the sample levels once and searches the results for the features the samples must keep
// showing. Most tests gather what they find over all the levels into sets and flags, then check
// these after the loop, so a feature may sit in whichever level suits it. Checks that concern one
// level, such as indexes into its own tables or object counts against its placement rules, are
// made inside the loop. features_of sums up one level for comparison with a table whose rows
// follow the order of the levels.
const world_distance MAXIMUM_STEP = 341; // the highest floor rise a player climbs

// The compiled levels are shared by all tests of the fixture, so a test must only read them: a
// change made in one would be seen by those that run after it.
class SampleLevels : public testing::Test {
protected:
  // GoogleTest calls this once before the first test of the suite, not before each test.
  static void SetUpTestSuite() { levels = compile_levels(sample_levels()); }
  static std::vector<compiled_level> levels;
};
std::vector<compiled_level> SampleLevels::levels;

bool is_platform(const compiled_level& c, int16 polygon)
{
  // NONE is ruled out first because it is no index into the polygons. Callers can therefore pass a
  // line's owner unchecked.
  return polygon != NONE && c.polygons[size_t(polygon)].type == _polygon_is_platform;
}

TEST_F(SampleLevels, ThreeLevelsInBothForms)
{
  // An assertion that stops the test, since the lines below index the first two levels.
  ASSERT_EQ(3u, levels.size());
  std::set<level_form> forms;
  for (const compiled_level& c : levels)
    forms.insert(c.form);
  EXPECT_EQ(2u, forms.size());
  EXPECT_EQ(level_form::preprocessed, levels[0].form);
  EXPECT_EQ(level_form::fresh, levels[1].form);
}

TEST_F(SampleLevels, RoomsOfSeveralHeightsAndLedgesOnBothSidesOfTheStepHeight)
{
  std::set<world_distance> floors, ceilings;
  bool within = false, beyond = false;
  for (const compiled_level& c : levels) {
    for (const polygon_data& p : c.polygons) {
      floors.insert(p.floor_height);
      ceilings.insert(p.ceiling_height);
    }
    for (const line_data& line : c.lines) {
      const int16 a = line.clockwise_polygon_owner, b = line.counterclockwise_polygon_owner;
      // What remains is a line between two rooms that can be crossed and whose floors stay put. An
      // outer line has no room on one side, and a platform's floor height is no lasting step.
      if (a == NONE || b == NONE || is_platform(c, a) || is_platform(c, b) || (line.flags & SOLID_LINE_BIT))
        continue;
      // The order of the two owners does not matter, as the difference is taken without its sign.
      // A rise of 341 is still within reach, 342 is beyond it, and level floors count as neither.
      const int32 rise = std::abs(int32(c.polygons[size_t(a)].floor_height) - c.polygons[size_t(b)].floor_height);
      within = within || (rise > 0 && rise <= MAXIMUM_STEP);
      beyond = beyond || rise > MAXIMUM_STEP;
    }
  }
  // Sets hold each height once, so this asks for four different floors, not four rooms.
  EXPECT_GE(floors.size(), 4u);
  EXPECT_GE(ceilings.size(), 4u);
  EXPECT_TRUE(within) << "a ledge a player steps onto";
  EXPECT_TRUE(beyond) << "a ledge too high to step onto";
}

TEST_F(SampleLevels, DoorsAndLiftsInBothForms)
{
  std::set<std::pair<level_form, bool>> kinds; // (form, is a door)
  for (const compiled_level& c : levels) {
    for (const static_platform_data& p : c.platforms) {
      EXPECT_TRUE(is_platform(c, p.polygon_index));
      // A door needs both the door flag and the ceiling flag. A platform marked as a door that
      // comes from the floor alone is neither door nor lift and fails the check below.
      const bool is_door = (p.static_flags & _platform_is_door) && (p.static_flags & _platform_comes_from_ceiling);
      const bool is_lift = (p.static_flags & _platform_comes_from_floor) && !(p.static_flags & _platform_is_door);
      EXPECT_TRUE(is_door || is_lift);
      kinds.insert(std::make_pair(c.form, is_door));
    }
    // The reverse of the check above: each record names a platform polygon, and comparing the
    // counts also catches a platform polygon that was left without a record.
    size_t platform_polygons = 0;
    for (const polygon_data& poly : c.polygons)
      platform_polygons += poly.type == _polygon_is_platform;
    EXPECT_EQ(c.platforms.size(), platform_polygons);
  }
  // The preprocessed form must show a door and a lift, the fresh form a door. A fresh lift is not
  // demanded.
  EXPECT_EQ(1u, kinds.count(std::make_pair(level_form::preprocessed, true)));
  EXPECT_EQ(1u, kinds.count(std::make_pair(level_form::preprocessed, false)));
  EXPECT_EQ(1u, kinds.count(std::make_pair(level_form::fresh, true)));
}

TEST_F(SampleLevels, AWaterPoolAndALavaPoolEachFollowingALight)
{
  std::set<int16> types;
  for (const compiled_level& c : levels) {
    // The index matters as well as the liquid, because polygons refer to their liquid by its
    // position in this list.
    for (size_t m = 0; m < c.liquids.size(); ++m) {
      types.insert(c.liquids[m].type);
      // A negative index turns into a huge number when cast to size_t, so this one comparison
      // rejects both ends of the range.
      EXPECT_LT(size_t(c.liquids[m].light_index), c.lights.size());
      EXPECT_LT(c.liquids[m].low, c.liquids[m].high);
      // A pool may have steps out of it, but its deepest floor lies below
      // the lowest surface.
      bool filled = false;
      // Starts at the largest 16-bit value so that the first floor found replaces it. A liquid no
      // polygon uses keeps this value.
      world_distance deepest = 0x7FFF;
      for (const polygon_data& p : c.polygons) {
        if (p.media_index != int16(m))
          continue;
        filled = true;
        deepest = std::min(deepest, p.floor_height);
      }
      EXPECT_TRUE(filled) << "liquid " << m << " fills no room";
      EXPECT_LE(deepest, c.liquids[m].low) << "the pool's floor is below the lowest surface";
    }
  }
  EXPECT_EQ(1u, types.count(0)) << "water";
  EXPECT_EQ(1u, types.count(1)) << "lava";
}

TEST_F(SampleLevels, LightsOfEveryFunctionAndTagSwitchedOnes)
{
  std::set<int16> functions;
  bool tagged = false, starts_off = false;
  for (const compiled_level& c : levels) {
    for (const static_light_data& light : c.lights) {
      // A light has six specifications, three for its active side and three for its inactive side.
      // The function of each is collected, so one used only while a light changes state counts
      // too.
      for (const lighting_function_specification* s :
           {&light.primary_active, &light.secondary_active, &light.becoming_active, &light.primary_inactive,
            &light.secondary_inactive, &light.becoming_inactive})
        functions.insert(s->function);
      tagged = tagged || light.tag != 0;
      starts_off = starts_off || !(light.flags & _light_is_initially_active);
    }
  }
  // The sets must be equal: a missing function fails, and so does one not listed here.
  EXPECT_EQ((std::set<int16>{_constant_lighting_function, _linear_lighting_function, _smooth_lighting_function,
                             _flicker_lighting_function}),
            functions);
  EXPECT_TRUE(tagged);
  EXPECT_TRUE(starts_off);
}

TEST_F(SampleLevels, ObjectsSoundImagesLabelsAndPanels)
{
  std::set<int16> kinds;
  size_t ambient_used = 0, random_used = 0, annotations = 0, panels = 0, terminals = 0;
  for (const compiled_level& c : levels) {
    for (const map_object& o : c.objects)
      kinds.insert(o.type);
    for (const polygon_data& p : c.polygons) {
      // NONE means the polygon has no such sound. Other values must point into the level's own
      // list, which is why the check is made per level and not on the totals.
      if (p.ambient_sound_image_index != NONE) {
        ++ambient_used;
        EXPECT_LT(size_t(p.ambient_sound_image_index), c.ambient_sounds.size());
      }
      if (p.random_sound_image_index != NONE) {
        ++random_used;
        EXPECT_LT(size_t(p.random_sound_image_index), c.random_sounds.size());
      }
    }
    annotations += c.annotations.size();
    // Comparing with zero adds one per panel. Adding the masked flag itself would add the value of
    // the bit.
    for (const side_data& s : c.sides)
      panels += (s.flags & _side_is_control_panel) != 0;
    // Counts levels that have terminals, not the terminals in them, so the check below asks for
    // exactly one such level.
    terminals += !c.terminals.empty();
  }
  // Monsters are left out here; a later test looks at them in more detail.
  for (int16 kind : {OBJECT_SCENERY, OBJECT_ITEM, OBJECT_PLAYER_START, OBJECT_GOAL, OBJECT_SOUND_SOURCE})
    EXPECT_EQ(1u, kinds.count(kind)) << "map object kind " << kind;
  EXPECT_GE(ambient_used, 3u);
  EXPECT_GE(random_used, 3u);
  EXPECT_GE(annotations, 3u);
  EXPECT_GE(panels, 3u);
  EXPECT_EQ(1u, terminals);
}

TEST_F(SampleLevels, EveryLevelHasPlayerStartsAndLevelsForGamesBetweenPlayers)
{
  for (const compiled_level& c : levels) {
    // For a player start the object's index is its team. Several starts of one team count once, so
    // a carnage level needs four different teams, not just four starts.
    std::set<int16> teams;
    for (const map_object& o : c.objects) {
      if (o.type == OBJECT_PLAYER_START)
        teams.insert(o.index);
    }
    EXPECT_FALSE(teams.empty()) << c.info.level_name;
    if (c.info.entry_point_flags & ENTRY_CARNAGE) {
      EXPECT_GE(teams.size(), 4u) << c.info.level_name;
    }
  }
}

// What a game on the samples meets, level by level.
struct level_features {
  // Counts teams, not start objects.
  size_t start_teams;            // teams with a player start
  std::set<int16> item_kinds;    // of the items placement puts down at the start
  std::set<int16> panel_classes; // of the control panels
  bool harmful_floor;
  // END_OF_GAME stands here for an exit that leads to no further level.
  int16 exit_to;                 // level an automatic exit leads to; NONE: no exit
  bool own_physics;              // carries 'PXpx'
};

// Fills the summary and checks the level's consistency on the way. The checks are EXPECTs, which
// let the function go on after a failure and still return its result to the caller.
level_features features_of(const compiled_level& c)
{
  // The number and flags in the summary have no initial values, so each must be assigned before
  // the return. A field added to the struct needs the same care.
  level_features f;
  std::set<int16> teams;
  std::map<int16, int16> items; // type -> item objects of it
  for (const map_object& o : c.objects) {
    if (o.type == OBJECT_PLAYER_START)
      teams.insert(o.index);
    if (o.type == OBJECT_ITEM)
      ++items[o.index];
  }
  f.start_teams = teams.size();
  for (const auto& item : items) {
    // Placement puts an item down at its objects only as its rule says.
    const object_frequency_definition& rule = c.placement[size_t(item.first)];
    // The map must hold as many objects of a type as its rule puts down at the start: three
    // objects with an initial count of two would fail.
    EXPECT_EQ(item.second, rule.initial_count) << c.info.level_name << ", item type " << item.first;
    EXPECT_GE(rule.maximum_count, rule.initial_count) << c.info.level_name << ", item type " << item.first;
    EXPECT_NE(NONE, item_type_kind(item.first)) << c.info.level_name << ", item type " << item.first;
    if (rule.initial_count > 0)
      f.item_kinds.insert(item_type_kind(item.first));
  }
  for (const side_data& side : c.sides) {
    if (!(side.flags & _side_is_control_panel))
      continue;
    const control_panel_definition* definition = control_panel_definition_at(side.control_panel_type);
    EXPECT_NE(nullptr, definition) << c.info.level_name << ", panel type " << side.control_panel_type;
    // The null check above records the failure without stopping, so the loop has to skip this side
    // before the definition is used.
    if (!definition)
      continue;
    f.panel_classes.insert(definition->panel_class);
    // The panel's frames come from the collection its level loads.
    EXPECT_EQ(definition->collection, (side.primary_texture.texture >> 8) & 0x1F) << c.info.level_name;
    if (definition->panel_class == _panel_is_platform_switch) {
      // For a platform switch the permutation is a polygon index. Panels of other classes are not
      // looked up this way.
      const polygon_data& target = c.polygons[size_t(side.control_panel_permutation)];
      EXPECT_EQ(_polygon_is_platform, target.type) << c.info.level_name;
    }
  }
  f.harmful_floor = false;
  // NONE doubles as the sign that no exit was met yet, so a second exit polygon fails the check in
  // the loop.
  f.exit_to = NONE;
  for (const polygon_data& p : c.polygons) {
    f.harmful_floor = f.harmful_floor || p.type == _polygon_is_minor_ouch || p.type == _polygon_is_major_ouch;
    if (p.type == _polygon_is_automatic_exit) {
      EXPECT_EQ(NONE, f.exit_to) << c.info.level_name << ": one exit a level";
      f.exit_to = p.permutation;
    }
  }
  // Looks through all the level's tags, since the physics tag may stand at any place among them.
  bool tagged = false;
  for (const level_tag& tag : level_tags(c))
    tagged = tagged || tag.code == tag_code("PXpx");
  f.own_physics = tagged;
  return f;
}

TEST_F(SampleLevels, EachLevelCarriesItsFeatures)
{
  const level_features expected[] = {
      // Cistern Gate: the way in, to level 1 once the gallery is explored.
      {4,
       {_weapon, _ammunition, _powerup, _item},
       {_panel_is_oxygen_refuel, _panel_is_shield_refuel, _panel_is_double_shield_refuel, _panel_is_light_switch,
        _panel_is_platform_switch, _panel_is_pattern_buffer},
       false, 1, false},
      // Ember Works: hot plates, a terminal.
      {2,
       {_weapon, _ammunition, _powerup},
       {_panel_is_triple_shield_refuel, _panel_is_tag_switch, _panel_is_computer_terminal},
       true, NONE, false},
      // Tidewell Arena: eight teams, a ball, its own physics, the way out.
      {8, {_weapon, _ammunition, _ball}, {}, false, END_OF_GAME, true},
  };
  // Must hold before the loop, which uses one index for both the table and the levels.
  ASSERT_EQ(sizeof expected / sizeof expected[0], levels.size());
  std::set<int16> kinds, classes;
  for (size_t n = 0; n < levels.size(); ++n) {
    SCOPED_TRACE(levels[n].info.level_name);
    const level_features f = features_of(levels[n]);
    EXPECT_EQ(expected[n].start_teams, f.start_teams);
    EXPECT_EQ(expected[n].item_kinds, f.item_kinds);
    EXPECT_EQ(expected[n].panel_classes, f.panel_classes);
    EXPECT_EQ(expected[n].harmful_floor, f.harmful_floor);
    EXPECT_EQ(expected[n].exit_to, f.exit_to);
    EXPECT_EQ(expected[n].own_physics, f.own_physics);
    // The union over the levels is kept too: no single level has to show everything, but together
    // they must.
    kinds.insert(f.item_kinds.begin(), f.item_kinds.end());
    classes.insert(f.panel_classes.begin(), f.panel_classes.end());
  }
  EXPECT_EQ((std::set<int16>{_weapon, _ammunition, _powerup, _item, _ball}), kinds) << "every kind that has items";
  // The set holds distinct classes, so its size reaches the total only when none is missing.
  EXPECT_EQ(size_t(NUMBER_OF_CONTROL_PANEL_CLASSES), classes.size()) << "every panel class";
}

// The arena's models are the built-in ones with gravity halved.
// Monsters of several classes: friends and enemies of the players and of
// each other, flyers and walkers, one that only noise wakes, one that
// teleports in, and a room where two sides fight.
TEST_F(SampleLevels, MonstersOfSeveralClassesAndARoomWhereTheyFight)
{
  bool friend_of_players = false, enemy_of_players = false, flyer = false, walker = false;
  bool woken_by_noise_only = false, teleports_in = false, fight_room = false;
  std::set<uint32> classes;
  for (const compiled_level& c : levels) {
    SCOPED_TRACE(c.info.level_name);
    // Definitions are grouped by polygon within one level, since the same polygon number in
    // another level is a different room.
    std::map<int16, std::vector<const monster_definition*>> by_room;
    std::map<int16, int16> placed; // type -> monster objects of it
    for (const map_object& o : c.objects) {
      if (o.type != OBJECT_MONSTER)
        continue;
      const monster_definition* d = monster_definition_at(o.index);
      // Stops the test on an unknown type, because the definition is dereferenced right below.
      ASSERT_NE(nullptr, d) << "monster type " << o.index;
      ASSERT_NE(_monster_marine, o.index) << "a player's body is never placed";
      classes.insert(d->monster_class);
      // Friends and enemies are bit masks of classes, so the player class is turned into its bit
      // before it is tested against them.
      const uint32 players = monster_class_bit(_class_player);
      friend_of_players = friend_of_players || (d->friends & players);
      enemy_of_players = enemy_of_players || (d->enemies & players);
      (d->flags & _monster_flies ? flyer : walker) = true;
      woken_by_noise_only = woken_by_noise_only || (o.flags & MONSTER_BLIND);
      teleports_in = teleports_in || (o.flags & MONSTER_TELEPORTS_IN);
      by_room[o.polygon_index].push_back(d);
      // Placement rules for monsters follow those for items in one table, so the check below adds
      // MAXIMUM_OBJECT_TYPES to the type, where item types index it directly.
      ++placed[o.index];
    }
    // Placement fills the monster objects only as the type's rule says.
    for (const auto& type : placed)
      EXPECT_EQ(type.second, c.placement[size_t(MAXIMUM_OBJECT_TYPES + type.first)].initial_count)
          << "monster type " << type.first;
    // Every pair in a room is tried, and the hostility must be mutual: if a has b's class among
    // its enemies but b does not have a's, the room does not count.
    for (const auto& room : by_room)
      for (const monster_definition* a : room.second)
        for (const monster_definition* b : room.second)
          fight_room = fight_room || ((a->enemies & b->monster_class) && (b->enemies & a->monster_class));
  }
  EXPECT_TRUE(friend_of_players);
  EXPECT_TRUE(enemy_of_players);
  EXPECT_TRUE(flyer);
  EXPECT_TRUE(walker);
  EXPECT_TRUE(woken_by_noise_only);
  EXPECT_TRUE(teleports_in);
  EXPECT_TRUE(fight_room);
  EXPECT_GE(classes.size(), size_t(3));
}

TEST_F(SampleLevels, TheArenaPullsHalfAsHard)
{
  const compiled_level& arena = levels[2];
  // The sizes must agree before the loop indexes the level's models.
  ASSERT_EQ(size_t(NUMBER_OF_PHYSICS_MODELS), arena.physics_models.size());
  for (int m = 0; m < NUMBER_OF_PHYSICS_MODELS; ++m) {
    // A copy, so halving the gravity leaves the built-in model as it was for whatever runs later.
    physics_constants expected = builtin_physics_models[m];
    expected.gravitational_acceleration /= 2;
    // Compares the whole structure byte for byte, so a change to any constant besides gravity
    // fails as well.
    EXPECT_EQ(0, memcmp(&expected, &arena.physics_models[size_t(m)], sizeof expected)) << m;
  }
}

// The polygon types the samples mark rooms with, as a level stores them: the
// numbers the level-script name table gives their names.
TEST(PolygonTypes, NamesHaveTheStoredNumbers)
{
  // The numbers are written out, not derived from the enumeration: inserting or reordering a type
  // would change what stored levels mean, and shows here.
  const struct {
    int type;
    int stored;
  } types[] = {
      {_polygon_is_normal, 0},       {_polygon_is_base, 4},          {_polygon_is_platform, 5},
      {_polygon_is_teleporter, 10},  {_polygon_is_zone_border, 11},  {_polygon_is_goal, 12},
      {_polygon_is_item_trigger, 16}, {_polygon_must_be_explored, 17}, {_polygon_is_automatic_exit, 18},
      {_polygon_is_minor_ouch, 19},  {_polygon_is_major_ouch, 20},   {_polygon_is_superglue, 23},
  };
  for (const auto& t : types)
    EXPECT_EQ(t.stored, t.type);
  // Types run from 0 to 23, so superglue is the last one. Types not in the table are covered by
  // this count alone.
  EXPECT_EQ(24, NUMBER_OF_POLYGON_TYPES);
}

TEST_F(SampleLevels, ExplorationLevelsHaveRoomsToExploreAndEveryTypeIsKnown)
{
  for (size_t n = 0; n < levels.size(); ++n) {
    const compiled_level& c = levels[n];
    int to_explore = 0;
    for (const polygon_data& p : c.polygons) {
      EXPECT_LT(p.type, NUMBER_OF_POLYGON_TYPES) << n;
      // The comparison yields 0 or 1, so this counts the rooms to explore.
      to_explore += p.type == _polygon_must_be_explored;
    }
    // Levels without the exploration mission may still have such rooms; the demand goes one way
    // only.
    if (c.info.mission_flags & _mission_exploration) {
      EXPECT_GT(to_explore, 0) << "level " << n << " is won by exploring, but has no room to explore";
    }
  }
}

} // namespace
