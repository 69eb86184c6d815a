// Effects: the records and their stored forms, the definition table's
// stored form and checks, creation, the per-tick update, the teleport
// shimmers and the collections of a type.
#include "effects.h"

#include <algorithm>

#include "csalerts.h"
#include "csstrings.h"
#include "dynamic_limits.h"
#include "effect_definitions.h"
#include "map_sounds.h"
#include "objects.h"
#include "world_services.h"

// ---- Stored forms ----

constexpr stored_field effect_data_fields[] = {
    STORED_INTEGER(effect_data, type), STORED_INTEGER(effect_data, object_index), STORED_INTEGER(effect_data, flags),
    STORED_INTEGER(effect_data, data), STORED_INTEGER(effect_data, delay),        STORED_RESERVED(22),
};
// Five 16-bit fields take 10 bytes and the reserved 22 fill the record up to the 32 of
// SIZEOF_effect_data. A new field must take its bytes out of the reserve, or older saved games no
// longer line up.
STORED_LAYOUT(effect_data);

constexpr stored_field effect_definition_fields[] = {
    STORED_INTEGER(effect_definition, collection), STORED_INTEGER(effect_definition, shape),
    STORED_INTEGER(effect_definition, sound_pitch), STORED_INTEGER(effect_definition, flags),
    STORED_INTEGER(effect_definition, delay),      STORED_INTEGER(effect_definition, delay_sound),
};
// Five 16-bit fields and the four-byte sound_pitch make the 14 bytes of SIZEOF_effect_definition.
STORED_LAYOUT(effect_definition);

STORED_FORM_ROUTINES(effect_data, vassert)

const uint8* unpack_effect_definitions(const uint8* Stream, size_t Count)
{
  // The table is written in place, so a larger count would run past its end. Entries from Count on
  // keep their values. The contents are not checked here: effect_definitions_are_valid does that
  // on the same stream beforehand.
  vassert(Count <= NUMBER_OF_EFFECT_TYPES);
  const uint8* S = unpack_records(effect_definition_layout, Stream, effect_definitions, Count);
  STORED_LENGTH_CHECK(vassert, effect_definition);
  return S;
}

uint8* pack_effect_definitions(uint8* Stream, size_t Count)
{
  vassert(Count <= NUMBER_OF_EFFECT_TYPES);
  uint8* S = pack_records(effect_definition_layout, Stream, effect_definitions, Count);
  STORED_LENGTH_CHECK(vassert, effect_definition);
  return S;
}

// ---- Checks of what comes from outside ----

namespace {
const int SEQUENCES_PER_COLLECTION = 256;
} // namespace

// Tests run in order and the first that fails names the fault. Flags and sound_pitch may hold any
// value.
const char* effect_definition_fault(const effect_definition& d)
{
  // The collection code is one byte: collection and colour table.
  if (d.collection < 0 || d.collection > 0xFF)
    return "its collection is out of range";
  // effect_shape puts the sequence in the low byte of the shape code; 256 would spill into the
  // collection's bits above it.
  if (d.shape < 0 || d.shape >= SEQUENCES_PER_COLLECTION)
    return "its sequence is out of range";
  // A random number is taken modulo the delay.
  if (d.delay < 0)
    return "its delay is negative";
  // The sound manager bounds sound indexes by the sounds file it has.
  if (d.delay_sound < NONE)
    return "its delay sound is out of range";
  return nullptr;
}

bool effect_definitions_are_valid(const uint8* Stream, size_t Count, int16* bad_type, const char** reason)
{
  // Set before the count is tested, so that a refused count reports NONE rather than an entry.
  if (bad_type)
    *bad_type = NONE;
  if (Count > NUMBER_OF_EFFECT_TYPES) {
    if (reason)
      *reason = "more definitions than there are effect types";
    return false;
  }
  // A scratch copy keeps the live table untouched whatever the stream holds. The count test above
  // is what keeps the unpacking inside this array.
  effect_definition staged[NUMBER_OF_EFFECT_TYPES];
  unpack_records(effect_definition_layout, Stream, staged, Count);
  for (size_t type = 0; type < Count; ++type) {
    if (const char* fault = effect_definition_fault(staged[type])) {
      if (bad_type)
        *bad_type = int16(type);
      if (reason)
        *reason = fault;
      return false;
    }
  }
  return true;
}

// The links are checked in both directions: first from each used record to its object, then from
// each effect object back to its record. The first fault found is returned.
const char* restored_effects_fault(const effect_data* records, size_t count, const object_data* stored_objects,
                                   size_t object_count, size_t* bad_index)
{
  // The object test comes before the data test, so object_count is at least 1 by then and the data
  // of 0 that new_effect leaves in ordinary effects passes.
  for (size_t i = 0; i < count; ++i) {
    const effect_data& e = records[i];
    if (SLOT_IS_FREE(&e))
      continue;
    const char* fault = nullptr;
    if (e.type < 0 || e.type >= NUMBER_OF_EFFECT_TYPES)
      fault = "its type is out of range";
    else if (e.object_index < 0 || size_t(e.object_index) >= object_count ||
             SLOT_IS_FREE(&stored_objects[e.object_index]) ||
             GET_OBJECT_OWNER(&stored_objects[e.object_index]) != _object_is_effect ||
             stored_objects[e.object_index].permutation != int16(i))
      fault = "its object is not an effect object naming it";
    else if (e.data != NONE && (e.data < 0 || size_t(e.data) >= object_count))
      fault = "its teleported object is out of range";
    else if (e.delay < 0)
      fault = "its delay is negative";
    if (fault) {
      if (bad_index)
        *bad_index = i;
      return fault;
    }
  }
  // The first loop cannot see a surplus object. If record 3 names object 5 and objects 5 and 9
  // both carry permutation 3, record 3 passes above and object 9 is caught here.
  for (size_t o = 0; o < object_count; ++o) {
    const object_data& object = stored_objects[o];
    if (SLOT_IS_FREE(&object) || GET_OBJECT_OWNER(&object) != _object_is_effect)
      continue;
    const int16 owner = object.permutation;
    if (owner < 0 || size_t(owner) >= count || SLOT_IS_FREE(&records[owner]) ||
        records[owner].object_index != int16(o)) {
      // The index is a label for the message, not a subscript: an owner past the end is reported
      // as it stands, and a negative one as count.
      if (bad_index)
        *bad_index = owner >= 0 ? size_t(owner) : count;
      return "an effect object names no record that names it";
    }
  }
  return nullptr;
}

// ---- Accessors ----

namespace {

// The smaller of the configured limit and the array's real size, so that loops over the slots stay
// inside the array even where the two differ.
size_t effect_slot_count() { return std::min(size_t(dynamic_limit_value(_dynamic_limit_effects)), effects.size()); }

// Sequence in the low byte, collection with its colour table bits in the high byte: collection 4
// with sequence 48 gives 0x0430.
constexpr shape_ref effect_shape(const effect_definition& d)
{
  return shape_ref(uint16(d.shape) | uint16(d.collection << 8));
}

} // namespace

// The cast lets one comparison cover both ends: NONE becomes 65535 and fails like any type from 73
// up.
effect_definition* effect_definition_at(int16 type)
{
  return uint16(type) < NUMBER_OF_EFFECT_TYPES ? &effect_definitions[type] : nullptr;
}

effect_data* get_effect_data(int16 effect_index)
{
  effect_data* effect = effects.element_or_null(size_t(uint16(effect_index)), effect_slot_count());
  vassert_msg(effect, format_into_buffer(shared_text_buffer, "effect index #%d is out of range", int(effect_index)));
  vassert_msg(SLOT_IS_USED(effect), format_into_buffer(shared_text_buffer, "effect index #%d (%p) is unused",
                                                       int(effect_index), static_cast<void*>(effect)));
  return effect;
}

// ---- Creation and removal ----

int16 new_effect(const world_coord3d* origin, int16 polygon_index, int16 type, angle facing)
{
  const effect_definition* definition = effect_definition_at(type);
  if (polygon_index == NONE || !definition)
    return NONE;
  // The sound of the sequence's first frame is played and no slot is used. The result is NONE, as
  // on failure, so a caller cannot tell the two apart.
  if (definition->flags & _effect_is_sound_only) {
    const shape_animation_data* animation = services().sequence_animation_info(effect_shape(*definition));
    if (animation)
      play_world_sound(polygon_index, origin, animation->first_frame_sound);
    return NONE;
  }
  const size_t slots = effect_slot_count();
  // The lowest free slot is taken, so the index of a removed effect may soon belong to another
  // one.
  for (size_t i = 0; i < slots; ++i) {
    effect_data& effect = effects[i];
    if (SLOT_IS_USED(&effect))
      continue;
    // The object is made before the record is touched: if there is no room for it, the slot simply
    // stays free.
    const int16 object_index = new_object_in_polygon(*origin, polygon_index, effect_shape(*definition), facing);
    if (object_index == NONE)
      return NONE;
    effect.type = type;
    effect.object_index = object_index;
    effect.data = 0;
    // A definition delay of 10 gives 0 to 9 ticks. The test for zero avoids a modulo by zero, and
    // also means that only types with a delay draw from the random generator.
    effect.delay = definition->delay ? int16(next_global_random() % definition->delay) : int16(0);
    effect.flags = SLOT_IS_USED_BIT;

    object_data* object = get_object_data(object_index);
    SET_OBJECT_OWNER(object, _object_is_effect);
    // The way back from object to record; restored_effects_fault requires it to match
    // object_index.
    object->permutation = int16(i);
    object->sound_pitch = definition->sound_pitch;
    // Hidden until update_effects has counted the delay down to 0.
    if (effect.delay)
      SET_OBJECT_INVISIBILITY(object, true);
    if (definition->flags & _effect_is_drawn_as_liquid)
      object->flags |= _object_is_drawn_as_liquid;
    return int16(i);
  }
  return NONE;
}

// The slot must be in use: get_effect_data halts on a free one, so an effect cannot be removed
// twice.
void remove_effect(int16 effect_index)
{
  effect_data* effect = get_effect_data(effect_index);
  remove_object(effect->object_index);
  MARK_SLOT_AS_FREE(effect);
}

void remove_ending_effects()
{
  const size_t slots = effect_slot_count();
  for (size_t i = 0; i < slots; ++i) {
    const effect_data& effect = effects[i];
    if (SLOT_IS_FREE(&effect))
      continue;
    const effect_definition* definition = effect_definition_at(effect.type);
    // Effects whose type has neither ending flag stay in their slots.
    if (definition && (definition->flags & (_effect_ends_with_animation | _effect_ends_with_transfer_cycle)))
      remove_effect(int16(i));
  }
}

// ---- The per-tick update ----

namespace {

// The object a teleport shimmer shows when it ends: it may have gone in the
// meantime (a slot reused by something else is shown all the same, as it
// would be shown anyway).
void show_teleported_object(int16 object_index)
{
  if (object_index >= 0 && size_t(object_index) < objects.size() && SLOT_IS_USED(&objects[size_t(object_index)]))
    SET_OBJECT_INVISIBILITY(&objects[size_t(object_index)], false);
}

} // namespace

void update_effects()
{
  const size_t slots = effect_slot_count();
  for (size_t i = 0;; ++i) {
    // Free slots are skipped in one call; the result reaches slots when no used one is left.
    i = next_used_slot(effects.data(), i, slots);
    if (i >= slots)
      break;
    effect_data& effect = effects[i];
    const effect_definition* definition = effect_definition_at(effect.type);
    if (!definition)
      continue;
    // With a delay of 3 the third tick shows the object and plays the delay sound, and the
    // animation first advances on the fourth.
    if (effect.delay > 0) {
      if (--effect.delay == 0) {
        SET_OBJECT_INVISIBILITY(get_object_data(effect.object_index), false);
        sound_at_object(effect.object_index, definition->delay_sound);
      }
      continue;
    }
    animate_object(effect.object_index);
    // Read after animate_object, so that an animation wrapping on this tick ends the effect on
    // this tick.
    const uint16 object_flags = get_object_data(effect.object_index)->flags;
    const bool ends = ((object_flags & _object_animation_wrapped) && (definition->flags & _effect_ends_with_animation)) ||
                      ((object_flags & _object_transfer_period_ended) &&
                       (definition->flags & _effect_ends_with_transfer_cycle));
    if (!ends)
      continue;
    // Taken out before remove_effect frees the record; the object is shown only once its shimmer
    // is gone.
    const int16 shown = effect.data;
    remove_effect(int16(i));
    if (definition->flags & _effect_shows_teleported_object)
      show_teleported_object(shown);
  }
}

// ---- Teleporting ----

namespace {

const int16 _xfer_fold_in = 13;
const int16 _xfer_fold_out = 14;
// Shared by both directions, so that arrival and departure fold for the same period.
const int16 TELEPORT_TRANSFER_PERIOD = 15;

} // namespace

// The object must already be hidden, as nothing here hides it. It stays so until update_effects
// ends the shimmer and shows the object that data names.
void teleport_object_in(int16 object_index)
{
  const size_t slots = effect_slot_count();
  // An arrival already under way for this object is left to finish, rather than being doubled by a
  // second shimmer.
  for (size_t i = 0; i < slots; ++i) {
    const effect_data& effect = effects[i];
    if (SLOT_IS_USED(&effect) && effect.type == _effect_teleport_object_in && effect.data == object_index)
      return;
  }
  object_data* object = get_object_data(object_index);
  const int16 effect_index = new_effect(&object->location, object->polygon, _effect_teleport_object_in, object->facing);
  // Without a shimmer to show it when it ends, the object arrives at once.
  if (effect_index == NONE) {
    SET_OBJECT_INVISIBILITY(get_object_data(object_index), false);
    return;
  }
  effect_data* effect = get_effect_data(effect_index);
  // Replaces the 0 from new_effect; without this the ending shimmer would show object 0 instead.
  effect->data = object_index;
  object_data* shimmer = get_object_data(effect->object_index);
  shimmer->transfer_mode = _xfer_fold_in;
  shimmer->transfer_period = TELEPORT_TRANSFER_PERIOD;
  shimmer->transfer_phase = 0;
  // Only the display bits come from the object; the other flags remain the shimmer's own.
  shimmer->flags = uint16((shimmer->flags & ~_object_display_bits) | (object->flags & _object_display_bits));
  shimmer->shape = object->shape;
}

void teleport_object_out(int16 object_index)
{
  object_data* object = get_object_data(object_index);
  // An object already hidden has nothing to fold away, which also stops a second call from
  // starting another shimmer.
  if (OBJECT_IS_INVISIBLE(object))
    return;
  const int16 effect_index =
      new_effect(&object->location, object->polygon, _effect_teleport_object_out, object->facing);
  // Without a shimmer the object stays visible and no sound is played.
  if (effect_index == NONE)
    return;
  // The array may not move in new_effect, but the record is read again to
  // be plain about it.
  object = get_object_data(object_index);
  object_data* shimmer = get_object_data(get_effect_data(effect_index)->object_index);
  shimmer->flags = uint16((shimmer->flags & ~_object_display_bits) | (object->flags & _object_display_bits));
  shimmer->shape = object->shape;
  // The shimmer takes over the object's place in its animation too, so the picture does not jump
  // when one replaces the other.
  shimmer->sequence = object->sequence;
  shimmer->transfer_mode = _xfer_fold_out;
  shimmer->transfer_period = TELEPORT_TRANSFER_PERIOD;
  shimmer->transfer_phase = 0;
  // Done only after the flags are copied and a shimmer exists to take the object's place.
  SET_OBJECT_INVISIBILITY(object, true);
  // Played at the shimmer's object, not at the one just hidden.
  sound_at_object(get_effect_data(effect_index)->object_index, services().teleport_out_sound());
}

void mark_effect_collections(int16 type, bool load)
{
  // The collection is passed on with its colour table bits, as the definition holds it.
  const effect_definition* definition = effect_definition_at(type);
  if (definition)
    services().request_collection(definition->collection, load);
}
