// Levels for loader tests.
#include "level_fixtures.h"
#include "terminal_fixtures.h"

#include <cstdlib>
#include <cstring>

#include "FileHandler.h"
#include "game_wad.h"
#include "map_constructors.h"

namespace {

world_point2d pt(world_distance x, world_distance y)
{
  world_point2d p = {x, y};
  return p;
}

line_data make_line(int16 e0, int16 e1, int16 clockwise_owner, int16 clockwise_side, int16 counterclockwise_owner,
                    int16 counterclockwise_side, bool solid)
{
  line_data line = line_data();
  line.endpoint_indexes[0] = e0;
  line.endpoint_indexes[1] = e1;
  line.flags = solid ? SOLID_LINE_BIT : 0;
  line.clockwise_polygon_owner = clockwise_owner;
  line.clockwise_polygon_side_index = clockwise_side;
  line.counterclockwise_polygon_owner = counterclockwise_owner;
  line.counterclockwise_polygon_side_index = counterclockwise_side;
  return line;
}

side_data make_side(int16 light)
{
  side_data side = side_data();
  side.type = 0;
  // The light's number also goes into the low bits of the texture, so light 1 gives 0x1101 and
  // sides with different lights can be told apart.
  side.primary_texture.texture = shape_ref(0x1100 | uint16(light));
  side.secondary_texture.texture = NONE_SHAPE;
  side.transparent_texture.texture = NONE_SHAPE;
  side.primary_lightsource_index = light;
  side.secondary_lightsource_index = light;
  side.transparent_lightsource_index = light;
  // The side does not know its polygon or line here; the link is held by the side indexes of the
  // lines.
  side.polygon_index = NONE;
  side.line_index = NONE;
  side.ambient_delta = 1234;
  return side;
}

polygon_data make_polygon(std::initializer_list<int16> line_indexes, world_distance floor, world_distance ceiling)
{
  polygon_data polygon = polygon_data();
  // The number of lines is also the number of vertices. It must not pass
  // MAXIMUM_VERTICES_PER_POLYGON, since the loop below fills the array without a check.
  polygon.vertex_count = uint16(line_indexes.size());
  int i = 0;
  for (int16 line : line_indexes)
    polygon.line_indexes[i++] = line;
  // The record starts as zeros, and zero is a valid index, so each unused link has to be set to
  // NONE explicitly, here and in the fields below.
  for (int j = 0; j < MAXIMUM_VERTICES_PER_POLYGON; ++j) {
    polygon.side_indexes[j] = NONE;
    polygon.adjacent_polygon_indexes[j] = NONE;
  }
  polygon.floor_texture = 0x1201;
  polygon.ceiling_texture = 0x1202;
  polygon.floor_height = floor;
  polygon.ceiling_height = ceiling;
  polygon.floor_lightsource_index = 0;
  // The ceiling uses the second light, so a level with only one light must set this back to 0, as
  // single_room_level does.
  polygon.ceiling_lightsource_index = 1;
  polygon.first_object = NONE;
  polygon.media_index = NONE;
  polygon.media_lightsource_index = NONE;
  polygon.ambient_sound_image_index = NONE;
  polygon.random_sound_image_index = NONE;
  polygon.sound_source_indexes = NONE;
  // The four coordinates all differ, so a swap of x with y or of floor with ceiling shows in a
  // comparison.
  polygon.floor_origin = pt(16, 32);
  polygon.ceiling_origin = pt(48, 64);
  return polygon;
}

map_object make_object(int16 type, int16 index, int16 polygon, world_distance x, world_distance y, int16 facing)
{
  map_object object = map_object();
  object.type = type;
  object.index = index;
  object.facing = facing;
  object.polygon_index = polygon;
  object.location.x = x;
  object.location.y = y;
  object.location.z = 0;
  return object;
}

// Packs the records into one block of records.size() * size bytes, so size has to be what pack
// writes for one record. An empty list never reaches pack and gives an empty block, which add_tag
// leaves out.
template <typename T>
std::vector<uint8> packed(const std::vector<T>& records, size_t size, uint8* (*pack)(uint8*, const T*, size_t))
{
  std::vector<uint8> bytes(records.size() * size);
  if (!records.empty())
    pack(bytes.data(), records.data(), records.size());
  return bytes;
}

void add_tag(std::vector<std::pair<uint32, std::vector<uint8>>>& tags, uint32 tag, std::vector<uint8> bytes)
{
  if (!bytes.empty())
    tags.push_back(std::make_pair(tag, std::move(bytes)));
}

} // namespace

// All six states get the same constant function and intensity, so the light is equally bright in
// each of them. The active flag only chooses the state it starts in: steady_light(FIXED_ONE / 2,
// false) is at half intensity, not dark.
static_light_data steady_light(_fixed intensity, bool active)
{
  static_light_data light = static_light_data();
  light.flags = active ? _light_is_initially_active : 0;
  lighting_function_specification* states[] = {&light.primary_active,   &light.secondary_active,
                                               &light.becoming_active,  &light.primary_inactive,
                                               &light.secondary_inactive, &light.becoming_inactive};
  for (lighting_function_specification* s : states) {
    s->function = _constant_lighting_function;
    s->period = 30;
    s->intensity = intensity;
  }
  return light;
}

static_data level_information(const char* name, uint32 entry_point_flags)
{
  // The zeroed record also supplies the terminating zero of a name shorter than the field.
  static_data info = static_data();
  info.environment_code = 1;
  info.physics_model = 0;
  info.landscape = 2;
  info.mission_flags = _mission_exploration;
  info.environment_flags = 0;
  // A name of the field's whole length keeps no terminating zero.
  memcpy(info.level_name, name, strnlen(name, sizeof(info.level_name)));
  info.entry_point_flags = entry_point_flags;
  return info;
}

level_records three_room_level()
{
  level_records level;
  // Points 0 to 3 go along y = 0 with x rising, and points 4 to 7 come back along y = 1024, so
  // point 6 lies above point 1.
  level.points = {pt(0, 0),       pt(1024, 0),    pt(2048, 0), pt(3072, 0),
                  pt(3072, 1024), pt(2048, 1024), pt(1024, 1024), pt(0, 1024)};
  level.lines = {
      make_line(0, 1, 0, 0, NONE, NONE, true),  // 0: room 0 south
      make_line(1, 6, 0, 1, 1, 2, false),       // 1: room 0 | room 1
      make_line(6, 7, 0, 3, NONE, NONE, true),  // 2: room 0 north
      make_line(7, 0, 0, 4, NONE, NONE, true),  // 3: room 0 west
      make_line(1, 2, 1, 5, NONE, NONE, true),  // 4: room 1 south
      make_line(2, 5, 1, 6, 2, 7, false),       // 5: room 1 | room 2
      make_line(5, 6, 1, 8, NONE, NONE, true),  // 6: room 1 north
      make_line(2, 3, 2, 9, NONE, NONE, true),  // 7: room 2 south
      make_line(3, 4, 2, 10, NONE, NONE, true), // 8: room 2 east
      make_line(4, 5, 2, 11, NONE, NONE, true), // 9: room 2 north
  };
  // Even sides get light 0 and odd ones light 1, so both lights are in use.
  for (int i = 0; i < 12; ++i)
    level.sides.push_back(make_side(int16(i % 2)));
  // Side 1 is room 0's side of the line; side 2, which faces room 1, stays without a transparent
  // texture.
  level.sides[1].transparent_texture.texture = 0x1305; // line 1 gets a transparent side
  level.sides[3].primary_transfer_mode = 9;             // line 2 shows the sky

  level.polygons.push_back(make_polygon({0, 1, 2, 3}, 0, 1024));
  level.polygons.push_back(make_polygon({4, 5, 6, 1}, 128, 1024));
  level.polygons.push_back(make_polygon({7, 8, 9, 5}, 0, 512));
  // These zeros refer to the first media, ambient sound and random sound records, which are added
  // further down and must stay there.
  level.polygons[0].media_index = 0;
  level.polygons[0].media_lightsource_index = 0;
  level.polygons[0].ambient_sound_image_index = 0;
  level.polygons[0].random_sound_image_index = 0;
  // The platform record below names this polygon by its index, 2; the two must agree.
  level.polygons[2].type = _polygon_is_platform;

  // Sides and ceilings use lights 0 and 1, so both must exist.
  level.lights = {steady_light(FIXED_ONE), steady_light(FIXED_ONE / 2, false)};

  map_annotation note = map_annotation();
  note.type = 0;
  note.location = pt(512, 512);
  note.polygon_index = 0;
  memset(note.text, 'N', sizeof(note.text)); // no terminating zero
  level.annotations.push_back(note);

  // Each location lies inside the polygon named with it: (1536, 512) is the middle of room 1.
  // Moving a room means moving its objects as well.
  level.objects = {make_object(_saved_player, 0, 0, 256, 256, 0), make_object(_saved_object, 3, 1, 1536, 512, 64),
                   make_object(_saved_item, 5, 0, 700, 700, 0), make_object(_saved_sound_source, 2, 0, 100, 100, 0)};

  level.info = level_information("Three rooms in a row, the last a platform, named with sixty-six ch", 5);
  // The flags are kept twice: those in info go into the map info tag, while write_map_file puts
  // these into the level's directory entry.
  level.entry_point_flags = 5;

  // Each rule is made from its own position, so a shifted or swapped record shows. Rule 5 has
  // flags 1, counts 5, 6 and 7, and chance 500.
  for (int i = 0; i < 2 * MAXIMUM_OBJECT_TYPES; ++i) {
    object_frequency_definition rule = object_frequency_definition();
    rule.flags = uint16(i & 1);
    rule.initial_count = int16(i);
    rule.minimum_count = int16(i + 1);
    rule.maximum_count = int16(i + 2);
    rule.random_count = -1;
    rule.random_chance = uint16(i * 100);
    level.placement.push_back(rule);
  }
  terminal_fixture notes;
  // The text is ten characters long with its carriage return, which is the 10 given to the group
  // below; change them together.
  notes.text = "One line.\r";
  notes.groups = {terminal_group(_information_group, 0, 10), terminal_group(_end_group)};
  level.terminals = pack_terminal_fixtures({notes});

  media_data water = media_data();
  water.type = 0;
  water.light_index = 0;
  water.current_direction = 10;
  water.current_magnitude = 5;
  water.low = 0;
  water.high = 512;
  level.medias.push_back(water);

  ambient_sound_image_data ambient = ambient_sound_image_data();
  ambient.sound_index = 7;
  ambient.volume = 256;
  level.ambient.push_back(ambient);
  random_sound_image_data random = random_sound_image_data();
  random.flags = 1;
  random.sound_index = 8;
  random.volume = 128;
  random.period = 300;
  random.pitch = FIXED_ONE;
  random.phase = 100;
  level.random.push_back(random);

  static_platform_data door = static_platform_data();
  door.type = 2;
  door.speed = 30;
  door.delay = 60;
  door.maximum_height = -1;
  door.minimum_height = -1;
  door.static_flags = _platform_comes_from_floor | _platform_is_player_controllable;
  door.polygon_index = 2;
  door.tag = 3;
  level.platform_descriptions.push_back(door);
  return level;
}

level_records single_room_level()
{
  level_records level;
  level.points = {pt(0, 0), pt(1024, 0), pt(1024, 1024), pt(0, 1024)};
  level.lines = {make_line(0, 1, 0, 0, NONE, NONE, true), make_line(1, 2, 0, 1, NONE, NONE, true),
                 make_line(2, 3, 0, 2, NONE, NONE, true), make_line(3, 0, 0, 3, NONE, NONE, true)};
  for (int i = 0; i < 4; ++i)
    level.sides.push_back(make_side(0));
  level.polygons.push_back(make_polygon({0, 1, 2, 3}, 0, 1024));
  // make_polygon chose light 1 for the ceiling, but this level has light 0 only.
  level.polygons[0].ceiling_lightsource_index = 0;
  level.lights = {steady_light(FIXED_ONE)};
  level.info = level_information("One room", 1);
  return level;
}

// Turns a level into the tags of its wad in three passes: the records are packed in a fixed order,
// raw tags then replace or extend them, and omitted or empty tags are dropped last. An omitted tag
// therefore stays out even when a raw one was given for it.
std::vector<std::pair<uint32, std::vector<uint8>>> level_tags(const level_records& level)
{
  std::vector<std::pair<uint32, std::vector<uint8>>> tags;
  // A map file is known by its first tag ('PNTS', 'LINS' or 'SIDS'): the
  // lines go before the endpoints of a level without points.
  add_tag(tags, POINT_TAG, packed(level.points, SIZEOF_world_point2d, pack_world_point2d));
  add_tag(tags, LINE_TAG, packed(level.lines, SIZEOF_line_data, pack_line_data));
  add_tag(tags, ENDPOINT_DATA_TAG, packed(level.endpoints, SIZEOF_endpoint_data, pack_endpoint_data));
  add_tag(tags, SIDE_TAG, packed(level.sides, SIZEOF_side_data, pack_side_data));
  add_tag(tags, POLYGON_TAG, packed(level.polygons, SIZEOF_polygon_data, pack_polygon_data));
  // The three kinds of light record share one tag, so only one kind can be written: saved lights
  // come first, then old ones, and the static lights only when both others are empty.
  if (!level.saved_lights.empty())
    add_tag(tags, LIGHTSOURCE_TAG, packed(level.saved_lights, SIZEOF_light_data, pack_light_data));
  else if (!level.old_lights.empty())
    add_tag(tags, LIGHTSOURCE_TAG, packed(level.old_lights, SIZEOF_old_light_data, pack_old_light_data));
  else
    add_tag(tags, LIGHTSOURCE_TAG, packed(level.lights, SIZEOF_static_light_data, pack_static_light_data));
  add_tag(tags, ANNOTATION_TAG, packed(level.annotations, SIZEOF_map_annotation, pack_map_annotation));
  add_tag(tags, OBJECT_TAG, packed(level.objects, SIZEOF_map_object, pack_map_object));
  // The level information is a single record, wrapped in a list for packed. Unlike the lists it is
  // never empty, so a level without any records still gets this tag.
  std::vector<static_data> info(1, level.info);
  add_tag(tags, MAP_INFO_TAG, packed(info, SIZEOF_static_data, pack_static_data));
  add_tag(tags, ITEM_PLACEMENT_STRUCTURE_TAG,
          packed(level.placement, SIZEOF_object_frequency_definition, pack_object_frequency_definition));
  add_tag(tags, TERMINAL_DATA_TAG, level.terminals);
  add_tag(tags, MEDIA_TAG, packed(level.medias, SIZEOF_media_data, pack_media_data));
  add_tag(tags, AMBIENT_SOUND_TAG,
          packed(level.ambient, SIZEOF_ambient_sound_image_data, pack_ambient_sound_image_data));
  add_tag(tags, RANDOM_SOUND_TAG, packed(level.random, SIZEOF_random_sound_image_data, pack_random_sound_image_data));
  std::vector<uint8> indexes;
  for (int16 value : level.map_indexes) {
    // Written high byte first, like the other records' numbers would be in a file: 258 gives 01 02
    // and -1 gives FF FF.
    indexes.push_back(uint8(uint16(value) >> 8));
    indexes.push_back(uint8(value));
  }
  add_tag(tags, MAP_INDEXES_TAG, indexes);
  add_tag(tags, PLATFORM_STATIC_DATA_TAG,
          packed(level.platform_descriptions, SIZEOF_static_platform_data, pack_static_platform_data));
  add_tag(tags, PLATFORM_STRUCTURE_TAG, packed(level.platforms, SIZEOF_platform_data, pack_platform_data));

  // A raw tag takes the place of the packed one without moving it, which matters because the first
  // tag identifies the file. A tag that was not there goes to the end.
  for (const auto& raw : level.raw_tags) {
    bool replaced = false;
    for (auto& tag : tags) {
      if (tag.first == raw.first) {
        tag.second = raw.second;
        replaced = true;
      }
    }
    if (!replaced)
      tags.push_back(raw);
  }
  std::vector<std::pair<uint32, std::vector<uint8>>> kept;
  for (auto& tag : tags) {
    // The test for empty data is needed again here, because a raw tag may have brought an empty
    // block; giving one is thus another way to remove a tag.
    if (!level.omitted_tags.count(tag.first) && !tag.second.empty())
      kept.push_back(tag);
  }
  return kept;
}

// The caller owns the wad and must hand it to release_wad, as write_map_file does.
loaded_wad* level_wad(const level_records& level)
{
  loaded_wad* wad = new_empty_wad();
  for (const auto& tag : level_tags(level))
    put_tag_in_wad(wad, tag.first, tag.second.data(), int32(tag.second.size()));
  return wad;
}

// Builds the level as it looks after loading, from the global world, which must already hold the
// loaded form of the level passed in. Geometry, annotations, objects, information, map indexes and
// platforms come from the world; lights, placement, terminals, media, sounds and the tag settings
// stay as they were in the argument.
level_records preprocessed_from_world(const level_records& fresh)
{
  level_records level = fresh;
  // Endpoints replace the plain points. With no points left, level_tags begins with the lines.
  level.points.clear();
  level.endpoints.assign(map_endpoints.begin(), map_endpoints.end());
  level.lines.assign(map_lines.begin(), map_lines.end());
  level.sides.assign(map_sides.begin(), map_sides.end());
  level.polygons.assign(map_polygons.begin(), map_polygons.end());
  level.annotations.assign(map_annotations.begin(), map_annotations.end());
  level.objects.assign(map_objects.begin(), map_objects.end());
  level.info = *static_world;
  // Only the first map_index_count entries are taken, so the count must not exceed the size of the
  // list; the platforms below follow the same rule.
  level.map_indexes.assign(map_indexes.begin(), map_indexes.begin() + dynamic_world->map_index_count);
  // The platforms are now live records, so the static descriptions they replace are not written
  // beside them.
  level.platform_descriptions.clear();
  level.platforms.assign(platforms.begin(), platforms.begin() + dynamic_world->platform_count);
  return level;
}

// Writes the header, the levels one after another, the header again and then the directory. With a
// header of H bytes and levels of a and b bytes, the levels start at H and H + a, and the
// directory at H + a + b.
bool write_map_file(const std::string& path, const std::vector<level_records>& levels, int16 version,
                    int16 data_version, std::string* error)
{
  // The error text is optional, so a null pointer is accepted and only the false result remains.
  auto fail = [&](const char* why) {
    if (error)
      *error = why;
    return false;
  };
  FileSpecifier file(path);
  wad_header header;
  default_wad_header(file, version, data_version, int16(levels.size()), int16(SIZEOF_directory_data), &header);
  FileStream stream;
  if (!make_wad_file(file, _file_type_map) || !open_wad_for_writing(file, stream))
    return fail("cannot create the file");
  // This first header does not yet have the directory's final place, which is known only after the
  // last level; it is written again below.
  write_wad_header(stream, &header);

  std::vector<uint8> directory(size_t(directory_block_length(&header)), 0);
  int32 offset = SIZEOF_wad_header;
  for (size_t n = 0; n < levels.size(); ++n) {
    loaded_wad* wad = level_wad(levels[n]);
    const int32 length = wad_data_length(&header, wad);
    set_wad_directory_entry(&header, directory.data(), int16(n), offset, length, int16(n));
    // The entry's extra data is four zero bytes, the entry point flags high byte first, then the
    // name from byte 8. Flags of 5 are stored as 00 00 00 05.
    uint8* app = directory_entry_app_data(&header, directory.data(), int16(n));
    app[0] = app[1] = app[2] = app[3] = 0;
    const uint32 flags = levels[n].entry_point_flags;
    app[4] = uint8(flags >> 24);
    app[5] = uint8(flags >> 16);
    app[6] = uint8(flags >> 8);
    app[7] = uint8(flags);
    // The whole field is copied rather than a string, because a name that fills it has no
    // terminating zero.
    memcpy(app + 8, levels[n].info.level_name, LEVEL_NAME_LENGTH);
    const bool written = write_wad_entries(stream, &header, wad, offset);
    // The wad is released before the result is looked at, so that a failed write does not leak it.
    release_wad(wad);
    if (!written)
      return fail("cannot write a level");
    offset += length;
  }
  // The offset has now passed the last level, which is where the directory goes. It must be set
  // before the header is written for the second time.
  header.directory_offset = offset;
  write_wad_header(stream, &header);
  write_wad_directory(stream, &header, directory.data());
  if (!close_wad_file(stream))
    return fail("the file did not close cleanly");
  return true;
}
