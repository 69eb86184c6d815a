// Stand-ins for the projectiles' collections and sounds.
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

// Stands in for the projectiles' tick: none flies yet.
void move_projectiles() { standin_step("move_projectiles"); }

// Stands in for removing the projectiles at level exit: there are none.
void remove_all_projectiles() { standin_step("remove_all_projectiles"); }
