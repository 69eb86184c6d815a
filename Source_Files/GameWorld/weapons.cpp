// Weapon definitions and the players' weapon records: accessors, stored
// forms, the checks of what comes from outside, resets, the level-entry
// preparation and the "weapons" element.
#include "weapons.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "Logging.h"
#include "XML_IndexedDefinitionParser.h"
#include "csalerts.h"
#include "items.h"
#include "player.h"
#include "projectiles.h"
#include "stored_record.h"
#include "world_services.h"

// ---- Stored forms ----

constexpr stored_field trigger_definition_fields[] = {
    STORED_INTEGER(trigger_definition, rounds_per_magazine),
    STORED_INTEGER(trigger_definition, ammunition_type),
    STORED_INTEGER(trigger_definition, ticks_per_round),
    STORED_INTEGER(trigger_definition, recovery_ticks),
    STORED_INTEGER(trigger_definition, charging_ticks),
    STORED_INTEGER(trigger_definition, recoil_magnitude),
    STORED_INTEGER(trigger_definition, firing_sound),
    STORED_INTEGER(trigger_definition, click_sound),
    STORED_INTEGER(trigger_definition, charging_sound),
    STORED_INTEGER(trigger_definition, release_sound),
    STORED_INTEGER(trigger_definition, reloading_sound),
    STORED_INTEGER(trigger_definition, charged_sound),
    STORED_INTEGER(trigger_definition, projectile_type),
    STORED_INTEGER(trigger_definition, theta_error),
    STORED_INTEGER(trigger_definition, dx),
    STORED_INTEGER(trigger_definition, dz),
    STORED_INTEGER(trigger_definition, shell_casing_type),
    STORED_INTEGER(trigger_definition, burst_count),
};
// The weapon record further down nests this one in its weapons_by_trigger entry, so the trigger
// layout is set up first.
STORED_LAYOUT(trigger_definition);

constexpr stored_field weapon_definition_fields[] = {
    STORED_INTEGER(weapon_definition, item_type),
    STORED_INTEGER(weapon_definition, powerup_type),
    STORED_INTEGER(weapon_definition, weapon_class),
    STORED_INTEGER(weapon_definition, flags),
    STORED_INTEGER(weapon_definition, firing_light_intensity),
    STORED_INTEGER(weapon_definition, firing_intensity_decay_ticks),
    STORED_INTEGER(weapon_definition, idle_height),
    STORED_INTEGER(weapon_definition, vertical_amplitude),
    STORED_INTEGER(weapon_definition, kick_height),
    STORED_INTEGER(weapon_definition, reload_height),
    STORED_INTEGER(weapon_definition, idle_width),
    STORED_INTEGER(weapon_definition, horizontal_amplitude),
    STORED_INTEGER(weapon_definition, collection),
    STORED_INTEGER(weapon_definition, idle_shape),
    STORED_INTEGER(weapon_definition, firing_shape),
    STORED_INTEGER(weapon_definition, reloading_shape),
    STORED_INTEGER(weapon_definition, spare_shape),
    STORED_INTEGER(weapon_definition, charging_shape),
    STORED_INTEGER(weapon_definition, charged_shape),
    STORED_INTEGER(weapon_definition, ready_ticks),
    STORED_INTEGER(weapon_definition, await_reload_ticks),
    STORED_INTEGER(weapon_definition, loading_ticks),
    STORED_INTEGER(weapon_definition, finish_loading_ticks),
    STORED_INTEGER(weapon_definition, powerup_ticks),
    STORED_RECORD(weapon_definition, weapons_by_trigger, trigger_definition),
};
// These fields are the stored form that weapon_definition_table is packed to and read from. The
// same layout also serves the validity checks, so a field added to the list reaches packing,
// unpacking and checking together.
STORED_LAYOUT(weapon_definition);

constexpr stored_field trigger_data_fields[] = {
    STORED_INTEGER(trigger_data, state),         STORED_INTEGER(trigger_data, phase),
    STORED_INTEGER(trigger_data, rounds_loaded), STORED_INTEGER(trigger_data, shots_fired),
    STORED_INTEGER(trigger_data, shots_hit),     STORED_INTEGER(trigger_data, ticks_since_last_shot),
    STORED_INTEGER(trigger_data, ticks_firing),  STORED_INTEGER(trigger_data, sequence),
};
STORED_LAYOUT(trigger_data);

constexpr stored_field weapon_data_fields[] = {
    STORED_INTEGER(weapon_data, weapon_type),
    STORED_INTEGER(weapon_data, flags),
    STORED_INTEGER(weapon_data, unused),
    STORED_RECORD(weapon_data, triggers, trigger_data),
};
// The unused member is listed as well, so its value travels through a save and back. Dropping it
// would change the length of a stored weapon record and, through the nesting, that of a player's
// record.
STORED_LAYOUT(weapon_data);

constexpr stored_field shell_casing_data_fields[] = {
    STORED_INTEGER(shell_casing_data, type), STORED_INTEGER(shell_casing_data, frame),
    STORED_INTEGER(shell_casing_data, flags), STORED_INTEGER(shell_casing_data, x),
    STORED_INTEGER(shell_casing_data, y),    STORED_INTEGER(shell_casing_data, vx),
    STORED_INTEGER(shell_casing_data, vy),
};
STORED_LAYOUT(shell_casing_data);

constexpr stored_field player_weapon_data_fields[] = {
    STORED_INTEGER(player_weapon_data, current_weapon),
    STORED_INTEGER(player_weapon_data, desired_weapon),
    STORED_RECORD(player_weapon_data, weapons, weapon_data),
    STORED_RECORD(player_weapon_data, shell_casings, shell_casing_data),
};
// A player's record nests the weapon records, which nest the trigger records, so a change to
// either inner list also changes the size of this outer record and the stride
// restored_player_weapons_fault steps by.
STORED_LAYOUT(player_weapon_data);

namespace {
// Zeroed from the start, so a world can run before start-up has been
// through (tests, tools).
player_weapon_data player_weapons_array[MAXIMUM_NUMBER_OF_PLAYERS];
} // namespace

// Overwrites the first Count entries of the live weapon_definition_table and leaves later entries
// as they were. The values are not judged here; weapon_definitions_are_valid and
// weapon_definitions_in_play_are_valid read the same bytes without touching the table, so a caller
// can ask them first. Returns the position where reading stopped.
const uint8* unpack_weapon_definition(const uint8* Stream, size_t Count)
{
  // A larger count would write past the end of the table, so it halts before a byte is read.
  vassert(Count <= size_t(NUMBER_OF_WEAPONS));
  const uint8* S = unpack_records(weapon_definition_layout, Stream, weapon_definition_table, Count);
  STORED_LENGTH_CHECK(vassert, weapon_definition);
  return S;
}

// The mirror of unpack_weapon_definition, with the same layout and the same table. After level
// entry the table holds derived timings, and those are what get packed; such a stream belongs with
// weapon_definitions_in_play_are_valid.
uint8* pack_weapon_definition(uint8* Stream, size_t Count)
{
  vassert(Count <= size_t(NUMBER_OF_WEAPONS));
  uint8* S = pack_records(weapon_definition_layout, Stream, weapon_definition_table, Count);
  STORED_LENGTH_CHECK(vassert, weapon_definition);
  return S;
}

// Fills the players' records from index 0 upward, replacing weapons in hand, trigger states and
// shell casings together. Range checks on the contents are made by restored_player_weapons_fault,
// which works on the same stream and leaves these records alone.
const uint8* unpack_player_weapon_data(const uint8* Stream, size_t Count)
{
  vassert(Count <= size_t(MAXIMUM_NUMBER_OF_PLAYERS));
  const uint8* S = unpack_records(player_weapon_data_layout, Stream, player_weapons_array, Count);
  STORED_LENGTH_CHECK(vassert, player_weapon_data);
  return S;
}

// Writes the records of players 0 to Count - 1 in the form unpack_player_weapon_data reads back.
// The caller's buffer must have room for Count stored records, since no buffer size is passed in.
uint8* pack_player_weapon_data(uint8* Stream, size_t Count)
{
  vassert(Count <= size_t(MAXIMUM_NUMBER_OF_PLAYERS));
  uint8* S = pack_records(player_weapon_data_layout, Stream, player_weapons_array, Count);
  STORED_LENGTH_CHECK(vassert, player_weapon_data);
  return S;
}

// ---- Checks of what comes from outside ----

namespace {

// A sequence index within a collection, 8 bits.
const int SEQUENCES_PER_COLLECTION = 256;

// Accepts NONE or an index from 0 to count - 1. With a count of 256, the values 0 and 255 pass and
// 256 fails. Because NONE passes, code that then indexes a table must still rule it out.
inline bool index_or_none(int32 value, int32 count) { return value == NONE || (value >= 0 && value < count); }

// Whether level entry may have put a timing of the shapes into the
// trigger's ticks per round (prepare_weapons_for_level): trigger 0's, and
// trigger 1's of the fists and two-fisted weapons and of triggers that share
// their ammunition.
bool trigger_timing_from_shapes(const weapon_definition& d, int which_trigger)
{
  // These cases mirror the assignments in prepare_weapons_for_level. If that function begins to
  // derive timings for another kind of trigger, this test must follow, or definitions from a
  // running game could be refused.
  return which_trigger == _primary_weapon || d.weapon_class == _class_melee ||
         d.weapon_class == _class_two_fisted || (d.flags & _weapon_triggers_share_ammo);
}

// Returns the first fault found as a fixed string, or null when the trigger passes. With
// timing_from_shapes set, the check on ticks per round is left out and the remaining checks still
// apply.
const char* trigger_definition_fault(const trigger_definition& t, bool timing_from_shapes)
{
  // A random load draws half the magazine plus 0..half: a negative count
  // would make that draw divide by zero.
  if (t.rounds_per_magazine < 0)
    return "a trigger's rounds per magazine is negative";
  // The ammunition type later indexes a player's items array, as in dump_player_weapons, so it
  // must be NONE or a real item.
  if (!index_or_none(t.ammunition_type, NUMBER_OF_ITEMS))
    return "a trigger's ammunition type is out of range";
  // A definition gives -1 (derived from the firing sequence at level entry)
  // or a cycle of its own.  Once derived it is whatever the sequence's ticks
  // and key frame make of it (a sequence without a key frame gives 0), and
  // the weapons run with any value.
  if (!timing_from_shapes && (t.ticks_per_round < NONE || t.ticks_per_round == 0))
    return "a trigger's ticks per round is out of range";
  // Gathered into one array so the six sounds share one lower bound. NONE passes as no sound;
  // values below it are refused.
  const int16 sounds[] = {t.firing_sound,   t.click_sound,     t.charging_sound,
                          t.release_sound,  t.reloading_sound, t.charged_sound};
  // The sound manager bounds sound indexes by the sounds file it has.
  for (int16 sound : sounds)
    if (sound < NONE)
      return "a trigger's sound index is out of range";
  // The marker for a trigger that fires nothing is compared by its own name and not through
  // index_or_none, so NONE gets through here only if it equals that marker.
  const bool projectile_good = t.projectile_type == NO_PROJECTILE_FIRED ||
                               (t.projectile_type >= 0 && t.projectile_type < NUMBER_OF_PROJECTILE_TYPES);
  if (!projectile_good)
    return "a trigger's projectile type is out of range";
  if (!index_or_none(t.shell_casing_type, NUMBER_OF_SHELL_CASING_TYPES))
    return "a trigger's shell casing type is out of range";
  return nullptr;
}

} // namespace

// Judges one definition by itself and returns the first fault as a fixed string, or null. The
// in_play flag matters only to the triggers' ticks per round, where timings derived from the
// shapes are let through.
const char* weapon_definition_fault(const weapon_definition& d, bool in_play)
{
  // This range test comes first because the class decides which of the later checks apply.
  if (d.weapon_class < NONE || d.weapon_class >= NUMBER_OF_WEAPON_CLASSES)
    return "its class is out of range";
  // A class of -1 is a weapon that never comes up (in the first entry, a
  // model without weapons): only its collections are ever asked for.
  if (d.weapon_class == NONE) {
    // Looser than for a usable weapon: here NONE is a legal item type and a legal collection,
    // while a weapon with a class must name both.
    if (!index_or_none(d.item_type, NUMBER_OF_ITEMS))
      return "its item type is out of range";
    if (!index_or_none(d.collection, 0x100))
      return "its collection is out of range";
    for (const trigger_definition& t : d.weapons_by_trigger)
      if (t.projectile_type != NO_PROJECTILE_FIRED && !index_or_none(t.projectile_type, NUMBER_OF_PROJECTILE_TYPES))
        return "a trigger's projectile type is out of range";
    // Leaves before the tests of sequences and timings, so a weapon without a class may hold
    // values there that would fail further down.
    return nullptr;
  }
  // NONE is refused here. The item type is used as an index into a player's items, for example to
  // see whether a second weapon of a pair is held.
  if (d.item_type < 0 || d.item_type >= NUMBER_OF_ITEMS)
    return "its item type is out of range";
  // The collection code is one byte: collection and colour table.
  if (d.collection < 0 || d.collection > 0xFF)
    return "its collection is out of range";
  // Sequences are limited to 0 to 255 or NONE because weapon_sequence_animation keeps just the low
  // eight bits. A value of 256 would quietly become sequence 0.
  const int16 sequences[] = {d.idle_shape, d.firing_shape, d.reloading_shape, d.charging_shape, d.charged_shape};
  for (int16 sequence : sequences)
    if (!index_or_none(sequence, SEQUENCES_PER_COLLECTION))
      return "a sequence is out of range";
  // Raising and lowering in hand divide by it.
  if (d.ready_ticks < 1)
    return "its ready ticks are not positive";
  // Without a reloading shape the three phases are shared out at level
  // entry; with one, and no animation data for it, they stay: a first phase
  // without a second would end in loading for no ticks.
  if (d.reloading_shape != NONE && d.await_reload_ticks != 0 && d.loading_ticks == 0)
    return "its reload waits but never loads";
  // Allowance for derived timings is worked out per trigger. For a weapon in play that is neither
  // melee nor two-fisted and doesn't share ammunition, trigger 0 may hold a ticks per round of 0
  // while trigger 1 may not.
  for (int which = 0; which < NUMBER_OF_TRIGGERS; ++which)
    if (const char* fault =
            trigger_definition_fault(d.weapons_by_trigger[which], in_play && trigger_timing_from_shapes(d, which)))
      return fault;
  return nullptr;
}

namespace {

// Unpacks into a local array and tests the copies, so a bad stream leaves the live table
// unchanged. Both result pointers may be null. On success the reason is not written, so the caller
// should read it only after a false result.
bool stored_weapon_definitions_are_valid(const uint8* Stream, size_t Count, bool in_play, int16* bad_type,
                                         const char** reason)
{
  // Cleared before the count test, so too many definitions is reported with NONE, meaning that no
  // single type is to blame.
  if (bad_type)
    *bad_type = NONE;
  // The count must be tested before unpacking, since the staging array has room for
  // NUMBER_OF_WEAPONS entries and no more.
  if (Count > size_t(NUMBER_OF_WEAPONS)) {
    if (reason)
      *reason = "more definitions than there are weapon types";
    return false;
  }
  weapon_definition staged[NUMBER_OF_WEAPONS];
  unpack_records(weapon_definition_layout, Stream, staged, Count);
  for (size_t type = 0; type < Count; ++type) {
    if (const char* fault = weapon_definition_fault(staged[type], in_play)) {
      if (bad_type)
        *bad_type = int16(type);
      if (reason)
        *reason = fault;
      return false;
    }
  }
  return true;
}

} // namespace

// For definitions as an author gives them: ticks per round must be -1 or positive, even on
// triggers whose timing level entry would replace.
bool weapon_definitions_are_valid(const uint8* Stream, size_t Count, int16* bad_type, const char** reason)
{
  return stored_weapon_definitions_are_valid(Stream, Count, false, bad_type, reason);
}

// For definitions taken from a game in progress, where prepare_weapons_for_level may already have
// replaced the -1 timings. A derived 0 passes here and would fail in weapon_definitions_are_valid.
bool weapon_definitions_in_play_are_valid(const uint8* Stream, size_t Count, int16* bad_type, const char** reason)
{
  return stored_weapon_definitions_are_valid(Stream, Count, true, bad_type, reason);
}

// Tests stored player records without changing the live ones. Returns null if they pass; otherwise
// a fixed string, with the number of the faulty record in bad_index if the caller gave one.
const char* restored_player_weapons_fault(const uint8* Stream, size_t Count, size_t* bad_index)
{
  // No single record is at fault when the count is too large, so the index is reported as 0.
  if (Count > size_t(MAXIMUM_NUMBER_OF_PLAYERS)) {
    if (bad_index)
      *bad_index = 0;
    return "more weapon states than players";
  }
  for (size_t i = 0; i < Count; ++i) {
    player_weapon_data p;
    // One record at a time is unpacked into a local copy, found by its stored size and not by the
    // size of the struct, which may differ through padding.
    unpack_records(player_weapon_data_layout, Stream + i * SIZEOF_player_weapon_data, &p, 1);
    const char* fault = nullptr;
    // NONE is legal for both: it is what reset_player_weapons leaves. With no current weapon, the
    // test below for an empty hand matches no weapon and is skipped.
    if (!index_or_none(p.current_weapon, NUMBER_OF_WEAPONS) || !index_or_none(p.desired_weapon, NUMBER_OF_WEAPONS))
      fault = "its current or desired weapon is out of range";
    for (int w = 0; !fault && w < NUMBER_OF_WEAPONS; ++w) {
      const weapon_data& weapon = p.weapons[w];
      for (const trigger_data& t : weapon.triggers)
        if (t.state < 0 || t.state >= NUMBER_OF_TRIGGER_STATES)
          fault = "a trigger's state is out of range";
      // A second hand is asked for only while one hand is missing.
      const uint16 hands = _primary_weapon_is_valid | _secondary_weapon_is_valid;
      // The flags are compared with both hand bits and not merely tested for non-zero: one hand up
      // together with the request is a normal state, both hands up with it is not.
      if (!fault && (weapon.flags & _wants_twofist) && (weapon.flags & hands) == hands)
        fault = "a weapon asks for a second hand with both hands up";
      // The weapon in hand is held by at least one hand.
      if (!fault && w == p.current_weapon && (weapon.flags & hands) == 0)
        fault = "the current weapon is in no hand";
    }
    for (int k = 0; !fault && k < MAXIMUM_SHELL_CASINGS; ++k) {
      const shell_casing_data& c = p.shell_casings[k];
      // The type counts only while the casing is in use, so leftover values in free slots do not
      // make a saved game fail.
      if ((c.flags & _shell_casing_is_used) && (c.type < 0 || c.type >= NUMBER_OF_SHELL_CASING_TYPES))
        fault = "a shell casing's type is out of range";
    }
    if (fault) {
      if (bad_index)
        *bad_index = i;
      return fault;
    }
  }
  return nullptr;
}

// ---- Accessors ----

int16 get_number_of_weapon_types() { return NUMBER_OF_WEAPONS; }

// Hands out the live record, so callers change the player's state directly through the pointer. An
// index out of range gives null and halts at the assertion, before the address of a record outside
// the array is formed.
player_weapon_data* get_player_weapon_data(int16 player_index)
{
  player_weapon_data* data = player_index >= 0 && player_index < MAXIMUM_NUMBER_OF_PLAYERS
                                 ? &player_weapons_array[player_index]
                                 : nullptr;
  vassert(data);
  return data;
}

weapon_definition* get_weapon_definition(int16 weapon_index)
{
  weapon_definition* definition =
      weapon_index >= 0 && weapon_index < NUMBER_OF_WEAPONS ? &weapon_definition_table[weapon_index] : nullptr;
  vassert(definition);
  return definition;
}

shell_casing_definition* get_shell_casing_definition(int16 type)
{
  shell_casing_definition* definition =
      type >= 0 && type < NUMBER_OF_SHELL_CASING_TYPES ? &shell_casing_definitions[type] : nullptr;
  vassert(definition);
  return definition;
}

// Trigger definitions live inside the weapon's entry in weapon_definition_table. The pointer
// therefore sees values change when level entry derives timings or when definitions are unpacked.
trigger_definition* get_trigger_definition(int16 which_weapon, int16 which_trigger)
{
  vassert(which_trigger >= 0 && which_trigger < NUMBER_OF_TRIGGERS);
  vassert(which_weapon >= 0 && which_weapon < short(NUMBER_OF_WEAPONS));
  return &weapon_definition_table[which_weapon].weapons_by_trigger[which_trigger];
}

trigger_data* get_trigger(int16 player_index, int16 weapon_index, int16 which_trigger)
{
  player_weapon_data* data = get_player_weapon_data(player_index);
  vassert(weapon_index >= 0 && weapon_index < short(NUMBER_OF_WEAPONS));
  vassert(which_trigger >= 0 && which_trigger < NUMBER_OF_TRIGGERS);
  return &data->weapons[weapon_index].triggers[which_trigger];
}

namespace {
// The four current-weapon accessors below go through this check. A player with no weapon in hand
// has NONE here and halts, so callers ask player_has_weapon_up before using them.
int16 current_weapon_index(int16 player_index)
{
  const player_weapon_data* player_weapons = get_player_weapon_data(player_index);
  vassert(player_weapons->current_weapon >= 0 && player_weapons->current_weapon < short(NUMBER_OF_WEAPONS));
  return player_weapons->current_weapon;
}
} // namespace

weapon_data* get_current_weapon(int16 player_index)
{
  return &get_player_weapon_data(player_index)->weapons[current_weapon_index(player_index)];
}

weapon_definition* get_current_weapon_definition(int16 player_index)
{
  // The index was bounded by current_weapon_index, so the table is read directly without a second
  // check.
  return &weapon_definition_table[current_weapon_index(player_index)];
}

trigger_data* get_current_trigger(int16 player_index, int16 which_trigger)
{
  return get_trigger(player_index, current_weapon_index(player_index), which_trigger);
}

trigger_definition* get_current_trigger_definition(int16 player_index, int16 which_trigger)
{
  return get_trigger_definition(current_weapon_index(player_index), which_trigger);
}

// ---- Player records ----

void allocate_player_weapons() { clear_player_weapons(); }

// Touches the weapon records alone, so it can run before there are players. reset_player_weapons
// also writes to the player's own record and cannot.
void clear_player_weapons()
{
  for (player_weapon_data& data : player_weapons_array)
    data = player_weapon_data();
}

// Returns a trigger to idle and empty but leaves shots_fired and shots_hit as they are. The
// tallies therefore survive reset_player_weapons; initialize_player_weapons clears them by
// replacing the whole record.
void reset_trigger(trigger_data& trigger)
{
  trigger.state = _weapon_idle;
  trigger.phase = 0;
  trigger.rounds_loaded = 0;
  trigger.ticks_since_last_shot = 0;
  trigger.ticks_firing = 0;
  trigger.sequence = 0;
}

// Empties a player's weapons and puts the weapon light back to its resting level. Shell casings
// and shot tallies are left alone. The player record must exist, because its light values are
// written at the end.
void reset_player_weapons(int16 player_index)
{
  player_weapon_data* data = get_player_weapon_data(player_index);
  for (int16 w = 0; w < NUMBER_OF_WEAPONS; ++w) {
    weapon_data& weapon = data->weapons[w];
    for (trigger_data& trigger : weapon.triggers)
      reset_trigger(trigger);
    // Each record carries its own index as its type, so this must be set again after a record has
    // been replaced by a default one.
    weapon.weapon_type = w;
    weapon.flags = 0;
    weapon.unused = 0;
  }
  // NONE has to be written explicitly, since 0 is a real weapon index.
  data->desired_weapon = NONE;
  data->current_weapon = NONE;
  player_data* player = player_data_at(size_t(player_index));
  player->weapon_intensity = player_settings.PlayerSelfLuminosity;
  player->weapon_intensity_decay = 0;
}

// Starts a player afresh: the record is replaced first, which also drops the shot tallies, and
// then reset_player_weapons fills in the weapon types and the NONE markers. The other way round,
// the replacement would wipe those out.
void initialize_player_weapons(int16 player_index)
{
  player_weapon_data* data = get_player_weapon_data(player_index);
  *data = player_weapon_data();
  reset_player_weapons(player_index);
  for (shell_casing_data& casing : data->shell_casings)
    casing.flags = uint16(casing.flags & ~_shell_casing_is_used);
}

// The class of the first definition is tested first, because a class of NONE there marks a model
// without weapons. In that case no weapon counts as up, whatever the player's record says.
bool player_has_weapon_up(int16 player_index)
{
  return weapon_definition_table[0].weapon_class != NONE &&
         get_player_weapon_data(player_index)->current_weapon != NONE;
}

// Finds a weapon's place in the ordering by linear search. If the ordering began 2, 0, 1, weapon 0
// would give 1. This relies on the array naming each weapon once, which XML_WeaponsParser checks
// at the end of its element.
int16 weapon_order_index(int16 weapon_index)
{
  if (weapon_index == NONE)
    return NONE;
  int16 index = 0;
  // The bound is tested before the array is read, so a weapon that is not listed stops the loop at
  // NUMBER_OF_WEAPONS and then meets the assertion.
  while (index < NUMBER_OF_WEAPONS && weapon_ordering_array[index] != weapon_index)
    ++index;
  vassert(index != NUMBER_OF_WEAPONS);
  return index;
}

// Having no weapon counts as allowed, so NONE must be caught before get_weapon_definition, which
// would halt on it.
bool weapon_allowed_in_level(int16 weapon_index)
{
  return weapon_index == NONE || item_allowed_in_environment(get_weapon_definition(weapon_index)->item_type);
}

int16 weapon_wanted_by_player(int16 player_index) { return get_player_weapon_data(player_index)->desired_weapon; }

// Returns the rounds loaded, or NONE when there is no count to show: for classes numbered above
// _class_two_triggers, and for the second hand of a two-fisted weapon while the player holds fewer
// than two of it.
int16 trigger_rounds_for_display(int16 player_index, int16 which_weapon, int16 which_trigger)
{
  vassert(which_weapon >= 0 && which_weapon < short(NUMBER_OF_WEAPONS));
  vassert(which_trigger >= 0 && which_trigger < NUMBER_OF_TRIGGERS);
  const weapon_definition& definition = weapon_definition_table[which_weapon];
  if (definition.weapon_class > _class_two_triggers)
    return NONE;
  // The item type is bounded before it indexes the player's items. With one such item in hand,
  // trigger 0 still reports its rounds and trigger 1 gives NONE.
  if (definition.weapon_class == _class_two_fisted && which_trigger == _secondary_weapon &&
      (definition.item_type < 0 || definition.item_type >= NUMBER_OF_ITEMS ||
       player_data_at(size_t(player_index))->items[definition.item_type] < 2))
    return NONE;
  return get_trigger(player_index, which_weapon, which_trigger)->rounds_loaded;
}

// The code packs weapon and trigger into one number as weapon * 2 + trigger, so 7 is weapon 3,
// trigger 1.
void count_weapon_hit(int16 player_index, int16 code)
{
  // Division rounds toward zero, so a code of -1 gives weapon 0 and passes the assertion below.
  // Its remainder is -1, and get_trigger halts on that trigger index.
  const int16 weapon_id = int16(code / 2);
  vassert(weapon_id >= 0 && weapon_id < short(NUMBER_OF_WEAPONS));
  get_trigger(player_index, weapon_id, int16(code % 2))->shots_hit++;
}

void dump_player_weapons(int16 player_index)
{
  const player_weapon_data* data = get_player_weapon_data(player_index);
  const player_data* player = player_data_at(size_t(player_index));
  logNote("Current: %d Desired: %d;g", data->current_weapon, data->desired_weapon);
  for (int16 w = 0; w < NUMBER_OF_WEAPONS; ++w) {
    const weapon_data& weapon = data->weapons[w];
    const weapon_definition& definition = weapon_definition_table[w];
    logNote("Weapon: %d;g", w);
    logNote("weapon_type: %d flags: %d unused: %d;g", weapon.weapon_type, weapon.flags, weapon.unused);
    // Weapons 4, 5 and 6 are logged with their first trigger alone; the second trigger's record is
    // left out of the dump.
    const int triggers = (w == 4 || w == 5 || w == 6) ? 1 : NUMBER_OF_TRIGGERS;
    for (int t = 0; t < triggers; ++t) {
      const trigger_data& trigger = weapon.triggers[t];
      logNote("%d) State: %d Phase: %d;g", t, trigger.state, trigger.phase);
      logNote("%d) Loaded: %d Shot: %d Hit: %d;g", t, trigger.rounds_loaded, trigger.shots_fired,
              trigger.shots_hit);
      logNote("%d) Ticks Since Last: %d;g", t, trigger.ticks_since_last_shot);
      // index_or_none lets NONE through, so it is ruled out separately before the value indexes
      // the items.
      if (index_or_none(definition.item_type, NUMBER_OF_ITEMS) && definition.item_type != NONE)
        logNote("%d) Has %d items;g", t, player->items[definition.item_type]);
      else
        logNote("%d) Item type is NONE;g", t);
      const int16 ammunition = definition.weapons_by_trigger[t].ammunition_type;
      if (ammunition >= 0 && ammunition < NUMBER_OF_ITEMS)
        logNote("%d) Player has %d clips;g", t, player->items[ammunition]);
      else
        logNote("%d) Ammunition type is NONE;g", t);
    }
  }
}

// ---- Collections and level entry ----

void mark_weapon_collections(bool load)
{
  for (int16 w = 0; w < NUMBER_OF_WEAPONS; ++w) {
    const weapon_definition& definition = weapon_definition_table[w];
    services().request_collection(definition.collection, load);
    // For the ball just its own collection is requested; the projectiles of its triggers are
    // passed over.
    if (w == _weapon_ball)
      continue;
    for (const trigger_definition& trigger : definition.weapons_by_trigger)
      if (trigger.projectile_type != NO_PROJECTILE_FIRED)
        mark_projectile_collections(trigger.projectile_type, load);
  }
}

namespace {

// Returns null for a sequence of NONE, and callers also treat a null from the service as no
// animation data, keeping the timings of the definition.
shape_animation_data* weapon_sequence_animation(const weapon_definition& definition, int16 sequence)
{
  if (sequence == NONE)
    return nullptr;
  // The shape code is 16 bits, with the sequence in the low byte and the collection code in the
  // high byte. Sequence 5 of collection code 0x21 gives 0x2105.
  return services().sequence_animation_info(uint16((sequence & 0xFF) | ((definition.collection & 0xFF) << 8)));
}

// The sequence's ticks per frame, raised to 1 in the record as the shapes
// readers expect.
int16 ticks_per_frame_of(shape_animation_data& animation)
{
  // The change is made in the shared animation record, not in a copy, so later readers see it too.
  // With 0 left here, the timings multiplied from it would come out as 0.
  if (animation.ticks_per_frame < 1)
    animation.ticks_per_frame = 1;
  return animation.ticks_per_frame;
}

} // namespace

// Takes weapons the level does not allow out of the players' hands, then fills firing and
// reloading times from the animations. The shapes must already be loaded for this, since a
// sequence without data leaves the definition's own numbers in place.
void prepare_weapons_for_level()
{
  if (players) {
    for (int16 p = 0; p < dynamic_world->player_count && p < MAXIMUM_NUMBER_OF_PLAYERS; ++p) {
      if (player_has_weapon_up(p) && !weapon_allowed_in_level(get_player_weapon_data(p)->current_weapon)) {
        // The barred weapon is taken out of hand before the next one is looked for.
        get_player_weapon_data(p)->current_weapon = NONE;
        select_next_best_weapon(p);
      }
    }
  }

  for (weapon_definition& definition : weapon_definition_table) {
    trigger_definition& primary = definition.weapons_by_trigger[_primary_weapon];
    trigger_definition& secondary = definition.weapons_by_trigger[_secondary_weapon];
    shape_animation_data* firing = weapon_sequence_animation(definition, definition.firing_shape);
    // Only -1 asks for a derived timing. The result replaces it in the table, so at the next level
    // entry the weapon normally keeps the first result instead of being worked out again.
    if (primary.ticks_per_round == NONE && firing) {
      const int16 T = ticks_per_frame_of(*firing);
      const int16 F = firing->frames_per_view;
      const int16 K = firing->key_frame;
      if (definition.flags & _weapon_is_automatic) {
        // An automatic weapon repeats over the whole sequence with no recovery: 2 ticks per frame
        // and 10 frames give 20 ticks per round.
        primary.ticks_per_round = int16(T * F);
        primary.recovery_ticks = 0;
      } else {
        // Otherwise the shot's time runs through the key frame and the remaining frames are
        // recovery. With 2 ticks per frame, 10 frames and key frame 3, that is 8 ticks and then
        // 12, together the same 20.
        primary.ticks_per_round = int16(T * (K + 1));
        primary.recovery_ticks = int16(T * (F - K - 1));
      }
      // A second trigger on shared ammunition copies the first one's timing, but only if it asked
      // for a derived value with -1; a time of its own is kept.
      if (secondary.ticks_per_round == NONE && (definition.flags & _weapon_triggers_share_ammo)) {
        secondary.ticks_per_round = primary.ticks_per_round;
        secondary.recovery_ticks = primary.recovery_ticks;
      }
      // Here the second trigger is overwritten even if it had its own time, and it uses the split
      // at the key frame even for an automatic weapon. With the numbers above, the first trigger
      // would have 20 and 0, the second 8 and 12.
      if (definition.weapon_class == _class_melee || definition.weapon_class == _class_two_fisted) {
        secondary.ticks_per_round = int16(T * (K + 1));
        secondary.recovery_ticks = int16(T * (F - K - 1));
      }
    }
  }

  for (weapon_definition& definition : weapon_definition_table) {
    if (definition.reloading_shape == NONE) {
      // The total is shared out in equal whole parts, the remainder being dropped: 10, 20 and 20
      // add up to 50 and give 16 each. Running this again at the next level changes nothing, since
      // 48 / 3 is 16 again.
      const int16 third =
          int16((definition.await_reload_ticks + definition.loading_ticks + definition.finish_loading_ticks) / 3);
      definition.await_reload_ticks = definition.loading_ticks = definition.finish_loading_ticks = third;
    } else if (shape_animation_data* reloading = weapon_sequence_animation(definition, definition.reloading_shape)) {
      const int16 T = ticks_per_frame_of(*reloading);
      // With an animation there is no waiting phase. For 2 ticks per frame, 12 frames and key
      // frame 7, loading takes 16 ticks and finishing 8. These are worked out afresh at each level
      // entry, unlike the firing times.
      definition.await_reload_ticks = 0;
      definition.loading_ticks = int16(T * (reloading->key_frame + 1));
      definition.finish_loading_ticks = int16(T * (reloading->frames_per_view - reloading->key_frame - 1));
    }
  }
}

// ---- The "weapons" element ----

namespace {

// A number of the view as 16.16, rounded half away from zero.
const float SHELL_CASING_LIMIT = 32767.0f;

// Names and targets are paired by position: entry i here is written through entry i of
// shell_casing_targets, so both lists must be changed together and kept in the same order.
const char* const shell_casing_numbers[] = {"x0", "y0", "vx0", "vy0", "dvx", "dvy"};
const size_t SHELL_CASING_NUMBER_COUNT = std::size(shell_casing_numbers);

_fixed shell_casing_definition::*const shell_casing_targets[SHELL_CASING_NUMBER_COUNT] = {
    &shell_casing_definition::x0,  &shell_casing_definition::y0,  &shell_casing_definition::vx0,
    &shell_casing_definition::vy0, &shell_casing_definition::dvx, &shell_casing_definition::dvy,
};

constexpr XML_RecordField<shell_casing_definition> shell_casing_fields[] = {
    xml_int16_field("coll", &shell_casing_definition::collection, 0, 31),
    xml_int16_field("seq", &shell_casing_definition::shape, 0, 255),
};

// The six fractional numbers are read here, while coll, seq and other attributes go to the base
// parser. Numbers are held back in members until store_values is handed a record, so attributes
// may come in whatever order the element has them.
class XML_ShellCasingParser
    : public XML_IndexedDefinitionParser<shell_casing_definition, NUMBER_OF_SHELL_CASING_TYPES> {
public:
  XML_ShellCasingParser()
      : XML_IndexedDefinitionParser("shell_casings", shell_casing_definitions, shell_casing_fields)
  {
  }

  bool on_start() override
  {
    // The parser object is reused for later elements. Without this, a number given for one casing
    // would be written into the next one as well.
    for (bool& given : number_given)
      given = false;
    return XML_IndexedDefinitionParser::on_start();
  }

  bool on_attribute(const char* tag, const char* value) override
  {
    for (size_t i = 0; i < SHELL_CASING_NUMBER_COUNT; ++i) {
      if (!xml_names_equal(tag, shell_casing_numbers[i]))
        continue;
      float number = 0;
      if (!read_float_value(value, number))
        return false;
      // Written as a negated range so that a NaN, for which both comparisons are false, is refused
      // too. The limit keeps the product within 32 bits: 32767 * 65536 is 2147418112.
      if (!(number >= -SHELL_CASING_LIMIT && number <= SHELL_CASING_LIMIT)) {
        set_out_of_range_error();
        return false;
      }
      // The product is taken in double because a float cannot hold the larger 16.16 values
      // exactly. For example, -1.5 becomes -98304.
      numbers[i] = _fixed(std::lround(double(number) * double(FIXED_ONE)));
      number_given[i] = true;
      return true;
    }
    return XML_IndexedDefinitionParser::on_attribute(tag, value);
  }

protected:
  // Only numbers named in the element are written, so a casing keeps its other values. The given
  // flags decide this, because 0 is a legal number and cannot mean absent.
  void store_values(shell_casing_definition& record) override
  {
    for (size_t i = 0; i < SHELL_CASING_NUMBER_COUNT; ++i)
      if (number_given[i])
        record.*shell_casing_targets[i] = numbers[i];
  }

private:
  _fixed numbers[SHELL_CASING_NUMBER_COUNT] = {};
  bool number_given[SHELL_CASING_NUMBER_COUNT] = {};
};

// Puts one weapon at one place in the ordering. The entry is written when both attributes are in,
// and the original table is kept so that on_reset_values can bring it back.
class XML_WeaponOrderParser : public XML_ElementParser {
public:
  XML_WeaponOrderParser() : XML_ElementParser("order"), backup(weapon_ordering_array) {}

  bool on_start() override
  {
    // The backup must be taken before on_attributes_done writes to the ordering, or a reset would
    // restore a changed table.
    backup.keep_original();
    index_given = weapon_given = false;
    return true;
  }

  bool on_attribute(const char* tag, const char* value) override
  {
    if (xml_names_equal(tag, "index")) {
      if (!read_bounded_int16_value(value, index, 0, int16(NUMBER_OF_WEAPONS - 1)))
        return false;
      index_given = true;
      return true;
    }
    if (xml_names_equal(tag, "weapon")) {
      if (!read_bounded_int16_value(value, weapon, 0, int16(NUMBER_OF_WEAPONS - 1)))
        return false;
      weapon_given = true;
      return true;
    }
    set_unrecognized_tag_error();
    return false;
  }

  bool on_attributes_done() override
  {
    if (!index_given || !weapon_given) {
      set_attributes_missing_error();
      return false;
    }
    // The weapon that stood here is not moved elsewhere. A swap takes two order elements, and
    // between them the ordering names one weapon twice.
    weapon_ordering_array[index] = weapon;
    return true;
  }

  bool on_reset_values() override
  {
    backup.restore_original();
    return true;
  }

private:
  XML_TableBackup<int16, NUMBER_OF_WEAPONS> backup;
  int16 index = 0, weapon = 0;
  bool index_given = false, weapon_given = false;
};

// The array has exactly NUMBER_OF_WEAPONS entries, so if they are in range and none repeats, no
// weapon can be missing. For three weapons, 2, 0, 1 passes and 2, 0, 2 fails at the last entry.
bool is_permutation_of_weapons(const int16 (&order)[NUMBER_OF_WEAPONS])
{
  bool seen[NUMBER_OF_WEAPONS] = {};
  for (int16 weapon : order) {
    // The range tests stand before seen[weapon] so that a bad value is not used as an index.
    if (weapon < 0 || weapon >= NUMBER_OF_WEAPONS || seen[weapon])
      return false;
    seen[weapon] = true;
  }
  return true;
}

// The order elements of one "weapons" element may move weapons about one
// entry at a time, so the order is checked when the whole element ends: one
// that names a weapon twice would leave another nowhere, and every search
// for that one would halt.  Such an order is reported and the order from
// before the element is kept.
class XML_WeaponsParser : public XML_ElementParser {
public:
  XML_WeaponsParser() : XML_ElementParser("weapons") {}

  bool on_start() override
  {
    // This copy is taken at the start of each element, so a bad order falls back to the one in
    // force just before it, including changes from earlier elements. The backup in
    // XML_WeaponOrderParser serves resets instead.
    std::copy(std::begin(weapon_ordering_array), std::end(weapon_ordering_array), previous_order);
    return true;
  }

  bool on_end() override
  {
    if (is_permutation_of_weapons(weapon_ordering_array))
      return true;
    // Only the ordering is put back. Shell casing values set within the same element stay changed,
    // though the element is reported as failed.
    std::copy(std::begin(previous_order), std::end(previous_order), weapon_ordering_array);
    set_error_string("the weapon order must name every weapon once");
    return false;
  }

private:
  int16 previous_order[NUMBER_OF_WEAPONS] = {};
};

} // namespace

// The parsers are static because the tree links them by address and the caller keeps using the
// returned pointer after this function ends. The two children handle the elements nested in
// "weapons".
XML_ElementParser* weapons_parser_tree()
{
  static XML_WeaponsParser weapons;
  static XML_ShellCasingParser shell_casings;
  static XML_WeaponOrderParser order;
  weapons.attach_child(&shell_casings);
  weapons.attach_child(&order);
  return &weapons;
}
