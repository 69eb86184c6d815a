/*
 * Turns a level plan into the records the engine stores, and those into the tagged data of a wad.
 * compile_level checks the plan and builds endpoints, lines, sides, panels, platforms and polygons
 * in an order where later steps use the indexes of earlier ones; it then lends the geometry to the
 * engine's own map arrays, so that the engine's precomputation fills in the derived fields.
 * level_tags and level_directory_data only read the compiled level. A plan that fails a check ends
 * in a scenario_error at the first fault found. Compiling borrows the engine's global world, so
 * nothing else may use that world meanwhile.
 */
#include "level_compiler.h"

#include <cstring>
#include <map>
#include <sstream>
#include <utility>

#include "devices.h"
#include "flood_map.h"
#include "map_constructors.h"
#include "map_geometry.h"
#include "map_precompute.h"
#include "monsters.h"
#include "physics.h"
#include "terminals.h"
#include "world.h"

namespace scenario {

namespace {

const int16 LANDSCAPE_TRANSFER_MODE = 9;
// The item rules and the monster rules share one table, an equal number of each.
const size_t PLACEMENT_RULES = 2 * MAXIMUM_OBJECT_TYPES;

[[noreturn]] void fail(const std::string& what) { throw scenario_error(what); }

std::string room_label(const level& l, int16 room)
{
  std::ostringstream out;
  out << "room " << room;
  // The index is tested before the name is looked up, so that a message can also be built for a
  // room that does not exist.
  if (room >= 0 && size_t(room) < l.rooms.size() && !l.rooms[size_t(room)].name.empty())
    out << " (" << l.rooms[size_t(room)].name << ")";
  return out.str();
}

int64_t cross(const world_point2d& o, const world_point2d& a, const world_point2d& b)
{
  // Positive when b lies to the left of the way from o to a: (0,0), (1024,0), (1024,1024) gives
  // 1024 * 1024. Zero means all three are on one line. The products are taken in 64 bits, since
  // differences of large coordinates multiply past 32.
  return int64_t(a.x - o.x) * (b.y - o.y) - int64_t(a.y - o.y) * (b.x - o.x);
}

void check_index(int16 index, size_t count, bool none_allowed, const std::string& what)
{
  // NONE passes only where the caller says a reference is optional. The negative test has to
  // precede the cast to size_t, which would turn a negative index into a huge one.
  if (index == NONE && none_allowed)
    return;
  if (index < 0 || size_t(index) >= count)
    fail(what + " " + std::to_string(index) + " does not exist");
}

// The rooms' corners in the order the world walks them: turning from +x
// towards +y, so that the inside lies to the left of every edge.
std::vector<std::vector<int16>> ordered_rooms(const level& l)
{
  std::vector<std::vector<int16>> rooms;
  for (size_t r = 0; r < l.rooms.size(); ++r) {
    const room_plan& room = l.rooms[r];
    const std::string label = room_label(l, int16(r));
    // Works on a copy, since the order may be reversed below while the plan stays as it was given.
    // Entry r of the result belongs to room r, which the later steps rely on.
    std::vector<int16> points = room.points;
    if (points.size() < 3 || points.size() > size_t(MAXIMUM_VERTICES_PER_POLYGON))
      fail(label + " has " + std::to_string(points.size()) + " corners; a room has 3 to 8");
    for (size_t i = 0; i < points.size(); ++i) {
      check_index(points[i], l.points.size(), false, label + ": point");
      for (size_t j = 0; j < i; ++j) {
        if (points[i] == points[j])
          fail(label + " uses point " + std::to_string(points[i]) + " twice");
      }
    }
    // Twice the signed area. The square (0,0), (1024,0), (1024,1024), (0,1024) sums to 2097152 and
    // keeps its order; listed the other way round it comes out negative and is reversed. The turn
    // test below presumes this order.
    int64_t area = 0;
    for (size_t i = 0; i < points.size(); ++i) {
      const world_point2d& a = l.points[size_t(points[i])];
      const world_point2d& b = l.points[size_t(points[(i + 1) % points.size()])];
      area += int64_t(a.x) * b.y - int64_t(b.x) * a.y;
    }
    if (area == 0)
      fail(label + " encloses no area");
    if (area < 0)
      points = std::vector<int16>(points.rbegin(), points.rend());
    for (size_t i = 0; i < points.size(); ++i) {
      const world_point2d& a = l.points[size_t(points[i])];
      const world_point2d& b = l.points[size_t(points[(i + 1) % points.size()])];
      const world_point2d& c = l.points[size_t(points[(i + 2) % points.size()])];
      // Corners along a straight edge are allowed (they join neighbours
      // along part of a wall); turning back or the other way is not.
      const int64_t turn = cross(a, b, c);
      // The dot product of the two edges tells straight on from turning back, which the cross
      // product can't. (0,0), (512,0), (1024,0) gives 512 * 512 and is allowed; (0,0), (1024,0),
      // (512,0) gives a negative value and is refused.
      const int64_t onward = int64_t(b.x - a.x) * (c.x - b.x) + int64_t(b.y - a.y) * (c.y - b.y);
      if (turn < 0 || (turn == 0 && onward <= 0))
        fail(label + " is not convex at point " + std::to_string(points[(i + 1) % points.size()]));
    }
    if (room.floor >= room.ceiling)
      fail(label + " has its floor at or above its ceiling");
    rooms.push_back(points);
  }
  return rooms;
}

// Rooms join only along whole edges: a point inside another room's edge
// would leave a gap in the walls.
void check_whole_edges(const level& l, const std::vector<std::vector<int16>>& rooms)
{
  for (size_t r = 0; r < rooms.size(); ++r) {
    const std::vector<int16>& points = rooms[r];
    for (size_t i = 0; i < points.size(); ++i) {
      const world_point2d& a = l.points[size_t(points[i])];
      const world_point2d& b = l.points[size_t(points[(i + 1) % points.size()])];
      // Every point of the level is tried, including those no room uses. The ends of the edge are
      // skipped by position, and so is any point off the line through them.
      for (size_t p = 0; p < l.points.size(); ++p) {
        const world_point2d& q = l.points[p];
        if ((q.x == a.x && q.y == a.y) || (q.x == b.x && q.y == b.y) || cross(a, b, q) != 0)
          continue;
        // The point's projection on the edge, scaled by the edge's length, so no division or root
        // is needed. For the edge (0,0) to (1024,0) and the point (512,0) it is 524288 against
        // 1048576: strictly between the ends, and refused.
        const int64_t along = int64_t(q.x - a.x) * (b.x - a.x) + int64_t(q.y - a.y) * (b.y - a.y);
        const int64_t length2 = int64_t(b.x - a.x) * (b.x - a.x) + int64_t(b.y - a.y) * (b.y - a.y);
        if (along > 0 && along < length2)
          fail(room_label(l, int16(r)) + ": point " + std::to_string(p) +
               " lies inside its edge; split the edge there");
      }
    }
  }
}

bool room_contains(const level& l, const std::vector<int16>& points, const world_point2d& p)
{
  // Expects the corners in the order ordered_rooms gives, with the inside to the left. A point on
  // an edge gives zero and counts as inside.
  for (size_t i = 0; i < points.size(); ++i) {
    if (cross(l.points[size_t(points[i])], l.points[size_t(points[(i + 1) % points.size()])], p) < 0)
      return false;
  }
  return true;
}

bool ceiling_moves(const room_plan& room)
{
  return room.is_platform && (room.platform.static_flags & _platform_comes_from_ceiling);
}
bool floor_moves(const room_plan& room)
{
  return room.is_platform && (room.platform.static_flags & _platform_comes_from_floor);
}

side_texture_definition wall(shape_ref texture)
{
  side_texture_definition t = {0, 0, texture};
  return t;
}

// The side a room shows on a line towards its neighbour (NONE: open space),
// or no side at all when nothing of the wall can ever be seen.
bool make_side(const room_plan& own, const room_plan* neighbour, side_data& side)
{
  // Cleared whole, so that fields not set below, such as the exclusion zone, don't carry stack
  // contents into the file.
  memset(&side, 0, sizeof(side));
  int16 type;
  if (!neighbour) {
    type = 0; // full
  } else {
    // A part of the wall shows where the neighbour's ceiling is lower or its floor higher. A
    // neighbouring platform counts even when it is level now, because it may move later. From a
    // room of 0 to 2048, a neighbour of 512 to 1536 gives a split side, while a still neighbour of
    // 0 to 2048 gives none.
    const bool high = neighbour->ceiling < own.ceiling || ceiling_moves(*neighbour);
    const bool low = neighbour->floor > own.floor || floor_moves(*neighbour);
    if (high && low)
      type = 4; // split
    else if (high)
      type = 1;
    else if (low)
      type = 2;
    else
      return false;
  }
  side.type = type;
  side.primary_texture = wall(own.wall_texture);
  // Only a split side has two visible parts: the primary texture is then the upper one and the
  // secondary the lower.
  side.secondary_texture = wall(type == 4 ? own.wall_texture : NONE_SHAPE);
  side.transparent_texture = wall(NONE_SHAPE);
  side.control_panel_type = 0;
  side.control_panel_permutation = 0;
  // Under a landscape ceiling an outer wall takes the landscape mode too; a side towards another
  // room keeps the plain mode.
  side.primary_transfer_mode = own.ceiling_transfer_mode == LANDSCAPE_TRANSFER_MODE && !neighbour
                                   ? LANDSCAPE_TRANSFER_MODE
                                   : 0;
  side.secondary_transfer_mode = 0;
  side.transparent_transfer_mode = 0;
  side.polygon_index = NONE;
  side.line_index = NONE;
  // The light follows the part that shows: for type 2 the primary texture is the piece by the
  // floor, so it takes the floor's light. In a split side the floor's light goes to the secondary.
  side.primary_lightsource_index = type == 2 ? own.floor_light : own.ceiling_light;
  side.secondary_lightsource_index = type == 4 ? own.floor_light : NONE;
  side.transparent_lightsource_index = own.ceiling_light;
  side.ambient_delta = 0;
  return true;
}

static_light_data make_light(const light_plan& plan)
{
  static_light_data light;
  memset(&light, 0, sizeof(light));
  light.type = plan.type;
  light.flags = plan.initially_active ? _light_is_initially_active : 0;
  light.phase = plan.phase;
  // The six states share one layout, so a field added to light_state has to be copied in this one
  // place only.
  auto copy = [](lighting_function_specification& out, const light_state& in) {
    out.function = in.function;
    out.period = in.period;
    out.delta_period = in.delta_period;
    out.intensity = in.intensity;
    out.delta_intensity = in.delta_intensity;
  };
  copy(light.primary_active, plan.primary_active);
  copy(light.secondary_active, plan.secondary_active);
  copy(light.becoming_active, plan.becoming_active);
  copy(light.primary_inactive, plan.primary_inactive);
  copy(light.secondary_inactive, plan.secondary_inactive);
  copy(light.becoming_inactive, plan.becoming_inactive);
  light.tag = plan.tag;
  return light;
}

// Writes the low 16 bits, high byte first. Taking an int32 lets signed fields and unsigned lengths
// share it: -1 becomes FF FF and 40000 becomes 9C 40.
void append16(std::vector<uint8>& out, int32 value)
{
  out.push_back(uint8((value >> 8) & 0xFF));
  out.push_back(uint8(value & 0xFF));
}

std::vector<uint8> pack_terminals(const level& l)
{
  std::vector<uint8> out;
  for (size_t t = 0; t < l.terminals.size(); ++t) {
    const terminal_plan& terminal = l.terminals[t];
    std::string text;
    std::vector<std::pair<int16, int16>> ranges; // start, length
    std::vector<int16> line_counts;
    // The groups' texts are joined into one block, and each group is remembered by where its part
    // starts and how long it is. Swapping the line ends replaces one byte by one byte, so the
    // lengths hold.
    for (const terminal_group_plan& group : terminal.groups) {
      std::string body = group.text;
      for (char& c : body) {
        if (c == '\n')
          c = '\r';
      }
      // A line count given in the plan is kept. Otherwise the breaks are counted, leaving out one
      // at the very end, which starts no new line: "Hi\nthere" counts 2 and "Hi\n" counts 1.
      int16 lines = group.maximum_line_count;
      if (lines == 0 && !body.empty()) {
        lines = 1;
        for (size_t i = 0; i + 1 < body.size(); ++i) {
          if (body[i] == '\r')
            ++lines;
        }
      }
      // Must be taken before the text is appended, while text.size() is still this group's start.
      ranges.push_back(std::make_pair(int16(text.size()), int16(body.size())));
      line_counts.push_back(lines);
      text += body;
    }
    text.push_back('\0');
    // The header is five 16-bit fields, a group six and a face three. One group with 8 characters
    // and no faces makes 10 + 12 + 9 = 31 bytes, the closing zero included. The total has to fit
    // the unsigned 16-bit length written first.
    const size_t total = 10 + 12 * terminal.groups.size() + 6 * terminal.faces.size() + text.size();
    if (total > 0xFFFF)
      fail("terminal " + std::to_string(t) + " is longer than a terminal record holds");
    append16(out, int32(total));
    append16(out, terminal.flags);
    append16(out, terminal.lines_per_page);
    append16(out, int32(terminal.groups.size()));
    append16(out, int32(terminal.faces.size()));
    for (size_t g = 0; g < terminal.groups.size(); ++g) {
      const terminal_group_plan& group = terminal.groups[g];
      append16(out, group.flags);
      append16(out, group.type);
      append16(out, group.permutation);
      append16(out, ranges[g].first);
      append16(out, ranges[g].second);
      append16(out, line_counts[g]);
    }
    for (const terminal_face_plan& face : terminal.faces) {
      append16(out, face.index);
      append16(out, face.face);
      append16(out, face.color);
    }
    // Encoding comes last, once starts, lengths and line counts have been taken from the plain
    // text. It covers the closing zero as well, and works on the local string, so the plan is left
    // alone.
    if (terminal.flags & _text_is_encoded_flag)
      toggle_terminal_text_encoding(reinterpret_cast<uint8*>(&text[0]), text.size());
    out.insert(out.end(), text.begin(), text.end());
  }
  return out;
}

// What the derivation borrows of the world, given back as it was: a program
// that writes scenarios while it runs a world (the tests do) keeps its world.
class borrowed_world {
public:
  // Copies the world's records by value and reads through dynamic_world, so the world records must
  // have been allocated before.
  borrowed_world()
      : dynamic(*dynamic_world), endpoints(map_endpoints), lines(map_lines), sides(map_sides),
        polygons(map_polygons), objects(map_objects), indexes(map_indexes)
  {
  }
  // Runs on a normal return and when an exception passes. dynamic_world goes back before the flood
  // buffers are allocated, so that they are sized from the restored records and not from the
  // borrowed level.
  ~borrowed_world()
  {
    *dynamic_world = dynamic;
    map_endpoints = endpoints;
    map_lines = lines;
    map_sides = sides;
    map_polygons = polygons;
    map_objects = objects;
    map_indexes = indexes;
    // Sized again for the world's own polygons.
    allocate_flood_buffers();
  }
  // A copy would put the saved records back a second time, over whatever the world had become
  // since.
  borrowed_world(const borrowed_world&) = delete;
  borrowed_world& operator=(const borrowed_world&) = delete;

private:
  dynamic_data dynamic;
  world_array<endpoint_data> endpoints;
  world_array<line_data> lines;
  world_array<side_data> sides;
  world_array<polygon_data> polygons;
  world_array<map_object> objects;
  world_array<int16> indexes;
};

// Lends the level to the world's map arrays and runs the precomputation that
// the loader runs for a level stored without derived data.
void derive_with_engine(compiled_level& c)
{
  // Has to happen before borrowed_world is built, whose constructor dereferences dynamic_world.
  if (!static_world || !dynamic_world)
    allocate_world_records();
  build_trig_tables();
  // Held until the function ends: the results are copied out into c first, and only then is the
  // world put back. A failure below restores it as well.
  const borrowed_world kept;
  // From a zeroed record only the counts set below are non-zero, so nothing of the running game
  // reaches the derivation.
  memset(dynamic_world, 0, sizeof(dynamic_data));
  map_endpoints.assign(c.endpoints.begin(), c.endpoints.end());
  map_endpoints.resize_records(c.endpoints.size());
  map_lines.assign(c.lines.begin(), c.lines.end());
  map_lines.resize_records(c.lines.size());
  map_sides.assign(c.sides.begin(), c.sides.end());
  map_sides.resize_records(c.sides.size());
  map_polygons.assign(c.polygons.begin(), c.polygons.end());
  map_polygons.resize_records(c.polygons.size());
  map_objects.assign(c.objects.begin(), c.objects.end());
  map_objects.resize_records(c.objects.size());
  map_indexes.assign_zeroed(0);
  // These counts have to agree with the arrays just filled, as both describe the same level to the
  // engine.
  dynamic_world->endpoint_count = int16(c.endpoints.size());
  dynamic_world->line_count = int16(c.lines.size());
  dynamic_world->side_count = int16(c.sides.size());
  dynamic_world->polygon_count = int16(c.polygons.size());
  dynamic_world->map_object_count = int16(c.objects.size());
  dynamic_world->map_index_count = 0;
  allocate_flood_buffers();

  // Works in place on the lent arrays and adds to map_indexes. On failure c still has its
  // underived geometry, but the exception keeps it from reaching the caller.
  if (!precompute_map_geometry())
    fail("the level's map indexes pass what a 16-bit index reaches");

  // The four geometry arrays come back with their derived fields. The objects were only lent, so
  // c.objects stays as compile_level built it.
  c.endpoints.assign(map_endpoints.begin(), map_endpoints.end());
  c.lines.assign(map_lines.begin(), map_lines.end());
  c.sides.assign(map_sides.begin(), map_sides.end());
  c.polygons.assign(map_polygons.begin(), map_polygons.end());
  // map_index_count says how many entries are taken, not the size of the array.
  c.map_indexes.assign(map_indexes.begin(), map_indexes.begin() + dynamic_world->map_index_count);
}

} // namespace

compiled_level compile_level(const level& l)
{
  // Endpoints keep the numbers of the plan's points and polygons those of its rooms, so references
  // in the plan carry over unchanged. Lines and sides are numbered here as they are found.
  compiled_level c;
  c.form = l.form;

  // Level information.
  if (l.name.size() >= size_t(LEVEL_NAME_LENGTH))
    fail("the level name \"" + l.name + "\" is longer than 65 bytes");
  memset(&c.info, 0, sizeof(c.info));
  c.info.environment_code = l.environment_code;
  c.info.physics_model = l.physics_model;
  c.info.landscape = l.landscape;
  c.info.mission_flags = l.mission_flags;
  c.info.environment_flags = l.environment_flags;
  memcpy(c.info.level_name, l.name.data(), l.name.size());
  c.info.entry_point_flags = l.entry_point_flags;

  // Without rooms there are no lines, and nothing a map file is known by.
  if (l.rooms.empty())
    fail("the level has no rooms");
  // Checked before room and point numbers are cast to int16 below.
  if (l.points.size() > size_t(INT16_MAX) || l.rooms.size() > size_t(INT16_MAX))
    fail("the level has more points or rooms than a 16-bit index reaches");
  // Edges are matched by point number, not by position. Two points at one place would give
  // neighbouring rooms separate lines where they should share one.
  for (size_t i = 0; i < l.points.size(); ++i) {
    for (size_t j = 0; j < i; ++j) {
      if (l.points[i].x == l.points[j].x && l.points[i].y == l.points[j].y)
        fail("points " + std::to_string(j) + " and " + std::to_string(i) + " stand at the same place");
    }
  }

  // Everything after this uses the ordered corners, not room.points: the edge check, the lines,
  // the polygons and the test for where an object stands.
  const std::vector<std::vector<int16>> rooms = ordered_rooms(l);
  check_whole_edges(l, rooms);

  for (size_t r = 0; r < l.rooms.size(); ++r) {
    const room_plan& room = l.rooms[r];
    const std::string label = room_label(l, int16(r));
    // Both surface lights are required; the liquid, its light and the two sounds may be NONE.
    check_index(room.floor_light, l.lights.size(), false, label + ": floor light");
    check_index(room.ceiling_light, l.lights.size(), false, label + ": ceiling light");
    check_index(room.liquid, l.liquids.size(), true, label + ": liquid");
    check_index(room.liquid_light, l.lights.size(), true, label + ": liquid light");
    check_index(room.ambient_sound, l.ambient_sounds.size(), true, label + ": ambient sound");
    check_index(room.random_sound, l.random_sounds.size(), true, label + ": random sound");
    if (room.is_platform && (room.platform.type < 0 || room.platform.type >= NUMBER_OF_PLATFORM_TYPES))
      fail(label + ": platform type " + std::to_string(room.platform.type) + " does not exist");
    if (room.is_platform && !(room.platform.static_flags & (_platform_comes_from_floor | _platform_comes_from_ceiling)))
      fail(label + ": a platform whose floor and ceiling both stay still");
  }

  // Endpoints: the points as they are.
  c.endpoints.resize(l.points.size());
  for (size_t i = 0; i < l.points.size(); ++i) {
    memset(&c.endpoints[i], 0, sizeof(endpoint_data));
    c.endpoints[i].vertex = l.points[i];
    c.endpoints[i].supporting_polygon_index = NONE;
  }

  // Lines from the rooms' edges: the first room to walk an edge walks it
  // from endpoint 0 to endpoint 1 and is its clockwise owner.
  std::map<std::pair<int16, int16>, int16> line_of_edge;
  // Entry i of a room is the line from its corner i to the next one, in step with rooms[r]. The
  // polygons copy both lists side by side.
  std::vector<std::vector<int16>> room_lines(rooms.size());
  for (size_t r = 0; r < rooms.size(); ++r) {
    const std::vector<int16>& points = rooms[r];
    for (size_t i = 0; i < points.size(); ++i) {
      const int16 from = points[i];
      const int16 to = points[(i + 1) % points.size()];
      // The smaller number comes first, so both directions find the same line. If room 0 walks 3
      // to 7, it creates the line under (3, 7); its neighbour walks 7 to 3, looks up the same key
      // and becomes the second owner.
      const std::pair<int16, int16> key(std::min(from, to), std::max(from, to));
      auto found = line_of_edge.find(key);
      if (found == line_of_edge.end()) {
        line_data line;
        memset(&line, 0, sizeof(line));
        line.endpoint_indexes[0] = from;
        line.endpoint_indexes[1] = to;
        line.clockwise_polygon_owner = int16(r);
        line.counterclockwise_polygon_owner = NONE;
        line.clockwise_polygon_side_index = NONE;
        line.counterclockwise_polygon_side_index = NONE;
        c.lines.push_back(line);
        const int16 index = int16(c.lines.size() - 1);
        line_of_edge[key] = index;
        room_lines[r].push_back(index);
        continue;
      }
      line_data& line = c.lines[size_t(found->second)];
      // Two rooms on opposite sides of an edge walk it in opposite directions, since all rooms are
      // ordered alike. The same direction therefore means that both lie on the same side.
      if (line.endpoint_indexes[0] == from)
        fail(room_label(l, int16(r)) + " and " + room_label(l, line.clockwise_polygon_owner) +
             " overlap: both run along the edge from point " + std::to_string(from) + " to " + std::to_string(to) +
             " on the same side");
      if (line.counterclockwise_polygon_owner != NONE)
        fail("three rooms meet at the edge between points " + std::to_string(from) + " and " + std::to_string(to));
      line.counterclockwise_polygon_owner = int16(r);
      room_lines[r].push_back(found->second);
    }
  }
  if (c.lines.size() > size_t(INT16_MAX))
    fail("the level has more lines than a 16-bit index reaches");

  // The defaults: an edge with one room is solid, a shared one is open. These have to be set
  // before the walls below, which replace them.
  for (line_data& line : c.lines) {
    if (line.counterclockwise_polygon_owner == NONE)
      line.flags = SOLID_LINE_BIT;
    else
      line.flags = TRANSPARENT_LINE_BIT;
  }
  for (const wall_plan& w : l.walls) {
    check_index(w.a, l.points.size(), false, "wall: point");
    check_index(w.b, l.points.size(), false, "wall: point");
    auto found = line_of_edge.find(std::make_pair(std::min(w.a, w.b), std::max(w.a, w.b)));
    if (found == line_of_edge.end())
      fail("no room has an edge between points " + std::to_string(w.a) + " and " + std::to_string(w.b));
    // The flags are replaced, not added to, so a wall on a shared edge is always solid and stays
    // transparent only when the plan says so. Both rooms keep their ownership of the line.
    c.lines[size_t(found->second)].flags = uint16(SOLID_LINE_BIT | (w.transparent ? TRANSPARENT_LINE_BIT : 0));
  }

  // Sides: the clockwise owner's first, then the other's, line by line.
  for (size_t i = 0; i < c.lines.size(); ++i) {
    line_data& line = c.lines[i];
    // The two arrays run in step: slot k takes the side that owner k shows, with owner 1 - k as
    // its neighbour. Where there is no owner, or make_side finds nothing to show, the slot keeps
    // the NONE set when the line was created.
    const int16 owners[2] = {line.clockwise_polygon_owner, line.counterclockwise_polygon_owner};
    int16* side_slots[2] = {&line.clockwise_polygon_side_index, &line.counterclockwise_polygon_side_index};
    for (int k = 0; k < 2; ++k) {
      if (owners[k] == NONE)
        continue;
      const int16 other = owners[1 - k];
      side_data side;
      if (!make_side(l.rooms[size_t(owners[k])], other == NONE ? nullptr : &l.rooms[size_t(other)], side))
        continue;
      c.sides.push_back(side);
      *side_slots[k] = int16(c.sides.size() - 1);
    }
  }
  if (c.sides.size() > size_t(INT16_MAX))
    fail("the level has more sides than a 16-bit index reaches");

  for (const panel_plan& panel : l.panels) {
    check_index(panel.room, l.rooms.size(), false, "panel: room");
    check_index(panel.a, l.points.size(), false, "panel: point");
    check_index(panel.b, l.points.size(), false, "panel: point");
    auto found = line_of_edge.find(std::make_pair(std::min(panel.a, panel.b), std::max(panel.a, panel.b)));
    if (found == line_of_edge.end())
      fail("no room has an edge between points " + std::to_string(panel.a) + " and " + std::to_string(panel.b));
    const line_data& line = c.lines[size_t(found->second)];
    // A line can have a side for each of its rooms, so the panel's room decides which one is
    // meant. This must follow the making of the sides, which sets these indexes.
    int16 side_index = NONE;
    if (line.clockwise_polygon_owner == panel.room)
      side_index = line.clockwise_polygon_side_index;
    else if (line.counterclockwise_polygon_owner == panel.room)
      side_index = line.counterclockwise_polygon_side_index;
    else
      fail(room_label(l, panel.room) + " has no edge between points " + std::to_string(panel.a) + " and " +
           std::to_string(panel.b));
    if (side_index == NONE)
      fail("a panel on an opening of " + room_label(l, panel.room) + ": panels go on walls");
    // A side whose type names no definition stops being a panel at level
    // start; one whose permutation names nothing it can act on does nothing.
    const control_panel_definition* definition = control_panel_definition_at(panel.type);
    if (!definition)
      fail("panel in " + room_label(l, panel.room) + ": control panel type " + std::to_string(panel.type) +
           " does not exist");
    const std::string target = "panel in " + room_label(l, panel.room) + ": its ";
    // What the permutation refers to depends on the panel's class: a light, a platform's room or a
    // terminal. For a platform switch it is the number of the room, not the platform's place in
    // the list. The index is checked before the room or terminal is looked up.
    switch (definition->panel_class) {
      case _panel_is_light_switch:
        check_index(panel.permutation, l.lights.size(), false, target + "light");
        break;
      case _panel_is_platform_switch:
        check_index(panel.permutation, l.rooms.size(), false, target + "platform room");
        if (!l.rooms[size_t(panel.permutation)].is_platform)
          fail(target + "platform room " + room_label(l, panel.permutation) + " is no platform");
        break;
      case _panel_is_computer_terminal:
        check_index(panel.permutation, l.terminals.size(), false, target + "terminal");
        for (const terminal_group_plan& group : l.terminals[size_t(panel.permutation)].groups)
          if (group.type == TERMINAL_INTRALEVEL_TELEPORT)
            check_index(group.permutation, l.rooms.size(), false, target + "terminal's teleport room");
        break;
      default:
        break;
    }
    side_data& side = c.sides[size_t(side_index)];
    // Added to the flags, while type and permutation are overwritten: of two panels on one side
    // the later gives the type, but the flags of both remain.
    side.flags = uint16(side.flags | _side_is_control_panel | panel.flags);
    side.control_panel_type = panel.type;
    side.control_panel_permutation = panel.permutation;
    if (panel.texture != NONE_SHAPE) {
      side.primary_texture.texture = panel.texture;
    } else {
      // Without a texture of its own the panel takes the definition's active or inactive shape.
      // The status is read from the merged flags, so a plan that sets the status bit gets the
      // active picture from the start.
      const bool active = (side.flags & _control_panel_status) != 0;
      side.primary_texture.texture =
          texture(definition->collection, active ? definition->active_shape : definition->inactive_shape);
    }
  }

  // Platforms, in room order.
  for (size_t r = 0; r < l.rooms.size(); ++r) {
    const room_plan& room = l.rooms[r];
    if (!room.is_platform)
      continue;
    // Platforms are appended in room order, and the polygons below count them in the same order.
    // With platforms in rooms 1 and 4, those polygons get permutations 0 and 1, and platforms[1]
    // names polygon 4. Changing one loop's order would break the link.
    static_platform_data p;
    memset(&p, 0, sizeof(p));
    p.type = room.platform.type;
    p.speed = room.platform.speed;
    p.delay = room.platform.delay;
    p.maximum_height = room.platform.maximum_height;
    p.minimum_height = room.platform.minimum_height;
    p.static_flags = room.platform.static_flags;
    p.polygon_index = int16(r);
    p.tag = room.platform.tag;
    c.platforms.push_back(p);
  }

  // Polygons.
  int16 platform_index = 0;
  c.polygons.resize(rooms.size());
  for (size_t r = 0; r < rooms.size(); ++r) {
    const room_plan& room = l.rooms[r];
    polygon_data& p = c.polygons[r];
    memset(&p, 0, sizeof(p));
    // A platform room is given the platform type whatever its plan says. The reverse, the type
    // without a platform, is refused, because its permutation would name no platform record.
    p.type = room.is_platform ? int16(_polygon_is_platform) : room.type;
    if (!room.is_platform && room.type == _polygon_is_platform)
      fail(room_label(l, int16(r)) + " is of the platform type without a platform");
    p.flags = room.flags;
    p.permutation = room.is_platform ? platform_index++ : room.permutation;
    p.vertex_count = uint16(rooms[r].size());
    // Slots past the vertex count are NONE: a triangle fills 0 to 2 and leaves the rest.
    // Neighbours and sides start as NONE throughout and are treated as derived data.
    for (int i = 0; i < MAXIMUM_VERTICES_PER_POLYGON; ++i) {
      const bool used = size_t(i) < rooms[r].size();
      p.endpoint_indexes[i] = used ? rooms[r][size_t(i)] : int16(NONE);
      p.line_indexes[i] = used ? room_lines[r][size_t(i)] : int16(NONE);
      p.adjacent_polygon_indexes[i] = NONE;
      p.side_indexes[i] = NONE;
    }
    p.floor_texture = room.floor_texture;
    p.ceiling_texture = room.ceiling_texture;
    p.floor_height = room.floor;
    p.ceiling_height = room.ceiling;
    p.floor_lightsource_index = room.floor_light;
    p.ceiling_lightsource_index = room.ceiling_light;
    p.first_object = NONE;
    p.first_exclusion_zone_index = 0;
    p.first_neighbor_index = 0;
    p.floor_transfer_mode = room.floor_transfer_mode;
    p.ceiling_transfer_mode = room.ceiling_transfer_mode;
    p.media_index = room.liquid;
    // Without a liquid there is no liquid light, even if the plan names one. With a liquid, its
    // own light is used, and the floor's light when none is given.
    p.media_lightsource_index =
        room.liquid == NONE ? int16(NONE) : (room.liquid_light != NONE ? room.liquid_light : room.floor_light);
    p.sound_source_indexes = NONE;
    p.ambient_sound_image_index = room.ambient_sound;
    p.random_sound_image_index = room.random_sound;
  }

  // Lights and liquids.
  for (size_t i = 0; i < l.lights.size(); ++i) {
    // The engine's own test works on its record, so the light is built first and judged
    // afterwards.
    static_light_data light = make_light(l.lights[i]);
    if (!static_light_data_is_valid(light))
      fail("light " + std::to_string(i) + " has an unknown function, a period below one tick or a bad random range");
    c.lights.push_back(light);
  }
  for (size_t i = 0; i < l.liquids.size(); ++i) {
    const liquid_plan& plan = l.liquids[i];
    if (plan.type < 0 || plan.type >= NUMBER_OF_MEDIA_TYPES)
      fail("liquid " + std::to_string(i) + " is of unknown type " + std::to_string(plan.type));
    check_index(plan.light, l.lights.size(), false, "liquid " + std::to_string(i) + ": light");
    // The direction has to lie within one turn already; it is refused, not wrapped round.
    if (plan.current_direction < 0 || plan.current_direction >= NUMBER_OF_ANGLES)
      fail("liquid " + std::to_string(i) + ": its current's direction is not an angle");
    media_data m;
    memset(&m, 0, sizeof(m));
    m.type = plan.type;
    m.flags = 0;
    m.light_index = plan.light;
    m.current_direction = plan.current_direction;
    m.current_magnitude = plan.current_magnitude;
    m.low = plan.low;
    m.high = plan.high;
    // The surface starts at its low mark.
    m.height = plan.low;
    m.minimum_light_intensity = plan.minimum_light_intensity;
    m.texture = NONE_SHAPE;
    m.transfer_mode = 0;
    c.liquids.push_back(m);
  }

  // Placed objects and labels.
  for (size_t i = 0; i < l.objects.size(); ++i) {
    const object_plan& o = l.objects[i];
    const std::string label = "object " + std::to_string(i);
    check_index(o.room, l.rooms.size(), false, label + ": room");
    // A range test, so it relies on the kinds being numbered without gaps from monster to sound
    // source.
    if (o.kind < OBJECT_MONSTER || o.kind > OBJECT_SOUND_SOURCE)
      fail(label + " is of unknown kind " + std::to_string(o.kind));
    // A player's body is made for a player, never placed.
    if (o.kind == OBJECT_MONSTER && (o.index <= _monster_marine || o.index >= NUMBER_OF_MONSTER_TYPES))
      fail(label + " is a monster of no type " + std::to_string(o.index));
    const world_point2d at = {o.location.x, o.location.y};
    // Only x and y are compared, and the room's edge counts as inside; the height is not looked
    // at.
    if (!room_contains(l, rooms[size_t(o.room)], at))
      fail(label + " does not stand in " + room_label(l, o.room));
    map_object m;
    m.type = o.kind;
    m.index = o.index;
    m.facing = o.facing;
    m.polygon_index = o.room;
    m.location = o.location;
    m.flags = o.flags;
    c.objects.push_back(m);
  }
  for (size_t i = 0; i < l.annotations.size(); ++i) {
    const annotation_plan& a = l.annotations[i];
    check_index(a.room, l.rooms.size(), false, "annotation " + std::to_string(i) + ": room");
    // As with the level name, the text must leave room for one zero of the cleared record behind
    // it.
    if (a.text.size() >= size_t(MAP_ANNOTATION_TEXT_LENGTH))
      fail("annotation " + std::to_string(i) + " is longer than 63 bytes");
    map_annotation note;
    memset(&note, 0, sizeof(note));
    note.type = a.type;
    note.location = a.location;
    note.polygon_index = a.room;
    memcpy(note.text, a.text.data(), a.text.size());
    c.annotations.push_back(note);
  }

  // All or nothing: a shorter table could not be told apart into item and monster rules. An empty
  // one is filled with default rules, so the compiled level holds a full table either way.
  if (!l.placement.empty() && l.placement.size() != PLACEMENT_RULES)
    fail("placement holds 64 item rules and 64 monster rules");
  c.placement = l.placement;
  if (c.placement.empty())
    c.placement.assign(PLACEMENT_RULES, object_frequency_definition());

  for (size_t i = 0; i < l.ambient_sounds.size(); ++i)
    c.ambient_sounds.push_back(l.ambient_sounds[i]);
  for (const random_sound_plan& s : l.random_sounds) {
    random_sound_image_data image;
    image.flags = s.flags;
    image.sound_index = s.sound;
    image.volume = s.volume;
    image.delta_volume = s.delta_volume;
    image.period = s.period;
    image.delta_period = s.delta_period;
    image.direction = s.direction;
    image.delta_direction = s.delta_direction;
    image.pitch = s.pitch;
    image.delta_pitch = s.delta_pitch;
    image.phase = s.phase;
    c.random_sounds.push_back(image);
  }
  c.terminals = pack_terminals(l);

  // Fewer models than the table holds are accepted, and so is none, in which case level_tags
  // writes no physics tag.
  if (l.physics_models.size() > size_t(NUMBER_OF_PHYSICS_MODELS))
    fail("the level has " + std::to_string(l.physics_models.size()) + " physics models; the table holds " +
         std::to_string(NUMBER_OF_PHYSICS_MODELS));
  c.physics_models = l.physics_models;
  c.picture = l.picture;

  // Has to come last: it needs the finished endpoints, lines, sides, polygons and objects, and it
  // replaces the first four with derived copies.
  derive_with_engine(c);
  return c;
}

// Takes away what the precomputation can work out again and leaves what it starts from: vertices,
// line ends and owners, the lines of each polygon, heights, textures and lights.
void clear_derived_data(std::vector<endpoint_data>& endpoints, std::vector<line_data>& lines,
                        std::vector<side_data>& sides, std::vector<polygon_data>& polygons)
{
  for (endpoint_data& e : endpoints) {
    e.flags = 0;
    e.highest_adjacent_floor_height = 0;
    e.lowest_adjacent_ceiling_height = 0;
    e.supporting_polygon_index = NONE;
  }
  for (line_data& line : lines) {
    // Solid and transparent were decided by the plan and can't be derived from the geometry, so
    // these two bits survive. The other flags go.
    line.flags = uint16(line.flags & (SOLID_LINE_BIT | TRANSPARENT_LINE_BIT));
    line.length = 0;
    line.highest_adjacent_floor = 0;
    line.lowest_adjacent_ceiling = 0;
  }
  for (side_data& side : sides) {
    side.polygon_index = NONE;
    side.line_index = NONE;
    memset(&side.exclusion_zone, 0, sizeof(side.exclusion_zone));
  }
  for (polygon_data& p : polygons) {
    // line_indexes is left out on purpose: through its lines a polygon still leads to its
    // endpoints, sides and neighbours.
    for (int i = 0; i < MAXIMUM_VERTICES_PER_POLYGON; ++i) {
      p.endpoint_indexes[i] = NONE;
      p.adjacent_polygon_indexes[i] = NONE;
      p.side_indexes[i] = NONE;
    }
    p.area = 0;
    p.first_exclusion_zone_index = 0;
    p.line_exclusion_zone_count = 0;
    p.point_exclusion_zone_count = 0;
    p.first_neighbor_index = 0;
    p.neighbor_count = 0;
    p.center.x = p.center.y = 0;
    p.sound_source_indexes = NONE;
  }
}

namespace {

// Packs a list of records into one tag of records.size() * record_size bytes, so record_size has
// to be the size the pack function writes for each. An empty list gives a tag without data.
template <typename T, typename Pack>
level_tag packed(const char* code, const std::vector<T>& records, size_t record_size, Pack pack)
{
  level_tag tag;
  tag.code = tag_code(code);
  tag.data.resize(records.size() * record_size);
  if (!records.empty())
    pack(tag.data.data(), records.data(), records.size());
  return tag;
}

} // namespace

std::vector<level_tag> level_tags(const compiled_level& c)
{
  std::vector<level_tag> tags;
  // Tags without data are dropped here, so the calls below need not ask whether a level has
  // liquids, notes, platforms or sounds.
  auto add = [&tags](level_tag tag) {
    if (!tag.data.empty())
      tags.push_back(std::move(tag));
  };

  // Copies, because a fresh level has its derived fields cleared before packing while the compiled
  // level stays complete for its caller.
  std::vector<endpoint_data> endpoints = c.endpoints;
  std::vector<line_data> lines = c.lines;
  std::vector<side_data> sides = c.sides;
  std::vector<polygon_data> polygons = c.polygons;
  // The engine knows a map file by the first tag of its first level:
  // 'PNTS', 'LINS' or 'SIDS'.  A preprocessed level has no 'PNTS', so its
  // lines come before its endpoints.
  if (c.form == level_form::fresh) {
    clear_derived_data(endpoints, lines, sides, polygons);
    // A fresh level stores bare positions; a preprocessed one stores whole endpoint records under
    // 'EPNT'.
    std::vector<world_point2d> points;
    for (const endpoint_data& e : endpoints)
      points.push_back(e.vertex);
    add(packed("PNTS", points, SIZEOF_world_point2d, pack_world_point2d));
    add(packed("LINS", lines, SIZEOF_line_data, pack_line_data));
  } else {
    add(packed("LINS", lines, SIZEOF_line_data, pack_line_data));
    add(packed("EPNT", endpoints, SIZEOF_endpoint_data, pack_endpoint_data));
  }
  add(packed("SIDS", sides, SIZEOF_side_data, pack_side_data));
  add(packed("POLY", polygons, SIZEOF_polygon_data, pack_polygon_data));
  add(packed("LITE", c.lights, SIZEOF_static_light_data, pack_static_light_data));
  add(packed("NOTE", c.annotations, SIZEOF_map_annotation, pack_map_annotation));
  add(packed("OBJS", c.objects, SIZEOF_map_object, pack_map_object));
  add(packed("Minf", std::vector<static_data>(1, c.info), SIZEOF_static_data, pack_static_data));
  add(packed("plac", c.placement, SIZEOF_object_frequency_definition, pack_object_frequency_definition));
  // The terminals are already bytes from pack_terminals and go in unchanged.
  level_tag terminals;
  terminals.code = tag_code("term");
  terminals.data = c.terminals;
  add(std::move(terminals));
  add(packed("medi", c.liquids, SIZEOF_media_data, pack_media_data));
  add(packed("ambi", c.ambient_sounds, SIZEOF_ambient_sound_image_data, pack_ambient_sound_image_data));
  add(packed("bonk", c.random_sounds, SIZEOF_random_sound_image_data, pack_random_sound_image_data));
  add(packed("PXpx", c.physics_models, SIZEOF_physics_constants,
             [](uint8* out, const physics_constants* models, size_t count) {
               pack_records(physics_constants_layout, out, models, count);
             }));
  // Only a preprocessed level carries the index list. In a fresh one the polygons' offsets into it
  // were just cleared, so the list would have nothing pointing at it.
  if (c.form == level_form::preprocessed) {
    level_tag indexes;
    indexes.code = tag_code("iidx");
    // The list is 16-bit values written high byte first, so 3 and -1 become 00 03 FF FF.
    for (int16 value : c.map_indexes)
      append16(indexes.data, value);
    add(std::move(indexes));
  }
  add(packed("plat", c.platforms, SIZEOF_static_platform_data, pack_static_platform_data));
  if (!c.picture.empty()) {
    level_tag picture;
    picture.code = tag_code("pict");
    picture.data = c.picture;
    add(std::move(picture));
  }
  return tags;
}

std::vector<uint8> level_directory_data(const compiled_level& c)
{
  // Filled from the compiled level information and not from the plan, so the directory names the
  // level and its entry points just as 'Minf' does. The whole name field is copied, its zeros
  // included.
  directory_data entry = {};
  entry.entry_point_flags = c.info.entry_point_flags;
  memcpy(entry.level_name, c.info.level_name, LEVEL_NAME_LENGTH);
  // Room for exactly one record, as one entry is packed into it.
  std::vector<uint8> data(SIZEOF_directory_data);
  pack_records(directory_data_layout, data.data(), &entry, 1);
  return data;
}

} // namespace scenario
