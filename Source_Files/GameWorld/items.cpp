// Item definitions, item objects, giving and picking up, the inventory lists
// and the "items" element.
#include "items.h"

#include <cstdio>

#include "ShapesParser.h"
#include "XML_IndexedDefinitionParser.h"
#include "csalerts.h"
#include "csstrings.h"
#include "dynamic_limits.h"
#include "effects.h"
#include "flood_map.h"
#include "inventory_screens.h"
#include "map_geometry.h"
#include "monsters.h"
#include "objects.h"
#include "placement.h"
#include "platforms.h"
#include "player.h"
#include "script_interpreter.h"
#include "weapons.h"
#include "world_services.h"

namespace {

const int16 ITEM_NAME_STRINGS = 150;
const int16 INVENTORY_HEADER_STRINGS = 151;
const int16 ITEMS_COLLECTION = 7;
const int16 BALLS_COLLECTION = 6;

// The ball weapon is defined by this item, whatever the colour carried.
const int16 BALL_WEAPON_ITEM = _item_red_ball;
// The game type in which a ball of the own team's colour goes home.
const int16 GAME_TYPE_WITH_HOME_BALLS = 2;

// How far a player reaches for items.
const world_distance MAXIMUM_ARM_REACH = 768;

// The view kind of a shape shown as one still frame chosen at random.
const int16 RANDOM_STILL_VIEWS = 10;
// The fade of a picked-up item.
const int16 _fade_bonus = 7;

// Packs the frame from bit 0, the collection from bit 8 and the colour table from bit 13. SHAPE(7,
// 12) is 12 + 7 * 256 = 1804; a frame above 255 would spill into the collection.
constexpr shape_ref SHAPE(int collection, int frame, int colour_table = 0)
{
  return shape_ref(frame | (collection << 8) | (colour_table << 13));
}

constexpr item_definition weapon(int16 singular, int16 plural, shape_ref shape, int16 maximum, uint16 invalid = 0)
{
  return {_weapon, singular, plural, shape, maximum, invalid};
}
constexpr item_definition ammunition(int16 singular, int16 plural, shape_ref shape, int16 maximum,
                                     uint16 invalid = 0)
{
  return {_ammunition, singular, plural, shape, maximum, invalid};
}
// Powerups have no name strings and are never counted in the inventory: give_item_to_player grants
// them on the spot, so the maximum of 1 is not consulted there.
constexpr item_definition powerup(shape_ref shape)
{
  return {_powerup, NONE, NONE, shape, 1, 0};
}
constexpr item_definition key(int16 singular, int16 plural, shape_ref shape, int16 maximum)
{
  return {_item, singular, plural, shape, maximum, 0};
}
// Each colour has one name for singular and plural, so ball(3) uses string 36 and the eight balls
// take strings 33 to 40. The colour is also the colour table of the shape.
constexpr item_definition ball(int16 colour)
{
  return {_ball, int16(33 + colour), int16(33 + colour), SHAPE(BALLS_COLLECTION, 29, colour), 1, _environment_network};
}

// The position in this table is the item type, so entries cannot be moved or inserted without
// changing what stored types and player counts refer to. The eight balls sit at 26 to 33. The
// table is not const because the "items" element writes into it.
item_definition item_definitions[NUMBER_OF_DEFINED_ITEMS] = {
    weapon(0, 0, NONE_SHAPE, 1),                               // knife
    weapon(1, 2, SHAPE(7, 0), 2),                              // magnum
    ammunition(3, 4, SHAPE(7, 3), 50),                         // magnum magazine
    weapon(5, 5, SHAPE(7, 1), 1),                              // plasma pistol
    ammunition(6, 7, SHAPE(7, 4), 25),                         // plasma magazine
    weapon(8, 8, SHAPE(7, 2), 1, _environment_vacuum),         // assault rifle
    ammunition(9, 10, SHAPE(7, 5), 15, _environment_vacuum),   // assault rifle magazine
    ammunition(11, 12, SHAPE(7, 6), 8, _environment_vacuum),   // grenade magazine
    weapon(13, 13, SHAPE(7, 12), 1, _environment_vacuum),      // missile launcher
    ammunition(14, 15, SHAPE(7, 7), 4, _environment_vacuum),   // missile launcher magazine
    powerup(SHAPE(7, 8)),                                      // invisibility
    powerup(SHAPE(7, 9)),                                      // invincibility
    powerup(SHAPE(7, 14)),                                     // infravision
    weapon(16, 16, SHAPE(7, 13), 1),                           // alien weapon
    ammunition(17, 18, NONE_SHAPE, 999),                       // alien weapon magazine
    weapon(19, 19, SHAPE(7, 10), 1, _environment_vacuum),      // flamethrower
    ammunition(20, 21, SHAPE(7, 11), 3, _environment_vacuum),  // flamethrower canister
    powerup(SHAPE(7, 15)),                                     // extravision
    powerup(SHAPE(7, 23)),                                     // oxygen
    powerup(SHAPE(7, 20)),                                     // energy
    powerup(SHAPE(7, 21)),                                     // double energy
    powerup(SHAPE(7, 22)),                                     // triple energy
    weapon(27, 28, SHAPE(7, 18), 2),                           // shotgun
    ammunition(17, 18, SHAPE(7, 19), 80),                      // shotgun magazine
    key(29, 30, SHAPE(7, 17), 8),                              // door key
    key(31, 32, SHAPE(7, 16), 1),                              // uplink chip
    ball(0), ball(1), ball(2), ball(3), ball(4), ball(5), ball(6), ball(7),
    weapon(41, 41, SHAPE(7, 25), 1),                           // smg
    ammunition(42, 43, SHAPE(7, 24), 8),                       // smg ammunition
};

// The step through uint16 keeps a negative index from widening into an enormous size_t: -1 arrives
// at player_data_at as 65535.
player_data* player_record(int16 player_index)
{
  return player_data_at(size_t(uint16(player_index)));
}

// Tests both the world's own count and the array's size, since either may be the smaller. NONE is
// negative and fails at once, so callers can pass adjacency entries unfiltered.
bool polygon_exists(int16 polygon_index)
{
  return polygon_index >= 0 && polygon_index < dynamic_world->polygon_count &&
         size_t(polygon_index) < map_polygons.size();
}

// Does no range check of its own; the index must have passed polygon_exists first.
bool polygon_is_detached(int16 polygon_index)
{
  return (polygon_data_at(polygon_index)->flags & POLYGON_IS_DETACHED) != 0;
}

// The objects slots the per-tick walks visit.
size_t object_slot_bound()
{
  // The smaller of the configured limit and the array's size, so that a limit set above the array
  // cannot lead a walk past its end.
  size_t limit = dynamic_limit_value(_dynamic_limit_objects);
  return limit < objects.size() ? limit : objects.size();
}

// Whether the way from the body to the item, across the polygons' lines,
// is open: a solid line or a moving platform closes it.
bool item_is_reachable(const object_data& body, const object_data& item)
{
  const world_point2d from = {body.location.x, body.location.y};
  const world_point2d to = {item.location.x, item.location.y};
  // The walk follows the straight line from the body to the item, one polygon at a time. The
  // polygon it starts in is not tested for a moving platform, only those it enters, the item's own
  // included.
  polygon_walk walk(body.polygon, from, to);
  for (int16 line_index; (line_index = walk.exit_line()) != NONE;) {
    if ((line_data_at(line_index)->flags & SOLID_LINE_BIT) || !walk.cross(line_index))
      return false;
    const polygon_data* polygon = polygon_data_at(walk.polygon_index());
    if (polygon->type == _polygon_is_platform) {
      // The permutation of a platform polygon is its platform's index. It is checked against the
      // count before use, and an index out of range does not block the way.
      const int16 platform_index = polygon->permutation;
      if (platform_index >= 0 && platform_index < dynamic_world->platform_count &&
          (platform_data_at(platform_index)->dynamic_flags & _platform_is_moving))
        return false;
    }
  }
  return !walk.bounded();
}

// The pick-up of the items in one polygon; an item taken changes the list,
// so the walk starts again from its head.
void swipe_polygon(int16 player_index, const player_data& player, const object_data& body,
                   world_distance body_height, int16 polygon_index)
{
  const world_point2d reach_from = {player.location.x, player.location.y};
  // Widened to 32 bits before the reach is taken off, so the bound cannot wrap for a player very
  // low in the map. An item is in reach from 768 below the player's feet to one body height above
  // them.
  const int32 lowest = int32(player.location.z) - MAXIMUM_ARM_REACH;
  const int32 highest = int32(player.location.z) + body_height;
  // Each pass that continues has removed one object, so one more pass than there are slots is
  // enough; the count only guarantees an end.
  for (size_t passes = objects.size() + 1; passes > 0; --passes) {
    bool taken = false;
    int16 object_index = polygon_data_at(polygon_index)->first_object;
    // The step count stops the walk if the list of objects should ever loop back on itself.
    for (size_t steps = objects.size() + 1; object_index != NONE && steps > 0 && !taken; --steps) {
      object_data* object = get_object_data(object_index);
      const world_point2d at = {object->location.x, object->location.y};
      // The order matters: giving the item changes the player's inventory, so it has to stay the
      // last test, after owner, visibility, distance, height and the costlier walk to the item
      // have all passed. A refused item stays where it lies and the walk moves on to the next.
      if (GET_OBJECT_OWNER(object) == _object_is_item && OBJECT_IS_VISIBLE(object) &&
          approx_distance_2d(reach_from, at) <= MAXIMUM_ARM_REACH && object->location.z >= lowest &&
          object->location.z <= highest && item_is_reachable(body, *object) &&
          give_item_to_player(player_index, object->permutation)) {
        remove_object(object_index);
        taken = true;
      }
      object_index = object->next_object;
    }
    if (!taken)
      return;
  }
}

// The revealing flood stops at zone borders.
int32 reveal_cost(int16, int16, int16 destination_polygon_index, void*)
{
  return polygon_data_at(destination_polygon_index)->type == _polygon_is_zone_border ? -1 : 1;
}

// ---- The "items" element ----

constexpr XML_RecordField<item_definition> item_fields[] = {
    // Kind 6 is refused like kind 4 below: an item of either would halt
    // when picked up.
    xml_int16_field("type", &item_definition::item_kind, int16(_weapon), int16(_ball)),
    xml_int16_field("singular", &item_definition::singular_name_id),
    xml_int16_field("plural", &item_definition::plural_name_id),
    xml_int16_field("maximum", &item_definition::maximum_count_per_player, 0, INT16_MAX),
    xml_uint16_field("invalid", &item_definition::invalid_environments),
};

// The range given for "type" in item_fields has a hole in it, kind _weapon_powerup, which a
// minimum and maximum cannot express. This parser refuses that one value first and leaves
// everything else, unreadable numbers included, to the base class.
class XML_ItemParser : public XML_IndexedDefinitionParser<item_definition, NUMBER_OF_DEFINED_ITEMS> {
public:
  XML_ItemParser() : XML_IndexedDefinitionParser("item", item_definitions, item_fields) {}

  bool on_attribute(const char* tag, const char* value) override
  {
    if (xml_names_equal(tag, "type")) {
      int16 kind = 0;
      if (read_int16_value(value, kind) && kind == _weapon_powerup) {
        set_out_of_range_error();
        return false;
      }
    }
    return XML_IndexedDefinitionParser::on_attribute(tag, value);
  }

protected:
  // Points the shared shape parser at the record being edited, so a shape element inside an item
  // lands in that item's base_shape.
  void bind_children(item_definition& record) override { bind_shape_parser(&record.base_shape, true); }
};

XML_ElementParser ItemsParser("items");
XML_ItemParser ItemParser;

} // namespace

// ---- Definitions ----

item_definition* item_definition_at(int16 type)
{
  // The cast turns negative types into large numbers, so a single comparison refuses them too:
  // NONE becomes 65535, which is not below 36. Callers rely on the nullptr for objects whose
  // permutation is NONE.
  return uint16(type) < NUMBER_OF_DEFINED_ITEMS ? &item_definitions[type] : nullptr;
}

int16 item_type_kind(int16 type)
{
  const item_definition* definition = item_definition_at(type);
  return definition ? definition->item_kind : int16(NONE);
}

shape_ref item_shape(int16 type)
{
  const item_definition* definition = item_definition_at(type);
  return definition ? definition->base_shape : NONE_SHAPE;
}

bool item_allowed_in_environment(int16 type)
{
  const item_definition* definition = item_definition_at(type);
  // One shared bit between the item's mask and the level's flags is enough to forbid the item; a
  // mask of 0 allows it everywhere.
  return definition && (definition->invalid_environments & uint16(static_world->environment_flags)) == 0;
}

// ---- Items in the world ----

int16 new_item(const object_location& location, int16 type)
{
  const item_definition* definition = item_definition_at(type);
  if (!definition)
    return NONE;
  // Two or more players count as a network game; the placement rules below depend on this and not
  // on the level's flags.
  const bool network_game = dynamic_world->player_count >= 2;
  if (!network_game && (definition->invalid_environments & _environment_network))
    return NONE;
  if (network_game && ((definition->invalid_environments & _environment_single_player) ||
                       (definition->item_kind == _ball && !services().game_type_uses_ball())))
    return NONE;

  // The object is made after every refusal above, so a refused item leaves nothing behind in the
  // map.
  const int16 object_index = new_object_at_location(location, definition->base_shape);
  if (object_index == NONE)
    return NONE;
  object_data* object = get_object_data(object_index);
  // The object's permutation carries the item type; picking up, animating, revealing and the key
  // search all look the definition up through it.
  object->permutation = type;
  SET_OBJECT_OWNER(object, _object_is_item);
  // In a game for one player the object is still made, so the caller gets a valid index, but it is
  // hidden and has no type. With NONE as its permutation trigger_nearby_items will not reveal it
  // and any_key_items_left will not count it.
  if ((location.flags & _object_location_network_only) && !network_game) {
    object->permutation = NONE;
    SET_OBJECT_INVISIBILITY(object, true);
  }
  object_was_created(_object_is_item, type);
  // Called once the owner, type and visibility are set, so a script sees the finished item.
  services().script_hook_item_created(object_index);
  return object_index;
}

void animate_items()
{
  for (size_t index = 0;; ++index) {
    // The bound is read anew after each used slot, as the array may change
    // under an animation.
    const size_t bound = object_slot_bound();
    // Jumps over free slots; the loop's own increment then moves past the slot just handled.
    index = next_used_slot(objects.data(), index, bound);
    if (index >= bound)
      break;
    object_data* object = objects.data() + index;
    if (GET_OBJECT_OWNER(object) != _object_is_item || OBJECT_IS_INVISIBLE(object))
      continue;
    const item_definition* definition = item_definition_at(object->permutation);
    if (!definition)
      continue;
    // A still frame chosen once: the facing of -1 remembers the choice.
    const shape_animation_data* animation = services().sequence_animation_info(definition->base_shape);
    if (animation && animation->number_of_views == RANDOM_STILL_VIEWS) {
      // The facing is marked only when a frame was really chosen, so a failed attempt is repeated
      // at the next tick. Either way the item skips animate_object and stays on one frame.
      if (object->facing != NONE && randomize_object_sequence(int16(index), definition->base_shape))
        object->facing = NONE;
      continue;
    }
    animate_object(int16(index));
  }
}

void trigger_nearby_items(int16 polygon_index)
{
  // The first call starts the flood at the given polygon; the later ones pass NONE to continue the
  // same flood, with the same cost function and mode, until no polygon is left.
  for (int16 reached = flood_step(polygon_index, NO_FLOOD_COST_LIMIT, reveal_cost, _breadth_first, nullptr);
       reached != NONE; reached = flood_step(NONE, NO_FLOOD_COST_LIMIT, reveal_cost, _breadth_first, nullptr)) {
    int16 object_index = polygon_data_at(reached)->first_object;
    for (size_t steps = objects.size() + 1; object_index != NONE && steps > 0; --steps) {
      object_data* object = get_object_data(object_index);
      // Only hidden items with a known type are brought in. The definition test leaves out the
      // typeless objects that new_item makes for network-only places.
      if (GET_OBJECT_OWNER(object) == _object_is_item && OBJECT_IS_INVISIBLE(object) &&
          item_definition_at(object->permutation))
        teleport_object_in(object_index);
      object_index = object->next_object;
    }
  }
}

bool any_key_items_left()
{
  const size_t bound = object_slot_bound();
  for (size_t index = 0; index < bound; ++index) {
    const object_data& object = objects[index];
    // Visibility is not tested, so a key that is still hidden counts as left in the map.
    if (SLOT_IS_USED(&object) && GET_OBJECT_OWNER(&object) == _object_is_item &&
        item_type_kind(object.permutation) == _item)
      return true;
  }
  return false;
}

void mark_item_collections(bool load)
{
  services().request_collection(ITEMS_COLLECTION, load);
}

// ---- Players' inventories ----

bool give_item_to_player(int16 player_index, int16 type)
{
  // A false return from here on leaves the item in the world and the inventory as it was. On true
  // the caller removes the object; this function never touches it.
  const item_definition* definition = item_definition_at(type);
  if (!definition)
    return false;
  player_data* player = player_record(player_index);
  int16 sound = NONE;

  switch (definition->item_kind) {
  case _weapon:
  case _ammunition:
  case _item: {
    const int16 carried = player->items[type];
    // A count below one, whether 0 or a NONE mark, means not carried and becomes exactly 1; adding
    // to it could give 0 for an item just taken. The maximum is compared from the second one on.
    if (carried < 1) {
      player->items[type] = 1;
    } else {
      // At the highest difficulty ammunition has no maximum but the count's
      // own.
      const bool unlimited = definition->item_kind == _ammunition &&
                             dynamic_world->game_information.difficulty_level == 4;
      const int32 maximum = unlimited ? INT16_MAX : definition->maximum_count_per_player;
      // Computed in 32 bits, so an unlimited count of 32767 is refused rather than wrapping to a
      // negative number. With the magnum magazine's maximum of 50, a player holding 49 takes one
      // more and a player holding 50 does not.
      if (int32(carried) + 1 > maximum)
        return false;
      player->items[type] = int16(carried + 1);
    }
    // The count is stored first, so the weapons and the inventory screen are told about an item
    // the player already holds.
    weapons_on_item_gained(player_index, type);
    inventory_changed_by_item(player_index, type);
    sound = services().got_item_sound();
    break;
  }

  case _powerup:
    if (!player_can_take_powerup(player_index, type))
      return false;
    grant_powerup(player_index, type);
    // A powerup is used up the moment it is taken, so it is reported as removed here. Items that
    // go into the inventory are not, as the player still holds them.
    object_was_removed(_object_is_item, type);
    sound = services().got_powerup_sound();
    break;

  case _ball: {
    // A player carries one ball at a time, of whatever colour.
    if (carried_ball_color(player_index) != NONE)
      return false;
    // Ball types are consecutive, so the difference is the colour from 0 to 7, which is compared
    // directly with the player's team.
    const int16 colour = int16(type - _item_light_blue_ball);
    if (dynamic_world->game_information.game_type == GAME_TYPE_WITH_HOME_BALLS && colour == player->team) {
      // The own team's ball is not carried: outside a base it goes home.
      const int16 support = player->supporting_polygon_index;
      // On a base the ball is refused and stays where it lies. The existence test comes first
      // because the supporting polygon may be no valid index.
      if (polygon_exists(support) && polygon_data_at(support)->type == _polygon_is_base)
        return false;
      object_was_removed(_object_is_item, type);
      sound = services().got_item_sound();
    } else {
      player->items[type] = 1;
      // The inventory counts the ball under its own colour, which is how carried_ball_color finds
      // it, while the weapons are told of the one item that defines the ball weapon.
      weapons_on_item_gained(player_index, BALL_WEAPON_ITEM);
      inventory_changed_by_item(player_index, type);
    }
    break;
  }

  default:
    // The table and its element admit no other kind.
    vassert(false);
  }

  // Reached only when the item was taken. The event and the script hook run for every player; the
  // sound and the fade are for the player at this machine.
  raise_got_item_event(type);
  services().script_hook_item_gained(type, player_index);
  if (player_index == current_player_index) {
    services().play_sound(sound, nullptr, NONE, FIXED_ONE);
    services().start_world_fade(_fade_bonus);
  }
  return true;
}

void swipe_nearby_items(int16 player_index)
{
  player_data* player = player_record(player_index);
  const object_data* body = get_object_data(player->object_index);
  world_distance radius = 0, height = 0;
  // The height sets how far above the player's feet swipe_polygon looks; the radius is not needed,
  // as the arm's reach is a fixed distance.
  get_monster_dimensions(player->monster_index, &radius, &height);

  const polygon_data* polygon = polygon_data_at(body->polygon);
  const int16* neighbours = get_map_indexes(polygon->first_neighbor_index, polygon->neighbor_count);
  if (!neighbours)
    return;
  for (int16 n = 0; n < polygon->neighbor_count; ++n) {
    const int16 neighbour = neighbours[n];
    if (!polygon_exists(neighbour))
      continue;
    // The neighbour and the polygons beside it.
    const polygon_data* around = polygon_data_at(neighbour);
    // Room for the neighbour itself and one adjacent polygon for each of its sides.
    int16 candidates[1 + MAXIMUM_VERTICES_PER_POLYGON];
    int count = 0;
    candidates[count++] = neighbour;
    for (int i = 0; i < polygon_vertex_count(around); ++i)
      candidates[count++] = around->adjacent_polygon_indexes[i];
    for (int i = 0; i < count; ++i) {
      // A side without a polygon behind it fails polygon_exists. The same polygon can come up
      // through several neighbours; that does no harm, since items taken are gone and those
      // refused are merely tried again.
      if (polygon_exists(candidates[i]) && !polygon_is_detached(candidates[i]))
        swipe_polygon(player_index, *player, *body, height, candidates[i]);
    }
  }
}

int16 carried_ball_color(int16 player_index)
{
  const player_data* player = player_record(player_index);
  // The lowest colour wins if more than one were held.
  for (int16 colour = 0; colour < NUMBER_OF_BALL_COLORS; ++colour) {
    if (player->items[_item_light_blue_ball + colour] >= 1)
      return colour;
  }
  return NONE;
}

bool try_and_subtract_player_item(int16 player_index, int16 item_type)
{
  // Platforms name their key from their definitions: an unknown type is
  // simply not carried, and neither is a count below one.
  if (uint16(item_type) >= NUMBER_OF_ITEMS || player_record(player_index)->items[item_type] < 1)
    return false;
  return remove_item_from_player(player_index, item_type);
}

size_t list_player_items_of_kind(int16 player_index, int16 kind, int16* types, int16* counts, size_t count)
{
  const player_data* player = player_record(player_index);
  size_t listed = 0;
  // Starts at 1, so item 0, the knife, is never listed. At most count entries are written to the
  // two arrays, which run in parallel; what does not fit is dropped without notice.
  for (int16 type = 1; type < NUMBER_OF_DEFINED_ITEMS && listed < count; ++type) {
    if (player->items[type] > 0 && item_type_kind(type) == kind) {
      types[listed] = type;
      counts[listed] = player->items[type];
      ++listed;
    }
  }
  return listed;
}

int16 count_inventory_lines(int16 player_index)
{
  const player_data* player = player_record(player_index);
  bool kinds_seen[NUMBER_OF_ITEM_KINDS] = {};
  int16 lines = 0;
  for (int16 type = 1; type < NUMBER_OF_DEFINED_ITEMS; ++type) {
    if (player->items[type] <= 0)
      continue;
    // One line for each carried type, and below one more for the heading of each kind met for the
    // first time. A magnum, its magazine and a plasma pistol make three items and two headings, so
    // five lines.
    ++lines;
    const int16 kind = item_type_kind(type);
    if (kind >= 0 && kind < NUMBER_OF_ITEM_KINDS && !kinds_seen[kind]) {
      kinds_seen[kind] = true;
      ++lines;
    }
  }
  return lines;
}

char* item_display_name(char* buffer, int16 type, bool plural)
{
  const item_definition* definition = item_definition_at(type);
  if (!definition) {
    // The buffer must hold SHARED_TEXT_BUFFER_SIZE characters. Types without a definition still
    // get a readable name with their number.
    snprintf(buffer, SHARED_TEXT_BUFFER_SIZE, plural ? "Unlisted items with ID %d" : "Unlisted item with ID %d",
             int(type));
    return buffer;
  }
  return get_cstring_copy(buffer, ITEM_NAME_STRINGS,
                          plural ? definition->plural_name_id : definition->singular_name_id);
}

char* inventory_header_text(char* buffer, int16 kind)
{
  return get_cstring_copy(buffer, INVENTORY_HEADER_STRINGS, kind);
}

void initialize_items() {}

void fill_short_array(int16* array, uint8 byte, size_t count)
{
  // Puts the same byte in both halves, as a byte-wise fill would: 0xFF gives -1, 0x01 gives 257.
  const int16 value = int16((uint16(byte) << 8) | byte);
  for (size_t i = 0; i < count; ++i)
    array[i] = value;
}

XML_ElementParser* items_parser_tree()
{
  // The parsers are static objects of this file, so the caller gets a pointer it must not free.
  ItemParser.attach_child(get_shape_parser());
  ItemsParser.attach_child(&ItemParser);
  return &ItemsParser;
}
