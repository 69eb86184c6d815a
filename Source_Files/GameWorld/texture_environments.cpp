// Texture environments and their configuration.
#include "texture_environments.h"

#include <memory>
#include <new>

#include "XML_ElementParser.h"
#include "csalerts.h"
#include "map.h"
#include "shapes.h"

namespace {

typedef int16 environment_row[NUMBER_OF_ENVIRONMENT_COLLECTIONS];

environment_row environments[NUMBER_OF_ENVIRONMENTS] = {
    {17, 22, -1, -1, -1, -1, -1}, {18, 23, -1, -1, -1, -1, -1}, {19, 24, -1, -1, -1, -1, -1},
    {20, 25, -1, -1, -1, -1, -1}, {21, 26, -1, -1, -1, -1, -1}};

bool landscapes_loaded = true;

// The built-in rows while ZML has changed them; none otherwise.
std::unique_ptr<environment_row[]> OriginalEnvironments;

inline bool environment_exists(int16 environment_code)
{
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

class XML_TextureEnvironmentParser : public XML_ElementParser {
public:
  XML_TextureEnvironmentParser() : XML_ElementParser("texture_env") {}

  bool on_start() override
  {
    if (!OriginalEnvironments) {
      OriginalEnvironments.reset(new (std::nothrow) environment_row[NUMBER_OF_ENVIRONMENTS]);
      vassert(OriginalEnvironments);
      for (int i = 0; i < NUMBER_OF_ENVIRONMENTS; ++i)
        for (int j = 0; j < NUMBER_OF_ENVIRONMENT_COLLECTIONS; ++j)
          OriginalEnvironments[i][j] = environments[i][j];
    }
    index_seen = which_seen = collection_seen = false;
    return true;
  }

  bool on_attribute(const char* tag, const char* value) override
  {
    if (xml_names_equal(tag, "index"))
      return read_field(value, index, 0, NUMBER_OF_ENVIRONMENTS - 1, index_seen);
    if (xml_names_equal(tag, "which"))
      return read_field(value, which, 0, NUMBER_OF_ENVIRONMENT_COLLECTIONS - 1, which_seen);
    if (xml_names_equal(tag, "coll"))
      return read_field(value, collection, -1, 31, collection_seen);
    set_unrecognized_tag_error();
    return false;
  }

  bool on_attributes_done() override
  {
    if (!(index_seen && which_seen && collection_seen)) {
      set_attributes_missing_error();
      return false;
    }
    environments[index][which] = collection;
    return true;
  }

  bool on_reset_values() override
  {
    if (OriginalEnvironments) {
      for (int i = 0; i < NUMBER_OF_ENVIRONMENTS; ++i)
        for (int j = 0; j < NUMBER_OF_ENVIRONMENT_COLLECTIONS; ++j)
          environments[i][j] = OriginalEnvironments[i][j];
      OriginalEnvironments.reset();
    }
    return true;
  }

private:
  bool read_field(const char* value, int16& field, int16 minimum, int16 maximum, bool& seen)
  {
    if (!read_bounded_int16_value(value, field, minimum, maximum))
      return false;
    seen = true;
    return true;
  }

  int16 index = 0, which = 0, collection = 0;
  bool index_seen = false, which_seen = false, collection_seen = false;
};

XML_TextureLoadingParser TextureLoadingParser;
XML_TextureEnvironmentParser TextureEnvironmentParser;

} // namespace

bool collection_in_environment(int16 collection, int16 environment_code)
{
  if (!environment_exists(environment_code))
    return false;
  const int16 wanted = int16(collection & 0x1F);
  for (int16 entry : environments[environment_code])
    if (entry == wanted)
      return true;
  return false;
}

void mark_environment_collections(int16 environment_code, bool loading)
{
  if (!environment_exists(environment_code))
    return;
  for (int16 entry : environments[environment_code])
    if (entry != NONE)
      request_collection(entry, loading);
  if (landscapes_loaded) {
    vassert(static_world);
    request_collection(int16(FIRST_LANDSCAPE_COLLECTION + static_world->landscape), loading);
  }
}

XML_ElementParser* texture_loading_parser_tree()
{
  TextureLoadingParser.attach_child(&TextureEnvironmentParser);
  return &TextureLoadingParser;
}
