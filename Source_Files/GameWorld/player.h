// Player records.
#ifndef CORVANE_PLAYER_H
#define CORVANE_PLAYER_H

#include "map.h"

class XML_ElementParser;

const int MAXIMUM_NUMBER_OF_PLAYERS = 8;
const int MAXIMUM_PLAYER_NAME_LENGTH = 32;
const int NUMBER_OF_ITEMS = 64;
const size_t SIZEOF_player_data = 930;
const size_t SIZEOF_physics_variables = 110; // 26 words and three 16-bit fields

// The input word with every bit set, queued for a player whose machine left.
const uint32 NET_DEAD_ACTION_FLAG = 0xFFFFFFFF;

// Player flags.
const uint16 _player_no_auto_recenter = 0x0040;
const uint16 _player_identifier_bit_15 = 0x0080;
const uint16 _player_pulled_by_interlevel_teleport = 0x0100;
const uint16 _player_panel_lockout = 0x0200;
const uint16 _player_is_teleporting = 0x0400;
const uint16 _player_shows_overhead_map = 0x0800;
const uint16 _player_is_totally_dead = 0x1000;
const uint16 _player_is_zombie = 0x2000;
const uint16 _player_is_dead = 0x4000;
#define PLAYER_IS_ZOMBIE(p) (((p)->flags & _player_is_zombie) != 0)
#define PLAYER_IS_DEAD(p) (((p)->flags & _player_is_dead) != 0)
#define PLAYER_IS_TOTALLY_DEAD(p) (((p)->flags & _player_is_totally_dead) != 0)

struct damage_record {
  int32 damage;
  int16 kills;
};

struct fixed_point3d {
  _fixed x, y, z;
};

// Movement state, in 16.16 fixed point.
struct physics_variables {
  _fixed head_direction;
  _fixed last_direction;
  _fixed direction;
  _fixed elevation;
  _fixed angular_velocity;
  _fixed vertical_angular_velocity;
  _fixed velocity;
  _fixed perpendicular_velocity;
  fixed_point3d last_position;
  fixed_point3d position;
  _fixed actor_height;
  _fixed spare_0;
  _fixed spare_1;
  fixed_point3d external_velocity;
  _fixed external_angular_velocity;
  _fixed step_phase;
  _fixed step_amplitude;
  _fixed floor_height;
  _fixed ceiling_height;
  _fixed spare_2;
  int16 action;
  uint16 old_flags;
  uint16 flags;
};

struct player_data {
  int16 identifier;
  uint16 flags;
  int16 color;
  int16 team;
  char name[MAXIMUM_PLAYER_NAME_LENGTH + 2];
  world_coord3d location;
  int16 spare_location; // not stored
  world_coord3d camera_location;
  int16 spare_camera_location; // not stored
  int16 camera_polygon_index;
  angle facing;
  angle elevation;
  int16 supporting_polygon_index;
  int16 last_supporting_polygon_index;
  int16 suit_energy;
  int16 suit_oxygen;
  int16 monster_index;
  int16 object_index;
  int16 weapon_intensity_decay;
  _fixed weapon_intensity;
  int16 invisibility_duration;
  int16 invincibility_duration;
  int16 infravision_duration;
  int16 extravision_duration;
  int16 delay_before_teleport;
  int16 teleporting_phase;
  int16 teleporting_destination;
  int16 interlevel_teleport_phase;
  int16 items[NUMBER_OF_ITEMS];
  uint16 interface_flags;
  int16 interface_decay;
  physics_variables variables;
  damage_record total_damage_given;
  damage_record damage_taken[MAXIMUM_NUMBER_OF_PLAYERS];
  damage_record monster_damage_taken;
  damage_record monster_damage_given;
  int16 reincarnation_delay;
  int16 control_panel_side_index;
  int32 ticks_at_last_successful_save;
  int32 netgame_parameters[2];
  uint8 netdead; // not stored
};

// MAXIMUM_NUMBER_OF_PLAYERS records; the count in play is
// dynamic_world->player_count.
extern player_data* players;

void allocate_player_memory();
void initialize_players();
// Fatal for an index outside 0 .. player count - 1.
player_data* player_data_at(size_t player_index);
// The player whose body the monster is; fatal when none.
int16 player_of_monster(int16 monster_index);

// The player whose input this machine supplies, and the viewed one (view,
// HUD, sound listener); each index is set with its record.
extern int16 local_player_index;
extern player_data* local_player;
extern int16 current_player_index;
extern player_data* current_player;

// The game's queues, filled by input, films and the network.
class ActionQueues;
ActionQueues* real_action_queues();

// One tick of every player, taking one flag per player from the queues; a
// predicted tick changes only the movement state.
void update_players(ActionQueues* queues, bool predictive);

// The players', weapons', items' and interface collections, requested on
// entering a level (load) and released on leaving it.
void mark_player_collections(bool load);

// Stored player records (a saved game's).
const uint8* unpack_player_data(const uint8* Stream, player_data* Objects, size_t Count);

// Adds every player's statistics to the team statistics.
void recompute_team_statistics();
// Empties the real queues and the film queues, and syncs the input tick count.
void reset_all_action_queues();

// The "player" element for the configuration tree.
XML_ElementParser* player_parser_tree();

#endif
