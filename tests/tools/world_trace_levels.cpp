/*
 * Builds the maps the scripted games are played on, each as a scenario::level value that the
 * caller writes out as a map file. A builder sets up the level's name, entry points and one steady
 * light, adds rooms as rectangles, then uses the indexes those calls return to place players,
 * items, monsters and panels. Rooms start from plain_room, which gives them a common ceiling and
 * textures, so a builder states only what sets a room apart.
 */
#include "world_trace_levels.h"

#include "items.h"
#include "monsters.h"

namespace tracefx {

namespace {

const world_distance CEILING = 3072;

scenario::room_plan plain_room(const char* name, world_distance floor)
{
  scenario::room_plan room;
  room.name = name;
  room.floor = floor;
  room.ceiling = CEILING;
  room.floor_texture = scenario::texture(17, 12);
  room.ceiling_texture = scenario::texture(17, 20);
  room.wall_texture = scenario::texture(17, 5);
  return room;
}

} // namespace

scenario::level walk_level(int starts)
{
  scenario::level l;
  l.name = "Walk";
  l.entry_point_flags = scenario::ENTRY_SOLO | scenario::ENTRY_COOPERATIVE | scenario::ENTRY_CARNAGE;
  l.light(scenario::steady_light(1.0));

  scenario::liquid_plan water;
  water.type = 0;
  water.light = 0;
  // Equal bounds leave the surface no range to move in, so the water's height does not depend on
  // the light it is tied to.
  water.low = water.high = WATER_SURFACE;
  const int16 water_index = l.liquid(water);

  const int16 hall = l.rectangle(0, 0, 2048, 2048, plain_room("hall", 0));
  const int16 step = l.rectangle(2048, 0, 3072, 2048, plain_room("step", STEP_FLOOR));
  const int16 ledge = l.rectangle(2048, 2048, 3072, 3072, plain_room("ledge", LEDGE_FLOOR));
  // The lift's room has the step's floor, so at its low end a player walks on from the step
  // without a climb.
  scenario::room_plan lift = plain_room("lift", STEP_FLOOR);
  lift.is_platform = true;
  lift.platform = scenario::lift();
  const int16 lift_room = l.rectangle(3072, 0, 4096, 2048, lift);
  const int16 gallery = l.rectangle(4096, 0, 6144, 2048, plain_room("gallery", GALLERY_FLOOR));
  scenario::room_plan lava = plain_room("lava", GALLERY_FLOOR);
  lava.type = _polygon_is_minor_ouch;
  const int16 lava_room = l.rectangle(6144, 0, 7168, 2048, lava);
  scenario::room_plan pool = plain_room("pool", 0);
  pool.liquid = water_index;
  const int16 pool_room = l.rectangle(7168, 0, 9216, 2048, pool);
  // The indexes come from the order of the rectangle calls, while walk_room fixes them for the
  // tests. A room added in between would shift the later ones, so a mismatch throws instead of
  // giving a level whose names point at the wrong rooms.
  if (hall != HALL || step != STEP || ledge != LEDGE || lift_room != LIFT || gallery != GALLERY ||
      lava_room != LAVA || pool_room != POOL)
    throw scenario::scenario_error("the walk level's rooms are not in their order");

  // Four starts to a column, the next column 128 further along x. Team 5 stands at x 512 + 128 * 1
  // = 640, y 1024 - 256 * 1 = 768.
  for (int team = 0; team < starts; ++team)
    l.player_start(hall, 512 + 128 * (team / 4), 1024 - 256 * (team % 4), 0, int16(team));
  return l;
}

namespace {

scenario::level fight_level(const char* name)
{
  scenario::level l;
  l.name = name;
  l.entry_point_flags = scenario::ENTRY_SOLO;
  l.light(scenario::steady_light(1.0));
  return l;
}

} // namespace

scenario::level arena_level()
{
  scenario::level l = fight_level("Arena");
  const int16 arena = l.rectangle(0, 0, 8192, 4096, plain_room("arena", 0));
  l.player_start(arena, 512, 2048, 0);
  const int16 weapons[] = {_item_magnum,  _item_plasma_pistol, _item_assault_rifle, _item_missile_launcher,
                           _item_flamethrower, _item_alien_weapon, _item_shotgun, _item_smg};
  const int16 ammunition[] = {_item_magnum_magazine,   _item_plasma_magazine,          _item_assault_rifle_magazine,
                              _item_assault_grenade_magazine, _item_missile_launcher_magazine,
                              _item_flamethrower_canister,    _item_alien_weapon_magazine,
                              _item_shotgun_magazine,         _item_smg_ammo};
  l.item(arena, 544, 2048, _item_triple_energy_powerup);
  // x moves on before each item is placed, the second copies included, so no two share a spot. The
  // eight weapons lie at x 576 to 688, the eighteen magazines at 704 to 976, second copies 32
  // further along y.
  world_distance x = 560;
  for (int16 type : weapons)
    l.item(arena, x += 16, 2048, type);
  for (int16 type : ammunition)
    for (int copy = 0; copy < 2; ++copy)
      l.item(arena, x += 16, 2048 + 32 * copy, type);

  l.monster(arena, 4096, 2048, _monster_minor_fighter, HALF_CIRCLE);
  l.monster(arena, 5120, 1280, _monster_minor_trooper, HALF_CIRCLE);
  l.monster(arena, 5120, 2816, _monster_minor_drone, HALF_CIRCLE, 0, 512);
  l.monster(arena, 7168, 2048, _monster_minor_compiler, HALF_CIRCLE);
  return l;
}

scenario::level courtyard_level()
{
  scenario::level l = fight_level("Courtyard");
  const int16 yard = l.rectangle(0, 0, 8192, 4096, plain_room("yard", 0));
  l.player_start(yard, 512, 2048, 0);
  const int16 vesk[] = {_monster_green_vesk, _monster_blue_vesk, _monster_security_vesk};
  const int16 fighters[] = {_monster_minor_fighter, _monster_major_fighter, _monster_minor_projectile_fighter};
  for (int n = 0; n < 3; ++n) {
    l.monster(yard, 4096, world_distance(1024 + 1024 * n), vesk[n], 0);
    l.monster(yard, 6656, world_distance(1024 + 1024 * n), fighters[n], HALF_CIRCLE);
  }
  return l;
}

scenario::level console_level()
{
  scenario::level l = fight_level("Console room");
  scenario::room_plan room = plain_room("room", 0);
  room.ceiling = 1024;
  const int16 r = l.rectangle(0, 0, 1024, 1024, room);
  l.player_start(r, 512, 512, 0);
  scenario::terminal_plan notes;
  notes.groups.resize(3);
  notes.groups[0].type = scenario::TERMINAL_UNFINISHED;
  notes.groups[1].type = scenario::TERMINAL_INFORMATION;
  notes.groups[1].text = "NOTES\n\nA page to read.";
  notes.groups[2].type = scenario::TERMINAL_END;
  scenario::panel_plan terminal;
  terminal.room = r;
  terminal.a = l.point_at(1024, 0);
  terminal.b = l.point_at(1024, 1024);
  terminal.type = 8; // computer terminal
  // For a terminal the permutation is the index l.terminal returns, which ties this panel to the
  // notes.
  terminal.permutation = l.terminal(notes);
  l.panel(terminal);
  // The end points run the same way round the room as the terminal's do. The permutation comes
  // back in the program's "save point 3 used" event, which the console test expects word for word.
  l.panel(r, 0, 1024, 0, 0, 7, CONSOLE_ROOM_SAVE_POINT); // pattern buffer
  return l;
}

} // namespace tracefx
