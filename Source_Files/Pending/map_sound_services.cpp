// Stand-ins for the map sounds.
#include "map_sounds.h"

#include "map.h"
#include "map_geometry.h"
#include "sound_manager.h"

// Stands in for a sound at the polygon's centre on its floor.
void play_polygon_sound(int16 polygon_index, int16 sound_index)
{
  world_point2d centre;
  polygon_centroid(polygon_index, centre);
  world_location3d source = {{centre.x, centre.y, polygon_data_at(polygon_index)->floor_height}, polygon_index};
  play_sound(sound_index, &source, NONE, FIXED_ONE);
}
