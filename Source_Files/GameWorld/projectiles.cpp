// Projectiles: the records and their stored forms, the definition table's
// stored form and checks, creation, the sweep through the map, the per-tick
// flight with its hits and detonations, and the collections and sounds of a
// type.
#include "projectiles.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "csalerts.h"
#include "csstrings.h"
#include "devices.h"
#include "dynamic_limits.h"
#include "effects.h"
#include "items.h"
#include "map_constructors.h"
#include "map_geometry.h"
#include "media.h"
#include "monsters.h"
#include "object_positions.h"
#include "objects.h"
#include "player.h"
#include "projectile_definitions.h"
#include "scenery.h"
#include "world_services.h"

// ---- Stored forms ----

constexpr stored_field projectile_data_fields[] = {
    STORED_INTEGER(projectile_data, type),
    STORED_INTEGER(projectile_data, object_index),
    STORED_INTEGER(projectile_data, target_index),
    STORED_INTEGER(projectile_data, elevation),
    STORED_INTEGER(projectile_data, owner_index),
    STORED_INTEGER(projectile_data, owner_type),
    STORED_INTEGER(projectile_data, flags),
    STORED_INTEGER(projectile_data, ticks_since_last_contrail),
    STORED_INTEGER(projectile_data, contrail_count),
    STORED_INTEGER(projectile_data, distance_travelled),
    STORED_INTEGER(projectile_data, gravity),
    STORED_INTEGER(projectile_data, damage_scale),
    STORED_INTEGER(projectile_data, permutation),
    STORED_RESERVED(4),
};
STORED_LAYOUT(projectile_data);

constexpr stored_field projectile_definition_fields[] = {
    STORED_INTEGER(projectile_definition, collection),
    STORED_INTEGER(projectile_definition, shape),
    STORED_INTEGER(projectile_definition, detonation_effect),
    STORED_INTEGER(projectile_definition, media_detonation_effect),
    STORED_INTEGER(projectile_definition, contrail_effect),
    STORED_INTEGER(projectile_definition, ticks_between_contrails),
    STORED_INTEGER(projectile_definition, maximum_contrails),
    STORED_INTEGER(projectile_definition, media_projectile_promotion),
    STORED_INTEGER(projectile_definition, radius),
    STORED_INTEGER(projectile_definition, area_of_effect),
    STORED_RECORD(projectile_definition, damage, damage_definition),
    STORED_INTEGER(projectile_definition, flags),
    STORED_INTEGER(projectile_definition, speed),
    STORED_INTEGER(projectile_definition, maximum_range),
    STORED_INTEGER(projectile_definition, sound_pitch),
    STORED_INTEGER(projectile_definition, flyby_sound),
    STORED_INTEGER(projectile_definition, rebound_sound),
};
// The unpacking, the packing and the staged check below all go through this one layout, so a
// change to the field table alters what each of them reads or writes.
STORED_LAYOUT(projectile_definition);

STORED_FORM_ROUTINES(projectile_data, vassert)

const uint8* unpack_projectile_definitions(const uint8* Stream, size_t Count)
{
  // A Count above the table's size stops here, before unpack_records can write past the fixed
  // array. projectile_definitions_are_valid makes the same test without asserting, so it can be
  // asked first about data from outside.
  vassert(Count <= NUMBER_OF_PROJECTILE_TYPES);
  const uint8* S = unpack_records(projectile_definition_layout, Stream, projectile_definitions, Count);
  STORED_LENGTH_CHECK(vassert, projectile_definition);
  return S;
}

// What is packed is the live table, not the built-in values. deal_damage and detonate_projectile
// write into it, so the same call can see different definitions before and after a detonation.
uint8* pack_projectile_definitions(uint8* Stream, size_t Count)
{
  vassert(Count <= NUMBER_OF_PROJECTILE_TYPES);
  uint8* S = pack_records(projectile_definition_layout, Stream, projectile_definitions, Count);
  STORED_LENGTH_CHECK(vassert, projectile_definition);
  return S;
}

// ---- Checks of what comes from outside ----

namespace {

// projectile_shape keeps the sequence in the low eight bits, so it must stay below 256. A sequence
// of 256 with collection 4 would combine to 0x0500, which reads as sequence 0 of collection 5.
const int SEQUENCES_PER_COLLECTION = 256;

// Both bounds are tested in 32 bits, so a 16-bit field is widened and not cut. With a count of 0
// NONE alone passes, which is how a restored projectile is checked when there are no monsters.
inline bool index_or_none(int32 value, int32 count) { return value == NONE || (value >= 0 && value < count); }

} // namespace

// Gives the text of the first fault found, or nullptr when there is none. The tests run in a fixed
// order, so a definition with several faults reports just the earliest of them.
const char* projectile_definition_fault(const projectile_definition& d)
{
  // The collection code is one byte: collection and colour table.
  if (d.collection != NONE && (d.collection < 0 || d.collection > 0xFF))
    return "its collection is out of range";
  // The sequence has no NONE: it must be 0 to 255 even when the collection is NONE and the
  // sequence goes unused.
  if (d.shape < 0 || d.shape >= SEQUENCES_PER_COLLECTION)
    return "its sequence is out of range";
  if (!index_or_none(d.detonation_effect, NUMBER_OF_EFFECT_TYPES) ||
      !index_or_none(d.contrail_effect, NUMBER_OF_EFFECT_TYPES))
    return "an effect type is out of range";
  // This field is a kind, not an effect type. detonate hands it to get_media_detonation_effect
  // together with the liquid of the polygon, so it has a count of its own.
  if (!index_or_none(d.media_detonation_effect, NUMBER_OF_MEDIA_DETONATION_TYPES))
    return "its liquid detonation kind is out of range";
  // new_projectile looks the promoted type up through projectile_definition_at, which asserts on
  // its index, so a bad value has to be refused before the definition comes into use.
  if (!index_or_none(d.media_projectile_promotion, NUMBER_OF_PROJECTILE_TYPES))
    return "its promotion is out of range";
  if (!index_or_none(d.damage.type, NUMBER_OF_DAMAGE_TYPES))
    return "its damage type is out of range";
  // The sound manager bounds sound indexes by the sounds file it has.
  if (d.flyby_sound < NONE || d.rebound_sound < NONE)
    return "a sound index is out of range";
  return nullptr;
}

// Tries a stream of definitions without touching the live table. On failure bad_type and reason
// describe the first bad definition; on success bad_type is NONE and reason is left as it was.
// Either pointer may be null.
bool projectile_definitions_are_valid(const uint8* Stream, size_t Count, int16* bad_type, const char** reason)
{
  // Set before the first test, so that a refusal for too many definitions leaves NONE, which tells
  // the caller that no single type is to blame.
  if (bad_type)
    *bad_type = NONE;
  // This must precede the unpacking, because the staged array has room for exactly
  // NUMBER_OF_PROJECTILE_TYPES records.
  if (Count > NUMBER_OF_PROJECTILE_TYPES) {
    if (reason)
      *reason = "more definitions than there are projectile types";
    return false;
  }
  // The records are unpacked into this local copy, so a stream that turns out bad halfway leaves
  // the definitions in use unchanged.
  projectile_definition staged[NUMBER_OF_PROJECTILE_TYPES];
  unpack_records(projectile_definition_layout, Stream, staged, Count);
  for (size_t type = 0; type < Count; ++type) {
    if (const char* fault = projectile_definition_fault(staged[type])) {
      if (bad_type)
        *bad_type = int16(type);
      if (reason)
        *reason = fault;
      return false;
    }
  }
  return true;
}

// Checks that restored projectiles and restored objects name each other, in two passes: from each
// used record to its object, then from each projectile object back to its record. Gives nullptr
// when both passes succeed, and writes bad_index only on a fault.
const char* restored_projectiles_fault(const projectile_data* records, size_t count,
                                       const object_data* stored_objects, size_t object_count,
                                       size_t monster_count, size_t* bad_index)
{
  for (size_t i = 0; i < count; ++i) {
    const projectile_data& p = records[i];
    if (SLOT_IS_FREE(&p))
      continue;
    const char* fault = nullptr;
    // The order of this chain matters. The object index is bounded before stored_objects is read
    // with it, and the later tests run only when the earlier ones have passed, so one record
    // reports one fault.
    if (p.type < 0 || p.type >= NUMBER_OF_PROJECTILE_TYPES)
      fault = "its type is out of range";
    else if (p.object_index < 0 || size_t(p.object_index) >= object_count ||
             SLOT_IS_FREE(&stored_objects[p.object_index]) ||
             GET_OBJECT_OWNER(&stored_objects[p.object_index]) != _object_is_projectile ||
             stored_objects[p.object_index].permutation != int16(i))
      fault = "its object is not a projectile object naming it";
    else if (!index_or_none(p.owner_index, int32(monster_count)) ||
             !index_or_none(p.target_index, int32(monster_count)))
      fault = "its owner or target is out of range";
    else if (!index_or_none(p.owner_type, NUMBER_OF_MONSTER_TYPES))
      fault = "its owner's type is out of range";
    else if (!index_or_none(p.permutation, NUMBER_OF_DEFINED_ITEMS))
      fault = "its carried item type is out of range";
    if (fault) {
      if (bad_index)
        *bad_index = i;
      return fault;
    }
  }
  // The first pass cannot see an object that claims a record belonging to another. If record 3 and
  // object 7 name each other and object 9 also names record 3, record 3 passes above, but object 9
  // fails here because the record's object_index is 7.
  for (size_t o = 0; o < object_count; ++o) {
    const object_data& object = stored_objects[o];
    if (SLOT_IS_FREE(&object) || GET_OBJECT_OWNER(&object) != _object_is_projectile)
      continue;
    const int16 owner = object.permutation;
    if (owner < 0 || size_t(owner) >= count || SLOT_IS_FREE(&records[owner]) ||
        records[owner].object_index != int16(o)) {
      // A negative owner cannot be given as a size_t index, so count stands in for it. A bad_index
      // of count or more therefore means that the object named no record in the array.
      if (bad_index)
        *bad_index = owner >= 0 ? size_t(owner) : count;
      return "a projectile object names no record that names it";
    }
  }
  return nullptr;
}

// ---- Accessors ----

namespace {

// The objects the sweep gathers around the polygons it crosses; its room is
// made at level entry.
std::vector<int16> nearby_objects;

// In a pass of the object positions the sweep finds the objects by where
// they stand, taking the lists around the polygons it crosses as it goes;
// the polygons are kept, so that they can be gathered as a walk of the lists
// gathers them should the sweep turn to walking the lists.
const size_t MAXIMUM_SWEPT_POLYGONS = 64;
std::vector<int16> swept_polygons;

// The number of slots in use as storage: the smaller of the limit and the array. With a limit of
// 512 and 256 records it is 256, so a raised limit does not lead the loops past the end before the
// array has grown.
size_t projectile_slot_count()
{
  return std::min(size_t(dynamic_limit_value(_dynamic_limit_projectiles)), projectiles.size());
}

size_t nearby_object_limit() { return size_t(dynamic_limit_value(_dynamic_limit_global_collision)); }

constexpr shape_ref projectile_shape(const projectile_definition& d)
{
  // The collection goes in the high byte and the sequence in the low one: collection 3 and
  // sequence 5 give 0x0305. projectile_definition_fault holds both to one byte, which keeps them
  // from overlapping.
  return d.collection == NONE ? NONE_SHAPE : shape_ref(uint16(d.shape) | uint16(d.collection << 8));
}

// The liquid surface the type meets in the polygon; INT16_MIN when none.
world_distance liquid_level(const polygon_data* polygon, const projectile_definition* definition)
{
  // INT16_MIN lies under every other 16-bit height, so in a dry polygon, or for a type that
  // ignores liquids, a test such as z <= media_height fails by itself and floor_or_media chooses
  // the floor.
  if (definition->flags & _projectile_ignores_liquids || polygon->media_index == NONE)
    return INT16_MIN;
  const media_data* media = media_data_at(size_t(uint16(polygon->media_index)));
  return media ? media->height : world_distance(INT16_MIN);
}

} // namespace

projectile_definition* projectile_definition_at(int16 type)
{
  // The cast turns a negative type into a large unsigned number (-1 becomes 65535), so one
  // comparison guards both ends of the table. NONE is not accepted here; callers that may hold it
  // test for it first.
  projectile_definition* definition =
      uint16(type) < NUMBER_OF_PROJECTILE_TYPES ? &projectile_definitions[type] : nullptr;
  vassert_msg(definition, format_into_buffer(shared_text_buffer, "projectile type #%d is out of range", int(type)));
  return definition;
}

// Gives the record of a live projectile. The index must be within the slot count and the slot in
// use, and the two assertions run in that order because the second reads the record found by the
// first.
projectile_data* get_projectile_data(int16 projectile_index)
{
  projectile_data* projectile = projectiles.element_or_null(size_t(uint16(projectile_index)), projectile_slot_count());
  vassert_msg(projectile, format_into_buffer(shared_text_buffer, "projectile index #%d is out of range",
                                             int(projectile_index)));
  vassert_msg(SLOT_IS_USED(projectile), format_into_buffer(shared_text_buffer, "projectile index #%d (%p) is unused",
                                                           int(projectile_index), static_cast<void*>(projectile)));
  return projectile;
}

bool projectile_is_guided(int16 type)
{
  return (projectile_definition_at(type)->flags & _projectile_is_guided) != 0;
}

// Room is made ahead of play so that the sweeps need not allocate as they fill the lists.
// nearby_objects is sized by the same limit that translate_projectile hands to the gathering, so
// the limit has to be settled before this call.
void reserve_projectile_lists()
{
  nearby_objects.reserve(nearby_object_limit());
  swept_polygons.reserve(MAXIMUM_SWEPT_POLYGONS);
}

// ---- Creation and removal ----

int16 new_projectile(const world_coord3d& origin, int16 polygon_index, const world_coord3d& vector, angle error,
                     int16 type, int16 owner_index, int16 owner_type, int16 target_index, _fixed damage_scale)
{
  const projectile_definition* definition = projectile_definition_at(type);
  const polygon_data* polygon = polygon_data_at(polygon_index);
  // The type is exchanged before anything else is derived from it, so error flags, shape, sound
  // pitch and the recorded type all come from the promoted definition. The origin must lie
  // strictly under the surface: at height 100 an origin of 99 is promoted and one of 100 is not.
  // The exchange happens once; a promotion of the promoted type is not followed.
  if (definition->media_projectile_promotion != NONE && polygon->media_index != NONE) {
    const media_data* media = media_data_at(size_t(uint16(polygon->media_index)));
    if (media && media->height > origin.z) {
      type = definition->media_projectile_promotion;
      definition = projectile_definition_at(type);
    }
  }

  // Takes the lowest free slot. A full table returns here, before the random draws below, so a
  // refused projectile uses up no random numbers.
  const size_t slots = projectile_slot_count();
  size_t slot = 0;
  while (slot < slots && SLOT_IS_USED(&projectiles[slot]))
    ++slot;
  if (slot == slots)
    return NONE;

  const int32 x = vector.x, y = vector.y;
  angle yaw = angle_of_vector(x, y);
  // The pitch is measured against the horizontal length of the vector. Two squares of 16-bit
  // components can add up to 2^31, one more than int32 holds, so the sum is made in uint32.
  angle pitch = angle_of_vector(integer_sqrt(uint32(x * x) + uint32(y * y)), vector.z);
  // An error of 0 skips the draws and also keeps the remainders below from dividing by zero. Yaw
  // is drawn before pitch and each draw depends on the type's flags; changing the order or number
  // of draws changes what later callers of the generator receive.
  if (error != 0) {
    const int32 e = error;
    // The remainder is shifted to lie around the aimed direction, from -e to e - 1. With e of 10,
    // a draw of 23 leaves 3 and turns the yaw by -7.
    if (!(definition->flags & _projectile_has_no_horizontal_error))
      yaw = angle(NORMALIZE_ANGLE(yaw + int32(next_global_random()) % (2 * e) - e));
    if (!(definition->flags & _projectile_has_no_vertical_error)) {
      // Here the remainder is added without the shift, so the pitch rises by 0 to e - 1 and is not
      // lowered.
      if (definition->flags & _projectile_error_only_raises)
        pitch = angle(NORMALIZE_ANGLE(pitch + int32(next_global_random()) % e));
      else
        pitch = angle(NORMALIZE_ANGLE(pitch - e + int32(next_global_random()) % (2 * e)));
    }
  }

  // The object is made before the slot is written. If there is no room for it, the slot is still
  // free and nothing has to be undone.
  const int16 object_index = new_object_in_polygon(origin, polygon_index, projectile_shape(*definition), yaw);
  if (object_index == NONE)
    return NONE;
  projectile_data& projectile = projectiles[slot];
  // The whole record is reset first, because a freed slot keeps its old contents. Without this a
  // new projectile could start with the gravity, contrail count or distance of the last one.
  projectile = projectile_data();
  projectile.flags = SLOT_IS_USED_BIT;
  projectile.owner_index = owner_index;
  projectile.owner_type = owner_type;
  projectile.target_index = target_index;
  projectile.elevation = pitch;
  // The scale stays with the projectile while it flies and reaches the shared definition only in
  // deal_damage, so projectiles of one type can carry different scales.
  projectile.damage_scale = damage_scale;
  projectile.type = type;
  projectile.object_index = object_index;

  object_data* object = get_object_data(object_index);
  object->sound_pitch = definition->sound_pitch;
  // The owner kind and the slot number in permutation form the link from the object back to the
  // record. restored_projectiles_fault requires this link to agree with object_index.
  SET_OBJECT_OWNER(object, _object_is_projectile);
  object->permutation = int16(slot);
  return int16(slot);
}

int16 new_ball_projectile(const world_coord3d& origin, int16 polygon_index, int16 owner_index, int16 owner_type,
                          int16 item_type)
{
  // A zero vector with no error, so neither a direction nor a random draw is put into the ball's
  // creation.
  const world_coord3d still = {0, 0, 0};
  const int16 projectile_index = new_projectile(origin, polygon_index, still, 0, _projectile_ball, owner_index,
                                                owner_type, NONE, FIXED_ONE);
  if (projectile_index != NONE) {
    projectile_data* projectile = get_projectile_data(projectile_index);
    // Two permutations are in play: the record's holds the item type that deal_damage will hand
    // over, while the object's already holds the projectile slot and must not be overwritten with
    // the item.
    projectile->permutation = item_type;
    get_object_data(projectile->object_index)->shape = item_shape(item_type);
  }
  return projectile_index;
}

// Removes object and record together. The record is read for its object index before the slot is
// given up; a projectile must not be used through its index after this call.
void remove_projectile(int16 projectile_index)
{
  projectile_data* projectile = get_projectile_data(projectile_index);
  remove_object(projectile->object_index);
  MARK_SLOT_AS_FREE(projectile);
}

void remove_all_projectiles()
{
  const size_t slots = projectile_slot_count();
  for (size_t i = 0; i < slots; ++i)
    if (SLOT_IS_USED(&projectiles[i]))
      remove_projectile(int16(i));
}

// Called for a monster that is going away, so that a later monster in the same slot is not taken
// for the owner or target. The projectile flies on: with no target it keeps its heading, and
// owner_type still tells what fired it. Free slots are covered as well.
void projectiles_forget_monster(int16 monster_index)
{
  for (projectile_data& projectile : projectiles) {
    if (projectile.owner_index == monster_index)
      projectile.owner_index = NONE;
    if (projectile.target_index == monster_index)
      projectile.target_index = NONE;
  }
}

// ---- The sweep ----

namespace {

// What ended the walk through the polygons. translate_projectile uses it twice, first to bring the
// end point back to the surface and then to choose the hit flags; a struck object resets it in
// between.
enum contact_kind { _no_contact, _floor_contact, _media_contact, _ceiling_contact, _wall_contact };

// Below the floor or the liquid surface; which of the two was met.
contact_kind floor_or_media(bool below, world_distance media_height, world_distance floor_height)
{
  // With a floor at 100, a surface at 150 is met first by something falling from above, while one
  // at 40 lies under the floor and the floor is met. For a projectile already below the surface
  // only the floor is left.
  return (below || media_height < floor_height) ? _floor_contact : _media_contact;
}

// Above the ceiling, or (for a projectile below a surface) above the
// surface.
contact_kind ceiling_or_media(bool below, world_distance media_height, world_distance ceiling_height)
{
  // The mirror of floor_or_media. From below, a surface at 200 under a ceiling at 500 is met
  // first; with the ceiling at 150 the whole room is flooded and the ceiling is met.
  return (!below || ceiling_height < media_height) ? _ceiling_contact : _media_contact;
}

// Whether the line's transparent side lets the projectile through; a real
// sweep draws for it, a preflight assumes the best.
bool passes_transparent_side(uint32 flags, bool preflight)
{
  const uint32 either = _projectile_usually_passes_transparent_sides | _projectile_sometimes_passes_transparent_sides;
  // A preflight answers from the flags alone, so asking whether a shot is possible does not
  // advance the random generator.
  if (preflight)
    return (flags & either) != 0;
  if ((flags & _projectile_usually_passes_transparent_sides) && (next_global_random() & 3) != 0)
    return true;
  return (flags & _projectile_sometimes_passes_transparent_sides) && (next_global_random() & 3) != 0;
}

// The local player's body: the one whose fly-by is heard.
bool is_local_player_body(const object_data& object)
{
  if (GET_OBJECT_OWNER(&object) != _object_is_monster || !players || local_player_index == NONE)
    return false;
  const player_data* player = player_data_at(size_t(uint16(local_player_index)));
  return player && player->monster_index == object.permutation;
}

// From finding the objects by where they stand to walking the lists: the
// polygons crossed so far gathered as the walk would have gathered them.
void gather_swept_polygons(size_t object_limit)
{
  // Runs in the order in which the sweep crossed the polygons. The order of gathering decides
  // which objects fit under the limit and which of two equally near ones is struck.
  for (int16 polygon_index : swept_polygons)
    gather_nearby_monsters(&nearby_objects, object_limit, polygon_index, true);
}

// What the sweep met of one object it gathered, as translate_projectile
// weighs it: whether it is struck (the nearest struck wins; of two as near,
// the one gathered first), and whether it is the local player's body
// passed closely.
struct sweep_result {
  int16 struck = NONE;
  int32 struck_distance = 0;
  int32 struck_place = 0;
  world_distance struck_radius = 0;
  bool flyby = false;
};

struct sweep {
  const projectile_definition* definition;
  world_coord3d O, N;
  world_point2d o2, n2;
  int32 d;
  int16 owner_index;

  // False for an object the sweep passes over.
  bool weigh(int16 object_index, int32 place, sweep_result& result) const
  {
    const object_data* object = get_object_data(object_index);
    if (object->permutation == owner_index)
      return false;
    world_distance radius = 0, height = 0;
    // Only monsters and scenery have dimensions here; any other owner asserts, so the gathering
    // must not deliver other kinds of object.
    switch (GET_OBJECT_OWNER(object)) {
    case _object_is_monster:
      get_monster_dimensions(object->permutation, &radius, &height);
      break;
    case _object_is_scenery:
      get_scenery_dimensions(object->permutation, radius, height);
      break;
    default:
      vassert(false);
    }
    const world_point2d at = {object->location.x, object->location.y};
    // The test is made on squares to spare a root, in 64 bits so that they do not overflow. An
    // object of radius 200 and a projectile of radius 50 give a reach of 250 squared, 62500.
    const uint64 reach = uint64(int64(radius) + definition->radius) * uint64(int64(radius) + definition->radius);
    const uint64 distance_squared = point_to_segment_distance_squared(at, o2, n2);
    if (distance_squared < reach) {
      const int32 distance = point_distance_2d(o2, at);
      // The height of the path where it comes level with the object, by proportion: from z 100 to
      // 300 over a length of 1000, an object at distance 500 is met at z 200. A path of no
      // horizontal length has no proportion, so it uses the starting height.
      const int32 z = d == 0 ? int32(O.z) : int32(O.z) + (int32(N.z) - int32(O.z)) * distance / d;
      const int32 bottom = object->location.z;
      // A positive height extends up from the object's location, a negative one hangs down from
      // it. An object of height 0 meets neither case and cannot be struck.
      const bool hit = (height > 0 && bottom <= z && z <= bottom + height) ||
                       (height < 0 && bottom + height <= z && z <= bottom);
      if (!hit)
        return false;
      // The nearest to the start wins, and for equal distances the lower place. Comparing places
      // makes the result independent of the order of the calls, which by_position needs because it
      // does not meet the objects in list order.
      if (result.struck == NONE || distance < result.struck_distance ||
          (distance == result.struck_distance && place < result.struck_place)) {
        result.struck = object_index;
        result.struck_distance = distance;
        result.struck_place = place;
        result.struck_radius = radius;
      }
      return true;
    }
    // Twelve times the squared reach is about three and a half times the distance: a reach of 250
    // gives a fly-by out to roughly 866. A body within reach but passed above or below has already
    // returned and counts as neither.
    if (is_local_player_body(*object) && distance_squared < 12 * reach) {
      result.flyby = true;
      return true;
    }
    return false;
  }

  // The gathered objects, in their order.
  sweep_result over(const std::vector<int16>& gathered) const
  {
    sweep_result result;
    int32 place = 0;
    for (int16 object_index : gathered)
      weigh(object_index, place++, result);
    return result;
  }

  // The objects of the lists the query took that a gathering of at most
  // limit would take, found by where they stand: those near enough to the
  // path to be struck, and the local player's body.
  sweep_result by_position(int32 limit) const
  {
    // The widest distance at which an object could still be struck. The box around the path is
    // enlarged by it, so that an object whose centre lies outside the path's own extent is still
    // found.
    const int32 bound = largest_object_radius() + std::abs(int32(definition->radius));
    const int16 body = local_body();
    int32 cut = INT32_MAX;
    for (;;) {
      sweep_result result;
      int32 last_place = -1;
      // last_place remembers the highest place among objects that had an effect on the result.
      // Objects that changed nothing need not be counted against the gathering's limit.
      auto weigh_taken = [&](int16 object_index, int32 place) {
        if (place < cut && gathering_takes_object(get_object_data(object_index), true) &&
            weigh(object_index, place, result))
          last_place = std::max(last_place, place);
      };
      for_each_object_within(std::min(o2.x, n2.x) - bound, std::min(o2.y, n2.y) - bound,
                             std::max(o2.x, n2.x) + bound, std::max(o2.y, n2.y) + bound, weigh_taken);
      // The body is weighed again when it lay in the box: to no effect.
      if (body != NONE && query_place_of(body) >= 0)
        weigh_taken(body, query_place_of(body));
      // If everything that mattered lies before the limit, the limit cannot have changed the
      // outcome. For a limit of 64 a last place of 40 settles it, while 70 calls for the exact
      // cut. The second round runs with a cut set and always returns here, so there are at most
      // two rounds.
      if (last_place < limit || cut != INT32_MAX)
        return result;
      // Some lie past the limit: weighed again without those the gathering
      // would not take.
      cut = gathering_cut(limit, last_place, true);
      if (cut == INT32_MAX)
        return result;
    }
  }

  // The local player's body (is_local_player_body), NONE when there is none.
  static int16 local_body()
  {
    // Each step of this chain can be absent: the players, the local player, its monster or the
    // monster's object. The result is NONE as soon as one is, so by_position can go on without a
    // body.
    if (!players || local_player_index < 0 || local_player_index >= dynamic_world->player_count)
      return NONE;
    const player_data* player = player_data_at(size_t(uint16(local_player_index)));
    if (!player || player->monster_index == NONE)
      return NONE;
    const monster_data* monster = monster_slot_at(player->monster_index);
    if (!monster || SLOT_IS_FREE(monster))
      return NONE;
    const int16 object_index = monster->object_index;
    return uint16(object_index) < objects.size() && SLOT_IS_USED(&objects[size_t(object_index)]) ? object_index
                                                                                               : int16(NONE);
  }
};

} // namespace

// Follows the path from polygon to polygon, shortens new_location to the first contact and returns
// flags that tell what was hit. The obstruction is a polygon index for floor, liquid and ceiling,
// an object index for a monster or scenery, and NONE for a wall. A null new_polygon_index makes
// the call a preflight, which works no panels and draws no random numbers.
uint16 translate_projectile(int16 type, const world_coord3d& old_location, int16 old_polygon_index,
                            world_coord3d& new_location, int16* new_polygon_index, int16 owner_index,
                            int16* obstruction_index)
{
  const projectile_definition* definition = projectile_definition_at(type);
  const bool preflight = new_polygon_index == nullptr;
  // The start is copied because the caller may pass one variable for both ends, while N is a
  // reference: each change to it below reaches the caller.
  const world_coord3d O = old_location;
  world_coord3d& N = new_location;
  int16 obstruction = NONE;
  uint16 flags = 0;
  contact_kind contact = _no_contact;
  world_distance media_height = INT16_MIN;
  world_coord3d crossing = N;

  nearby_objects.clear();
  if (new_polygon_index)
    *new_polygon_index = old_polygon_index;

  const world_point2d from = {O.x, O.y}, to = {N.x, N.y};
  polygon_walk walk(old_polygon_index, from, to);
  const size_t object_limit = nearby_object_limit();
  // During move_projectiles the objects are found by position; outside such a pass their lists are
  // walked. Both ways must give the same result, and a single sweep may change from the first to
  // the second, but not back.
  bool by_position = object_positions.in_pass;
  swept_polygons.clear();
  if (by_position)
    begin_object_position_query();
  // A control panel struck may change the world: what is gathered before it
  // is gathered as the walk gathers it.
  auto walk_the_lists = [&]() {
    if (by_position) {
      by_position = false;
      gather_swept_polygons(object_limit);
    }
  };
  for (;;) {
    const int16 polygon_index = walk.polygon_index();
    const polygon_data* polygon = polygon_data_at(polygon_index);
    media_height = liquid_level(polygon, definition);
    // Judged from the starting height, for types that can cross a surface. Such a projectile flies
    // freely beneath the liquid and meets the surface as a lid; for the others the surface acts as
    // a floor.
    const bool below = (definition->flags & _projectile_crosses_liquid_surfaces) && O.z <= media_height;
    // Once the room for polygons is used up, or the positions around one cannot be taken, the
    // sweep goes over to the lists. When take_object_positions_around fails, the current polygon
    // has already been pushed and is gathered with the rest.
    if (by_position && swept_polygons.size() < MAXIMUM_SWEPT_POLYGONS) {
      swept_polygons.push_back(polygon_index);
      if (!take_object_positions_around(polygon_index))
        walk_the_lists();
    } else {
      walk_the_lists();
      gather_nearby_monsters(&nearby_objects, object_limit, polygon_index, true);
    }

    const int16 line_index = walk.exit_line();
    // No exit line means that the path ends inside this polygon, so the end point itself is
    // compared with floor, ceiling and liquid.
    if (line_index == NONE) {
      if (walk.bounded()) {
        // A walk round a loop of bad links ends as at a wall, where it began.
        contact = _wall_contact;
        crossing = O;
        if (new_polygon_index)
          *new_polygon_index = old_polygon_index;
        break;
      }
      const world_distance z = N.z;
      if ((!below && z <= media_height) || z <= polygon->floor_height) {
        contact = floor_or_media(below, media_height, polygon->floor_height);
        obstruction = polygon_index;
        if (polygon->floor_transfer_mode == _xfer_landscape)
          flags |= _projectile_hit_landscape;
      } else if ((!below || z < media_height) && z < polygon->ceiling_height) {
        // Still in flight.
      } else {
        contact = ceiling_or_media(below, media_height, polygon->ceiling_height);
        obstruction = polygon_index;
        if (polygon->ceiling_transfer_mode == _xfer_landscape)
          flags |= _projectile_hit_landscape;
      }
      break;
    }

    const line_data* line = line_data_at(line_index);
    const world_point2d& e0 = endpoint_data_at(line->endpoint_indexes[0])->vertex;
    const world_point2d& e1 = endpoint_data_at(line->endpoint_indexes[1])->vertex;
    // The height at which the path meets the line decides everything that follows for this line:
    // whether floor, liquid or ceiling of this polygon came first, and whether the opening beyond
    // is high enough.
    intersect_segment_with_line(e0, e1, O, N, crossing);
    const int16 across = polygon_across_line(polygon_index, line_index);
    const bool see_through = (line->flags & LINE_HAS_TRANSPARENT_SIDE_BIT) != 0;
    // A solid line may still be passed when it has a transparent side, but nothing is passed at
    // the map's edge, where there is no polygon across.
    if ((!(line->flags & SOLID_LINE_BIT) || see_through) && across != NONE) {
      const polygon_data* beyond = polygon_data_at(across);
      const world_distance z = crossing.z;
      if ((!below && z <= media_height) || z <= polygon->floor_height) {
        contact = floor_or_media(below, media_height, polygon->floor_height);
        obstruction = polygon_index;
        if (beyond->floor_transfer_mode == _xfer_landscape)
          flags |= _projectile_hit_landscape;
        break;
      }
      if ((!below || z < media_height) && z < polygon->ceiling_height) {
        bool passes = true;
        // Inside this polygon's height but outside the next one's: the path strikes the step or
        // the lintel between them. With a floor of 200 beyond, a crossing at 150 ends at the wall.
        if (z <= beyond->floor_height || z >= beyond->ceiling_height) {
          if (!preflight && (definition->flags & _projectile_works_control_panels)) {
            // The lists are gathered before the panel is worked, while the world is still as it
            // was when the path was crossed.
            walk_the_lists();
            hit_control_panel_with_projectile(polygon_index, line_index);
          }
          passes = false;
        } else if (see_through) {
          passes = passes_transparent_side(definition->flags, preflight);
        }
        // The walk moves on only when the line lets the projectile through, because cross is not
        // called otherwise. A refusal by the walk itself also counts as a wall.
        if (!passes || !walk.cross(line_index)) {
          contact = _wall_contact;
          break;
        }
        // Written after each successful crossing, so when the loop ends the caller holds the last
        // polygon entered, not the one behind the obstacle.
        if (new_polygon_index)
          *new_polygon_index = across;
        continue;
      }
      contact = ceiling_or_media(below, media_height, polygon->ceiling_height);
      obstruction = polygon_index;
      if (beyond->ceiling_transfer_mode == _xfer_landscape)
        flags |= _projectile_hit_landscape;
      break;
    }
    // A solid wall, or the map's edge.
    if (!preflight && (definition->flags & _projectile_works_control_panels)) {
      // A solid wall can carry a panel too, and the same order holds as at a step: gather first,
      // then work the panel.
      walk_the_lists();
      hit_control_panel_with_projectile(polygon_index, line_index);
    }
    if (side_texture_is_landscape(polygon_index, line_index, crossing.z))
      flags |= _projectile_hit_landscape;
    contact = _wall_contact;
    break;
  }

  // Back to the point of contact.
  const polygon_data* last = polygon_data_at(walk.polygon_index());
  switch (contact) {
  case _floor_contact:
    intersect_segment_with_height(last->floor_height, O, N, N);
    break;
  case _ceiling_contact:
    intersect_segment_with_height(last->ceiling_height, O, N, N);
    break;
  case _media_contact:
    intersect_segment_with_height(media_height, O, N, N);
    break;
  case _wall_contact:
    N = crossing;
    break;
  case _no_contact:
    break;
  }

  // Objects along the way: the nearest one struck wins.
  sweep path;
  path.definition = definition;
  path.O = O;
  path.N = N;
  path.o2 = {O.x, O.y};
  path.n2 = {N.x, N.y};
  path.d = point_distance_2d(path.o2, path.n2);
  path.owner_index = owner_index;
  sweep_result met;
  if (by_position) {
    met = path.by_position(int32(object_limit));
#ifndef NDEBUG
    // Debug builds repeat the search by the lists and require the same struck object and fly-by.
    // nearby_objects is still empty here, because filling it earlier would have cleared
    // by_position.
    gather_swept_polygons(object_limit);
    const sweep_result walked = path.over(nearby_objects);
    vassert(met.struck == walked.struck && met.flyby == walked.flyby);
#endif
  } else {
    met = path.over(nearby_objects);
  }
  if (met.flyby)
    flags |= _flyby_of_current_player;
  const int16 struck = met.struck;
  const int32 struck_distance = met.struck_distance;
  const world_distance struck_radius = met.struck_radius;
  const int32 d = path.d;

  if (struck != NONE) {
    const object_data* object = get_object_data(struck);
    obstruction = struck;
    // The object lies before whatever ended the walk, so that contact is dropped; otherwise the
    // flags would report the floor or liquid as well as the object.
    contact = _no_contact;
    if (d == 0) {
      N = O;
    } else {
      // The end point is set back from the object's centre by its radius. At distance 500 with
      // radius 100 on a path of 1000, the part is 400, and a path running 800 in x ends 320 from
      // its start.
      const int32 part = struck_distance - struck_radius;
      N.x = world_distance(O.x + (int32(N.x) - O.x) * part / d);
      N.y = world_distance(O.y + (int32(N.y) - O.y) * part / d);
      N.z = world_distance(O.z + (int32(N.z) - O.z) * part / d);
    }
    // The walk may have gone on through polygons behind the struck object. The polygon of the
    // shortened end is found again from the object's own polygon, and if that search fails the
    // walk's last polygon is kept.
    if (new_polygon_index) {
      const world_point2d object_at = {object->location.x, object->location.y}, end = {N.x, N.y};
      const int16 found = find_destination_polygon(object_at, end, object->polygon);
      if (found != NONE)
        *new_polygon_index = found;
    }
    flags |= GET_OBJECT_OWNER(object) == _object_is_monster ? (_projectile_hit | _projectile_hit_monster)
                                                              : (_projectile_hit | _projectile_hit_scenery);
  }

  switch (contact) {
  case _floor_contact:
    flags |= _projectile_hit | _projectile_hit_floor;
    break;
  case _media_contact:
    flags |= _projectile_hit | _projectile_hit_media;
    break;
  // Ceilings and walls set the plain hit flag alone; the caller has no need to tell them apart,
  // whereas a floor can cause a rebound and a liquid a crossing.
  case _ceiling_contact:
  case _wall_contact:
    flags |= _projectile_hit;
    break;
  case _no_contact:
    break;
  }
  if (obstruction_index)
    *obstruction_index = obstruction;
  return flags;
}

// Asks whether a shot could be fired. False means that the start is unsuitable or the aim too
// steep; true does not mean that the target is reached. The caller learns that from the
// obstruction, which is the index of a struck monster, or NONE when something else or nothing was
// in the way.
bool preflight_projectile(const world_coord3d& origin, int16 origin_polygon_index,
                          const world_coord3d& destination, angle, int16 type, int16 owner_index, int16,
                          int16* obstruction_index)
{
  const projectile_definition* definition = projectile_definition_at(type);
  if (obstruction_index)
    *obstruction_index = NONE;
  if (origin_polygon_index == NONE)
    return false;
  const polygon_data* polygon = polygon_data_at(origin_polygon_index);
  const world_point2d o = {origin.x, origin.y}, t = {destination.x, destination.y};
  const angle pitch = angle_of_vector(point_distance_2d(o, t), int32(destination.z) - origin.z);
  // Accepts aims of less than an eighth of a circle up or down. Downward angles lie just under
  // FULL_CIRCLE, which is why there are two comparisons.
  const bool level_enough = pitch < QUARTER_CIRCLE / 2 || pitch > FULL_CIRCLE - QUARTER_CIRCLE / 2;
  const world_distance media_height = liquid_level(polygon, definition);
  if (!level_enough || origin.z <= polygon->floor_height || origin.z >= polygon->ceiling_height ||
      origin.z <= media_height)
    return false;

  // The sweep shortens the end it is given, so it works on a copy and leaves the caller's
  // destination alone.
  world_coord3d end = destination;
  int16 obstruction = NONE;
  const uint16 flags = translate_projectile(type, origin, origin_polygon_index, end, nullptr, owner_index, &obstruction);
  // The sweep names the struck object, while the caller is given the monster, found through the
  // object's permutation. Scenery and polygons are not passed on.
  if ((flags & _projectile_hit_monster) && obstruction_index)
    *obstruction_index = get_object_data(obstruction)->permutation;
  return true;
}

// ---- The per-tick flight ----

namespace {

const int16 _xfer_invisibility = 2;
const int16 _xfer_subtle_invisibility = 3;
const int16 HARDEST_DIFFICULTY = 4;
const world_distance WANDER = 34;

// For a type that follows the difficulty, a speed of 1024 becomes 896, 960, 1024, 1152 or 1280 at
// levels 0 to 4. The fractions are cut off, so a speed below 4 stays the same at every level.
world_distance speed_for_difficulty(const projectile_definition* definition)
{
  const world_distance speed = definition->speed;
  if (!(definition->flags & _projectile_speed_follows_difficulty))
    return speed;
  switch (dynamic_world->game_information.difficulty_level) {
  case 0:
    return world_distance(speed - speed / 8);
  case 1:
    return world_distance(speed - speed / 16);
  case 3:
    return world_distance(speed + speed / 8);
  case 4:
    return world_distance(speed + speed / 4);
  default:
    return speed;
  }
}

// Every other tick a guided projectile turns and climbs towards its target,
// unless the target is invisible below the hardest difficulty.
void steer_towards_target(projectile_data& projectile, object_data* object)
{
  const monster_data* target = monster_slot_at(projectile.target_index);
  if (!target || SLOT_IS_FREE(target))
    return;
  const object_data* target_object = get_object_data(target->object_index);
  const int16 difficulty = dynamic_world->game_information.difficulty_level;
  if ((target_object->transfer_mode == _xfer_invisibility || target_object->transfer_mode == _xfer_subtle_invisibility) &&
      difficulty < HARDEST_DIFFICULTY)
    return;

  const int32 dx = int32(target_object->location.x) - object->location.x;
  const int32 dy = int32(target_object->location.y) - object->location.y;
  // The turn is a fixed step, from 10 at level 0 down to 6 at level 4, and is not measured against
  // the remaining angle. A projectile that is nearly on course therefore swings from side to side
  // around it.
  int32 turn = 10 - difficulty;
  // The sign of this cross product tells on which side of the heading the target lies. Facing 0
  // with dy of -100 it is positive, so the step becomes negative and the projectile turns towards
  // the target.
  if (int32(sine_table[NORMALIZE_ANGLE(object->facing)]) * dx - int32(cosine_table[NORMALIZE_ANGLE(object->facing)]) * dy > 0)
    turn = -turn;
  object->facing = angle(NORMALIZE_ANGLE(object->facing + turn));

  const int32 ax = std::abs(dx), ay = std::abs(dy);
  // An approximate length: the longer leg plus half the shorter, so 300 and 400 give 550 where the
  // true length is 500. It serves only to find the sign below, and saves a root.
  const int32 d = std::max(ax, ay) + std::min(ax, ay) / 2;
  // The aim is at half the target's height, not at its feet, where its location lies.
  const int32 dz = int32(target_object->location.z) + monster_definition_at(target->type)->height / 2 -
                   object->location.z;
  int32 climb = 8 - difficulty;
  const angle elevation = angle(NORMALIZE_ANGLE(projectile.elevation));
  // Positive when the projectile already points higher than the target, in which case the step of
  // 8 to 4 lowers it.
  if (int32(sine_table[elevation]) * d - int32(cosine_table[elevation]) * dz > 0)
    climb = -climb;
  projectile.elevation = angle(NORMALIZE_ANGLE(projectile.elevation + climb));
}

// What a detonation does to what was hit; true when a ball was taken up
// (as an item on the floor or into a player's inventory).
bool deal_damage(int16 projectile_index, projectile_data& projectile, projectile_definition* definition,
                 const object_data* object, int16 monster_index, const world_coord3d& at)
{
  // A persistent projectile stays in the world after its hit and can be swept against the same
  // obstacle again. This flag limits it to one dealing of damage.
  if (projectile.flags & _projectile_has_made_contact)
    return false;
  // The damage functions take the definition's damage, so this projectile's scale has to be put
  // there before each use; otherwise the scale of the last detonation of this type would apply.
  definition->damage.scale = projectile.damage_scale;
  if (definition->flags & _projectile_becomes_item) {
    const int16 item_type = projectile.permutation;
    // A ball restored or made with no item carries nothing: it is simply used
    // up.
    if (item_type < 0 || item_type >= NUMBER_OF_DEFINED_ITEMS)
      return true;
    if (monster_index == NONE) {
      dynamic_world->current_item_count[item_type] -= 1;
      object_location location = object_location();
      location.location = object->location;
      // The item's height is given above the floor: an object at 1100 over a floor of 1024 gives
      // 76. The object has not been moved yet this tick, so the item appears where the ball was
      // before the sweep, not at the point of contact.
      location.location.z = world_distance(object->location.z - polygon_data_at(object->polygon)->floor_height);
      location.polygon_index = object->polygon;
      location.yaw = object->facing;
      new_item(location, item_type);
      return true;
    }
    // A player may refuse the ball. The result is then false, and detonate carries on as for any
    // other hit that used nothing up.
    if (MONSTER_IS_PLAYER(get_monster_data(monster_index)))
      return give_item_to_player(player_of_monster(monster_index), item_type);
    return false;
  }
  // Without an area, damage goes to the monster struck and a hit on a wall hurts no one. With an
  // area, the struck monster gets no separate damage; it is reached through the radius like the
  // others.
  if (definition->area_of_effect == 0) {
    if (monster_index != NONE)
      monster_take_damage(monster_index, projectile.owner_index, projectile.owner_type, &at, &definition->damage,
                          projectile_index);
  } else {
    damage_monsters_in_radius(projectile.owner_index, projectile.owner_type, at, object->polygon,
                              definition->area_of_effect, definition->damage, projectile_index);
  }
  return false;
}

// What move_projectile does after a hit: moving goes on to place the object at the contact point,
// waiting leaves it where it was for this tick, and ending removes it.
enum flight_outcome { _flight_moves, _flight_waits, _flight_ends };

// A hit that is no rebound: damage, then the detonation's effect, unless the
// projectile survives it.
flight_outcome detonate(int16 projectile_index, projectile_data& projectile, projectile_definition* definition,
                        uint16 sweep, int16 obstruction, world_coord3d& at, int16 polygon_index)
{
  const object_data* object = get_object_data(projectile.object_index);
  // The obstruction is read as an object here only because the flag says so; for a floor or a
  // liquid the same variable holds a polygon index.
  const int16 monster_index =
      (sweep & _projectile_hit_monster) ? get_object_data(obstruction)->permutation : int16(NONE);
  if (sweep & _projectile_hit_scenery)
    damage_scenery(obstruction);

  const bool consumed = deal_damage(projectile_index, projectile, definition, object, monster_index, at);
  // A persistent projectile returns before the effect and the script hook, so neither happens for
  // its hit. If the ball was taken up, it goes on and ends like the rest.
  if ((definition->flags & _projectile_is_persistent) && !consumed) {
    projectile.flags |= _projectile_has_made_contact;
    return _flight_waits;
  }

  // The choice is made in steps, each replacing the last: the type's own effect, the struck
  // monster's impact, then its melee impact if it has one. A monster without a melee impact keeps
  // what was chosen before.
  int16 effect = definition->detonation_effect;
  if (monster_index != NONE) {
    if (definition->flags & _projectile_shows_monster_impact)
      effect = get_monster_impact_effect(monster_index);
    if (definition->flags & _projectile_shows_melee_impact) {
      const int16 melee = get_monster_melee_impact_effect(monster_index);
      if (melee != NONE)
        effect = melee;
    }
  }
  bool crossed_surface = false;
  if (sweep & _projectile_hit_media) {
    const int16 kind = definition->media_detonation_effect;
    if (kind >= 0 && kind < NUMBER_OF_MEDIA_DETONATION_TYPES)
      get_media_detonation_effect(polygon_data_at(obstruction)->media_index, kind, effect);
    if (definition->flags & _projectile_crosses_liquid_surfaces) {
      crossed_surface = true;
      // The point lies exactly on the surface and is pushed one unit past it. With a surface at
      // 200 a rising projectile goes to 201; left at 200 it would count as below at the next sweep
      // and meet the same surface again.
      const angle elevation = angle(NORMALIZE_ANGLE(projectile.elevation));
      if (elevation > 0 && elevation < HALF_CIRCLE)
        at.z += 1;
      else if (elevation > HALF_CIRCLE)
        at.z -= 1;
    }
  } else if (sweep & _projectile_hit_landscape) {
    // Nothing is shown against a landscape, but the script hook below is still told of the
    // detonation.
    effect = NONE;
  }
  new_effect(&at, polygon_index, effect, object->facing);
  services().script_hook_projectile_detonated(projectile.type, projectile.owner_index, polygon_index, at);

  if ((definition->flags & _projectile_passes_through_monsters) && !consumed && monster_index != NONE) {
    // The struck monster becomes the owner, so the next sweep passes over it and the projectile
    // can come out on the other side. Later damage is then dealt in that monster's name, though
    // owner_type is unchanged.
    projectile.owner_index = monster_index;
    return crossed_surface ? _flight_moves : _flight_waits;
  }
  return crossed_surface ? _flight_moves : _flight_ends;
}

// One tick of one projectile.
void move_projectile(int16 projectile_index)
{
  projectile_data& projectile = projectiles[size_t(projectile_index)];
  projectile_definition* definition = projectile_definition_at(projectile.type);
  object_data* object = get_object_data(projectile.object_index);
  const world_coord3d start = object->location;
  const int16 start_polygon = object->polygon;
  world_coord3d at = start;

  animate_object(projectile.object_index);
  // Such a projectile lives for one run of its animation and is removed before it moves, so it
  // does no damage on its last tick. The references to record and object must not be used after
  // the removal.
  if ((definition->flags & _projectile_ends_with_animation) && (object->flags & _object_animation_wrapped)) {
    remove_projectile(projectile_index);
    return;
  }

  const world_distance speed = speed_for_difficulty(definition);
  const bool odd_tick = (dynamic_world->tick_count & 1) != 0;
  if ((definition->flags & _projectile_is_guided) && projectile.target_index != NONE && odd_tick)
    steer_towards_target(projectile, object);

  // gravity is the vertical speed gathered so far, not an acceleration. With one unit a tick the
  // projectile drops 1, then 2, then 3; the half rate adds its unit on odd ticks only. The flags
  // are tested separately, so their effects add up.
  if ((definition->flags & _projectile_feels_half_gravity) && odd_tick)
    projectile.gravity -= 1;
  if (definition->flags & _projectile_feels_gravity)
    projectile.gravity -= 1;
  if (definition->flags & _projectile_feels_double_gravity)
    projectile.gravity -= 2;
  at.z = world_distance(at.z + projectile.gravity);
  move_point3d(at, speed, object->facing, projectile.elevation);
  if (definition->flags & _projectile_wanders_vertically)
    at.z = world_distance(at.z + ((next_global_random() & 1) ? WANDER : -WANDER));
  // The step is made at right angles to the heading, and a negative distance goes to the other
  // side. It is drawn anew on each tick, after the vertical draw.
  if (definition->flags & _projectile_wanders_sideways) {
    world_point2d sideways = {at.x, at.y};
    move_point2d(sideways, (next_global_random() & 1) ? WANDER : world_distance(-WANDER),
                 angle(NORMALIZE_ANGLE(object->facing + QUARTER_CIRCLE)));
    at.x = sideways.x;
    at.y = sideways.y;
  }

  // The sweep covers the whole movement of the tick at once, fall and wandering included, so a
  // fast projectile does not jump over a thin obstacle. It shortens at to the contact point.
  int16 polygon_index = start_polygon, obstruction = NONE;
  const uint16 sweep =
      translate_projectile(projectile.type, start, start_polygon, at, &polygon_index, projectile.owner_index, &obstruction);
  if (sweep & _projectile_hit) {
    // Only a fall of 11 or more rebounds; a slower one detonates, which is what brings the
    // bouncing to an end.
    if ((sweep & _projectile_hit_floor) && (definition->flags & _projectile_rebounds_from_floors) &&
        projectile.gravity <= -11) {
      sound_at_object(projectile.object_index, definition->rebound_sound);
      // Turns the fall into a rise of about three quarters: -12 gives -3 + 12 = 9. The projectile
      // stays at its starting point for this tick and rises from there on the next.
      projectile.gravity = world_distance((projectile.gravity >> 2) - projectile.gravity);
      return;
    }
    switch (detonate(projectile_index, projectile, definition, sweep, obstruction, at, polygon_index)) {
    case _flight_ends:
      remove_projectile(projectile_index);
      return;
    case _flight_waits:
      return;
    case _flight_moves:
      break;
    }
  }

  translate_object(projectile.object_index, at, polygon_index);
  projectile.ticks_since_last_contrail += 1;
  // The counter is raised before the test, so a spacing of 3 leaves the first trail on the third
  // tick of movement. A maximum of NONE sets no limit, and the count rises even for a type without
  // a trail effect.
  if (projectile.ticks_since_last_contrail >= definition->ticks_between_contrails &&
      (definition->maximum_contrails == NONE || projectile.contrail_count < definition->maximum_contrails)) {
    projectile.contrail_count += 1;
    projectile.ticks_since_last_contrail = 0;
    if (definition->contrail_effect != NONE)
      new_effect(&at, start_polygon, definition->contrail_effect, get_object_data(projectile.object_index)->facing);
  }
  // The fly-by is heard once in a projectile's life, although several ticks in a row may pass
  // close to the player.
  if ((sweep & _flyby_of_current_player) && !(projectile.flags & _projectile_flyby_played)) {
    projectile.flags |= _projectile_flyby_played;
    sound_at_object(projectile.object_index, definition->flyby_sound);
  }
  if (definition->maximum_range != NONE) {
    // The nominal speed is added, not the distance really covered, so falling and wandering do not
    // use up range. At speed 300 and a range of 1000 the fourth tick reaches 1200 and removes the
    // projectile, with no detonation.
    projectile.distance_travelled = world_distance(projectile.distance_travelled + speed);
    if (projectile.distance_travelled >= definition->maximum_range)
      remove_projectile(projectile_index);
  }
}

} // namespace

void move_projectiles()
{
  // The sweeps find the objects by where they stand.
  const ObjectPositionPass positions;
  const size_t slots = projectile_slot_count();
  // The next slot is looked up after each move, so projectiles freed meanwhile are skipped, and
  // one placed in a later slot during the loop still moves in this tick.
  for (size_t i = next_used_slot(projectiles.data(), 0, slots); i < slots;
       i = next_used_slot(projectiles.data(), i + 1, slots))
    move_projectile(int16(i));
}

// Sets off a type at a point without a projectile ever existing. The radius damage is therefore
// given NONE for the projectile, the effect faces 0, and neither liquid nor landscape alters the
// effect.
void detonate_projectile(const world_coord3d& origin, int16 polygon_index, int16 type, int16 owner_index,
                         int16 owner_type, _fixed damage_scale)
{
  projectile_definition* definition = projectile_definition_at(type);
  // As in deal_damage, the scale goes into the shared definition before the damage is dealt. It
  // stays there until the next detonation of the type writes its own.
  definition->damage.scale = damage_scale;
  damage_monsters_in_radius(owner_index, owner_type, origin, polygon_index, definition->area_of_effect,
                            definition->damage, NONE);
  new_effect(&origin, polygon_index, definition->detonation_effect, 0);
  services().script_hook_projectile_detonated(type, owner_index, polygon_index, origin);
}

// ---- Collections and sounds of a type ----

void mark_projectile_collections(int16 type, bool load)
{
  // NONE is allowed and does nothing, so callers can pass a type field straight through;
  // projectile_definition_at would assert on it.
  if (type == NONE)
    return;
  const projectile_definition* definition = projectile_definition_at(type);
  if (definition->collection != NONE)
    services().request_collection(definition->collection, load);
  mark_effect_collections(definition->detonation_effect, load);
  mark_effect_collections(definition->contrail_effect, load);
}

void load_projectile_sounds(int16 type)
{
  if (type == NONE)
    return;
  const projectile_definition* definition = projectile_definition_at(type);
  services().load_sound(definition->flyby_sound);
  services().load_sound(definition->rebound_sound);
}
