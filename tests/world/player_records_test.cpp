// The players' stored form ('plyr' of saved games), the checks a restored
// player passes, and the players in the world state hash.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "game_wad.h"
#include "level_fixtures.h"
#include "map_constructors.h"
#include "player.h"
#include "player_fixture.h"
#include "stored_table_checks.h"
#include "terminals.h"
#include "wad.h"
#include "world_hash.h"

namespace {

typedef std::vector<uint8> bytes;

// Big-endian values at the offsets of the record's field table.
struct byte_writer {
  // The writer refers to the caller's buffer and does not own or grow it. The buffer must outlive
  // the writer and already be long enough, since operator[] checks no bounds.
  bytes& b;
  // Only the low 16 bits of the value are stored, so signed and unsigned fields share this method.
  // The cast to uint32 makes the shift work on the two's complement bits: -2 becomes FF FE.
  void i16(size_t offset, int32 value)
  {
    b[offset] = uint8(uint32(value) >> 8);
    b[offset + 1] = uint8(value);
  }
  void i32(size_t offset, int32 value)
  {
    // The shifts run 24, 16, 8, 0, which puts the most significant byte first: 0x00018000 is
    // written as 00 01 80 00.
    for (int k = 0; k < 4; ++k)
      b[offset + size_t(k)] = uint8(uint32(value) >> (24 - 8 * k));
  }
};

// A record with a different value in every field, and the same record's
// 930 bytes written out by hand from the field table.
player_data sample_record()
{
  player_data p = player_data();
  p.identifier = 0x0102;
  p.flags = 0x4440;
  p.color = 3;
  p.team = 5;
  std::strcpy(p.name, "Marrow");
  p.location = {-100, 200, 300};
  p.camera_location = {-101, 201, 915};
  p.camera_polygon_index = 7;
  p.facing = 130;
  p.elevation = 500;
  p.supporting_polygon_index = 8;
  p.last_supporting_polygon_index = -1;
  p.suit_energy = 149;
  p.suit_oxygen = 10799;
  p.monster_index = 11;
  p.object_index = 12;
  p.weapon_intensity_decay = 13;
  p.weapon_intensity = 0x00018000;
  p.invisibility_duration = 14;
  p.invincibility_duration = 15;
  p.infravision_duration = 16;
  p.extravision_duration = 17;
  p.delay_before_teleport = 18;
  p.teleporting_phase = 19;
  p.teleporting_destination = -5;
  p.interlevel_teleport_phase = 20;
  // Every third slot is NONE, so empty slots stand between slots that hold their own index. Two
  // neighbouring items always differ, which makes a shift by one slot show in the comparison.
  for (int i = 0; i < NUMBER_OF_ITEMS; ++i)
    p.items[i] = int16(i % 3 == 0 ? NONE : i);
  p.interface_flags = 0x8001;
  p.interface_decay = 21;
  // The order here is the stored order of the physics words, and it must match the list in
  // sample_bytes entry for entry. Both lists have 26 entries.
  _fixed* words[] = {&p.variables.head_direction, &p.variables.last_direction, &p.variables.direction,
                     &p.variables.elevation, &p.variables.angular_velocity, &p.variables.vertical_angular_velocity,
                     &p.variables.velocity, &p.variables.perpendicular_velocity, &p.variables.last_position.x,
                     &p.variables.last_position.y, &p.variables.last_position.z, &p.variables.position.x,
                     &p.variables.position.y, &p.variables.position.z, &p.variables.actor_height,
                     &p.variables.spare_0, &p.variables.spare_1, &p.variables.external_velocity.x,
                     &p.variables.external_velocity.y, &p.variables.external_velocity.z,
                     &p.variables.external_angular_velocity, &p.variables.step_phase,
                     &p.variables.step_amplitude, &p.variables.floor_height, &p.variables.ceiling_height,
                     &p.variables.spare_2};
  // The top byte holds i + 1 and the low byte i, and the sign alternates, so exchanged words or a
  // lost sign change the result. For i = 1 the value is -0x02000001, stored as FD FF FF FF. The
  // largest magnitude, 0x1A000019 at i = 25, still fits in an int32.
  for (int i = 0; i < 26; ++i)
    *words[i] = int32(0x01000000 * (i + 1) + i) * (i % 2 ? -1 : 1);
  p.variables.action = 4;
  p.variables.old_flags = 0x0C00;
  p.variables.flags = 0x1400;
  p.total_damage_given = {100000, 3};
  // Entry 0 is all zero and entry 7 is -7000 damage with 7 kills, so the position of an entry can
  // be told from its contents.
  for (int i = 0; i < MAXIMUM_NUMBER_OF_PLAYERS; ++i)
    p.damage_taken[i] = {-1000 * i, int16(i)};
  p.monster_damage_taken = {77, 1};
  p.monster_damage_given = {88, 2};
  p.reincarnation_delay = 330;
  p.control_panel_side_index = 40;
  p.ticks_at_last_successful_save = 123456;
  // A negative number and the largest int32 go into the last two stored words, so all four bytes
  // of both matter.
  p.netgame_parameters[0] = -2;
  p.netgame_parameters[1] = 0x7FFFFFFF;
  return p;
}

// Offsets are literal numbers on purpose: the expected bytes then do not depend on
// player_data_layout or on the packing code they are compared with. Bytes from 418 on are not
// written and keep the zero the vector starts with.
bytes sample_bytes(const player_data& p)
{
  bytes b(SIZEOF_player_data, 0);
  byte_writer w{b};
  w.i16(0, p.identifier);
  w.i16(2, p.flags);
  w.i16(4, p.color);
  w.i16(6, p.team);
  // The name takes 34 raw bytes, 8 to 41, with no byte swapping and no length in front.
  std::memcpy(&b[8], p.name, 34);
  w.i16(42, p.location.x);
  w.i16(44, p.location.y);
  w.i16(46, p.location.z);
  w.i16(48, p.camera_location.x);
  w.i16(50, p.camera_location.y);
  w.i16(52, p.camera_location.z);
  w.i16(54, p.camera_polygon_index);
  w.i16(56, p.facing);
  w.i16(58, p.elevation);
  w.i16(60, p.supporting_polygon_index);
  w.i16(62, p.last_supporting_polygon_index);
  w.i16(64, p.suit_energy);
  w.i16(66, p.suit_oxygen);
  w.i16(68, p.monster_index);
  w.i16(70, p.object_index);
  w.i16(72, p.weapon_intensity_decay);
  w.i32(74, p.weapon_intensity);
  w.i16(78, p.invisibility_duration);
  w.i16(80, p.invincibility_duration);
  w.i16(82, p.infravision_duration);
  w.i16(84, p.extravision_duration);
  w.i16(86, p.delay_before_teleport);
  w.i16(88, p.teleporting_phase);
  w.i16(90, p.teleporting_destination);
  w.i16(92, p.interlevel_teleport_phase);
  // The items fill the space from 94 up to interface_flags at 222: 128 bytes, or 64 items of two
  // bytes. A different number of items would move every later offset.
  for (int i = 0; i < NUMBER_OF_ITEMS; ++i)
    w.i16(94 + 2 * size_t(i), p.items[i]);
  w.i16(222, p.interface_flags);
  w.i16(224, p.interface_decay);
  const physics_variables& v = p.variables;
  const _fixed words[] = {v.head_direction, v.last_direction, v.direction, v.elevation, v.angular_velocity,
                          v.vertical_angular_velocity, v.velocity, v.perpendicular_velocity, v.last_position.x,
                          v.last_position.y, v.last_position.z, v.position.x, v.position.y, v.position.z,
                          v.actor_height, v.spare_0, v.spare_1, v.external_velocity.x, v.external_velocity.y,
                          v.external_velocity.z, v.external_angular_velocity, v.step_phase, v.step_amplitude,
                          v.floor_height, v.ceiling_height, v.spare_2};
  // The last word, i = 25, starts at 226 + 100 = 326 and ends just before the action at 330.
  for (size_t i = 0; i < 26; ++i)
    w.i32(226 + 4 * i, words[i]);
  w.i16(330, v.action);
  w.i16(332, v.old_flags);
  w.i16(334, v.flags);
  w.i32(336, p.total_damage_given.damage);
  w.i16(340, p.total_damage_given.kills);
  // A damage record is stored in six bytes, four of damage and two of kills, without padding.
  // Entry 7 has its damage at 342 + 42 = 384 and its kills at 388, and ends where
  // monster_damage_taken begins at 390.
  for (size_t i = 0; i < MAXIMUM_NUMBER_OF_PLAYERS; ++i) {
    w.i32(342 + 6 * i, p.damage_taken[i].damage);
    w.i16(346 + 6 * i, p.damage_taken[i].kills);
  }
  w.i32(390, p.monster_damage_taken.damage);
  w.i16(394, p.monster_damage_taken.kills);
  w.i32(396, p.monster_damage_given.damage);
  w.i16(400, p.monster_damage_given.kills);
  w.i16(402, p.reincarnation_delay);
  w.i16(404, p.control_panel_side_index);
  w.i32(406, p.ticks_at_last_successful_save);
  w.i32(410, p.netgame_parameters[0]);
  w.i32(414, p.netgame_parameters[1]);
  return b;
}

TEST(PlayerStoredForm, OneRecordIsTheBytesOfItsFieldTable)
{
  EXPECT_EQ("", storedfx::deep_layout_fault(player_data_layout));
  const player_data p = sample_record();
  const bytes expected = sample_bytes(p);
  // The buffer is filled with 0xEE so that a byte the packer leaves alone, also among the unused
  // ones, differs from the expected zeros. The packer returns the position just after the last
  // record it wrote.
  bytes packed(SIZEOF_player_data, 0xEE);
  EXPECT_EQ(packed.data() + SIZEOF_player_data, pack_player_data(packed.data(), &p, 1));
  EXPECT_EQ(expected, packed);

  // Back again: the stored bytes give the record, with what is not stored
  // cleared, and 512 unused bytes skipped.
  bytes stored = expected;
  // The unused part gets a pattern that is not zero. If unpacking kept it anywhere that packing
  // reads, the second packing below would no longer end in zeros.
  std::fill(stored.begin() + 418, stored.end(), 0xAB);
  player_data q;
  // A field that unpacking does not set would keep 0x5A bytes. That exposes stored fields left out
  // as well as the three unstored ones, which have to come back as zero.
  std::memset(static_cast<void*>(&q), 0x5A, sizeof(q));
  EXPECT_EQ(stored.data() + SIZEOF_player_data, unpack_player_data(stored.data(), &q, 1));
  EXPECT_EQ(0, q.spare_location);
  EXPECT_EQ(0, q.spare_camera_location);
  EXPECT_EQ(0, q.netdead);
  bytes again(SIZEOF_player_data, 0xEE);
  // Packing the restored record again compares all stored fields at once. The packer was checked
  // against the handwritten bytes above, so a difference here points to unpacking.
  pack_player_data(again.data(), &q, 1);
  EXPECT_EQ(expected, again) << "the first 418 bytes as read, then 512 zeros";
  EXPECT_EQ(p.variables.spare_2, q.variables.spare_2);
  EXPECT_EQ(p.damage_taken[7].damage, q.damage_taken[7].damage);
  EXPECT_EQ(std::string("Marrow"), q.name);
}

TEST(PlayerStoredForm, RecordsFollowEachOther)
{
  player_data two[2] = {sample_record(), sample_record()};
  // Only the team differs between the two records, so the two bytes at offset 6 tell which record
  // was written where. The second record starts at 930.
  two[1].team = 6;
  bytes packed(2 * SIZEOF_player_data);
  pack_player_data(packed.data(), two, 2);
  EXPECT_EQ(bytes({0, 5}), bytes(packed.begin() + 6, packed.begin() + 8));
  EXPECT_EQ(bytes({0, 6}), bytes(packed.begin() + 930 + 6, packed.begin() + 930 + 8));
  // With a count of zero the returned position is the start of the buffer.
  EXPECT_EQ(packed.data(), pack_player_data(packed.data(), two, 0));
}

TEST(PlayerStoredForm, AStoredNameKeepsAtMost32CharactersAndItsEnd)
{
  bytes stored = sample_bytes(sample_record());
  // The letters fill the field from 8 to 41 completely, so unpacking finds no terminator to copy.
  // It has to cut the name after 32 letters and put zeros in the last two places itself.
  std::fill(stored.begin() + 8, stored.begin() + 42, 'Z'); // 34 letters, no end
  player_data q;
  unpack_player_data(stored.data(), &q, 1);
  EXPECT_EQ(std::string(32, 'Z'), q.name);
  EXPECT_EQ('\0', q.name[32]);
  EXPECT_EQ('\0', q.name[33]);
}

// ---- The check of restored records ----

class RestoredPlayers : public testing::Test {
public:
  // Builds a set of records that passes the check, so that a test can spoil one thing and know the
  // cause of a refusal. It assigns all the records afresh and may be called again in the middle of
  // a test.
  void SetUp() override
  {
    // Two bodies: objects 0 and 3 with their torsos 1 and 4, of the players'
    // monsters 1 and 2; object 2 is free and monster 0 a fighter.
    stored_objects.assign(5, object_data());
    for (int16 body : {0, 3}) {
      stored_objects[size_t(body)].flags = SLOT_IS_USED_BIT | _object_is_monster;
      stored_objects[size_t(body)].parasitic_object = int16(body + 1);
      stored_objects[size_t(body + 1)].flags = SLOT_IS_USED_BIT;
      stored_objects[size_t(body + 1)].parasitic_object = NONE;
    }
    stored_monsters.assign(MONSTERS, monster_data());
    // Monsters 1 and 2 keep the type of a fresh monster_data, and only monster 0 is given another
    // one.
    for (monster_data& m : stored_monsters)
      m.flags = SLOT_IS_USED_BIT;
    stored_monsters[0].type = 8;
    stored_monsters[1].object_index = 0;
    stored_monsters[2].object_index = 3;
    // The first player stands in record 0 and keeps its body, monster 1 and object 0, throughout.
    // It leaves monster 2 and object 3 for the player under test.
    first = player_data();
    first.monster_index = 1;
    first.object_index = 0;
    first.teleporting_destination = NO_TELEPORTATION_DESTINATION;
    good = player_data();
    // The player under test sits on the limits where it can: team and colour 7, camera polygon 3
    // of 4, physics action 4. The next higher value of these is refused in the cases below. The
    // supporting polygon and the panel side show that NONE is accepted there.
    good.team = 7;
    good.color = 7;
    good.monster_index = 2;
    good.object_index = 3;
    good.camera_polygon_index = 3;
    good.supporting_polygon_index = NONE;
    good.last_supporting_polygon_index = 3;
    good.control_panel_side_index = NONE;
    good.teleporting_destination = NO_TELEPORTATION_DESTINATION;
    good.variables.action = 4;
  }

  // Puts p in record 1 behind the valid first player and returns the reason for a refusal, or
  // nullptr if both pass. A fault in p must therefore be reported with index 1.
  const char* fault(const player_data& p, size_t* bad = nullptr)
  {
    player_data records[2] = {first, p};
    return restored_players_fault(records, 2, POLYGONS, SIDES, stored_monsters.data(), stored_monsters.size(),
                                  stored_objects.data(), stored_objects.size(), bad);
  }

  // Valid indexes run from 0 to 3 for polygons, 0 to 9 for sides and 0 to 2 for monsters.
  static const size_t POLYGONS = 4, SIDES = 10, MONSTERS = 3;
  std::vector<object_data> stored_objects;
  std::vector<monster_data> stored_monsters;
  player_data first, good;
};

TEST_F(RestoredPlayers, EveryIndexAPlayerKeepsMustBeInTheGame)
{
  // 99 is no record's index, so finding it again shows that a successful check leaves bad alone.
  size_t bad = 99;
  EXPECT_EQ(nullptr, fault(good, &bad));
  EXPECT_EQ(99u, bad);

  // Most cases lie one step outside the valid range, such as object 5 of five. Objects 2 and 4 are
  // within range but still refused: 2 is a free slot, and 4 is a torso whose own parasitic_object
  // is NONE.
  const struct {
    const char* name;
    std::function<void(player_data&)> damage;
  } cases[] = {
      {"team 8", [](player_data& p) { p.team = 8; }},
      {"team -1", [](player_data& p) { p.team = -1; }},
      {"colour 8", [](player_data& p) { p.color = 8; }},
      {"colour -32768", [](player_data& p) { p.color = INT16_MIN; }},
      {"physics action 5", [](player_data& p) { p.variables.action = 5; }},
      {"physics action -1", [](player_data& p) { p.variables.action = -1; }},
      {"monster beyond the records", [](player_data& p) { p.monster_index = 3; }},
      {"no monster", [](player_data& p) { p.monster_index = NONE; }},
      {"object beyond the records", [](player_data& p) { p.object_index = 5; }},
      {"a free object", [](player_data& p) { p.object_index = 2; }},
      {"a body without its torso", [](player_data& p) { p.object_index = 4; }},
      {"camera polygon beyond the level", [](player_data& p) { p.camera_polygon_index = 4; }},
      {"supporting polygon below NONE", [](player_data& p) { p.supporting_polygon_index = -2; }},
      {"last supporting polygon beyond", [](player_data& p) { p.last_supporting_polygon_index = 400; }},
      {"panel side beyond the sides", [](player_data& p) { p.control_panel_side_index = 10; }},
      {"teleport to a polygon beyond", [](player_data& p) { p.teleporting_destination = 4; }},
      {"teleporting phase 31", [](player_data& p) { p.teleporting_phase = 31; }},
      {"interlevel phase -1", [](player_data& p) { p.interlevel_teleport_phase = -1; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starting from a fresh copy keeps the damage of one case out of the next.
    player_data p = good;
    c.damage(p);
    bad = 99;
    EXPECT_NE(nullptr, fault(p, &bad));
    EXPECT_EQ(1u, bad);
  }

  // What may stand there.
  player_data p = good;
  // A destination of 0 or more is a polygon and must be below 4, but a negative one like this
  // names no polygon here and passes. The values that follow are the highest valid ones: side 9,
  // polygon 3 and phase 30.
  p.teleporting_destination = -300; // another level
  p.control_panel_side_index = 9;
  p.supporting_polygon_index = 3;
  p.teleporting_phase = 30;
  EXPECT_EQ(nullptr, fault(p));
  // Only the records in play are checked.
  stored_monsters[2].flags = 0;
  // Monster 2 was freed first because the call below passes one record only. A player's body left
  // in use without a player would be refused for that reason, whatever the second record holds.
  player_data records[2] = {first, p};
  records[1].team = 99;
  EXPECT_EQ(nullptr, restored_players_fault(records, 1, POLYGONS, SIDES, stored_monsters.data(), MONSTERS,
                                            stored_objects.data(), stored_objects.size()));
}

// The cases change the monsters and objects as well as the player, so they are handed the fixture
// itself. Its members are public because a lambda in a test could not reach protected ones through
// a RestoredPlayers reference.
TEST_F(RestoredPlayers, EachPlayerHasABodyOfItsOwnThatIsAPlainObjectOnceItHasDied)
{
  const struct {
    const char* name;
    std::function<void(RestoredPlayers&, player_data&)> change;
    const char* reason;
  } cases[] = {
      {"a free monster", [](RestoredPlayers& t, player_data&) { t.stored_monsters[2].flags = 0; },
       "a body (monster, object or torso) that is not in the game"},
      {"a monster that is no player's body", [](RestoredPlayers& t, player_data& p) {
         // Monster 0 is made to point at object 3, the object this player keeps. The link between
         // monster and object then agrees, and what remains wrong is the type of the monster.
         p.monster_index = 0;
         t.stored_monsters[0].object_index = 3;
       },
       "a body that is not the player's monster and object"},
      {"the object of another monster", [](RestoredPlayers&, player_data& p) { p.object_index = 0; },
       "a body that is not the player's monster and object"},
      {"a living player in a plain object",
       [](RestoredPlayers& t, player_data&) { t.stored_objects[3].flags = SLOT_IS_USED_BIT | _object_is_normal; },
       "a body that is not the player's monster and object"},
      {"a dead player still in its monster's object", [](RestoredPlayers&, player_data& p) { p.flags = _player_is_dead; },
       "a body that is not the player's monster and object"},
      {"a dead player in a plain object", [](RestoredPlayers& t, player_data& p) {
         // A totally dead player carries both flags, and its object is no longer owned by a
         // monster. This is the one case here that must pass, which its null reason marks.
         p.flags = _player_is_dead | _player_is_totally_dead;
         t.stored_objects[3].flags = SLOT_IS_USED_BIT | _object_is_normal;
       },
       nullptr},
      {"the first player's body", [](RestoredPlayers&, player_data& p) {
         // Monster 1 and object 0 fit together and would pass alone. They are refused because
         // record 0 already has them, and the later record is the one reported.
         p.monster_index = 1;
         p.object_index = 0;
       },
       "a body that is another player's"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases alter the shared monsters and objects, so these are rebuilt each time. This must
    // come before good is copied and before the change is applied.
    SetUp();
    player_data p = good;
    c.change(*this, p);
    size_t bad = 99;
    const char* reason = fault(p, &bad);
    if (c.reason) {
      EXPECT_STREQ(c.reason, reason);
      EXPECT_EQ(1u, bad);
    } else {
      EXPECT_EQ(nullptr, reason);
    }
  }

  // A player's body that no player owns: the second player is left out.
  size_t bad = 99;
  // This relies on the last case above having changed only its copy of the player, so the monsters
  // and objects are still as SetUp made them. Monster 2 is then a body in use without an owner.
  // The index reported is 1, the number of records passed, as no record is at fault.
  EXPECT_STREQ("a player's body that belongs to no player",
               restored_players_fault(&first, 1, POLYGONS, SIDES, stored_monsters.data(), MONSTERS,
                                      stored_objects.data(), stored_objects.size(), &bad));
  EXPECT_EQ(1u, bad);
}

// ---- Through a saved game ----

class SavedPlayers : public PlayerWorld {
protected:
  void SetUp() override
  {
    PlayerWorld::SetUp();
    reset_level_loader_state();
    // The level has to be in place before players are added to it. A failed assertion here ends
    // SetUp, and the test body is then not run.
    ASSERT_TRUE(load(three_room_level(), false));
    add_player(0, 2);
    add_player(0, 4);
    std::strcpy(player(1)->name, "Second");
    // The same 30 points and one kill are entered on both sides: taken by player 1 from player 0,
    // and given by player 0. The team totals expected after a restore come from these numbers.
    player(1)->damage_taken[0] = {30, 1};
    player(0)->total_damage_given = {30, 1};
    player(1)->suit_energy = 99;
    recalculate_map_counts();
  }

  // The result is kept in a variable so that the wad is released whether or not the level was
  // accepted.
  static bool load(const level_records& level, bool restoring)
  {
    loaded_wad* wad = level_wad(level);
    const bool loaded = unpack_level_wad(wad, restoring, SOLENARI_PERENNIS_DATA_VERSION);
    release_wad(wad);
    return loaded;
  }

  // The running world as a saved game holds it, players as given.
  static level_records saved_world(const bytes& player_bytes)
  {
    level_records saved = preprocessed_from_world(three_room_level());
    // The lights of the level description are replaced by the running ones in saved form, so the
    // lights are not described twice.
    saved.lights.clear();
    saved.saved_lights.assign(lights.begin(), lights.end());
    saved.medias.assign(medias.begin(), medias.end());
    bytes world(SIZEOF_dynamic_data);
    pack_dynamic_data(world.data(), dynamic_world, 1);
    saved.raw_tags[DYNAMIC_STRUCTURE_TAG] = world;
    // Blocks are sized by the counts in dynamic_world, which is stored in the same saved game.
    // Counts and blocks must come from the same moment, or the stored counts would not fit the
    // data.
    const size_t object_count = size_t(dynamic_world->object_count);
    bytes object_bytes(object_count * SIZEOF_object_data);
    pack_object_data(object_bytes.data(), objects.data(), object_count);
    saved.raw_tags[OBJECT_STRUCTURE_TAG] = object_bytes;
    // The player bytes are passed in rather than packed here, which lets a test damage them while
    // the rest of the saved game stays consistent.
    saved.raw_tags[PLAYER_STRUCTURE_TAG] = player_bytes;
    const size_t monster_count = size_t(dynamic_world->monster_count);
    bytes monster_bytes(monster_count * SIZEOF_monster_data);
    pack_monster_data(monster_bytes.data(), monsters.data(), monster_count);
    saved.raw_tags[MONSTERS_STRUCTURE_TAG] = monster_bytes;
    saved.raw_tags[TERMINAL_STATE_TAG] = bytes(size_t(dynamic_world->player_count) * SIZEOF_player_terminal_data, 0);
    saved.raw_tags[AUTOMAP_LINES] = bytes(automap_lines.begin(), automap_lines.end());
    saved.raw_tags[AUTOMAP_POLYGONS] = bytes(automap_polygons.begin(), automap_polygons.end());
    return saved;
  }

  static bytes packed_players()
  {
    bytes b(size_t(dynamic_world->player_count) * SIZEOF_player_data);
    pack_player_data(b.data(), players, size_t(dynamic_world->player_count));
    return b;
  }

  // Picks out the players' part, so a comparison is not disturbed by differences elsewhere in the
  // world.
  static uint64 players_hash()
  {
    for (const world_hash_part& part : world_state_hash_parts())
      if (part.name == "players")
        return part.hash;
    return 0;
  }
};

TEST_F(SavedPlayers, ASavedGamesPlayersComeBackWithTheirTeamStatistics)
{
  // The team totals are part of the players' hash and loading rebuilds them. They must be up to
  // date before the hash is taken, or the two hashes would differ although the players are the
  // same.
  recompute_team_statistics();
  const level_records saved = saved_world(packed_players());
  const uint64 before = players_hash();
  // Another level and a reset of the players come in between, so that what is checked afterwards
  // has to come from the saved game and not from the world that was saved.
  ASSERT_TRUE(load(single_room_level(), false));
  initialize_players();
  ASSERT_TRUE(load(saved, true));
  EXPECT_EQ(2, dynamic_world->player_count);
  EXPECT_EQ(std::string("Second"), player(1)->name);
  EXPECT_EQ(99, player(1)->suit_energy);
  EXPECT_EQ(30, team_damage_taken[0].damage) << "rebuilt over the saved game's two players";
  EXPECT_EQ(30, team_friendly_fire[0].damage);
  EXPECT_EQ(before, players_hash());
}

TEST_F(SavedPlayers, ABadPlayerRefusesTheWholeSavedGame)
{
  // The offsets are those within one record, as in sample_bytes: colour 4, team 6, object index
  // 70, physics action 330.
  const struct {
    const char* name;
    size_t offset;
    int16 value;
  } cases[] = {
      {"team 8", 6, 8},
      {"colour -1", 4, -1},
      {"a body out of the game", 70, 500},
      {"a physics action of 9", 330, 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bytes damaged = packed_players();
    // The second player's record is damaged while the first stays valid. For the body the position
    // is 930 + 70 = 1000, where 500 is written as 01 F4.
    byte_writer{damaged}.i16(SIZEOF_player_data + c.offset, c.value);
    const level_records saved = saved_world(damaged);
    // The hash of the whole world is taken, not just the players' part, because a refused game
    // must leave everything as it was. The next case also packs its players from this same world.
    const uint64 before = world_state_hash();
    // Clearing the error first makes sure that the one read below was set by this load.
    game_error_clear();
    EXPECT_FALSE(load(saved, true));
    EXPECT_EQ(errUnknownWadVersion, game_error_get());
    EXPECT_EQ(before, world_state_hash()) << "the world as it was";
  }
  game_error_clear();
}

TEST_F(PlayerWorld, ThePlayersPartOfTheWorldHashCoversEveryPlayerState)
{
  add_player();
  add_player();
  auto players_part = [] {
    for (const world_hash_part& part : world_state_hash_parts())
      if (part.name == "players")
        return part.hash;
    return uint64(0);
  };
  const uint64 base = players_part();
  // The changes reach beyond the stored record: netdead is cleared by unpacking but still counts
  // in the hash. So do the spare word, a byte near the end of the name, single entries of the team
  // tables and the number of players.
  const std::vector<std::function<void()>> changes = {
      [] { player(1)->variables.spare_2 += 1; },
      [] { player(1)->netdead = 1; },
      [] { player(0)->damage_taken[7].kills += 1; },
      [] { player(1)->name[31] = 'x'; },
      [] { player(0)->netgame_parameters[1] += 1; },
      [] { team_friendly_fire[7].damage += 1; },
      [] { team_monster_damage_given[0].kills += 1; },
      [] { dynamic_world->player_count = 1; },
  };
  for (size_t i = 0; i < changes.size(); ++i) {
    SCOPED_TRACE(i);
    const player_data kept[2] = {*player(0), *player(1)};
    // Only the two team entries that the changes touch are kept. A new change to another entry, or
    // to state outside the two players, needs its own copy here and its own restoring below.
    const damage_record friendly = team_friendly_fire[7], given = team_monster_damage_given[0];
    changes[i]();
    EXPECT_NE(base, players_part());
    dynamic_world->player_count = 2;
    *player(0) = kept[0];
    *player(1) = kept[1];
    team_friendly_fire[7] = friendly;
    team_monster_damage_given[0] = given;
    // Getting the base hash back proves that everything was restored, so the next change is again
    // the only difference.
    EXPECT_EQ(base, players_part());
  }
}

} // namespace
