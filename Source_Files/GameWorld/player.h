// Players: their records, the local and the viewed player, creating players
// and their bodies, inventories, powerups, team statistics and the stored
// form of the records (player.cpp); the per-tick update, damage, death and
// revival (player_update.cpp); the configurable settings and tables with the
// "player" element (player_settings.cpp).
//
// A player's body is a monster of type 0 whose object carries the legs, with
// a parasitic object on it for the torso.
#ifndef CORVANE_PLAYER_H
#define CORVANE_PLAYER_H

#include "map.h"

class ActionQueues;
class XML_ElementParser;
struct monster_data;
struct stored_layout;

const int MAXIMUM_NUMBER_OF_PLAYERS = 8;
const int MAXIMUM_PLAYER_NAME_LENGTH = 32;
const int NUMBER_OF_ITEMS = 64;
const size_t SIZEOF_player_data = 930;
const size_t SIZEOF_physics_variables = 110; // 26 words and three 16-bit fields
const size_t SIZEOF_damage_record = 6;

// Teams and colours both run 0..7; the colour tables of the body follow
// them, the team statistics are indexed by team.
const int NUMBER_OF_TEAM_COLORS = 8;

// The input word with every bit set, queued for a player whose machine left.
const uint32 NET_DEAD_ACTION_FLAG = 0xFFFFFFFF;

// A player's teleporting destination when none is set; below 0 the one's
// complement of a level number, else a polygon of this level.
const int16 NO_TELEPORTATION_DESTINATION = 0x7FFF;
// The level number whose "level change" wins the game.
const int16 EPILOGUE_LEVEL_NUMBER = 256;

const int16 PLAYER_MAXIMUM_OXYGEN = 10800; // six minutes of air
const int TELEPORTING_DURATION = 30;
const int TELEPORTING_MIDPOINT = 15; // the move is made here, the fold-in starts a tick later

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
// What a new body keeps of the flags.
const uint16 _player_flags_kept_by_new_body = 0x07C0;
#define PLAYER_IS_ZOMBIE(p) (((p)->flags & _player_is_zombie) != 0)
#define PLAYER_IS_DEAD(p) (((p)->flags & _player_is_dead) != 0)
#define PLAYER_IS_TOTALLY_DEAD(p) (((p)->flags & _player_is_totally_dead) != 0)
#define PLAYER_IS_TELEPORTING(p) (((p)->flags & _player_is_teleporting) != 0)
#define PLAYER_IS_PULLED_ALONG(p) (((p)->flags & _player_pulled_by_interlevel_teleport) != 0)

// Game options (dynamic_world's game set-up) read by the players.
const int16 _any_team_may_be_viewed = 0x0040; // set for cooperative play
const int16 _dead_players_keep_items = 0x0080;
const int16 _dying_is_penalized = 0x0800;
const int16 _suicide_is_penalized = 0x1000;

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
  char name[MAXIMUM_PLAYER_NAME_LENGTH + 2]; // at most 32 characters, always terminated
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
  int16 items[NUMBER_OF_ITEMS]; // NONE: not carried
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

// ---- The records and the two selected players ----

// MAXIMUM_NUMBER_OF_PLAYERS records; the count in play is
// dynamic_world->player_count.
extern player_data* players;

// The player whose input this machine supplies, and the viewed player (view,
// HUD, sound listener); each index and record set together.
extern int16 local_player_index;
extern player_data* local_player;
extern int16 current_player_index;
extern player_data* current_player;

// Team statistics, indexed by team.
extern damage_record team_damage_given[NUMBER_OF_TEAM_COLORS];
extern damage_record team_damage_taken[NUMBER_OF_TEAM_COLORS];
extern damage_record team_monster_damage_given[NUMBER_OF_TEAM_COLORS];
extern damage_record team_monster_damage_taken[NUMBER_OF_TEAM_COLORS];
extern damage_record team_friendly_fire[NUMBER_OF_TEAM_COLORS];

// Real ticks since the local player last spent a tick in a terminal; the
// shell ignores the Escape key for a while after a terminal closes.
extern int32 local_player_ticks_since_terminal;

// At start-up: the records and the game's real action queues.
void allocate_player_memory();
// Input, films and the network fill these; the world tick drains them.
ActionQueues* real_action_queues();
// No players, every record and team statistic cleared, the real and the
// world's queues emptied.
void initialize_players();

// Fatal for an index outside 0 .. player count - 1.
player_data* player_data_at(size_t player_index);
void select_local_player(int16 player_index);
void select_viewed_player(int16 player_index);
// The next player to view, in index order, of the local player's team
// unless the game shows every team.
void cycle_viewed_player();

// The player whose body the monster is, or whose identifier it is; fatal
// when none.
int16 player_of_monster(int16 monster_index);
int16 player_of_identifier(int16 identifier);
int16 supporting_polygon_of_monster(int16 monster_index);
// 256 when the first player (by index) whose camera is in the polygon is
// dead, else 0.
int16 dead_player_in_polygon(int16 polygon_index);

// ---- Creating players and their bodies ----

// A new player with a body, its weapons reset and its initial items; its
// index, or NONE (nothing changed) for a team or colour outside 0..7.  A
// ninth player is fatal.
int16 player_create(int16 team, int16 color, int16 identifier);
// The player's name from outside (start data): at most 32 characters of the
// capacity bytes, always terminated.
void set_player_name(int16 player_index, const char* name, size_t capacity);
void create_player_body(int16 player_index);
// A new body for every player, when a level is entered.
void create_player_bodies();
// The team whose starts the player uses: NONE for any start.
int16 start_team_for_game(int16 team);

// ---- Inventory and powerups ----

void give_initial_items(int16 player_index);
// On a level that strips its players: only item type 0 stays, and energy is
// cut down to the stripped level.
void apply_level_stripping(int16 player_index);
// One unit of the item taken; false when none was carried.
bool remove_item_from_player(int16 player_index, int16 item_type);
bool player_can_take_powerup(int16 player_index, int16 item_type);
void grant_powerup(int16 player_index, int16 item_type);

// ---- Team statistics, collections, queues ----

// After a saved game's players are unpacked: adds every player's statistics
// to its team's.
void recompute_team_statistics();
// Entering (true) or leaving (false) a level.
void mark_player_collections(bool load);
// Empties the real queues and the film queues, syncs the input tick count
// and empties the world's queues.
void reset_all_action_queues();

// ---- Stored form ----

// 'plyr' of saved games: records back to back, big-endian.  Unpacking
// leaves every name terminated within 32 characters.
extern const stored_layout player_data_layout;
const uint8* unpack_player_data(const uint8* Stream, player_data* Objects, size_t Count);
uint8* pack_player_data(uint8* Stream, const player_data* Objects, size_t Count);

// What is wrong with count restored records of a saved game, or nullptr;
// then *bad_index (when given) is the first bad record (count when a
// player's body belongs to no player).  Teams and colours must be 0..7, the
// physics action 0..4, and every index the record keeps (its body's monster
// and object, its polygons, its panel side, a teleport into this level) must
// lie within the game's records: a level of polygons, sides, monster records
// and stored objects as given.  Each player has a body of its own: a
// player's monster and that monster's object, owned by the monster while the
// player lives and a plain object once it has died; and every player's
// monster is some player's body.
const char* restored_players_fault(const player_data* records, size_t count, size_t polygon_count,
                                   size_t side_count, const monster_data* stored_monsters, size_t monster_count,
                                   const object_data* stored_objects, size_t object_count,
                                   size_t* bad_index = nullptr);

// ---- The per-tick update, damage and death ----

// One tick of every player, in index order, one flag each from the queues;
// a predicted tick changes only the movement state.
void update_players(ActionQueues* queues, bool predictive);
// The player whose body the monster is suffers the damage; the aggressor
// is NONE when nothing living caused it, the projectile goes only to the
// script hooks.
void player_take_damage(int16 monster_index, int16 aggressor_index, int16 aggressor_type,
                        const damage_definition& damage, int16 projectile_index);
void kill_player(int16 player_index, int16 aggressor_player_index, int16 death_action);
void update_player_shapes(int16 player_index, bool animate);
void set_player_death_shapes(int16 player_index, bool dying);

// ---- Settings and tables ----

struct player_settings_definition {
  int16 InitialEnergy;
  int16 InitialOxygen;
  int16 StrippedEnergy;
  int16 SingleEnergy;
  int16 DoubleEnergy;
  int16 TripleEnergy;
  _fixed PlayerSelfLuminosity; // the weapons' base light
  bool CanSwim;
  bool PlayerShotsGuided;
  // Kept only; nothing reads them.
  int16 PlayerHalfVisArc;
  int16 PlayerHalfVertVisArc;
  float PlayerVisRange;
  float PlayerDarkVisRange;
  int16 OxygenDepletion;
  int16 OxygenReplenishment;
  int16 OxygenChange; // of the player being updated, set every real tick
  int16 Vulnerability; // the damage type that hurts an invincible player
};
extern player_settings_definition player_settings;

const int NUMBER_OF_PLAYER_INITIAL_ITEMS = 16;
struct player_initial_item {
  int16 item_type;
};
extern player_initial_item player_initial_items[NUMBER_OF_PLAYER_INITIAL_ITEMS];

// A player's reaction to a hit of one damage type; NONE means none (a
// threshold of NONE: none; a death action of NONE: soft or hard by amount).
struct damage_response_definition {
  int16 type;
  int16 threshold; // a hit above it uses the next fade
  int16 fade;
  int16 sound, death_sound, death_action;
};
const int NUMBER_OF_DAMAGE_RESPONSE_DEFINITIONS = 24;
extern damage_response_definition damage_response_definitions[NUMBER_OF_DAMAGE_RESPONSE_DEFINITIONS];

struct player_powerup_durations_definition {
  int16 InvisibilityDuration;
  int16 InvincibilityDuration;
  int16 ExtravisionDuration;
  int16 InfravisionDuration;
};
extern player_powerup_durations_definition player_powerup_durations;

// The item types that act as the powerups (NONE: none does).
struct player_powerup_definition {
  int16 Powerup_Invincibility;
  int16 Powerup_Invisibility;
  int16 Powerup_Infravision;
  int16 Powerup_Extravision;
  int16 Powerup_TripleEnergy;
  int16 Powerup_DoubleEnergy;
  int16 Powerup_Energy;
  int16 Powerup_Oxygen;
};
extern player_powerup_definition player_powerups;

const int NUMBER_OF_PLAYER_ACTIONS = 5;
const int PLAYER_TORSO_SHAPE_COUNT = 12;
// The frames of the player figure in its collection.
struct player_shape_definitions {
  int16 collection;
  int16 dying_hard, dying_soft;
  int16 dead_hard, dead_soft;
  int16 legs[NUMBER_OF_PLAYER_ACTIONS];
  // By weapon pose, at firing level 0, 1 and 2.
  int16 torsos[PLAYER_TORSO_SHAPE_COUNT];
  int16 charging_torsos[PLAYER_TORSO_SHAPE_COUNT];
  int16 firing_torsos[PLAYER_TORSO_SHAPE_COUNT];
};
extern player_shape_definitions player_shapes;
// For the player figure of the dialogs.
player_shape_definitions* player_shape_table();

// The "player" element with its "item", "damage", "powerup",
// "powerup_assign" and "shape" children.
XML_ElementParser* player_parser_tree();

#endif
