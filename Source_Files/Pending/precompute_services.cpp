// Stand-ins for the two endpoint look-ups of the map precomputation that
// platforms use; they go when map_precompute.cpp defines them.
#include "map_precompute.h"

// Stands in for listing the lines that end at the endpoint.
void find_lines_at_endpoint(int16 endpoint_index, int16& first_index, int16& count)
{
  first_index = dynamic_world->map_index_count;
  count = 0;
  for (int16 i = 0; i < dynamic_world->line_count; ++i) {
    const line_data* line = line_data_at(i);
    if (line->endpoint_indexes[0] == endpoint_index || line->endpoint_indexes[1] == endpoint_index)
      add_map_index(i, count);
  }
}

// Stands in for listing the polygons that have the endpoint as a vertex.
void find_polygons_at_endpoint(int16 endpoint_index, int16& first_index, int16& count)
{
  first_index = dynamic_world->map_index_count;
  count = 0;
  for (int16 i = 0; i < dynamic_world->polygon_count; ++i) {
    const polygon_data* polygon = polygon_data_at(i);
    for (uint16 v = 0; v < polygon->vertex_count && v < MAXIMUM_VERTICES_PER_POLYGON; ++v) {
      if (polygon->endpoint_indexes[v] == endpoint_index) {
        add_map_index(i, count);
        break;
      }
    }
  }
}
