// Scenery definitions, creation, destruction, animation and configuration.
#include "scenery.h"

#include <memory>
#include <new>
#include <vector>

#include "ShapesParser.h"
#include "XML_IndexedDefinitionParser.h"
#include "csalerts.h"
#include "dynamic_limits.h"
#include "effects.h"
#include "objects.h"

namespace {

// A scenery object blocks bodies when this bit of its object's flags is set.
const uint16 SOLID_OBJECT_BIT = 0x0010;

// Packs a collection and a frame into one shape reference, with the collection above the low eight
// bits: SHAPE(23, 3) is 23 * 256 + 3 = 5891. The frame must stay below 256, or its upper bits
// would run into the collection number.
constexpr shape_ref SHAPE(int collection, int frame)
{
  return shape_ref(frame | (collection << 8));
}

// The position in this table is the scenery type, the same number new_scenery stores in an
// object's permutation, so reordering entries changes what existing type numbers mean. The table
// is writable because the "scenery" element can alter its entries. A destruction effect of 0 is an
// effect index like any other; only NONE, as in entries 50 and 51, means no effect.
scenery_definition scenery_definitions[NUMBER_OF_SCENERY_DEFINITIONS] = {
    {0x0, SHAPE(23, 3), 0, 0, 0, SHAPE(0, 0)}, // 0
    {0x0, SHAPE(23, 4), 0, 0, 0, SHAPE(0, 0)}, // 1
    {0x0, SHAPE(23, 5), 0, 0, 0, SHAPE(0, 0)}, // 2
    {0x0, SHAPE(23, 6), 0, 0, 0, SHAPE(0, 0)}, // 3
    {0x0, SHAPE(23, 7), 0, 0, 0, SHAPE(0, 0)}, // 4
    {0x0, SHAPE(23, 8), 0, 0, 0, SHAPE(0, 0)}, // 5
    {0x5, SHAPE(23, 9), 128, -128, 28, SHAPE(23, 19)}, // 6
    {0x5, SHAPE(23, 10), 128, -128, 28, SHAPE(23, 20)}, // 7
    {0x1, SHAPE(23, 12), 128, 512, 0, SHAPE(0, 0)}, // 8
    {0x1, SHAPE(23, 13), 256, 512, 0, SHAPE(0, 0)}, // 9
    {0x1, SHAPE(23, 14), 256, 512, 0, SHAPE(0, 0)}, // 10
    {0x1, SHAPE(23, 15), 256, 512, 0, SHAPE(0, 0)}, // 11
    {0x1, SHAPE(23, 16), 256, 512, 0, SHAPE(0, 0)}, // 12
    {0x0, SHAPE(22, 4), 0, 0, 0, SHAPE(0, 0)}, // 13
    {0x5, SHAPE(22, 5), 170, -128, 27, SHAPE(22, 6)}, // 14
    {0x5, SHAPE(22, 7), 128, -128, 27, SHAPE(22, 8)}, // 15
    {0x5, SHAPE(22, 9), 256, -170, 2, SHAPE(22, 23)}, // 16
    {0x0, SHAPE(22, 10), 0, 0, 0, SHAPE(0, 0)}, // 17
    {0x0, SHAPE(22, 21), 0, 0, 0, SHAPE(0, 0)}, // 18
    {0x2, SHAPE(22, 11), 0, 0, 0, SHAPE(0, 0)}, // 19
    {0x0, SHAPE(22, 12), 0, 0, 0, SHAPE(0, 0)}, // 20
    {0x0, SHAPE(22, 13), 0, 0, 0, SHAPE(0, 0)}, // 21
    {0x0, SHAPE(22, 14), 0, 0, 0, SHAPE(0, 0)}, // 22
    {0x0, SHAPE(22, 15), 0, 0, 0, SHAPE(0, 0)}, // 23
    {0x1, SHAPE(22, 16), 256, 512, 0, SHAPE(0, 0)}, // 24
    {0x1, SHAPE(22, 17), 256, 512, 0, SHAPE(0, 0)}, // 25
    {0x2, SHAPE(22, 18), 0, 0, 0, SHAPE(0, 0)}, // 26
    {0x0, SHAPE(22, 20), 0, 0, 0, SHAPE(0, 0)}, // 27
    {0x5, SHAPE(24, 5), 170, -128, 29, SHAPE(24, 6)}, // 28
    {0x5, SHAPE(24, 7), 170, -128, 29, SHAPE(24, 8)}, // 29
    {0x0, SHAPE(24, 4), 0, 0, 0, SHAPE(0, 0)}, // 30
    {0x0, SHAPE(24, 9), 0, 0, 0, SHAPE(0, 0)}, // 31
    {0x0, SHAPE(24, 10), 0, 0, 0, SHAPE(0, 0)}, // 32
    {0x1, SHAPE(24, 11), 256, 512, 0, SHAPE(0, 0)}, // 33
    {0x0, SHAPE(24, 13), 0, 0, 0, SHAPE(0, 0)}, // 34
    {0x0, SHAPE(24, 17), 0, 0, 0, SHAPE(0, 0)}, // 35
    {0x0, SHAPE(24, 12), 0, 0, 0, SHAPE(0, 0)}, // 36
    {0x0, SHAPE(24, 14), 0, 0, 0, SHAPE(0, 0)}, // 37
    {0x0, SHAPE(24, 15), 0, 0, 0, SHAPE(0, 0)}, // 38
    {0x5, SHAPE(26, 4), 170, -128, 30, SHAPE(26, 5)}, // 39
    {0x5, SHAPE(26, 14), 170, -128, 30, SHAPE(26, 15)}, // 40
    {0x5, SHAPE(26, 16), 170, -128, 30, SHAPE(26, 17)}, // 41
    {0x0, SHAPE(26, 6), 0, 0, 0, SHAPE(0, 0)}, // 42
    {0x0, SHAPE(26, 7), 0, 0, 0, SHAPE(0, 0)}, // 43
    {0x0, SHAPE(26, 9), 0, 0, 0, SHAPE(0, 0)}, // 44
    {0x0, SHAPE(26, 10), 0, 0, 0, SHAPE(0, 0)}, // 45
    {0x0, SHAPE(26, 11), 0, 0, 0, SHAPE(0, 0)}, // 46
    {0x0, SHAPE(26, 12), 0, 0, 0, SHAPE(0, 0)}, // 47
    {0x0, SHAPE(26, 13), 0, 0, 0, SHAPE(0, 0)}, // 48
    {0x0, SHAPE(26, 18), 0, 0, 0, SHAPE(0, 0)}, // 49
    {0x1, SHAPE(25, 5), 170, -128, NONE, SHAPE(25, 6)}, // 50
    {0x1, SHAPE(25, 7), 128, 1024, NONE, SHAPE(25, 8)}, // 51
    {0x0, SHAPE(25, 4), 0, 0, 0, SHAPE(0, 0)}, // 52
    {0x0, SHAPE(25, 9), 0, 0, 0, SHAPE(0, 0)}, // 53
    {0x0, SHAPE(25, 10), 0, 0, 0, SHAPE(0, 0)}, // 54
    {0x1, SHAPE(25, 11), 256, 512, 0, SHAPE(0, 0)}, // 55
    {0x0, SHAPE(25, 13), 0, 0, 0, SHAPE(0, 0)}, // 56
    {0x0, SHAPE(25, 17), 0, 0, 0, SHAPE(0, 0)}, // 57
    {0x0, SHAPE(25, 12), 0, 0, 0, SHAPE(0, 0)}, // 58
    {0x0, SHAPE(25, 14), 0, 0, 0, SHAPE(0, 0)}, // 59
    {0x0, SHAPE(25, 15), 0, 0, 0, SHAPE(0, 0)}, // 60
};

// The objects animated every tick, rebuilt at each level entry.
std::vector<int16>& animated_scenery()
{
  // Built on the first call and kept for the rest of the run, so every caller shares one list. The
  // 32 is only reserved room; the list grows past it when needed.
  static std::vector<int16> list = [] {
    std::vector<int16> v;
    v.reserve(32);
    return v;
  }();
  return list;
}

// ---- The "scenery" element ----

constexpr XML_RecordField<scenery_definition> scenery_fields[] = {
    xml_uint16_field("flags", &scenery_definition::flags),
    xml_int16_field("radius", &scenery_definition::radius),
    xml_int16_field("height", &scenery_definition::height),
    xml_int16_field("destruction", &scenery_definition::destroyed_effect, NONE, NUMBER_OF_EFFECT_TYPES - 1),
};

typedef XML_IndexedDefinitionParser<scenery_definition, NUMBER_OF_SCENERY_DEFINITIONS> XML_SceneryObjectParser;

// Tied to the live table, and declared ahead of the shape parsers because their on_start asks it
// for the current record.
XML_SceneryObjectParser SceneryObjectParser("object", scenery_definitions, scenery_fields);

// "normal" and "destroyed": the "shape" inside sets that shape of the
// enclosing object's definition.
class XML_SceneryShapeParser : public XML_ElementParser {
public:
  // The pointer to member picks which shape of the definition this instance fills, so one class
  // serves both elements.
  XML_SceneryShapeParser(const char* name, shape_ref scenery_definition::*field)
      : XML_ElementParser(name), field(field)
  {
  }

  bool on_start() override
  {
    // The target is bound again at each start because it depends on the object being read at that
    // moment. bind_shape_parser is not told which element asks, so without this step a "shape"
    // inside "destroyed" could still go to the place bound for "normal".
    bind_shape_parser(&(SceneryObjectParser.current_record().*field), true);
    return true;
  }

private:
  shape_ref scenery_definition::*field;
};

XML_ElementParser SceneryParser("scenery");
XML_SceneryShapeParser NormalShapeParser("normal", &scenery_definition::shape);
XML_SceneryShapeParser DestroyedShapeParser("destroyed", &scenery_definition::destroyed_shape);

} // namespace

scenery_definition* scenery_definition_at(int16 type)
{
  // The cast folds both range checks into one: a type of -1 becomes 65535 and fails the same
  // comparison as a type that is too large. Callers must be ready for a null result.
  return uint16(type) < NUMBER_OF_SCENERY_DEFINITIONS ? &scenery_definitions[type] : nullptr;
}

// Returns the new object's index, or NONE for an unknown type or when no object could be made. The
// type is checked first, so a bad one never takes up an object slot.
int16 new_scenery(const object_location& location, int16 type)
{
  const scenery_definition* definition = scenery_definition_at(type);
  if (!definition)
    return NONE;
  const int16 object_index = new_object_at_location(location, definition->shape);
  if (object_index == NONE)
    return NONE;
  object_data* object = get_object_data(object_index);
  SET_OBJECT_OWNER(object, _object_is_scenery);
  // Records the type in the object; damage_scenery and randomize_scenery_shapes find the
  // definition again through this value.
  object->permutation = type;
  // The bit is written either way, so the result depends on the definition alone and not on the
  // flags the new object came with.
  if (definition->flags & _scenery_is_solid)
    object->flags = uint16(object->flags | SOLID_OBJECT_BIT);
  else
    object->flags = uint16(object->flags & ~SOLID_OBJECT_BIT);
  return object_index;
}

// Swaps in the destroyed shape, starts the effect if there is one, and gives up scenery ownership.
// Objects that are not scenery, have no definition or cannot be destroyed are left untouched.
void damage_scenery(int16 object_index)
{
  object_data* object = get_object_data(object_index);
  const scenery_definition* definition = scenery_definition_at(object->permutation);
  // The owner test decides whether the permutation was a scenery type at all; for other objects
  // the definition looked up above is not used.
  if (GET_OBJECT_OWNER(object) != _object_is_scenery || !definition ||
      !(definition->flags & _scenery_can_be_destroyed))
    return;
  object->shape = definition->destroyed_shape;
  if (definition->destroyed_effect != NONE)
    new_effect(&object->location, object->polygon, definition->destroyed_effect, object->facing);
  // With the owner changed, a second hit fails the test above, so the effect plays once, and the
  // next randomize_scenery_shapes passes the object over.
  SET_OBJECT_OWNER(object, _object_is_normal);
}

void get_scenery_dimensions(int16 type, world_distance& radius, world_distance& height)
{
  const scenery_definition* definition = scenery_definition_at(type);
  // An unknown type reports zero for both sizes, so the outputs are set in every case.
  radius = definition ? definition->radius : 0;
  height = definition ? definition->height : 0;
}

// Rebuilds the animated list from scratch, so it must run after the level's objects exist.
// Clearing first keeps indices from an earlier level, or duplicates from a second call, out of the
// list.
void randomize_scenery_shapes()
{
  std::vector<int16>& list = animated_scenery();
  list.clear();
  // The scan stops at the smaller of the configured limit and the array's real size: a limit of
  // 1000 with 800 slots examines 800.
  size_t limit = dynamic_limit_value(_dynamic_limit_objects);
  if (limit > objects.size())
    limit = objects.size();
  for (size_t index = 0; index < limit; ++index) {
    const object_data& object = objects[index];
    if (SLOT_IS_FREE(&object) || GET_OBJECT_OWNER(&object) != _object_is_scenery)
      continue;
    const scenery_definition* definition = scenery_definition_at(object.permutation);
    if (!definition)
      continue;
    // Only objects for which randomize_object_sequence returns false join the list that
    // animate_scenery steps each tick.
    if (!randomize_object_sequence(int16(index), definition->shape))
      list.push_back(int16(index));
  }
}

// Trusts the stored indices without looking at the slots again, so the list has to be rebuilt or
// forgotten whenever the objects are replaced.
void animate_scenery()
{
  for (int16 object_index : animated_scenery())
    animate_object(object_index);
}

void forget_animated_scenery() { animated_scenery().clear(); }

// Links the static parsers into a tree: scenery holds object, which holds normal and destroyed,
// each holding the shape parser. The returned root is a static object, so the caller must not
// delete it.
XML_ElementParser* scenery_parser_tree()
{
  SceneryObjectParser.attach_child(&NormalShapeParser);
  SceneryObjectParser.attach_child(&DestroyedShapeParser);
  NormalShapeParser.attach_child(get_shape_parser());
  DestroyedShapeParser.attach_child(get_shape_parser());
  SceneryParser.attach_child(&SceneryObjectParser);
  return &SceneryParser;
}
