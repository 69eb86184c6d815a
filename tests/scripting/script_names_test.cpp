/*
 * Checks the table of predefined names and the hash table through which scripts find them. Each
 * fixture test fills the symbol table from the rows first, then looks names up or walks the rows
 * themselves. Instruction names come first in the rows and the constants follow in fixed groups up
 * to a null name. The last test works on a symbol table of its own, so that its inserts and its
 * reset leave the shared one alone.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "script_compiler.h"
#include "script_interpreter.h"
#include "script_names.h"

namespace {

class ScriptNames : public testing::Test {
protected:
  void SetUp() override { fill_script_name_tables(); }
  static float value_of(const std::string& name)
  {
    // Both start at -1, so a lookup that claims success without filling them fails on the kind.
    float value = -1.0f;
    int16 kind = -1;
    EXPECT_TRUE(predefined_symbols.lookup(name.c_str(), &value, &kind)) << name;
    EXPECT_EQ(0, kind) << name;
    return value;
  }
};

// A name may stand in several rows only with one value: the lookup returns a single value, so a
// second row that differed would fail here.
TEST_F(ScriptNames, EveryNameLooksUpToItsOwnValueInAnyCase)
{
  int32 rows = 0;
  for (const script_name_row* row = predefined_script_names; row->name; ++row, ++rows) {
    std::string upper = row->name;
    for (char& c : upper)
      c = char(toupper(c));
    EXPECT_EQ(float(row->value), value_of(row->name)) << row->name;
    EXPECT_EQ(float(row->value), value_of(upper)) << upper;
  }
  // 119 instruction names and the 611 constants counted in the next test. Adding a name means
  // changing the count here and its group there.
  EXPECT_EQ(730, rows);
  float value;
  int16 kind;
  EXPECT_FALSE(predefined_symbols.lookup("not_a_name", &value, &kind));
  EXPECT_FALSE(predefined_symbols.lookup("", &value, &kind));
}

// The constants' groups, each by its first name, its size and whether its
// values count up by one from the first.
TEST_F(ScriptNames, TheConstantsFollowTheInstructionsInTheirGroups)
{
  const struct {
    const char* first;
    int32 size;
    int32 first_value;
    // False where the values do not rise by one per row, as in TRUE 1 and false 0, or in the item
    // names, where fist and knife are both 0.
    bool counting;
  } groups[] = {{"TRUE", 2, 1, false},
                {"_item_knife", 37, 0, false},
                {"knife", 36, 0, false},
                {"default_camera", 1, 0, true},
                {"_monster_minor_tick", 46, 1, true},
                {"minor_tick", 46, 1, true},
                {"_damage_explosion", 24, 0, true},
                {"explosion", 24, 0, true},
                {"_monster_class_player", 16, 0, true},
                {"class_player", 16, 0, true},
                {"_moving_forward", 14, 0, true},
                {"_monster_is_stationary", 12, 0, true},
                {"_monster_mode_locked", 5, 0, true},
                {"_monster_locked", 5, 0, true},
                {"_fade_start_cinematic_fade_in", 5, 0, true},
                {"_start_cinematic_fade_in", 5, 0, true},
                {"_fade_red", 28, 5, true},
                {"_network_compass_all_off", 7, 0, false},
                {"_snd_startup", 215, 0, true},
                {"_projectile_rocket", 39, 0, true},
                {"_polygon_is_normal", 24, 0, true},
                {"_powerup_invisibility", 4, 0, true}};
  int32 row = NUMBER_OF_SCRIPT_INSTRUCTION_NAMES;
  int32 total = 0;
  for (const auto& g : groups) {
    SCOPED_TRACE(g.first);
    // Stops at the first group that is out of place, since every later group is found by adding up
    // the sizes before it.
    ASSERT_STREQ(g.first, predefined_script_names[row].name);
    EXPECT_EQ(g.first_value, predefined_script_names[row].value);
    if (g.counting) {
      // Starts at 1 because the first value was checked just above.
      for (int32 i = 1; i < g.size; ++i)
        EXPECT_EQ(g.first_value + i, predefined_script_names[row + i].value) << predefined_script_names[row + i].name;
    }
    row += g.size;
    total += g.size;
  }
  EXPECT_EQ(611, total);
  EXPECT_EQ(nullptr, predefined_script_names[row].name) << "the table ends there";
}

// Spellings are pinned as they stand, since a script finds a name by exactly these letters, case
// aside. Several names may share one value, as Def and Define do with 13.
TEST_F(ScriptNames, PinnedValues)
{
  const struct {
    const char* name;
    int32 value;
  } pinned[] = {
      {"_item_fist", 0},           {"_item_knife", 0},          {"_item_magnum", 1},
      {"_item_smg_ammo", 35},      {"fist", 0},                 {"smg_ammo", 35},
      {"triple_energy_powerup", 21}, {"shotgun_magazine", 23},  {"shotgun", 23},
      {"_network_compass_all_on", 15}, {"_network_compass_use_beacon", 16}, {"_fade_tint_xathi", 32},
      {"_snd_grenade_expolding", 39}, {"_snd_heavy_qteh_door", 144}, {"_snd_macine_binder", 169},
      {"_snd_vacvesk_kill_the_player", 214}, {"_monster_explodavacvesk", 46}, {"_projectile_smg_bullet", 38},
      {"TRUE", 1},                 {"false", 0},
      // Instructions, some under two or three names.
      {"Wait_Ticks", 3},           {"Def", 13},                 {"Define", 13},
      {"If_!=", 22},               {"If_Not_Equal", 22},        {"If_!Equal", 22},
      {"!", 98},                   {"Display_Message", 110},    {"Get_Motion_Sensor_State", 113},
      {"Camera_Move", 1},          {"Wait_For_Path", 51},       {"Set_UnderFog_Presence", 89},
      {"Player_Control", 91},      {"Get_Monster_Poly", 106},   {"Monster_Set_Nuke", 75}};
  for (const auto& p : pinned)
    EXPECT_EQ(float(p.value), value_of(p.name)) << p.name;
}

TEST_F(ScriptNames, InstructionNamesNameOpcodesWithHandlersOrNone)
{
  for (int32 i = 0; i < NUMBER_OF_SCRIPT_INSTRUCTION_NAMES; ++i) {
    const int32 opcode = predefined_script_names[i].value;
    // 0 is the opcode the compiler gives an unknown mnemonic, so no real name may map to it.
    EXPECT_GE(opcode, 1) << predefined_script_names[i].name;
    EXPECT_LE(opcode, 113) << predefined_script_names[i].name;
    EXPECT_NE(111, opcode) << predefined_script_names[i].name;
  }
}

// Names hash on the sum of their characters after the first: bits 12 to 19
// of its square; names of one character all share chain 0.
TEST_F(ScriptNames, TheChainsFollowTheSquareOfTheSum)
{
  EXPECT_EQ(0, ScriptSymbolTable::chain_of(""));
  EXPECT_EQ(0, ScriptSymbolTable::chain_of("x"));
  // "ab": s = 98, s * s = 9604 = 0x2584: bits 12 to 19 give 2.
  EXPECT_EQ(2, ScriptSymbolTable::chain_of("ab"));
  // "jump": s = 117 + 109 + 112 = 338, s * s = 114244 = 0x1BE44: 0x1B.
  EXPECT_EQ(0x1B, ScriptSymbolTable::chain_of("jump"));
  // A long name: its square wraps in 32 bits.
  const std::string many(255, 'z');
  // The first character is left out, so 254 count: s is 30988 and its square 960256144.
  const uint32 s = 254u * 122u;
  // The shift to the left drops the bits above 19 and the one to the right those below 12, which
  // gives 197 here. It has to be done unsigned, or the high bits would spoil the result.
  EXPECT_EQ(int32(((s * s) << 12) >> 24), ScriptSymbolTable::chain_of(many.c_str()));

  ScriptSymbolTable table;
  // An empty table already counts one head entry per chain.
  EXPECT_EQ(ScriptSymbolTable::NUMBER_OF_CHAINS, table.entry_count());
  // "ab" and "ba" share a chain.
  table.insert("ab", 1.0f, 0);
  // Folded to ba its sum is 97, and 97 * 97 = 9409 = 0x24C1 gives chain 2 as well. The name ab
  // took the head, so this one needs the extra entry.
  table.insert("BA", 2.0f, 1);
  // The same name again replaces the value in place, 1 becoming 3, and adds no entry.
  table.insert("ab", 3.0f, 0);
  EXPECT_EQ(ScriptSymbolTable::NUMBER_OF_CHAINS + 1, table.entry_count()) << "one entry behind the head";
  float value;
  int16 kind;
  ASSERT_TRUE(table.lookup("AB", &value, &kind));
  EXPECT_EQ(3.0f, value);
  ASSERT_TRUE(table.lookup("ba", &value, &kind));
  EXPECT_EQ(2.0f, value);
  EXPECT_EQ(1, kind);
  // Removes the names and the entry behind the head, which leaves the count at the heads alone.
  table.reset();
  EXPECT_FALSE(table.lookup("ab", &value, &kind));
  EXPECT_EQ(ScriptSymbolTable::NUMBER_OF_CHAINS, table.entry_count());
}

} // namespace
