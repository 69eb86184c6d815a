// The built-in players' tables and the "player" element with its children,
// read through the program's own configuration tree.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "XML_ParseTreeRoot.h"
#include "configuration_tree.h"
#include "input_task.h"
#include "items.h"
#include "player.h"
#include "player_fixture.h"
#include "zml_fixtures.h"

namespace {

// Feeds short pieces of XML through the configuration tree and checks what arrives in the global
// player tables and which errors come back. The fixture adds the tree to the player world, so a
// test can read settings and then run ticks with them. read() wraps and parses the elements, and
// reasons() cuts the errors down to what the case tables name. The tables are globals that outlive
// a test, so a change to them has to be followed by reset_configuration_values(), in TearDown or
// at the end of a table row.
class PlayerSettings : public PlayerWorld {
protected:
  void SetUp() override
  {
    PlayerWorld::SetUp();
    setup_configuration_tree();
  }
  void TearDown() override
  {
    // Undoes what the test read before the base class takes the world down. Without it the next
    // test in the same process would start from changed tables.
    reset_configuration_values();
    PlayerWorld::TearDown();
  }

  // The errors of reading the elements inside "solenari".
  static std::vector<std::string> read(const std::string& elements)
  {
    // The block collects the errors and dies with this call, so they are returned by value. The
    // result of parse_block is not looked at: a test learns of a refusal from the list alone.
    RecordingDataBlock block;
    parse_block(block, get_configuration_tree_root(), "<solenari>" + elements + "</solenari>");
    return block.interpret_errors;
  }
  // The reason each error gives, after its last ": ".
  static std::vector<std::string> reasons(const std::vector<std::string>& errors)
  {
    std::vector<std::string> texts;
    // The last ": " counts, so "a: b: out of range" gives "out of range". Each error has to
    // contain that separator.
    for (const std::string& e : errors)
      texts.push_back(e.substr(e.rfind(": ") + 2));
    return texts;
  }
};

TEST_F(PlayerSettings, TheBuiltInTablesHoldTheirValues)
{
  // A reference, so the values are those of the live table and not of a copy.
  const player_settings_definition& s = player_settings;
  EXPECT_EQ(150, s.InitialEnergy);
  EXPECT_EQ(10800, s.InitialOxygen);
  EXPECT_EQ(37, s.StrippedEnergy);
  EXPECT_EQ(150, s.SingleEnergy);
  EXPECT_EQ(300, s.DoubleEnergy);
  EXPECT_EQ(450, s.TripleEnergy);
  EXPECT_EQ(FIXED_ONE / 2, s.PlayerSelfLuminosity);
  EXPECT_TRUE(s.CanSwim);
  EXPECT_FALSE(s.PlayerShotsGuided);
  EXPECT_EQ(1, s.OxygenDepletion);
  EXPECT_EQ(0, s.OxygenReplenishment);
  EXPECT_EQ(_damage_fusion, s.Vulnerability);

  // Three slots suffice because the built-in items are of types 0, 1 and 2; another type in the
  // table would write past the array. The counts below add up to 16 entries, which is why index 15
  // is read and 16 refused in the child element cases.
  int counts[3] = {};
  for (const player_initial_item& item : player_initial_items)
    ++counts[item.item_type];
  EXPECT_EQ(12, counts[0]);
  EXPECT_EQ(1, counts[1]);
  EXPECT_EQ(3, counts[2]);

  // Every damage type has its one response, in table order.
  bool seen[NUMBER_OF_DAMAGE_TYPES] = {};
  // The type is the subscript, so this also holds when the table is not sorted by type. With as
  // many entries as types, a doubled type would leave some other type unseen and fail the loop
  // below.
  for (const damage_response_definition& r : damage_response_definitions)
    seen[r.type] = true;
  for (int type = 0; type < NUMBER_OF_DAMAGE_TYPES; ++type)
    EXPECT_TRUE(seen[type]) << type;
  EXPECT_EQ(_damage_fists, damage_response_definitions[14].type);
  EXPECT_EQ(40, damage_response_definitions[14].threshold);

  EXPECT_EQ(2100, player_powerup_durations.InvisibilityDuration);
  EXPECT_EQ(1500, player_powerup_durations.InvincibilityDuration);
  EXPECT_EQ(_item_oxygen_powerup, player_powerups.Powerup_Oxygen);
  EXPECT_EQ(6, player_shape_table()->collection);
  EXPECT_EQ(34, player_shapes.firing_torsos[9]);
  EXPECT_EQ(23, player_shapes.legs[4]);
}

TEST_F(PlayerSettings, PlayerAttributesOneAtATime)
{
  // Each row holds an element, the one reason expected and a check of the table afterwards. The
  // checks capture nothing and look at the globals when called, after the reading. A refused value
  // has to leave the built-in one: energy -1 is out of range and 150 stays.
  const struct {
    const char* element;
    const char* error; // "" when read
    std::function<bool()> holds;
  } cases[] = {
      {"<player energy=\"200\"/>", "", [] { return player_settings.InitialEnergy == 200; }},
      {"<player energy=\"-1\"/>", "out of range", [] { return player_settings.InitialEnergy == 150; }},
      {"<player oxygen=\"32767\"/>", "", [] { return player_settings.InitialOxygen == 32767; }},
      {"<player stripped=\"40000\"/>", "out of range", [] { return player_settings.StrippedEnergy == 37; }},
      {"<player single_energy=\"-5\" double_energy=\"600\" triple_energy=\"32767\"/>", "",
       [] {
         // These three may be negative, unlike the initial energy. For the light in the next rows
         // the fixed value is the number times 65536: 0.25 gives 16384. The greatest accepted is
         // 32767, which gives 2147418112 and still fits 32 bits.
         return player_settings.SingleEnergy == -5 && player_settings.DoubleEnergy == 600 &&
                player_settings.TripleEnergy == 32767;
       }},
      {"<player light=\"0.25\"/>", "", [] { return player_settings.PlayerSelfLuminosity == 16384; }},
      {"<player light=\"32767\"/>", "", [] { return player_settings.PlayerSelfLuminosity == 32767 * 65536; }},
      {"<player light=\"-1\"/>", "out of range", [] { return player_settings.PlayerSelfLuminosity == 32768; }},
      {"<player light=\"32767.5\"/>", "out of range", [] { return player_settings.PlayerSelfLuminosity == 32768; }},
      {"<player light=\"bright\"/>", "bad numerical value",
       [] { return player_settings.PlayerSelfLuminosity == 32768; }},
      {"<player can_swim=\"false\" guided=\"1\"/>", "",
       [] { return !player_settings.CanSwim && player_settings.PlayerShotsGuided; }},
      {"<player can_swim=\"maybe\"/>", "bad boolean value", [] { return player_settings.CanSwim; }},
      {"<player half_visual_arc=\"10\" half_vertical_visual_arc=\"-3\" visual_range=\"2.5\" "
       "dark_visual_range=\"7\"/>",
       "",
       [] {
         // 2.5 and 7 have exact float values, so comparing with == is sound here.
         return player_settings.PlayerHalfVisArc == 10 && player_settings.PlayerHalfVertVisArc == -3 &&
                player_settings.PlayerVisRange == 2.5f && player_settings.PlayerDarkVisRange == 7.0f;
       }},
      {"<player oxygen_deplete=\"3\" oxygen_replenish=\"2\"/>", "",
       [] { return player_settings.OxygenDepletion == 3 && player_settings.OxygenReplenishment == 2; }},
      {"<player vulnerability=\"-1\"/>", "", [] { return player_settings.Vulnerability == NONE; }},
      {"<player vulnerability=\"24\"/>", "out of range", [] { return player_settings.Vulnerability == 9; }},
      {"<player strength=\"9\"/>", "unrecognized tag", [] { return true; }},
      {"<player oxygen_change=\"9\"/>", "unrecognized tag", [] { return player_settings.OxygenChange == 0; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.element);
    const std::vector<std::string> errors = reasons(read(c.element));
    // An empty text stands for no error at all, so the list must then be empty. Comparing whole
    // lists also catches a second, unexpected error.
    EXPECT_EQ(*c.error ? std::vector<std::string>{c.error} : std::vector<std::string>{}, errors);
    EXPECT_TRUE(c.holds());
    // The rows are written against the built-in values, so each has to hand them on. The checks
    // above do not leave the loop when they fail, and the reset is reached either way.
    reset_configuration_values();
  }
}

TEST_F(PlayerSettings, ChildElementsOneAtATime)
{
  // Two stages of checking show in the errors. A required attribute that is refused by itself also
  // counts as missing, which gives two reasons. A shape whose attributes are fine one by one but
  // do not go together gives one: subtype 5 passes as a number, since subtype 11 exists for
  // torsos, yet there are no legs 5.
  const struct {
    const char* element;
    std::vector<std::string> errors; // a refused attribute leaves its element incomplete too
    std::function<bool()> holds;
  } cases[] = {
      {"<item index=\"3\" type=\"24\"/>", {}, [] { return player_initial_items[3].item_type == 24; }},
      {"<item index=\"15\" type=\"35\"/>", {}, [] { return player_initial_items[15].item_type == 35; }},
      {"<item index=\"3\"/>", {"attributes missing"}, [] { return player_initial_items[3].item_type == 2; }},
      {"<item type=\"5\"/>", {"attributes missing"}, [] { return player_initial_items[0].item_type == 1; }},
      {"<item index=\"16\" type=\"5\"/>", {"out of range", "attributes missing"}, [] { return true; }},
      {"<item index=\"3\" type=\"36\"/>", {"out of range", "attributes missing"}, [] { return player_initial_items[3].item_type == 2; }},
      {"<damage index=\"6\" fade=\"-1\"/>", {},
       [] { return damage_response_definitions[6].fade == NONE && damage_response_definitions[6].sound == 5; }},
      {"<damage index=\"23\" threshold=\"7\" sound=\"8\" death_sound=\"9\" death_action=\"6\"/>", {},
       [] {
         // The fade was not named in the element and keeps its built-in 23, which shows that an
         // entry is changed attribute by attribute and not replaced.
         const damage_response_definition& d = damage_response_definitions[23];
         return d.type == _damage_drone && d.threshold == 7 && d.fade == 23 && d.sound == 8 &&
                d.death_sound == 9 && d.death_action == 6;
       }},
      {"<damage fade=\"3\"/>", {"attributes missing"}, [] { return damage_response_definitions[0].fade == 10; }},
      {"<damage index=\"24\" fade=\"3\"/>", {"out of range", "attributes missing"}, [] { return true; }},
      {"<damage index=\"2\" type=\"5\"/>", {"unrecognized tag"},
       [] { return damage_response_definitions[2].type == _damage_projectile; }},
      {"<damage index=\"2\" fade=\"70000\"/>", {"out of range"}, [] { return damage_response_definitions[2].fade == 5; }},
      {"<powerup invisibility=\"100\" extravision=\"0\"/>", {},
       [] {
         // A duration of 0 is a legal value, while -1 in the next row is refused.
         return player_powerup_durations.InvisibilityDuration == 100 &&
                player_powerup_durations.ExtravisionDuration == 0;
       }},
      {"<powerup invincibility=\"-1\"/>", {"out of range"},
       [] { return player_powerup_durations.InvincibilityDuration == 1500; }},
      {"<powerup shield=\"1\"/>", {"unrecognized tag"}, [] { return true; }},
      {"<powerup_assign energy=\"35\" oxygen=\"-1\"/>", {},
       [] { return player_powerups.Powerup_Energy == 35 && player_powerups.Powerup_Oxygen == NONE; }},
      {"<powerup_assign triple_energy=\"36\"/>", {"out of range"},
       [] { return player_powerups.Powerup_TripleEnergy == _item_triple_energy_powerup; }},
      {"<shape type=\"2\" subtype=\"11\" value=\"7\"/>", {}, [] { return player_shapes.torsos[11] == 7; }},
      {"<shape type=\"0\" subtype=\"0\" value=\"31\"/>", {}, [] { return player_shapes.collection == 31; }},
      {"<shape type=\"0\" subtype=\"0\" value=\"32\"/>", {"out of range"}, [] { return player_shapes.collection == 6; }},
      {"<shape type=\"0\" subtype=\"4\" value=\"200\"/>", {}, [] { return player_shapes.dead_soft == 200; }},
      {"<shape type=\"0\" subtype=\"5\" value=\"1\"/>", {"out of range"}, [] { return true; }},
      {"<shape type=\"1\" subtype=\"4\" value=\"9\"/>", {}, [] { return player_shapes.legs[4] == 9; }},
      {"<shape type=\"1\" subtype=\"5\" value=\"9\"/>", {"out of range"}, [] { return true; }},
      {"<shape type=\"3\" subtype=\"0\" value=\"255\"/>", {}, [] { return player_shapes.charging_torsos[0] == 255; }},
      {"<shape type=\"4\" subtype=\"11\" value=\"256\"/>", {"out of range", "attributes missing"},
       [] { return player_shapes.firing_torsos[11] == 19; }},
      {"<shape type=\"5\" subtype=\"0\" value=\"1\"/>", {"out of range", "attributes missing"}, [] { return true; }},
      {"<shape type=\"2\" subtype=\"12\" value=\"1\"/>", {"out of range", "attributes missing"}, [] { return true; }},
      {"<shape type=\"2\" value=\"1\"/>", {"attributes missing"}, [] { return player_shapes.torsos[0] == 1; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.element);
    // The children are known inside "player" only by nesting, so the row's element is wrapped once
    // more before read() adds the outer element.
    const std::vector<std::string> errors = reasons(read(std::string("<player>") + c.element + "</player>"));
    EXPECT_EQ(c.errors, errors);
    EXPECT_TRUE(c.holds());
    reset_configuration_values();
  }
}

TEST_F(PlayerSettings, NewPlayersTakeTheConfiguredValuesAndRevivedOnesTheFixedOnes)
{
  // Entry 0 is the one built-in entry of its type, so giving it type 24 leaves new players without
  // a magnum as well as with the new item.
  ASSERT_TRUE(read("<player energy=\"200\" oxygen=\"500\"><item index=\"0\" type=\"24\"/></player>").empty());
  add_player();
  add_player();
  EXPECT_EQ(200, player(0)->suit_energy);
  EXPECT_EQ(500, player(0)->suit_oxygen);
  EXPECT_EQ(1, player(0)->items[24]);
  EXPECT_EQ(NONE, player(0)->items[_item_magnum]);

  // The second player matters: in a game of one the action key asks for the saved game instead of
  // reviving. The revived player gets 150 and 10800 although 200 and 500 are configured.
  lay_dead(1);
  tick({0, _af_action});
  EXPECT_FALSE(PLAYER_IS_DEAD(player(1)));
  EXPECT_EQ(150, player(1)->suit_energy);
  EXPECT_EQ(10800, player(1)->suit_oxygen);
}

TEST_F(PlayerSettings, AResetBringsEveryBuiltInTableBack)
{
  // Copies, taken before anything is read, since the globals themselves are about to change.
  const player_settings_definition settings = player_settings;
  const player_shape_definitions shapes = player_shapes;
  // One element touches each of the tables, so a table left out of the reset would show below.
  ASSERT_TRUE(read("<player energy=\"1\" light=\"3\" can_swim=\"0\" vulnerability=\"2\">"
                   "<item index=\"5\" type=\"9\"/><damage index=\"0\" fade=\"1\"/>"
                   "<powerup infravision=\"4\"/><powerup_assign invisibility=\"0\"/>"
                   "<shape type=\"1\" subtype=\"0\" value=\"99\"/></player>")
                  .empty());
  // A second file changes the same tables again before the reset.
  ASSERT_TRUE(read("<player energy=\"2\"><item index=\"5\" type=\"8\"/></player>").empty());
  // The second reading builds on the first: energy goes from 1 to 2 and the legs keep 99. Reading
  // alone restores nothing.
  EXPECT_EQ(2, player_settings.InitialEnergy);
  EXPECT_EQ(8, player_initial_items[5].item_type);
  EXPECT_EQ(99, player_shapes.legs[0]);

  reset_configuration_values();
  EXPECT_EQ(settings.InitialEnergy, player_settings.InitialEnergy);
  EXPECT_EQ(settings.PlayerSelfLuminosity, player_settings.PlayerSelfLuminosity);
  EXPECT_EQ(settings.CanSwim, player_settings.CanSwim);
  EXPECT_EQ(settings.Vulnerability, player_settings.Vulnerability);
  // Compares the whole struct with the copy, so a shape other than the changed legs would be
  // noticed too.
  EXPECT_EQ(0, std::memcmp(&shapes, &player_shapes, sizeof(shapes)));
  EXPECT_EQ(_item_magnum_magazine, player_initial_items[5].item_type);
  EXPECT_EQ(10, damage_response_definitions[0].fade);
  EXPECT_EQ(5400, player_powerup_durations.InfravisionDuration);
  EXPECT_EQ(_item_invisibility_powerup, player_powerups.Powerup_Invisibility);

  // And the next pass starts from them again.
  ASSERT_TRUE(read("<player stripped=\"5\"/>").empty());
  // Neither the 1 nor the 2 read before the reset comes back when a later file leaves the energy
  // out.
  EXPECT_EQ(150, player_settings.InitialEnergy);
  EXPECT_EQ(5, player_settings.StrippedEnergy);
}

} // namespace
