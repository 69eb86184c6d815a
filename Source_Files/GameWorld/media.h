// Liquid records.
#ifndef CORVANE_MEDIA_H
#define CORVANE_MEDIA_H

#include "map.h"

class XML_ElementParser;

const int NUMBER_OF_MEDIA_TYPES = 5;
const size_t SIZEOF_media_data = 32;

struct media_data {
  int16 type;
  uint16 flags;
  int16 light_index;
  angle current_direction;
  world_distance current_magnitude;
  world_distance low;
  world_distance high;
  world_distance origin_x;
  world_distance origin_y;
  world_distance height;
  _fixed minimum_light_intensity;
  shape_ref texture;
  int16 transfer_mode;
};

// Sized per level.
extern world_array<media_data> medias;

// Sound kinds of a liquid: 0-4 bodies passing through or splashing, 5 and 6
// the ambient sound above and below the surface, 7 and 8 a platform's floor
// or ceiling going below or above it.
enum {
  _media_sound_feet_entering,
  _media_sound_feet_leaving,
  _media_sound_head_entering,
  _media_sound_head_leaving,
  _media_sound_splashing,
  _media_sound_ambient_over,
  _media_sound_ambient_under,
  _media_sound_platform_entering,
  _media_sound_platform_leaving,
  NUMBER_OF_MEDIA_SOUNDS
};

const int NUMBER_OF_MEDIA_DETONATION_TYPES = 4;

// A liquid type's look, damage, splashes and sounds.
struct media_definition {
  int16 collection;
  int16 shape;
  int16 carried[2]; // kept with the type, read by nothing
  int16 transfer_mode;
  int16 damage_frequency; // damage only on ticks with none of these bits set
  damage_definition damage; // type NONE: harmless
  int16 detonation_effects[NUMBER_OF_MEDIA_DETONATION_TYPES];
  int16 sounds[NUMBER_OF_MEDIA_SOUNDS];
  int16 submerged_fade_effect;
};

// ---- Operations ----

// Level load: the record in the first free slot, its origins at 0 and its
// height set from its light; NONE when every slot is used.
int16 new_media(const media_data& data);
// One tick of every used liquid: height from its light, texture drift.
void update_media();

// The record, or null for an index out of range or an unused slot.
media_data* media_data_at(size_t media_index);
// The last used slot plus one; 0 when none is used.
int16 media_count_to_save();

// Questions about the liquid of a polygon; an unused index or a type
// without definition answers none.
int16 get_media_sound(int16 media_index, int16 sound_kind);
// Stores the effect of that detonation kind when the type has one; else
// leaves effect as it was.
void get_media_detonation_effect(int16 media_index, int16 detonation_kind, int16& effect);
// The type's damage with its scale set to scale, or null when the liquid is
// harmless or this tick is not one of its damage ticks.
damage_definition* get_media_damage(int16 media_index, _fixed scale);
int16 get_media_submerged_fade_effect(int16 media_index);
bool media_type_is_dangerous(int16 media_type);
bool media_type_in_environment(int16 media_type, int16 environment_code);

// Checks a liquid read from a level or a saved game before it is used:
// false when its current direction lies outside the angle tables.
bool media_data_is_valid(const media_data& media);

// Stored form; the buffer holds exactly Count records.
struct stored_layout;
extern const stored_layout media_data_layout;

const uint8* unpack_media_data(const uint8* Stream, media_data* Objects, size_t Count);
uint8* pack_media_data(uint8* Stream, const media_data* Objects, size_t Count);

// The "liquids" element with its "liquid" child.
XML_ElementParser* liquids_parser_tree();

#endif
