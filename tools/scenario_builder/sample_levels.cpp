// The sample scenario.  Each level is laid out on a grid of world units;
// the sketches show the map from above, x to the right and y downwards.
// Points are made by the rooms that use them, so a room that shares part of
// a neighbour's wall must list the corners where the neighbour meets it.
#include "sample_levels.h"

#include <algorithm>
#include <cmath>

#include "items.h"
#include "monsters.h"
#include "physics_models.h"
#include "terminal_pictures.h"

namespace scenario {

const char* const SAMPLE_MAP_FILE_NAME = "Map";
const char* const SAMPLE_MAP_VERSION_1_FILE_NAME = "Map (wad version 1)";
const char* const SAMPLE_PHYSICS_FILE_NAME = "Physics Model";
const char* const SAMPLE_EXIT_PAIR_FILE_NAME = "Exit Pair";

namespace {

// The Ember Works plan, stored with that level: the picture of its index.
const int16 FOUNDRY_PLAN_PICTURE = 1;

terminal_group_plan terminal_group(int16 type, const char* text = "", int16 permutation = 0, int16 flags = 0)
{
  terminal_group_plan group;
  group.type = type;
  group.text = text;
  group.permutation = permutation;
  group.flags = flags;
  return group;
}

// A change of face where the text first shows in the group.
terminal_face_plan terminal_face(const terminal_plan& terminal, size_t group, const char* text, int16 face,
                                 int16 color)
{
  size_t start = 0;
  for (size_t g = 0; g < group; ++g)
    start += terminal.groups[g].text.size();
  const size_t at = terminal.groups[group].text.find(text);
  if (at == std::string::npos)
    throw scenario_error(std::string("no \"") + text + "\" in the terminal's group");
  terminal_face_plan change;
  change.index = int16(start + at);
  change.face = face;
  change.color = color;
  return change;
}

// Grid coordinates in world units (halves and quarters allowed).
world_distance at(double units) { return world_distance(std::lround(units * WU)); }

room_plan room(const char* name, double floor, double ceiling, int16 light, shape_ref walls, shape_ref floor_texture,
               shape_ref ceiling_texture)
{
  room_plan r;
  r.name = name;
  r.floor = at(floor);
  r.ceiling = at(ceiling);
  r.floor_light = light;
  r.ceiling_light = light;
  r.wall_texture = walls;
  r.floor_texture = floor_texture;
  r.ceiling_texture = ceiling_texture;
  return r;
}

struct corners {
  level& l;
  std::vector<int16> operator()(std::initializer_list<std::pair<double, double>> list)
  {
    std::vector<int16> ids;
    for (const auto& p : list)
      ids.push_back(l.point(at(p.first), at(p.second)));
    return ids;
  }
};

// A light whose two active states take turns, each with its own function.
light_plan alternating_light(int16 first_function, double first, int16 second_function, double second, int16 period)
{
  light_plan light = steady_light(first);
  light.primary_active = state(first_function, period, first);
  light.secondary_active = state(second_function, period, second);
  return light;
}

// An item lying at the place when the level starts.
void place_item(level& l, int16 room, double x, double y, int16 item_type)
{
  l.item(room, at(x), at(y), item_type);
}

// An item type that may turn up anywhere while the level runs, at most two
// at a time, none at the start.
void reappearing_item(level& l, int16 item_type)
{
  object_frequency_definition& rule = l.item_rule(item_type);
  rule.flags = _reappears_in_random_location;
  rule.maximum_count = std::max<int16>(rule.maximum_count, 2);
}

// A control panel of that definition on a room's wall, showing the
// definition's frame for its state.
void panel(level& l, int16 room, double ax, double ay, double bx, double by, int16 type, int16 permutation = 0)
{
  l.panel(room, at(ax), at(ay), at(bx), at(by), type, permutation);
}

// ---------------------------------------------------------------------------
// Level 0: Cistern Gate.  Stored with its derived data.
//
//      0    1    3    4    6    8    10   11
//   0  +---------------+----+----+----+----+
//      |               |step|lift|gal-|exit|
//      |     hall      +----+----+lery|to 1|
//      |               |high|    |    |    |
//   4  +----+----+-----+----+    +----+----+
//           |door|
//   5  +----+----+-----+
//      |    walkway    |
//   6  +---------------+
//      |  pool (water) |
//   9  +---------------+
//
// A panel of every class of the first wall collection but the triple
// recharger (which it lacks): the tide's light switch, the lift's platform
// switch, a pattern buffer, oxygen under water, single and double shields.
// One item of each kind the first three game kinds allow.  Once the gallery
// is explored the exit takes everyone standing in it to level 1.
level cistern_gate()
{
  level l;
  l.name = "Cistern Gate";
  l.form = level_form::preprocessed;
  l.environment_code = 0;
  l.landscape = 0;
  l.mission_flags = _mission_exploration;
  l.entry_point_flags = ENTRY_SOLO | ENTRY_COOPERATIVE | ENTRY_CARNAGE;
  corners c{l};

  const shape_ref stone = texture(17, 5), flagstone = texture(17, 12), vault = texture(17, 20);

  const int16 hall_light = l.light(steady_light(1.0));
  // The gallery breathes: smooth up to full, linear down to half.
  const int16 gallery_light =
      l.light(alternating_light(_smooth_lighting_function, 1.0, _linear_lighting_function, 0.5, 60));
  // The cistern's torches flicker, with a random part in their periods.
  light_plan torches = alternating_light(_flicker_lighting_function, 0.8, _flicker_lighting_function, 0.55, 20);
  torches.primary_active.delta_period = 10;
  torches.secondary_active.delta_intensity = fraction(0.1);
  const int16 cistern_light = l.light(torches);
  // The tide: the pool is full while it is on; the wall switch drains it
  // over five seconds.
  light_plan tide = steady_light(1.0);
  tide.becoming_active = state(_linear_lighting_function, 150, 1.0);
  tide.becoming_inactive = state(_linear_lighting_function, 150, 0.0);
  const int16 tide_light = l.light(tide);
  const int16 door_light = l.light(steady_light(0.75, 0.25));

  const int16 water = [&] {
    liquid_plan w;
    w.type = 0;
    w.light = tide_light;
    w.low = at(-0.75);
    w.high = at(-0.125);
    w.current_direction = 128;
    w.current_magnitude = 16;
    return l.liquid(w);
  }();

  const int16 hall_hum = l.random_sound([] {
    random_sound_plan s;
    s.sound = 1;
    s.volume = 96;
    s.delta_volume = 32;
    s.period = 150;
    s.delta_period = 90;
    s.direction = 0;
    s.delta_direction = 128;
    s.pitch = FIXED_ONE;
    s.delta_pitch = fraction(0.25);
    return s;
  }());
  const int16 drips = l.ambient_sound(3, 160);

  // The hall and the step are zone borders, which fence the ledge in: a
  // shot fired beyond them (in the walkway, on the lift, in the gallery)
  // does not wake the trooper sleeping there.
  room_plan hall = room("hall", 0, 2, hall_light, stone, flagstone, vault);
  hall.points = c({{0, 0}, {4, 0}, {4, 2}, {4, 4}, {3, 4}, {1, 4}, {0, 4}});
  hall.random_sound = hall_hum;
  hall.type = _polygon_is_zone_border;
  const int16 hall_room = l.room(hall);

  // A quarter-unit step: anyone walks up it.
  room_plan step = room("step", 0.25, 2, hall_light, stone, flagstone, vault);
  step.type = _polygon_is_zone_border;
  const int16 step_room = l.rectangle(at(4), at(0), at(6), at(2), step);
  // Half a unit up: too high to step onto from the hall.
  const int16 high_room =
      l.rectangle(at(4), at(2), at(6), at(4), room("high ledge", 0.5, 2, hall_light, stone, flagstone, vault));

  room_plan lift_room = room("lift", 0.25, 2, gallery_light, stone, texture(17, 14), vault);
  lift_room.points = c({{6, 0}, {8, 0}, {8, 2}, {6, 2}});
  lift_room.is_platform = true;
  lift_room.platform = lift();
  const int16 lift_index = l.room(lift_room);

  room_plan gallery = room("gallery", 1, 2.5, gallery_light, stone, flagstone, vault);
  gallery.points = c({{8, 0}, {10, 0}, {10, 4}, {8, 4}, {8, 2}});
  // The level is won by exploring: the gallery is the room to reach.
  gallery.type = _polygon_must_be_explored;
  const int16 gallery_room = l.room(gallery);

  room_plan exit = room("exit", 1, 2.5, gallery_light, stone, texture(17, 14), vault);
  exit.points = c({{10, 0}, {11, 0}, {11, 4}, {10, 4}});
  exit.type = _polygon_is_automatic_exit;
  exit.permutation = 1;
  const int16 exit_room = l.room(exit);

  room_plan door_room = room("door", 0, 1.5, door_light, texture(17, 8), flagstone, vault);
  door_room.points = c({{1, 4}, {3, 4}, {3, 5}, {1, 5}});
  door_room.is_platform = true;
  door_room.platform = door();
  l.room(door_room);

  room_plan walkway = room("walkway", 0, 2, cistern_light, stone, flagstone, vault);
  walkway.points = c({{0, 5}, {1, 5}, {3, 5}, {4, 5}, {4, 6}, {3, 6}, {0, 6}});
  const int16 walkway_room = l.room(walkway);

  // Low over the water, so that a player wading in it reaches the oxygen
  // recharger on its far wall.
  room_plan pool = room("pool", -0.75, 1.25, cistern_light, stone, texture(17, 13), vault);
  pool.points = c({{0, 6}, {3, 6}, {3, 7}, {3, 8}, {3, 9}, {0, 9}});
  pool.liquid = water;
  pool.liquid_light = cistern_light;
  pool.ambient_sound = drips;
  const int16 pool_room = l.room(pool);
  // Steps down the pool's east side, a quarter unit each, the way out of
  // the water (a drained pool's floor is too deep to climb out of).
  room_plan pool_end = pool;
  pool_end.name = "pool's east end";
  pool_end.ambient_sound = NONE;
  pool_end.points = c({{3, 8}, {4, 8}, {4, 9}, {3, 9}});
  l.room(pool_end);
  for (int step = 0; step < 2; ++step) {
    room_plan stair = pool;
    stair.name = step == 0 ? "pool's upper step" : "pool's lower step";
    stair.floor = at(-0.25 * (step + 1));
    stair.ambient_sound = NONE;
    stair.points = c({{3, 6.0 + step}, {4, 6.0 + step}, {4, 7.0 + step}, {3, 7.0 + step}});
    l.room(stair);
  }

  // The tide switch on the walkway's west wall: a light switch of the
  // first wall collection, showing its "on" frame.
  panel_plan tide_switch;
  tide_switch.room = walkway_room;
  tide_switch.a = l.point_at(at(0), at(5));
  tide_switch.b = l.point_at(at(0), at(6));
  tide_switch.type = 4;
  tide_switch.permutation = tide_light;
  tide_switch.texture = texture(17, 0);
  l.panel(tide_switch);
  panel(l, hall_room, 0, 0, 4, 0, 5, lift_index); // platform switch
  panel(l, hall_room, 0, 4, 0, 0, 7);             // pattern buffer
  panel(l, pool_room, 3, 9, 0, 9, 0);             // oxygen recharger
  panel(l, gallery_room, 8, 0, 10, 0, 1);         // single shield recharger
  panel(l, gallery_room, 10, 4, 8, 4, 2);         // double shield recharger

  for (int16 team = 0; team < 4; ++team)
    l.player_start(hall_room, at(1 + team * 0.5), at(1), QUARTER_CIRCLE, team);
  l.goal(gallery_room, at(9), at(1), 0);
  l.scenery(hall_room, at(3), at(3), 24);       // a solid column
  l.scenery(hall_room, at(0.5), at(3.5), 14);   // a lamp that can be broken
  l.scenery(walkway_room, at(3.5), at(5.5), 13); // a plain ornament
  place_item(l, hall_room, 3.5, 0.5, _item_plasma_pistol);          // a weapon, by the step
  place_item(l, hall_room, 2, 3, _item_plasma_magazine);            // ammunition
  place_item(l, hall_room, 2.5, 3, _item_plasma_magazine);
  place_item(l, hall_room, 1, 3, _item_magnum_magazine);
  place_item(l, hall_room, 1.5, 3.5, _item_magnum_magazine);
  place_item(l, walkway_room, 1.5, 5.5, _item_energy_powerup);      // a powerup
  place_item(l, high_room, 5, 3, _item_qeth_door_key);              // an item to carry
  // The crew's vesk stands with the players; a fighter guards the gallery,
  // a drone hovers over the walkway, a blind trooper on the ledge wakes only
  // to noise, and a fighter teleports into the exit when it wakes.  Nothing
  // hostile sees the hall, so that a newcomer meets them one fight at a
  // time: the first shot wakes the trooper; the others hear nothing and wake
  // when they see a player: the drone once he stands in the door, the
  // gallery's fighter once he rides the lift up (the gallery's west wall
  // south of the lift hides the hall from its corner), the exit's once he
  // walks out into the gallery (it looks along the gallery's east side,
  // away from the lift).
  l.monster(hall_room, at(3), at(1.5), _monster_green_vesk, QUARTER_CIRCLE);
  const angle north_west = angle(HALF_CIRCLE + QUARTER_CIRCLE / 2);
  l.monster(gallery_room, at(9.5), at(3.5), _monster_minor_fighter, north_west, MONSTER_DEAF);
  l.monster(walkway_room, at(3.5), at(5.25), _monster_minor_drone, HALF_CIRCLE, MONSTER_DEAF, at(1));
  l.monster(high_room, at(5), at(3.5), _monster_minor_trooper, HALF_CIRCLE, MONSTER_BLIND);
  l.monster(exit_room, at(10.5), at(0.5), _monster_major_fighter, angle(3 * QUARTER_CIRCLE / 4),
            MONSTER_TELEPORTS_IN | MONSTER_DEAF);
  l.sound_source(pool_room, at(2), at(7.5), 4, 128);
  l.annotation(pool_room, at(1.5), at(7.5), "Cistern");
  l.annotation(gallery_room, at(8.5), at(2), "Gallery");
  l.annotation(high_room, at(4.5), at(3), "Ledge");
  (void)step_room;

  reappearing_item(l, _item_plasma_pistol);
  reappearing_item(l, _item_assault_rifle);
  return l;
}

// ---------------------------------------------------------------------------
// Level 1: Ember Works.  Stored fresh: vertices only, derived data made by
// the loader.
//
//      -1  0    2    4    6    8         12  13
//   0      +----+--------------+    +---------+
//          |    |              +----+         |
//      +---+west| foundry      |door|courtyard+---+
//      |con|bay |              +----+  (sky)  |niche
//      +---+    |              |    |         +---+
//   4      +----+----+---------+    +---------+
//          |walk|lava|hot |
//   6      +----+----+----+
//
// The hot plates east of the trench burn whoever stands on them.  Panels: the
// console in a niche off the foundry's west bay, the relay on the west
// walk's wall, and in a niche off the courtyard the furnace lamps' tag switch
// and a triple shield recharger (the niches are low, so that a player
// standing in one reaches its panels).  The level is done once the courtyard
// is explored; the console then opens the way on to the Tidewell Arena.
level ember_works()
{
  level l;
  l.name = "Ember Works";
  l.form = level_form::fresh;
  l.environment_code = 1;
  l.landscape = 1;
  l.mission_flags = _mission_exploration;
  l.environment_flags = 0;
  l.entry_point_flags = ENTRY_SOLO | ENTRY_COOPERATIVE;
  corners c{l};

  const shape_ref brick = texture(18, 3), grate = texture(18, 9), beams = texture(18, 16);

  const int16 foundry_light = l.light(steady_light(0.9, 0.2));
  // The lava breathes with this light: its surface rises and sinks.
  const int16 ember_light =
      l.light(alternating_light(_smooth_lighting_function, 1.0, _smooth_lighting_function, 0.6, 90));
  // Furnace lamps: a strobing pair of linear ramps, switched by tag 1.  Off,
  // they smoulder, so that the foundry's walls still show.
  light_plan lamps = alternating_light(_linear_lighting_function, 1.0, _linear_lighting_function, 0.3, 15);
  lamps.type = 1;
  lamps.tag = 1;
  lamps.initially_active = false;
  lamps.phase = 7;
  lamps.primary_inactive = state(_smooth_lighting_function, 45, 0.5);
  lamps.secondary_inactive = state(_smooth_lighting_function, 45, 0.4);
  lamps.becoming_inactive = state(_smooth_lighting_function, 30, 0.45);
  const int16 lamp_light = l.light(lamps);
  const int16 sky_light = l.light(steady_light(1.0));
  light_plan sputter = alternating_light(_flicker_lighting_function, 0.7, _constant_lighting_function, 0.4, 12);
  sputter.secondary_active.delta_period = 6;
  const int16 crawl_light = l.light(sputter);

  const int16 lava = [&] {
    liquid_plan m;
    m.type = 1;
    m.light = ember_light;
    m.low = at(-0.5);
    m.high = at(-0.25);
    m.current_direction = 300;
    m.current_magnitude = 4;
    return l.liquid(m);
  }();
  const int16 bubbling = l.ambient_sound(6, 200);
  const int16 wind = l.random_sound([] {
    random_sound_plan s;
    s.flags = _sound_image_is_non_directional;
    s.sound = 2;
    s.volume = 64;
    s.delta_volume = 64;
    s.period = 240;
    s.delta_period = 120;
    s.pitch = fraction(0.9);
    s.delta_pitch = fraction(0.2);
    s.phase = 30;
    return s;
  }());

  // The foundry is two rooms of one height and light, for the corners its
  // neighbours need: the west bay with the console's niche, and the hall.
  room_plan bay = room("foundry west bay", 0, 3, foundry_light, brick, grate, beams);
  bay.points = c({{0, 0}, {2, 0}, {2, 4}, {0, 4}, {0, 2.5}, {0, 1.5}});
  bay.ceiling_light = lamp_light;
  const int16 bay_room = l.room(bay);
  room_plan foundry = room("foundry", 0, 3, foundry_light, brick, grate, beams);
  foundry.points = c({{2, 0}, {6, 0}, {6, 1}, {6, 3}, {6, 4}, {4, 4}, {2, 4}});
  foundry.ceiling_light = lamp_light;
  const int16 foundry_room = l.room(foundry);
  room_plan console_niche = room("console niche", 0, 1.25, foundry_light, brick, grate, beams);
  console_niche.points = c({{-1, 1.5}, {0, 1.5}, {0, 2.5}, {-1, 2.5}});
  const int16 console_room = l.room(console_niche);

  room_plan crawl = room("crawl door", 0, 0.75, crawl_light, texture(18, 7), grate, beams);
  crawl.points = c({{6, 1}, {8, 1}, {8, 3}, {6, 3}});
  crawl.is_platform = true;
  crawl.platform = door(WU / 15, 90);
  crawl.platform.tag = 2;
  l.room(crawl);

  // Open to the sky: the level's landscape (collection 27 + its landscape).
  room_plan yard = room("courtyard", 0, 4, sky_light, brick, texture(18, 11), texture(28, 0));
  yard.points = c({{8, 0}, {12, 0}, {12, 1.5}, {12, 2.5}, {12, 4}, {8, 4}, {8, 3}, {8, 1}});
  yard.ceiling_transfer_mode = 9;
  yard.random_sound = wind;
  // The level is done once a player has been out in the yard.
  yard.type = _polygon_must_be_explored;
  const int16 yard_room = l.room(yard);
  room_plan switch_niche = room("switch niche", 0, 1.5, sky_light, brick, texture(18, 11), beams);
  switch_niche.points = c({{12, 1.5}, {13, 1.5}, {13, 2.5}, {12, 2.5}});
  const int16 switch_room = l.room(switch_niche);

  const int16 west_walk =
      l.rectangle(at(0), at(4), at(2), at(6), room("west walk", 0, 2, foundry_light, brick, grate, beams));
  room_plan trench = room("lava trench", -0.5, 2, ember_light, brick, texture(18, 13), beams);
  trench.points = c({{2, 4}, {4, 4}, {4, 6}, {2, 6}});
  trench.liquid = lava;
  trench.ambient_sound = bubbling;
  const int16 trench_room = l.room(trench);
  room_plan plates = room("hot plates", 0, 2, foundry_light, brick, texture(18, 12), beams);
  plates.type = _polygon_is_minor_ouch;
  l.rectangle(at(4), at(4), at(6), at(6), plates);

  // The console at the back of its niche; the furnace lamps' tag switch at
  // the back of the courtyard's niche, a triple shield recharger beside it.
  panel_plan console;
  console.room = console_room;
  console.a = l.point_at(at(-1), at(1.5));
  console.b = l.point_at(at(-1), at(2.5));
  console.type = 17;
  console.permutation = 0;
  console.texture = texture(18, 4);
  l.panel(console);
  panel_plan lamp_switch;
  lamp_switch.room = switch_room;
  lamp_switch.a = l.point_at(at(13), at(1.5));
  lamp_switch.b = l.point_at(at(13), at(2.5));
  lamp_switch.type = 15;
  lamp_switch.permutation = 1;
  lamp_switch.texture = texture(18, 1);
  l.panel(lamp_switch);
  panel(l, switch_room, 12, 1.5, 13, 1.5, 12); // triple shield recharger

  // The console: a logon over the foundry's plan, the log in several faces
  // and colours, the west walk as a checkpoint, the plan beside its notes
  // and a logoff.  Once the level is done it offers the way on to the
  // Tidewell Arena, whose chapter screen shows on arrival.
  terminal_plan notes;
  notes.lines_per_page = 18;
  notes.groups = {
      terminal_group(TERMINAL_UNFINISHED),
      terminal_group(TERMINAL_LOGON, "EMBER WORKS FOUNDRY NET", FOUNDRY_PLAN_PICTURE),
      terminal_group(TERMINAL_INFORMATION,
                     "FOUNDRY LOG\n\nThe trench runs hot at the turn of each shift.\n"
                     "Keep to the walks, and light the furnace lamps from the yard.\n\n"
                     "WARNING: the plates by the trench burn through boots.\n"
                     "Shift lead: Oruvai."),
      terminal_group(TERMINAL_CHECKPOINT, "WEST WALK\n\nThe walk above the trench, where the relay stands.", 1),
      terminal_group(TERMINAL_PICTURE,
                     "PLAN\n\nThe foundry lies west of the wall, the courtyard east; the trench and its plates "
                     "run along the south.",
                     FOUNDRY_PLAN_PICTURE, TERMINAL_PICTURE_ON_RIGHT),
      terminal_group(TERMINAL_LOGOFF, "END OF LOG", FOUNDRY_PLAN_PICTURE),
      terminal_group(TERMINAL_END),
      terminal_group(TERMINAL_SUCCESS),
      terminal_group(TERMINAL_INFORMATION, "The furnace burns.\nTransit to the Tidewell Arena is open."),
      terminal_group(TERMINAL_INTERLEVEL_TELEPORT, "", 2),
  };
  notes.faces = {
      terminal_face(notes, 2, "FOUNDRY", TERMINAL_BOLD, 1),
      terminal_face(notes, 2, "\n\nThe trench", 0, 0),
      terminal_face(notes, 2, "Keep to", TERMINAL_ITALIC, 3),
      terminal_face(notes, 2, "WARNING", TERMINAL_UNDERLINE | TERMINAL_BOLD, 5),
      terminal_face(notes, 2, ": the plates", 0, 0),
      terminal_face(notes, 2, "Oruvai", TERMINAL_BOLD, 2),
      terminal_face(notes, 3, "WEST WALK", TERMINAL_BOLD, 1),
      terminal_face(notes, 3, "\n\nThe walk", 0, 0),
  };
  l.terminal(notes);

  // The relay on the west walk, stored encoded: a jump to the courtyard.
  terminal_plan relay;
  relay.flags = 1;
  relay.lines_per_page = 18;
  relay.groups = {
      terminal_group(TERMINAL_UNFINISHED),
      terminal_group(TERMINAL_INFORMATION, "TRANSIT RELAY\n\nStand clear of the walk's edge."),
      terminal_group(TERMINAL_INTRALEVEL_TELEPORT, "", yard_room),
  };
  relay.faces = {terminal_face(relay, 1, "TRANSIT", TERMINAL_BOLD, 6), terminal_face(relay, 1, "\n\nStand", 0, 0)};
  panel_plan relay_panel;
  relay_panel.room = west_walk;
  relay_panel.a = l.point_at(at(0), at(4));
  relay_panel.b = l.point_at(at(0), at(6));
  relay_panel.type = 17;
  relay_panel.permutation = l.terminal(relay);
  relay_panel.texture = texture(18, 4);
  l.panel(relay_panel);
  l.picture = foundry_plan_picture();

  l.player_start(bay_room, at(1), at(2), 0, 0);
  l.player_start(bay_room, at(1), at(3), 0, 1);
  l.goal(yard_room, at(11), at(2), 0);
  l.goal(west_walk, at(1), at(5), 1);
  l.scenery(foundry_room, at(3), at(1), 9);    // a solid furnace stack
  l.scenery(foundry_room, at(5), at(3.5), 6);  // a breakable lamp
  l.scenery(yard_room, at(10), at(3), 2);      // a plain fitting
  // The courtyard is a battlefield: three vesk of the crew against three
  // fighters, each side the other's enemy.
  const int16 vesk[] = {_monster_green_vesk, _monster_blue_vesk, _monster_security_vesk};
  const int16 fighters[] = {_monster_minor_fighter, _monster_major_fighter, _monster_minor_projectile_fighter};
  for (int16 n = 0; n < 3; ++n) {
    l.monster(yard_room, at(8.5), at(1 + n), vesk[n], 0);
    l.monster(yard_room, at(11.5), at(1 + n), fighters[n], HALF_CIRCLE);
  }
  l.object(OBJECT_SCENERY, 2, yard_room, at(9), at(0.5), 0, 0, _map_object_hanging_from_ceiling);
  l.sound_source(trench_room, at(3), at(5), 5, 200);
  l.annotation(foundry_room, at(2.5), at(2), "Foundry");
  l.annotation(yard_room, at(10), at(1), "Courtyard");

  place_item(l, west_walk, 1.5, 5.5, _item_magnum_magazine);
  // For whoever comes without one: the crew's spare plasma pistol.
  place_item(l, west_walk, 0.5, 4.5, _item_plasma_pistol);
  place_item(l, west_walk, 1, 5.5, _item_plasma_magazine);
  place_item(l, yard_room, 11, 3, _item_oxygen_powerup);
  reappearing_item(l, _item_assault_rifle);
  return l;
}

// ---------------------------------------------------------------------------
// Level 2: Tidewell Arena, for games between players.  Stored with its
// derived data.
//
//            -1   1
//        -4  +----+               (octagonal arena around the origin,
//            |alc.|                corners at distance 1 and 3)
//    -4 -3   +    +   3  4    6
//     +--+  /      \  +--+----+
//     |W | <  arena >  |lift|balc.|gate|
//     +--+  \      /  +--+----+----+
//            +    +
//            |pit |
//         5  +----+
//
// The arena has its own player physics: gravity pulls half as hard as
// elsewhere.  A ball for the games that play with one; the gate behind the
// balcony ends the game.
level tidewell_arena()
{
  level l;
  l.name = "Tidewell Arena";
  l.form = level_form::preprocessed;
  l.environment_code = 2;
  l.landscape = 2;
  l.entry_point_flags = ENTRY_CARNAGE | ENTRY_KING | ENTRY_CAPTURE | ENTRY_COOPERATIVE;
  corners c{l};

  const shape_ref tile = texture(19, 2), deck = texture(19, 10), dome = texture(19, 18);

  const int16 arena_light = l.light(steady_light(1.0));
  const int16 pit_light = l.light(alternating_light(_flicker_lighting_function, 0.6, _smooth_lighting_function, 0.3, 25));
  const int16 balcony_light =
      l.light(alternating_light(_linear_lighting_function, 1.0, _linear_lighting_function, 0.7, 45));
  const int16 alcove_light = l.light(alternating_light(_smooth_lighting_function, 0.8, _constant_lighting_function, 0.8, 30));
  const int16 bog_level = l.light(steady_light(1.0));

  const int16 bog = [&] {
    liquid_plan s;
    s.type = 3;
    s.light = bog_level;
    s.low = at(-0.5);
    s.high = at(-0.125);
    return l.liquid(s);
  }();
  const int16 murmur = l.random_sound([] {
    random_sound_plan s;
    s.sound = 7;
    s.volume = 80;
    s.period = 300;
    s.delta_period = 60;
    s.direction = 256;
    s.delta_direction = 64;
    return s;
  }());
  const int16 gurgle = l.ambient_sound(8, 120);

  room_plan arena = room("arena", 0, 2.5, arena_light, tile, deck, dome);
  arena.points = c({{-3, -1}, {-1, -3}, {1, -3}, {3, -1}, {3, 1}, {1, 3}, {-1, 3}, {-3, 1}});
  arena.random_sound = murmur;
  const int16 arena_room = l.room(arena);

  room_plan alcove = room("alcove", 0.25, 1.5, alcove_light, tile, deck, dome);
  alcove.points = c({{-1, -3}, {-1, -4}, {1, -4}, {1, -3}});
  const int16 alcove_room = l.room(alcove);

  room_plan pit = room("pit", -0.5, 2.5, pit_light, tile, texture(19, 12), dome);
  pit.points = c({{-1, 3}, {1, 3}, {1, 5}, {-1, 5}});
  pit.liquid = bog;
  pit.ambient_sound = gurgle;
  const int16 pit_room = l.room(pit);

  room_plan lift_room = room("lift", 0, 2.5, balcony_light, tile, texture(19, 14), dome);
  lift_room.points = c({{3, -1}, {4, -1}, {4, 1}, {3, 1}});
  lift_room.is_platform = true;
  lift_room.platform = lift(WU / 20, 60);
  l.room(lift_room);

  const int16 balcony_room =
      l.rectangle(at(4), at(-1), at(6), at(1), room("balcony", 1, 2.5, balcony_light, tile, deck, dome));
  const int16 west_room =
      l.rectangle(at(-4), at(-1), at(-3), at(1), room("west room", 0, 1.5, arena_light, tile, deck, dome));
  room_plan gate = room("gate", 1, 2.5, balcony_light, tile, texture(19, 14), dome);
  gate.type = _polygon_is_automatic_exit;
  gate.permutation = END_OF_GAME;
  l.rectangle(at(6), at(-1), at(7), at(1), gate);

  const angle facings[8] = {0, 64, 128, 192, 256, 320, 384, 448};
  for (int16 team = 0; team < 8; ++team) {
    const double a = team * 2 * 3.14159265358979 / 8;
    l.player_start(arena_room, at(2 * std::cos(a)), at(2 * std::sin(a)), angle((facings[team] + 256) & 511), team);
  }
  l.goal(balcony_room, at(5), at(0), 0);
  l.scenery(arena_room, at(0), at(0), 33);       // the central column
  l.scenery(west_room, at(-3.5), at(0.5), 28);   // breakable
  l.scenery(alcove_room, at(0), at(-3.5), 30);   // plain
  place_item(l, alcove_room, 0.5, -3.5, _item_assault_rifle);
  place_item(l, west_room, -3.5, -0.5, _item_assault_rifle_magazine);
  place_item(l, pit_room, 0, 4.5, _item_light_blue_ball);
  l.sound_source(pit_room, at(0), at(4), 9, 100);
  l.annotation(arena_room, at(0), at(-2), "Arena");
  l.annotation(balcony_room, at(5), at(-0.5), "Balcony");

  for (const physics_constants& model : builtin_physics_models) {
    physics_constants light_air = model;
    light_air.gravitational_acceleration /= 2;
    l.physics_models.push_back(light_air);
  }
  return l;
}

// ---------------------------------------------------------------------------
// The exit pair: one room, an automatic exit with the player starts in it.
// Without a mission the level counts as finished from the first tick, so a
// player who stands still is taken through the exit at once.
level exit_step(const char* name, int16 destination)
{
  level l;
  l.name = name;
  l.form = level_form::fresh;
  l.mission_flags = 0;
  l.entry_point_flags = ENTRY_SOLO | ENTRY_COOPERATIVE;
  const int16 light = l.light(steady_light(1.0));
  room_plan step = room("exit", 0, 2, light, texture(17, 5), texture(17, 14), texture(17, 20));
  step.type = _polygon_is_automatic_exit;
  step.permutation = destination;
  const int16 step_room = l.rectangle(at(0), at(0), at(2), at(2), step);
  for (int16 team = 0; team < 4; ++team)
    l.player_start(step_room, at(0.5 + team * 0.25), at(1), 0, team);
  return l;
}

} // namespace

std::vector<level> sample_levels() { return {cistern_gate(), ember_works(), tidewell_arena()}; }

std::vector<level> exit_pair_levels() { return {exit_step("Threshold", 1), exit_step("Last Step", END_OF_GAME)}; }

} // namespace scenario
