// The overhead map: which polygons, lines, marks and labels of the level
// are drawn, and where.
#include "OverheadMapRenderer.h"

#include <algorithm>
#include <cstring>

#include "csalerts.h"
#include "dynamic_limits.h"
#include "flood_map.h"
#include "map.h"
#include "media.h"
#include "monsters.h"
#include "pathfinding.h"
#include "platforms.h"
#include "player.h"
#include "render.h"

namespace {

// Works out which parts of the level the map shows and where they fall on the screen, and leaves
// the painting to the paint_ hooks. render_overhead_map hands the shared configuration to one
// drawer, whose render first marks the endpoints and polygons in view in render_flags, then draws
// polygons, lines, annotations, paths, things and the name, later ones over earlier ones. What has
// been seen is read from the bits of automap_lines and automap_polygons. For a checkpoint map
// those bits are saved, refilled by a flood from the goal's polygon and put back after drawing.
FontDescriptor monaco(int16 size, int16 style)
{
  FontDescriptor font = {};
  strcpy(font.name, "Monaco");
  font.size = size;
  font.style = style;
  strcpy(font.file, "#4");
  return font;
}

OvhdMap_CfgDataStruct builtin_configuration()
{
  OvhdMap_CfgDataStruct c = {};
  const rgb_color polygon_colors[NUMBER_OF_POLYGON_COLORS] = {
      {0, 12000, 0},        {30000, 0, 0},     {3584, 9472, 16128}, {19456, 6912, 0},
      {17920, 23040, 0},    {17920, 23040, 0}, {35072, 0, 35072},   {32768, 32768, 0},
      {19456, 6912, 0},     {35072, 0, 35072},
  };
  std::copy(std::begin(polygon_colors), std::end(polygon_colors), c.polygon_colors);
  // The four widths, like the four radii of the things below, are for map scales 1 to 4 and are
  // picked with scale - 1: a solid line has pen size 1 at scale 1 and 4 at scale 4.
  c.line_definitions[_solid_line] = {{0, 65535, 0}, {1, 2, 2, 4}};
  c.line_definitions[_elevation_line] = {{0, 40000, 0}, {1, 1, 1, 2}};
  c.line_definitions[_control_panel_line] = {{65535, 0, 0}, {1, 2, 2, 4}};
  c.thing_definitions[_civilian_thing] = {{0, 0, 65535}, _rectangle_thing, {1, 2, 4, 8}};
  c.thing_definitions[_monster_thing] = {{65535, 0, 0}, _rectangle_thing, {1, 2, 4, 8}};
  c.thing_definitions[_item_thing] = {{65535, 65535, 65535}, _rectangle_thing, {1, 2, 3, 4}};
  c.thing_definitions[_projectile_thing] = {{65535, 65535, 0}, _rectangle_thing, {1, 1, 2, 3}};
  c.thing_definitions[_checkpoint_thing] = {{65535, 0, 0}, _circle_thing, {8, 16, 16, 16}};
  // Civilian kinds, here 0, 12 to 15 and 43 up, are drawn whatever the game options say; the
  // others need the option that shows monsters.
  for (int type = 0; type < NUMBER_OF_MONSTER_TYPES_SHOWN; ++type)
    c.monster_displays[type] =
        (type == 0 || (type >= 12 && type <= 15) || type >= 43) ? _civilian_thing : _monster_thing;
  for (int collection = 0; collection < NUMBER_OF_COLLECTIONS_SHOWN; ++collection) {
    // A collection that neither test names, such as 6, keeps NONE, and its garbage leaves no mark.
    int16 kind = NONE;
    if ((collection >= 2 && collection <= 5) || (collection >= 7 && collection <= 11) ||
        (collection >= 14 && collection <= 16) || collection == 31)
      kind = _monster_thing;
    else if (collection == 12 || collection == 13)
      kind = _civilian_thing;
    c.dead_monster_displays[collection] = kind;
  }
  // Lengths at the largest scale, halved for each step down. The angle counts 512 to a full turn,
  // so 179 puts the rear corners about 126 degrees to either side of the facing.
  c.player_entity_front = 16;
  c.player_entity_rear = 10;
  c.player_entity_rear_theta = 179;
  c.annotation_color = {0, 65535, 0};
  const int16 annotation_sizes[NUMBER_OF_ANNOTATION_FONTS] = {5, 9, 12, 18};
  for (int i = 0; i < NUMBER_OF_ANNOTATION_FONTS; ++i)
    c.annotation_fonts[i] = monaco(annotation_sizes[i], 1);
  c.map_name_color = {0, 65535, 0};
  c.map_name_font = monaco(18, 0);
  c.map_name_offset = 25;
  c.path_color = {65535, 65535, 65535};
  return c;
}

OverheadMap_SDL_Class overhead_map_drawer;

// Endpoint i and polygon i share the entry render_flags[i], so their on-screen marks must be
// different bits. POLYGON_HIDDEN_ON_MAP is tested in the polygon's own flags instead.
const uint16 ENDPOINT_ON_SCREEN = 0x2000;
const uint16 POLYGON_ON_SCREEN = 0x8000;
const uint16 POLYGON_HIDDEN_ON_MAP = 0x4000;
const int16 LANDSCAPE_TRANSFER = 9;
const uint16 LINE_ELEVATION_SHOWN_AS_SOLID = 0x0400;
const uint32 PLATFORM_IS_SECRET = 0x2000000;
const uint32 PLATFORM_IS_DOOR = 0x4000000;
const int16 GAME_SHOWS_ALL_PLAYERS = 0x40;
const int16 GAME_SHOWS_ITEMS = 0x2000;
const int16 GAME_SHOWS_MONSTERS = 0x4000;
// This is the sign bit of an int16, hence the cast; masking still works, as the tests only ask for
// a nonzero result.
const int16 GAME_SHOWS_PROJECTILES = int16(0x8000);

// Eight entries to a byte, lowest bit first: index 10 is bit 2 of byte 1. An index outside the
// vector reads as not set.
bool test_bit(const std::vector<uint8>& bits, int32 index)
{
  return index >= 0 && size_t(index) / 8 < bits.size() && (bits[size_t(index) / 8] >> (index % 8) & 1);
}
// Leaves the vector's size alone, so an index beyond it is dropped.
void set_bit(std::vector<uint8>& bits, int32 index)
{
  if (index >= 0 && size_t(index) / 8 < bits.size())
    bits[size_t(index) / 8] = uint8(bits[size_t(index) / 8] | (1 << (index % 8)));
}

// A missing entry reads as no flags, so a polygon index out of range counts as off screen.
uint16 render_flag(int32 index)
{
  return index >= 0 && size_t(index) < render_flags.size() ? render_flags[size_t(index)] : 0;
}
// Adds to the flags already there, since an endpoint and a polygon may both have marked the entry.
void set_render_flag(int32 index, uint16 flag)
{
  if (index >= 0 && size_t(index) < render_flags.size())
    render_flags[size_t(index)] = uint16(render_flags[size_t(index)] | flag);
}

// Null unless the polygon is a platform and its permutation is an index within the platform count;
// callers have to test the result before reading flags.
const platform_data* platform_of(const polygon_data* polygon)
{
  return polygon->type == _polygon_is_platform && polygon->permutation >= 0 &&
                 polygon->permutation < dynamic_world->platform_count
             ? platform_data_at(polygon->permutation)
             : nullptr;
}

// Marks the polygon's lines too, because draw_lines looks only at the line bits: without them the
// room would be filled but have no outline of its own.
void mark_polygon_seen(int16 polygon_index)
{
  const polygon_data* polygon = polygon_data_at(polygon_index);
  const int count = polygon_vertex_count(polygon);
  for (int i = 0; i < count; ++i)
    set_bit(automap_lines, polygon->line_indexes[i]);
  set_bit(automap_polygons, polygon_index);
}

// The checkpoint flood's crossing: marks what it leaves, and what it enters,
// as seen (the flood never crosses into a polygon it already reached, so a
// room whose neighbours were all reached first is marked only on entry);
// secret platforms, and secret doors entered, stop it.
int32 checkpoint_cost(int16 source_polygon_index, int16, int16 destination_polygon_index, void*)
{
  const polygon_data* source = polygon_data_at(source_polygon_index);
  // Marked before any test, so a secret platform the flood has entered still shows, though nothing
  // is reached through it.
  mark_polygon_seen(source_polygon_index);

  const platform_data* from = platform_of(source);
  if (from && (from->static_flags & PLATFORM_IS_SECRET))
    return -1;
  // Must come before the lookup below, which needs an index within the count.
  if (destination_polygon_index < 0 || destination_polygon_index >= dynamic_world->polygon_count)
    return 1;
  const platform_data* to = platform_of(polygon_data_at(destination_polygon_index));
  // Both flags are needed: a secret platform that is no door is entered and marked, and the test
  // above then stops the flood on its way out.
  if (to && (to->static_flags & PLATFORM_IS_SECRET) && (to->static_flags & PLATFORM_IS_DOOR))
    return -1;
  mark_polygon_seen(destination_polygon_index);
  return 1;
}

bool valid_polygon(int16 index) { return index >= 0 && index < dynamic_world->polygon_count; }

// A stored text, which need not end in a zero, into a buffer of capacity + 1.
void terminated_copy(char* out, const char* field, size_t capacity)
{
  // A text that fills its field has a length equal to capacity, and its zero goes to
  // out[capacity]; that is what the extra byte is for.
  const size_t length = strnlen(field, capacity);
  memcpy(out, field, length);
  out[length] = 0;
}

} // namespace

// Built on the first call, whoever makes it, and shared by reference from then on: what the parser
// writes here is what later drawing reads.
OvhdMap_CfgDataStruct& overhead_map_configuration()
{
  static OvhdMap_CfgDataStruct configuration = builtin_configuration();
  return configuration;
}

int16& overhead_map_automap_mode()
{
  static int16 mode = _automap_normal;
  return mode;
}

void apply_automap_mode()
{
  // The other modes leave the bits as they are.
  const int16 mode = overhead_map_automap_mode();
  if (mode != _automap_clear_all && mode != _automap_set_all)
    return;
  const uint8 fill = mode == _automap_set_all ? 0xFF : 0;
  if (dynamic_world) {
    // Counts are rounded up to whole bytes, 17 lines taking 3, and a negative count is held at 0
    // because it would turn into a huge size_t. assign sets the length as well as the contents, so
    // both vectors fit the current level afterwards.
    automap_lines.assign((size_t(std::max<int16>(0, dynamic_world->line_count)) + 7) / 8, fill);
    automap_polygons.assign((size_t(std::max<int16>(0, dynamic_world->polygon_count)) + 7) / 8, fill);
  }
}

void render_overhead_map(const overhead_map_data* data)
{
  static bool fonts_open = false;
  OvhdMap_CfgDataStruct& configuration = overhead_map_configuration();
  // Fonts are opened at the first drawing and not when the configuration is built, so those the
  // parser has set by then are the ones opened.
  if (!fonts_open) {
    for (FontDescriptor& font : configuration.annotation_fonts)
      font_spec_first_open(font);
    font_spec_first_open(configuration.map_name_font);
    fonts_open = true;
  }
  // Has to be set before the call, as render asserts that it is not null.
  overhead_map_drawer.ConfigPtr = &configuration;
  overhead_map_drawer.render(data);
}

// Each scale step doubles the map: a pixel covers 128 world units at scale 1 and 16 at scale 4.
// With half_width 320, a point 1024 units right of the origin lands at x 384 at scale 4 and at 328
// at scale 1. The scale sets the shift, so it must already be within its limits.
world_point2d OverheadMapClass::screen_point(const overhead_map_data& data, world_distance x,
                                             world_distance y) const
{
  const int shift = 8 - data.scale;
  return {int16(data.half_width + ((int32(x) - data.origin.x) >> shift)),
          int16(data.half_height + ((int32(y) - data.origin.y) >> shift))};
}

// Depends on transform_endpoints having run for the same request.
bool OverheadMapClass::polygon_on_screen(int16 polygon_index) const
{
  return (render_flag(polygon_index) & POLYGON_ON_SCREEN) != 0;
}

bool OverheadMapClass::polygon_seen(int16 polygon_index) const { return test_bit(automap_polygons, polygon_index); }

void OverheadMapClass::render(const overhead_map_data* data)
{
  open_map_pass();
  vassert_msg(ConfigPtr, "Assertion failed: ConfigPtr");
  // A setting can only add its option bit; when false it leaves the game's own choice standing.
  // draw_things reads the bits later in this call.
  if (ConfigPtr->show_aliens)
    dynamic_world->game_information.game_options |= GAME_SHOWS_MONSTERS;
  if (ConfigPtr->show_items)
    dynamic_world->game_information.game_options |= GAME_SHOWS_ITEMS;
  if (ConfigPtr->show_projectiles)
    dynamic_world->game_information.game_options |= GAME_SHOWS_PROJECTILES;

  // The scale picks array entries with scale - 1 and sets the shift in screen_point, so 0 becomes
  // 1 and 7 becomes 4 before either use.
  const int16 scale = std::min<int16>(std::max<int16>(data->scale, OVERHEAD_MAP_MINIMUM_SCALE),
                                      OVERHEAD_MAP_MAXIMUM_SCALE);
  // The caller's request is const, so the limited scale goes into a copy, and the passes below
  // must be given that copy.
  overhead_map_data request = *data;
  request.scale = scale;

  bool flooded = false;
  if (request.mode == _rendering_checkpoint_map) {
    // The flood marks its rooms in the same arrays that the passes read, so the bits gathered so
    // far are set aside until the map is drawn.
    saved_line_bits.assign(automap_lines.begin(), automap_lines.end());
    saved_polygon_bits.assign(automap_polygons.begin(), automap_polygons.end());
    // Filling keeps the length, so the saved bits fit when they are copied back.
    std::fill(automap_lines.begin(), automap_lines.end(), 0);
    std::fill(automap_polygons.begin(), automap_polygons.end(), 0);
    flooded = true;
    // Without a valid polygon nothing is marked, and no room, line or annotation is drawn.
    if (valid_polygon(request.origin_polygon_index)) {
      // The goal's own room shows even when nothing leads out of it.
      mark_polygon_seen(request.origin_polygon_index);
      // A start polygon begins the flood and NONE continues it. The polygons returned serve only
      // to end the loop: the marking happens in checkpoint_cost while the flood runs.
      int16 polygon = flood_step(request.origin_polygon_index, NO_FLOOD_COST_LIMIT, checkpoint_cost,
                                 _breadth_first, nullptr);
      while (polygon != NONE)
        polygon = flood_step(NONE, NO_FLOOD_COST_LIMIT, checkpoint_cost, _breadth_first, nullptr);
    }
  }

  // Comes first, since the passes below rely on the transformed endpoints and the on-screen flags.
  transform_endpoints(request);
  draw_polygons();
  draw_lines(scale);
  if (scale != 1)
    draw_annotations(request);
  if (ConfigPtr->show_paths)
    draw_paths(request);
  draw_things(request);
  if (request.mode == _rendering_game_map)
    draw_map_name(request);

  if (flooded) {
    std::copy(saved_line_bits.begin(), saved_line_bits.end(), automap_lines.begin());
    std::copy(saved_polygon_bits.begin(), saved_polygon_bits.end(), automap_polygons.begin());
    // Swapping with an empty vector gives up the storage, which clear would keep.
    std::vector<uint8>().swap(saved_line_bits);
    std::vector<uint8>().swap(saved_polygon_bits);
  }
  close_map_pass();
}

void OverheadMapClass::transform_endpoints(const overhead_map_data& data)
{
  // Endpoints and polygons index the same vector, so it needs the larger count: 300 endpoints and
  // 120 polygons take 300 entries. It grows here but never shrinks.
  const size_t needed = size_t(std::max({int16(0), dynamic_world->endpoint_count, dynamic_world->polygon_count}));
  if (render_flags.size() < needed)
    render_flags.resize(needed, 0);
  // Takes the smaller of the declared count and the stored number, so the loop stays inside the
  // vector.
  const int16 endpoints = int16(std::min<size_t>(size_t(std::max<int16>(0, dynamic_world->endpoint_count)),
                                                 map_endpoints.size()));
  for (int16 i = 0; i < endpoints; ++i) {
    endpoint_data& endpoint = map_endpoints[size_t(i)];
    // Stored for points out of view as well, because a polygon with one corner on screen is
    // painted from all its corners.
    endpoint.transformed = screen_point(data, endpoint.vertex.x, endpoint.vertex.y);
    // Both edges are included: x equal to width still counts.
    if (endpoint.transformed.x >= 0 && endpoint.transformed.x <= data.width && endpoint.transformed.y >= 0 &&
        endpoint.transformed.y <= data.height)
      set_render_flag(i, ENDPOINT_ON_SCREEN);
  }
  const int16 polygons = int16(std::min<size_t>(size_t(std::max<int16>(0, dynamic_world->polygon_count)),
                                                map_polygons.size()));
  for (int16 p = 0; p < polygons; ++p) {
    const polygon_data& polygon = map_polygons[size_t(p)];
    const int count = polygon_vertex_count(&polygon);
    for (int v = 0; v < count; ++v) {
      const int16 e = polygon.endpoint_indexes[v];
      // One corner in view is enough. The endpoint loop has to be finished by now, as it sets the
      // flag read here.
      if (e >= 0 && e < endpoints && (render_flag(e) & ENDPOINT_ON_SCREEN)) {
        set_render_flag(p, POLYGON_ON_SCREEN);
        break;
      }
    }
  }
}

void OverheadMapClass::draw_polygons()
{
  open_polygon_pass();
  for (int16 p = 0; p < dynamic_world->polygon_count && size_t(p) < map_polygons.size(); ++p) {
    const polygon_data* polygon = &map_polygons[size_t(p)];
    // A landscape on both floor and ceiling leaves the polygon out; on one of them alone it does
    // not.
    if (!polygon_seen(p) || !polygon_on_screen(p) || (polygon->flags & POLYGON_HIDDEN_ON_MAP) ||
        (polygon->floor_transfer_mode == LANDSCAPE_TRANSFER && polygon->ceiling_transfer_mode == LANDSCAPE_TRANSFER))
      continue;
    int16 color = _polygon_color;
    switch (polygon->type) {
      case _polygon_is_minor_ouch:
        color = _polygon_minor_ouch_color;
        break;
      case _polygon_is_major_ouch:
        color = _polygon_major_ouch_color;
        break;
      case _polygon_is_platform: {
        const platform_data* platform = platform_of(polygon);
        // A secret platform gets the plain colour and so looks like ordinary floor; a platform
        // polygon without valid platform data gets the platform colour.
        color = platform && (platform->static_flags & PLATFORM_IS_SECRET) ? _polygon_color : _polygon_platform_color;
        break;
      }
      default:
        break;
    }
    // Liquid at or above the floor replaces the colour chosen by type, so height 0 over floor 0
    // already shows as liquid. A liquid type outside 0 to 4 keeps the earlier colour.
    if (polygon->media_index != NONE) {
      const media_data* media = polygon->media_index >= 0 ? media_data_at(size_t(polygon->media_index)) : nullptr;
      if (media && media->height >= polygon->floor_height) {
        static const int16 liquid_colors[] = {_polygon_liquid_0_color, _polygon_liquid_1_color, _polygon_liquid_2_color,
                                              _polygon_liquid_3_color, _polygon_liquid_4_color};
        if (media->type >= 0 && media->type < 5)
          color = liquid_colors[media->type];
      }
    }
    int16 endpoints[MAXIMUM_VERTICES_PER_POLYGON];
    const int count = polygon_vertex_count(polygon);
    bool valid = true;
    for (int v = 0; v < count; ++v) {
      endpoints[v] = polygon->endpoint_indexes[v];
      // paint_polygon looks endpoints up without a check of its own, so one bad index drops the
      // whole polygon.
      valid = valid && endpoints[v] >= 0 && endpoints[v] < dynamic_world->endpoint_count;
    }
    if (valid)
      paint_polygon(int16(count), endpoints, ConfigPtr->polygon_colors[color]);
  }
  close_polygon_pass();
}

void OverheadMapClass::draw_lines(int16 scale)
{
  open_line_pass();
  for (int16 l = 0; l < dynamic_world->line_count && size_t(l) < map_lines.size(); ++l) {
    const line_data* line = &map_lines[size_t(l)];
    if (!test_bit(automap_lines, l))
      continue;
    const int16 sides[2] = {line->clockwise_polygon_owner, line->counterclockwise_polygon_owner};
    const polygon_data* owners[2] = {nullptr, nullptr};
    bool on_screen = false;
    // A side without a valid polygon stays null; the line goes on if either neighbour is on
    // screen.
    for (int s = 0; s < 2; ++s)
      if (valid_polygon(sides[s])) {
        owners[s] = polygon_data_at(sides[s]);
        on_screen = on_screen || polygon_on_screen(sides[s]);
      }
    if (!on_screen)
      continue;
    int16 definition = NONE;
    // Solid landscape lines are drawn in the elevation style, or not at all when a neighbour's
    // floor is a landscape.
    if (line->flags & (SOLID_LINE_BIT | LINE_ELEVATION_SHOWN_AS_SOLID)) {
      if (!(line->flags & LANDSCAPE_LINE_BIT))
        definition = _solid_line;
      else if (!((owners[0] && owners[0]->floor_transfer_mode == LANDSCAPE_TRANSFER) ||
                 (owners[1] && owners[1]->floor_transfer_mode == LANDSCAPE_TRANSFER)))
        definition = _elevation_line;
    } else if (owners[0] && owners[1]) {
      // A passable line shows only where the floor changes height; one with a
      // side missing does not occur in a sound map and is left out.
      if (owners[0]->floor_height != owners[1]->floor_height && !(line->flags & LANDSCAPE_LINE_BIT))
        definition = _elevation_line;
    }
    if (definition == NONE)
      continue;
    // paint_line reads both endpoints by index without checking them.
    if (line->endpoint_indexes[0] < 0 || line->endpoint_indexes[0] >= dynamic_world->endpoint_count ||
        line->endpoint_indexes[1] < 0 || line->endpoint_indexes[1] >= dynamic_world->endpoint_count)
      continue;
    const line_definition& d = ConfigPtr->line_definitions[definition];
    paint_line(l, d.color, d.line_width[scale - 1]);
  }
  close_line_pass();
}

void OverheadMapClass::draw_annotations(const overhead_map_data& data)
{
  int16 index = 0;
  // Nothing in the body moves index; the call steps it, which is why continue goes on to the next
  // note.
  while (const map_annotation* note = step_map_annotations(index)) {
    if (note->type != 0 || !polygon_seen(note->polygon_index) || !polygon_on_screen(note->polygon_index))
      continue;
    char text[MAP_ANNOTATION_TEXT_LENGTH + 1];
    // Up to sizeof(note->text) characters are copied, so that field must not be longer than
    // MAP_ANNOTATION_TEXT_LENGTH.
    terminated_copy(text, note->text, sizeof(note->text));
    paint_annotation(screen_point(data, note->location.x, note->location.y), ConfigPtr->annotation_color, text,
                     ConfigPtr->annotation_fonts[data.scale - 1], false);
  }
}

void OverheadMapClass::draw_paths(const overhead_map_data& data)
{
  start_path_trace(ConfigPtr->path_color);
  for (int16 path = 0; path < path_slot_limit(); ++path) {
    int16 count = 0;
    const world_point2d* points = path_points(path, count);
    // Step 0 tells the hook to start afresh, which keeps the end of one path from being joined to
    // the start of the next. A slot without points paints nothing, though end_path_trace is still
    // called for it.
    if (points && count > 0)
      for (int16 step = 0; step < count; ++step)
        paint_path_step(step, screen_point(data, points[step].x, points[step].y));
    end_path_trace();
  }
}

void OverheadMapClass::draw_things(const overhead_map_data& data)
{
  const int scale = data.scale - 1;
  auto paint = [&](const world_point2d& at, int16 thing) {
    const thing_definition& d = ConfigPtr->thing_definitions[thing];
    paint_thing(at, d.color, d.shape, d.radius[scale]);
  };
  if (data.mode == _rendering_checkpoint_map) {
    const size_t placed = std::min(map_objects.size(), size_t(std::max<int16>(0, dynamic_world->map_object_count)));
    for (size_t i = 0; i < placed; ++i) {
      const map_object& object = map_objects[i];
      // The goal is recognised by lying exactly at the request's origin, so the caller must pass
      // the goal's own location there.
      if (object.type == _saved_goal && object.location.x == data.origin.x && object.location.y == data.origin.y)
        paint(screen_point(data, object.location.x, object.location.y), _checkpoint_thing);
    }
    // A checkpoint map shows no players, monsters or items.
    return;
  }
  const int16 options = dynamic_world->game_information.game_options;
  const size_t limit = std::min(objects.size(), size_t(dynamic_limit_value(_dynamic_limit_objects)));
  for (size_t i = 0; i < limit; ++i) {
    const object_data* object = &objects[i];
    if (!SLOT_IS_USED(object) || (object->flags & 0x20))
      continue;
    const world_point2d at = screen_point(data, object->location.x, object->location.y);
    // Eight ticks on, eight off, with the slot number shifting the phase so that marks do not all
    // flash together: at tick 100 slot 0 is off and slot 4 is on.
    const bool blink_on = ((dynamic_world->tick_count + int32(i)) & 8) != 0;
    int16 thing = NONE;
    switch (GET_OBJECT_OWNER(object)) {
      case _object_is_monster: {
        const monster_data* monster = get_monster_data(object->permutation);
        if (monster->type == 0) {
          const player_data* player = player_data_at(size_t(player_of_monster(object->permutation)));
          // With no local player there is no team to compare, so every player is shown; the null
          // test must stay ahead of the team test.
          if ((options & GAME_SHOWS_ALL_PLAYERS) || !local_player || player->team == local_player->team) {
            rgb_color color;
            player_color_rgb(int16(player->team & 7), color);
            paint_player_arrow(at, object->facing, color, int16(OVERHEAD_MAP_MAXIMUM_SCALE - data.scale),
                               ConfigPtr->player_entity_front, ConfigPtr->player_entity_rear,
                               ConfigPtr->player_entity_rear_theta);
          }
          // Goes on to the next object, skipping the paint call below: the arrow, if allowed, is
          // already drawn. Players therefore do not blink.
          continue;
        }
        // A type beyond the table gives NONE and so no mark.
        const int16 kind = monster->type >= 0 && monster->type < NUMBER_OF_MONSTER_TYPES_SHOWN
                               ? ConfigPtr->monster_displays[monster->type]
                               : int16(NONE);
        if (kind == _civilian_thing || (kind == _monster_thing && (options & GAME_SHOWS_MONSTERS)))
          thing = blink_on ? kind : int16(NONE);
        break;
      }
      case _object_is_projectile:
        if ((options & GAME_SHOWS_PROJECTILES) && object->shape != 0xFFFF)
          thing = _projectile_thing;
        break;
      case _object_is_item:
        if ((options & GAME_SHOWS_ITEMS) && blink_on)
          thing = _item_thing;
        break;
      case _object_is_garbage: {
        // The collection sits in bits 8 to 12 of the shape: 0x0C05 gives 12, a civilian in the
        // built-in table. The mask keeps the index within 0 to 31.
        const int collection = (object->shape >> 8) & 0x1F;
        const int16 kind = ConfigPtr->dead_monster_displays[collection];
        if (kind == _civilian_thing || (kind == _monster_thing && (options & GAME_SHOWS_MONSTERS)))
          thing = blink_on ? kind : int16(NONE);
        break;
      }
      default:
        break;
    }
    if (thing != NONE)
      paint(at, thing);
  }
}

void OverheadMapClass::draw_map_name(const overhead_map_data& data)
{
  // Without a static world the name stays empty, and the hook is still called.
  char name[LEVEL_NAME_LENGTH + 1] = "";
  if (static_world)
    terminated_copy(name, static_world->level_name, sizeof(static_world->level_name));
  paint_annotation({data.half_width, ConfigPtr->map_name_offset}, ConfigPtr->map_name_color, name,
                   ConfigPtr->map_name_font, true);
}
