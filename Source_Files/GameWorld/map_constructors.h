// Stored forms of the map records: big-endian, packed field by field from
// each record's table.
//
// Each unpack_ routine reads Count records from a byte buffer into an array
// and each pack_ routine writes Count records out; the buffer holds exactly
// Count times the record's SIZEOF_ size.  Both return the position after the
// last record and stop fatally when they did not move exactly that far.
// Reserved bytes are skipped on reading and written as zeros.
#ifndef CORVANE_MAP_CONSTRUCTORS_H
#define CORVANE_MAP_CONSTRUCTORS_H

#include <cstddef>

#include "csalerts.h"
#include "map.h"
#include "stored_record.h"

// A 3-D point inside larger records.
const size_t SIZEOF_world_coord3d = 6;

// The tables of the map records, also nested in the records of other modules.
extern const stored_layout world_point2d_layout;
extern const stored_layout world_coord3d_layout;
extern const stored_layout endpoint_data_layout;
extern const stored_layout line_data_layout;
extern const stored_layout side_texture_definition_layout;
extern const stored_layout side_exclusion_zone_layout;
extern const stored_layout side_data_layout;
extern const stored_layout polygon_data_layout;
extern const stored_layout map_object_layout;
extern const stored_layout map_annotation_layout;
extern const stored_layout static_data_layout;
extern const stored_layout directory_data_layout;
extern const stored_layout object_frequency_definition_layout;
extern const stored_layout ambient_sound_image_data_layout;
extern const stored_layout random_sound_image_data_layout;
extern const stored_layout object_data_layout;
extern const stored_layout damage_definition_layout;
extern const stored_layout game_setup_data_layout;
extern const stored_layout dynamic_data_layout;

// The final check of every pack_ and unpack_ routine; S is the moving
// position, Stream the start, Count the number of records.
#define CHECK_STORED_LENGTH(record) STORED_LENGTH_CHECK(vassert, record)

#define DECLARE_STORED_FORM(record)                                                  \
  const uint8* unpack_##record(const uint8* Stream, record* Objects, size_t Count); \
  uint8* pack_##record(uint8* Stream, const record* Objects, size_t Count);

DECLARE_STORED_FORM(world_point2d)
DECLARE_STORED_FORM(endpoint_data)
DECLARE_STORED_FORM(line_data)
DECLARE_STORED_FORM(side_data)
DECLARE_STORED_FORM(polygon_data)
DECLARE_STORED_FORM(map_object)
DECLARE_STORED_FORM(map_annotation)
DECLARE_STORED_FORM(static_data)
DECLARE_STORED_FORM(object_frequency_definition)
DECLARE_STORED_FORM(ambient_sound_image_data)
DECLARE_STORED_FORM(random_sound_image_data)
DECLARE_STORED_FORM(object_data)
DECLARE_STORED_FORM(dynamic_data)
DECLARE_STORED_FORM(damage_definition)

#undef DECLARE_STORED_FORM

// Damage descriptions sit inside larger records, whose routines walk a
// buffer they may also write: these overloads keep the caller's pointer type.
uint8* unpack_damage_definition(uint8* Stream, damage_definition* Objects, size_t Count);

// One exclusion zone of four points, advancing the caller's position.
void unpack_side_exclusion_zone(const uint8*& S, side_exclusion_zone& zone);
void pack_side_exclusion_zone(uint8*& S, const side_exclusion_zone& zone);

// One level's directory entry of a map file (read only).
const uint8* unpack_directory_data(const uint8* Stream, directory_data* Objects);

// Copies the whole set-up, cheat flags included.
void copy_game_setup(const game_setup_data* source, game_setup_data* destination);

#endif
