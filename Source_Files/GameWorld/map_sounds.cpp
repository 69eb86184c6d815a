// Map sounds: the listener, the ambient sources around it, obstruction, the
// random sound images and sounds at places of the map.
#include "map_sounds.h"

#include "game_states.h"
#include "lightsource.h"
#include "map.h"
#include "map_geometry.h"
#include "media.h"
#include "platforms.h"
#include "player.h"
#include "world.h"
#include "world_services.h"

namespace {

// A liquid whose ambient sound the floor hides once the surface drops below
// it.
const uint16 _media_sound_obstructed_by_floor = 0x0001;

// One shared buffer: sound_listener_location refills it and hands out its address, so a pointer
// kept from an earlier call sees the newer position.
world_location3d listener;

// Saturates instead of wrapping, so a sum of 40000 becomes 32767 and not a negative number.
inline int16 clamp_to_int16(int32 value)
{
  return value > INT16_MAX ? int16(INT16_MAX) : value < INT16_MIN ? int16(INT16_MIN) : int16(value);
}

// The count and the array size are kept separately, so an index has to lie below both.
bool polygon_index_is_valid(int32 index)
{
  return index >= 0 && index < dynamic_world->polygon_count && size_t(index) < map_polygons.size();
}

// The polygon's liquid when it has one in use, else null.
media_data* liquid_of(const polygon_data* polygon)
{
  // Going through uint16 keeps a negative index within 16 bits: -2 is passed on as 65534.
  return polygon->media_index == NONE ? nullptr : media_data_at(size_t(uint16(polygon->media_index)));
}

// Writes media_index only when it returns true, so a caller's initial NONE survives otherwise. The
// location's polygon index must already be valid.
bool below_liquid(const world_location3d& location, int16* media_index)
{
  const polygon_data* polygon = polygon_data_at(location.polygon_index);
  const media_data* media = liquid_of(polygon);
  // A point exactly at the surface counts as above it.
  if (!media || location.point.z >= media->height)
    return false;
  *media_index = polygon->media_index;
  return true;
}

// The platform of a platform polygon whose dynamic flags carry all of flags,
// or NONE.
int16 platform_with_flags(const polygon_data* polygon, uint16 flags)
{
  if (polygon->type != _polygon_is_platform)
    return NONE;
  // For a platform polygon, permutation holds the index of its platform.
  const int16 index = polygon->permutation;
  if (index < 0 || index >= dynamic_world->platform_count || size_t(index) >= platforms.size())
    return NONE;
  // Every requested bit must be set: asked for active and moving, a platform that is active but at
  // rest gives NONE.
  return (platforms[size_t(index)].dynamic_flags & flags) == flags ? index : int16(NONE);
}

// The polygon's NONE-terminated run of sound-source map objects, walked no
// further than the map indexes reach.
void enumerate_sound_sources(void* data, ambient_sound_source_callback callback, world_location3d* l,
                             const polygon_data* p, bool submerged)
{
  if (p->sound_source_indexes == NONE)
    return;
  const int32 map_index_count = dynamic_world->map_index_count;
  for (int32 entry = p->sound_source_indexes; entry >= 0 && entry < map_index_count; ++entry) {
    const int16* index = get_map_indexes(entry, 1);
    // A negative entry, the terminator included, or one past the objects ends the whole run, while
    // an object in a bad polygon is merely skipped below.
    if (!index || *index < 0 || size_t(*index) >= map_objects.size())
      break;
    const map_object& source_object = map_objects[size_t(*index)];
    if (!polygon_index_is_valid(source_object.polygon_index))
      continue;
    const polygon_data* q = polygon_data_at(source_object.polygon_index);
    const media_data* q_liquid = liquid_of(q);

    // A source's facing is its volume, or, when negative, the negated index of a light whose
    // intensity sets it: -5 reads light 5, and an intensity of 32768 gives 128. Zero is a plain
    // volume, so light 0 cannot be chosen this way.
    int16 volume = source_object.facing;
    if (volume < 0)
      volume = int16(current_light_intensity(size_t(-int32(volume))) >> 8);
    int16 sound_index = source_object.index;

    world_location3d source;
    source.point = source_object.location;
    source.polygon_index = source_object.polygon_index;
    world_distance base = q->floor_height;
    if (source_object.flags & _sound_source_hangs_from_ceiling)
      base = q->ceiling_height;
    else if ((source_object.flags & _sound_source_floats_on_liquid) && q_liquid)
      base = q_liquid->height;
    // The object's own z is an offset from the chosen base: -100 hung from a ceiling at 1024 ends
    // at 924.
    source.point.z = world_distance(source.point.z + base);

    // Such a source is heard only while its platform moves, and the platform's moving sound
    // replaces the object's own.
    if (source_object.flags & _sound_source_is_on_platform) {
      const int16 platform_index = platform_with_flags(q, _platform_is_moving);
      if (platform_index == NONE)
        continue;
      sound_index = platform_moving_sound(platform_index);
      // Taking the listener's height removes any vertical distance. It must precede the submerged
      // test, which a source in the listener's own liquid then passes.
      source.point.z = l->point.z;
    }
    // A submerged listener hears only sources below the surface of the same liquid; one above the
    // surface gets no such filtering here.
    if (submerged && !(q_liquid && source.point.z < q_liquid->height && q->media_index == p->media_index))
      continue;
    // The source is a local, so its address is good only during the callback.
    callback(data, &source, l, sound_index, volume);
  }
}

} // namespace

// Null when no game is in progress, there is no current player or the camera's polygon is invalid;
// callers can therefore use the returned polygon index unchecked.
world_location3d* sound_listener_location()
{
  if (services().get_game_state() != _game_in_progress || !current_player)
    return nullptr;
  listener.point = current_player->camera_location;
  listener.polygon_index = current_player->camera_polygon_index;
  return polygon_index_is_valid(listener.polygon_index) ? &listener : nullptr;
}

// Reports the sounds of the listener's own polygon first, then its listed map objects. A null
// source passed to the callback marks a sound without a place.
void enumerate_ambient_sources(void* data, ambient_sound_source_callback callback)
{
  world_location3d* l = sound_listener_location();
  if (!l)
    return;
  polygon_data* p = polygon_data_at(l->polygon_index);
  const media_data* liquid = liquid_of(p);

  bool submerged = false;
  // Under the surface, the liquid's own sound replaces both the polygon's ambient image and the
  // sound heard over the liquid; platform and object sources still follow.
  if (liquid && l->point.z < liquid->height) {
    callback(data, nullptr, l, get_media_sound(p->media_index, _media_sound_ambient_under),
             MAXIMUM_AMBIENT_SOUND_VOLUME);
    submerged = true;
  } else {
    if (p->ambient_sound_image_index != NONE) {
      // An index without an image is reset to NONE, so later calls don't look it up again.
      const ambient_sound_image_data* image = get_ambient_sound_image(p->ambient_sound_image_index);
      if (image)
        callback(data, nullptr, l, image->sound_index, image->volume);
      else
        p->ambient_sound_image_index = NONE;
    }
    // With the floor at 0 and the surface at -100, a liquid carrying the flag is silent and one
    // without it is still heard.
    if (liquid && (liquid->height >= p->floor_height || !(liquid->flags & _media_sound_obstructed_by_floor))) {
      // Directly above or below the listener, so only the height difference separates them.
      world_location3d surface;
      surface.point.x = l->point.x;
      surface.point.y = l->point.y;
      surface.point.z = liquid->height;
      surface.polygon_index = l->polygon_index;
      callback(data, &surface, l, get_media_sound(p->media_index, _media_sound_ambient_over),
               MAXIMUM_AMBIENT_SOUND_VOLUME);
    }
  }

  // The platform must be active as well as moving here, whereas a map object on a platform asks
  // only for moving.
  const int16 platform_index = platform_with_flags(p, _platform_is_active | _platform_is_moving);
  if (platform_index != NONE) {
    world_location3d floor;
    floor.point.x = l->point.x;
    floor.point.y = l->point.y;
    floor.point.z = p->floor_height;
    floor.polygon_index = l->polygon_index;
    callback(data, &floor, l, platform_moving_sound(platform_index), MAXIMUM_AMBIENT_SOUND_VOLUME);
  }

  enumerate_sound_sources(data, callback, l, p, submerged);
}

// Gives at most one flag, and a blocked line takes precedence over liquids. Without a listener or
// a source the result is 0.
uint16 sound_obstruction_flags(const world_location3d* source)
{
  const world_location3d* l = sound_listener_location();
  if (!l || !source)
    return 0;
  const world_point2d source_point = {source->point.x, source->point.y};
  const world_point2d listener_point = {l->point.x, l->point.y};
  if (line_is_obstructed(source->polygon_index, source_point, l->polygon_index, listener_point))
    return _sound_was_obstructed;
  int16 source_liquid = NONE, listener_liquid = NONE;
  const bool source_under = below_liquid(*source, &source_liquid);
  const bool listener_under = below_liquid(*l, &listener_liquid);
  // Sharing one liquid only muffles the sound; two different liquids obstruct it, as does a
  // surface between source and listener.
  if (source_under && listener_under)
    return source_liquid == listener_liquid ? _sound_was_media_muffled : _sound_was_media_obstructed;
  return source_under || listener_under ? _sound_was_media_obstructed : uint16(0);
}

// Each call advances the countdown of the image in the camera's polygon by one step. A phase of 2
// takes two silent calls to reach 0, and the third plays the sound and draws a new phase.
void update_random_sound_image()
{
  if (!current_player || !polygon_index_is_valid(current_player->camera_polygon_index))
    return;
  polygon_data* polygon = polygon_data_at(current_player->camera_polygon_index);
  if (polygon->random_sound_image_index == NONE)
    return;
  random_sound_image_data* image = get_random_sound_image(polygon->random_sound_image_index);
  if (!image) {
    polygon->random_sound_image_index = NONE;
    return;
  }

  // A negative phase falls through to the reset below without playing anything.
  if (image->phase != 0) {
    image->phase = int16(image->phase - 1);
    if (image->phase >= 0)
      return;
  } else {
    // Presentation only: the local generator, never the world's.
    int32 volume = image->volume;
    angle direction = image->direction;
    _fixed pitch = image->pitch;
    // The zero tests on the deltas matter because a remainder by zero is undefined. A delta of 10
    // shifts the value by less than 10.
    if (image->delta_volume != 0)
      volume += int32(next_local_random()) % int32(image->delta_volume);
    if (image->delta_direction != 0)
      direction = angle(NORMALIZE_ANGLE(direction + int32(next_local_random()) % int32(image->delta_direction)));
    if (image->delta_pitch != 0)
      pitch += _fixed(int64(next_local_random()) % int64(image->delta_pitch));
    services().play_directional_sound(services().random_sound_index(image->sound_index),
                           (image->flags & _sound_image_is_non_directional) ? angle(NONE) : direction,
                           clamp_to_int16(volume), pitch);
  }

  // The next wait is drawn afresh each time and clamped to fit the 16-bit phase.
  int32 phase = image->period;
  if (image->delta_period != 0)
    phase += int32(next_local_random()) % int32(image->delta_period);
  image->phase = clamp_to_int16(phase);
}

// The point's z is an absolute height, not an offset from the floor.
void play_world_sound(int16 polygon_index, const world_coord3d* point, int16 sound_index)
{
  world_location3d source;
  source.point = *point;
  source.polygon_index = polygon_index;
  services().play_sound(sound_index, &source, NONE, FIXED_ONE);
}

// Places the sound at the polygon's centre, at its current floor height; the index must be valid.
void play_polygon_sound(int16 polygon_index, int16 sound_index)
{
  world_point2d centre;
  polygon_centroid(polygon_index, centre);
  const world_coord3d point = {centre.x, centre.y, polygon_data_at(polygon_index)->floor_height};
  play_world_sound(polygon_index, &point, sound_index);
}

// Heard from the middle of the side's line, but assigned to the polygon the side belongs to, which
// settles which side of the line it is on.
void play_side_sound(int16 side_index, int16 sound_index, _fixed pitch)
{
  const side_data* side = side_data_at(side_index);
  world_location3d source;
  find_line_center(side->line_index, source.point);
  source.polygon_index = side->polygon_index;
  services().play_sound(sound_index, &source, NONE, pitch);
}
