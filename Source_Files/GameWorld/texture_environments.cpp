// Texture environments and their configuration.
#include "texture_environments.h"

#include "XML_IndexedDefinitionParser.h"
#include "csalerts.h"
#include "map.h"
#include "world_services.h"

namespace {

// One environment's collections, -1 in an empty slot.
struct environment_definition {
  int16 collections[NUMBER_OF_ENVIRONMENT_COLLECTIONS];
};

// The filled slots of a row may stand anywhere, since the lookups below scan the whole row and
// don't stop at the first -1.
environment_definition environments[NUMBER_OF_ENVIRONMENTS] = {
    {{17, 22, -1, -1, -1, -1, -1}}, {{18, 23, -1, -1, -1, -1, -1}}, {{19, 24, -1, -1, -1, -1, -1}},
    {{20, 25, -1, -1, -1, -1, -1}}, {{21, 26, -1, -1, -1, -1, -1}}};

bool landscapes_loaded = true;

inline bool environment_exists(int16 environment_code)
{
  // The cast covers both ends in one test: -1 becomes 65535, which is not below 5.
  return uint16(environment_code) < NUMBER_OF_ENVIRONMENTS;
}

class XML_TextureLoadingParser : public XML_ElementParser {
public:
  XML_TextureLoadingParser() : XML_ElementParser("texture_loading") {}

  bool on_attribute(const char* tag, const char* value) override
  {
    if (xml_names_equal(tag, "landscapes"))
      return read_boolean_value(value, landscapes_loaded);
    set_unrecognized_tag_error();
    return false;
  }
};

// "which" picks the slot of the environment "index" names, "coll" is what
// goes there; all three are needed.
enum { WHICH_FIELD, COLLECTION_FIELD };
// Their order must follow the enum above, as store_values fetches each value by its position. The
// 0..6 limit on "which" keeps the slot index inside the row, and "coll" accepts -1, which empties
// a slot.
constexpr XML_RecordField<environment_definition> environment_fields[] = {
    xml_required_int16_value<environment_definition>("which", 0, NUMBER_OF_ENVIRONMENT_COLLECTIONS - 1),
    xml_required_int16_value<environment_definition>("coll", NONE, 31),
};

class XML_TextureEnvironmentParser
    : public XML_IndexedDefinitionParser<environment_definition, NUMBER_OF_ENVIRONMENTS> {
public:
  XML_TextureEnvironmentParser() : XML_IndexedDefinitionParser("texture_env", environments, environment_fields) {}

protected:
  void store_values(environment_definition& d) override
  {
    d.collections[value_of(WHICH_FIELD)] = int16(value_of(COLLECTION_FIELD));
  }
};

XML_TextureLoadingParser TextureLoadingParser;
XML_TextureEnvironmentParser TextureEnvironmentParser;

} // namespace

bool collection_in_environment(int16 collection, int16 environment_code)
{
  if (!environment_exists(environment_code))
    return false;
  // Just the low five bits are compared, so 49 (32 + 17) matches the 17 of environment 0.
  const int16 wanted = int16(collection & 0x1F);
  for (int16 entry : environments[environment_code].collections)
    if (entry == wanted)
      return true;
  return false;
}

void mark_environment_collections(int16 environment_code, bool loading)
{
  if (!environment_exists(environment_code))
    return;
  for (int16 entry : environments[environment_code].collections)
    if (entry != NONE)
      services().request_collection(entry, loading);
  // Landscape 2 gives collection 29. The switch and the landscape are read afresh on each call, so
  // a release names the same collection as the load only while neither has changed.
  if (landscapes_loaded) {
    vassert(static_world);
    services().request_collection(int16(FIRST_LANDSCAPE_COLLECTION + static_world->landscape), loading);
  }
}

XML_ElementParser* texture_loading_parser_tree()
{
  // The child is attached here, so a caller must get the tree through this function for
  // "texture_env" to be part of it.
  TextureLoadingParser.attach_child(&TextureEnvironmentParser);
  return &TextureLoadingParser;
}
