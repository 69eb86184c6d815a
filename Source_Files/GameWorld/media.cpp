// Liquids: their types, the per-tick height and drift, the questions other
// modules ask about a polygon's liquid, the stored form and the "liquids"
// element.
#include "media.h"

#include <memory>
#include <new>

#include "DamageParser.h"
#include "XML_IndexedDefinitionParser.h"
#include "csalerts.h"
#include "effects.h"
#include "lightsource.h"
#include "stored_record.h"
#include "texture_environments.h"

namespace {

// Rows are indexed by liquid type, and the "liquids" element edits them in place, so these values
// are defaults. The number just before each damage record is a bit mask tested against the tick
// count: 15 for lava lets damage through on one tick in 16, 7 for goo on one tick in 8.
media_definition media_definitions[NUMBER_OF_MEDIA_TYPES] = {
    // water
    {17, 19, {1, 0}, 0, 0, {NONE, 0, 0, 0, FIXED_ONE}, {34, 35, 36, 37},
     {NONE, NONE, 110, 109, 108, 0, 4, 110, 109}, 0},
    // lava
    {18, 12, {1, 0}, 0, 15, {17, 1, 16, 0, FIXED_ONE}, {38, 39, 40, 41},
     {NONE, NONE, 115, 116, 114, 2, 4, 115, 116}, 1},
    // goo
    {21, 5, {1, 0}, 0, 7, {19, 1, 8, 0, FIXED_ONE}, {46, 47, 48, 49},
     {NONE, NONE, 115, 116, 114, 3, 4, 115, 116}, 4},
    // sewage
    {19, 13, {1, 0}, 0, 0, {NONE, 0, 0, 0, FIXED_ONE}, {42, 43, 44, 45},
     {NONE, NONE, 122, 121, NONE, 1, 4, 122, 121}, 2},
    // the fifth, of collection 20
    {20, 13, {1, 0}, 0, 0, {NONE, 0, 0, 0, FIXED_ONE}, {67, 68, 69, 70},
     {NONE, NONE, 122, 121, NONE, 1, 4, 122, 121}, 3},
};

media_definition* get_media_definition(int16 type)
{
  // The cast turns a negative type into a large number, so -1 becomes 65535 and fails the same
  // single test as a type past the end.
  return uint16(type) < NUMBER_OF_MEDIA_TYPES ? &media_definitions[type] : nullptr;
}

media_definition* definition_of_media(int16 media_index)
{
  // A negative index becomes a huge size_t here and is answered with null by the range check, so
  // callers may pass NONE for a polygon without liquid.
  const media_data* media = media_data_at(size_t(media_index));
  return media ? get_media_definition(media->type) : nullptr;
}

// Rebuilds the height and look of one liquid from its type and its light. Whatever these fields
// held before is overwritten, so a change to the light or to the type's row shows at the next
// call.
void update_one_media(media_data& media)
{
  const media_definition* definition = get_media_definition(media.type);
  if (SLOT_IS_FREE(&media) || !definition)
    return;
  const _fixed intensity = current_light_intensity(size_t(media.light_index));
  // The light slides the surface between low and high, with 65536 as full intensity: low 0, high
  // 1024 and intensity 32768 give 512.
  media.height = world_distance(media.low + ((int32(media.high - media.low) * intensity) >> 16));
  // The frame fills the low byte and the collection the bits above it: water's 19 and 17 give 19 +
  // 17 * 256 = 4371. The parser's limit of 255 for "frame" keeps it out of the collection's bits.
  media.texture = shape_ref(uint16(definition->shape) | uint16(definition->collection << 8));
  media.transfer_mode = definition->transfer_mode;
}

// ---- The "liquids" element ----

// One detonation effect or sound of the enclosing liquid: "type" picks the
// entry, "which" is its value; both are needed.
class XML_LqEntryParser : public XML_ElementParser {
public:
  XML_LqEntryParser(const char* name, int16 last_type, int16 last_value)
      : XML_ElementParser(name), last_type(last_type), last_value(last_value)
  {
  }

  // The entries of the liquid being read (last_type + 1 of them).
  int16* entries = nullptr;

  bool on_start() override
  {
    // The same parser object reads one entry after another, so the marks of the previous element
    // must go, or an entry lacking an attribute would silently reuse the old one.
    type_seen = value_seen = false;
    return true;
  }

  bool on_attribute(const char* tag, const char* value) override
  {
    // Read into locals: a refused number must not replace an accepted one.
    int16 v;
    if (xml_names_equal(tag, "type")) {
      if (!read_bounded_int16_value(value, v, 0, last_type))
        return false;
      type = v;
      type_seen = true;
      return true;
    }
    if (xml_names_equal(tag, "which")) {
      // NONE is accepted as a value, which lets a configuration take a sound or effect away from a
      // liquid.
      if (!read_bounded_int16_value(value, v, NONE, last_value))
        return false;
      which = v;
      value_seen = true;
      return true;
    }
    set_unrecognized_tag_error();
    return false;
  }

  bool on_attributes_done() override
  {
    // The table is written only after both attributes were read, so an incomplete entry changes
    // nothing.
    if (!(type_seen && value_seen)) {
      set_attributes_missing_error();
      return false;
    }
    if (entries)
      entries[type] = which;
    return true;
  }

private:
  const int16 last_type, last_value;
  int16 type = 0, which = 0;
  bool type_seen = false, value_seen = false;
};

// These two parsers are shared by all liquids. Their bounds are the last valid index and value, so
// an accepted type always fits the array that bind_children hands over.
XML_LqEntryParser LqSoundParser("sound", NUMBER_OF_MEDIA_SOUNDS - 1, INT16_MAX);
XML_LqEntryParser LqEffectParser("effect", NUMBER_OF_MEDIA_DETONATION_TYPES - 1, NUMBER_OF_EFFECT_TYPES - 1);

constexpr XML_RecordField<media_definition> liquid_fields[] = {
    xml_int16_field("coll", &media_definition::collection, 0, 31),
    xml_int16_field("frame", &media_definition::shape, 0, 255),
    xml_int16_field("transfer", &media_definition::transfer_mode, 0, 21),
    xml_int16_field("damage_freq", &media_definition::damage_frequency),
    xml_int16_field("submerged", &media_definition::submerged_fade_effect, 0, 4),
};

class XML_LiquidParser : public XML_IndexedDefinitionParser<media_definition, NUMBER_OF_MEDIA_TYPES> {
public:
  XML_LiquidParser() : XML_IndexedDefinitionParser("liquid", media_definitions, liquid_fields) {}

protected:
  void bind_children(media_definition& d) override
  {
    // The child parsers write straight into this liquid's row. They must be pointed at it before
    // its children are read, or entries would land in the liquid bound earlier.
    LqSoundParser.entries = d.sounds;
    LqEffectParser.entries = d.detonation_effects;
    bind_damage_parser(&d.damage);
  }
};

XML_ElementParser LiquidsParser("liquids");
XML_LiquidParser LiquidParser;

} // namespace

int16 new_media(const media_data& data)
{
  // The second bound keeps the index within what the int16 result can carry.
  for (size_t index = 0; index < medias.size() && index <= size_t(INT16_MAX); ++index) {
    media_data& media = medias[index];
    if (SLOT_IS_USED(&media))
      continue;
    media = data;
    MARK_SLOT_AS_USED(&media);
    media.origin_x = 0;
    media.origin_y = 0;
    // This has to follow the marking, because update_one_media skips a slot that is still free. It
    // also reads the light, so the light's intensity must already be available.
    update_one_media(media);
    return int16(index);
  }
  return NONE;
}

void update_media()
{
  for (media_data& media : medias) {
    if (SLOT_IS_FREE(&media))
      continue;
    update_one_media(media);
    const angle direction = angle(NORMALIZE_ANGLE(media.current_direction));
    // The drift moves along the current's direction and wraps at 1024, one texture repeat at most
    // being kept: 1020 plus 10 becomes 6, and 2 minus 5 becomes 1021.
    media.origin_x = world_distance(
        (media.origin_x + ((int32(cosine_table[direction]) * media.current_magnitude) >> TRIG_SHIFT)) & 1023);
    media.origin_y = world_distance(
        (media.origin_y + ((int32(media.current_magnitude) * sine_table[direction]) >> TRIG_SHIFT)) & 1023);
  }
}

media_data* media_data_at(size_t media_index)
{
  media_data* media = medias.element_or_null(media_index, medias.size());
  return (media && SLOT_IS_USED(media)) ? media : nullptr;
}

int16 media_count_to_save()
{
  return highest_used_slot_count(medias);
}

int16 get_media_sound(int16 media_index, int16 sound_kind)
{
  const media_definition* d = definition_of_media(media_index);
  if (!d || uint16(sound_kind) >= NUMBER_OF_MEDIA_SOUNDS)
    return NONE;
  return d->sounds[sound_kind];
}

void get_media_detonation_effect(int16 media_index, int16 detonation_kind, int16& effect)
{
  const media_definition* d = definition_of_media(media_index);
  if (!d || uint16(detonation_kind) >= NUMBER_OF_MEDIA_DETONATION_TYPES)
    return;
  // An entry of NONE leaves the caller's effect alone, so the caller can preset a default before
  // asking.
  if (d->detonation_effects[detonation_kind] != NONE)
    effect = d->detonation_effects[detonation_kind];
}

damage_definition* get_media_damage(int16 media_index, _fixed scale)
{
  media_definition* d = definition_of_media(media_index);
  if (!d || d->damage.type == NONE)
    return nullptr;
  vassert(dynamic_world);
  // With a mask of 15, ticks 0, 16 and 32 pass and 1 to 15 do not. A mask of 0 passes on every
  // tick.
  if (dynamic_world->tick_count & d->damage_frequency)
    return nullptr;
  // The scale is written into the shared type row and the result points there, so a later call for
  // the same type changes what an earlier pointer shows.
  d->damage.scale = scale;
  return &d->damage;
}

int16 get_media_submerged_fade_effect(int16 media_index)
{
  const media_definition* d = definition_of_media(media_index);
  return d ? d->submerged_fade_effect : NONE;
}

bool media_type_is_dangerous(int16 media_type)
{
  const media_definition* d = get_media_definition(media_type);
  // Stricter than having a damage type: a damage whose base is zero or less does not count as
  // dangerous.
  return d && d->damage.type != NONE && d->damage.base > 0;
}

bool media_type_in_environment(int16 media_type, int16 environment_code)
{
  const media_definition* d = get_media_definition(media_type);
  return d && collection_in_environment(d->collection, environment_code);
}

bool media_data_is_valid(const media_data& media)
{
  // A free slot passes whatever it holds, since its direction is never used by the update.
  return SLOT_IS_FREE(&media) || (media.current_direction >= 0 && media.current_direction < NUMBER_OF_ANGLES);
}

// The order here is the order of the stored bytes. Twelve two-byte fields, one four-byte field and
// the 4 reserved bytes make the 32 of SIZEOF_media_data, so a change here breaks existing levels
// and saved games.
constexpr stored_field media_data_fields[] = {
    STORED_INTEGER(media_data, type),
    STORED_INTEGER(media_data, flags),
    STORED_INTEGER(media_data, light_index),
    STORED_INTEGER(media_data, current_direction),
    STORED_INTEGER(media_data, current_magnitude),
    STORED_INTEGER(media_data, low),
    STORED_INTEGER(media_data, high),
    STORED_INTEGER(media_data, origin_x),
    STORED_INTEGER(media_data, origin_y),
    STORED_INTEGER(media_data, height),
    STORED_INTEGER(media_data, minimum_light_intensity),
    STORED_INTEGER(media_data, texture),
    STORED_INTEGER(media_data, transfer_mode),
    STORED_RESERVED(4),
};
STORED_LAYOUT(media_data);

STORED_FORM_ROUTINES(media_data, vassert)

XML_ElementParser* liquids_parser_tree()
{
  // Builds the tree from the leaves up: sounds, effects and damage hang under "liquid", which
  // hangs under "liquids".
  LiquidParser.attach_child(&LqSoundParser);
  LiquidParser.attach_child(&LqEffectParser);
  LiquidParser.attach_child(get_damage_parser());
  LiquidsParser.attach_child(&LiquidParser);
  return &LiquidsParser;
}
