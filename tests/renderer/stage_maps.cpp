// The stage tests' maps.
#include "stage_maps.h"

namespace viewfx {

// Lays out each map as polygons that repeat the end points of a common edge exactly, and returns
// the indices the builder gave them. open_joined_lines comes after install because it takes no map
// and works on the installed one. The closed room has no neighbour, so its walls stay solid.
int16 install_closed_room(world_map_builder& map)
{
  const int16 room = map.add_rectangle(0, 0, 1024, 1024);
  map.install();
  open_joined_lines();
  return room;
}

door_map install_door_map(world_map_builder& map, world_distance door_floor, world_distance door_ceiling,
                          bool install)
{
  door_map m;
  m.a = map.add_polygon({point2d(0, 0), point2d(1024, 0), point2d(1040, 384), point2d(1040, 640), point2d(1024, 1024),
                         point2d(0, 1024)});
  m.b = map.add_rectangle(1040, 384, 1536, 640, door_floor, door_ceiling);
  m.c = map.add_polygon({point2d(1552, 0), point2d(2560, 0), point2d(2560, 1024), point2d(1552, 1024),
                         point2d(1536, 640), point2d(1536, 384)});
  m.d = map.add_rectangle(-1024, 0, 0, 1024);
  // With install false the map is only laid out, so the caller can add to it but must then install
  // it and open its lines.
  if (install) {
    map.install();
    open_joined_lines();
  }
  return m;
}

two_door_map install_two_door_map(world_map_builder& map, world_distance b1_floor)
{
  two_door_map m;
  m.a = map.add_polygon({point2d(0, 0), point2d(1024, 0), point2d(1036, 256), point2d(1040, 384), point2d(1040, 640),
                         point2d(1036, 768), point2d(1024, 1024), point2d(0, 1024)});
  polygon_options b1;
  b1.floor_height = b1_floor;
  // B1's left side is A's edge from (1036, 256) to (1040, 384), and its right side is C's from
  // (1280, 384) to (1284, 256).
  m.b1 = map.add_polygon({point2d(1036, 256), point2d(1284, 256), point2d(1280, 384), point2d(1040, 384)}, b1);
  m.b2 = map.add_polygon({point2d(1040, 640), point2d(1280, 640), point2d(1284, 768), point2d(1036, 768)});
  m.c = map.add_polygon({point2d(1296, 0), point2d(2304, 0), point2d(2304, 1024), point2d(1296, 1024),
                         point2d(1284, 768), point2d(1280, 640), point2d(1280, 384), point2d(1284, 256)});
  map.install();
  open_joined_lines();
  return m;
}

} // namespace viewfx
