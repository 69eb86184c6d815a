// The dynamic limits and their ZML element.
#include "dynamic_limits.h"

#include <cstring>
#include <new>

#include "Logging.h"
#include "XML_ElementParser.h"
#include "csalerts.h"
#include "map.h"
#include "player.h"

// The values in force: the arrays were sized by them.  Constant-initialised,
// so the arrays built at static initialisation can read them.
uint16 dynamic_limits_in_force[NUMBER_OF_DYNAMIC_LIMITS] = {1024, 512, 128, 128, 128, 1024, 64, 256};

namespace {
// The values the configuration asked for last.
uint16 requested_limits[NUMBER_OF_DYNAMIC_LIMITS] = {1024, 512, 128, 128, 128, 1024, 64, 256};
bool limits_pending = false;

// The configured values before the first change, for the configuration reset.
uint16* original_dynamic_limits = nullptr;

// The least a game starts and runs on.  Its players' bodies are made
// whatever else the level holds (objects.h keeps room for them); without a
// path, a projectile, an effect, a rendered object or a collision a whole
// rule would never act.
const uint16 minimum_limits[NUMBER_OF_DYNAMIC_LIMITS] = {
    2 * MAXIMUM_NUMBER_OF_PLAYERS, // objects: every player's legs and torso
    MAXIMUM_NUMBER_OF_PLAYERS,     // monsters: every player's body
    1, 1, 1, 1, 1, 1};

void apply_requested_limits()
{
  memcpy(dynamic_limits_in_force, requested_limits, sizeof(dynamic_limits_in_force));
  limits_pending = false;
  resize_dynamic_limit_arrays();
}

} // namespace

uint16 minimum_dynamic_limit_value(size_t which)
{
  vassert(which < NUMBER_OF_DYNAMIC_LIMITS);
  return minimum_limits[which];
}

uint16 requested_dynamic_limit_value(size_t which)
{
  vassert(which < NUMBER_OF_DYNAMIC_LIMITS);
  return requested_limits[which];
}

bool dynamic_limits_pending()
{
  return limits_pending;
}

void request_dynamic_limits(const uint16 values[NUMBER_OF_DYNAMIC_LIMITS])
{
  if (values != requested_limits)
    memcpy(requested_limits, values, sizeof(requested_limits));
  if (!world_has_live_records()) {
    apply_requested_limits();
    return;
  }
  // Resizing now would drop or strand records that are in use.
  limits_pending = true;
  logNote("dynamic limits take effect when the next level is loaded");
}

void apply_pending_dynamic_limits()
{
  if (limits_pending)
    apply_requested_limits();
}

namespace {

class XML_DynLimValueParser : public XML_ElementParser {
public:
  XML_DynLimValueParser(const char* name, size_t which)
      : XML_ElementParser(name), limit(&requested_limits[which]), minimum(minimum_limits[which])
  {
  }

  bool on_start() override
  {
    if (!original_dynamic_limits) {
      original_dynamic_limits = new (std::nothrow) uint16[NUMBER_OF_DYNAMIC_LIMITS];
      vassert(original_dynamic_limits);
      memcpy(original_dynamic_limits, requested_limits, sizeof(requested_limits));
    }
    value_seen = false;
    return true;
  }

  bool on_attribute(const char* tag, const char* value) override
  {
    if (xml_names_equal(tag, "value")) {
      // A refused value never reaches the limit: a game cannot start or run
      // on less than the least.
      uint16 candidate = *limit;
      if (!read_bounded_uint16_value(value, candidate, minimum, MAXIMUM_DYNAMIC_LIMIT_VALUE))
        return false;
      *limit = candidate;
      value_seen = true;
      return true;
    }
    set_unrecognized_tag_error();
    return false;
  }

  bool on_attributes_done() override
  {
    if (!value_seen) {
      set_attributes_missing_error();
      return false;
    }
    return true;
  }

private:
  uint16* limit;
  const uint16 minimum;
  bool value_seen = false;
};

class XML_DynLimParser : public XML_ElementParser {
public:
  XML_DynLimParser() : XML_ElementParser("dynamic_limits") {}

  bool on_attribute(const char*, const char*) override { return true; }

  bool on_end() override
  {
    request_dynamic_limits(requested_limits);
    return true;
  }

  bool on_reset_values() override
  {
    if (original_dynamic_limits) {
      memcpy(requested_limits, original_dynamic_limits, sizeof(requested_limits));
      delete[] original_dynamic_limits;
      original_dynamic_limits = nullptr;
      request_dynamic_limits(requested_limits);
    }
    return true;
  }
};

XML_DynLimParser dynamic_limits_parser;
XML_DynLimValueParser objects_parser("objects", _dynamic_limit_objects);
XML_DynLimValueParser monsters_parser("monsters", _dynamic_limit_monsters);
XML_DynLimValueParser paths_parser("paths", _dynamic_limit_paths);
XML_DynLimValueParser projectiles_parser("projectiles", _dynamic_limit_projectiles);
XML_DynLimValueParser effects_parser("effects", _dynamic_limit_effects);
XML_DynLimValueParser rendered_parser("rendered", _dynamic_limit_rendered);
XML_DynLimValueParser local_collision_parser("local_collision", _dynamic_limit_local_collision);
XML_DynLimValueParser global_collision_parser("global_collision", _dynamic_limit_global_collision);

} // namespace

XML_ElementParser* dynamic_limits_parser_tree()
{
  XML_ElementParser* values[NUMBER_OF_DYNAMIC_LIMITS] = {
      &objects_parser,     &monsters_parser,  &paths_parser,           &projectiles_parser,
      &effects_parser,     &rendered_parser,  &local_collision_parser, &global_collision_parser};
  for (XML_ElementParser* value : values)
    dynamic_limits_parser.attach_child(value);
  return &dynamic_limits_parser;
}
