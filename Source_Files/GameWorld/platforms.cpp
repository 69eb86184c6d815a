// Platforms: creation at level load, the per-tick movement with its ends,
// obstructions and sounds, activation and its chains, the action key, the
// questions of monsters and panels, the stored forms and the "platforms"
// element.
#include "platforms.h"

#include <algorithm>
#include <memory>
#include <new>

#include "DamageParser.h"
#include "Logging.h"
#include "XML_IndexedDefinitionParser.h"
#include "csalerts.h"
#include "csstrings.h"
#include "devices.h"
#include "items.h"
#include "lightsource.h"
#include "map_geometry.h"
#include "map_precompute.h"
#include "map_sounds.h"
#include "media.h"
#include "objects.h"
#include "script_interpreter.h"
#include "stored_record.h"
#include "world_services.h"

namespace {

// Both macros take a pointer and give a plain true or false. The first reads the settings the
// platform was made with, the second its changing state.
#define PLATFORM_FLAG(p, bit) (((p)->static_flags & (bit)) != 0)
#define PLATFORM_STATE(p, bit) (((p)->dynamic_flags & (bit)) != 0)

inline void set_state(platform_data* p, uint16 bit, bool on)
{
  p->dynamic_flags = uint16(on ? (p->dynamic_flags | bit) : (p->dynamic_flags & ~bit));
}

inline bool floor_moves(const platform_data* p) { return PLATFORM_FLAG(p, _platform_comes_from_floor); }
inline bool ceiling_moves(const platform_data* p) { return PLATFORM_FLAG(p, _platform_comes_from_ceiling); }
// True of a lift whose ceiling stays put. The monster questions below treat it apart, since its
// floor travels between two known heights.
inline bool floor_only(const platform_data* p) { return floor_moves(p) && !ceiling_moves(p); }

// Sounds (start extend, start contract, stop extend, stop contract,
// obstructed, uncontrollable, moving), key item, defaults (type, speed,
// delay, maximum and minimum height, static flags, polygon, tag) and damage.
platform_definition platform_definitions[NUMBER_OF_PLATFORM_TYPES] = {
    {24, 25, NONE, NONE, 26, 26, 9, NONE, {0, 34, 120, NONE, NONE, 0x400E0AA, 0, 0}, {16, 0, 30, 10, FIXED_ONE}},
    {24, 25, NONE, NONE, 26, 26, 9, NONE, {1, 17, 120, NONE, NONE, 0x400E0EA, 0, 0}, {16, 0, 5, 4, FIXED_ONE}},
    {24, 25, NONE, NONE, 26, 26, 9, NONE, {2, 17, 120, NONE, NONE, 0x400E0EA, 0, 0}, {16, 0, 5, 4, FIXED_ONE}},
    {NONE, NONE, NONE, NONE, NONE, NONE, NONE, NONE, {3, 17, 60, NONE, NONE, 0x8043, 0, 0}, {16, 0, 30, 10, FIXED_ONE}},
    {27, 27, 28, 28, 28, NONE, 10, NONE, {4, 17, 60, NONE, NONE, 0x8043, 0, 0}, {16, 0, 30, 10, FIXED_ONE}},
    {146, 145, 148, 147, 149, 149, 11, NONE, {5, 17, 120, NONE, NONE, 0x400E0AA, 0, 0}, {16, 0, 5, 4, FIXED_ONE}},
    {190, 191, NONE, NONE, 192, 192, 23, NONE, {6, 34, 120, NONE, NONE, 0x400E0AA, 0, 0}, {16, 0, 30, 10, FIXED_ONE}},
    {32, 32, 33, 33, 33, NONE, 12, NONE, {7, 17, 60, NONE, NONE, 0x8043, 0, 0}, {16, 0, 5, 4, FIXED_ONE}},
    {187, 187, 188, 188, 188, NONE, 24, NONE, {8, 17, 60, NONE, NONE, 0x8043, 0, 0}, {16, 0, 30, 10, FIXED_ONE}},
};

// Gives 0 before the world exists or when the stored count is negative, so loops that use it as
// their limit do not run.
inline size_t platform_count()
{
  const int16 count = dynamic_world ? dynamic_world->platform_count : 0;
  return count > 0 ? size_t(count) : 0;
}

// The platform whose polygon this is, or NONE.
int16 platform_of_polygon(int16 polygon_index)
{
  if (polygon_index == NONE)
    return NONE;
  const polygon_data* polygon = polygon_data_at(polygon_index);
  if (polygon->type != _polygon_is_platform)
    return NONE;
  const int16 index = polygon->permutation;
  // The link must hold in both directions: the polygon's permutation names the platform, and that
  // platform names the polygon. A stale or damaged permutation so counts as no platform instead of
  // reaching a wrong one.
  if (index < 0 || size_t(index) >= platform_count() || size_t(index) >= platforms.size() ||
      platforms[size_t(index)].polygon_index != polygon_index)
    return NONE;
  return index;
}

// One link of a chain: neighbours that are platforms are switched through set_platform_state,
// which may spread the change further. A neighbour sharing two edges is asked twice, but if the
// first request changed it, the second is ignored.
void set_adjacent_platform_states(int16 platform_index, bool active)
{
  platform_data* platform = platform_data_at(platform_index);
  const polygon_data* polygon = polygon_data_at(platform->polygon_index);
  for (uint16 i = 0; i < polygon_vertex_count(polygon); ++i) {
    const int16 adjacent = platform_of_polygon(polygon->adjacent_polygon_indexes[i]);
    if (adjacent == NONE)
      continue;
    // Keeps the chain from running back to the platform that started this one.
    if (PLATFORM_FLAG(platform, _platform_does_not_activate_parent) && adjacent == platform->parent_platform_index)
      continue;
    set_platform_state(adjacent, active, platform_index);
  }
}

// Heights of the lines and endpoints around the platform's polygon.
void adjust_platform_endpoint_and_line_heights(int16 platform_index)
{
  const platform_data* platform = platform_data_at(platform_index);
  const polygon_data* polygon = polygon_data_at(platform->polygon_index);
  for (uint16 i = 0; i < polygon_vertex_count(polygon); ++i) {
    const endpoint_owner_data& owner = platform->endpoint_owners[i];
    endpoint_data* endpoint = endpoint_data_at(polygon->endpoint_indexes[i]);
    line_data* line = line_data_at(polygon->line_indexes[i]);
    const int16 adjacent_index = polygon->adjacent_polygon_indexes[i];
    const int16* lines = get_map_indexes(owner.first_line_index, owner.line_index_count);

    // With a polygon on the far side, the passage over the line runs from the higher of the two
    // floors to the lower of the two ceilings. A shut door with both heights at 0, beside a room
    // of 0 to 1024, gives 0 and 0.
    if (lines && owner.line_index_count > 0 && adjacent_index != NONE) {
      const polygon_data* adjacent = polygon_data_at(adjacent_index);
      line->highest_adjacent_floor = std::max(adjacent->floor_height, polygon->floor_height);
      line->lowest_adjacent_ceiling = std::min(adjacent->ceiling_height, polygon->ceiling_height);
      // Only lines marked as variable switch between open and solid. Open needs a real gap: at 0
      // and 0 the line turns solid and opaque, at 0 and 34 it opens.
      if (line->flags & VARIABLE_ELEVATION_LINE_BIT) {
        if (line->highest_adjacent_floor < line->lowest_adjacent_ceiling)
          line->flags = uint16((line->flags | TRANSPARENT_LINE_BIT) & ~SOLID_LINE_BIT);
        else
          line->flags = uint16((line->flags | SOLID_LINE_BIT) & ~TRANSPARENT_LINE_BIT);
      }
      // One solid line is enough to make the endpoint solid, but the endpoint is transparent only
      // if all its listed lines are.
      bool any_solid = false, all_transparent = true;
      for (int16 j = 0; j < owner.line_index_count; ++j) {
        const line_data* at_endpoint = line_data_at(lines[j]);
        if (at_endpoint->flags & SOLID_LINE_BIT)
          any_solid = true;
        if (!(at_endpoint->flags & TRANSPARENT_LINE_BIT))
          all_transparent = false;
      }
      endpoint->flags = uint16(any_solid ? (endpoint->flags | _endpoint_is_solid) : (endpoint->flags & ~_endpoint_is_solid));
      endpoint->flags = uint16(all_transparent ? (endpoint->flags | _endpoint_is_transparent)
                                               : (endpoint->flags & ~_endpoint_is_transparent));
    } else {
      // With nothing beyond the line, or no list of lines, the polygon's own heights stand and the
      // solid and transparent flags are left alone.
      line->highest_adjacent_floor = polygon->floor_height;
      line->lowest_adjacent_ceiling = polygon->ceiling_height;
    }

    // The first polygon is taken whatever its heights; comparing with the starting 0 alone would
    // miss floors below 0 and ceilings above it. Equal floors keep the earlier polygon as the
    // support. An empty list leaves heights of 0 and no support.
    world_distance highest_floor = 0, lowest_ceiling = 0;
    int16 supporting = NONE;
    const int16* polygons = get_map_indexes(owner.first_polygon_index, owner.polygon_index_count);
    for (int16 j = 0; polygons && j < owner.polygon_index_count; ++j) {
      const polygon_data* around = polygon_data_at(polygons[j]);
      if (supporting == NONE || around->floor_height > highest_floor) {
        highest_floor = around->floor_height;
        supporting = polygons[j];
      }
      if (j == 0 || around->ceiling_height < lowest_ceiling)
        lowest_ceiling = around->ceiling_height;
    }
    endpoint->highest_adjacent_floor_height = highest_floor;
    endpoint->lowest_adjacent_ceiling_height = lowest_ceiling;
    endpoint->supporting_polygon_index = supporting;
  }
}

// Whether floor and ceiling lie below the surface of the polygon's liquid;
// a surface passed downwards or upwards is heard unless the platform is
// being made.
void update_platform_media_flags(int16 platform_index, bool with_sound)
{
  platform_data* platform = platform_data_at(platform_index);
  const polygon_data* polygon = polygon_data_at(platform->polygon_index);
  const media_data* media = media_data_at(size_t(polygon->media_index));
  // Where no liquid is found, both flags stay as they were.
  if (!media)
    return;
  // Strictly below: a floor level with the surface does not count as under it.
  const bool floor_below = platform->floor_height < media->height;
  const bool ceiling_below = platform->ceiling_height < media->height;
  const bool was_floor_below = PLATFORM_STATE(platform, _platform_floor_below_media);
  const bool was_ceiling_below = PLATFORM_STATE(platform, _platform_ceiling_below_media);
  if (with_sound) {
    int16 kind = NONE;
    // The old flags show which way the surface was passed. With the surface at 512, a floor going
    // from 520 to 503 enters it. If floor and ceiling pass it in opposite directions in one tick,
    // the entering sound is chosen.
    if ((floor_below && !was_floor_below) || (ceiling_below && !was_ceiling_below))
      kind = _media_sound_platform_entering;
    else if ((!floor_below && was_floor_below) || (!ceiling_below && was_ceiling_below))
      kind = _media_sound_platform_leaving;
    if (kind != NONE)
      play_polygon_sound(platform->polygon_index, get_media_sound(polygon->media_index, kind));
  }
  set_state(platform, _platform_floor_below_media, floor_below);
  set_state(platform, _platform_ceiling_below_media, ceiling_below);
}

// Keeps the textures of the walls around the polygon in place as its
// ceiling moves by delta.
void adjust_platform_sides(int16 platform_index, world_distance old_ceiling, world_distance new_ceiling)
{
  const platform_data* platform = platform_data_at(platform_index);
  const polygon_data* polygon = polygon_data_at(platform->polygon_index);
  // Lowering the ceiling from 1024 to 990 gives -34: a neighbour's full, high or split side has
  // its texture origin lowered by 34, while the polygon's own full or high side has it raised by
  // 34.
  const int32 delta = int32(new_ceiling) - int32(old_ceiling);
  for (uint16 i = 0; i < polygon_vertex_count(polygon); ++i) {
    const int16 line_index = polygon->line_indexes[i];
    const line_data* line = line_data_at(line_index);
    const int16 adjacent_index = polygon->adjacent_polygon_indexes[i];

    if (adjacent_index != NONE) {
      // A line can have an owner on each hand; the side wanted here is the neighbour's, or NONE
      // when neither owner matches.
      const int16 far_side = line->clockwise_polygon_owner == adjacent_index ? line->clockwise_polygon_side_index
                             : line->counterclockwise_polygon_owner == adjacent_index
                                 ? line->counterclockwise_polygon_side_index
                                 : NONE;
      if (far_side != NONE) {
        side_data* side = side_data_at(far_side);
        if (side->type == _full_side || side->type == _high_side || side->type == _split_side)
          side->primary_texture.y0 = world_distance(side->primary_texture.y0 + delta);
      }
    }

    const int16 own_side = polygon->side_indexes[i];
    if (own_side == NONE)
      continue;
    side_data* side = side_data_at(own_side);
    switch (side->type) {
    case _full_side:
    case _high_side:
      side->primary_texture.y0 = world_distance(side->primary_texture.y0 - delta);
      break;
    case _low_side:
    case _split_side: {
      const int32 lowest = std::min<int32>(line->lowest_adjacent_ceiling, polygon->ceiling_height);
      if (old_ceiling < lowest && new_ceiling < lowest)
        side->primary_texture.y0 = world_distance(side->primary_texture.y0 - delta);
      else
        side->primary_texture.y0 = world_distance(side->primary_texture.y0 - (int32(new_ceiling) - lowest));
      break;
    }
    default:
      // Map data: report it and leave the texture where it is.
      logWarning("wasn\xD5t expecting side #%d to have type #%d", int(own_side), int(side->type));
      break;
    }
  }
}

// Dead bodies in a door that has shut on them go.
void remove_garbage_in_polygon(int16 polygon_index)
{
  polygon_data* polygon = polygon_data_at(polygon_index);
  int16 object_index = polygon->first_object;
  for (size_t visited = 0; object_index != NONE && visited < objects.size(); ++visited) {
    const object_data* object = get_object_data(object_index);
    // Read before the removal, after which the object can no longer be relied on to lead to the
    // rest of the list. The count of visits ends the walk even if the list loops.
    const int16 next = object->next_object;
    if (GET_OBJECT_OWNER(object) == _object_is_garbage)
      remove_object(object_index);
    object_index = next;
  }
}

// One tick of one active platform.
void update_one_platform(int16 platform_index)
{
  // Works in order: wait out the delay, work out the new heights, try to move the polygon, then
  // deal with an end if one is marked. The sound is held back until the outcome is known, so a
  // later event can replace the starting sound.
  platform_data* platform = platform_data_at(platform_index);
  int16 sound = NONE;

  if (!PLATFORM_STATE(platform, _platform_is_moving)) {
    // A delay of 60 means 59 ticks of waiting; the 60th brings the count to 0 and the platform
    // moves in that same tick. A count of 0, as after activation without delay, drops to -1 and
    // also starts at once.
    platform->ticks_until_restart = int16(platform->ticks_until_restart - 1);
    if (platform->ticks_until_restart > 0)
      return;
    set_state(platform, _platform_is_moving, true);
    sound = _starting_sound;
  }

  const platform_definition* definition = get_platform_definition(platform->type);
  if (!definition)
    return;

  const bool extending = PLATFORM_STATE(platform, _platform_is_extending);
  int32 step = platform->speed;
  // Contracting turns the sign, at a quarter of the speed for a platform that contracts slower: a
  // speed of 17 gives -4, since the shift drops the remainder.
  if (!extending)
    step = PLATFORM_FLAG(platform, _platform_contracts_slower) ? -(int32(platform->speed) >> 2) : -step;

  // Both marks are cleared on a moving tick and set again below from the heights just worked out.
  set_state(platform, _platform_is_fully_extended, false);
  set_state(platform, _platform_is_fully_contracted, false);
  // Held in 32 bits so that a step beyond the range of world_distance cannot wrap before it is
  // compared with the limits.
  int32 new_floor = platform->floor_height, new_ceiling = platform->ceiling_height;
  if (floor_moves(platform)) {
    new_floor += step;
    if (new_floor >= platform->maximum_floor_height)
      set_state(platform, _platform_is_fully_extended, true);
    if (new_floor <= platform->minimum_floor_height)
      set_state(platform, _platform_is_fully_contracted, true);
  }
  // The ceiling runs against the floor: extending brings it down, so its lowest height is the
  // extended end and its highest the contracted one.
  if (ceiling_moves(platform)) {
    new_ceiling -= step;
    if (new_ceiling >= platform->maximum_ceiling_height)
      set_state(platform, _platform_is_fully_contracted, true);
    if (new_ceiling <= platform->minimum_ceiling_height)
      set_state(platform, _platform_is_fully_extended, true);
  }
  // Reaching one limit puts both surfaces at that end. Where both move between 0 and 1025, they
  // meet at 512; at a speed of 16 the floor arrives after 32 ticks while the ceiling is still at
  // 513, and this sets it to 512. It also takes back any overshoot of the last step.
  if (PLATFORM_STATE(platform, _platform_is_fully_extended)) {
    if (floor_moves(platform))
      new_floor = platform->maximum_floor_height;
    if (ceiling_moves(platform))
      new_ceiling = platform->minimum_ceiling_height;
  }
  // Comes second, so the contracted heights win if both ends were marked.
  if (PLATFORM_STATE(platform, _platform_is_fully_contracted)) {
    if (floor_moves(platform))
      new_floor = platform->minimum_floor_height;
    if (ceiling_moves(platform))
      new_ceiling = platform->maximum_ceiling_height;
  }

  const bool crushes = PLATFORM_FLAG(platform, _platform_causes_damage);
  // The damage is handed over only for platforms that cause it. The platform's own heights are
  // stored only after the polygon has accepted the change, so a refused move leaves them as they
  // were.
  if (change_polygon_height(platform->polygon_index, world_distance(new_floor), world_distance(new_ceiling),
                            crushes ? &definition->damage : nullptr)) {
    // Needs the old ceiling, so it has to come before the new one is stored below.
    if (ceiling_moves(platform))
      adjust_platform_sides(platform_index, platform->ceiling_height, world_distance(new_ceiling));
    platform->floor_height = world_distance(new_floor);
    platform->ceiling_height = world_distance(new_ceiling);
    set_state(platform, _platform_was_moving, true);
    adjust_platform_endpoint_and_line_heights(platform_index);
    update_platform_media_flags(platform_index, true);
  } else {
    // Heard on the first blocked tick only: clearing the flag below keeps a platform that stays
    // stuck quiet until it has moved again. One that reverses keeps the flag and goes the other
    // way from the next tick on.
    if (PLATFORM_STATE(platform, _platform_was_moving))
      sound = _obstructed_sound;
    if (PLATFORM_FLAG(platform, _platform_reverses_direction_when_obstructed))
      set_state(platform, _platform_is_extending, !PLATFORM_STATE(platform, _platform_is_extending));
    else
      set_state(platform, _platform_was_moving, false);
  }

  const bool at_extended_end = PLATFORM_STATE(platform, _platform_is_fully_extended);
  const bool at_contracted_end = PLATFORM_STATE(platform, _platform_is_fully_contracted);
  // Still on the way: a starting or obstructed sound is played now. At an end it is dropped in
  // favour of the stopping sound.
  if (!at_extended_end && !at_contracted_end) {
    if (sound != NONE)
      play_platform_sound(platform_index, sound);
    return;
  }

  // Must be cleared before set_platform_state is called below, which would take a platform still
  // moving for one stopped midway and play the obstructed sound.
  set_state(platform, _platform_is_moving, false);
  platform->ticks_until_restart = platform->delay;
  bool deactivate = false;
  if (at_contracted_end) {
    // The next move can only be an extension. This end is the initial level unless the platform
    // began extended; the other branch makes the matching test for one that did.
    set_state(platform, _platform_is_extending, true);
    if (PLATFORM_FLAG(platform, _platform_deactivates_at_initial_level) &&
        !PLATFORM_FLAG(platform, _platform_is_initially_extended))
      deactivate = true;
  } else {
    if (!at_extended_end)
      vassert(false);
    // A platform whose extended end leaves a gap keeps its dead bodies.
    if (platform->floor_height == platform->ceiling_height)
      remove_garbage_in_polygon(platform->polygon_index);
    set_state(platform, _platform_is_extending, false);
    if (PLATFORM_FLAG(platform, _platform_deactivates_at_initial_level) &&
        PLATFORM_FLAG(platform, _platform_is_initially_extended))
      deactivate = true;
  }
  if (PLATFORM_FLAG(platform, _platform_deactivates_at_each_level))
    deactivate = true;
  // Comes before the switching off: a neighbour that tries to start this platform in return finds
  // it still active and changes nothing.
  if (PLATFORM_FLAG(platform, _platform_activates_adjacent_platforms_at_each_level))
    set_adjacent_platform_states(platform_index, true);
  if (deactivate)
    set_platform_state(platform_index, false, NONE);
  play_platform_sound(platform_index, _stopping_sound);
}

// ---- The "platforms" element ----

// Item types run from 0 to 35; NONE asks for none.
const int16 LAST_KEY_ITEM = 35;

// NONE is the lowest value accepted for these fields, so a script can also take a sound or the key
// item away from a type.
constexpr XML_RecordField<platform_definition> platform_fields[] = {
    xml_int16_field("start_extend", &platform_definition::start_extend_sound, NONE, INT16_MAX),
    xml_int16_field("start_contract", &platform_definition::start_contract_sound, NONE, INT16_MAX),
    xml_int16_field("stop_extend", &platform_definition::stop_extend_sound, NONE, INT16_MAX),
    xml_int16_field("stop_contract", &platform_definition::stop_contract_sound, NONE, INT16_MAX),
    xml_int16_field("obstructed", &platform_definition::obstructed_sound, NONE, INT16_MAX),
    xml_int16_field("uncontrollable", &platform_definition::uncontrollable_sound, NONE, INT16_MAX),
    xml_int16_field("moving", &platform_definition::moving_sound, NONE, INT16_MAX),
    xml_int16_field("item", &platform_definition::key_item, NONE, LAST_KEY_ITEM),
};

class XML_PlatformParser : public XML_IndexedDefinitionParser<platform_definition, NUMBER_OF_PLATFORM_TYPES> {
public:
  XML_PlatformParser() : XML_IndexedDefinitionParser("platform", platform_definitions, platform_fields) {}

protected:
  // Points the damage parser at the type being read, so that a nested damage element changes this
  // entry and not the one bound before.
  void bind_children(platform_definition& d) override { bind_damage_parser(&d.damage); }
};

XML_ElementParser PlatformsParser("platforms");
XML_PlatformParser PlatformParser;

} // namespace

// ---- Records ----

platform_data* platform_data_at(int32 platform_index)
{
  // The casts turn a negative index into a huge one, which fails the same test as an index that is
  // too high. Callers here use the result without testing it for null.
  platform_data* platform = platforms.element_or_null(size_t(uint32(platform_index)), platform_count());
  vassert_msg(platform,
              format_into_buffer(shared_text_buffer, "platform index #%d is out of range", int(platform_index)));
  return platform;
}

platform_definition* get_platform_definition(int16 type)
{
  // The cast lifts a negative type above the limit, so one comparison covers both ends. Platforms
  // can carry a type without a definition, so callers have to be ready for null.
  return uint16(type) < NUMBER_OF_PLATFORM_TYPES ? &platform_definitions[type] : nullptr;
}

static_platform_data* get_default_static_platform_data(int16 type)
{
  // An unknown type gets the defaults of type 0. The pointer leads into the table itself, so
  // writing through it changes the defaults that later callers get.
  platform_definition* definition = get_platform_definition(type);
  return definition ? &definition->defaults : &platform_definitions[0].defaults;
}

// Turns a polygon into a platform: the lists at its vertices, the record and its link, the range
// of travel, the starting position, then the heights around it. Returns NONE, with the polygon
// unchanged, if the table is full or the lists do not fit.
int16 new_platform(const static_platform_data& data, int16 polygon_index, const endpoint_adjacency* adjacency)
{
  vassert(dynamic_world);
  const size_t count = platform_count();
  // The new index has to fit in an int16 as well as in the table.
  if (count >= platforms.size() || count >= size_t(INT16_MAX))
    return NONE;
  const int16 platform_index = int16(count);
  polygon_data* polygon = polygon_data_at(polygon_index);

  // The lists at its vertices first: when the map indexes cannot hold them
  // all, the platform is not made and the map indexes are as they were.
  endpoint_owner_data owners[MAXIMUM_VERTICES_PER_POLYGON] = {};
  // Noted before the searches, which may lengthen the map indexes. The first search to fail ends
  // the loop, and both the count and the array are then cut back to this length, dropping what
  // earlier vertices added.
  const int16 map_index_count = dynamic_world->map_index_count;
  bool lists_fit = true;
  for (uint16 i = 0; lists_fit && i < polygon_vertex_count(polygon); ++i) {
    endpoint_owner_data& owner = owners[i];
    lists_fit = find_polygons_at_endpoint(polygon->endpoint_indexes[i], owner.first_polygon_index,
                                          owner.polygon_index_count, adjacency) &&
                find_lines_at_endpoint(polygon->endpoint_indexes[i], owner.first_line_index, owner.line_index_count,
                                       adjacency);
  }
  if (!lists_fit) {
    dynamic_world->map_index_count = map_index_count;
    map_indexes.resize_records(size_t(map_index_count));
    return NONE;
  }

  // Raised first because platform_data_at, used by the routines called at the end, accepts only
  // indexes below the count.
  dynamic_world->platform_count = int16(count + 1);
  // The type and the permutation are what platform_of_polygon follows from a polygon back to its
  // platform.
  polygon->type = _polygon_is_platform;
  polygon->permutation = platform_index;

  platform_data* platform = &platforms[count];
  *platform = platform_data();
  platform->type = data.type;
  platform->tag = data.tag;
  platform->speed = data.speed;
  platform->delay = data.delay;
  platform->static_flags = data.static_flags;
  platform->polygon_index = polygon_index;
  platform->parent_platform_index = NONE;

  // Limits from the polygon and its neighbours.
  const world_distance own_floor = polygon->floor_height, own_ceiling = polygon->ceiling_height;
  // Begins with the polygon's own heights, so they count among the extremes and a polygon without
  // neighbours still gets limits.
  world_distance lowest_floor = own_floor, highest_floor = own_floor;
  world_distance lowest_ceiling = own_ceiling, highest_ceiling = own_ceiling;
  for (uint16 i = 0; i < polygon_vertex_count(polygon); ++i) {
    const int16 adjacent_index = polygon->adjacent_polygon_indexes[i];
    if (adjacent_index == NONE)
      continue;
    const polygon_data* adjacent = polygon_data_at(adjacent_index);
    lowest_floor = std::min(lowest_floor, adjacent->floor_height);
    highest_floor = std::max(highest_floor, adjacent->floor_height);
    lowest_ceiling = std::min(lowest_ceiling, adjacent->ceiling_height);
    highest_ceiling = std::max(highest_ceiling, adjacent->ceiling_height);
  }
  const bool full_extension = PLATFORM_FLAG(platform, _platform_extends_floor_to_ceiling);
  // Lets the floor rise at least to the polygon's own ceiling, and the ceiling come down at least
  // to its own floor, however the neighbours lie.
  if (full_extension) {
    highest_floor = std::max(highest_floor, own_ceiling);
    lowest_ceiling = std::min(lowest_ceiling, own_floor);
  }
  // A height of NONE in the given data asks for the one worked out from the surroundings; another
  // value replaces it.
  auto given_or = [](world_distance given, world_distance computed) { return given == NONE ? computed : given; };
  const bool native = PLATFORM_FLAG(platform, _platform_uses_native_polygon_heights);
  if (floor_moves(platform) && ceiling_moves(platform)) {
    platform->minimum_floor_height = given_or(data.minimum_height, lowest_floor);
    platform->maximum_ceiling_height = given_or(data.maximum_height, highest_ceiling);
    // Floor and ceiling meet halfway: a lowest floor of 0 and a highest ceiling of 2048 put both
    // extended ends at 1024. The sum is made in 32 bits so that it cannot overflow.
    platform->maximum_floor_height = platform->minimum_ceiling_height = world_distance(
        (int32(platform->minimum_floor_height) + int32(platform->maximum_ceiling_height)) / 2);
  } else if (floor_moves(platform)) {
    // Native heights make the polygon's own floor one end of the travel. With its floor at 0 and
    // neighbours at -512 and 256, the range is -512 to 0 instead of -512 to 256. With full
    // extension its own floor becomes the lower end, so under a ceiling of 1024 that floor travels
    // from 0 to 1024.
    if (native) {
      if (own_floor >= lowest_floor && !full_extension)
        highest_floor = own_floor;
      else
        lowest_floor = own_floor;
    }
    platform->minimum_floor_height = given_or(data.minimum_height, lowest_floor);
    platform->maximum_floor_height = given_or(data.maximum_height, highest_floor);
    // The surface that does not move gets equal limits at its own height, so readers of either
    // limit need no special case.
    platform->minimum_ceiling_height = platform->maximum_ceiling_height = own_ceiling;
  } else if (ceiling_moves(platform)) {
    // The same for the ceiling: a polygon with its ceiling at 0 beside a neighbour's at 1024
    // travels between 0 and 1024. With full extension its own ceiling becomes the upper end.
    if (native) {
      if (highest_ceiling >= own_ceiling && !full_extension)
        lowest_ceiling = own_ceiling;
      else
        highest_ceiling = own_ceiling;
    }
    platform->maximum_ceiling_height = given_or(data.maximum_height, highest_ceiling);
    platform->minimum_ceiling_height = given_or(data.minimum_height, lowest_ceiling);
    platform->minimum_floor_height = platform->maximum_floor_height = own_floor;
  } else {
    // Nothing moves: both ends are where the polygon is.
    platform->minimum_floor_height = platform->maximum_floor_height = own_floor;
    platform->minimum_ceiling_height = platform->maximum_ceiling_height = own_ceiling;
  }

  platform->dynamic_flags = 0;
  platform->floor_height = own_floor;
  platform->ceiling_height = own_ceiling;
  // Such a platform is already moving on its first tick, with no delay and no starting sound. It
  // also counts as activated, so one that may start only once cannot be started again after it is
  // switched off.
  if (PLATFORM_FLAG(platform, _platform_is_initially_active))
    platform->dynamic_flags = _platform_is_active | _platform_is_moving | _platform_has_been_activated;
  // Position and next direction are set together: from the extended end the first move contracts,
  // from the contracted end it extends.
  if (PLATFORM_FLAG(platform, _platform_is_initially_extended)) {
    if (floor_moves(platform))
      platform->floor_height = platform->maximum_floor_height;
    if (ceiling_moves(platform))
      platform->ceiling_height = platform->minimum_ceiling_height;
    set_state(platform, _platform_is_fully_extended, true);
    set_state(platform, _platform_is_extending, false);
  } else {
    if (floor_moves(platform))
      platform->floor_height = platform->minimum_floor_height;
    if (ceiling_moves(platform))
      platform->ceiling_height = platform->maximum_ceiling_height;
    set_state(platform, _platform_is_extending, true);
    set_state(platform, _platform_is_fully_contracted, true);
  }

  // Copied before the heights around the polygon are worked out, since that routine reads these
  // lists.
  for (uint16 i = 0; i < polygon_vertex_count(polygon); ++i)
    platform->endpoint_owners[i] = owners[i];

  // The polygon takes the starting heights now, because the line and endpoint heights are derived
  // from the polygon and not from the platform.
  polygon->floor_height = platform->floor_height;
  polygon->ceiling_height = platform->ceiling_height;
  adjust_platform_endpoint_and_line_heights(platform_index);
  update_platform_media_flags(platform_index, false);
  return platform_index;
}

// Checks what the routines here use as indexes: the polygon, and the entries of the lists at each
// vertex. Without a world the polygon count is 0, so the first test refuses before dynamic_world
// is read again.
bool platform_data_is_valid(const platform_data& platform)
{
  const int16 polygon_count = dynamic_world ? dynamic_world->polygon_count : 0;
  if (platform.polygon_index < 0 || platform.polygon_index >= polygon_count ||
      size_t(platform.polygon_index) >= map_polygons.size())
    return false;
  const polygon_data& polygon = map_polygons[size_t(platform.polygon_index)];
  // The loop below takes one endpoint owner for each vertex, so a larger count would run past the
  // end of that array.
  if (polygon.vertex_count > MAXIMUM_VERTICES_PER_POLYGON)
    return false;
  const int16 line_count = dynamic_world->line_count;
  for (uint16 i = 0; i < polygon.vertex_count; ++i) {
    const endpoint_owner_data& owner = platform.endpoint_owners[i];
    const int16* polygons = get_map_indexes(owner.first_polygon_index, owner.polygon_index_count);
    const int16* lines = get_map_indexes(owner.first_line_index, owner.line_index_count);
    if (!polygons || !lines)
      return false;
    for (int16 j = 0; j < owner.polygon_index_count; ++j)
      if (polygons[j] < 0 || polygons[j] >= polygon_count)
        return false;
    for (int16 j = 0; j < owner.line_index_count; ++j)
      if (lines[j] < 0 || lines[j] >= line_count)
        return false;
  }
  return true;
}

// ---- Per tick and on request ----

void update_platforms()
{
  // Platforms take their turns in index order. If platform 2 starts platforms 1 and 5, number 5
  // has its turn later in this same tick, while 1 waits for the next and keeps its just-changed
  // mark until then.
  for (size_t index = 0; index < platform_count() && index < platforms.size(); ++index) {
    platform_data* platform = &platforms[index];
    // Cleared for inactive platforms too; otherwise one that was switched off could not be
    // switched on again.
    set_state(platform, _platform_was_just_activated_or_deactivated, false);
    // A platform whose polygon carries another permutation is passed over and stays where it is.
    if (!PLATFORM_STATE(platform, _platform_is_active) ||
        polygon_data_at(platform->polygon_index)->permutation != int16(index))
      continue;
    update_one_platform(int16(index));
  }
}

// Returns whether the platform is active when the call is done, which may not be what was asked.
// After a change, further requests are ignored until the platform's next turn in update_platforms.
bool set_platform_state(int16 platform_index, bool active, int16 parent_platform_index)
{
  platform_data* platform = platform_data_at(platform_index);
  const bool is_active = PLATFORM_STATE(platform, _platform_is_active);
  if (PLATFORM_STATE(platform, _platform_was_just_activated_or_deactivated))
    return is_active;
  if (active) {
    if (is_active)
      return true;
    // The mark of an earlier activation is not cleared when the platform stops, so a platform of
    // this kind stays off from then on.
    if (PLATFORM_FLAG(platform, _platform_activates_only_once) &&
        PLATFORM_STATE(platform, _platform_has_been_activated))
      return is_active;
  } else if (!is_active) {
    return false;
  }

  // Set before the neighbours are reached: in a ring of platforms the chain comes back here and
  // ends at the test above instead of running on without end.
  set_state(platform, _platform_was_just_activated_or_deactivated, true);
  const polygon_data* polygon = polygon_data_at(platform->polygon_index);
  int16 sound = NONE;
  if (active) {
    // Makes the next update count down ticks_until_restart and choose the starting sound, instead
    // of going straight on with a movement that was broken off.
    set_state(platform, _platform_is_moving, false);
    set_state(platform, _platform_has_been_activated, true);
    platform->ticks_until_restart = PLATFORM_FLAG(platform, _platform_delays_before_activation) ? platform->delay : 0;
    if (PLATFORM_FLAG(platform, _platform_activates_light)) {
      switch_light(size_t(polygon->floor_lightsource_index), true);
      switch_light(size_t(polygon->ceiling_lightsource_index), true);
    }
    // Stored before the neighbours are switched, since set_adjacent_platform_states compares them
    // with it. Switching off leaves it alone, so the platform that last started this one can be
    // spared then too.
    platform->parent_platform_index = parent_platform_index;
    // Where both flags are set, neighbours just started carry the mark of a change and ignore the
    // second call; those that were already active are the ones switched off.
    if (PLATFORM_FLAG(platform, _platform_activates_adjacent_platforms_when_activating))
      set_adjacent_platform_states(platform_index, true);
    if (PLATFORM_FLAG(platform, _platform_deactivates_adjacent_platforms_when_activating))
      set_adjacent_platform_states(platform_index, false);
    set_state(platform, _platform_is_active, true);
  } else {
    if (PLATFORM_FLAG(platform, _platform_deactivates_light)) {
      switch_light(size_t(polygon->floor_lightsource_index), false);
      switch_light(size_t(polygon->ceiling_lightsource_index), false);
    }
    if (PLATFORM_FLAG(platform, _platform_activates_adjacent_platforms_when_deactivating))
      set_adjacent_platform_states(platform_index, true);
    if (PLATFORM_FLAG(platform, _platform_deactivates_adjacent_platforms_when_deactivating))
      set_adjacent_platform_states(platform_index, false);
    // Still moving at this point means the platform was stopped between its ends. The moving flag
    // is left set, and the next activation clears it.
    if (PLATFORM_STATE(platform, _platform_is_moving))
      sound = _obstructed_sound;
    set_state(platform, _platform_is_active, false);
  }

  // Taken before the event, the script hook and the panels run, so the panels and the caller are
  // given the state this call produced.
  const bool now_active = PLATFORM_STATE(platform, _platform_is_active);
  raise_platform_activated_event(platform->polygon_index);
  services().script_hook_platform_activated(platform->polygon_index);
  update_panels_for_target(_panel_is_platform_switch, platform->polygon_index, now_active);
  if (sound != NONE)
    play_platform_sound(platform_index, sound);
  return now_active;
}

// The bar on outside deactivation is tested here and not in set_platform_state, so chains between
// platforms and stops at an end are not held up by it. True means the platform is in the state
// asked for, even if it already was.
bool request_platform_state(int16 platform_index, bool active)
{
  const platform_data* platform = platform_data_at(platform_index);
  if (!active && PLATFORM_STATE(platform, _platform_is_active) &&
      PLATFORM_FLAG(platform, _platform_cannot_be_externally_deactivated))
    return false;
  return set_platform_state(platform_index, active, NONE) == active;
}

bool request_tagged_platforms_state(int16 tag, bool active)
{
  // Tag 0 stands for no tag; without this test one request would reach all untagged platforms.
  if (tag == 0)
    return false;
  bool any = false;
  for (size_t index = 0; index < platform_count() && index < platforms.size(); ++index) {
    // The search goes on after a success, so all platforms with the tag are asked, and one that
    // complied is enough for a true answer.
    if (platforms[index].tag == tag && request_platform_state(int16(index), active))
      any = true;
  }
  return any;
}

void platform_was_entered(int16 platform_index, bool by_player)
{
  const platform_data* platform = platform_data_at(platform_index);
  // Stepping into a door's polygon does not work it. Other platforms can be started by entering
  // but not stopped, and the answer to the request is not used.
  if (PLATFORM_FLAG(platform, _platform_is_door))
    return;
  if (PLATFORM_FLAG(platform, by_player ? _platform_is_player_controllable : _platform_is_monster_controllable))
    request_platform_state(platform_index, true);
}

// The effect depends on the state: the key starts an inactive platform, cuts short the wait at an
// end, or turns a moving one round if it is of the reversing kind. The refusals below are answered
// with the uncontrollable sound.
void player_use_platform(int16 player_index, int16 platform_index)
{
  platform_data* platform = platform_data_at(platform_index);
  const platform_definition* definition = get_platform_definition(platform->type);
  if (!definition)
    return;
  if (!PLATFORM_FLAG(platform, _platform_is_player_controllable)) {
    play_platform_sound(platform_index, _uncontrollable_sound);
    return;
  }
  if (!PLATFORM_STATE(platform, _platform_is_active)) {
    // The key is given up only when the platform will start: one that has
    // changed already this tick, or may start only once and has, keeps it.
    const bool can_start = !PLATFORM_STATE(platform, _platform_was_just_activated_or_deactivated) &&
                           !(PLATFORM_FLAG(platform, _platform_activates_only_once) &&
                             PLATFORM_STATE(platform, _platform_has_been_activated));
    // The order of the tests matters: try_and_subtract_player_item takes the item in the same call
    // that looks for it, so it must be reached only once the platform is known to be able to
    // start.
    if (can_start &&
        (definition->key_item == NONE || try_and_subtract_player_item(player_index, definition->key_item)))
      set_platform_state(platform_index, true, NONE);
    else
      play_platform_sound(platform_index, _uncontrollable_sound);
    return;
  }
  if (PLATFORM_FLAG(platform, _platform_cannot_be_externally_deactivated)) {
    play_platform_sound(platform_index, _uncontrollable_sound);
  } else if (!PLATFORM_STATE(platform, _platform_is_moving)) {
    // The next update lowers this to -1 and the platform starts moving in that tick.
    platform->ticks_until_restart = 0;
  } else if (PLATFORM_FLAG(platform, _platform_reverses_direction_when_obstructed)) {
    // The direction is turned first, since the starting sound is chosen by it.
    set_state(platform, _platform_is_extending, !PLATFORM_STATE(platform, _platform_is_extending));
    play_platform_sound(platform_index, _starting_sound);
  } else {
    play_platform_sound(platform_index, _uncontrollable_sound);
  }
}

// The sound depends on the platform's state at the time of the call, so flags have to be up to
// date before it. NONE as the chosen sound means silence, while a kind not listed fails the
// assertion.
void play_platform_sound(int16 platform_index, int16 sound_kind)
{
  const platform_data* platform = platform_data_at(platform_index);
  const platform_definition* definition = get_platform_definition(platform->type);
  int16 sound = NONE;
  switch (sound_kind) {
  case _stopping_sound:
    // The contracted mark decides here, not the direction: by the time a stop is heard,
    // update_one_platform has already turned the direction for the next move.
    if (definition)
      sound = PLATFORM_STATE(platform, _platform_is_fully_contracted) ? definition->stop_contract_sound
                                                                      : definition->stop_extend_sound;
    break;
  case _starting_sound:
    if (definition)
      sound = PLATFORM_STATE(platform, _platform_is_extending) ? definition->start_extend_sound
                                                               : definition->start_contract_sound;
    break;
  case _obstructed_sound:
    if (definition)
      sound = definition->obstructed_sound;
    break;
  case _uncontrollable_sound:
    if (definition)
      sound = definition->uncontrollable_sound;
    break;
  default:
    vassert(false);
  }
  if (sound != NONE)
    play_polygon_sound(platform->polygon_index, sound);
  // Done even when there is no sound to play, because a change in the platform's movement can
  // matter to its moving sound as well.
  services().update_ambient_sounds();
}

// ---- Questions ----

bool platform_is_active(int16 platform_index)
{
  return PLATFORM_STATE(platform_data_at(platform_index), _platform_is_active);
}

// A platform not yet activated is usable. After that it is usable only while it is active and may
// be switched off from outside; one that has run and stopped is not.
bool platform_switch_usable(int16 platform_index)
{
  const platform_data* platform = platform_data_at(platform_index);
  return !(PLATFORM_STATE(platform, _platform_has_been_activated) &&
           (!PLATFORM_STATE(platform, _platform_is_active) ||
            PLATFORM_FLAG(platform, _platform_cannot_be_externally_deactivated)));
}

// A door the player cannot work still counts if its type has a sound to refuse with. One that may
// start only once stops counting after its first activation.
bool platform_is_player_door(int16 platform_index)
{
  const platform_data* platform = platform_data_at(platform_index);
  const platform_definition* definition = get_platform_definition(platform->type);
  if (!definition || !PLATFORM_FLAG(platform, _platform_is_door))
    return false;
  if (!PLATFORM_FLAG(platform, _platform_is_player_controllable) && definition->uncontrollable_sound == NONE)
    return false;
  return !(PLATFORM_FLAG(platform, _platform_activates_only_once) &&
           PLATFORM_STATE(platform, _platform_has_been_activated));
}

int16 platform_moving_sound(int16 platform_index)
{
  const platform_definition* definition = get_platform_definition(platform_data_at(platform_index)->type);
  return definition ? definition->moving_sound : NONE;
}

// Answers for a monster on the platform that wants to step into polygon_index. The step is tested
// at the heights the platform has when it is ready for it, and the answer tells whether that is
// now or later.
int16 platform_allows_monster_exit(int16 platform_index, int16 polygon_index, world_distance height,
                                   world_distance minimum_ledge_delta, world_distance maximum_ledge_delta)
{
  const platform_data* platform = platform_data_at(platform_index);
  const polygon_data* own = polygon_data_at(platform->polygon_index);
  const polygon_data* destination = polygon_data_at(polygon_index);
  int32 elevation, ceiling_limit;
  int16 answer = _exit_is_legal;
  if (PLATFORM_FLAG(platform, _platform_is_door)) {
    // A door is judged as if fully open, whatever its present position, and the answer is then
    // legal rather than legal later.
    elevation = platform->minimum_floor_height;
    ceiling_limit = platform->maximum_ceiling_height;
  } else {
    elevation = own->floor_height;
    ceiling_limit = own->ceiling_height;
    // A working lift travels between its two ends, so a destination level with either one is
    // judged as if the lift were there. With ends at 0 and 1024, the lift at 300 and the
    // destination at 1024, the drop is 0 and the exit will be legal; once the lift stands at 1024
    // it is legal now.
    if (PLATFORM_STATE(platform, _platform_is_active) && floor_only(platform) &&
        (destination->floor_height == platform->minimum_floor_height ||
         destination->floor_height == platform->maximum_floor_height)) {
      elevation = destination->floor_height;
      answer = elevation == platform->floor_height ? _exit_is_legal : _exit_will_be_legal;
    }
  }
  // Negative for a step down: going from 256 to 0 gives -256, which must not be below
  // minimum_ledge_delta.
  const int32 drop = int32(destination->floor_height) - elevation;
  // The monster has to fit between the lower of the two ceilings and the higher of the two floors.
  const int32 room = std::min<int32>(ceiling_limit, destination->ceiling_height) -
                     std::max<int32>(elevation, destination->floor_height);
  if (drop >= minimum_ledge_delta && drop <= maximum_ledge_delta && room >= height)
    return answer;
  return _exit_is_illegal;
}

// The reverse of leaving: the monster stands in polygon_index and the climb is counted from there
// to the platform. A platform that fits neither of the special cases is judged at its present
// heights.
int16 platform_allows_monster_entry(int16 platform_index, int16 polygon_index, world_distance height,
                                    world_distance minimum_ledge_delta, world_distance maximum_ledge_delta)
{
  const platform_data* platform = platform_data_at(platform_index);
  const polygon_data* own = polygon_data_at(platform->polygon_index);
  const polygon_data* source = polygon_data_at(polygon_index);
  int32 elevation = own->floor_height, ceiling_limit = own->ceiling_height;
  int16 answer = _entry_is_legal;
  // A door that monsters can open and whose delay is 30 ticks or more is judged as open, and entry
  // is legal later unless the door is fully contracted now. Other doors go on to the test for
  // lifts or are judged as they stand.
  if (PLATFORM_FLAG(platform, _platform_is_door) && PLATFORM_FLAG(platform, _platform_is_monster_controllable) &&
      platform->delay > 29) {
    elevation = platform->minimum_floor_height;
    ceiling_limit = platform->maximum_ceiling_height;
    if (!PLATFORM_STATE(platform, _platform_is_fully_contracted))
      answer = _entry_will_be_legal;
  } else if (PLATFORM_STATE(platform, _platform_is_active) && floor_only(platform) &&
             platform->maximum_floor_height != platform->minimum_ceiling_height) {
    // For a working lift the end level with the monster's own floor is used: from 0, beside a lift
    // with ends at 0 and 1024, entry is judged with the lift down. A floor that rises right up to
    // its ceiling is kept out by the condition above, as it leaves no room at the top.
    bool matched = true;
    if (source->floor_height == platform->minimum_floor_height)
      ceiling_limit = platform->maximum_ceiling_height;
    else if (source->floor_height == platform->maximum_floor_height)
      ceiling_limit = platform->minimum_ceiling_height;
    else
      matched = false;
    if (matched) {
      elevation = source->floor_height;
      answer = elevation == platform->floor_height ? _entry_is_legal : _entry_will_be_legal;
    }
  }
  // Positive for a step up onto the platform: from 0 to 256 gives 256, where leaving by the same
  // step gives -256.
  const int32 climb = elevation - int32(source->floor_height);
  const int32 room = std::min<int32>(ceiling_limit, source->ceiling_height) -
                     std::max<int32>(elevation, source->floor_height);
  if (climb >= minimum_ledge_delta && climb <= maximum_ledge_delta && room >= height)
    return answer;
  return _entry_is_illegal;
}

// ---- Stored forms ----

constexpr stored_field static_platform_data_fields[] = {
    STORED_INTEGER(static_platform_data, type),
    STORED_INTEGER(static_platform_data, speed),
    STORED_INTEGER(static_platform_data, delay),
    STORED_INTEGER(static_platform_data, maximum_height),
    STORED_INTEGER(static_platform_data, minimum_height),
    STORED_INTEGER(static_platform_data, static_flags),
    STORED_INTEGER(static_platform_data, polygon_index),
    STORED_INTEGER(static_platform_data, tag),
    STORED_RESERVED(14),
};
STORED_LAYOUT(static_platform_data);

// Has to come before the list for platform_data, which nests these records.
constexpr stored_field endpoint_owner_data_fields[] = {
    STORED_INTEGER(endpoint_owner_data, first_polygon_index),
    STORED_INTEGER(endpoint_owner_data, polygon_index_count),
    STORED_INTEGER(endpoint_owner_data, first_line_index),
    STORED_INTEGER(endpoint_owner_data, line_index_count),
};
STORED_LAYOUT(endpoint_owner_data);

// The order of the entries is part of the stored form and differs from the static record, where
// the flags follow the heights. Moving an entry would change how stored platforms are read.
constexpr stored_field platform_data_fields[] = {
    STORED_INTEGER(platform_data, type),
    STORED_INTEGER(platform_data, static_flags),
    STORED_INTEGER(platform_data, speed),
    STORED_INTEGER(platform_data, delay),
    STORED_INTEGER(platform_data, minimum_floor_height),
    STORED_INTEGER(platform_data, maximum_floor_height),
    STORED_INTEGER(platform_data, minimum_ceiling_height),
    STORED_INTEGER(platform_data, maximum_ceiling_height),
    STORED_INTEGER(platform_data, polygon_index),
    STORED_INTEGER(platform_data, dynamic_flags),
    STORED_INTEGER(platform_data, floor_height),
    STORED_INTEGER(platform_data, ceiling_height),
    STORED_INTEGER(platform_data, ticks_until_restart),
    STORED_RECORD(platform_data, endpoint_owners, endpoint_owner_data),
    STORED_INTEGER(platform_data, parent_platform_index),
    STORED_INTEGER(platform_data, tag),
    STORED_RESERVED(44),
};
STORED_LAYOUT(platform_data);

// No routines are made here for endpoint_owner_data, which is stored as part of platform_data.
STORED_FORM_ROUTINES(static_platform_data, vassert)
STORED_FORM_ROUTINES(platform_data, vassert)

XML_ElementParser* platforms_parser_tree()
{
  // Joined from the inside out, damage within platform within platforms. The parser returned is a
  // static object, so the pointer stays valid for the caller.
  PlatformParser.attach_child(get_damage_parser());
  PlatformsParser.attach_child(&PlatformParser);
  return &PlatformsParser;
}
