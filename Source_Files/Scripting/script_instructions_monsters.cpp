// The level script's instructions on monsters: creating, finding, moving,
// hurting and commanding them, and what a monster type is immune or weak
// to, befriends, attacks and carries.  Scripts keep monster indexes in
// variables, so most of these insist on a variable for the monster.
#include <vector>

#include "Logging.h"
#include "dynamic_limits.h"
#include "items.h"
#include "map.h"
#include "map_geometry.h"
#include "monsters.h"
#include "objects.h"
#include "pathfinding.h"
#include "script_state.h"
#include "world.h"

namespace {

// The objects around the polygon of the last Monster_Select; reserved at
// start-up for the largest local collision limit, so that no tick allocates.
std::vector<int16> monster_selection;

// ---- Operands ----

inline bool mode_is_one_of(int16 mode, std::initializer_list<int16> modes)
{
  for (int16 accepted : modes)
    if (mode == accepted)
      return true;
  return false;
}
// Bit 0 of the mode says that op1 is a variable. The accepted modes are listed because the
// compiler's -1 for an unusable mode would pass a plain test of that bit.
inline bool odd_mode(int16 mode) { return mode_is_one_of(mode, {1, 3, 5, 7}); }

inline float variable(float index) { return get_script_variable(script_truncate(index)); }
inline void set_variable(float index, float value) { set_script_variable(script_truncate(index), value); }

// A monster index is kept to 16 bits; the monster of a used slot, or null
// (NONE and free slots name none).
monster_data* scripted_monster(float value)
{
  const int16 index = int16(script_truncate(value));
  if (index == NONE)
    return nullptr;
  monster_data* monster = monster_slot_at(index);
  return monster && SLOT_IS_USED(monster) ? monster : nullptr;
}
// Works only on a pointer into the monsters array, since the index is the distance from its start.
int16 index_of(const monster_data* monster) { return int16(monster - monsters.data()); }

bool polygon_exists(int32 index)
{
  // Takes 32 bits so that a number too large is refused before the callers narrow it to int16.
  // Both the world's count and the array's size must cover it.
  return index >= 0 && index < dynamic_world->polygon_count && size_t(index) < map_polygons.size();
}

void note(const char* text) { log_debug_message("%s\n", text); }

// ---- Creating, finding and moving ----

void monster_new(int32, int16 mode, float op1, float op2, float op3)
{
  if (!odd_mode(mode)) {
    note("Argument 1 of Monster_New must be a variable");
    return;
  }
  const int32 type = script_truncate(script_operand(mode, 1, op2));
  const int32 polygon_index = script_truncate(script_operand(mode, 2, op3));
  // The operands are read before the result is written, since op1 may name the same variable as
  // op2 or op3. Writing -1 ahead of the checks lets the script see that nothing was created.
  set_variable(op1, -1.0f);
  // Type 0 is a player's body, which only a player may have.
  if (!polygon_exists(polygon_index) || type <= _monster_marine || type >= NUMBER_OF_MONSTER_TYPES)
    return;
  world_point2d centre = {0, 0};
  polygon_centroid(int16(polygon_index), centre);
  object_location location = object_location();
  // The monster stands on the floor at the polygon's centroid, facing yaw 0.
  location.location = {centre.x, centre.y, polygon_data_at(polygon_index)->floor_height};
  location.polygon_index = int16(polygon_index);
  location.yaw = 0;
  location.pitch = 0;
  location.flags = 0;
  set_variable(op1, float(create_monster(location, int16(type))));
}

void monster_sleep(int32, int16 mode, float op1, float, float)
{
  if (!odd_mode(mode)) {
    note("Argument of Monster_Sleep must be a variable");
    return;
  }
  monster_data* monster = scripted_monster(variable(op1));
  if (monster && MONSTER_IS_ACTIVE(monster))
    monster_set_inactive(index_of(monster));
}

void monster_hurt(int32, int16 mode, float op1, float op2, float)
{
  if (!odd_mode(mode)) {
    note("Argument 1 of Monster_Hurt must be a variable");
    return;
  }
  monster_data* monster = scripted_monster(variable(op1));
  if (!monster)
    return;
  damage_definition damage = damage_definition();
  damage.type = _damage_fists;
  damage.flags = 0;
  const int32 base = script_truncate(script_operand(mode, 1, op2));
  // Held to the range of int16, so 40000 hurts as 32767 and does not wrap to a negative number.
  damage.base = base > INT16_MAX ? int16(INT16_MAX) : base < INT16_MIN ? int16(INT16_MIN) : int16(base);
  damage.random = 0;
  damage.scale = FIXED_ONE;
  const world_coord3d epicentre = monster->sound_location;
  monster_take_damage(index_of(monster), NONE, NONE, &epicentre, &damage, NONE);
}

void monster_attack(int32, int16 mode, float op1, float op2, float)
{
  // Both operands must be variables, bits 0 and 1 of the mode; bit 2 belongs to op3, which is not
  // used here, so 7 passes too.
  if (mode != 3 && mode != 7) {
    note("Arguments of Monster_Attack must be variables");
    return;
  }
  monster_data* attacker = scripted_monster(variable(op1));
  monster_data* target = scripted_monster(variable(op2));
  // A player's body goes where its player's input takes it: the monsters'
  // code may not wake it (Monster_Select of type 0 finds the bodies too).
  if (attacker && target && !MONSTER_IS_PLAYER(attacker))
    monster_retarget(index_of(attacker), index_of(target));
}

// Sends a monster to a polygon by replacing its path: it is woken, the old path is given back, and
// a new one is built from its object's position to the polygon's centre. Without a path the
// monster is stopped and unlocked.
void monster_move(int32, int16 mode, float op1, float op2, float)
{
  if (!odd_mode(mode)) {
    note("Argument 1 of Monster_Move must be a variable");
    return;
  }
  monster_data* monster = scripted_monster(variable(op1));
  const int32 polygon_index = script_truncate(script_operand(mode, 1, op2));
  if (!monster || MONSTER_IS_PLAYER(monster) || !polygon_exists(polygon_index))
    return;
  const int16 monster_index = index_of(monster);
  const monster_definition* definition = monster_definition_lookup(monster->type);
  const object_data* object = get_object_data(monster->object_index);
  if (!MONSTER_IS_ACTIVE(monster))
    monster_set_active(monster_index);
  if (monster->path != NONE) {
    // The old path has to be freed before its index is overwritten, or nothing would name it any
    // more.
    free_path(monster->path);
    monster->path = NONE;
  }
  monster->flags = uint16(monster->flags & ~_monster_needs_path);

  monster_pathfinding_data datum = {definition, true};
  const world_point2d source = {object->location.x, object->location.y};
  const world_point2d destination = polygon_data_at(polygon_index)->center;
  monster->path = build_path(source, object->polygon, destination, int16(polygon_index),
                             world_distance(3 * definition->radius), monster_path_cost, &datum);
  if (monster->path != NONE) {
    monster_follow_path(monster_index);
    return;
  }
  // A monster being hit keeps that action; any other is made stationary, and either way its lock
  // is dropped with no target named.
  if (monster->action != _monster_is_being_hit)
    monster_change_action(monster_index, _monster_is_stationary);
  monster_change_mode(monster_index, _monster_unlocked, NONE);
}

void monster_select(int32, int16 mode, float op1, float op2, float op3)
{
  if (!odd_mode(mode)) {
    note("Argument 1 of Monster_Select must be a variable");
    return;
  }
  const int32 type = script_truncate(script_operand(mode, 1, op2));
  const int32 polygon_index = script_truncate(script_operand(mode, 2, op3));
  // As in monster_new, set after op2 and op3 are read, and left at -1 when no monster fits.
  set_variable(op1, -1.0f);
  if (!polygon_exists(polygon_index))
    return;
  const size_t limit = dynamic_limit_value(_dynamic_limit_local_collision);
  // The count is held to the capacity reserved at start-up, so that filling the list does not
  // allocate; clear keeps that capacity.
  const size_t room = monster_selection.capacity();
  monster_selection.clear();
  gather_nearby_monsters(&monster_selection, limit < room ? limit : room, int16(polygon_index), false);
  for (int16 object_index : monster_selection) {
    const object_data* object = get_object_data(object_index);
    // The list holds object indexes; a monster's object carries the monster's index in
    // permutation.
    monster_data* monster = monster_slot_at(object->permutation);
    // The objects come from around the polygon, so each one's own polygon is compared too. The
    // mark skips a monster already chosen for this polygon.
    if (!monster || SLOT_IS_FREE(monster) || monster->type != type || monster->selection_mark == polygon_index ||
        object->polygon != polygon_index)
      continue;
    // The mark makes repeated calls walk through the polygon: with two fitting monsters unmarked,
    // three calls give the first, the second and -1. Choosing a monster in another polygon
    // replaces its mark, and it can then be found here again.
    monster->selection_mark = int16(polygon_index);
    set_variable(op1, float(index_of(monster)));
    return;
  }
}

// ---- What a monster type is immune or weak to, befriends and attacks ----

enum mask_kind { _immunities, _weaknesses, _friends, _enemies };

// Returns a reference into the definition, so the caller can change the mask in place. The
// definition is looked up by type, so a change holds for the monster's whole type.
uint32& mask_of(monster_definition* definition, mask_kind kind)
{
  switch (kind) {
  case _immunities: return definition->immunities;
  case _weaknesses: return definition->weaknesses;
  case _friends: return definition->friends;
  default: return definition->enemies;
  }
}

// The bit number is kept to a signed byte; only 0 to 31 name a bit.
inline int32 bit_number(float value) { return int8(script_truncate(value)); }
// Has to be asked before a shift, because shifting a 32-bit number by 32 or more, or by less than
// 0, is undefined.
inline bool names_a_bit(int32 bit) { return bit >= 0 && bit <= 31; }

// var(op3) = the mask's bit: unsigned for the immunities and weaknesses,
// signed for the friends and enemies.
void get_mask_bit(mask_kind kind, const char* refusal, int16 mode, float op1, float op2, float op3)
{
  // Modes 5 and 7 both make op1 and op3 variables; they differ in op2, the bit number, a plain
  // number in 5 and a variable in 7.
  if (mode != 5 && mode != 7) {
    note(refusal);
    return;
  }
  monster_data* monster = scripted_monster(variable(op1));
  if (!monster)
    return;
  const int32 bit = bit_number(mode == 7 ? variable(op2) : op2);
  const uint32 mask = mask_of(monster_definition_lookup(monster->type), kind);
  // The script gets the bit's own weight, not 1: bit 3, when set, gives 8. A number that names no
  // bit gives 0.
  const uint32 value = names_a_bit(bit) ? mask & (uint32(1) << bit) : 0;
  // The sign matters for bit 31 alone, which reads as -2147483648 when signed and 2147483648
  // otherwise.
  const bool is_signed = kind == _friends || kind == _enemies;
  set_variable(op3, is_signed ? float(int32(value)) : float(value));
}

// Value 1 sets the bit, 0 clears it; any other is refused with its note.
void set_mask_bit(mask_kind kind, const char* refusal, const char* bad_value, int16 mode, float op1, float op2,
                  float op3)
{
  if (!odd_mode(mode)) {
    // A null refusal makes a wrong mode pass without a note, as for Monster_Set_Friend.
    if (refusal)
      note(refusal);
    return;
  }
  monster_data* monster = scripted_monster(variable(op1));
  if (!monster)
    return;
  const int32 bit = bit_number(script_operand(mode, 1, op2));
  const int32 value = script_truncate(script_operand(mode, 2, op3));
  // Tested before the bit number, so a bad value is noted even when the bit does not exist; a bad
  // bit is passed over silently.
  if (value != 0 && value != 1) {
    note(bad_value);
    return;
  }
  if (!names_a_bit(bit))
    return;
  uint32& mask = mask_of(monster_definition_lookup(monster->type), kind);
  if (value == 1)
    mask |= uint32(1) << bit;
  else
    mask &= ~(uint32(1) << bit);
}

void monster_get_immunity(int32, int16 mode, float op1, float op2, float op3)
{
  get_mask_bit(_immunities, "First and last arguments of Monster_Get_Immunity must be variables", mode, op1, op2,
               op3);
}
void monster_set_immunity(int32, int16 mode, float op1, float op2, float op3)
{
  set_mask_bit(_immunities, "First and last arguments of Monster_Set_Immunity must be variables",
               "Invulnerability value must be 0 or 1", mode, op1, op2, op3);
}
void monster_get_weakness(int32, int16 mode, float op1, float op2, float op3)
{
  get_mask_bit(_weaknesses, "First and last arguments of Monster_Get_Weakness must be variables", mode, op1, op2,
               op3);
}
void monster_set_weakness(int32, int16 mode, float op1, float op2, float op3)
{
  set_mask_bit(_weaknesses, "First and last arguments of Monster_Set_Weakness must be variables",
               "weaknesses value must be 0 or 1", mode, op1, op2, op3);
}
void monster_get_friend(int32, int16 mode, float op1, float op2, float op3)
{
  get_mask_bit(_friends, "First and last arguments of Monster_Get_Friend must be variables", mode, op1, op2, op3);
}
void monster_set_friend(int32, int16 mode, float op1, float op2, float op3)
{
  set_mask_bit(_friends, nullptr, "friendliness value must be 0 or 1", mode, op1, op2, op3);
}
void monster_get_enemy(int32, int16 mode, float op1, float op2, float op3)
{
  get_mask_bit(_enemies, "First and last arguments of Monster_Get_Enemy must be variables", mode, op1, op2, op3);
}
void monster_set_enemy(int32, int16 mode, float op1, float op2, float op3)
{
  set_mask_bit(_enemies, "First argument of Monster_Set_Enemy must be variables", "eneminess value must be 0 or 1",
               mode, op1, op2, op3);
}

// ---- What a monster type carries ----

void monster_get_item(int32, int16 mode, float op1, float op2, float)
{
  if (mode != 3 && mode != 7) {
    note("First and second arguments of Monster_Get_Item must be variables");
    return;
  }
  // When op1 names no monster, the variable in op2 keeps its old value.
  if (const monster_data* monster = scripted_monster(variable(op1)))
    set_variable(op2, float(monster_definition_lookup(monster->type)->carried_item_type));
}

void monster_set_item(int32, int16 mode, float op1, float op2, float)
{
  if (!odd_mode(mode))
    return;
  const monster_data* monster = scripted_monster(variable(op1));
  const int32 item_type = script_truncate(script_operand(mode, 1, op2));
  // A type outside the item table would make a definition that the
  // physics of a saved game cannot carry.
  if (!monster || (item_type != NONE && (item_type < 0 || item_type >= NUMBER_OF_DEFINED_ITEMS)))
    return;
  // item_type is now NONE or an index inside the item table, so the cast keeps its value.
  monster_definition_lookup(monster->type)->carried_item_type = int16(item_type);
}

// ---- A monster's state ----

// The monster of the "get" instructions: op1 in modes 2 and 6, var(op1) in
// modes 3 and 7 (modes 6 and 7 only where also_4_to_7).
bool monster_operand(int16 mode, float op1, bool also_4_to_7, monster_data*& monster)
{
  // Dropping bit 2 maps modes 6 and 7 to 2 and 3. The test for a negative mode is needed as well,
  // because -1 & 3 is 3 and would pass. Bit 1 must be set in every accepted mode, since op2
  // receives the answer.
  const int16 low = also_4_to_7 ? int16(mode & 3) : mode;
  if (mode < 0 || (!also_4_to_7 && mode > 3) || (low != 2 && low != 3))
    return false;
  // True says only that the mode is right; the monster may still be null, so callers test both.
  monster = scripted_monster(low == 3 ? variable(op1) : op1);
  return true;
}

void monster_get_action(int32, int16 mode, float op1, float op2, float)
{
  monster_data* monster = nullptr;
  if (!monster_operand(mode, op1, true, monster)) {
    note("Argument 2 of Monster_Get_Action must be a variable");
    return;
  }
  if (monster)
    set_variable(op2, float(monster->action));
}

void monster_get_mode(int32, int16 mode, float op1, float op2, float)
{
  monster_data* monster = nullptr;
  if (!monster_operand(mode, op1, true, monster)) {
    note("Argument 2 of Monster_Get_Mode must be a variable");
    return;
  }
  if (monster)
    set_variable(op2, float(monster->mode));
}

void monster_get_vitality(int32, int16 mode, float op1, float op2, float)
{
  monster_data* monster = nullptr;
  if (!monster_operand(mode, op1, false, monster)) {
    note("Argument 1 of Monster_Get_Vitality must be a variable");
    return;
  }
  if (monster)
    set_variable(op2, float(monster->vitality));
}

void monster_set_vitality(int32, int16 mode, float op1, float op2, float)
{
  if (mode < 0 || mode > 3) {
    note("Argument 1 of Monster_Set_Vitality must be a variable");
    return;
  }
  // The field is written directly and not through monster_take_damage as in Monster_Hurt, so no
  // reaction to damage is started here. op1 may be a plain index, unlike in most of these.
  if (monster_data* monster = scripted_monster(script_operand(mode, 0, op1)))
    monster->vitality = int16(script_truncate(script_operand(mode, 1, op2)));
}

void get_monster_poly(int32, int16 mode, float op1, float op2, float)
{
  if (mode != 3 && mode != 7)
    return;
  if (const monster_data* monster = scripted_monster(variable(op1)))
    set_variable(op2, float(get_object_data(monster->object_index)->polygon));
}

// Nuclear monsters are not part of this world.
void does_nothing(int32, int16, float, float, float) {}

} // namespace

void install_monster_instructions()
{
  // Must run before the first Monster_Select: the capacity is its upper limit, and with none
  // reserved the search would be given room for no object.
  if (monster_selection.capacity() < MAXIMUM_DYNAMIC_LIMIT_VALUE)
    monster_selection.reserve(MAXIMUM_DYNAMIC_LIMIT_VALUE);

  set_script_handler(58, monster_new);
  set_script_handler(59, monster_sleep);
  set_script_handler(60, monster_hurt);
  set_script_handler(61, monster_attack);
  set_script_handler(62, monster_move);
  set_script_handler(63, monster_select);
  set_script_handler(64, monster_get_immunity);
  set_script_handler(65, monster_set_immunity);
  set_script_handler(66, monster_get_weakness);
  set_script_handler(67, monster_set_weakness);
  set_script_handler(68, monster_get_friend);
  set_script_handler(69, monster_set_friend);
  set_script_handler(70, monster_get_enemy);
  set_script_handler(71, monster_set_enemy);
  set_script_handler(72, monster_get_item);
  set_script_handler(73, monster_set_item);
  // Opcodes 74 and 75 keep a handler, so a script that uses them runs on unchanged.
  set_script_handler(74, does_nothing);
  set_script_handler(75, does_nothing);
  set_script_handler(94, monster_get_action);
  set_script_handler(95, monster_get_mode);
  set_script_handler(96, monster_get_vitality);
  set_script_handler(97, monster_set_vitality);
  set_script_handler(106, get_monster_poly);
}
