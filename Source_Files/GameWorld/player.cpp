// Player records and their lifecycle: the array and the two selected
// players, creating players and bodies, the inventory, powerups, level
// stripping, team statistics, the action-queue reset and the stored form.
#include "player.h"

#include <algorithm>
#include <new>

#include "ActionQueues.h"
#include "csalerts.h"
#include "csstrings.h"
#include "action_flags.h"
#include "inventory_screens.h"
#include "items.h"
#include "map_constructors.h"
#include "monsters.h"
#include "objects.h"
#include "physics.h"
#include "placement.h"
#include "solenari2.h"
#include "stored_record.h"
#include "weapons.h"
#include "world_services.h"

// Keeps up to eight player records in one array and has a player made by taking the next index,
// filling the record, building a body for it and then adding weapons and items. Almost every other
// function takes a player index and reaches the record through player_data_at, which checks it
// against the count in dynamic_world. initialize_players must run before players are created,
// since it allocates the array and queues and sets the count to zero. The viewed player's index
// decides whether a change of energy, oxygen or field of view is also passed on to the display.
// The last part describes the records' saved layout and checks restored records against the level,
// monsters and objects they refer to.
player_data* players = nullptr;
int16 local_player_index = NONE;
player_data* local_player = nullptr;
int16 current_player_index = NONE;
player_data* current_player = nullptr;

damage_record team_damage_given[NUMBER_OF_TEAM_COLORS];
damage_record team_damage_taken[NUMBER_OF_TEAM_COLORS];
damage_record team_monster_damage_given[NUMBER_OF_TEAM_COLORS];
damage_record team_monster_damage_taken[NUMBER_OF_TEAM_COLORS];
damage_record team_friendly_fire[NUMBER_OF_TEAM_COLORS];

int32 local_player_ticks_since_terminal = 0;

namespace {

const unsigned int REAL_ACTION_QUEUE_SIZE = 1024;
ActionQueues* real_queues = nullptr;

// Game types whose players start at their team's starts, and the kill
// limits that mark the variants of them that do not.
const int16 _game_type_team_flags = 2;
const int16 _game_type_defense = 5;
const int16 _game_type_team_ball = 6;
const int16 ANY_START_KILL_LIMIT = 819;
// Applies to the defense type alone: a team flags or team ball game with a limit of 1080 still
// uses the team's starts.
const int16 DEFENSE_ANY_START_KILL_LIMIT = 1080;

// The monster type whose vision a body takes on when the players' shots are
// guided, and the monster flag that marks such a body.
const int16 GUIDED_VISION_MONSTER_TYPE = 45;
const uint16 _guided_body_flag = 0x1000;

const int16 OXYGEN_POWERUP_LIMIT = 8999; // taken only below five sixths of full air
// Half of 10800, so 5400 units for each powerup.
const int16 OXYGEN_POWERUP_AMOUNT = PLAYER_MAXIMUM_OXYGEN / 2;

// Zero while there is no world, so loops over the players do nothing then and player_data_at
// rejects every index.
inline int16 player_count() { return dynamic_world ? dynamic_world->player_count : int16(0); }

// A 16-bit value from a wide sum, held to the 16-bit range.
inline int16 clamp16(int32 value)
{
  return int16(std::max<int32>(INT16_MIN, std::min<int32>(INT16_MAX, value)));
}

inline bool team_or_color_is_valid(int16 value) { return value >= 0 && value < NUMBER_OF_TEAM_COLORS; }

void add_record(damage_record& to, const damage_record& from)
{
  to.damage += from.damage;
  to.kills = int16(to.kills + from.kills);
}

void clear_team_statistics()
{
  for (damage_record* table : {team_damage_given, team_damage_taken, team_monster_damage_given,
                               team_monster_damage_taken, team_friendly_fire})
    std::fill(table, table + NUMBER_OF_TEAM_COLORS, damage_record());
}

// A start for the body: the team's, else any; a map without starts puts it
// at the centre of polygon 0.
void choose_body_location(int16 player_index, int16 team, object_location& location)
{
  location = object_location();
  if (choose_player_start(player_index, team, &location) != NONE)
    return;
  // With no team the first call has already tried every start, so a second one would only repeat
  // it.
  if (team != NONE && choose_player_start(player_index, NONE, &location) != NONE)
    return;
  const polygon_data* polygon = polygon_data_at(0);
  location.location.x = polygon->center.x;
  location.location.y = polygon->center.y;
  location.location.z = 0;
  location.polygon_index = 0;
}

// The display shows the viewed player only, so a change to anyone else's energy needs no redraw.
void mark_energy_changed(int16 player_index)
{
  if (player_index == current_player_index)
    services().flag_energy_redraw();
}

void mark_oxygen_changed(int16 player_index)
{
  if (player_index == current_player_index)
    services().flag_oxygen_redraw();
}

} // namespace

// ---- The records and the two selected players ----

void allocate_player_memory()
{
  // Repeated calls keep the existing array and queues, which lets initialize_players call this
  // each time without invalidating pointers into the array.
  if (!players) {
    players = new (std::nothrow) player_data[MAXIMUM_NUMBER_OF_PLAYERS]();
    vassert(players);
  }
  if (!real_queues)
    real_queues = new ActionQueues(MAXIMUM_NUMBER_OF_PLAYERS, REAL_ACTION_QUEUE_SIZE, false);
}

ActionQueues* real_action_queues()
{
  vassert(real_queues);
  return real_queues;
}

void initialize_players()
{
  // Comes first because the fill and the queue reset below use what it allocates.
  allocate_player_memory();
  if (dynamic_world)
    dynamic_world->player_count = 0;
  std::fill(players, players + MAXIMUM_NUMBER_OF_PLAYERS, player_data());
  clear_player_weapons();
  // The index and pointer of each selection are cleared together; until a player is selected
  // again, cycle_viewed_player returns at once.
  local_player_index = current_player_index = NONE;
  local_player = current_player = nullptr;
  local_player_ticks_since_terminal = 0;
  real_queues->reset_all();
  reset_world_queues();
  clear_team_statistics();
}

player_data* player_data_at(size_t player_index)
{
  // A negative int16 index, NONE included, becomes a huge size_t when callers cast it, so the
  // single upper bound catches it too. The check uses the count in play and not the array size:
  // with 3 players, index 3 is fatal although its record exists.
  const int count = player_count();
  vassert_msg(players && player_index < size_t(count > 0 ? count : 0),
              format_into_buffer(shared_text_buffer, "asked for player #%lu/#%d", (unsigned long)player_index, count));
  return players + player_index;
}

void select_local_player(int16 player_index)
{
  // The lookup comes before the index is stored, so a bad index stops here and the pair can't
  // disagree.
  local_player = player_data_at(size_t(player_index));
  local_player_index = player_index;
}

void select_viewed_player(int16 player_index)
{
  current_player = player_data_at(size_t(player_index));
  current_player_index = player_index;
}

// Steps through the indices with wrap-around until it meets a player who may be viewed. With 3
// players and index 2 viewed, the first candidate is (2 + 1) % 3 = 0. The last candidate of the
// round is the viewed player itself, and ending there means no change and no redraw.
void cycle_viewed_player()
{
  const int16 count = player_count();
  if (count <= 0 || !local_player || current_player_index == NONE)
    return;
  const bool every_team = (dynamic_world->game_information.game_options & _any_team_may_be_viewed) != 0;
  int16 index = current_player_index;
  // The local player is of its own team, so one round always ends.
  for (int16 step = 0; step < count; ++step) {
    index = int16((index + 1) % count);
    if (every_team || player_data_at(size_t(index))->team == local_player->team)
      break;
  }
  if (index == current_player_index)
    return;
  // The selection changes before the redraw requests, so the terminal marked dirty is that of the
  // newly viewed player.
  select_viewed_player(index);
  services().update_hud(-1);
  services().mark_terminal_dirty(current_player_index);
}

namespace {
// The first player whose field holds the value; there must be one.
int16 player_with(int16 player_data::*field, int16 value)
{
  const int16 count = player_count();
  int16 player_index = 0;
  while (player_index < count && players[player_index].*field != value)
    ++player_index;
  // Running off the end leaves player_index equal to the count, which is how a missing match
  // shows.
  vassert(player_index!=dynamic_world->player_count);
  return player_index;
}
} // namespace

int16 player_of_monster(int16 monster_index) { return player_with(&player_data::monster_index, monster_index); }

int16 player_of_identifier(int16 identifier) { return player_with(&player_data::identifier, identifier); }

int16 supporting_polygon_of_monster(int16 monster_index)
{
  return player_data_at(size_t(player_of_monster(monster_index)))->supporting_polygon_index;
}

int16 dead_player_in_polygon(int16 polygon_index)
{
  for (int16 i = 0; i < player_count(); ++i) {
    const player_data* player = player_data_at(size_t(i));
    // The first match settles the answer: a living player 1 in the polygon gives 0 even if player
    // 3 lies dead in it.
    if (player->camera_polygon_index == polygon_index)
      return PLAYER_IS_DEAD(player) ? 256 : 0;
  }
  return 0;
}

// ---- Creating players and their bodies ----

int16 player_create(int16 team, int16 color, int16 identifier)
{
  // The new player's index is the old count, so records stay contiguous from 0.
  const int16 player_index = player_count();
  vassert(player_index<MAXIMUM_NUMBER_OF_PLAYERS);
  // Teams and colours index tables: a start entry (from the network host)
  // naming another is refused.
  if (!team_or_color_is_valid(team) || !team_or_color_is_valid(color))
    return NONE;
  // Must be raised before the lookup below, since player_data_at refuses an index that is not yet
  // below the count.
  dynamic_world->player_count = int16(player_index + 1);

  player_data* player = player_data_at(size_t(player_index));
  *player = player_data();
  player->teleporting_destination = NO_TELEPORTATION_DESTINATION;
  player->interface_flags = 0;
  player->suit_energy = player_settings.InitialEnergy;
  player->suit_oxygen = player_settings.InitialOxygen;
  // The low 14 bits are the identifier and the top two carry settings. For example 0x4005 is
  // stored as identifier 5 with _player_no_auto_recenter set; player_of_identifier must therefore
  // be given the masked value.
  player->identifier = int16(identifier & 0x3FFF);
  player->flags = 0;
  if (identifier & 0x4000)
    player->flags |= _player_no_auto_recenter;
  if (identifier & 0x8000)
    player->flags |= _player_identifier_bit_15;
  player->invisibility_duration = player->invincibility_duration = 0;
  player->infravision_duration = player->extravision_duration = 0;
  player->color = color;
  player->team = team;
  // NONE and not 0 marks an item as not carried, so the cleared record's zeros have to be replaced
  // before anything counts the items.
  std::fill(player->items, player->items + NUMBER_OF_ITEMS, NONE);

  // The body comes before the items, and its own stripping pass finds none to remove. That is why
  // apply_level_stripping runs again at the end: without it the initial items would survive on a
  // level that strips its players.
  create_player_body(player_index);
  inventory_changed_by_item(player_index, NONE);
  reset_player_weapons(player_index);
  give_initial_items(player_index);
  apply_level_stripping(player_index);
  return player_index;
}

// The source need not be terminated, as no more than capacity bytes of it are read. A null name
// leaves the record's name empty. A 40-character name with a capacity of 64 keeps its first 32
// characters.
void set_player_name(int16 player_index, const char* name, size_t capacity)
{
  player_data* player = player_data_at(size_t(player_index));
  const size_t length = name ? strnlen(name, std::min(capacity, size_t(MAXIMUM_PLAYER_NAME_LENGTH))) : 0;
  // Clearing the whole array first supplies the terminator and leaves no tail of a longer earlier
  // name. The source must not be the record's own name, which would be wiped here.
  std::fill(player->name, player->name + sizeof(player->name), '\0');
  std::copy(name, name + length, player->name);
}

// Gives an existing record a fresh monster, legs object and torso, and resets movement, flags and
// terminal state. Items, energy, oxygen and statistics are not reset here, so they carry over
// unless the level strips them. Called from player_create for a new player and from
// create_player_bodies for all of them.
void create_player_body(int16 player_index)
{
  player_data* player = player_data_at(size_t(player_index));

  object_location location;
  choose_body_location(player_index, start_team_for_game(player->team), location);
  // The level was set up with room for it (keep_room_for_player_bodies), and
  // the limits leave room for every player's body.
  take_room_for_player_body();
  const int16 monster_index = create_monster(location, 0);
  vassert(monster_index!=NONE);
  monster_data* monster = get_monster_data(monster_index);
  // The torso hangs on the legs object as a parasitic object; restored_player_fault refuses a
  // saved body that lacks one.
  attach_parasitic_object(monster->object_index, 0, location.yaw);

  // Read before the flags are masked, because the mask 0x07C0 drops both death bits, 0x1000 and
  // 0x4000. It keeps 0x0040 to 0x0400, so the settings from the identifier and a teleport under
  // way outlast the old body.
  const bool was_dead = (player->flags & (_player_is_totally_dead | _player_is_dead)) != 0;
  player->flags &= _player_flags_kept_by_new_body;
  // These two indices tie the record to its body. player_of_monster finds the player through the
  // first, so they are set before the later calls that take only the player index.
  player->monster_index = monster_index;
  player->object_index = monster->object_index;
  player->facing = player->elevation = 0;
  player->location = player->camera_location = world_coord3d();
  set_player_inventory_screen(player_index, 0);
  // Cleared first so that no speed or step movement of the old body is left when the new state is
  // initialized.
  player->variables = physics_variables();
  initialize_player_physics_variables(player_index);
  update_player_shapes(player_index, false);
  player->control_panel_side_index = NONE;
  services().leave_terminal(player_index);
  apply_level_stripping(player_index);

  // A player who entered the level dead stays dead.
  if (was_dead)
    kill_player(player_index, NONE, _monster_is_dying_soft);
  if (player_index == current_player_index)
    services().chase_cam_request_reset();

  if (player_settings.PlayerShotsGuided) {
    monster->flags |= _guided_body_flag;
    const monster_definition* seer = monster_definition_at(GUIDED_VISION_MONSTER_TYPE);
    // No player index is passed. The vertical arc is cut to a third and both ranges are doubled,
    // held to 16 bits: a range of 20000 would become 40000 and is stored as 32767.
    set_player_vision(seer->half_visual_arc, angle(seer->half_vertical_visual_arc / 3),
                      clamp16(int32(seer->visual_range) * 2), clamp16(int32(seer->dark_visual_range) * 2));
  }
}

void create_player_bodies()
{
  for (int16 i = 0; i < player_count(); ++i)
    create_player_body(i);
}

// Only three game types use team starts, and a special kill limit switches that off. A defense
// game with limit 1080 gives NONE, while the same limit in team ball gives the team. In all other
// types any start will do.
int16 start_team_for_game(int16 team)
{
  const game_setup_data& game = dynamic_world->game_information;
  switch (game.game_type) {
    case _game_type_team_flags:
    case _game_type_defense:
    case _game_type_team_ball:
      if (game.kill_limit == ANY_START_KILL_LIMIT)
        return NONE;
      if (game.game_type == _game_type_defense && game.kill_limit == DEFENSE_ANY_START_KILL_LIMIT)
        return NONE;
      return team;
    default:
      return NONE;
  }
}

// ---- Inventory and powerups ----

void give_initial_items(int16 player_index)
{
  player_data* player = player_data_at(size_t(player_index));
  for (int loop = 0; loop < NUMBER_OF_PLAYER_INITIAL_ITEMS; ++loop) {
    const int16 item_type = player_initial_items[loop].item_type;
    vassert_msg(item_type >= 0 && item_type < NUMBER_OF_ITEMS,
                "Assertion failed: player_initial_items[loop]>=0 && player_initial_items[loop]<NUMBER_OF_ITEMS");
    int16& count = player->items[item_type];
    // The first unit replaces NONE, since adding to it would not give a count of 1. An item type
    // listed twice in the table thus goes from NONE to 1 to 2.
    count = count == NONE ? int16(1) : clamp16(int32(count) + 1);
    weapons_on_item_gained(player_index, item_type);
  }
}

void apply_level_stripping(int16 player_index)
{
  if (!(static_world->environment_flags & _environment_stripped))
    return;
  player_data* player = player_data_at(size_t(player_index));
  // Starts at index 1 to leave item type 0 in place. The weapons are reset only after this, so
  // that they are set up for the emptied inventory.
  std::fill(player->items + 1, player->items + NUMBER_OF_ITEMS, NONE);
  inventory_changed_by_item(player_index, NONE);
  reset_player_weapons(player_index);
  // Energy is only lowered, so a player already below the stripped level gains nothing.
  if (player->suit_energy > player_settings.StrippedEnergy) {
    player->suit_energy = player_settings.StrippedEnergy;
    mark_energy_changed(player_index);
  }
}

bool remove_item_from_player(int16 player_index, int16 item_type)
{
  vassert(item_type>=0 && item_type<NUMBER_OF_ITEMS);
  player_data* player = player_data_at(size_t(player_index));
  int16& count = player->items[item_type];
  if (count == NONE)
    return false;
  count = int16(count - 1);
  // Taking the last unit turns 1 into 0 and then into NONE, which keeps the rule that an item not
  // carried is NONE and makes the next call return false.
  if (count <= 0)
    count = NONE;
  inventory_changed_by_item(player_index, item_type);
  return true;
}

// Tests the types in the same order as grant_powerup, so if two powerups were assigned one item
// type, both functions would pick the same one. Keep the orders alike. An item that is no powerup
// is not held back here.
bool player_can_take_powerup(int16 player_index, int16 item_type)
{
  const player_data* player = player_data_at(size_t(player_index));
  const player_powerup_definition& p = player_powerups;
  const player_powerup_durations_definition& d = player_powerup_durations;
  if (item_type == p.Powerup_Invincibility)
    return player->invincibility_duration == 0;
  // Invisibility may be stacked, unlike the other timed powerups, which must have run out. A
  // second one is accepted while no more than one full duration remains, so when this is asked
  // before each grant the timer reaches at most two durations.
  if (item_type == p.Powerup_Invisibility)
    return player->invisibility_duration <= d.InvisibilityDuration;
  if (item_type == p.Powerup_Infravision)
    return player->infravision_duration == 0;
  if (item_type == p.Powerup_Extravision)
    return player->extravision_duration == 0;
  if (item_type == p.Powerup_TripleEnergy)
    return player->suit_energy < player_settings.TripleEnergy;
  if (item_type == p.Powerup_DoubleEnergy)
    return player->suit_energy < player_settings.DoubleEnergy;
  if (item_type == p.Powerup_Energy)
    return player->suit_energy < player_settings.SingleEnergy;
  if (item_type == p.Powerup_Oxygen)
    return player->suit_oxygen <= OXYGEN_POWERUP_LIMIT;
  return true;
}

// Does not ask player_can_take_powerup; a caller that wants the limits has to do so first. An item
// type that is no powerup changes nothing.
void grant_powerup(int16 player_index, int16 item_type)
{
  player_data* player = player_data_at(size_t(player_index));
  const player_powerup_definition& p = player_powerups;
  const player_powerup_durations_definition& d = player_powerup_durations;
  // Timers are only added to: a powerup taken before the last ran out
  // extends it.
  auto raise_energy = [&](int16 level) {
    if (player->suit_energy < level) {
      player->suit_energy = level;
      mark_energy_changed(player_index);
    }
  };
  if (item_type == p.Powerup_Invincibility) {
    player->invincibility_duration = clamp16(int32(player->invincibility_duration) + d.InvincibilityDuration);
  } else if (item_type == p.Powerup_Invisibility) {
    player->invisibility_duration = clamp16(int32(player->invisibility_duration) + d.InvisibilityDuration);
  } else if (item_type == p.Powerup_Infravision) {
    player->infravision_duration = clamp16(int32(player->infravision_duration) + d.InfravisionDuration);
  } else if (item_type == p.Powerup_Extravision) {
    player->extravision_duration = clamp16(int32(player->extravision_duration) + d.ExtravisionDuration);
    if (player_index == current_player_index)
      services().set_fov_target_extra(true);
  } else if (item_type == p.Powerup_TripleEnergy) {
    raise_energy(player_settings.TripleEnergy);
  } else if (item_type == p.Powerup_DoubleEnergy) {
    raise_energy(player_settings.DoubleEnergy);
  } else if (item_type == p.Powerup_Energy) {
    raise_energy(player_settings.SingleEnergy);
  } else if (item_type == p.Powerup_Oxygen) {
    // Air is added and capped at the maximum: 4000 becomes 9400, while 8999 would become 14399 and
    // is held to 10800.
    player->suit_oxygen =
        int16(std::min<int32>(int32(player->suit_oxygen) + OXYGEN_POWERUP_AMOUNT, PLAYER_MAXIMUM_OXYGEN));
    mark_oxygen_changed(player_index);
  }
}

// ---- Team statistics, collections, queues ----

void recompute_team_statistics()
{
  for (int16 i = 0; i < player_count(); ++i) {
    const player_data* p = player_data_at(size_t(i));
    // The team indexes the tables directly, so a bad one has to stop here and not write outside
    // them.
    vassert(team_or_color_is_valid(p->team));
    const int16 team = p->team;
    add_record(team_damage_given[team], p->total_damage_given);
    add_record(team_monster_damage_given[team], p->monster_damage_given);
    add_record(team_monster_damage_taken[team], p->monster_damage_taken);
    for (int16 j = 0; j < player_count(); ++j) {
      add_record(team_damage_taken[team], p->damage_taken[j]);
      // A player is on its own team, so damage to oneself counts as friendly fire too. If players
      // 0 and 1 are both on team 3 and damage_taken[1] of player 0 holds 40, then 40 goes to both
      // the damage taken and the friendly fire of team 3.
      if (player_data_at(size_t(j))->team == team)
        add_record(team_friendly_fire[team], p->damage_taken[j]);
    }
  }
}

void mark_player_collections(bool load)
{
  services().request_collection(player_shapes.collection, load);
  // Asked for only on loading, with a single player and no chase cam. A second player, or a view
  // from behind, can bring the player figure into sight.
  if (load && player_count() == 1 && !services().chase_cam_allowed())
    services().request_collection_strip(player_shapes.collection);
  mark_weapon_collections(load);
  mark_item_collections(load);
  services().request_interface_collection(load);
}

// Touches only the queues and the tick count; the player records stay as they are, unlike in
// initialize_players.
void reset_all_action_queues()
{
  // The films' queues first, while the words the game drops unplayed are
  // still there to be counted.
  services().reset_recording_queues();
  real_action_queues()->reset_all();
  services().sync_input_tick_count();
  reset_world_queues();
}

// ---- Stored form ----

const size_t SIZEOF_fixed_point3d = 12;

// The order of the entries in these tables is the order of the stored bytes, so moving, adding or
// removing one changes the saved-game format. Three 4-byte values make the 12 bytes above.
constexpr stored_field fixed_point3d_fields[] = {
    STORED_INTEGER(fixed_point3d, x),
    STORED_INTEGER(fixed_point3d, y),
    STORED_INTEGER(fixed_point3d, z),
};
STORED_LAYOUT(fixed_point3d);

// Eight single values, two points, three values, a point and six values make 26 words, or 104
// bytes; the three 16-bit fields bring it to 110. The spare fields must stay, as they hold their
// places.
constexpr stored_field physics_variables_fields[] = {
    STORED_INTEGER(physics_variables, head_direction),
    STORED_INTEGER(physics_variables, last_direction),
    STORED_INTEGER(physics_variables, direction),
    STORED_INTEGER(physics_variables, elevation),
    STORED_INTEGER(physics_variables, angular_velocity),
    STORED_INTEGER(physics_variables, vertical_angular_velocity),
    STORED_INTEGER(physics_variables, velocity),
    STORED_INTEGER(physics_variables, perpendicular_velocity),
    STORED_RECORD(physics_variables, last_position, fixed_point3d),
    STORED_RECORD(physics_variables, position, fixed_point3d),
    STORED_INTEGER(physics_variables, actor_height),
    STORED_INTEGER(physics_variables, spare_0),
    STORED_INTEGER(physics_variables, spare_1),
    STORED_RECORD(physics_variables, external_velocity, fixed_point3d),
    STORED_INTEGER(physics_variables, external_angular_velocity),
    STORED_INTEGER(physics_variables, step_phase),
    STORED_INTEGER(physics_variables, step_amplitude),
    STORED_INTEGER(physics_variables, floor_height),
    STORED_INTEGER(physics_variables, ceiling_height),
    STORED_INTEGER(physics_variables, spare_2),
    STORED_INTEGER(physics_variables, action),
    STORED_INTEGER(physics_variables, old_flags),
    STORED_INTEGER(physics_variables, flags),
};
STORED_LAYOUT(physics_variables);

// Stored without padding as 4 + 2 = 6 bytes, whatever size the structure has in memory.
constexpr stored_field damage_record_fields[] = {
    STORED_INTEGER(damage_record, damage),
    STORED_INTEGER(damage_record, kills),
};
STORED_LAYOUT(damage_record);

// The fields take 418 bytes and the reserved block 512, which gives the 930 of SIZEOF_player_data.
// The cleared entries take no room in the stream. A new stored field has to take its bytes from
// the reserved block if older saved games are to keep their record size.
constexpr stored_field player_data_fields[] = {
    STORED_INTEGER(player_data, identifier),
    STORED_INTEGER(player_data, flags),
    STORED_INTEGER(player_data, color),
    STORED_INTEGER(player_data, team),
    STORED_NAME(player_data, name),
    STORED_RECORD(player_data, location, world_coord3d),
    STORED_CLEARED(player_data, spare_location),
    STORED_RECORD(player_data, camera_location, world_coord3d),
    STORED_CLEARED(player_data, spare_camera_location),
    STORED_INTEGER(player_data, camera_polygon_index),
    STORED_INTEGER(player_data, facing),
    STORED_INTEGER(player_data, elevation),
    STORED_INTEGER(player_data, supporting_polygon_index),
    STORED_INTEGER(player_data, last_supporting_polygon_index),
    STORED_INTEGER(player_data, suit_energy),
    STORED_INTEGER(player_data, suit_oxygen),
    STORED_INTEGER(player_data, monster_index),
    STORED_INTEGER(player_data, object_index),
    STORED_INTEGER(player_data, weapon_intensity_decay),
    STORED_INTEGER(player_data, weapon_intensity),
    STORED_INTEGER(player_data, invisibility_duration),
    STORED_INTEGER(player_data, invincibility_duration),
    STORED_INTEGER(player_data, infravision_duration),
    STORED_INTEGER(player_data, extravision_duration),
    STORED_INTEGER(player_data, delay_before_teleport),
    STORED_INTEGER(player_data, teleporting_phase),
    STORED_INTEGER(player_data, teleporting_destination),
    STORED_INTEGER(player_data, interlevel_teleport_phase),
    STORED_INTEGER(player_data, items),
    STORED_INTEGER(player_data, interface_flags),
    STORED_INTEGER(player_data, interface_decay),
    STORED_RECORD(player_data, variables, physics_variables),
    STORED_RECORD(player_data, total_damage_given, damage_record),
    STORED_RECORD(player_data, damage_taken, damage_record),
    STORED_RECORD(player_data, monster_damage_taken, damage_record),
    STORED_RECORD(player_data, monster_damage_given, damage_record),
    STORED_INTEGER(player_data, reincarnation_delay),
    STORED_INTEGER(player_data, control_panel_side_index),
    STORED_INTEGER(player_data, ticks_at_last_successful_save),
    STORED_INTEGER(player_data, netgame_parameters),
    STORED_RESERVED(512),
    STORED_CLEARED(player_data, netdead),
};
STORED_LAYOUT(player_data);

const uint8* unpack_player_data(const uint8* Stream, player_data* Objects, size_t Count)
{
  const uint8* S = unpack_records(player_data_layout, Stream, Objects, Count);
  STORED_LENGTH_CHECK(vassert, player_data);
  // A stored name may run to 33 characters; the game keeps at most 32.
  for (size_t i = 0; i < Count; ++i)
    std::fill(Objects[i].name + MAXIMUM_PLAYER_NAME_LENGTH, Objects[i].name + sizeof(Objects[i].name), '\0');
  return S;
}

uint8* pack_player_data(uint8* Stream, const player_data* Objects, size_t Count)
{
  uint8* S = pack_records(player_data_layout, Stream, Objects, Count);
  STORED_LENGTH_CHECK(vassert, player_data);
  return S;
}

namespace {

// The sign is tested before the cast, as a negative index turned into size_t would be a huge
// number.
inline bool index_in(int32 index, size_t count) { return index >= 0 && size_t(index) < count; }
inline bool index_or_none(int32 index, size_t count) { return index == NONE || index_in(index, count); }

// The range test comes first and guards the array access after it.
bool stored_object_is_used(int32 index, const object_data* objects_stored, size_t object_count)
{
  return index_in(index, object_count) && SLOT_IS_USED(&objects_stored[index]);
}

// Returns the first fault found, and the order matters: the indices of the monster, object and
// torso are proved before the later checks read through them.
const char* restored_player_fault(const player_data& p, size_t polygon_count, size_t side_count,
                                  const monster_data* monsters_stored, size_t monster_count,
                                  const object_data* objects_stored, size_t object_count)
{
  if (!team_or_color_is_valid(p.team) || !team_or_color_is_valid(p.color))
    return "a team or colour outside 0..7";
  if (!index_in(p.variables.action, NUMBER_OF_PLAYER_ACTIONS))
    return "a physics action outside 0..4";
  // Each link is checked before the next is followed: monster index, then object index, then the
  // torso named by that object.
  if (!index_in(p.monster_index, monster_count) || SLOT_IS_FREE(&monsters_stored[p.monster_index]) ||
      !stored_object_is_used(p.object_index, objects_stored, object_count) ||
      !stored_object_is_used(objects_stored[p.object_index].parasitic_object, objects_stored, object_count))
    return "a body (monster, object or torso) that is not in the game";
  // The body is a player's monster and its object; the object is the
  // monster's while the player lives, and a plain one once it has died.
  const monster_data& body = monsters_stored[p.monster_index];
  const int owner = GET_OBJECT_OWNER(&objects_stored[p.object_index]);
  const bool dead = (p.flags & _player_is_dead) != 0;
  // The link must hold both ways, with the monster naming the same object as the player. A body
  // whose owner does not fit the dead flag is refused, even if its indices are in range.
  if (!MONSTER_IS_PLAYER(&body) || body.object_index != p.object_index ||
      owner != (dead ? _object_is_normal : _object_is_monster))
    return "a body that is not the player's monster and object";
  if (!index_or_none(p.camera_polygon_index, polygon_count) || !index_or_none(p.supporting_polygon_index, polygon_count) ||
      !index_or_none(p.last_supporting_polygon_index, polygon_count))
    return "a polygon out of range";
  if (!index_or_none(p.control_panel_side_index, side_count))
    return "a control panel side out of range";
  // Negative destinations name a level and are not checked against the polygons: -4 is the
  // complement of level 3. From 0 up the value must be a polygon of this level, apart from the
  // marker for no destination.
  if (p.teleporting_destination != NO_TELEPORTATION_DESTINATION && p.teleporting_destination >= 0 &&
      !index_in(p.teleporting_destination, polygon_count))
    return "a teleport to a polygon out of range";
  // The added 1 makes the final phase, 30, acceptable.
  if (!index_in(p.teleporting_phase, TELEPORTING_DURATION + 1) ||
      !index_in(p.interlevel_teleport_phase, TELEPORTING_DURATION + 1))
    return "a teleporting phase outside 0..30";
  return nullptr;
}

} // namespace

// Works in two passes: each record on its own and against those before it, then the monsters
// against all records. The first fault ends the check.
const char* restored_players_fault(const player_data* records, size_t count, size_t polygon_count,
                                   size_t side_count, const monster_data* stored_monsters, size_t monster_count,
                                   const object_data* stored_objects, size_t object_count, size_t* bad_index)
{
  for (size_t i = 0; i < count; ++i) {
    const char* fault = restored_player_fault(records[i], polygon_count, side_count, stored_monsters, monster_count,
                                              stored_objects, object_count);
    // One body each.
    for (size_t j = 0; !fault && j < i; ++j)
      if (records[j].monster_index == records[i].monster_index)
        fault = "a body that is another player's";
    if (fault) {
      if (bad_index)
        *bad_index = i;
      return fault;
    }
  }
  // A player's body that no player owns would be handed to a player when
  // it is hurt, and there is none.
  for (size_t m = 0; m < monster_count; ++m) {
    if (SLOT_IS_FREE(&stored_monsters[m]) || !MONSTER_IS_PLAYER(&stored_monsters[m]))
      continue;
    bool owned = false;
    for (size_t i = 0; !owned && i < count; ++i)
      owned = records[i].monster_index == int16(m);
    if (!owned) {
      // No single record is to blame here, so the index is set to count, one past the last record;
      // callers must not use it to look one up.
      if (bad_index)
        *bad_index = count;
      return "a player's body that belongs to no player";
    }
  }
  return nullptr;
}
