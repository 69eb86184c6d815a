/*
 * Builds a square level of one room and writes it as a map file. fight_room places two facing
 * lines of monsters, cycling through three types on each side, and write_fight_room hands the
 * level to the scenario writer, which reports failure through error.
 */
#include "fight_room.h"

#include <vector>

#include "monsters.h"
#include "scenario_writer.h"

namespace bench {

namespace {

const world_distance SIDE = 12 * WORLD_ONE;

scenario::level fight_room(int16 monsters_per_side)
{
  scenario::level l;
  l.name = "Fight Room";
  l.entry_point_flags = scenario::ENTRY_SOLO;
  l.light(scenario::steady_light(1.0));

  scenario::room_plan hall;
  hall.name = "hall";
  hall.floor = 0;
  hall.ceiling = 3 * WORLD_ONE;
  hall.floor_texture = scenario::texture(17, 12);
  hall.ceiling_texture = scenario::texture(17, 20);
  hall.wall_texture = scenario::texture(17, 5);
  const int16 room = l.rectangle(0, 0, SIDE, SIDE, hall);

  const int16 vesk[] = {_monster_green_vesk, _monster_blue_vesk, _monster_security_vesk};
  const int16 fighters[] = {_monster_minor_fighter, _monster_major_fighter, _monster_minor_projectile_fighter};
  // The lines keep one world unit from the walls at both ends, so six monsters share ten units as
  // five gaps of two. A lone monster divides by 1 instead of by zero.
  const world_distance spacing = (SIDE - 2 * WORLD_ONE) / (monsters_per_side > 1 ? monsters_per_side - 1 : 1);
  for (int16 n = 0; n < monsters_per_side; ++n) {
    const world_distance y = WORLD_ONE + n * spacing;
    l.monster(room, 2 * WORLD_ONE, y, vesk[n % 3], 0);
    l.monster(room, SIDE - 2 * WORLD_ONE, y, fighters[n % 3], HALF_CIRCLE);
  }
  l.player_start(room, SIDE / 2, WORLD_ONE / 2, QUARTER_CIRCLE);
  return l;
}

} // namespace

bool write_fight_room(const std::string& path, int16 monsters_per_side, std::string& error)
{
  return scenario::write_levels(path, {fight_room(monsters_per_side)}, error);
}

} // namespace bench
