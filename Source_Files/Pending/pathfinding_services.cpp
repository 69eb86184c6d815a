// Stand-ins for the pathfinding module.
#include "map.h"

// Stands in for the path records, which follow the "paths" limit.
void allocate_path_records() {}
