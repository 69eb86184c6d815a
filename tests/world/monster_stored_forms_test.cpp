// The stored forms of monster records ('mOns') and monster definitions
// ('MNpx'), pinned by bytes laid out by hand from their field tables: every
// field at its offset, big-endian, the reserved bytes written as zeros and
// ignored on reading, and the definitions read into and written from the
// table's first entries only.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "monster_definitions.h"
#include "monster_fixtures.h"
#include "monsters.h"
#include "stored_table_checks.h"

namespace {

// Builds monster records and definitions together with the bytes their packed form should have,
// then compares both directions. The sample builders put each value into a struct member and, at a
// fixed offset, into a Layout, so the expected bytes owe nothing to the packing code. The tests
// pack the struct and compare, then unpack and look at the members, with filled guard bytes around
// the counted records. The definition functions work on one global table, so the tests that write
// to it first declare a MonsterDefinitionsKept.
typedef std::vector<uint8> bytes;

// Expected bytes of one record, set field by field at the table's offsets;
// claimed() tells which bytes some field covers.
class Layout {
public:
  // Bytes no field sets stay zero and unclaimed, which is how the tests find the reserved ones and
  // what value they expect there.
  explicit Layout(size_t size) : data(size, 0), claimed(size, false) {}
  // Taking an int lets signed and unsigned 16-bit members through alike; the low 16 bits are kept,
  // so -2 is laid out as FF FE and 0x9005 as 90 05.
  void i16(size_t offset, int value) { set(offset, 2, uint32(uint16(value))); }
  // An int64 holds both int32 and uint32 members without changing them: -0x18000 is laid out as FF
  // FE 80 00 and 0x80000001 as 80 00 00 01.
  void i32(size_t offset, int64 value) { set(offset, 4, uint32(value)); }
  bytes data;
  std::vector<bool> claimed;

private:
  // A failed ASSERT leaves this helper only, so the test goes on, marked as failed, without the
  // write past the vectors.
  void set(size_t offset, size_t width, uint32 value)
  {
    ASSERT_LE(offset + width, data.size());
    for (size_t i = 0; i < width; ++i) {
      EXPECT_FALSE(claimed[offset + i]) << "two fields claim byte " << offset + i;
      claimed[offset + i] = true;
      // The highest byte goes first: for 0x0203 in two bytes the shifts are 8 and 0, giving 02
      // then 03.
      data[offset + i] = uint8(value >> (8 * (width - 1 - i)));
    }
  }
};

// A monster record whose every field differs, and its 64 bytes.
monster_data sample_monster(int s, Layout& b)
{
  monster_data m;
  memset(&m, 0, sizeof(m));
  // The inner assignment yields the value the member really holds after conversion, and that value
  // goes into the layout. Adding or subtracting s in each field keeps the two samples apart: type
  // 12 against 13, vitality -1 against -2.
  b.i16(0, m.type = int16(12 + s));
  b.i16(2, m.vitality = int16(-1 - s));
  b.i16(4, m.flags = uint16(0x9005 + s));
  b.i16(6, m.path = int16(-2 + s));
  b.i16(8, m.waypoint_distance = int16(0x0203 + s));
  b.i16(10, m.desired_height = int16(-30000 + s));
  b.i16(12, m.mode = int16(3 - s));
  b.i16(14, m.action = int16(7 + s));
  b.i16(16, m.target_index = int16(0x0405 + s));
  b.i16(18, m.external_velocity = int16(-204 + s));
  b.i16(20, m.vertical_velocity = int16(204 - s));
  b.i16(22, m.ticks_since_attack = int16(0x0607 + s));
  b.i16(24, m.attack_repetitions = int16(0x0809 + s));
  b.i16(26, m.unseen_target_moves = int16(0x0A0B + s));
  b.i16(28, m.shot_elevation = int16(-1024 + s));
  b.i16(30, m.object_index = int16(0x0C0D + s));
  // The top bit is set, so the signed member is negative and a reader that mishandles the sign of
  // four-byte fields shows up.
  b.i32(32, m.last_alert_tick = int32(0x80112233 + s));
  b.i16(36, m.activation_mode = int16(15 - s));
  b.i16(38, m.goal_polygon_index = int16(0x0E0F + s));
  // The two ends of the 16-bit range; s moves both inwards, so the second sample does not
  // overflow.
  b.i16(40, m.sound_location.x = int16(-32768 + s));
  b.i16(42, m.sound_location.y = int16(32767 - s));
  b.i16(44, m.sound_location.z = int16(0x1011 + s));
  b.i16(46, m.sound_polygon_index = int16(0x1213 + s));
  b.i16(48, m.random_flight_height = int16(0x7FFF - s));
  return m;
}

// Members are compared one by one because a raw memory comparison would also see bytes that
// unpacking need not write, such as padding still holding the test's fill.
bool same_monster(const monster_data& a, const monster_data& b)
{
  return a.type == b.type && a.vitality == b.vitality && a.flags == b.flags && a.path == b.path &&
         a.waypoint_distance == b.waypoint_distance && a.desired_height == b.desired_height && a.mode == b.mode &&
         a.action == b.action && a.target_index == b.target_index && a.external_velocity == b.external_velocity &&
         a.vertical_velocity == b.vertical_velocity && a.ticks_since_attack == b.ticks_since_attack &&
         a.attack_repetitions == b.attack_repetitions && a.unseen_target_moves == b.unseen_target_moves &&
         a.shot_elevation == b.shot_elevation && a.object_index == b.object_index &&
         a.last_alert_tick == b.last_alert_tick && a.activation_mode == b.activation_mode &&
         a.goal_polygon_index == b.goal_polygon_index && a.sound_location.x == b.sound_location.x &&
         a.sound_location.y == b.sound_location.y && a.sound_location.z == b.sound_location.z &&
         a.sound_polygon_index == b.sound_polygon_index && a.random_flight_height == b.random_flight_height;
}

// Eight two-byte fields fill 16 bytes from offset at: the melee attack covers 124 to 139 and the
// ranged one 140 to 155, the end of the definition. The shift s makes a mix-up of the two visible.
void attack(Layout& b, size_t at, attack_definition& a, int s)
{
  b.i16(at + 0, a.type = int16(17 + s));
  b.i16(at + 2, a.repetitions = int16(2 + s));
  b.i16(at + 4, a.error = int16(-3 - s));
  b.i16(at + 6, a.range = int16(0x3000 + s));
  b.i16(at + 8, a.attack_shape = int16(0x0107 + s));
  b.i16(at + 10, a.dx = int16(-256 - s));
  b.i16(at + 12, a.dy = int16(128 + s));
  b.i16(at + 14, a.dz = int16(0x0708 + s));
}

// A definition whose every field differs, and its 156 bytes.
monster_definition sample_definition(Layout& b)
{
  monster_definition d;
  memset(&d, 0, sizeof(d));
  b.i16(0, d.collection = 0x00AB);
  b.i16(2, d.vitality = -2);
  b.i32(4, d.immunities = 0x80000001u);
  b.i32(8, d.weaknesses = 0x00FF0200u);
  b.i32(12, d.flags = 0x002C0121u);
  b.i32(16, d.monster_class = 0x00004000u);
  b.i32(20, d.friends = 0x0000000Fu);
  b.i32(24, d.enemies = 0xFFFFFFF0u);
  b.i32(28, d.sound_pitch = -0x18000);
  b.i16(32, d.activation_sound = 0x0101);
  b.i16(34, d.friendly_activation_sound = 0x0202);
  b.i16(36, d.blocked_shot_sound = 0x0303);
  b.i16(38, d.kill_sound = 0x0404);
  b.i16(40, d.apology_sound = 0x0505);
  b.i16(42, d.friendly_fire_sound = 0x0606);
  b.i16(44, d.flaming_sound = 0x0707);
  b.i16(46, d.random_sound = 0x0808);
  b.i16(48, d.random_sound_mask = 0x0909);
  b.i16(50, d.carried_item_type = 0x0A0A);
  b.i16(52, d.radius = 0x0B0B);
  b.i16(54, d.height = 0x0C0C);
  b.i16(56, d.preferred_hover_height = 0x0D0D);
  b.i16(58, d.minimum_ledge_delta = -0x0E0E);
  b.i16(60, d.maximum_ledge_delta = 0x0F0F);
  // This four-byte field starts at 62, which is no multiple of four: the stored form has no
  // alignment gap, so a plain copy of the struct need not match it.
  b.i32(62, d.external_velocity_scale = 0x0000C000);
  b.i16(66, d.impact_effect = 0x1010);
  b.i16(68, d.melee_impact_effect = 0x1111);
  b.i16(70, d.contrail_effect = 0x1212);
  b.i16(72, d.half_visual_arc = 0x1313);
  b.i16(74, d.half_vertical_visual_arc = 0x1414);
  b.i16(76, d.visual_range = 0x1515);
  b.i16(78, d.dark_visual_range = 0x1616);
  b.i16(80, d.intelligence = 0x1717);
  b.i16(82, d.speed = 0x1818);
  b.i16(84, d.gravity = 0x1919);
  b.i16(86, d.terminal_velocity = 0x1A1A);
  b.i16(88, d.door_retry_mask = 0x1B1B);
  b.i16(90, d.shrapnel_radius = 0x1C1C);
  b.i16(92, d.shrapnel_damage.type = 0x1D1D);
  b.i16(94, d.shrapnel_damage.flags = 0x1E1E);
  b.i16(96, d.shrapnel_damage.base = 0x1F1F);
  b.i16(98, d.shrapnel_damage.random = 0x2020);
  b.i32(100, d.shrapnel_damage.scale = 0x00021234);
  b.i16(104, d.hit_shape = 0x2121);
  b.i16(106, d.hard_dying_shape = 0x2222);
  b.i16(108, d.soft_dying_shape = 0x2323);
  b.i16(110, d.hard_dead_shape = 0xFFFF);
  b.i16(112, d.soft_dead_shape = 0x2525);
  b.i16(114, d.stationary_shape = 0x2626);
  b.i16(116, d.moving_shape = 0x2727);
  b.i16(118, d.teleport_in_shape = 0x2828);
  // With the top bit set, a reader that extended the sign would give a negative number instead of
  // 0x8929.
  b.i16(120, d.teleport_out_shape = 0x8929);
  b.i16(122, d.attack_frequency = 0x2A2A);
  attack(b, 124, d.melee_attack, 0);
  attack(b, 140, d.ranged_attack, 1);
  return d;
}

TEST(MonsterStoredForms, TablesAddUpAndRoundTrip)
{
  const storedfx::record_kind kinds[] = {
      STORED_TABLE_KIND(attack_definition),
      STORED_TABLE_KIND(monster_definition),
      STORED_KIND(monster_data),
  };
  for (const storedfx::record_kind& kind : kinds)
    storedfx::check_record_kind(kind);
}

TEST(MonsterStoredForms, RecordsAreTheirFieldTableByteByByte)
{
  // Each sample needs its own Layout, since filling one twice would report every field as claimed
  // twice.
  Layout first(SIZEOF_monster_data), second(SIZEOF_monster_data);
  const monster_data records[2] = {sample_monster(0, first), sample_monster(1, second)};
  // Only the 14 bytes after random_flight_height are reserved.
  for (size_t i = 0; i < SIZEOF_monster_data; ++i)
    EXPECT_EQ(i < 50, bool(first.claimed[i])) << "byte " << i;

  bytes expected = first.data;
  expected.insert(expected.end(), second.data.begin(), second.data.end());
  // The fill is not zero, so reserved bytes that packing merely skipped would stay 0xEE and fail
  // the comparison.
  bytes packed(2 * SIZEOF_monster_data, 0xEE);
  EXPECT_EQ(pack_monster_data(packed.data(), records, 2), packed.data() + 128);
  EXPECT_EQ(expected, packed);

  // Reading two records takes 128 bytes, whatever the reserved ones hold.
  bytes stored = expected;
  for (size_t r = 0; r < 2; ++r)
    for (size_t i = 50; i < 64; ++i)
      stored[r * 64 + i] = 0xA5;
  // One record more than is read, filled with 0x5A, shows whether unpacking goes past its count.
  monster_data read[3];
  memset(static_cast<void*>(read), 0x5A, sizeof(read));
  EXPECT_EQ(unpack_monster_data(stored.data(), read, 2), stored.data() + 128);
  EXPECT_TRUE(same_monster(records[0], read[0]));
  EXPECT_TRUE(same_monster(records[1], read[1]));
  EXPECT_EQ(0x5A5A, uint16(read[2].type)) << "a third record is not touched";
  bytes again(128);
  // Packing what was read gives zeros in the reserved bytes again, so the 0xA5 put there is not
  // carried along.
  pack_monster_data(again.data(), read, 2);
  EXPECT_EQ(expected, again);
}

TEST(MonsterStoredForms, DefinitionIsItsFieldTableByteByByte)
{
  MonsterDefinitionsKept kept;
  Layout b(SIZEOF_monster_definition);
  const monster_definition d = sample_definition(b);
  // Unlike the monster record, the definition has no reserved bytes: its fields cover all 156.
  for (size_t i = 0; i < SIZEOF_monster_definition; ++i)
    EXPECT_TRUE(b.claimed[i]) << "byte " << i << " has no field";

  // 'MNpx' of one record replaces definition 0 alone.
  const monster_definition second = monster_definitions[1];
  EXPECT_EQ(unpack_monster_definitions(b.data.data(), 1), b.data.data() + SIZEOF_monster_definition);
  // The first comparison tests packing alone, the second tests that the table entry took the same
  // values when read.
  EXPECT_EQ(stored_monster_definition(d), b.data);
  EXPECT_EQ(stored_monster_definitions(1), b.data);
  EXPECT_EQ(stored_monster_definition(second), stored_monster_definition(monster_definitions[1]));
  const monster_definition& now = *monster_definition_at(0);
  EXPECT_EQ(0x00AB, now.collection);
  EXPECT_EQ(-0x18000, now.sound_pitch);
  EXPECT_EQ(0x00021234, now.shrapnel_damage.scale);
  EXPECT_EQ(0x8929, now.teleport_out_shape);
  EXPECT_EQ(0x0108, now.ranged_attack.attack_shape);
}

TEST(MonsterStoredForms, DefinitionsReplaceTheFirstEntriesOfTheTableOnly)
{
  MonsterDefinitionsKept kept;
  const bytes before = stored_monster_definitions(NUMBER_OF_MONSTER_TYPES);
  // Ten records with the vitality of each raised by 1000.
  bytes ten(before.begin(), before.begin() + 10 * SIZEOF_monster_definition);
  for (size_t r = 0; r < 10; ++r) {
    const size_t at = r * SIZEOF_monster_definition + 2;
    // The sum is cut to 16 bits, which is right for negative values too: -2 is 65534, plus 1000
    // gives 66534, kept as 998.
    const uint16 vitality = uint16((ten[at] << 8 | ten[at + 1]) + 1000);
    ten[at] = uint8(vitality >> 8);
    ten[at + 1] = uint8(vitality);
  }
  std::vector<int16> vitalities;
  for (int16 t = 0; t < NUMBER_OF_MONSTER_TYPES; ++t)
    vitalities.push_back(monster_definition_at(t)->vitality);

  EXPECT_EQ(unpack_monster_definitions(ten.data(), 10), ten.data() + ten.size());
  // The sum here is an int, so this check needs the first ten vitalities to be at most 31767;
  // above that the stored value wraps and the two differ.
  for (int16 t = 0; t < NUMBER_OF_MONSTER_TYPES; ++t)
    EXPECT_EQ(vitalities[size_t(t)] + (t < 10 ? 1000 : 0), monster_definition_at(t)->vitality) << "type " << t;
  const bytes after = stored_monster_definitions(NUMBER_OF_MONSTER_TYPES);
  EXPECT_TRUE(std::equal(after.begin() + ten.size(), after.end(), before.begin() + ten.size()));

  // Nothing moves for a count of 0.
  EXPECT_EQ(unpack_monster_definitions(ten.data(), 0), ten.data());
  // A vector of one byte gives a real address to pass, and the fill shows that nothing was
  // written.
  bytes none(1, 0xEE);
  EXPECT_EQ(pack_monster_definitions(none.data(), 0), none.data());
  EXPECT_EQ(0xEE, none[0]);
}

TEST(MonsterStoredFormsDeathTest, MoreDefinitionsThanTypesStop)
{
  // In this style googletest runs the test binary anew for the child process instead of going on
  // from a plain fork.
  testing::FLAGS_gtest_death_test_style = "threadsafe";
  // Room for one record more than the table, so the buffer is large enough for the count and only
  // the count is at fault.
  bytes room((NUMBER_OF_MONSTER_TYPES + 1) * SIZEOF_monster_definition, 0);
  EXPECT_DEATH(unpack_monster_definitions(room.data(), NUMBER_OF_MONSTER_TYPES + 1),
               "Assertion failed: Count <= NUMBER_OF_MONSTER_TYPES");
  EXPECT_DEATH(pack_monster_definitions(room.data(), NUMBER_OF_MONSTER_TYPES + 1),
               "Assertion failed: Count <= NUMBER_OF_MONSTER_TYPES");
}

} // namespace
