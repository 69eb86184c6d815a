// Stored forms of the map records, pinned by bytes laid out from each
// record's field table (offset by offset, big-endian), not only by round
// trips: single records, several back to back, a count of 0, reserved bytes
// written as zeros and ignored on reading, and the final size check.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "map.h"
#include "map_constructors.h"

namespace {

// Expected bytes of one record, set field by field at the table's offsets.
// Bytes no field claims stay zero (the reserved ones).
class Bytes {
public:
  // Two arrays of equal length: the expected bytes, starting at 0, and a mark for each byte that
  // some field has taken.
  explicit Bytes(size_t size) : data(size, 0), claimed(size, false) {}

  // The value goes through uint16 before it is widened, which cuts off the sign extension: -2
  // becomes 0xFFFE and not 0xFFFFFFFE.
  void i16(size_t offset, int value) { set(offset, 2, uint32(uint16(value))); }
  void u16(size_t offset, unsigned value) { set(offset, 2, uint32(uint16(value))); }
  void i32(size_t offset, int32 value) { set(offset, 4, uint32(value)); }
  void u32(size_t offset, uint32 value) { set(offset, 4, value); }
  // Copies raw bytes without looking for a terminating zero, so whatever follows the end of a
  // string is expected in the stored form too.
  void text(size_t offset, const char* bytes, size_t size)
  {
    claim(offset, size);
    memcpy(&data[offset], bytes, size);
  }

  // The record with its unclaimed bytes set to fill.
  std::vector<uint8> with_reserved(uint8 fill) const
  {
    // Works on a copy, so the expected bytes keep their zeros. The filled version serves as input
    // for unpacking, where the reserved bytes must not matter.
    std::vector<uint8> result = data;
    for (size_t i = 0; i < result.size(); ++i)
      if (!claimed[i])
        result[i] = fill;
    return result;
  }
  // Compared with the number of reserved bytes given for the record kind. A field left out of a
  // maker raises this count: line_data has fields in 20 of its 32 bytes, so 12 must remain.
  size_t unclaimed() const
  {
    size_t n = 0;
    for (bool c : claimed)
      n += !c;
    return n;
  }

  std::vector<uint8> data;

private:
  // Writes the highest byte first. For a width of 2 and the value 0x8005, the first step shifts by
  // 8 and stores 0x80, the second shifts by 0 and stores 0x05.
  void set(size_t offset, size_t width, uint32 value)
  {
    claim(offset, width);
    for (size_t i = 0; i < width; ++i)
      data[offset + i] = uint8(value >> (8 * (width - 1 - i)));
  }
  // Marks the bytes of a field and reports a field that runs past the record or overlaps another.
  // This catches a wrong offset in a maker before it is taken for a packing error.
  void claim(size_t offset, size_t width)
  {
    ASSERT_LE(offset + width, data.size()) << "field at " << offset;
    for (size_t i = offset; i < offset + width; ++i) {
      EXPECT_FALSE(claimed[i]) << "two fields claim byte " << i;
      claimed[i] = true;
    }
  }
  std::vector<bool> claimed;
};

// Clears padding along with the fields. The records are compared with memcmp, and padding left
// with random contents would make two equal records differ. T has to be a plain data type for this
// to be allowed.
template <typename T>
T zeroed()
{
  T record;
  memset(&record, 0, sizeof(T));
  return record;
}

// A record in memory together with the bytes it must have when stored.
template <typename T>
struct stored_case {
  T record;
  Bytes bytes;
};

// Field by field from the tables; seed makes records of one kind differ.

stored_case<world_point2d> make_point(int s)
{
  // The makers assign a field inside the call that lays out its bytes, so record and expectation
  // get the same value after narrowing. With s = 0 the coordinates are -32768 and 32767, the two
  // ends of the range.
  stored_case<world_point2d> c{zeroed<world_point2d>(), Bytes(4)};
  world_point2d& r = c.record;
  Bytes& b = c.bytes;
  b.i16(0, r.x = int16(-32768 + s));
  b.i16(2, r.y = int16(32767 - s));
  return c;
}

// Neighbouring fields get different values and signs, so two swapped offsets would show. The flags
// have their top bit set, and the first record alone has NONE as its supporting polygon.
stored_case<endpoint_data> make_endpoint(int s)
{
  stored_case<endpoint_data> c{zeroed<endpoint_data>(), Bytes(16)};
  endpoint_data& r = c.record;
  Bytes& b = c.bytes;
  b.u16(0, r.flags = uint16(0x8005 + s));
  b.i16(2, r.highest_adjacent_floor_height = int16(-2 - s));
  b.i16(4, r.lowest_adjacent_ceiling_height = int16(0x1234 + s));
  b.i16(6, r.vertex.x = int16(-30000 + s));
  b.i16(8, r.vertex.y = int16(29999 - s));
  b.i16(10, r.transformed.x = int16(5 + s));
  b.i16(12, r.transformed.y = int16(-6 - s));
  b.i16(14, r.supporting_polygon_index = int16(s == 0 ? NONE : s));
  return c;
}

// The last field ends at byte 20. The remaining 12 are never claimed and so count as reserved.
stored_case<line_data> make_line(int s)
{
  stored_case<line_data> c{zeroed<line_data>(), Bytes(32)};
  line_data& r = c.record;
  Bytes& b = c.bytes;
  b.i16(0, r.endpoint_indexes[0] = int16(100 + s));
  b.i16(2, r.endpoint_indexes[1] = int16(200 + s));
  b.u16(4, r.flags = uint16(0x6000 | s));
  b.i16(6, r.length = int16(32767 - s));
  b.i16(8, r.highest_adjacent_floor = int16(-1024 + s));
  b.i16(10, r.lowest_adjacent_ceiling = int16(2048 + s));
  b.i16(12, r.clockwise_polygon_side_index = int16(11 + s));
  b.i16(14, r.counterclockwise_polygon_side_index = NONE);
  b.i16(16, r.clockwise_polygon_owner = int16(13 + s));
  b.i16(18, r.counterclockwise_polygon_owner = int16(-2));
  return c;
}

// Lays out one texture in six bytes starting at the given offset. With v = 10 these are x0 = 10,
// y0 = -10 and texture 0xF00A. The three textures of a side follow each other in steps of 6.
void texture_fields(Bytes& b, size_t at, side_texture_definition& t, int v)
{
  b.i16(at, t.x0 = int16(v));
  b.i16(at + 2, t.y0 = int16(-v));
  b.u16(at + 4, t.texture = uint16(0xF000 + v));
}

stored_case<side_data> make_side(int s)
{
  stored_case<side_data> c{zeroed<side_data>(), Bytes(64)};
  side_data& r = c.record;
  Bytes& b = c.bytes;
  b.i16(0, r.type = int16(s % 5));
  b.u16(2, r.flags = uint16(0x8003 + s));
  texture_fields(b, 4, r.primary_texture, 10 + s);
  texture_fields(b, 10, r.secondary_texture, 20 + s);
  texture_fields(b, 16, r.transparent_texture, 30 + s);
  // The zone's four corners take 16 bytes, x before y in each, from offset 22 up to 38.
  b.i16(22, r.exclusion_zone.e0.x = int16(-100 - s));
  b.i16(24, r.exclusion_zone.e0.y = int16(101));
  b.i16(26, r.exclusion_zone.e1.x = int16(-102));
  b.i16(28, r.exclusion_zone.e1.y = int16(103 + s));
  b.i16(30, r.exclusion_zone.e2.x = int16(-104));
  b.i16(32, r.exclusion_zone.e2.y = int16(105));
  b.i16(34, r.exclusion_zone.e3.x = int16(-106));
  b.i16(36, r.exclusion_zone.e3.y = int16(107 + s));
  b.i16(38, r.control_panel_type = int16(3 + s));
  b.i16(40, r.control_panel_permutation = int16(-7));
  b.i16(42, r.primary_transfer_mode = int16(9));
  b.i16(44, r.secondary_transfer_mode = int16(1 + s));
  b.i16(46, r.transparent_transfer_mode = int16(2));
  b.i16(48, r.polygon_index = int16(400 + s));
  b.i16(50, r.line_index = int16(500 + s));
  b.i16(52, r.primary_lightsource_index = int16(6));
  b.i16(54, r.secondary_lightsource_index = int16(7 + s));
  b.i16(56, r.transparent_lightsource_index = NONE);
  // A four-byte field at offset 58, which is not a multiple of 4. The stored form has no alignment
  // padding, so it cannot be read by laying the struct over the bytes. It ends at 62 and leaves
  // two reserved bytes.
  b.i32(58, r.ambient_delta = int32(-65536 * 3 - s));
  return c;
}

stored_case<polygon_data> make_polygon(int s)
{
  stored_case<polygon_data> c{zeroed<polygon_data>(), Bytes(128)};
  polygon_data& r = c.record;
  Bytes& b = c.bytes;
  b.i16(0, r.type = int16(5 + s));
  b.u16(2, r.flags = uint16(0x4000 | s));
  b.i16(4, r.permutation = int16(-3 - s));
  // The count falls to 7 and 6 in the later records, while the loop below still fills all eight
  // slots. The arrays are stored at full length, whatever the vertex count says.
  b.u16(6, r.vertex_count = uint16(8 - s));
  // Each array takes 16 bytes. The first two lie side by side at 8 and 24; the others start at 68
  // and 92, with the neighbour fields and the centre between them. The slot holding NONE moves
  // with s.
  for (int i = 0; i < 8; ++i) {
    b.i16(8 + 2 * i, r.endpoint_indexes[i] = int16(1000 + 10 * s + i));
    b.i16(24 + 2 * i, r.line_indexes[i] = int16(2000 + 10 * s + i));
    b.i16(68 + 2 * i, r.adjacent_polygon_indexes[i] = int16(i == s ? NONE : 3000 + i));
    b.i16(92 + 2 * i, r.side_indexes[i] = int16(4000 + 10 * s + i));
  }
  b.u16(40, r.floor_texture = uint16(0x1F05 + s));
  b.u16(42, r.ceiling_texture = uint16(0xFFFF));
  b.i16(44, r.floor_height = int16(-512 + s));
  b.i16(46, r.ceiling_height = int16(1024 + s));
  b.i16(48, r.floor_lightsource_index = int16(1));
  b.i16(50, r.ceiling_lightsource_index = int16(2 + s));
  // The only four-byte field of the record. The value stays just under the top of the int32 range
  // and has different high and low halves, so swapped halves would show.
  b.i32(52, r.area = int32(0x7FFF0000 + s));
  b.i16(56, r.first_object = NONE);
  b.i16(58, r.first_exclusion_zone_index = int16(55 + s));
  b.i16(60, r.line_exclusion_zone_count = int16(4));
  b.i16(62, r.point_exclusion_zone_count = int16(2 + s));
  b.i16(64, r.floor_transfer_mode = int16(9));
  b.i16(66, r.ceiling_transfer_mode = int16(-1));
  b.i16(84, r.first_neighbor_index = int16(77 + s));
  b.i16(86, r.neighbor_count = int16(6));
  b.i16(88, r.center.x = int16(-1500 - s));
  b.i16(90, r.center.y = int16(1600 + s));
  b.i16(108, r.floor_origin.x = int16(12));
  b.i16(110, r.floor_origin.y = int16(-13 - s));
  b.i16(112, r.ceiling_origin.x = int16(14 + s));
  b.i16(114, r.ceiling_origin.y = int16(-15));
  b.i16(116, r.media_index = int16(s - 1));
  b.i16(118, r.media_lightsource_index = int16(17));
  b.i16(120, r.sound_source_indexes = int16(18 + s));
  b.i16(122, r.ambient_sound_image_index = int16(19));
  b.i16(124, r.random_sound_image_index = int16(-20 - s));
  return c;
}

// The eight fields fill all 16 bytes. Facing runs down from 511, and the flags have their top bits
// set, so a wrong signed conversion would show.
stored_case<map_object> make_map_object(int s)
{
  stored_case<map_object> c{zeroed<map_object>(), Bytes(16)};
  map_object& r = c.record;
  Bytes& b = c.bytes;
  b.i16(0, r.type = int16(s));
  b.i16(2, r.index = int16(46 - s));
  b.i16(4, r.facing = int16(511 - s));
  b.i16(6, r.polygon_index = int16(300 + s));
  b.i16(8, r.location.x = int16(-4000 - s));
  b.i16(10, r.location.y = int16(4001 + s));
  b.i16(12, r.location.z = int16(-2));
  b.u16(14, r.flags = uint16(0xF003 - s));
  return c;
}

stored_case<map_annotation> make_annotation(int s)
{
  stored_case<map_annotation> c{zeroed<map_annotation>(), Bytes(72)};
  map_annotation& r = c.record;
  Bytes& b = c.bytes;
  b.i16(0, r.type = int16(s));
  b.i16(2, r.location.x = int16(-700 - s));
  b.i16(4, r.location.y = int16(800 + s));
  b.i16(6, r.polygon_index = int16(9 + s));
  // A text with bytes after its terminating zero: all 64 travel.
  for (int i = 0; i < 64; ++i)
    r.text[i] = char('a' + (i + s) % 26);
  // Ends the string after five characters but leaves the other 58 letters behind it. Code that
  // copied only up to the zero would lose them and fail the comparison.
  r.text[5] = 0;
  b.text(8, r.text, 64);
  return c;
}

stored_case<static_data> make_static(int s)
{
  stored_case<static_data> c{zeroed<static_data>(), Bytes(88)};
  static_data& r = c.record;
  Bytes& b = c.bytes;
  b.i16(0, r.environment_code = int16(4 - s));
  b.i16(2, r.physics_model = int16(1));
  b.i16(4, r.landscape = int16(3 + s));
  b.i16(6, r.mission_flags = int16(0x1F));
  // 0x8004 does not fit a positive int16, so the field in memory is negative, while the stored
  // bytes are still 80 04.
  b.i16(8, r.environment_flags = int16(0x8004 + s));
  memset(r.level_name, 'L', sizeof(r.level_name)); // no terminating zero at all
  r.level_name[0] = char('A' + s);
  // The name starts at 18, after eight reserved bytes from 10 to 17, and its 66 bytes reach up to
  // the flags at 84. Having no terminator, it shows that the length comes from the field and not
  // from the text.
  b.text(18, r.level_name, 66);
  b.u32(84, r.entry_point_flags = 0x80000001u + uint32(s));
  return c;
}

// The first and last fields are unsigned and have their top bit set; the counts between them are
// signed, with a random count of -1.
stored_case<object_frequency_definition> make_frequency(int s)
{
  stored_case<object_frequency_definition> c{zeroed<object_frequency_definition>(), Bytes(12)};
  object_frequency_definition& r = c.record;
  Bytes& b = c.bytes;
  b.u16(0, r.flags = uint16(0x8001 + s));
  b.i16(2, r.initial_count = int16(3 + s));
  b.i16(4, r.minimum_count = int16(1));
  b.i16(6, r.maximum_count = int16(9 + s));
  b.i16(8, r.random_count = int16(-1));
  b.u16(10, r.random_chance = uint16(0xC000 + s));
  return c;
}

// Three fields use 6 of the 16 bytes, so more than half of the record is reserved.
stored_case<ambient_sound_image_data> make_ambient(int s)
{
  stored_case<ambient_sound_image_data> c{zeroed<ambient_sound_image_data>(), Bytes(16)};
  ambient_sound_image_data& r = c.record;
  Bytes& b = c.bytes;
  b.u16(0, r.flags = uint16(0xFFFE - s));
  b.i16(2, r.sound_index = int16(37 + s));
  b.i16(4, r.volume = int16(-256 + s));
  return c;
}

stored_case<random_sound_image_data> make_random(int s)
{
  stored_case<random_sound_image_data> c{zeroed<random_sound_image_data>(), Bytes(32)};
  random_sound_image_data& r = c.record;
  Bytes& b = c.bytes;
  b.u16(0, r.flags = uint16(0x8001 + s));
  b.i16(2, r.sound_index = int16(12 + s));
  b.i16(4, r.volume = int16(100));
  b.i16(6, r.delta_volume = int16(-50 - s));
  b.i16(8, r.period = int16(300 + s));
  b.i16(10, r.delta_period = int16(60));
  b.i16(12, r.direction = int16(128 + s));
  b.i16(14, r.delta_direction = int16(-64));
  // The two pitch fields are four bytes wide among two-byte ones. The positive value 0x00010000
  // and the negative delta test the sign and the order of the halves.
  b.i32(16, r.pitch = int32(0x00010000 + s));
  b.i32(20, r.delta_pitch = int32(-0x8000 - s));
  b.i16(24, r.phase = int16(-1 - s));
  return c;
}

stored_case<object_data> make_object(int s)
{
  stored_case<object_data> c{zeroed<object_data>(), Bytes(32)};
  object_data& r = c.record;
  Bytes& b = c.bytes;
  b.i16(0, r.location.x = int16(-1 - s));
  // For s = 2 the sum is 0x8000, which becomes -32768 as an int16. The three records thus go
  // across the sign change.
  b.i16(2, r.location.y = int16(0x7FFE + s));
  b.i16(4, r.location.z = int16(-0x7FFF));
  b.i16(6, r.polygon = int16(44 + s));
  b.i16(8, r.facing = int16(256 + s));
  b.u16(10, r.shape = uint16(0xE7FF - s));
  b.u16(12, r.sequence = uint16(0x3005 + s));
  b.u16(14, r.flags = uint16(0x8002 + s));
  b.i16(16, r.transfer_mode = NONE);
  b.i16(18, r.transfer_period = int16(7 + s));
  b.i16(20, r.transfer_phase = int16(-8));
  b.i16(22, r.permutation = int16(9 + s));
  // The last of the three records ends with NONE, the others name a following object.
  b.i16(24, r.next_object = int16(s == 2 ? NONE : 10 + s));
  b.i16(26, r.parasitic_object = int16(11));
  b.i32(28, r.sound_pitch = int32(-0x12345678 + s));
  return c;
}

// Four two-byte fields and one four-byte scale, 12 bytes with nothing reserved.
stored_case<damage_definition> make_damage(int s)
{
  stored_case<damage_definition> c{zeroed<damage_definition>(), Bytes(12)};
  damage_definition& r = c.record;
  Bytes& b = c.bytes;
  b.i16(0, r.type = int16(23 - s));
  b.i16(2, r.flags = int16(1));
  b.i16(4, r.base = int16(-30 - s));
  b.i16(6, r.random = int16(10 + s));
  b.i32(8, r.scale = int32(0x00018000 + s));
  return c;
}

stored_case<dynamic_data> make_dynamic(int s)
{
  stored_case<dynamic_data> c{zeroed<dynamic_data>(), Bytes(604)};
  dynamic_data& r = c.record;
  Bytes& b = c.bytes;
  b.i32(0, r.tick_count = int32(0x7FFFFFF0 + s));
  b.u16(4, r.random_seed = uint16(0xFDED - s));
  // The game setup is stored inside this record from offset 6 to 24. Its cheat flags have no place
  // there, so they are not set here and stay zero in the record.
  game_setup_data& g = r.game_information;
  b.i32(6, g.game_time_remaining = int32(-54000 - s));
  b.i16(10, g.game_type = int16(2 + s));
  b.i16(12, g.game_options = int16(0x8640));
  b.i16(14, g.kill_limit = int16(819 + s));
  b.i16(16, g.initial_random_seed = int16(-3));
  b.i16(18, g.difficulty_level = int16(4 - s));
  b.i16(20, g.parameters[0] = int16(21 + s));
  b.i16(22, g.parameters[1] = int16(-22));
  b.i16(24, r.player_count = int16(8 - s));
  b.i16(26, r.speaking_player_index = NONE);
  // Pointers to the 23 two-byte fields in the order they are stored, from 30 up to 76. The order
  // of this list is itself the expectation: moving an entry moves its offset.
  int16* counts[] = {&r.platform_count,       &r.endpoint_count,  &r.line_count,         &r.side_count,
                     &r.polygon_count,        &r.spare_count_0,   &r.map_index_count,    &r.ambient_sound_image_count,
                     &r.random_sound_image_count, &r.object_count, &r.monster_count,     &r.projectile_count,
                     &r.effect_count,         &r.light_count,     &r.annotation_count,   &r.spare_count_1,
                     &r.map_object_count,     &r.garbage_object_count, &r.target_search_cursor,
                     &r.path_build_cursor,    &r.monster_demotion_counter, &r.monster_skip_counter,
                     &r.civilians_killed_by_players};
  // Each value contains its own offset, so a field read from the wrong place is easy to trace.
  // Every third one is lowered by 4000 to make it negative: for s = 0 the first is 30 - 4000 =
  // -3970 and the second 32.
  for (size_t i = 0; i < sizeof(counts) / sizeof(counts[0]); ++i)
    b.i16(30 + 2 * i, *counts[i] = int16(1000 * s + 30 + 2 * int(i) - (i % 3 == 0 ? 4000 : 0)));
  // Four arrays of 64 two-byte entries, 128 bytes each, which gives the starts 76, 204, 332 and
  // 460 and the end 588.
  for (int i = 0; i < 64; ++i) {
    b.i16(76 + 2 * i, r.random_monsters_left[i] = int16(i - 1 + s));
    b.i16(204 + 2 * i, r.current_monster_count[i] = int16(-i - s));
    b.i16(332 + 2 * i, r.random_items_left[i] = int16(1000 + i));
    b.i16(460 + 2 * i, r.current_item_count[i] = int16(0x7F00 + i + s));
  }
  b.i16(588, r.current_level_number = int16(14 + s));
  b.i16(590, r.level_counter_a = int16(-5));
  b.i16(592, r.level_counter_b = int16(6 + s));
  b.i16(594, r.total_level_counter_a = int16(700));
  b.i16(596, r.total_level_counter_b = int16(-800 - s));
  // The three entries at 598, 600 and 602 finish the record at 604. The only gap is at 28 and 29,
  // ahead of the counts.
  for (int i = 0; i < 3; ++i)
    b.i16(598 + 2 * i, r.game_rule_state[i] = int16(0x4000 + 16 * s + i));
  return c;
}

// One record kind's routines, checked the same way.
template <typename T>
struct record_kind {
  // The record's name, shown in the trace when one of the shared checks fails.
  const char* name;
  size_t size;
  size_t reserved; // bytes no field holds
  std::function<stored_case<T>(int)> make;
  // Both routines take a count of records and return the position after the last byte they used,
  // which the checks compare with the start plus count times size.
  std::function<const uint8*(const uint8*, T*, size_t)> unpack;
  std::function<uint8*(uint8*, const T*, size_t)> pack;
};

template <typename T>
void check_record_kind(const record_kind<T>& kind)
{
  SCOPED_TRACE(kind.name);
  stored_case<T> one = kind.make(0);
  // Stops before the buffers below are used if the maker and the table disagree on the size.
  ASSERT_EQ(one.bytes.data.size(), kind.size);
  EXPECT_EQ(one.bytes.unclaimed(), kind.reserved);

  // Packing writes the table's bytes, reserved ones as zeros.
  std::vector<uint8> out(kind.size, 0xEE);
  // The output buffer was filled with 0xEE, so a reserved byte that packing skipped would still
  // hold that value and not the expected zero.
  EXPECT_EQ(kind.pack(out.data(), &one.record, 1), out.data() + kind.size);
  EXPECT_EQ(out, one.bytes.data);

  // Unpacking reads them back and ignores what the reserved bytes hold.
  std::vector<uint8> in = one.bytes.with_reserved(0xA5);
  // Starts from a cleared record, so that memcmp compares defined padding and any field that
  // unpacking leaves out stays 0 and differs from the original.
  T back = zeroed<T>();
  EXPECT_EQ(kind.unpack(in.data(), &back, 1), in.data() + kind.size);
  EXPECT_EQ(memcmp(&back, &one.record, sizeof(T)), 0);

  // Several records lie back to back.
  std::vector<T> records;
  std::vector<uint8> expected;
  // The makers are called with s from 0 to 2, so the three records differ. A routine that repeated
  // the first one or took a wrong step between records would fail.
  for (int s = 0; s < 3; ++s) {
    stored_case<T> c = kind.make(s);
    records.push_back(c.record);
    expected.insert(expected.end(), c.bytes.data.begin(), c.bytes.data.end());
  }
  std::vector<uint8> several(3 * kind.size, 0xEE);
  EXPECT_EQ(kind.pack(several.data(), records.data(), 3), several.data() + 3 * kind.size);
  EXPECT_EQ(several, expected);
  std::vector<T> several_back(3, zeroed<T>());
  EXPECT_EQ(kind.unpack(expected.data(), several_back.data(), 3), expected.data() + 3 * kind.size);
  EXPECT_EQ(memcmp(several_back.data(), records.data(), 3 * sizeof(T)), 0);

  // A count of 0 moves nothing and touches nothing.
  std::vector<uint8> untouched(kind.size, 0xEE);
  EXPECT_EQ(kind.pack(untouched.data(), records.data(), 0), untouched.data());
  EXPECT_EQ(untouched, std::vector<uint8>(kind.size, 0xEE));
  T unchanged = one.record;
  // The source holds 0xEE bytes that match no record. If the routine read even one field despite
  // the count of 0, the copy would change.
  EXPECT_EQ(kind.unpack(untouched.data(), &unchanged, 0), untouched.data());
  EXPECT_EQ(memcmp(&unchanged, &one.record, sizeof(T)), 0);
}

// The name serves as type, as text and as the ending of both routine names, so it must match them
// exactly. The cast picks the const form of the unpack routine, because an overloaded or templated
// name alone does not tell std::function which one is meant.
#define RECORD_KIND(record, maker, size, reserved) \
  record_kind<record>{#record, size, reserved, maker,                                        \
                      static_cast<const uint8* (*)(const uint8*, record*, size_t)>(unpack_##record), \
                      pack_##record}

// The last number of each line is the count of reserved bytes, which has to agree with the offsets
// used in the maker.
TEST(StoredForms, Geometry)
{
  check_record_kind(RECORD_KIND(world_point2d, make_point, 4, 0));
  check_record_kind(RECORD_KIND(endpoint_data, make_endpoint, 16, 0));
  check_record_kind(RECORD_KIND(line_data, make_line, 32, 12));
  check_record_kind(RECORD_KIND(side_data, make_side, 64, 2));
  check_record_kind(RECORD_KIND(polygon_data, make_polygon, 128, 2));
}

TEST(StoredForms, PlacedObjectsLabelsAndLevelInformation)
{
  check_record_kind(RECORD_KIND(map_object, make_map_object, 16, 0));
  check_record_kind(RECORD_KIND(map_annotation, make_annotation, 72, 0));
  check_record_kind(RECORD_KIND(static_data, make_static, 88, 8));
  check_record_kind(RECORD_KIND(object_frequency_definition, make_frequency, 12, 0));
}

TEST(StoredForms, SoundImagesObjectsDamageAndTheRunningWorld)
{
  check_record_kind(RECORD_KIND(ambient_sound_image_data, make_ambient, 16, 10));
  check_record_kind(RECORD_KIND(random_sound_image_data, make_random, 32, 6));
  check_record_kind(RECORD_KIND(object_data, make_object, 32, 0));
  check_record_kind(RECORD_KIND(damage_definition, make_damage, 12, 0));
  check_record_kind(RECORD_KIND(dynamic_data, make_dynamic, 604, 2));
}

// Takes two digits at a time, so "8001" gives 0x80 and 0x01. A single digit left at the end is
// dropped, and a pair that does not start with a hex digit makes stoi throw.
std::vector<uint8> from_hex(const std::string& hex)
{
  std::vector<uint8> bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(uint8(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

// Written by Python's struct module:
//   struct.pack('>Hhhhhhhh', 0x8001, -2, 300, 1234, -5678, 7, -8, -1).hex()
//   struct.pack('>hhhhhHHHhhhhhhi', -1, 2, -3, 44, 256, 0xE7FF, 0x3005, 0x8002,
//               -1, 7, -8, 9, 10, 11, -305419896).hex()
TEST(StoredForms, BytesAgreeWithPythonStruct)
{
  // These bytes do not pass through the Bytes class, so an error that it shared with the packing
  // routines, such as a wrong byte order, would be found here.
  endpoint_data e = zeroed<endpoint_data>();
  e.flags = 0x8001;
  e.highest_adjacent_floor_height = -2;
  e.lowest_adjacent_ceiling_height = 300;
  e.vertex = {1234, -5678};
  e.transformed = {7, -8};
  e.supporting_polygon_index = -1;
  std::vector<uint8> out(16);
  pack_endpoint_data(out.data(), &e, 1);
  // For instance, 300 is 012c, 1234 is 04d2 and -5678 is e9d2 in two's complement.
  EXPECT_EQ(out, from_hex("8001fffe012c04d2e9d20007fff8ffff"));

  object_data o = zeroed<object_data>();
  o.location = {-1, 2, -3};
  o.polygon = 44;
  o.facing = 256;
  o.shape = 0xE7FF;
  o.sequence = 0x3005;
  o.flags = 0x8002;
  o.transfer_mode = -1;
  o.transfer_period = 7;
  o.transfer_phase = -8;
  o.permutation = 9;
  o.next_object = 10;
  o.parasitic_object = 11;
  o.sound_pitch = -305419896;
  // Resizes the buffer as well, since an object takes 32 bytes and the endpoint before it took 16.
  out.assign(32, 0);
  pack_object_data(out.data(), &o, 1);
  EXPECT_EQ(out, from_hex("ffff0002fffd002c0100e7ff30058002ffff0007fff80009000a000bedcba988"));
}

TEST(StoredForms, DynamicDataLeavesTheCheatFlagsAsTheyWere)
{
  stored_case<dynamic_data> c = make_dynamic(1);
  dynamic_data target = zeroed<dynamic_data>();
  // Set before unpacking, because the stored form has no room for these flags. Unpacking has to
  // leave them alone rather than clear them.
  target.game_information.cheat_flags = _allow_crosshair | _allow_behindview;
  unpack_dynamic_data(c.bytes.data.data(), &target, 1);
  EXPECT_EQ(target.game_information.cheat_flags, _allow_crosshair | _allow_behindview);
  // The stored limit is 819 + 1 = 820, while the target started at 0, which shows that the record
  // around the flags was really read.
  EXPECT_EQ(target.game_information.kill_limit, 820);

  // Packing never writes them.
  dynamic_data a = c.record, b = c.record;
  // The two copies differ in these flags alone, so equal output means that they reach no stored
  // byte.
  a.game_information.cheat_flags = 0;
  b.game_information.cheat_flags = 0xFFFF;
  std::vector<uint8> pa(604), pb(604);
  pack_dynamic_data(pa.data(), &a, 1);
  pack_dynamic_data(pb.data(), &b, 1);
  EXPECT_EQ(pa, pb);
}

// In contrast to the stored form, a copy in memory must carry the cheat flags too. Both structures
// are cleared first, so that memcmp does not depend on padding.
TEST(StoredForms, CopyGameSetupCopiesEverything)
{
  game_setup_data source = zeroed<game_setup_data>(), destination = zeroed<game_setup_data>();
  source.game_time_remaining = 0x7FFFFFFF;
  source.game_type = 5;
  source.game_options = int16(0x8640);
  source.cheat_flags = _allow_zoom;
  source.kill_limit = 1080;
  source.initial_random_seed = 65;
  source.difficulty_level = 4;
  source.parameters[0] = 1;
  source.parameters[1] = -1;
  copy_game_setup(&source, &destination);
  EXPECT_EQ(memcmp(&source, &destination, sizeof(source)), 0);
}

TEST(StoredForms, DamageDefinitionsKeepTheCallersPointerType)
{
  // Inside a larger record: a damage description between two other words.
  stored_case<damage_definition> c = make_damage(2);
  std::vector<uint8> buffer(2 + 12 + 2, 0);
  buffer[0] = 0x12;
  memcpy(&buffer[2], c.bytes.data.data(), 12);
  // The pointer is not const, and the result is assigned to a plain uint8*. The test would not
  // compile if unpacking returned only a const pointer.
  uint8* S = buffer.data() + 2;
  damage_definition back = zeroed<damage_definition>();
  uint8* after = unpack_damage_definition(S, &back, 1);
  EXPECT_EQ(after, buffer.data() + 14);
  EXPECT_EQ(memcmp(&back, &c.record, sizeof(back)), 0);
  // Uses the same S again: the routines take it by value and return the new position, 2 + 12 = 14.
  // The byte ahead of the record must survive the writing.
  uint8* written = pack_damage_definition(S, &c.record, 1);
  EXPECT_EQ(written, buffer.data() + 14);
  EXPECT_EQ(buffer[0], 0x12);
}

TEST(StoredForms, ExclusionZoneAdvancesTheCallersPosition)
{
  side_exclusion_zone zone = {{1, -2}, {3, -4}, {5, -6}, {7, -8}};
  uint8 buffer[20] = {0};
  // Here the position is passed by reference and moved by the call itself. Four corners of four
  // bytes each take it from 2 to 18, where the next field of a side would follow.
  uint8* S = buffer + 2;
  pack_side_exclusion_zone(S, zone);
  EXPECT_EQ(S, buffer + 18);
  EXPECT_EQ(std::vector<uint8>(buffer + 2, buffer + 18), from_hex("0001fffe0003fffc0005fffa0007fff8"));
  const uint8* R = buffer + 2;
  side_exclusion_zone back = {};
  unpack_side_exclusion_zone(R, back);
  EXPECT_EQ(R, buffer + 18);
  EXPECT_EQ(back.e3.y, -8);
  EXPECT_EQ(back.e1.x, 3);
}

TEST(StoredForms, DirectoryEntry)
{
  // The 74 bytes are two two-byte fields, the four-byte flags and a name of 66, with nothing
  // reserved.
  Bytes b(74);
  b.i16(0, -7);
  b.i16(2, 300);
  b.u32(4, 0xC0000003u);
  char name[66];
  memset(name, 'z', sizeof(name));
  // Copies seven letters and the terminating zero, leaving z in the other bytes. The raw name must
  // match in all 66, while level_name_text stops at the zero.
  memcpy(name, "Outpost", 8);
  b.text(8, name, 66);
  ASSERT_EQ(b.unclaimed(), 0u);

  directory_data entry = zeroed<directory_data>();
  EXPECT_EQ(unpack_directory_data(b.data.data(), &entry), b.data.data() + 74);
  EXPECT_EQ(entry.entry_point_flags, 0xC0000003u);
  EXPECT_EQ(memcmp(entry.level_name, name, 66), 0);
  EXPECT_EQ(level_name_text(entry), "Outpost");
}

// The final check's text names the record; only a routine that does not
// match its table can fail it, so the check itself is exercised here.
std::string regex_escaped(const std::string& text)
{
  // Puts a backslash before each character with a special meaning in a regular expression. The
  // expected message contains brackets and a star, which would otherwise be read as groups and
  // repetition.
  std::string out;
  for (char ch : text) {
    if (strchr("\\^$.|?*+()[]{}", ch))
      out += '\\';
    out += ch;
  }
  return out;
}

// Builds one table entry from the record's name and a lambda without captures, which converts to a
// plain function pointer. The local names Stream, S and Count are the ones the check refers to. S
// stands 3 bytes in, and no record is that long, so the check has to fail.
#define SIZE_CHECK(record)                     \
  {                                            \
    #record, [] {                              \
      static uint8 buffer[8];                  \
      const uint8* Stream = buffer;            \
      const uint8* S = buffer + 3;             \
      size_t Count = 1;                        \
      CHECK_STORED_LENGTH(record);             \
    }                                          \
  }

TEST(StoredForms, SizeCheckNamesTheRecord)
{
  // In this style the child process runs the test binary again up to the failing statement instead
  // of going on from a bare fork, which stays reliable when other threads exist.
  testing::FLAGS_gtest_death_test_style = "threadsafe";
  struct size_check {
    const char* record;
    void (*run)();
  };
  const size_check checks[] = {
      SIZE_CHECK(world_point2d),      SIZE_CHECK(endpoint_data),
      SIZE_CHECK(line_data),          SIZE_CHECK(side_data),
      SIZE_CHECK(polygon_data),       SIZE_CHECK(map_object),
      SIZE_CHECK(map_annotation),     SIZE_CHECK(static_data),
      SIZE_CHECK(object_frequency_definition), SIZE_CHECK(ambient_sound_image_data),
      SIZE_CHECK(random_sound_image_data), SIZE_CHECK(object_data),
      SIZE_CHECK(dynamic_data),       SIZE_CHECK(damage_definition),
  };
  for (const size_check& c : checks) {
    // For line_data the text ends in Count*SIZEOF_line_data), so a routine that checked against
    // another record's size would not match.
    std::string text = std::string("Assertion failed: (S - Stream) == static_cast<ptrdiff_t>(Count*SIZEOF_") +
                       c.record + ")";
    // The failing check ends a child process and not the test itself, so the loop goes on to the
    // next record.
    EXPECT_DEATH(c.run(), regex_escaped(text)) << c.record;
  }
  // The same text with the count the routine was given passes.
  static uint8 buffer[16];
  const uint8* Stream = buffer;
  // The position is exactly one endpoint record of 16 bytes past the start, so the check lets the
  // test run on to its end.
  const uint8* S = buffer + 16;
  size_t Count = 1;
  CHECK_STORED_LENGTH(endpoint_data);
}

} // namespace
