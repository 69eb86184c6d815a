// Stand-ins for the projectiles' module: collections, sounds, explosions and
// the ball.
#include "projectiles.h"
#include "standin_hooks.h"

void (*standin_projectile_collections_marked)(int16, bool) = nullptr;
void (*standin_projectile_sounds_loaded)(int16) = nullptr;

// Stands in for marking a projectile type's collections; NONE is ignored.
void mark_projectile_collections(int16 type, bool load)
{
  if (type != NONE && standin_projectile_collections_marked)
    standin_projectile_collections_marked(type, load);
}

// Stands in for loading a projectile type's sounds; NONE is ignored.
void load_projectile_sounds(int16 type)
{
  if (type != NONE && standin_projectile_sounds_loaded)
    standin_projectile_sounds_loaded(type);
}

// Stands in for an explosion without a flying projectile.
void detonate_projectile(const world_coord3d& origin, int16 polygon_index, int16 type, int16 owner_index,
                         int16 owner_type, _fixed damage_scale)
{
  report_standin_call("detonate_projectile",
                      {origin.x, origin.y, origin.z, polygon_index, type, owner_index, owner_type, damage_scale});
}

// Stands in for firing a projectile until the projectiles are built: nothing
// flies unless a test says.
int16 new_projectile(const world_coord3d& origin, int16 polygon_index, const world_coord3d& vector, angle error,
                     int16 type, int16 owner_index, int16 owner_type, int16 target_index, _fixed damage_scale)
{
  return int16(report_standin_call("new_projectile",
                                   {origin.x, origin.y, origin.z, polygon_index, vector.x, vector.y, vector.z, error,
                                    type, owner_index, owner_type, target_index, damage_scale},
                                   NONE));
}

// Stands in for the projectiles' guided flag until the projectiles are
// built: none is guided unless a test says.
bool projectile_is_guided(int16 type) { return report_standin_call("projectile_is_guided", {type}, 0) != 0; }

// Stands in for a dropped ball: nothing is made unless a test says.
int16 new_ball_projectile(const world_coord3d& origin, int16 polygon_index, int16 owner_index, int16 owner_type,
                          int16 item_type)
{
  return int16(report_standin_call("new_ball_projectile",
                                   {origin.x, origin.y, origin.z, polygon_index, owner_index, owner_type, item_type},
                                   NONE));
}

// Stands in for the projectiles' tick: none flies yet.
void move_projectiles() { report_standin_call("move_projectiles", {}); }

// Stands in for removing the projectiles at level exit: there are none.
void remove_all_projectiles() { report_standin_call("remove_all_projectiles", {}); }
