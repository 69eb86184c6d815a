// The motion sensor: up to twelve tracked creatures, their trails, the
// network compass, all drawn straight into the mount shape's pixels and
// erased again from the untouched virgin mount.
#include "motion_sensor.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "HUDRenderer_SW.h"
#include "XML_IndexedDefinitionParser.h"
#include "dynamic_limits.h"
#include "game_window.h"
#include "map.h"
#include "monsters.h"
#include "network_games.h"
#include "player.h"
#include "shapes.h"

namespace {

// The number of slots initialize_motion_sensor creates. When every slot is in use, rescan passes
// over further creatures until one is freed.
const int16 MAXIMUM_MOTION_SENSOR_ENTITIES = 12;
// The length of a trail. It also sets how many updates a removed creature keeps its slot, and how
// many consecutive shapes each blip kind needs.
const int16 NUMBER_OF_PREVIOUS_LOCATIONS = 6;
// Set beside SLOT_IS_USED_BIT, not instead of it, so a slot being removed still counts as taken
// until its flags become zero.
const uint16 SLOT_BEING_REMOVED_BIT = 0x4000;
const int16 _game_of_cooperative_play = 1;
const int16 _force_unique_teams = 0x400;
const int16 _monster_type_marine = 0;

enum { _monster_friend = 0, _monster_alien = 1, _monster_enemy = 2 };

// One tracked creature and its trail. Index 0 of both arrays is the newest place and index 5 the
// oldest. A flags value of zero marks the slot as free.
struct entity_data {
  uint16 flags;
  int16 monster_index;
  // The shape for age 0; a place of age k is drawn with shape + k. The built-in bases 12, 18 and
  // 24 therefore leave six shapes for each kind.
  uint16 shape;
  // Updates passed since removal began; at six the slot is freed.
  int16 remove_delay;
  // Offsets from the sensor's centre, already turned to the viewer's facing and divided by the
  // scale, so old blips stay put when the viewer moves or turns.
  world_point2d previous_points[NUMBER_OF_PREVIOUS_LOCATIONS];
  bool visible_flags[NUMBER_OF_PREVIOUS_LOCATIONS];
  world_coord3d last_location;
  int16 last_polygon;
  angle last_facing;
};

// The columns of one mount row that blips may touch: x0 is included, x1 is not, and equal values
// mean an empty row.
struct region_span {
  int16 x0, x1;
};

struct sensor_configuration {
  uint16 mount_shape = 10, virgin_mount_shape = 11;
  uint16 alien_shape = 12, friendly_shape = 18, enemy_shape = 24;
  uint16 network_compass_shape = 51;
  int16 side_length = 0;
};

sensor_configuration configuration;
std::vector<entity_data> entities;
std::vector<region_span> sensor_region;

int16 sensor_player_index = NONE;
// Ticks left before the next rescan and the next redraw. Both fire only below zero: with a
// frequency of 5 and one tick a call, the sixth call fires.
int32 rescan_countdown = 0, update_countdown = 0;
bool sensor_changed = false;
// The quadrants lit at the last redraw, kept so that one that has since gone out can be erased.
uint16 last_compass_bits = 0;

motion_sensor_settings settings = {5, 15, 8192, 64};

bool entity_in_use(const entity_data& e) { return (e.flags & SLOT_IS_USED_BIT) != 0; }

// A row-ordered 8-bit bitmap whose rows all lie inside its pixels, or none.
bool bitmap_rows_usable(bitmap_record& b)
{
  // The drawing code copies along rows, so a column-ordered bitmap cannot be used. There must also
  // be an offset for each row before the loop below reads them.
  if (b.width <= 0 || b.height <= 0 || (b.flags & _COLUMN_ORDER_BIT) || b.bytes_per_row < b.width ||
      b.row_offsets.size() < size_t(b.height))
    return false;
  // Each row is checked by its width, not by bytes_per_row, so a last row stored without padding
  // still passes.
  const size_t length = b.pixel_length();
  for (int16 row = 0; row < b.height; ++row)
    if (size_t(b.row_offsets[size_t(row)]) + size_t(b.width) > length)
      return false;
  return true;
}

bitmap_record* sensor_bitmap(uint16 shape)
{
  bitmap_record* bitmap = nullptr;
  shape_bitmap_and_shading(shape_collection_code_of(shape), shape_frame_of(shape), &bitmap, nullptr, _shading_normal);
  return bitmap && bitmap_rows_usable(*bitmap) ? bitmap : nullptr;
}

// The mount is drawn on only when it and the virgin mount are both the
// sensor's square; a shapes file with other mounts shows a still sensor.
bool mounts(bitmap_record*& mount, bitmap_record*& virgin)
{
  // Both pointers are set even when the answer is false, so callers must test the result before
  // using them. A side length of 0 never matches, because sensor_bitmap rejects empty bitmaps.
  mount = sensor_bitmap(configuration.mount_shape);
  virgin = sensor_bitmap(configuration.virgin_mount_shape);
  const int16 side = configuration.side_length;
  return mount && virgin && mount->width == side && mount->height == side && virgin->width == side &&
         virgin->height == side;
}

// Every pixel of the rectangle, clipped to the bitmaps, from source to
// destination.
void copy_sensor_rect(bitmap_record& source, bitmap_record& destination, int32 left, int32 top, int32 right,
                      int32 bottom)
{
  // Clipping looks at the destination alone. That is enough because the callers pass the two
  // mounts that mounts() has found to be of equal size.
  left = std::max<int32>(left, 0);
  top = std::max<int32>(top, 0);
  right = std::min<int32>(right, destination.width);
  bottom = std::min<int32>(bottom, destination.height);
  // An empty width has to be skipped, since a negative difference turned into size_t would become
  // a huge copy.
  for (int32 y = top; y < bottom; ++y)
    if (right > left)
      memcpy(destination.row_address(int16(y)) + left, source.row_address(int16(y)) + left, size_t(right - left));
}

// Where a blip's top left lies on the mount.
void blip_origin(world_point2d position, const bitmap_record& blip, int32& left, int32& top)
{
  // With a side of 123 and a blip 7 wide, x = 0 gives 61 - 3 = 58, so the blip covers columns 58
  // to 64, centred on 61.
  const int32 half_side = configuration.side_length >> 1;
  left = position.x + half_side - (blip.width >> 1);
  top = position.y + half_side - (blip.height >> 1);
}

world_point2d point_of(const world_coord3d& location)
{
  world_point2d p = {location.x, location.y};
  return p;
}

const object_data* sensor_player_object()
{
  // clear_motion_sensor stores the index unchecked, so the range is tested here at each use. A
  // null result makes the callers skip the scan or the drawing.
  if (sensor_player_index < 0 || sensor_player_index >= dynamic_world->player_count)
    return nullptr;
  return get_object_data(player_data_at(size_t(sensor_player_index))->object_index);
}

monster_data* monster_in_slot(int16 monster_index)
{
  // The index must pass both the array size and the current limit, as either may be the smaller. A
  // free slot also gives null, which move_entities takes as the creature being gone.
  if (monster_index < 0 || size_t(monster_index) >= monsters.size() ||
      monster_index >= int16(dynamic_limit_value(_dynamic_limit_monsters)))
    return nullptr;
  monster_data* monster = &monsters[size_t(monster_index)];
  return SLOT_IS_USED(monster) ? monster : nullptr;
}

uint16 blip_shape_for(const monster_data& monster, int16 monster_index)
{
  int16 kind;
  if (monster.type != _monster_type_marine) {
    // A type outside the table is shown as an enemy rather than read past its end.
    kind = monster.type >= 0 && monster.type < NUMBER_OF_MONSTER_DISPLAY_TYPES ? monster_display_types[monster.type]
                                                                                : int16(_monster_enemy);
  } else {
    const player_data* owner = player_data_at(size_t(player_of_monster(monster_index)));
    const player_data* viewer = player_data_at(size_t(sensor_player_index));
    const game_setup_data& game = dynamic_world->game_information;
    // The cooperative test applies to both reasons before it. Teammates under forced unique teams
    // show as enemies, but in a cooperative game players on different teams still show as friends.
    kind = (owner->team != viewer->team || (game.game_options & _force_unique_teams)) &&
                   game.game_type != _game_of_cooperative_play
               ? int16(_monster_enemy)
               : int16(_monster_friend);
  }
  return kind == _monster_friend ? configuration.friendly_shape
                                 : kind == _monster_alien ? configuration.alien_shape : configuration.enemy_shape;
}

void rescan(const object_data& origin)
{
  const int16 monster_limit = int16(std::min<size_t>(dynamic_limit_value(_dynamic_limit_monsters), monsters.size()));
  for (int16 i = 0; i < monster_limit; ++i) {
    const monster_data& monster = monsters[size_t(i)];
    // Marines are taken even when not active; other creatures must be active.
    if (!SLOT_IS_USED(&monster) || !(monster.type == _monster_type_marine || MONSTER_IS_ACTIVE(&monster)))
      continue;
    const object_data* object = get_object_data(monster.object_index);
    // Entry needs a distance below the range, while move_entities removes above it. A creature at
    // exactly 8192 with that range is not added, yet stays if it is already tracked.
    if (!(approx_distance_2d(point_of(object->location), point_of(origin.location)) < int32(settings.range)))
      continue;
    // This value is stored as monster_index and later given to monster_in_slot, so it has to be an
    // index into monsters.
    const int16 tracked = object->permutation;
    entity_data* free_entity = nullptr;
    bool known = false;
    for (entity_data& e : entities) {
      if (entity_in_use(e)) {
        // A slot being removed counts as known too, so a creature that comes back gets a new entry
        // only after its old trail has run out.
        known = known || e.monster_index == tracked;
      } else if (!free_entity) {
        free_entity = &e;
      }
    }
    if (known || !free_entity)
      continue;
    entity_data& e = *free_entity;
    // Clears the whole trail, so nothing of the slot's former creature is drawn.
    e = entity_data();
    e.monster_index = tracked;
    // The shape is chosen once, on entry. A later change of team or display kind does not alter a
    // blip already tracked.
    e.shape = blip_shape_for(monster, i);
    // Starting from the present place and facing keeps a new creature unseen until it moves or
    // turns.
    e.last_location = object->location;
    e.last_polygon = object->polygon;
    e.last_facing = object->facing;
    e.remove_delay = 0;
    e.flags = SLOT_IS_USED_BIT;
  }
}

// Ages every trail, removes creatures gone or out of range, and takes each
// creature's place now; one that neither moved nor turned stays unseen.
void move_entities(HUD_Class& hud, const object_data& origin)
{
  // A scale of zero is read as one to avoid dividing by zero below.
  const int16 scale = settings.scale != 0 ? settings.scale : int16(1);
  for (entity_data& e : entities) {
    if (!entity_in_use(e))
      continue;
    // Once set, the removal bit stays until the slot is freed, even if the creature returns to
    // range meanwhile.
    const monster_data* monster = monster_in_slot(e.monster_index);
    if (!monster || approx_distance_2d(point_of(get_object_data(monster->object_index)->location),
                                       point_of(origin.location)) > int32(settings.range))
      e.flags = uint16(e.flags | SLOT_BEING_REMOVED_BIT);

    // The oldest place must be erased before the shift overwrites it. The rectangle takes the size
    // of the age 0 shape, so the shapes for later ages must not be larger.
    if (e.visible_flags[NUMBER_OF_PREVIOUS_LOCATIONS - 1])
      hud.erase_sensor_blip(e.previous_points[NUMBER_OF_PREVIOUS_LOCATIONS - 1], e.shape);
    // Runs from old to new, so each entry is copied on before it is overwritten.
    for (int16 k = NUMBER_OF_PREVIOUS_LOCATIONS - 1; k > 0; --k) {
      e.previous_points[k] = e.previous_points[k - 1];
      e.visible_flags[k] = e.visible_flags[k - 1];
    }
    e.visible_flags[0] = false;

    if (e.flags & SLOT_BEING_REMOVED_BIT) {
      if (e.visible_flags[e.remove_delay])
        hud.erase_sensor_blip(e.previous_points[e.remove_delay], e.shape);
      // Each update pushes one old place out through the last index. On the sixth, the place that
      // was newest when removal began has been erased too, and the slot can be freed.
      if (++e.remove_delay >= NUMBER_OF_PREVIOUS_LOCATIONS)
        e.flags = 0;
      continue;
    }

    // The monster cannot be null here: a missing one set the removal bit above, and that path has
    // already continued.
    const int16 object_index = monster->object_index;
    const object_data* object = get_object_data(object_index);
    const bool cloaked = object->transfer_mode == 2 || object->transfer_mode == 3;
    // In this environment an object can show on one tick in sixteen, at a phase set by its index.
    // Object 3 adds 12, so it shows on ticks 4, 20 and so on, if an update falls there.
    const bool flickering = (static_world->environment_flags & _environment_sensor_mode) &&
                            ((dynamic_world->tick_count + 4 * int32(object_index)) & 15) != 0;
    if (!cloaked && !flickering &&
        (object->location.x != e.last_location.x || object->location.y != e.last_location.y ||
         object->location.z != e.last_location.z || object->facing != e.last_facing)) {
      // Renewed only when the creature is shown, so a move made while cloaked or flickering still
      // counts as movement at a later update.
      e.last_location = object->location;
      e.last_polygon = object->polygon;
      e.last_facing = object->facing;
      e.visible_flags[0] = true;
    }
    world_point2d p = point_of(object->location);
    // The mask wraps the turned facing back into one circle, which requires FULL_CIRCLE to be a
    // power of two.
    point_to_local_frame(p, point_of(origin.location), angle((origin.facing + QUARTER_CIRCLE) & (FULL_CIRCLE - 1)));
    // With a scale of 64, a local offset of 2048 becomes 32 pixels.
    p.x = world_distance(p.x / scale);
    p.y = world_distance(p.y / scale);
    // The place is stored even when unseen; visible_flags decides whether it is drawn or erased.
    e.previous_points[0] = p;
  }
}

void draw_network_compass(HUD_Class& hud)
{
  const uint16 bits = compass_bits_for_player(sensor_player_index);
  struct quadrant {
    uint16 bit;
    int16 x, y, shape_offset;
  };
  const quadrant quadrants[] = {{_network_compass_nw, 36, 36, 0},
                                {_network_compass_ne, 61, 36, 1},
                                {_network_compass_se, 61, 61, 3},
                                {_network_compass_sw, 36, 61, 2}};
  // Quadrants lit now or last time are handled: if nw was lit and ne is now, nw is restored from
  // the virgin mount and ne painted. One that stays lit is painted again, as erasing blips may
  // have wiped part of it.
  for (const quadrant& q : quadrants)
    if ((bits | last_compass_bits) & q.bit)
      hud.paint_sensor_shape(q.x, q.y, uint16(configuration.network_compass_shape + q.shape_offset),
                             (bits & q.bit) != 0);
  last_compass_bits = bits;
}

// Older trail blips first, so newer ones lie over them.
void draw_all_entity_blips(HUD_Class& hud)
{
  for (int16 k = NUMBER_OF_PREVIOUS_LOCATIONS - 1; k >= 0; --k)
    for (const entity_data& e : entities)
      if (entity_in_use(e) && e.visible_flags[k])
        hud.draw_sensor_blip(e.previous_points[k], uint16(e.shape + k));
}

} // namespace

void initialize_motion_sensor(uint16 mount, uint16 virgin_mount, uint16 alien, uint16 friendly, uint16 enemy,
                              uint16 network_compass, int16 side_length)
{
  configuration.mount_shape = mount;
  configuration.virgin_mount_shape = virgin_mount;
  configuration.alien_shape = alien;
  configuration.friendly_shape = friendly;
  configuration.enemy_shape = enemy;
  configuration.network_compass_shape = network_compass;
  configuration.side_length = side_length > 0 ? side_length : int16(0);
  entities.assign(MAXIMUM_MOTION_SENSOR_ENTITIES, entity_data());

  // Row y spans [m - h, m + h) with h the half chord of a circle of radius
  // m + 1 around the centre m.
  const int16 side = configuration.side_length;
  // One span per mount row. draw_sensor_blip indexes this by row without a check, relying on
  // mounts() to ensure that the mount's height equals the side length.
  sensor_region.assign(size_t(side), region_span());
  // With a side of 100, m is 50 and r is 51. Row 0 has h = sqrt(2601 - 2500), about 10.05, giving
  // columns 39 to 59; row 50 spans 0 to 99.
  const double m = side / 2.0, r = m + 1;
  for (int16 y = 0; y < side; ++y) {
    const double d = y - m;
    double h = r * r - d * d > 0 ? std::sqrt(r * r - d * d) : 0;
    if (h >= r)
      h = r - 1;
    sensor_region[size_t(y)].x0 = int16(std::max(0.0, m - h));
    sensor_region[size_t(y)].x1 = int16(std::min(double(side), h + m));
  }
}

void clear_motion_sensor(int16 player_index)
{
  tell_interface_listener(&interface_listener::motion_sensor_cleared, player_index);
  sensor_player_index = player_index;
  // At zero, the next scan of one tick or more both rescans and redraws.
  rescan_countdown = update_countdown = 0;
  bitmap_record *mount, *virgin;
  if (!mounts(mount, virgin))
    return;
  // Wiping the mount goes together with freeing the slots and forgetting the compass bits, since
  // both describe what is drawn on it.
  copy_sensor_rect(*virgin, *mount, 0, 0, mount->width, mount->height);
  for (entity_data& e : entities)
    e.flags = 0;
  last_compass_bits = 0;
}

void motion_sensor_scan(int16 ticks_elapsed)
{
  rescan_countdown -= ticks_elapsed;
  // Passing NONE forces a rescan, and the redraw in sweep_motion_sensor, whatever the countdowns
  // hold.
  if (rescan_countdown < 0 || ticks_elapsed == NONE) {
    if (const object_data* origin = sensor_player_object())
      rescan(*origin);
    rescan_countdown = settings.rescan_frequency;
  }
  // Follows the rescan, so a creature just found takes its first place in the same call if a
  // redraw is due.
  HUD_SW.sweep_motion_sensor(ticks_elapsed);
}

bool motion_sensor_changed()
{
  // Reading clears the mark, so a second caller would miss the change.
  const bool changed = sensor_changed;
  sensor_changed = false;
  return changed;
}

uint16 motion_sensor_mount_shape() { return configuration.mount_shape; }

motion_sensor_settings& get_motion_sensor_settings() { return settings; }

void motion_sensor_region_span(int16 row, int16& x0, int16& x1)
{
  // A row outside the sensor gives an empty span.
  x0 = x1 = 0;
  if (row >= 0 && size_t(row) < sensor_region.size()) {
    x0 = sensor_region[size_t(row)].x0;
    x1 = sensor_region[size_t(row)].x1;
  }
}

void HUD_SW_Class::sweep_motion_sensor(int16 ticks)
{
  update_countdown -= ticks;
  if (!(update_countdown < 0 || ticks == NONE))
    return;
  if (const object_data* origin = sensor_player_object()) {
    // This order matters: erasing copies virgin mount over whatever overlaps, so the compass and
    // then the blips are drawn once all erasing is done, with blips on top.
    move_entities(*this, *origin);
    draw_network_compass(*this);
    draw_all_entity_blips(*this);
  }
  update_countdown = settings.update_frequency;
  sensor_changed = true;
}

void HUD_SW_Class::paint_sensor_shape(int16 x, int16 y, uint16 shape, bool draw)
{
  bitmap_record *mount, *virgin;
  bitmap_record* picture = sensor_bitmap(shape);
  if (!mounts(mount, virgin) || !picture)
    return;
  if (!draw) {
    copy_sensor_rect(*virgin, *mount, x, y, int32(x) + picture->width, int32(y) + picture->height);
    return;
  }
  // Zero pixels too; clipped to the mount both ways.
  const int32 left = std::max<int32>(x, 0), right = std::min<int32>(int32(x) + picture->width, mount->width);
  for (int16 row = 0; row < picture->height; ++row) {
    const int32 y0 = int32(y) + row;
    if (y0 < 0 || y0 >= mount->height || right <= left)
      continue;
    // When x is negative the source starts further in: at x = -3, left is 0 and copying begins at
    // the picture's column 3.
    memcpy(mount->row_address(int16(y0)) + left, picture->row_address(row) + (left - x), size_t(right - left));
  }
}

void HUD_SW_Class::erase_sensor_blip(world_point2d position, uint16 shape)
{
  bitmap_record *mount, *virgin;
  bitmap_record* blip = sensor_bitmap(shape);
  if (!mounts(mount, virgin) || !blip)
    return;
  int32 left, top;
  blip_origin(position, *blip, left, top);
  copy_sensor_rect(*virgin, *mount, left, top, left + blip->width, top + blip->height);
}

void HUD_SW_Class::draw_sensor_blip(world_point2d position, uint16 shape)
{
  bitmap_record *mount, *virgin;
  bitmap_record* blip = sensor_bitmap(shape);
  if (!mounts(mount, virgin) || !blip)
    return;
  int32 left, top;
  blip_origin(position, *blip, left, top);
  for (int16 row = 0; row < blip->height; ++row) {
    const int32 y = top + row;
    if (y < 0 || y >= mount->height)
      continue;
    const region_span& span = sensor_region[size_t(y)];
    const uint8* source = blip->row_address(row);
    uint8* destination = mount->row_address(int16(y));
    // The span lies within the mount's width, so clipping to it keeps the blip both inside the
    // circle and inside the row.
    const int32 first = std::max<int32>(span.x0, left), last = std::min<int32>(span.x1, left + blip->width);
    // Pixels of value zero are skipped, leaving the mount or an older blip visible through them.
    for (int32 x = first; x < last; ++x)
      if (uint8 pixel = source[x - left])
        destination[x] = pixel;
  }
}

// The "motion_sensor" element.

int16 monster_display_types[NUMBER_OF_MONSTER_DISPLAY_TYPES] = {
    _monster_friend, // the players
    _monster_alien,  _monster_alien,  _monster_alien,  _monster_alien,  _monster_alien,  _monster_alien,
    _monster_alien,  _monster_alien,  _monster_alien,  _monster_alien,  _monster_alien,  // 1-11
    _monster_friend, _monster_friend, _monster_friend, _monster_friend,                  // 12-15
    _monster_alien,  _monster_alien,  _monster_alien,  _monster_alien,  _monster_alien,  _monster_alien,
    _monster_alien,  _monster_alien,  _monster_alien,  _monster_alien,  _monster_alien,  _monster_alien,
    _monster_alien,  _monster_alien,  _monster_alien,  _monster_alien,  _monster_alien,  _monster_alien,
    _monster_alien,  _monster_alien,  _monster_alien,  _monster_alien,  _monster_alien,  _monster_alien,
    _monster_alien,  _monster_alien,  _monster_alien,                                    // 16-42
    _monster_friend, _monster_friend, _monster_friend, _monster_friend,                  // 43-46
};

namespace {

// "assign": the display kind of the monster type "monster" names.
constexpr XML_RecordField<int16> assign_fields[] = {
    xml_required_int16_value<int16>("type", _monster_friend, _monster_enemy),
};

class XML_MotSensAssignParser : public XML_IndexedDefinitionParser<int16, NUMBER_OF_MONSTER_DISPLAY_TYPES> {
public:
  XML_MotSensAssignParser()
      : XML_IndexedDefinitionParser("assign", monster_display_types, assign_fields,
                                    XML_ResetRule::restores_built_in, "monster")
  {
  }

protected:
  void store_values(int16& kind) override { kind = int16(value_of(0)); }
};

// World units to distance units, kept only when it fits.
bool read_sensor_range(XML_ElementParser& parser, const char* text, int32& value)
{
  float range;
  if (!parser.read_float_value(text, range))
    return false;
  // A range of 8 becomes 8192. The negated test also refuses a value that is not a number, and 64
  // is refused because 65536 no longer fits in uint16. On failure the old value stays.
  const float distance = range * 1024.0f;
  if (!(distance >= 0.0f && distance < 65536.0f)) {
    parser.set_out_of_range_error();
    return false;
  }
  value = int32(uint16(distance));
  return true;
}

constexpr XML_RecordField<motion_sensor_settings> sensor_fields[] = {
    xml_int16_field("scale", &motion_sensor_settings::scale),
    xml_custom_field("range", read_sensor_range, &motion_sensor_settings::range),
    xml_uint16_field("update_frequency", &motion_sensor_settings::update_frequency),
    xml_uint16_field("rescan_frequency", &motion_sensor_settings::rescan_frequency),
};

} // namespace

XML_ElementParser* motion_sensor_parser_tree()
{
  // The parsers are static because the tree refers to them for as long as it is used; it is built
  // on the first call and returned again afterwards.
  static XML_FixedRecordParser<motion_sensor_settings> motion_sensor("motion_sensor", settings, sensor_fields);
  static XML_MotSensAssignParser assign;
  static XML_ElementParser* const tree = xml_build_tree({{&motion_sensor, {&assign}}});
  return tree;
}
