// Placement: the rules read from their stored bytes, the initial population
// at saved and random locations, where random placement is allowed, losses
// replaced at once, the periodic pass with its random extras, monsters only
// while they are in play, the choice of a player's start and the monster
// types whose shapes and sounds a level needs.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Logging.h"
#include "effects.h"
#include "items.h"
#include "log_capture.h"
#include "map_constructors.h"
#include "monsters.h"
#include "objects.h"
#include "physics.h"
#include "placement.h"
#include "player.h"
#include "world_call_recorder.h"
#include "world_fixtures.h"
#include "world_hash.h"

namespace {

// Drives placement against small built maps and checks the global world tables it changes. A
// typical case adds rooms to the builder, installs the world, lists saved locations, installs a
// rule table, and then calls place_initial_objects or steps the clock through recreate_objects.
// That order matters, because installing the world empties the saved locations, the monsters and
// the players. The results are read back from the object and monster tables and from the counters
// in dynamic_world. A fixed random seed at each install makes the draws repeat from run to run.
const int16 MONSTERS_IN_PLAY = 0x10;
const shape_ref BODY_SHAPE = 0x0101;

// With the three defaults a rule has no random extras and may use only saved locations, so a case
// that leaves them out sees just the initial, minimum and maximum counts at work.
object_frequency_definition rule(int16 initial, int16 minimum, int16 maximum, int16 random_count = 0,
                                 uint16 random_chance = 0, bool random_locations = false)
{
  object_frequency_definition r;
  r.flags = random_locations ? _reappears_in_random_location : 0;
  r.initial_count = initial;
  r.minimum_count = minimum;
  r.maximum_count = maximum;
  r.random_count = random_count;
  r.random_chance = random_chance;
  return r;
}

// The level's rules, packed as a map holds them and read back.
struct placement_rules {
  // Both arrays start zeroed, so a type that a case does not mention asks for nothing.
  object_frequency_definition monsters[MAXIMUM_OBJECT_TYPES] = {};
  object_frequency_definition items[MAXIMUM_OBJECT_TYPES] = {};

  // Going through packed bytes rather than writing the table directly means that every case using
  // these rules also passes through the reading code. The whole table is replaced, so rules
  // installed earlier do not linger.
  void install() const
  {
    std::vector<uint8> m(MAXIMUM_OBJECT_TYPES * SIZEOF_object_frequency_definition);
    std::vector<uint8> i(m.size());
    pack_object_frequency_definition(m.data(), monsters, MAXIMUM_OBJECT_TYPES);
    pack_object_frequency_definition(i.data(), items, MAXIMUM_OBJECT_TYPES);
    placement_from_map(m.data(), i.data());
  }
};

// Builds on a zeroed map_object, so the flags and any field not set here are 0. The meaning of
// index depends on type: the item or monster type for those two, the team for a player start.
map_object saved(int16 type, int16 index, world_distance x, world_distance y, int16 polygon, int16 facing = 0)
{
  map_object o = map_object();
  o.type = type;
  o.index = index;
  o.facing = facing;
  o.polygon_index = polygon;
  o.location = point3d(x, y, 0);
  return o;
}

// The monsters living now, in slot order: their types, whether they are
// active, and their places (their objects').
struct made_monster {
  object_location location;
  int16 type;
  bool active;
};
// A monster's place is read from its object through object_index, so a used slot must have a live
// object. Slot order is kept, which lets a case relate the first entry to the lowest used slot.
std::vector<made_monster> made_monsters()
{
  std::vector<made_monster> made;
  for (const monster_data& monster : monsters) {
    if (SLOT_IS_FREE(&monster))
      continue;
    made_monster m;
    m.location = object_location();
    m.type = monster.type;
    m.active = MONSTER_IS_ACTIVE(&monster);
    const object_data* object = get_object_data(monster.object_index);
    m.location.location = object->location;
    m.location.polygon_index = object->polygon;
    m.location.yaw = object->facing;
    made.push_back(m);
  }
  return made;
}

class Placement : public testing::Test {
protected:
  // Installs an all-zero table, because the rules are global and a case that installs none must
  // not inherit any.
  void SetUp() override
  {
    placement_rules().install();
  }
  // Puts the shared tables back to an empty state, since suites that run later in the same process
  // use the same globals.
  void TearDown() override
  {
    placement_rules().install();
    monsters.zero_all();
    map_objects.release();
    initialize_players();
  }

  // May be called again within one case to start afresh on the same rooms, as the row loops do. It
  // leaves the rule table alone, so rules installed before it stay in force.
  void install(int16 player_count = 0)
  {
    builder.install();
    static_world->physics_model = 0;
    monsters.zero_all();
    initialize_players();
    // Saved locations are dropped here, so set_map_objects has to come after install.
    map_objects.assign_zeroed(0);
    dynamic_world->player_count = player_count;
    dynamic_world->game_information.game_options = MONSTERS_IN_PLAY;
    // Every install starts from the same seed, so two runs with the same steps make the same
    // draws.
    random_seed_store(0x2345);
  }

  // The list and dynamic_world->map_object_count are separate and must agree, so both are set
  // together. A later call replaces the earlier list.
  void set_map_objects(const std::vector<map_object>& list)
  {
    map_objects.assign_zeroed(list.size());
    std::copy(list.begin(), list.end(), map_objects.begin());
    dynamic_world->map_object_count = int16(list.size());
  }

  // Gives a player a body by using the monster slot with the player's own number, then linking
  // player, monster and object to each other. Call it after install, which zeroes the monsters and
  // resets the players.
  static void make_body(int16 player_index, world_coord3d location, int16 polygon_index)
  {
    monster_data& monster = monsters[size_t(player_index)];
    MARK_SLOT_AS_USED(&monster);
    monster.type = 0;
    const int16 legs = new_object_in_polygon(location, polygon_index, BODY_SHAPE, 0);
    // A failed ASSERT leaves only this helper; the calling case carries on, with the links below
    // unset.
    ASSERT_NE(legs, NONE);
    SET_OBJECT_OWNER(get_object_data(legs), _object_is_monster);
    // For a monster's object the permutation holds the monster slot, whereas for an item's object
    // it holds the item type.
    get_object_data(legs)->permutation = player_index;
    monster.object_index = legs;
    players[player_index].monster_index = player_index;
    players[player_index].object_index = legs;
    initialize_player_physics_variables(player_index);
  }

  // The item objects of the type, by their places.
  static std::vector<std::pair<world_distance, world_distance>> items_of(int16 type)
  {
    // Sorting by place makes the result independent of which object slots were used. Heights are
    // left out.
    std::vector<std::pair<world_distance, world_distance>> found;
    for (const object_data& o : objects) {
      // The owner has to be checked as well as the permutation, because a monster's object keeps
      // its slot number in that same field and could match by chance.
      if (SLOT_IS_USED(&o) && GET_OBJECT_OWNER(&o) == _object_is_item && o.permutation == type)
        found.push_back({o.location.x, o.location.y});
    }
    std::sort(found.begin(), found.end());
    return found;
  }

  // Sets the clock outright and runs a single recreate_objects. Ticks that are jumped over are not
  // made up, so going from 451 to 902 runs the pass at 902 and nothing between.
  static void tick_to(int32 tick_count)
  {
    dynamic_world->tick_count = tick_count;
    recreate_objects();
  }

  // Rooms are numbered in the order they are added, from 0, and those numbers are the polygon
  // indices used in the saved locations.
  world_map_builder builder;
};

// ---- The rules ----

TEST_F(Placement, RulesReadFromTheirStoredBytesItemsFirstWithoutMarines)
{
  builder.add_rectangle(0, 0, 1024, 1024);
  install();
  // One rule as the field table lays it out: flags, initial, minimum,
  // maximum, random count, random chance, big-endian 16-bit each.
  const uint8 stored[SIZEOF_object_frequency_definition] = {0x00, 0x01, 0x00, 0x03, 0x00, 0x02,
                                                            0x00, 0x05, 0xFF, 0xFF, 0x80, 0x00};
  // Both halves start as zero bytes, so only the entries copied in below carry a rule.
  std::vector<uint8> monster_bytes(MAXIMUM_OBJECT_TYPES * SIZEOF_object_frequency_definition, 0);
  std::vector<uint8> item_bytes(monster_bytes.size(), 0);
  // The same twelve bytes go in at monster 5 and item 4. Different positions show which half of
  // the table each one lands in.
  std::copy(stored, stored + sizeof(stored), monster_bytes.begin() + 5 * SIZEOF_object_frequency_definition);
  std::copy(stored, stored + sizeof(stored), monster_bytes.begin()); // marines
  std::copy(stored, stored + sizeof(stored), item_bytes.begin() + 4 * SIZEOF_object_frequency_definition);
  placement_from_map(monster_bytes.data(), item_bytes.data());

  const object_frequency_definition* table = placement_table_data();
  // Items fill the first MAXIMUM_OBJECT_TYPES entries and monsters follow, so item 4 is table[4]
  // and monster 5 is table[MAXIMUM_OBJECT_TYPES + 5]. The bytes FF FF read as the signed value -1,
  // which is NONE, while 80 00 must stay the unsigned 0x8000 and not turn negative.
  for (const object_frequency_definition* r : {&table[4], &table[MAXIMUM_OBJECT_TYPES + 5]}) {
    EXPECT_EQ(r->flags, _reappears_in_random_location);
    EXPECT_EQ(r->initial_count, 3);
    EXPECT_EQ(r->minimum_count, 2);
    EXPECT_EQ(r->maximum_count, 5);
    EXPECT_EQ(r->random_count, NONE);
    EXPECT_EQ(r->random_chance, 0x8000);
  }
  EXPECT_EQ(table[MAXIMUM_OBJECT_TYPES].initial_count, 0) << "a map's marines are never placed";
  // Entry 5 of the item half stays empty, so the rule of monster 5 has not been written there by
  // mistake.
  EXPECT_EQ(table[5].initial_count, 0);

  // Marines asked for place nothing.
  std::fill(monster_bytes.begin() + SIZEOF_object_frequency_definition, monster_bytes.end(), 0);
  // Monster entry 0 is now the only monster rule with counts. The item rule is still installed,
  // which is why only the monsters are checked afterwards.
  placement_from_map(monster_bytes.data(), item_bytes.data());
  place_initial_objects();
  EXPECT_TRUE(made_monsters().empty());
}

TEST_F(Placement, NegativeCountsOfPlacedTypesAreLoggedAndKept)
{
  // The capture must be in place before the rules are installed, because the messages are written
  // while the table is read.
  LogCapture log;
  builder.add_rectangle(0, 0, 1024, 1024);
  install();
  placement_rules rules;
  // Within each half, every bad entry has a different kind of count, so the message alone tells
  // which entry was reported. Monster 46 and item 35 are still checked, while monster 47 and item
  // 36 just past them are not.
  rules.monsters[1].initial_count = -1;
  rules.monsters[46].minimum_count = -3;
  rules.monsters[47].maximum_count = -1; // never placed: not checked
  rules.items[35].maximum_count = -2;
  rules.items[36].initial_count = -1;
  rules.install();
  const std::string text = log.body();
  EXPECT_NE(text.find("bad monster initial count.;g;"), std::string::npos) << text;
  EXPECT_NE(text.find("bad monster minimum count.;g;"), std::string::npos);
  EXPECT_EQ(text.find("bad monster maximum count.;g;"), std::string::npos);
  EXPECT_NE(text.find("bad item maximum count.;g;"), std::string::npos);
  EXPECT_EQ(text.find("bad item initial count.;g;"), std::string::npos);
  // The value is reported but not clamped, so the placement code has to cope with a negative
  // minimum, as the passes below show.
  EXPECT_EQ(placement_table_data()[MAXIMUM_OBJECT_TYPES + 46].minimum_count, -3);

  // Such counts place nothing and break nothing.
  place_initial_objects();
  // Runs the passes at 451, 902 and 1353.
  for (int32 t = 451; t <= 1353; t += 451)
    tick_to(t);
  EXPECT_TRUE(made_monsters().empty());
}

// ---- Initial placement ----

TEST_F(Placement, InitialItemsTakeTheSavedLocationsThenRandomOnesWhereAllowed)
{
  builder.add_corridor(12, 0, 0, 1024, 1024);
  install();
  set_map_objects({saved(_saved_item, _item_magnum, 100, 100, 0), saved(_saved_item, _item_magnum, 1100, 100, 1),
                   saved(_saved_item, _item_magnum, 2100, 100, 2), saved(_saved_item, _item_shotgun, 300, 300, 0),
                   saved(_saved_monster, _item_magnum, 500, 500, 0)});
  dynamic_world->level_counter_a = 7;
  dynamic_world->level_counter_b = 9;

  struct row {
    const char* what;
    bool random_ok;
    int16 initial;
    size_t placed, at_saved;
  } rows[] = {
      {"fewer than the saved locations", false, 2, 2, 2},
      {"more, without random locations", false, 5, 3, 3},
      {"more, with random locations", true, 5, 5, 3},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // Each row needs an empty world, since items left from the row before would be counted again.
    install();
    // The last two entries must not serve the magnum rule. The shotgun location has another index,
    // and the monster location has the magnum's number but another type, so matching on the index
    // alone would wrongly take it.
    set_map_objects({saved(_saved_item, _item_magnum, 100, 100, 0), saved(_saved_item, _item_magnum, 1100, 100, 1),
                     saved(_saved_item, _item_magnum, 2100, 100, 2), saved(_saved_item, _item_shotgun, 300, 300, 0),
                     saved(_saved_monster, _item_magnum, 500, 500, 0)});
    // Both counters start at values other than 0, so the zeros checked below show that
    // place_initial_objects clears them.
    dynamic_world->level_counter_a = 7;
    dynamic_world->level_counter_b = 9;
    placement_rules rules;
    // The random count of 4 has a chance of 0, so it adds no items here and serves only to show
    // that it is copied to random_items_left.
    rules.items[_item_magnum] = rule(r.initial, 0, 10, 4, 0, r.random_ok);
    rules.install();
    place_initial_objects();

    const auto places = items_of(_item_magnum);
    EXPECT_EQ(places.size(), r.placed);
    size_t at_saved = 0;
    // Saved magnums lie at y 100, while a random one lies at a room's centre at y 512, so the two
    // kinds can be told apart. In the last row 5 are asked for: 3 fill the saved locations and 2
    // go to centres.
    for (const auto& p : places)
      at_saved += (p.second == 100 && (p.first == 100 || p.first == 1100 || p.first == 2100)) ? 1 : 0;
    EXPECT_EQ(at_saved, r.at_saved);
    // Random locations are polygon centres.
    for (const auto& p : places)
      EXPECT_TRUE(p.second == 100 || p.second == 512) << p.first << "," << p.second;
    EXPECT_EQ(dynamic_world->current_item_count[_item_magnum], int16(r.placed));
    EXPECT_EQ(dynamic_world->random_items_left[_item_magnum], 4);
    EXPECT_EQ(dynamic_world->level_counter_a, 0);
    EXPECT_EQ(dynamic_world->level_counter_b, 0);
    // A saved location does nothing by itself; with no shotgun rule, its location stays empty.
    EXPECT_TRUE(items_of(_item_shotgun).empty());
  }
}

TEST_F(Placement, MonstersOnlyWhileInPlayAndActivatedWhenTheyAppearLater)
{
  builder.add_corridor(2, 0, 0, 1024, 1024);
  install();
  set_map_objects({saved(_saved_monster, 12, 300, 300, 0, 128), saved(_saved_monster, 12, 1300, 300, 1)});
  placement_rules rules;
  // Two at the start, a minimum of one, and no random extras, so anything that appears later is a
  // replacement.
  rules.monsters[12] = rule(2, 1, 4);
  rules.install();

  dynamic_world->game_information.game_options = 0;
  place_initial_objects();
  EXPECT_TRUE(made_monsters().empty());
  tick_to(451);
  EXPECT_TRUE(made_monsters().empty()) << "nor replaced";
  EXPECT_EQ(dynamic_world->random_monsters_left[12], 0);

  // The same world is used again, and its saved locations are still unused because nothing was
  // placed while monsters were out of play.
  dynamic_world->game_information.game_options = MONSTERS_IN_PLAY;
  place_initial_objects();
  ASSERT_EQ(made_monsters().size(), 2u);
  EXPECT_EQ(made_monsters()[0].type, 12);
  EXPECT_EQ(dynamic_world->current_monster_count[12], 2);
  EXPECT_FALSE(made_monsters()[0].active || made_monsters()[1].active) << "the initial ones wait";
  // Only one of the two locations has a facing of 128, and either one may have been filled first,
  // so both monsters are tried.
  const bool facing_kept = made_monsters()[0].location.yaw == 128 || made_monsters()[1].location.yaw == 128;
  EXPECT_TRUE(facing_kept);

  // A death below the minimum is replaced at once, and the new one acts.
  for (int16 dead = 0; dead < 2; ++dead) {
    // The object and the slot go before the loss is reported, because object_was_removed may
    // create the replacement during the call. First death: the count goes from 2 to 1, which meets
    // the minimum, and the waiting monster is the one left. Second death: 1 falls to 0, below the
    // minimum, so a new active monster brings it back to 1.
    remove_object(monsters[size_t(dead)].object_index);
    MARK_SLOT_AS_FREE(&monsters[size_t(dead)]);
    object_was_removed(_object_is_monster, 12);
    EXPECT_EQ(dynamic_world->current_monster_count[12], 1) << "at the minimum, or replaced: " << dead;
    const std::vector<made_monster> living = made_monsters();
    ASSERT_EQ(living.size(), 1u);
    EXPECT_EQ(living[0].active, dead == 1) << "only a replacement acts at once";
  }
}

// ---- Where random placement may go ----

TEST_F(Placement, FreeLocationsByPolygonKindObjectKindAndView)
{
  // At random, platforms, teleporters and both impassable kinds are refused for whichever object
  // is tried. At a saved place, only a detached polygon, or an item-impassable one for an item, is
  // refused. The last two fields are the kind of placement asked about and the expected answer.
  struct row {
    const char* what;
    int16 polygon_type;
    uint16 polygon_flags;
    int16 object_class;
    bool random, free;
  } rows[] = {
      {"a normal floor, an item at random", _polygon_is_normal, 0, _object_is_item, true, true},
      {"item-impassable, an item", _polygon_is_item_impassable, 0, _object_is_item, false, false},
      {"item-impassable, a monster at its place", _polygon_is_item_impassable, 0, _object_is_monster, false, true},
      {"item-impassable, a monster at random", _polygon_is_item_impassable, 0, _object_is_monster, true, false},
      {"monster-impassable at random", _polygon_is_monster_impassable, 0, _object_is_item, true, false},
      {"monster-impassable at its place", _polygon_is_monster_impassable, 0, _object_is_monster, false, true},
      {"a platform at random", _polygon_is_platform, 0, _object_is_monster, true, false},
      {"a platform at its place", _polygon_is_platform, 0, _object_is_item, false, true},
      {"a teleporter at random", _polygon_is_teleporter, 0, _object_is_item, true, false},
      {"a teleporter at its place", _polygon_is_teleporter, 0, _object_is_item, false, true},
      {"detached, at its place", _polygon_is_normal, POLYGON_IS_DETACHED, _object_is_item, false, false},
      {"detached, at random", _polygon_is_normal, POLYGON_IS_DETACHED, _object_is_monster, true, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // Each row installs its own one-room map, because the polygon's type and flags are fixed when
    // the room is added.
    world_map_builder map;
    polygon_options options;
    options.type = r.polygon_type;
    options.flags = r.polygon_flags;
    map.add_rectangle(0, 0, 1024, 1024, options);
    map.install();
    object_location at = object_location();
    at.location = point3d(512, 512, 0);
    // The fourth argument accepts places in a player's sight, so these rows depend on the polygon
    // and the object's class alone.
    EXPECT_EQ(location_is_free(at, 0, r.object_class, true, r.random), r.free);
  }
}

TEST_F(Placement, FreeLocationsByWhatStandsThere)
{
  builder.add_rectangle(0, 0, 4096, 1024);
  builder.add_rectangle(4096, 0, 8192, 1024);
  // The solid line keeps the player in the first room from seeing into the second, which gives one
  // place in sight and one hidden.
  builder.set_solid(point2d(4096, 0), point2d(4096, 1024));
  install(1);
  make_body(0, point3d(3000, 500, 0), 0);
  object_location at = object_location();
  at.location = point3d(1000, 500, 0);

  EXPECT_TRUE(location_is_free(at, 0, _object_is_item, false, false) == false) << "the player sees it";
  EXPECT_TRUE(location_is_free(at, 0, _object_is_item, true, false));
  object_location hidden = at;
  hidden.location = point3d(5000, 500, 0);
  EXPECT_TRUE(location_is_free(hidden, 1, _object_is_item, false, true)) << "behind a wall";

  // At a saved place only an object at exactly that x and y is in the way;
  // at random any object of the kind anywhere in the polygon.
  const int16 effect = new_object_in_polygon(point3d(5500, 200, 0), 1, 0x0300, 0);
  SET_OBJECT_OWNER(get_object_data(effect), _object_is_effect);
  // At random, an effect blocks a monster but not an item. Once the object is owned as an item it
  // is the other way round.
  EXPECT_FALSE(location_is_free(hidden, 1, _object_is_monster, true, true));
  EXPECT_TRUE(location_is_free(hidden, 1, _object_is_item, true, true));
  EXPECT_TRUE(location_is_free(hidden, 1, _object_is_monster, true, false));
  SET_OBJECT_OWNER(get_object_data(effect), _object_is_item);
  EXPECT_TRUE(location_is_free(hidden, 1, _object_is_monster, true, true));
  EXPECT_FALSE(location_is_free(hidden, 1, _object_is_item, true, true));
  // Scenery elsewhere in the room does not stop an item at random, but the same scenery at the
  // exact place does, as the next check shows.
  SET_OBJECT_OWNER(get_object_data(effect), _object_is_scenery);
  EXPECT_TRUE(location_is_free(hidden, 1, _object_is_item, true, true));
  // Its height is 300 while the tested place is at 0, and it still blocks, since only x and y are
  // compared.
  get_object_data(effect)->location = point3d(5000, 500, 300);
  EXPECT_FALSE(location_is_free(hidden, 1, _object_is_item, true, false));
  // One unit to the side is enough to free a saved place; there is no radius around it.
  get_object_data(effect)->location = point3d(5001, 500, 0);
  EXPECT_TRUE(location_is_free(hidden, 1, _object_is_item, true, false));
}

TEST_F(Placement, RandomPlacementSkipsPolygonsWhereItIsNotAllowed)
{
  polygon_options teleporter, platform;
  teleporter.type = _polygon_is_teleporter;
  platform.type = _polygon_is_platform;
  builder.add_rectangle(0, 0, 1024, 1024, teleporter);
  builder.add_rectangle(1024, 0, 2048, 1024);
  builder.add_rectangle(2048, 0, 3072, 1024, platform);
  install();
  placement_rules rules;
  // There are no saved locations, so every item has to be placed at random. Asking for 40 gives
  // the two forbidden rooms many chances to be drawn; how many items succeed is left open, except
  // that there must be at least one.
  rules.items[_item_magnum] = rule(40, 0, 100, 0, 0, true);
  rules.install();
  place_initial_objects();
  const auto places = items_of(_item_magnum);
  ASSERT_FALSE(places.empty());
  for (const auto& p : places)
    EXPECT_EQ(p.first, 1536) << "only the normal room's centre";

  // A level without polygons places nothing at random, and divides by
  // nothing.
  dynamic_world->polygon_count = 0;
  add_objects(_object_is_item, _item_magnum, 3, false);
  add_objects(_object_is_monster, 12, 3, true);
  EXPECT_EQ(items_of(_item_magnum).size(), places.size());
}

// ---- Losses and the periodic pass ----

TEST_F(Placement, APickUpBelowTheMinimumIsReplacedAtOnce)
{
  builder.add_corridor(2, 0, 0, 1024, 1024);
  install(1);
  make_body(0, point3d(500, 500, 0), 0);
  // The slots are emptied to NONE so that the magnum picked up below is the first and its count is
  // exactly 1.
  for (int16& item : players[0].items)
    item = NONE;
  players[0].suit_energy = 20;
  // This global is set for the pick-up and put back to NONE at the end, so later cases do not
  // inherit a current player.
  current_player_index = 0;
  // Two powerups present of a minimum of two, and a third place free for
  // the replacement (the one taken still lies there while it is given).
  set_map_objects({saved(_saved_item, _item_energy_powerup, 600, 500, 0),
                   saved(_saved_item, _item_energy_powerup, 700, 500, 0),
                   saved(_saved_item, _item_energy_powerup, 800, 500, 0), saved(_saved_item, _item_magnum, 450, 500, 0),
                   saved(_saved_item, _item_magnum, 400, 500, 0)});
  placement_rules rules;
  rules.items[_item_energy_powerup] = rule(2, 2, 4, 0, 0, false);
  // One magnum is placed although two locations are saved, so a free place remains. If carrying
  // the magnum lowered its count, a replacement would appear there.
  rules.items[_item_magnum] = rule(1, 1, 2, 0, 0, false);
  rules.install();
  place_initial_objects();
  ASSERT_EQ(items_of(_item_energy_powerup).size(), 2u);
  ASSERT_EQ(items_of(_item_magnum).size(), 1u);

  // For the powerup, the count of 2 drops to 1, below the minimum of 2, and a new one brings it
  // back to 2. For the magnum, the item moves from the floor to the player and the count stays at
  // 1.
  swipe_nearby_items(0);
  EXPECT_EQ(players[0].suit_energy, 150);
  EXPECT_EQ(players[0].items[_item_magnum], 1);
  // The powerup is used up and comes back; the carried magnum still counts.
  EXPECT_EQ(items_of(_item_energy_powerup).size(), 2u);
  EXPECT_EQ(dynamic_world->current_item_count[_item_energy_powerup], 2);
  EXPECT_TRUE(items_of(_item_magnum).empty());
  EXPECT_EQ(dynamic_world->current_item_count[_item_magnum], 1);
  current_player_index = NONE;
}

TEST_F(Placement, ThePeriodicPassComesEvery451TicksWithItsRandomExtras)
{
  builder.add_corridor(4, 0, 0, 1024, 1024);
  struct row {
    const char* what;
    // A random_count of NONE means no limit and is never used up, so left stays NONE. With a limit
    // of 2 and three passes, two extras are placed, left reaches 0, and the third pass adds none.
    int16 random_count;
    uint16 chance;
    size_t after_three_passes;
    int16 left;
  } rows[] = {
      {"no random extras", 0, 65535, 0, 0},
      {"no chance", NONE, 0, 0, NONE},
      {"unlimited, almost sure", NONE, 65535, 3, NONE},
      {"two at most", 2, 65535, 2, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    install();
    placement_rules rules;
    rules.items[_item_shotgun] = rule(0, 0, 10, r.random_count, r.chance, true);
    rules.install();
    // Places nothing, as the initial count is 0, but it has to run because it copies the rule's
    // random count into random_items_left.
    place_initial_objects();
    for (int32 t = 1; t <= 3 * 451; ++t)
      tick_to(t);
    EXPECT_EQ(items_of(_item_shotgun).size(), r.after_three_passes);
    EXPECT_EQ(dynamic_world->random_items_left[_item_shotgun], r.left);
  }

  // The first pass is at tick 451, not before; the minimum is kept up there.
  install();
  placement_rules rules;
  // The initial placement is not run here, so the count is 0 when the pass at 451 comes, and that
  // single pass makes up the whole shortfall of 2.
  rules.items[_item_shotgun] = rule(0, 2, 10, 0, 0, true);
  rules.install();
  tick_to(450);
  EXPECT_TRUE(items_of(_item_shotgun).empty());
  tick_to(451);
  EXPECT_EQ(items_of(_item_shotgun).size(), 2u);

  // Extras stop at the maximum.
  rules.items[_item_shotgun] = rule(0, 0, 3, NONE, 65535, true);
  rules.install();
  for (int32 t = 452; t <= 10 * 451; ++t)
    tick_to(t);
  EXPECT_EQ(items_of(_item_shotgun).size(), 3u);
}

TEST_F(Placement, APassKeepsToTheClockWhateverCameBefore)
{
  // A game restored at tick 1000 places next at 1353, as the game that was
  // saved would have after its pass at 902.
  builder.add_corridor(2, 0, 0, 1024, 1024);
  install();
  placement_rules rules;
  rules.items[_item_shotgun] = rule(0, 1, 10, 0, 0, true);
  rules.install();
  // Passes fall on multiples of 451, and 1353 is three times that. Counting 451 ticks from the
  // restored tick 1000 would give 1451 instead, which is what this case rules out.
  for (int32 t = 1000; t < 1353; ++t)
    tick_to(t);
  EXPECT_TRUE(items_of(_item_shotgun).empty());
  tick_to(1353);
  EXPECT_EQ(items_of(_item_shotgun).size(), 1u);

  // Two worlds that run alike hash alike.
  std::vector<uint64> hashes;
  // install stores the same seed again, so the second run starts from the same state as the first.
  // Any state that install does not reset, or a draw from another source, could make the hashes
  // differ.
  for (int run = 0; run < 2; ++run) {
    install();
    placement_rules r;
    // A chance of 30000 out of the 16-bit range is neither sure nor impossible, so the number of
    // extras depends on the draws and the hash is sensitive to them.
    r.items[_item_shotgun] = rule(2, 1, 10, NONE, 30000, true);
    r.monsters[12] = rule(1, 1, 5, NONE, 30000, true);
    r.install();
    place_initial_objects();
    for (int32 t = 0; t <= 2000; ++t)
      tick_to(t);
    hashes.push_back(world_state_hash());
  }
  EXPECT_EQ(hashes[0], hashes[1]);
}

TEST_F(Placement, CountsFromARestoredWorldStayWithin16Bits)
{
  builder.add_rectangle(0, 0, 1024, 1024);
  install();
  // Both counts start at the end of the 16-bit range, where one more step would wrap round to the
  // opposite sign. They have to stay where they are instead.
  dynamic_world->current_item_count[_item_magnum] = INT16_MAX;
  dynamic_world->current_monster_count[3] = INT16_MIN;
  object_was_created(_object_is_item, _item_magnum);
  object_was_removed(_object_is_monster, 3);
  EXPECT_EQ(dynamic_world->current_item_count[_item_magnum], INT16_MAX);
  // A monster count may be negative, unlike an item count, which is held at 0 below.
  EXPECT_EQ(dynamic_world->current_monster_count[3], INT16_MIN);
  object_was_removed(_object_is_item, _item_shotgun);
  EXPECT_EQ(dynamic_world->current_item_count[_item_shotgun], 0) << "an item count stops at 0";
}

// A plain TEST, since no world is needed: each call has to stop on its assertion. EXPECT_DEATH
// runs the call in a child process, so this process is unaffected. MAXIMUM_OBJECT_TYPES is the
// first type past the end of the tables.
TEST(PlacementDeathTest, CountingRefusesOtherClassesAndTypes)
{
  EXPECT_DEATH(object_was_created(_object_is_item, MAXIMUM_OBJECT_TYPES), "object_type");
  EXPECT_DEATH(object_was_removed(_object_is_projectile, 1), "Assertion failed: false");
  EXPECT_DEATH(add_objects(_object_is_scenery, 1, 1, false), "object_class");
}

// ---- Player starts ----

TEST_F(Placement, PlayerStartsAwayFromTheEyesOfThePlayersAlreadyThere)
{
  builder.add_rectangle(0, 0, 4096, 1024);
  builder.add_rectangle(4096, 0, 8192, 1024);
  builder.set_solid(point2d(4096, 0), point2d(4096, 1024));
  install(1);
  make_body(0, point3d(500, 500, 0), 0);
  object_location start = object_location();

  // No start: none chosen, after one draw.
  const uint16 seed = get_random_seed();
  EXPECT_EQ(choose_player_start(1, NONE, &start), NONE);
  EXPECT_NE(get_random_seed(), seed);

  // From the player at x 500, the starts are 500, 3000 and 2000 away. The index field holds the
  // team, so the second start belongs to team 1 and the other two to team 0.
  set_map_objects({saved(_saved_player, 0, 1000, 500, 0, 64), saved(_saved_player, 1, 3500, 500, 0),
                   saved(_saved_player, 0, 2500, 500, 0)});
  // Seen from player 0: the farthest start wins.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(choose_player_start(1, NONE, &start), 1);
    EXPECT_EQ(start.location.x, 3500);
  }
  // The number returned counts only the starts of the team asked for. The start at 2500 is third
  // in the list but second of team 0, so the answer is 1, not 2.
  EXPECT_EQ(choose_player_start(1, 0, &start), 1) << "the second start of team 0";
  EXPECT_EQ(start.location.x, 2500);

  // A start behind a wall is not seen at all.
  set_map_objects({saved(_saved_player, 0, 3500, 500, 0), saved(_saved_player, 0, 5000, 500, 1, 96)});
  EXPECT_EQ(choose_player_start(1, NONE, &start), 1);
  EXPECT_EQ(start.location.x, 5000);
  // The facing of the saved start comes back along with its place.
  EXPECT_EQ(start.yaw, 96);

  // Considering no player, every start scores alike: the first examined,
  // which the draw chooses, wins.
  set_map_objects({saved(_saved_player, 0, 1000, 500, 0), saved(_saved_player, 0, 2000, 500, 0),
                   saved(_saved_player, 0, 3000, 500, 0)});
  random_seed_store(0x4321);
  // Takes the draw that the choice is about to make, then stores the seed again so that
  // choose_player_start gets the same number. The expected index is its remainder by 3, the number
  // of starts.
  const uint16 draw = next_global_random();
  random_seed_store(0x4321);
  EXPECT_EQ(choose_player_start(0, NONE, &start), int16(draw % 3));

  // A start the player stands on scores nothing; with no other the last
  // one examined is taken, and its place given.
  set_map_objects({saved(_saved_player, 0, 500, 500, 0, 32)});
  // Cleared so that the place and yaw checked below can come only from this call.
  start = object_location();
  EXPECT_EQ(choose_player_start(1, NONE, &start), 0);
  EXPECT_EQ(start.location.x, 500);
  EXPECT_EQ(start.yaw, 32);
  EXPECT_EQ(choose_player_start(1, 5, &start), NONE) << "no start of team 5";
}

// ---- What a level needs loaded ----

TEST_F(Placement, CollectionsAndSoundsOfTheTypesTheRulesCanPlace)
{
  builder.add_rectangle(0, 0, 1024, 1024);
  install();
  placement_rules rules;
  rules.monsters[0] = rule(3, 0, 0);
  // Types 1, 2, 3 and 6 each qualify by a different route: an initial count, a minimum, unlimited
  // extras with a chance of 2, and a limited count of extras. Their maximum is 0 throughout, so
  // the maximum plays no part in what is loaded.
  rules.monsters[1] = rule(1, 0, 0);
  rules.monsters[2] = rule(0, 1, 0);
  rules.monsters[3] = rule(0, 0, 0, NONE, 2);
  rules.monsters[4] = rule(0, 0, 0, 1, 1);   // chance too small
  rules.monsters[5] = rule(0, 0, 0, 0, 100); // no random count
  rules.monsters[6] = rule(0, 0, 0, 3, 100);
  // Generous counts do not help type 47, nor type 0 above, because neither is ever placed.
  rules.monsters[47] = rule(5, 5, 5);
  rules.install();

  // What the level loads is what types 1, 2, 3 and 6 load, in that order:
  // their collections, their attacks' projectiles and their sounds.
  world_call_recorder heard;
  // Flattens the recorded requests into one list of pairs and then clears the record, so each call
  // returns only what came since the last. Collections come first as number and flag; sounds
  // follow with 200 as a marker. Single and grouped sound loads are written alike, so the way they
  // are grouped does not affect the comparison.
  const auto loaded = [&heard] {
    std::vector<int32> seen;
    for (const std::vector<int32>& r : heard.numbers_of(&world_services::request_collection))
      seen.insert(seen.end(), {r.at(0), r.at(1)});
    for (const world_call& c : heard.calls())
      if (c.service == world_call_recorder::place(&world_services::load_sound) ||
          c.service == world_call_recorder::place(&world_services::load_sounds))
        for (int32 sound : c.numbers)
          if (sound != NONE)
            seen.insert(seen.end(), {200, sound});
    heard.clear();
    return seen;
  };
  // Throws away anything recorded so far, so the next list holds only the requests of the two
  // calls below.
  loaded();
  mark_placed_monster_collections(true);
  load_placed_monster_sounds();
  const std::vector<int32> placed = loaded();
  // Makes the expected list by asking for the four types directly. Comparing whole lists checks
  // order and repeats as well as content, so an extra type or a request left out would show.
  for (int16 type : {1, 2, 3, 6})
    mark_monster_collections(type, true);
  for (int16 type : {1, 2, 3, 6})
    load_monster_sounds(type);
  EXPECT_EQ(placed, loaded());
  std::vector<int32> collections;
  for (int16 type : {1, 2, 3, 6})
    collections.push_back(monster_definition_at(type)->collection);
  // Has to be an ASSERT, because the loop reads placed up to index 2 * collections.size() - 1.
  ASSERT_GE(placed.size(), 2 * collections.size());
  for (size_t i = 0; i < collections.size(); ++i) {
    // The first four requests must be the monsters' own collections in type order, with nothing
    // between them. The number in the message is the position in the list, so 3 there stands for
    // type 6.
    EXPECT_EQ(placed[2 * i], collections[i]) << "type " << i;
    EXPECT_EQ(placed[2 * i + 1], 1) << "loaded";
  }
}

} // namespace
