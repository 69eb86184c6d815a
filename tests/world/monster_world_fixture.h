// A small world for the monsters' own tests: three rooms of 1024 along +x
// (floor 0, ceiling 1024), the monster and object arrays at their limits,
// difficulty 2, and one test type with a plain definition whose every
// sequence has an animation of three frames, one tick each, key frame 1.
#ifndef CORVANE_TESTS_MONSTER_WORLD_FIXTURE_H
#define CORVANE_TESTS_MONSTER_WORLD_FIXTURE_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fade_watch.h"

#include "dynamic_limits.h"
#include "effects.h"
#include "map.h"
#include "media.h"
#include "monster_fixtures.h"
#include "monsters.h"
#include "objects.h"
#include "pathfinding.h"
#include "placement.h"
#include "player.h"
#include "projectiles.h"
#include "standin_records.h"
#include "world.h"
#include "world_fixtures.h"
#include "world_call_recorder.h"

class MonsterWorld : public testing::Test {
public:
  // The type whose definition the tests rewrite, and its neighbours.
  static const int16 TYPE = _monster_minor_fighter;
  static const int16 COLLECTION = 9;
  enum { STATIONARY, MOVING, HIT, HARD_DYING, SOFT_DYING, HARD_DEAD, SOFT_DEAD, TELEPORT_IN, TELEPORT_OUT, MELEE,
         RANGED, SEQUENCE_COUNT };

  void SetUp() override
  {
    build_trig_tables();
    allocate_world_records();
    builder.add_corridor(3, 0, 0, 1024, 1024, 0, 1024);
    builder.install();
    resize_dynamic_limit_arrays();
    objects.zero_all();
    monsters.zero_all();
    projectiles.zero_all();
    effects.zero_all();
    medias.assign_zeroed(2);
    free_all_paths();
    dynamic_world->game_information.difficulty_level = 2;
    dynamic_world->target_search_cursor = dynamic_world->path_build_cursor = NONE;
    random_seed_store(0x1234);
    no_placement_rules();
    clear_shape_animations();
    for (uint16 sequence = 0; sequence < SEQUENCE_COUNT; ++sequence)
      install_shape_animation(shape(sequence), animation());
    plain_definition(*monster_definition_at(TYPE));
    plain_definition(*monster_definition_at(TYPE + 1));
    plain_definition(*monster_definition_at(TYPE - 1));
    clear_recorders();
  }
  void TearDown() override
  {
    projectiles.zero_all();
    effects.zero_all();
    monsters.zero_all();
    objects.zero_all();
    medias.release();
    clear_shape_animations();
    clear_recorders();
    static_world->environment_flags = 0;
    dynamic_world->player_count = 0;
  }

  // No monster and no object, the polygons' object lists emptied too.
  static void clear_world()
  {
    projectiles.zero_all();
    effects.zero_all();
    monsters.zero_all();
    objects.zero_all();
    rebuild_polygon_object_lists();
    dynamic_world->garbage_object_count = 0;
  }

  // No rule places or replaces anything.
  static void no_placement_rules()
  {
    std::vector<uint8> bytes(2 * MAXIMUM_OBJECT_TYPES * SIZEOF_object_frequency_definition, 0);
    placement_from_map(bytes.data(), bytes.data() + MAXIMUM_OBJECT_TYPES * SIZEOF_object_frequency_definition);
  }

  void clear_recorders()
  {
    heard.clear();
    clear_interface_and_screen_records();
    clear_sound_manager_requests();
    forget_screen_fades();
  }

  static uint16 shape(uint16 sequence) { return uint16((COLLECTION << 8) | sequence); }
  static shape_animation_data animation()
  {
    shape_animation_data a = shape_animation_data();
    a.number_of_views = 1;
    a.frames_per_view = 3;
    a.ticks_per_frame = 1;
    a.key_frame = 1;
    a.first_frame_sound = a.key_frame_sound = a.last_frame_sound = NONE;
    a.transfer_mode = NONE; // the object's own transfer (a shimmer's fold) runs its course
    a.loop_frame = 0;
    a.low_level_shape_indexes = {0, 1, 2};
    return a;
  }

  // A plain definition whose shapes are this fixture's sequences, with a melee
  // attack.
  static void plain_definition(monster_definition& d)
  {
    static_assert(int(HIT) == int(_plain_hit) && int(TELEPORT_OUT) == int(_plain_teleport_out) &&
                      int(MELEE) == int(_plain_melee),
                  "the fixture's sequences are the plain shapes");
    plain_monster_definition(d, COLLECTION);
    d.melee_attack = {_projectile_fist, 0, 0, 300, MELEE, 0, 0, 200};
  }
  static monster_definition& definition(int16 type = TYPE) { return *monster_definition_at(type); }

  static object_location place_at(world_distance x, world_distance y, uint16 flags = 0, angle facing = 0)
  {
    object_location location = object_location();
    location.location = point3d(x, y, 0);
    location.polygon_index = int16(x / 1024);
    location.yaw = facing;
    location.flags = flags;
    return location;
  }
  // A monster of the type made at (x, y) of the corridor; NONE when none.
  static int16 make(world_distance x, world_distance y, int16 type = TYPE, uint16 flags = 0)
  {
    return create_monster(place_at(x, y, flags), type);
  }
  // The same, awake.
  static int16 make_active(world_distance x, world_distance y, int16 type = TYPE)
  {
    const int16 index = make(x, y, type);
    EXPECT_NE(NONE, index);
    if (index != NONE)
      monster_set_active(index);
    return index;
  }
  static monster_data& monster(int16 index) { return monsters[size_t(index)]; }
  static object_data& object_of(int16 index) { return objects[size_t(monsters[size_t(index)].object_index)]; }
  // A player's body at (x, y): a monster record of type 0 with its object.
  static int16 make_body(world_distance x, world_distance y)
  {
    return create_monster(place_at(x, y), _monster_marine);
  }
  // The lines between the rooms let sight through.
  static void see_through_the_corridor()
  {
    for (int16 i = 0; i < dynamic_world->line_count; ++i) {
      line_data* line = line_data_at(i);
      if (line->clockwise_polygon_owner != NONE && line->counterclockwise_polygon_owner != NONE &&
          !(line->flags & SOLID_LINE_BIT))
        line->flags |= TRANSPARENT_LINE_BIT;
    }
  }
  // A path for the test type between two points of the corridor.
  static int16 path_between(world_point2d from, world_point2d to)
  {
    monster_pathfinding_data walker = {&definition(), true};
    return build_path(from, int16(from.x / 1024), to, int16(to.x / 1024), 0, monster_path_cost, &walker);
  }
  // Locks a on b as the targeting would.
  static void lock(int16 a, int16 b) { monster_change_mode(a, _monster_locked, b); }

  // The world's calls of one entry of its table.
  template <typename Entry>
  std::vector<world_call> calls(Entry world_services::*entry) const
  {
    return heard.calls_of(entry);
  }

  world_map_builder builder;
  // What the world calls through its table during the test.
  world_call_recorder heard;
  MonsterDefinitionsKept kept_definitions;
};

#endif
