// World objects: creating and removing them, the polygons' object lists,
// parasitic objects riding on a host, moving objects between polygons,
// changing a polygon's heights with its occupants, one tick of shape
// animation, the view of a shape a viewer sees, sounds at objects and the
// limit on leftovers (garbage objects).
#ifndef CORVANE_OBJECTS_H
#define CORVANE_OBJECTS_H

#include "map.h"

// Object flags besides the owner kind and the used bit.
const uint16 _object_is_invisible = 0x0020;
const uint16 _object_display_bits = 0x0300; // a new parasite copies them from its host
const uint16 _object_transfer_period_ended = 0x0400;
const uint16 _object_animation_wrapped = 0x0800;
const uint16 _object_reached_key_frame = 0x1000;
const uint16 _object_changed_frame = 0x2000;
// The four bits above describe only the latest animate_object call.
const uint16 _object_animation_bits = 0x3C00;

#define OBJECT_IS_INVISIBLE(o) (((o)->flags & _object_is_invisible) != 0)
#define OBJECT_IS_VISIBLE(o) (!OBJECT_IS_INVISIBLE(o))
#define SET_OBJECT_INVISIBILITY(o, v) \
  ((o)->flags = uint16((v) ? ((o)->flags | _object_is_invisible) : ((o)->flags & ~_object_is_invisible)))

// The sequence word: bits 12-15 the frame, bits 0-11 the ticks within it.
#define GET_SEQUENCE_FRAME(s) (((s) >> 12) & 0xF)
#define GET_SEQUENCE_TICKS(s) ((s)&0x0FFF)
#define BUILD_SEQUENCE(frame, ticks) (uint16((((frame)&0xF) << 12) | ((ticks)&0x0FFF)))

// Map object flags as a location carries them.
const uint16 _object_location_is_invisible = 0x0001;
const uint16 _object_location_from_ceiling = 0x0002;

// Where something is placed: a location whose z counts from the polygon's
// floor (or ceiling), a facing and the map object's flags.
struct object_location {
  world_coord3d location;
  int16 polygon_index;
  angle yaw;
  angle pitch;
  uint16 flags;
};

// What the renderer draws of an object seen from a point; collection_code is
// NONE when nothing is to be drawn.
struct shape_and_transfer_mode {
  int16 collection_code; // collection and colour table
  int16 low_level_shape_index;
  int16 transfer_mode;
  _fixed transfer_phase; // fraction of the period, 16.16
  int16 frame;
  int16 next_frame;
  int16 ticks_since_last_update;
  int16 ticks_per_frame;
};

// Owner kind 7 objects kept per polygon and per level; doubled by the
// graphics preference.
const int MAXIMUM_GARBAGE_OBJECTS_PER_POLYGON = 10;
const int MAXIMUM_GARBAGE_OBJECTS_PER_MAP = 256;

// ---- Creation and removal ----

// The first free slot, initialised; NONE when the array is full, or when
// only the room kept for players' bodies is left (below).  The location and
// the transfer period are left as the slot had them.
int16 allocate_object(shape_ref shape, angle facing);
size_t free_object_slot_count();

// Room kept for the players' bodies still to be made as a level is set up:
// a level's scenery and a new game's first monsters and items are placed
// before the players get their bodies, and must not take their slots.
// Until the bodies are made, every other object leaves two object slots
// free for each (legs and torso), and every other monster one monster slot
// (create_monster).  A body about to be made takes its room first.
void keep_room_for_player_bodies(int16 bodies);
void take_room_for_player_body();
int16 player_bodies_with_room_kept();
int16 new_object_in_polygon(const world_coord3d& location, int16 polygon_index, shape_ref shape, angle facing);
int16 new_object_on_floor(const world_point2d& location, int16 polygon_index, shape_ref shape, angle facing);
int16 new_object_at_location(const object_location& location, shape_ref shape);
// A new object at the end of the host's parasitic chain; fatal when no slot
// is free.
int16 attach_parasitic_object(int16 host_index, shape_ref shape, angle facing);
// Frees the host's parasitic chain; returns the first parasite's record.
object_data* remove_parasitic_object(int16 host_index);
// Unlinks the object, frees it and its parasites, and lets the sounds that
// followed it play on in place.
void remove_object(int16 object_index);
// Fatal when the object is not in that polygon's list.
void remove_object_from_polygon_list(int16 object_index, int16 polygon_index);
void unlink_object_from_polygon(int16 object_index);
// Every polygon's list anew from the used objects that are not parasites.
void rebuild_polygon_object_lists();
// Makes the object a leftover, removing an older one when too many are kept.
void turn_object_into_garbage(int16 object_index);

// ---- Movement ----

// Moves the object (and its parasites) to location; with polygon_index NONE
// the polygon is found by walking from the old location.  A walk that leaves
// the map keeps the old polygon and puts location at its centre.  Returns
// whether the polygon changed (or the location was replaced).
bool translate_object(int16 object_index, world_coord3d& location, int16 polygon_index);
// Sets a polygon's heights when every occupant fits; false (nothing changed)
// otherwise.
bool change_polygon_height(int16 polygon_index, world_distance new_floor_height, world_distance new_ceiling_height,
                           const damage_definition* damage);

// ---- Animation and display ----

// One tick of the object's shape animation and of its visible parasites'.
void animate_object(int16 object_index);
void set_object_shape_and_transfer_mode(int16 object_index, shape_ref shape, int16 transfer_mode);
// For shapes of randomly chosen still frames: sets the shape at a random
// frame and returns true; false otherwise (nothing changes).
bool randomize_object_sequence(int16 object_index, shape_ref shape);
void object_view_shape(const world_point2d& viewer, int16 object_index, shape_and_transfer_mode& data);
void sound_at_object(int16 object_index, int16 sound_index);
// Where the object's sounds are heard from (a monster's sound location);
// false when no object in use has the index.
struct world_location3d;
bool get_object_sound_location(int16 object_index, world_location3d& location);
_fixed object_light_intensity(int16 object_index);

// ---- Undoing a prediction ----

// Puts the object back in front of next_object (NONE: at the end) of its
// polygon's list at the next perform_deferred_object_insertions.
void defer_object_insertion(int16 object_index, int16 next_object);
void perform_deferred_object_insertions();
size_t deferred_object_insertion_count();
// Room for a deferred insertion of every object, made when a level is
// entered, so that undoing a prediction inside a tick allocates nothing.
void reserve_deferred_object_insertions();

#endif
