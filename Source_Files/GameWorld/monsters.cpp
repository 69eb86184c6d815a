// Monster records and definitions: accessors, stored forms, the checks of
// definitions and records that come from outside, level-entry resets, and
// the damage kick table with its "kick" element.
#include "monsters.h"

#include <algorithm>

#include "XML_IndexedDefinitionParser.h"
#include "csalerts.h"
#include "csstrings.h"
#include "dynamic_limits.h"
#include "effects.h"
#include "items.h"
#include "map_constructors.h"
#include "monster_definitions.h"
#include "projectiles.h"
#include "world_services.h"

// ---- Stored forms ----

constexpr stored_field attack_definition_fields[] = {
    STORED_INTEGER(attack_definition, type),         STORED_INTEGER(attack_definition, repetitions),
    STORED_INTEGER(attack_definition, error),        STORED_INTEGER(attack_definition, range),
    STORED_INTEGER(attack_definition, attack_shape), STORED_INTEGER(attack_definition, dx),
    STORED_INTEGER(attack_definition, dy),           STORED_INTEGER(attack_definition, dz),
};
// The attack layout is also used inside the monster definition, whose melee and ranged attacks are
// stored as two such records of 16 bytes each.
STORED_LAYOUT(attack_definition);

// The order here is the byte order of a saved record. The named fields take 50 bytes and the 14
// reserved ones fill it up to SIZEOF_monster_data, 64, so a new stored field has to take its bytes
// from the reserve or old saves no longer line up.
constexpr stored_field monster_data_fields[] = {
    STORED_INTEGER(monster_data, type),
    STORED_INTEGER(monster_data, vitality),
    STORED_INTEGER(monster_data, flags),
    STORED_INTEGER(monster_data, path),
    STORED_INTEGER(monster_data, waypoint_distance),
    STORED_INTEGER(monster_data, desired_height),
    STORED_INTEGER(monster_data, mode),
    STORED_INTEGER(monster_data, action),
    STORED_INTEGER(monster_data, target_index),
    STORED_INTEGER(monster_data, external_velocity),
    STORED_INTEGER(monster_data, vertical_velocity),
    STORED_INTEGER(monster_data, ticks_since_attack),
    STORED_INTEGER(monster_data, attack_repetitions),
    STORED_INTEGER(monster_data, unseen_target_moves),
    STORED_INTEGER(monster_data, shot_elevation),
    STORED_INTEGER(monster_data, object_index),
    STORED_INTEGER(monster_data, last_alert_tick),
    STORED_INTEGER(monster_data, activation_mode),
    STORED_INTEGER(monster_data, goal_polygon_index),
    STORED_RECORD(monster_data, sound_location, world_coord3d),
    STORED_INTEGER(monster_data, sound_polygon_index),
    STORED_INTEGER(monster_data, random_flight_height),
    STORED_RESERVED(14),
};
STORED_LAYOUT(monster_data);

// The table follows the order of the struct and leaves no reserve: the fields before the attacks
// take 124 bytes and the two attacks 32, which makes the 156 of SIZEOF_monster_definition. Adding,
// dropping or reordering an entry changes the physics data format.
constexpr stored_field monster_definition_fields[] = {
    STORED_INTEGER(monster_definition, collection),
    STORED_INTEGER(monster_definition, vitality),
    STORED_INTEGER(monster_definition, immunities),
    STORED_INTEGER(monster_definition, weaknesses),
    STORED_INTEGER(monster_definition, flags),
    STORED_INTEGER(monster_definition, monster_class),
    STORED_INTEGER(monster_definition, friends),
    STORED_INTEGER(monster_definition, enemies),
    STORED_INTEGER(monster_definition, sound_pitch),
    STORED_INTEGER(monster_definition, activation_sound),
    STORED_INTEGER(monster_definition, friendly_activation_sound),
    STORED_INTEGER(monster_definition, blocked_shot_sound),
    STORED_INTEGER(monster_definition, kill_sound),
    STORED_INTEGER(monster_definition, apology_sound),
    STORED_INTEGER(monster_definition, friendly_fire_sound),
    STORED_INTEGER(monster_definition, flaming_sound),
    STORED_INTEGER(monster_definition, random_sound),
    STORED_INTEGER(monster_definition, random_sound_mask),
    STORED_INTEGER(monster_definition, carried_item_type),
    STORED_INTEGER(monster_definition, radius),
    STORED_INTEGER(monster_definition, height),
    STORED_INTEGER(monster_definition, preferred_hover_height),
    STORED_INTEGER(monster_definition, minimum_ledge_delta),
    STORED_INTEGER(monster_definition, maximum_ledge_delta),
    STORED_INTEGER(monster_definition, external_velocity_scale),
    STORED_INTEGER(monster_definition, impact_effect),
    STORED_INTEGER(monster_definition, melee_impact_effect),
    STORED_INTEGER(monster_definition, contrail_effect),
    STORED_INTEGER(monster_definition, half_visual_arc),
    STORED_INTEGER(monster_definition, half_vertical_visual_arc),
    STORED_INTEGER(monster_definition, visual_range),
    STORED_INTEGER(monster_definition, dark_visual_range),
    STORED_INTEGER(monster_definition, intelligence),
    STORED_INTEGER(monster_definition, speed),
    STORED_INTEGER(monster_definition, gravity),
    STORED_INTEGER(monster_definition, terminal_velocity),
    STORED_INTEGER(monster_definition, door_retry_mask),
    STORED_INTEGER(monster_definition, shrapnel_radius),
    STORED_RECORD(monster_definition, shrapnel_damage, damage_definition),
    STORED_INTEGER(monster_definition, hit_shape),
    STORED_INTEGER(monster_definition, hard_dying_shape),
    STORED_INTEGER(monster_definition, soft_dying_shape),
    STORED_INTEGER(monster_definition, hard_dead_shape),
    STORED_INTEGER(monster_definition, soft_dead_shape),
    STORED_INTEGER(monster_definition, stationary_shape),
    STORED_INTEGER(monster_definition, moving_shape),
    STORED_INTEGER(monster_definition, teleport_in_shape),
    STORED_INTEGER(monster_definition, teleport_out_shape),
    STORED_INTEGER(monster_definition, attack_frequency),
    STORED_RECORD(monster_definition, melee_attack, attack_definition),
    STORED_RECORD(monster_definition, ranged_attack, attack_definition),
};
STORED_LAYOUT(monster_definition);

// The selection mark is not stored: a monster read or made afresh has none.
const uint8* unpack_monster_data(const uint8* Stream, monster_data* Objects, size_t Count)
{
  const uint8* S = unpack_records(monster_data_layout, Stream, Objects, Count);
  STORED_LENGTH_CHECK(vassert, monster_data);
  // No entry of monster_data_fields covers selection_mark, so without this loop a slot that is
  // read over would keep the mark of the monster it held before.
  for (size_t i = 0; i < Count; ++i)
    Objects[i].selection_mark = NONE;
  return S;
}
uint8* pack_monster_data(uint8* Stream, const monster_data* Objects, size_t Count)
{
  uint8* S = pack_records(monster_data_layout, Stream, Objects, Count);
  STORED_LENGTH_CHECK(vassert, monster_data);
  return S;
}

const uint8* unpack_monster_definitions(const uint8* Stream, size_t Count)
{
  // The target is the global table with its 47 entries, so a count of 48 would write past its end.
  // The contents are not judged here; importers call monster_definitions_are_valid on the same
  // stream first. Entries from Count on keep their values.
  vassert(Count <= NUMBER_OF_MONSTER_TYPES);
  const uint8* S = unpack_records(monster_definition_layout, Stream, monster_definitions, Count);
  STORED_LENGTH_CHECK(vassert, monster_definition);
  return S;
}

uint8* pack_monster_definitions(uint8* Stream, size_t Count)
{
  // The same bound as on reading, here against reading past the end of the table.
  vassert(Count <= NUMBER_OF_MONSTER_TYPES);
  uint8* S = pack_records(monster_definition_layout, Stream, monster_definitions, Count);
  STORED_LENGTH_CHECK(vassert, monster_definition);
  return S;
}

// ---- Checks of what comes from outside ----

namespace {

// A sequence index within a collection (8 bits), the same as a frame's.
const int SEQUENCES_PER_COLLECTION = 256;

// The body of an invincible player shows no impact effect.
const int16 _xfer_invincible_body = 7;

// The count is exclusive: with a count of 24, the values -1 and 0 to 23 pass, while -2 and 24
// fail. The int32 parameters take both int16 fields and polygon counts without narrowing.
inline bool index_or_none(int32 value, int32 count) { return value == NONE || (value >= 0 && value < count); }
// Sequences are unsigned, so there is no negative case and "none" is NONE_SHAPE rather than NONE.
// 255 passes and 256 does not.
inline bool sequence_or_none(uint16 sequence) { return sequence == NONE_SHAPE || sequence < SEQUENCES_PER_COLLECTION; }

// The sequence is checked even when the type is NONE, so a definition without an attack still
// needs a sequence in range or NONE there.
const char* attack_fault(const attack_definition& attack)
{
  if (!index_or_none(attack.type, NUMBER_OF_PROJECTILE_TYPES))
    return "an attack's projectile type is out of range";
  if (!index_or_none(attack.attack_shape, SEQUENCES_PER_COLLECTION))
    return "an attack's sequence is out of range";
  return nullptr;
}

} // namespace

// The checks run in a fixed order and the first fault wins. The text returned is a string literal,
// so callers may keep the pointer and must not free it. Only values used as indexes are judged;
// vitality, sizes, speeds and flags pass whatever they hold.
const char* monster_definition_fault(const monster_definition& d)
{
  // The collection code is one byte: collection and colour table.
  if (d.collection < 0 || d.collection > 0xFF)
    return "its collection is out of range";
  // These are the eight fields that load_monster_sounds hands to the sound services; a new sound
  // field belongs in both lists. random_sound_mask is left out because it is a mask, not an index.
  const int16 sounds[] = {d.activation_sound, d.friendly_activation_sound, d.blocked_shot_sound, d.kill_sound,
                          d.apology_sound,    d.friendly_fire_sound,       d.flaming_sound,      d.random_sound};
  // The sound manager bounds sound indexes by the sounds file it has.
  for (int16 sound : sounds)
    if (sound < NONE)
      return "a sound index is out of range";
  if (!index_or_none(d.carried_item_type, NUMBER_OF_DEFINED_ITEMS))
    return "its carried item type is out of range";
  if (!index_or_none(d.impact_effect, NUMBER_OF_EFFECT_TYPES) ||
      !index_or_none(d.melee_impact_effect, NUMBER_OF_EFFECT_TYPES) ||
      !index_or_none(d.contrail_effect, NUMBER_OF_EFFECT_TYPES))
    return "an effect type is out of range";
  // Checked whether or not shrapnel_radius is NONE, so the type must be in range or NONE even for
  // monsters without shrapnel.
  if (!index_or_none(d.shrapnel_damage.type, NUMBER_OF_DAMAGE_TYPES))
    return "its shrapnel's damage type is out of range";
  // The nine sequences of the definition itself; the two that belong to its attacks are checked by
  // attack_fault below.
  const uint16 sequences[] = {d.hit_shape,       d.hard_dying_shape, d.soft_dying_shape,
                              d.hard_dead_shape, d.soft_dead_shape,  d.stationary_shape,
                              d.moving_shape,    d.teleport_in_shape, d.teleport_out_shape};
  for (uint16 sequence : sequences)
    if (!sequence_or_none(sequence))
      return "a sequence is out of range";
  // Both attacks give the same texts, so the reason does not tell which of the two is at fault;
  // the melee attack is tried first.
  if (const char* fault = attack_fault(d.melee_attack))
    return fault;
  return attack_fault(d.ranged_attack);
}

// The stream is decoded into a local table and each entry is judged there, so a refusal leaves
// monster_definitions as it was. A count of 0 is valid. No stream length is passed, so the caller
// must make sure that Count records of 156 bytes are really there.
bool monster_definitions_are_valid(const uint8* Stream, size_t Count, int16* bad_type, const char** reason)
{
  // Set before anything can fail, so it reads NONE both on success and when the count itself is
  // refused. *reason is written only on a refusal and must not be read after a true result.
  if (bad_type)
    *bad_type = NONE;
  // This has to come before the unpacking, since the staged table has room for 47 entries only.
  if (Count > NUMBER_OF_MONSTER_TYPES) {
    if (reason)
      *reason = "more definitions than there are monster types";
    return false;
  }
  // Roughly 7 KB of stack. Entries from Count on stay uninitialised, and the loop below does not
  // reach them.
  monster_definition staged[NUMBER_OF_MONSTER_TYPES];
  unpack_records(monster_definition_layout, Stream, staged, Count);
  for (size_t type = 0; type < Count; ++type) {
    if (const char* fault = monster_definition_fault(staged[type])) {
      if (bad_type)
        *bad_type = int16(type);
      if (reason)
        *reason = fault;
      return false;
    }
  }
  return true;
}

namespace {

// A dead player's body stays a plain object naming its monster until the
// player rises in a new one.
bool monster_object_owner_is_valid(const monster_data& m, int owner)
{
  // A normal object is accepted for a player's body only; for any other type it means that the
  // link between record and object is broken.
  return owner == _object_is_monster || (MONSTER_IS_PLAYER(&m) && owner == _object_is_normal);
}

} // namespace

// Two passes prove the links in both directions: the first goes from each used record to its
// object, the second from each monster object back to its record. Either pass alone would let
// orphans through on the other side. *bad_index is left untouched when nothing is wrong.
const char* restored_monsters_fault(const monster_data* records, size_t count, const object_data* stored_objects,
                                    size_t object_count, size_t polygon_count, size_t* bad_index)
{
  for (size_t i = 0; i < count; ++i) {
    const monster_data& m = records[i];
    // Whatever a free slot still holds is ignored, so stale values in it do not refuse a saved
    // game.
    if (SLOT_IS_FREE(&m))
      continue;
    const char* fault = nullptr;
    // The order of this chain matters: the object index is bounded before it is used as a
    // subscript, and the object must be in use before its owner and permutation mean anything.
    if (m.type < 0 || m.type >= NUMBER_OF_MONSTER_TYPES) {
      fault = "its type is out of range";
    } else if (m.object_index < 0 || size_t(m.object_index) >= object_count ||
               SLOT_IS_FREE(&stored_objects[m.object_index]) ||
               !monster_object_owner_is_valid(m, GET_OBJECT_OWNER(&stored_objects[m.object_index])) ||
               stored_objects[m.object_index].permutation != int16(i)) {
      // A monster object's permutation holds its monster's index. Record 5 with object_index 12
      // passes only if object 12 has permutation 5, and as a permutation holds one number, two
      // records can never share an object.
      fault = "its object is not a monster object naming it";
    } else if (!index_or_none(m.goal_polygon_index, int32(polygon_count)) ||
               !index_or_none(m.sound_polygon_index, int32(polygon_count))) {
      fault = "a polygon index is out of range";
    } else if (MONSTER_IS_ACTIVE(&m) && !MONSTER_IS_PLAYER(&m)) {
      // The update serves these actions and modes only; a dormant monster's
      // keep their creation fill until its activation sets them.
      if (m.action < 0 || m.action >= NUMBER_OF_MONSTER_ACTIONS || m.action == _monster_is_teleporting)
        fault = "its action is out of range";
      else if (m.mode < _monster_locked || m.mode > _monster_unlocked)
        fault = "its mode is out of range";
      else if (m.target_index != NONE && (m.target_index < 0 || size_t(m.target_index) >= count ||
                                          SLOT_IS_FREE(&records[m.target_index])))
        fault = "its target is no monster";
    }
    // The later tests are skipped once one has failed, so the text names the first fault of the
    // first bad record.
    if (fault) {
      if (bad_index)
        *bad_index = i;
      return fault;
    }
  }
  // And every monster object belongs to a record that names it.
  for (size_t o = 0; o < object_count; ++o) {
    const object_data& object = stored_objects[o];
    // The plain object of a dead player is skipped here because its owner is not a monster; the
    // first pass has already checked its link.
    if (SLOT_IS_FREE(&object) || GET_OBJECT_OWNER(&object) != _object_is_monster)
      continue;
    const int16 owner = object.permutation;
    // This catches a second object claiming a record. If objects 12 and 20 both have permutation 5
    // while record 5 names 12, the first pass is satisfied and object 20 is refused here.
    if (owner < 0 || size_t(owner) >= count || SLOT_IS_FREE(&records[owner]) ||
        records[owner].object_index != int16(o)) {
      // A negative permutation names no record, so count stands in for the index. An owner beyond
      // the records is passed on as it is, so the caller must not use *bad_index as a subscript
      // without a bounds check.
      if (bad_index)
        *bad_index = owner >= 0 ? size_t(owner) : count;
      return "a monster object names no record that names it";
    }
  }
  return nullptr;
}

// ---- Accessors ----

monster_data* checked_monster_data(int16 monster_index)
{
  // get_monster_data comes here only when its own quick test failed. The lookup is repeated to
  // tell an index out of range from a slot that is unused, so that each gets its own message.
  monster_data* monster = monster_slot_at(monster_index);
  vassert_msg(monster,
              format_into_buffer(shared_text_buffer, "monster index #%d is out of range", int(monster_index)));
  // This must follow the null check above, because SLOT_IS_USED reads through the pointer.
  vassert_msg(SLOT_IS_USED(monster), format_into_buffer(shared_text_buffer, "monster index #%d (%p) is unused",
                                                        int(monster_index), static_cast<void*>(monster)));
  return monster;
}

monster_definition* monster_definition_at(int16 type)
{
  // The cast folds both bounds into one comparison: NONE becomes 65535 and fails just as 47 does.
  monster_definition* definition = uint16(type) < NUMBER_OF_MONSTER_TYPES ? &monster_definitions[type] : nullptr;
  vassert(definition);
  return definition;
}

monster_definition* monster_definition_lookup(int16 type) { return monster_definition_at(type); }

// Both results are written unconditionally, so neither pointer may be null. An unused index is
// fatal in get_monster_data.
void get_monster_dimensions(int16 monster_index, world_distance* radius, world_distance* height)
{
  const monster_definition* definition = monster_definition_at(get_monster_data(monster_index)->type);
  *radius = definition->radius;
  *height = definition->height;
}

int16 get_monster_impact_effect(int16 monster_index)
{
  const monster_data* monster = get_monster_data(monster_index);
  // The transfer mode is looked at for players only; another monster drawn with the same mode
  // keeps its impact effect. The caller has to cope with NONE, which a definition may hold as
  // well.
  if (MONSTER_IS_PLAYER(monster) && get_object_data(monster->object_index)->transfer_mode == _xfer_invincible_body)
    return NONE;
  return monster_definition_at(monster->type)->impact_effect;
}

int16 get_monster_melee_impact_effect(int16 monster_index)
{
  // The transfer mode plays no part here, so an invincible player's body still gives its melee
  // effect.
  return monster_definition_at(get_monster_data(monster_index)->type)->melee_impact_effect;
}

// ---- Collections and sounds of a type ----

void mark_monster_collections(int16 type, bool load)
{
  // NONE has to leave before monster_definition_at, for which it would be fatal.
  if (type == NONE)
    return;
  const monster_definition* definition = monster_definition_at(type);
  // The whole collection code goes over, colour table bits included. Requesting and releasing run
  // through the same three calls, so a release covers just what the request for the same
  // definition did; the definition must not change in between.
  services().request_collection(definition->collection, load);
  mark_projectile_collections(definition->melee_attack.type, load);
  mark_projectile_collections(definition->ranged_attack.type, load);
}

void load_monster_sounds(int16 type)
{
  if (type == NONE)
    return;
  const monster_definition* definition = monster_definition_at(type);
  // Covers the sounds attached to the collection's sequences; the definition's own sound fields
  // follow separately below.
  services().for_each_sequence_sound(definition->collection, services().load_sound);
  load_projectile_sounds(definition->melee_attack.type);
  load_projectile_sounds(definition->ranged_attack.type);
  // Entries may be NONE and are passed on unfiltered. These are the same fields that
  // monster_definition_fault checks.
  const int16 sounds[] = {definition->activation_sound, definition->friendly_activation_sound,
                          definition->blocked_shot_sound, definition->kill_sound,
                          definition->apology_sound,     definition->friendly_fire_sound,
                          definition->flaming_sound,     definition->random_sound};
  services().load_sounds(sounds, int16(std::size(sounds)));
}

// ---- Level entry and the mission test ----

void reset_monster_counters()
{
  dynamic_world->target_search_cursor = NONE;
  dynamic_world->path_build_cursor = NONE;
  dynamic_world->civilians_killed_by_players = 0;
  // Each counter takes its own draw, demotion first. Swapping the two or adding a draw between
  // them changes which numbers they get from the same random sequence.
  dynamic_world->monster_demotion_counter = int16(next_global_random());
  dynamic_world->monster_skip_counter = int16(next_global_random());
}

void invalidate_monster_paths()
{
  const size_t count = monster_slot_count();
  for (size_t i = 0; i < count; ++i) {
    monster_data& monster = monsters[i];
    // Dormant monsters are left alone.
    if (SLOT_IS_USED(&monster) && MONSTER_IS_ACTIVE(&monster)) {
      // The path index is dropped together with setting the flag, since it would name a path that
      // was not restored. Flags of 0x1000 become 0x5000; the cast is there because the bitwise or
      // yields an int.
      monster.flags = uint16(monster.flags | _monster_needs_path);
      monster.path = NONE;
    }
  }
}

bool living_alien_count_exceeded()
{
  // With no static_world the level counts as not stripped, and the ordinary rule for aliens
  // applies.
  const bool everyone_counts = static_world && (static_world->environment_flags & _environment_stripped);
  int count = 0;
  const size_t slots = monster_slot_count();
  for (size_t i = 0; i < slots; ++i) {
    const monster_data& monster = monsters[i];
    if (SLOT_IS_FREE(&monster))
      continue;
    // Only the use of the slot and the type are tested, so dormant monsters count as much as
    // active ones.
    if (everyone_counts ? !MONSTER_IS_PLAYER(&monster)
                        : (monster_definition_at(monster.type)->flags & _monster_is_alien) != 0)
      ++count;
  }
  // Eight aliens give false and nine give true; on a stripped level a single monster that is no
  // player is enough.
  return everyone_counts ? count > 0 : count > 8;
}

namespace {
// A setting replaces a stored value when either is positive.
void take_vision_setting(int16& stored, int16 given)
{
  // With 0 stored, a given 0 or -1 changes nothing. With 90 stored, a given 0 does replace it, so
  // a positive value can be switched off, and a negative one is then stored as given.
  if (given > 0 || stored > 0)
    stored = given;
}
} // namespace

// The settings go straight into entry 0 of the definition table. unpack_monster_definitions with a
// count of 1 or more overwrites that entry, so they have to be applied again after an import.
void set_player_vision(angle half_visual_arc, angle half_vertical_visual_arc, world_distance visual_range,
                       world_distance dark_visual_range)
{
  monster_definition& marine = monster_definitions[_monster_marine];
  take_vision_setting(marine.half_visual_arc, half_visual_arc);
  take_vision_setting(marine.half_vertical_visual_arc, half_vertical_visual_arc);
  take_vision_setting(marine.visual_range, visual_range);
  take_vision_setting(marine.dark_visual_range, dark_visual_range);
}

// ---- Damage kicks ----

namespace {

// The position in the table is the damage type, so rows must not be moved. With base + mult ×
// damage, 20 points of staff damage push by 60, fusion does not push at all, and the teleporter
// pushes by 250 whatever the damage. The table is not const because the "kick" element changes it.
damage_kick_definition damage_kick_definitions[NUMBER_OF_DAMAGE_TYPES] = {
    {0, 1.0f, true},    // explosion
    {0, 3.0f, true},    // staff
    {0, 1.0f, false},   // projectile
    {0, 1.0f, false},   // absorbed
    {0, 1.0f, false},   // flame
    {0, 1.0f, false},   // claws
    {0, 1.0f, false},   // alien weapon
    {0, 1.0f, false},   // hulk slap
    {0, 3.0f, true},    // compiler
    {0, 0.0f, false},   // fusion
    {0, 1.0f, false},   // hunter
    {0, 1.0f, false},   // fists
    {250, 0.0f, false}, // teleporter
    {0, 1.0f, false},   // defender
    {0, 3.0f, true},    // yeti claws
    {0, 1.0f, false},   // yeti projectile
    {0, 1.0f, false},   // crushing
    {0, 1.0f, false},   // lava
    {0, 1.0f, false},   // suffocation
    {0, 1.0f, false},   // goo
    {0, 1.0f, false},   // energy drain
    {0, 1.0f, false},   // oxygen drain
    {0, 1.0f, false},   // drone
    {0, 0.0f, true},    // shotgun
};

// Only "base" goes through the field table. The other two attributes are handled in the class
// below, "mult" because it has to be bounded before it is stored.
constexpr XML_RecordField<damage_kick_definition> kick_fields[] = {
    xml_int16_field("base", &damage_kick_definition::base),
};

// "kick": a required "index" names the damage type; "base", "mult" and
// "vertical" change only what they give.
class XML_DamageKickParser : public XML_IndexedDefinitionParser<damage_kick_definition, NUMBER_OF_DAMAGE_TYPES> {
public:
  XML_DamageKickParser() : XML_IndexedDefinitionParser("kick", damage_kick_definitions, kick_fields) {}

  bool on_start() override
  {
    // One parser object serves every "kick" element. Without this reset, a "mult" or "vertical"
    // given for one damage type would also be written to the next one that leaves it out.
    mult_given = vertical_given = false;
    return XML_IndexedDefinitionParser::on_start();
  }

  // The values are held in members and not written at once, because "index" may come after them
  // among the attributes and the entry is not known until then.
  bool on_attribute(const char* tag, const char* value) override
  {
    // Read into locals, so that a refused value replaces nothing.
    if (xml_names_equal(tag, "mult")) {
      float v = 0;
      if (!read_float_value(value, v))
        return false;
      mult = v;
      mult_given = true;
      return true;
    }
    if (xml_names_equal(tag, "vertical")) {
      bool v = false;
      if (!read_boolean_value(value, v))
        return false;
      vertical = v;
      vertical_given = true;
      return true;
    }
    // "index", "base" and any unknown name are left to the base class.
    return XML_IndexedDefinitionParser::on_attribute(tag, value);
  }

protected:
  // A mult of 20000 is stored as 16384 and -20000 as -16384. The order of the arguments matters:
  // with the bound first, std::min returns the bound for a NaN, so a NaN cannot reach the table;
  // with the arguments swapped it would.
  void store_values(damage_kick_definition& kick) override
  {
    // Bounded, so that the kick of any hit stays a finite float whose
    // truncation to 32 bits is defined.
    if (mult_given)
      kick.mult = std::max(-MAXIMUM_KICK_MULTIPLIER, std::min(MAXIMUM_KICK_MULTIPLIER, mult));
    if (vertical_given)
      kick.vertical = vertical;
  }

private:
  // Meaningful only while the matching given flag is set, which is why on_start clears just the
  // flags.
  float mult = 0;
  bool vertical = false;
  bool mult_given = false, vertical_given = false;
};

XML_ElementParser DamageKicksParser("damage_kicks");
XML_DamageKickParser DamageKickParser;

} // namespace

// The result points into the live table, so a kick configured later shows through a pointer taken
// earlier. NONE and anything from 24 up give null, which the caller must test for.
const damage_kick_definition* damage_kick_for(int16 damage_type)
{
  return uint16(damage_type) < NUMBER_OF_DAMAGE_TYPES ? &damage_kick_definitions[damage_type] : nullptr;
}

XML_ElementParser* damage_kicks_parser_tree()
{
  // The child is attached by address; both parsers are static objects, so the tree may hold on to
  // them for as long as the program runs.
  DamageKicksParser.attach_child(&DamageKickParser);
  return &DamageKicksParser;
}
