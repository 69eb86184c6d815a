// Stand-ins for the world tick's game rules.
#include "solenari2.h"
#include "standin_hooks.h"

void (*standin_polygon_entered)(int16, int16, int16) = nullptr;

// Stands in for the mission test: the level is not finished.
int16 level_completion_state() { return 0; }

// Stands in for the polygon entry rules: no polygon acts yet.
void handle_polygon_entry(int16 old_polygon_index, int16 new_polygon_index, int16 player_index)
{
  if (standin_polygon_entered)
    standin_polygon_entered(old_polygon_index, new_polygon_index, player_index);
}
