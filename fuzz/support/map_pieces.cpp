#include "map_pieces.h"

namespace fuzz {

line_data map_line(int16 e0, int16 e1, int16 clockwise_owner, int16 clockwise_side, int16 counterclockwise_owner,
                   int16 counterclockwise_side)
{
  line_data l = line_data();
  l.endpoint_indexes[0] = e0;
  l.endpoint_indexes[1] = e1;
  l.flags = counterclockwise_owner == NONE ? SOLID_LINE_BIT : 0;
  l.clockwise_polygon_owner = clockwise_owner;
  l.clockwise_polygon_side_index = clockwise_side;
  l.counterclockwise_polygon_owner = counterclockwise_owner;
  l.counterclockwise_polygon_side_index = counterclockwise_side;
  return l;
}

side_data blank_side()
{
  side_data s = side_data();
  s.primary_texture.texture = s.secondary_texture.texture = s.transparent_texture.texture = NONE_SHAPE;
  s.polygon_index = s.line_index = NONE;
  return s;
}

} // namespace fuzz
