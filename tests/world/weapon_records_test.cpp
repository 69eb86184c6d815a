// Weapon definitions and the players' weapon records: the built-in rows,
// the stored forms against bytes written from their field tables, the
// checks of physics and saved games, resets, the level-entry timings and
// the "weapons" element.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "definition_checks.h"
#include "XML_ElementParser.h"
#include "items.h"
#include "player_fixture.h"
#include "projectiles.h"
#include "standin_records.h"
#include "wad_fixtures.h"
#include "weapons.h"
#include "world_hash.h"
#include "zml_fixtures.h"

namespace {

using wadfx::byte_vector;
using wadfx::set_be16;
using wadfx::set_be32;

// The definition table, casings and order put back after each test.
class WeaponTables : public PlayerWorld {
protected:
  // Tests write straight into the global tables, so all three are copied before the test body
  // runs.
  void SetUp() override
  {
    PlayerWorld::SetUp();
    std::copy(std::begin(weapon_definition_table), std::end(weapon_definition_table), saved_definitions);
    std::copy(std::begin(shell_casing_definitions), std::end(shell_casing_definitions), saved_casings);
    std::copy(std::begin(weapon_ordering_array), std::end(weapon_ordering_array), saved_order);
  }
  void TearDown() override
  {
    // The reset writes to the same tables, so it comes before the copies; in the other order it
    // could undo what they put back.
    root.reset_descendant_values();
    std::copy(std::begin(saved_definitions), std::end(saved_definitions), weapon_definition_table);
    std::copy(std::begin(saved_casings), std::end(saved_casings), shell_casing_definitions);
    std::copy(std::begin(saved_order), std::end(saved_order), weapon_ordering_array);
    PlayerWorld::TearDown();
  }

  // Errors are replaced at each call, so they describe the last text parsed and nothing earlier.
  bool parse(const std::string& text)
  {
    root.attach_child(weapons_parser_tree());
    RecordingDataBlock block;
    const bool ok = parse_block(block, &root, text);
    errors = block.interpret_errors;
    return ok;
  }

  // Packing reads the global definition table, so the rows are lent to it, packed, and the former
  // table put back before returning. The count must not exceed NUMBER_OF_WEAPONS, the size of that
  // table.
  static byte_vector stored_definitions(const weapon_definition* rows, size_t count)
  {
    std::vector<weapon_definition> saved(weapon_definition_table, weapon_definition_table + NUMBER_OF_WEAPONS);
    std::copy(rows, rows + count, weapon_definition_table);
    byte_vector bytes(count * SIZEOF_weapon_definition);
    pack_weapon_definition(bytes.data(), count);
    std::copy(saved.begin(), saved.end(), weapon_definition_table);
    return bytes;
  }

  XML_ElementParser root{""};
  std::vector<std::string> errors;

private:
  // Plain copies of the three tables as SetUp found them; TearDown writes them back whole.
  weapon_definition saved_definitions[NUMBER_OF_WEAPONS];
  shell_casing_definition saved_casings[NUMBER_OF_SHELL_CASING_TYPES];
  int16 saved_order[NUMBER_OF_WEAPONS];
};

// The 18 fields of a trigger definition and the seven signed ones of a
// trigger's state, in stored order.
int16 trigger_definition::*const trigger_definition_fields[] = {
    &trigger_definition::rounds_per_magazine, &trigger_definition::ammunition_type,
    &trigger_definition::ticks_per_round,     &trigger_definition::recovery_ticks,
    &trigger_definition::charging_ticks,      &trigger_definition::recoil_magnitude,
    &trigger_definition::firing_sound,        &trigger_definition::click_sound,
    &trigger_definition::charging_sound,      &trigger_definition::release_sound,
    &trigger_definition::reloading_sound,     &trigger_definition::charged_sound,
    &trigger_definition::projectile_type,     &trigger_definition::theta_error,
    &trigger_definition::dx,                  &trigger_definition::dz,
    &trigger_definition::shell_casing_type,   &trigger_definition::burst_count,
};
// A trigger's sequence is unsigned and cannot be named by these member pointers, so the test that
// walks this list writes it separately, after the seven.
int16 trigger_data::*const trigger_data_fields[] = {
    &trigger_data::state,     &trigger_data::phase,      &trigger_data::rounds_loaded,
    &trigger_data::shots_fired, &trigger_data::shots_hit, &trigger_data::ticks_since_last_shot,
    &trigger_data::ticks_firing,
};

// ---- The built-in rows ----

TEST(WeaponDefinitions, EveryBuiltInTriggerNamesItsProjectileAndAmmunition)
{
  // Both triggers are listed even where the class uses one. The missile launcher's second trigger,
  // for instance, still names a projectile but no ammunition.
  const struct {
    int16 weapon, item, weapon_class;
    int16 projectiles[2], ammunition[2];
  } rows[] = {
      {_weapon_fist, _item_knife, _class_melee, {_projectile_fist, _projectile_fist}, {NONE, NONE}},
      {_weapon_magnum,
       _item_magnum,
       _class_two_fisted,
       {_projectile_pistol_bullet, _projectile_pistol_bullet},
       {_item_magnum_magazine, _item_magnum_magazine}},
      {_weapon_plasma_pistol,
       _item_plasma_pistol,
       _class_alternate_fire,
       {_projectile_fusion_bolt_minor, _projectile_fusion_bolt_major},
       {_item_plasma_magazine, _item_plasma_magazine}},
      {_weapon_assault_rifle,
       _item_assault_rifle,
       _class_two_triggers,
       {_projectile_rifle_bullet, _projectile_grenade},
       {_item_assault_rifle_magazine, _item_assault_grenade_magazine}},
      {_weapon_missile_launcher,
       _item_missile_launcher,
       _class_single_trigger,
       {_projectile_rocket, _projectile_fist},
       {_item_missile_launcher_magazine, NONE}},
      {_weapon_flamethrower,
       _item_flamethrower,
       _class_single_trigger,
       {_projectile_flamethrower_burst, _projectile_fist},
       {_item_flamethrower_canister, NONE}},
      {_weapon_alien_weapon,
       _item_alien_weapon,
       _class_two_triggers,
       {_projectile_alien_weapon, _projectile_alien_weapon},
       {_item_alien_weapon_magazine, _item_alien_weapon_magazine}},
      {_weapon_shotgun,
       _item_shotgun,
       _class_two_fisted,
       {_projectile_shotgun_bullet, _projectile_shotgun_bullet},
       {_item_shotgun_magazine, _item_shotgun_magazine}},
      {_weapon_ball, _item_red_ball, _class_single_trigger, {NO_PROJECTILE_FIRED, NO_PROJECTILE_FIRED}, {NONE, NONE}},
      {_weapon_smg,
       _item_smg,
       _class_single_trigger,
       {_projectile_smg_bullet, _projectile_smg_bullet},
       {_item_smg_ammo, _item_smg_ammo}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.weapon);
    // Rows are found by weapon number, so a built-in row out of its place fails here by its item
    // and class.
    const weapon_definition& d = builtin_weapon_definitions[r.weapon];
    EXPECT_EQ(r.item, d.item_type);
    EXPECT_EQ(r.weapon_class, d.weapon_class);
    EXPECT_EQ(NONE, d.powerup_type);
    EXPECT_EQ(NONE, d.spare_shape);
    EXPECT_EQ(0, d.powerup_ticks);
    for (int t = 0; t < NUMBER_OF_TRIGGERS; ++t) {
      EXPECT_EQ(r.projectiles[t], d.weapons_by_trigger[t].projectile_type) << t;
      EXPECT_EQ(r.ammunition[t], d.weapons_by_trigger[t].ammunition_type) << t;
    }
    // A null fault means the definition is accepted, so the built-in rows must pass the same check
    // as loaded ones.
    EXPECT_EQ(nullptr, weapon_definition_fault(d));
  }
  EXPECT_EQ(BALL_WEAPON_ITEM_TYPE, _item_red_ball);
  // Positions hold weapon numbers: the shotgun, weapon 7, stands at position 3. The tests of the
  // order element below start from this list.
  const int16 order[] = {0, 1, 2, 7, 3, 9, 5, 4, 6, 8};
  EXPECT_TRUE(std::equal(std::begin(order), std::end(order), std::begin(builtin_weapon_ordering)));
  EXPECT_EQ(10, get_number_of_weapon_types());
}

// ---- Stored forms ----

TEST(WeaponStoredForms, ADefinitionPacksToItsFieldTable)
{
  // Value initialisation zeroes the record, so a field that is not set below would pack as 0.
  weapon_definition d = weapon_definition();
  const int16 shorts_before[] = {3, -1, 2, 0x308};
  d.item_type = 3;
  d.powerup_type = -1;
  d.weapon_class = 2;
  d.flags = 0x308;
  d.firing_light_intensity = 0x00012345;
  d.firing_intensity_decay_ticks = 10;
  d.idle_height = 0x00010001;
  d.vertical_amplitude = 2621;
  d.kick_height = -8192;
  d.reload_height = 65536;
  d.idle_width = 32768;
  d.horizontal_amplitude = 7;
  d.collection = 1;
  d.idle_shape = 11;
  d.firing_shape = 12;
  d.reloading_shape = -1;
  d.spare_shape = -1;
  d.charging_shape = 19;
  d.charged_shape = 20;
  d.ready_ticks = 10;
  d.await_reload_ticks = 15;
  d.loading_ticks = 16;
  d.finish_loading_ticks = 17;
  d.powerup_ticks = 0;
  // The 36 trigger values all differ, 100 to 117 and -200 to -217, so two fields exchanged in the
  // packing, or two triggers, cannot go unnoticed.
  for (int i = 0; i < 18; ++i) {
    d.weapons_by_trigger[0].*trigger_definition_fields[i] = int16(100 + i);
    d.weapons_by_trigger[1].*trigger_definition_fields[i] = int16(-200 - i);
  }

  // Filled with 0xEE rather than zero, so a byte that no field below covers shows up as a
  // difference from the packed record.
  byte_vector expected(SIZEOF_weapon_definition, 0xEE);
  for (int i = 0; i < 4; ++i)
    set_be16(expected, size_t(2 * i), shorts_before[i]);
  set_be32(expected, 8, 0x00012345);
  set_be16(expected, 12, 10);
  // Six 32-bit values from byte 14, four bytes apart, ending at 38 where the next run of shorts
  // begins. Negative ones are stored as two's complement: -8192 becomes 0xFFFFE000.
  const int32 fixeds[] = {0x00010001, 2621, -8192, 65536, 32768, 7};
  for (int i = 0; i < 6; ++i)
    set_be32(expected, size_t(14 + 4 * i), uint32(fixeds[i]));
  const int16 shorts_after[] = {1, 11, 12, -1, -1, 19, 20, 10, 15, 16, 17, 0};
  for (int i = 0; i < 12; ++i)
    set_be16(expected, size_t(38 + 2 * i), shorts_after[i]);
  // A trigger takes 18 shorts, 36 bytes, so the first runs from 62 to 98 and the second from 98 to
  // 134, the end of the record.
  for (int i = 0; i < 18; ++i) {
    set_be16(expected, size_t(62 + 2 * i), 100 + i);
    set_be16(expected, size_t(98 + 2 * i), -200 - i);
  }

  // This test has no fixture to put the table back, so it saves row 0 itself and restores it at
  // the end.
  const weapon_definition saved = weapon_definition_table[0];
  weapon_definition_table[0] = d;
  byte_vector packed(SIZEOF_weapon_definition);
  // Packing returns the address just past the last byte written, which checks the length as well
  // as the content.
  EXPECT_EQ(packed.data() + SIZEOF_weapon_definition, pack_weapon_definition(packed.data(), 1));
  EXPECT_EQ(expected, packed);
  // The row is emptied first, so the bytes packed afterwards can come from nowhere but the
  // unpacking.
  weapon_definition_table[0] = weapon_definition();
  unpack_weapon_definition(expected.data(), 1);
  byte_vector again(SIZEOF_weapon_definition);
  pack_weapon_definition(again.data(), 1);
  EXPECT_EQ(expected, again);
  weapon_definition_table[0] = saved;
}

TEST_F(WeaponTables, APlayersWeaponStatePacksToItsFieldTableAndComesBackWhole)
{
  allocate_player_weapons();
  // The second player's record is used, so the distance from one record to the next is tested
  // along with the fields.
  player_weapon_data* p = get_player_weapon_data(1);
  p->current_weapon = 7;
  p->desired_weapon = -1;
  byte_vector expected(SIZEOF_player_weapon_data, 0xEE);
  set_be16(expected, 0, 7);
  set_be16(expected, 2, -1);
  for (int w = 0; w < NUMBER_OF_WEAPONS; ++w) {
    weapon_data& weapon = p->weapons[w];
    weapon.weapon_type = int16(w);
    // The top bit is set in the unsigned fields to show that they come back without a change of
    // sign or loss of width.
    weapon.flags = uint16(0x8000 | w);
    weapon.unused = uint16(0xF000 + w); // kept though nothing reads it
    // After the two leading shorts come the weapons at 38 bytes each: three shorts, then two
    // triggers of 16. Weapon 3 therefore starts at 4 + 114 = 118.
    const size_t at = size_t(4 + 38 * w);
    set_be16(expected, at, w);
    set_be16(expected, at + 2, 0x8000 | w);
    set_be16(expected, at + 4, 0xF000 + w);
    for (int t = 0; t < NUMBER_OF_TRIGGERS; ++t) {
      const size_t trigger_at = at + 6 + size_t(16 * t);
      for (int f = 0; f < 7; ++f) {
        // Weapon, trigger and field all enter the value, so a misplaced short names its origin:
        // weapon 3, trigger 1, field 2 gives -312.
        weapon.triggers[t].*trigger_data_fields[f] = int16(-(w * 100 + t * 10 + f));
        set_be16(expected, trigger_at + size_t(2 * f), -(w * 100 + t * 10 + f));
      }
      // The eighth short of a trigger, at byte 14, completes its 16 bytes.
      weapon.triggers[t].sequence = uint16(0xA000 + w);
      set_be16(expected, trigger_at + 14, 0xA000 + w);
    }
  }
  for (int k = 0; k < MAXIMUM_SHELL_CASINGS; ++k) {
    shell_casing_data& c = p->shell_casings[k];
    // The type comes first, the flags third, x fourth and vy last. Values such as 70000 and -65537
    // do not fit 16 bits, so a field stored too narrowly would be caught.
    c = {int16(k), int16(k + 1), uint16(0x8001), -65536 * k - 1, 40000 + k, -3 - k, 70000 * k};
    // Ten weapons of 38 bytes after the first 4 end at 384. A casing is three shorts and four
    // 32-bit values, 22 bytes.
    const size_t at = size_t(384 + 22 * k);
    set_be16(expected, at, k);
    set_be16(expected, at + 2, k + 1);
    set_be16(expected, at + 4, 0x8001);
    set_be32(expected, at + 6, uint32(-65536 * k - 1));
    set_be32(expected, at + 10, uint32(40000 + k));
    set_be32(expected, at + 14, uint32(-3 - k));
    set_be32(expected, at + 18, uint32(70000 * k));
  }

  byte_vector packed(2 * SIZEOF_player_weapon_data);
  EXPECT_EQ(packed.data() + packed.size(), pack_player_weapon_data(packed.data(), 2));
  EXPECT_EQ(expected, byte_vector(packed.begin() + SIZEOF_player_weapon_data, packed.end()));

  // Allocating again zeroes the records, so what the unpacking leaves cannot be left over from the
  // values set above.
  allocate_player_weapons();
  EXPECT_EQ(0, get_player_weapon_data(1)->current_weapon) << "zeroed";
  unpack_player_weapon_data(packed.data(), 2);
  byte_vector again(2 * SIZEOF_player_weapon_data);
  pack_player_weapon_data(again.data(), 2);
  EXPECT_EQ(packed, again);
  // One weapon and one casing are looked at directly, since a packing and an unpacking with the
  // same mistake would still agree with each other.
  EXPECT_EQ(0xF003, get_player_weapon_data(1)->weapons[3].unused);
  EXPECT_EQ(70000 * 3, get_player_weapon_data(1)->shell_casings[3].vy);
  allocate_player_weapons();
}

// ---- Checks of physics and saved games ----

TEST_F(WeaponTables, PhysicsWithABadWeaponAreRefusedAndSayWhy)
{
  // A case spoils one thing in an otherwise good row, so the reason given can have no other cause.
  const struct {
    const char* name;
    void (*spoil)(weapon_definition&);
    const char* reason; // nullptr: accepted
  } cases[] = {
      {"the built-in row", [](weapon_definition&) {}, nullptr},
      {"class 5", [](weapon_definition& d) { d.weapon_class = 5; }, "its class is out of range"},
      {"class -2", [](weapon_definition& d) { d.weapon_class = -2; }, "its class is out of range"},
      {"item 64", [](weapon_definition& d) { d.item_type = 64; }, "its item type is out of range"},
      {"no item", [](weapon_definition& d) { d.item_type = NONE; }, "its item type is out of range"},
      {"a weapon that never comes up, with no item, collection or timings",
       [](weapon_definition& d) {
         // With no class, the demands on the item, the collection, the ready ticks and the
         // triggers' rounds and ticks are dropped. A projectile type must still be in range or
         // NONE, as the next case shows.
         d.weapon_class = NONE;
         d.item_type = NONE;
         d.collection = NONE;
         d.ready_ticks = 0;
         d.weapons_by_trigger[0] = trigger_definition();
         d.weapons_by_trigger[0].projectile_type = NONE;
         d.weapons_by_trigger[0].ticks_per_round = 0;
         d.weapons_by_trigger[1].rounds_per_magazine = -5;
       },
       nullptr},
      {"one that never comes up but names a projectile type 39",
       [](weapon_definition& d) {
         d.weapon_class = NONE;
         d.weapons_by_trigger[1].projectile_type = 39;
       },
       "a trigger's projectile type is out of range"},
      {"collection 256", [](weapon_definition& d) { d.collection = 256; }, "its collection is out of range"},
      {"firing sequence 256", [](weapon_definition& d) { d.firing_shape = 256; }, "a sequence is out of range"},
      {"charged sequence -2", [](weapon_definition& d) { d.charged_shape = -2; }, "a sequence is out of range"},
      {"no ready ticks", [](weapon_definition& d) { d.ready_ticks = 0; }, "its ready ticks are not positive"},
      {"a reload that never loads",
       [](weapon_definition& d) {
         // A reloading shape with 5 ticks of waiting and none of loading is refused. The same
         // ticks without a shape pass in the next case, because level entry then shares the three
         // phases out evenly.
         d.reloading_shape = 4;
         d.await_reload_ticks = 5;
         d.loading_ticks = 0;
       },
       "its reload waits but never loads"},
      {"a shared-out reload with no loading",
       [](weapon_definition& d) {
         d.reloading_shape = NONE;
         d.await_reload_ticks = 5;
         d.loading_ticks = 0;
       },
       nullptr},
      {"negative magazine",
       [](weapon_definition& d) { d.weapons_by_trigger[1].rounds_per_magazine = -2; },
       "a trigger's rounds per magazine is negative"},
      {"ammunition 64",
       [](weapon_definition& d) { d.weapons_by_trigger[0].ammunition_type = 64; },
       "a trigger's ammunition type is out of range"},
      {"zero ticks per round",
       [](weapon_definition& d) { d.weapons_by_trigger[0].ticks_per_round = 0; },
       "a trigger's ticks per round is out of range"},
      {"ticks per round -2",
       [](weapon_definition& d) { d.weapons_by_trigger[1].ticks_per_round = -2; },
       "a trigger's ticks per round is out of range"},
      {"sound -2",
       [](weapon_definition& d) { d.weapons_by_trigger[1].charged_sound = -2; },
       "a trigger's sound index is out of range"},
      {"projectile 39",
       [](weapon_definition& d) { d.weapons_by_trigger[1].projectile_type = 39; },
       "a trigger's projectile type is out of range"},
      {"no projectile",
       [](weapon_definition& d) { d.weapons_by_trigger[0].projectile_type = NONE; },
       "a trigger's projectile type is out of range"},
      {"casing 5",
       [](weapon_definition& d) { d.weapons_by_trigger[0].shell_casing_type = 5; },
       "a trigger's shell casing type is out of range"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    weapon_definition rows[NUMBER_OF_WEAPONS];
    std::copy(std::begin(builtin_weapon_definitions), std::end(builtin_weapon_definitions), rows);
    // Just row 3 differs from the built-in table, and the judgement below is asked about that same
    // row.
    c.spoil(rows[3]);
    const byte_vector bytes = stored_definitions(rows, NUMBER_OF_WEAPONS);
    EXPECT_TRUE(judged_with_one_changed(weapon_definitions_are_valid, bytes, NUMBER_OF_WEAPONS, 3, c.reason));
  }
  // Eleven rows are one more than the table holds. The count itself is at fault, so no row is
  // blamed and bad becomes NONE.
  const byte_vector eleven(11 * SIZEOF_weapon_definition, 0);
  // Starts at a number the check would not give, so the NONE expected below must have been written
  // by the call.
  int16 bad = 99;
  EXPECT_FALSE(weapon_definitions_are_valid(eleven.data(), 11, &bad));
  EXPECT_EQ(NONE, bad);
}

TEST_F(WeaponTables, ASavedGamesDefinitionsHoldTheCyclesTheShapesGave)
{
  // Level entry replaces a cycle of -1 by what the firing sequence makes of
  // it: 0 for a sequence without a key frame, anything for odd shapes.  A
  // saved game carries the definitions so; a physics file may not.
  const struct {
    const char* name;
    int16 weapon;
    void (*change)(weapon_definition&);
    // The verdict expected for a saved game, then the one for a physics file. The second is false
    // throughout, as these are all definitions a physics file may not have.
    bool in_play, as_defined;
  } cases[] = {
      {"trigger 0 of 0 ticks", _weapon_assault_rifle,
       [](weapon_definition& d) { d.weapons_by_trigger[0].ticks_per_round = 0; }, true, false},
      {"trigger 0 of -7 ticks", _weapon_assault_rifle,
       [](weapon_definition& d) { d.weapons_by_trigger[0].ticks_per_round = -7; }, true, false},
      {"trigger 1 of a weapon whose second trigger keeps its own cycle", _weapon_assault_rifle,
       [](weapon_definition& d) { d.weapons_by_trigger[1].ticks_per_round = 0; }, false, false},
      {"trigger 1 of a two-fisted weapon", _weapon_magnum,
       [](weapon_definition& d) { d.weapons_by_trigger[1].ticks_per_round = 0; }, true, false},
      {"trigger 1 sharing the ammunition", _weapon_plasma_pistol,
       [](weapon_definition& d) { d.weapons_by_trigger[1].ticks_per_round = 0; }, true, false},
      {"a projectile type out of range", _weapon_assault_rifle,
       [](weapon_definition& d) { d.weapons_by_trigger[0].projectile_type = 39; }, false, false},
  };
  // What matters is whether level entry sets the trigger's cycle itself. It does so for trigger 0,
  // and for trigger 1 when the weapon is two-fisted or both triggers share ammunition; there 0 or
  // less is accepted in play. The assault rifle's second trigger has ammunition of its own, so its
  // cycle must still be in range.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    weapon_definition rows[NUMBER_OF_WEAPONS];
    std::copy(std::begin(builtin_weapon_definitions), std::end(builtin_weapon_definitions), rows);
    c.change(rows[c.weapon]);
    const byte_vector bytes = stored_definitions(rows, NUMBER_OF_WEAPONS);
    int16 bad = 99;
    EXPECT_EQ(c.in_play, weapon_definitions_in_play_are_valid(bytes.data(), NUMBER_OF_WEAPONS, &bad));
    // On success bad is NONE; on failure it holds the index of the refused row.
    EXPECT_EQ(c.in_play ? NONE : c.weapon, bad);
    EXPECT_EQ(c.as_defined, weapon_definitions_are_valid(bytes.data(), NUMBER_OF_WEAPONS));
  }
}

TEST_F(WeaponTables, ASavedGamesWeaponStatesAreCheckedBeforeTheyAreUsed)
{
  const struct {
    const char* name;
    void (*spoil)(player_weapon_data&);
    const char* reason;
  } cases[] = {
      {"as played", [](player_weapon_data&) {}, nullptr},
      {"current 10", [](player_weapon_data& p) { p.current_weapon = 10; },
       "its current or desired weapon is out of range"},
      {"desired -2", [](player_weapon_data& p) { p.desired_weapon = -2; },
       "its current or desired weapon is out of range"},
      {"state 16", [](player_weapon_data& p) { p.weapons[9].triggers[1].state = 16; },
       "a trigger's state is out of range"},
      {"state -1", [](player_weapon_data& p) { p.weapons[0].triggers[0].state = -1; },
       "a trigger's state is out of range"},
      {"a second hand asked for with both up",
       [](player_weapon_data& p) { p.weapons[1].flags = _wants_twofist | 0x6; },
       "a weapon asks for a second hand with both hands up"},
      {"the weapon in hand in no hand", [](player_weapon_data& p) { p.weapons[1].flags = 0; },
       "the current weapon is in no hand"},
      {"no weapon in hand",
       [](player_weapon_data& p) {
         // Being in a hand is demanded of the current weapon, so with no current weapon the
         // cleared flags are accepted, although the magnum is still the desired one.
         p.current_weapon = NONE;
         p.weapons[1].flags = 0;
       },
       nullptr},
      {"a used casing of type 5",
       [](player_weapon_data& p) { p.shell_casings[2] = {5, 0, _shell_casing_is_used, 0, 0, 0, 0}; },
       "a shell casing's type is out of range"},
      {"a free casing of type 5",
       [](player_weapon_data& p) { p.shell_casings[2] = {5, 0, 0, 0, 0, 0, 0}; }, nullptr},
  };
  // The last two cases differ in one flag: a casing's type is checked when the casing is in use,
  // and ignored when it is free.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // New records for each case, so what one case spoiled cannot reach the next.
    allocate_player_weapons();
    for (int16 i = 0; i < 2; ++i) {
      player_weapon_data* p = get_player_weapon_data(i);
      // Both players start with the magnum current, desired and in the first hand, the state that
      // the "as played" case must find acceptable. The cases that write to weapons[1] alter this
      // same weapon.
      p->current_weapon = p->desired_weapon = _weapon_magnum;
      p->weapons[_weapon_magnum].flags = _primary_weapon_is_valid;
    }
    // Player 0 stays as played, so the index reported has to be 1 and not merely the first record.
    c.spoil(*get_player_weapon_data(1));
    byte_vector bytes(2 * SIZEOF_player_weapon_data);
    pack_player_weapon_data(bytes.data(), 2);
    size_t bad = 99;
    const char* fault = restored_player_weapons_fault(bytes.data(), 2, &bad);
    if (c.reason) {
      ASSERT_NE(nullptr, fault);
      EXPECT_STREQ(c.reason, fault);
      EXPECT_EQ(1u, bad);
    } else {
      EXPECT_EQ(nullptr, fault);
    }
  }
  allocate_player_weapons();
}

// ---- Resets and queries ----

TEST_F(WeaponTables, AResetKeepsTheShotsCountedAndTheCasingsFlying)
{
  add_player();
  player_weapon_data* p = get_player_weapon_data(0);
  p->current_weapon = p->desired_weapon = _weapon_shotgun;
  // A wrong type on purpose: the reset has to write the weapon's own number back, not just leave
  // the field alone.
  p->weapons[_weapon_shotgun].weapon_type = 2;
  p->weapons[_weapon_shotgun].flags = 0x7;
  p->weapons[_weapon_shotgun].unused = 9;
  // In stored order: state, phase, rounds loaded, shots fired, shots hit, the two tick counts and
  // the sequence. The 17 fired and 5 hit are expected to survive the reset, the rest to be
  // cleared.
  p->weapons[_weapon_shotgun].triggers[1] = {_weapon_firing, 4, 3, 17, 5, 2, 8, 0x1003};
  p->shell_casings[1] = {1, 3, _shell_casing_is_used, 100, 200, 3, 4};
  player(0)->weapon_intensity_decay = 4;
  // The reset gives the player's weapon intensity this value, so it is set to something
  // recognisable.
  player_settings.PlayerSelfLuminosity = 40000;
  reset_player_weapons(0);
  EXPECT_EQ(NONE, p->current_weapon);
  EXPECT_EQ(NONE, p->desired_weapon);
  EXPECT_EQ(_weapon_shotgun, p->weapons[_weapon_shotgun].weapon_type);
  EXPECT_EQ(0, p->weapons[_weapon_shotgun].flags);
  EXPECT_EQ(0, p->weapons[_weapon_shotgun].unused);
  const trigger_data& t = p->weapons[_weapon_shotgun].triggers[1];
  EXPECT_EQ(_weapon_idle, t.state);
  EXPECT_EQ(0, t.phase);
  EXPECT_EQ(0, t.rounds_loaded);
  EXPECT_EQ(17, t.shots_fired);
  EXPECT_EQ(5, t.shots_hit);
  EXPECT_EQ(0, t.ticks_since_last_shot);
  EXPECT_EQ(0, t.ticks_firing);
  EXPECT_EQ(0, t.sequence);
  // The casing is still in use and still at x 100: a reset does not take flying casings out of the
  // air.
  EXPECT_EQ(_shell_casing_is_used, p->shell_casings[1].flags);
  EXPECT_EQ(100, p->shell_casings[1].x);
  EXPECT_EQ(40000, player(0)->weapon_intensity);
  EXPECT_EQ(0, player(0)->weapon_intensity_decay);

  // Initialising goes further than a reset: it frees the casings and clears the shot counts as
  // well. The weapon types are still filled in.
  initialize_player_weapons(0);
  EXPECT_EQ(0, p->shell_casings[1].flags);
  EXPECT_EQ(0, p->weapons[_weapon_shotgun].triggers[1].shots_fired);
  EXPECT_EQ(_weapon_shotgun, p->weapons[_weapon_shotgun].weapon_type);
}

TEST_F(WeaponTables, AModelWithoutWeaponsGivesNoPlayerAWeaponUp)
{
  add_player();
  get_player_weapon_data(0)->current_weapon = _weapon_magnum;
  // Checked first, so the false below is due to the change of class and not to a missing weapon.
  EXPECT_TRUE(player_has_weapon_up(0));
  // Row 0 alone decides: without a class there, the player has no weapon up even though the
  // current one is the magnum.
  weapon_definition_table[0].weapon_class = NONE;
  EXPECT_FALSE(player_has_weapon_up(0));
}

TEST_F(WeaponTables, TheHudShowsTheSecondGunsRoundsOnlyWithTwoGuns)
{
  add_player();
  // Rounds are loaded in both second triggers beforehand, so a NONE below means they are withheld
  // rather than absent.
  get_trigger(0, _weapon_magnum, 1)->rounds_loaded = 6;
  get_trigger(0, _weapon_assault_rifle, 1)->rounds_loaded = 4;
  player(0)->items[_item_magnum] = 1;
  // One magnum in the inventory leaves the second hand empty, so its 6 rounds are not shown until
  // the count is 2. The assault rifle's second trigger belongs to the same gun and needs no second
  // item.
  EXPECT_EQ(NONE, trigger_rounds_for_display(0, _weapon_magnum, 1));
  player(0)->items[_item_magnum] = 2;
  EXPECT_EQ(6, trigger_rounds_for_display(0, _weapon_magnum, 1));
  EXPECT_EQ(4, trigger_rounds_for_display(0, _weapon_assault_rifle, 1));
  // A class outside the known ones has no second trigger to show, so the answer becomes NONE
  // although 4 rounds are still loaded.
  weapon_definition_table[_weapon_assault_rifle].weapon_class = 5;
  EXPECT_EQ(NONE, trigger_rounds_for_display(0, _weapon_assault_rifle, 1));
  // The hit is credited through one number, twice the weapon plus the trigger, so the odd number
  // here means the magnum's second trigger.
  count_weapon_hit(0, 2 * _weapon_magnum + 1);
  EXPECT_EQ(1, get_trigger(0, _weapon_magnum, 1)->shots_hit);
}

TEST_F(WeaponTables, CollectionsOfTheWeaponsAndTheirProjectilesButTheBalls)
{
  // The projectile types of each weapon's two triggers, the ball's aside.
  const std::vector<int16> projectile_types = {_projectile_fist,
                                               _projectile_fist,
                                               _projectile_pistol_bullet,
                                               _projectile_pistol_bullet,
                                               _projectile_fusion_bolt_minor,
                                               _projectile_fusion_bolt_major,
                                               _projectile_rifle_bullet,
                                               _projectile_grenade,
                                               _projectile_rocket,
                                               _projectile_fist,
                                               _projectile_flamethrower_burst,
                                               _projectile_fist,
                                               _projectile_alien_weapon,
                                               _projectile_alien_weapon,
                                               _projectile_shotgun_bullet,
                                               _projectile_shotgun_bullet,
                                               _projectile_smg_bullet,
                                               _projectile_smg_bullet};
  // Each weapon's collection, then what marking its projectiles asks for.
  std::vector<std::pair<int16, bool>> expected;
  // Walks the flat list above two entries at a time. The ball takes none, so nine weapons use up
  // the 18 entries.
  size_t next_type = 0;
  for (int16 w = 0; w < NUMBER_OF_WEAPONS; ++w) {
    // The ball's own collection is still expected; it is its projectiles that are left out.
    expected.push_back({weapon_definition_table[w].collection, true});
    if (w == _weapon_ball)
      continue;
    for (int t = 0; t < 2; ++t) {
      ASSERT_LT(next_type, projectile_types.size());
      // The record of calls is emptied first, so the requests gathered next belong to this
      // projectile type alone.
      clear_calls();
      mark_projectile_collections(projectile_types[next_type++], true);
      const std::vector<std::pair<int16, bool>> marked = collections_asked();
      // A type that asked for nothing would add nothing to the expected list and weaken the
      // comparison unnoticed.
      ASSERT_FALSE(marked.empty());
      expected.insert(expected.end(), marked.begin(), marked.end());
    }
  }
  // All entries must be used, or the list and the weapon table have drifted apart.
  ASSERT_EQ(projectile_types.size(), next_type);

  clear_calls();
  mark_weapon_collections(true);
  const std::vector<std::pair<int16, bool>> asked = collections_asked();
  ASSERT_EQ(expected.size(), asked.size());
  // Compared position by position, so the order of the requests and the repeated ones count too.
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(expected[i].first, asked[i].first);
    EXPECT_TRUE(asked[i].second);
  }
}

TEST_F(WeaponTables, TheWorldHashFollowsTheWeaponsButNotWhatTheDisplayMoves)
{
  add_player();
  // Computes the parts anew at each call, so a hash taken before a change can be compared with one
  // taken after it.
  const auto part = [](const char* name) {
    for (const world_hash_part& p : world_state_hash_parts())
      if (p.name == name)
        return p.hash;
    ADD_FAILURE() << "no part " << name;
    // Reached when the name is unknown. The cast gives both returns the same type, which a lambda
    // without a declared return type needs.
    return uint64(0);
  };
  const uint64 weapons = part("player weapons");
  const uint64 definitions = part("weapon definitions");
  player_weapon_data* p = get_player_weapon_data(0);
  p->shell_casings[0] = {1, 2, _shell_casing_is_used, 3, 4, 5, 6};
  // The sequence and the casing above are changed together, and the hash must stay equal after
  // both.
  p->weapons[3].triggers[1].sequence = 0x2001;
  EXPECT_EQ(weapons, part("player weapons")) << "casings and sequence frames differ between machines";
  p->weapons[3].triggers[1].rounds_loaded = 1;
  EXPECT_NE(weapons, part("player weapons"));
  // Put back to 0, so that the next difference is due to the desired weapon alone.
  p->weapons[3].triggers[1].rounds_loaded = 0;
  p->desired_weapon = 3;
  EXPECT_NE(weapons, part("player weapons"));
  weapon_definition_table[4].weapons_by_trigger[0].ticks_per_round = 9;
  EXPECT_NE(definitions, part("weapon definitions"));
  // The row is restored before the order is changed, which shows that the weapon order counts in
  // the definitions' part by itself.
  weapon_definition_table[4] = builtin_weapon_definitions[4];
  std::swap(weapon_ordering_array[1], weapon_ordering_array[2]);
  EXPECT_NE(definitions, part("weapon definitions"));
}

// ---- Level entry ----

shape_animation_data animation(int16 frames, int16 ticks, int16 key)
{
  shape_animation_data a = shape_animation_data();
  a.number_of_views = 1;
  a.frames_per_view = frames;
  a.ticks_per_frame = ticks;
  a.key_frame = key;
  // Sounds are set to NONE explicitly, since the zeroes of the line that creates the record would
  // not mean that.
  a.first_frame_sound = a.key_frame_sound = a.last_frame_sound = NONE;
  return a;
}

// The sequence fills the low eight bits and the collection stands above it: collection 1 with
// sequence 11 gives 0x10B. The sequence must not be NONE, whose set bits would swamp the
// collection.
uint16 shape_of(const weapon_definition& d, int16 sequence) { return uint16(sequence | (d.collection << 8)); }

TEST_F(WeaponTables, LevelEntryTakesTheTimingsLeftOpenFromTheSequences)
{
  // Firing: 6 frames of 2 ticks, key frame 1; reloading: 5 frames of 3
  // ticks, key frame 2.
  for (int16 w : {_weapon_magnum, _weapon_assault_rifle, _weapon_plasma_pistol, _weapon_fist}) {
    const weapon_definition& d = weapon_definition_table[w];
    // The sequences have to be in place before the weapons are prepared, as the timings are worked
    // out from them then.
    install_shape_animation(shape_of(d, d.firing_shape), animation(6, 2, 1));
    if (d.reloading_shape != NONE)
      install_shape_animation(shape_of(d, d.reloading_shape), animation(5, 3, 2));
  }
  // The missile launcher's firing sequence has a ticks per frame of 0.
  const weapon_definition& launcher = weapon_definition_table[_weapon_missile_launcher];
  install_shape_animation(shape_of(launcher, launcher.firing_shape), animation(4, 0, 0));
  // NONE marks the cycle as open; a number here would be kept and the sequence not consulted.
  weapon_definition_table[_weapon_missile_launcher].weapons_by_trigger[0].ticks_per_round = NONE;

  prepare_weapons_for_level();
  // Looks the trigger up in the global table at each call, so it shows the current values after a
  // second level entry as well.
  const auto& t = [](int16 w, int t) -> const trigger_definition& {
    return weapon_definition_table[w].weapons_by_trigger[t];
  };
  // Automatic: the whole sequence is the cycle, no recovery.
  EXPECT_EQ(12, t(_weapon_assault_rifle, 0).ticks_per_round);
  // 6 frames of 2 ticks make the cycle of 12, which leaves nothing for recovery.
  EXPECT_EQ(0, t(_weapon_assault_rifle, 0).recovery_ticks);
  EXPECT_EQ(5, t(_weapon_assault_rifle, 1).ticks_per_round) << "its own";
  // Single shots: up to the key frame, then recovery.
  EXPECT_EQ(4, t(_weapon_magnum, 0).ticks_per_round);
  // Frames 0 and 1 run up to the end of the key frame, 2 * 2 = 4 ticks; the other four give 4 * 2
  // = 8 of recovery.
  EXPECT_EQ(8, t(_weapon_magnum, 0).recovery_ticks);
  EXPECT_EQ(4, t(_weapon_magnum, 1).ticks_per_round) << "two-fisted: the second hand alike";
  EXPECT_EQ(8, t(_weapon_magnum, 1).recovery_ticks);
  EXPECT_EQ(4, t(_weapon_fist, 1).ticks_per_round);
  // Shared ammunition, the second trigger's own cycle given.
  EXPECT_EQ(4, t(_weapon_plasma_pistol, 0).ticks_per_round);
  EXPECT_EQ(5, t(_weapon_plasma_pistol, 1).ticks_per_round);
  // Its cycle of 5 was given and stays. Its recovery is expected to be 4, not the 8 that the
  // sequence leaves for a trigger with an open cycle.
  EXPECT_EQ(4, t(_weapon_plasma_pistol, 1).recovery_ticks);
  // A ticks per frame below 1 counts as 1, in the record too.
  EXPECT_EQ(1, t(_weapon_missile_launcher, 0).ticks_per_round);
  // 4 frames counted at 1 tick with key frame 0: one tick for the cycle, three for recovery.
  EXPECT_EQ(3, t(_weapon_missile_launcher, 0).recovery_ticks);
  // The animation record itself now says 1 instead of the 0 installed above.
  EXPECT_EQ(1, sequence_animation_info(shape_of(launcher, launcher.firing_shape))->ticks_per_frame);
  // No animation data: left as it was.
  EXPECT_EQ(NONE, t(_weapon_smg, 0).ticks_per_round);

  // Reloading: with a reloading shape, from its sequence; without one, the
  // three phases shared out; with one but no data, left.
  const weapon_definition& magnum = weapon_definition_table[_weapon_magnum];
  // Frames 0 to 2 are the loading, 3 * 3 = 9 ticks, and the last two finish it, 2 * 3 = 6. Nothing
  // is left to wait for beforehand.
  EXPECT_EQ(0, magnum.await_reload_ticks);
  EXPECT_EQ(9, magnum.loading_ticks);
  EXPECT_EQ(6, magnum.finish_loading_ticks);
  const weapon_definition& plasma = weapon_definition_table[_weapon_plasma_pistol];
  // No reloading shape, so the total of 45 ticks is split into three phases of 15.
  EXPECT_EQ(15, plasma.await_reload_ticks);
  EXPECT_EQ(15, plasma.loading_ticks);
  EXPECT_EQ(15, plasma.finish_loading_ticks);
  // Changed between the two entries to uneven phases, 10 + 11 + 12 = 33, which gives the second
  // entry something to share out.
  weapon_definition_table[_weapon_flamethrower].await_reload_ticks = 10;
  weapon_definition_table[_weapon_flamethrower].loading_ticks = 11;
  weapon_definition_table[_weapon_flamethrower].finish_loading_ticks = 12;
  const weapon_definition& smg = weapon_definition_table[_weapon_smg];
  // The shape is named but no animation was installed for it, so the waiting time keeps its value.
  EXPECT_EQ(10, smg.await_reload_ticks);

  // Computed once: a second entry leaves the values.
  prepare_weapons_for_level();
  // The cycle is no longer NONE after the first entry, so the second one takes 4 as given and does
  // not work it out again.
  EXPECT_EQ(4, t(_weapon_magnum, 0).ticks_per_round);
  EXPECT_EQ(11, weapon_definition_table[_weapon_flamethrower].loading_ticks) << "shared out again: a third of 33";
}

// ---- The "weapons" element ----

TEST_F(WeaponTables, ShellCasingsTakeNumbersOfTheViewAsFixedFractions)
{
  EXPECT_TRUE(parse("<weapons><shell_casings index=\"2\" coll=\"3\" seq=\"40\" x0=\"0.5\" vy0=\"-0.25\" "
                    "DVX=\"1.00001\"/></weapons>"));
  // Numbers become fixed point with 65536 for 1: 0.5 gives 32768 and -0.25 gives -16384. 1.00001
  // comes to 65536.66 and is rounded up to 65537. The capitals in DVX do not matter.
  const shell_casing_definition& c = shell_casing_definitions[2];
  EXPECT_EQ(3, c.collection);
  EXPECT_EQ(40, c.shape);
  EXPECT_EQ(32768, c.x0);
  EXPECT_EQ(-16384, c.vy0);
  EXPECT_EQ(65537, c.dvx) << "rounded to the nearest";
  EXPECT_EQ(builtin_shell_casing_definitions[2].y0, c.y0) << "not given";

  // Indices run to 4, collections to 31 and sequences to 255, and the rows go just past these
  // ends. An x0 of 32768 would be 32768 * 65536, one more than a signed 32-bit value holds.
  const struct {
    const char* text;
    const char* error;
  } refusals[] = {
      {"<weapons><shell_casings coll=\"3\"/></weapons>", "attributes missing"},
      {"<weapons><shell_casings index=\"5\"/></weapons>", "out of range"},
      {"<weapons><shell_casings index=\"1\" coll=\"32\"/></weapons>", "out of range"},
      {"<weapons><shell_casings index=\"1\" seq=\"256\"/></weapons>", "out of range"},
      {"<weapons><shell_casings index=\"1\" x0=\"32768\"/></weapons>", "out of range"},
      {"<weapons><shell_casings index=\"1\" vx0=\"-40000\"/></weapons>", "out of range"},
      {"<weapons><shell_casings index=\"1\" dvy=\"fast\"/></weapons>", "bad numerical value"},
  };
  for (const auto& r : refusals) {
    SCOPED_TRACE(r.text);
    parse(r.text);
    EXPECT_TRUE(reported_reasons(errors, {r.error}, zml_errors_named::first_ones));
    // Row 1 is the one most refusals name, and its values must still be the built-in ones after
    // each of them.
    EXPECT_EQ(builtin_shell_casing_definitions[1].x0, shell_casing_definitions[1].x0);
    EXPECT_EQ(builtin_shell_casing_definitions[1].collection, shell_casing_definitions[1].collection);
  }
  EXPECT_TRUE(parse("<weapons><shell_casings index=\"1\" x0=\"-32767\"/></weapons>"));
  // Near the lower end of the range: -32767 * 65536 is -2147418112, which still fits 32 bits.
  EXPECT_EQ(-32767 * 65536, shell_casing_definitions[1].x0);

  // Rows 1 and 2 were changed above, so the reset has something to undo.
  root.reset_descendant_values();
  for (int k = 0; k < NUMBER_OF_SHELL_CASING_TYPES; ++k)
    EXPECT_EQ(builtin_shell_casing_definitions[k].x0, shell_casing_definitions[k].x0) << k;
}

TEST_F(WeaponTables, TheWeaponOrderStaysAPermutation)
{
  // Two weapons swapped within one element.
  EXPECT_TRUE(parse("<weapons><order index=\"0\" weapon=\"8\"/><order index=\"9\" weapon=\"0\"/></weapons>"));
  // After the first order element weapon 8 stands at both ends and weapon 0 nowhere. This is
  // accepted because the second one repairs it, so the order is judged for the weapons element as
  // a whole.
  EXPECT_EQ(8, weapon_ordering_array[0]);
  EXPECT_EQ(0, weapon_ordering_array[9]);
  // The inverse of the array: given a weapon it finds the position, and NONE for no weapon.
  EXPECT_EQ(0, weapon_order_index(8));
  EXPECT_EQ(9, weapon_order_index(0));
  EXPECT_EQ(NONE, weapon_order_index(NONE));

  // A weapon named twice would leave another nowhere: reported, and the
  // order before the element kept.
  parse("<weapons><order index=\"3\" weapon=\"9\"/></weapons>");
  // Position 3 held weapon 7. Writing 9 there would leave 9 at positions 3 and 5 and the shotgun
  // at none.
  ASSERT_EQ(1u, errors.size());
  EXPECT_NE(std::string::npos, errors[0].find("the weapon order must name every weapon once")) << errors[0];
  EXPECT_EQ(7, weapon_ordering_array[3]);
  EXPECT_EQ(3, weapon_order_index(_weapon_shotgun));
  // The earlier swap is still there: the order goes back to what it was before this element, not
  // to the built-in one.
  EXPECT_EQ(8, weapon_ordering_array[0]);

  // A missing index or weapon, a position past the last one, 9, and a weapon below 0.
  const char* refusals[] = {"<weapons><order index=\"3\"/></weapons>", "<weapons><order weapon=\"3\"/></weapons>",
                            "<weapons><order index=\"10\" weapon=\"3\"/></weapons>",
                            "<weapons><order index=\"1\" weapon=\"-1\"/></weapons>"};
  for (const char* text : refusals) {
    SCOPED_TRACE(text);
    parse(text);
    EXPECT_FALSE(errors.empty());
  }
  // The swap made at the start is still in force here, so the comparison shows that the reset
  // brings back the built-in order.
  root.reset_descendant_values();
  EXPECT_TRUE(std::equal(std::begin(builtin_weapon_ordering), std::end(builtin_weapon_ordering),
                         std::begin(weapon_ordering_array)));
}

} // namespace
