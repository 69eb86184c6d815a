// The interface's entry points: inventory screens, and the "interface"
// element with its children.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HUDRenderer.h"
#include "game_window.h"
#include "hud_fixture.h"
#include "items.h"
#include "map.h"
#include "zml_fixtures.h"

namespace {

int16 screen_of(int16 player_index)
{
  // interface_flags holds the screen number and the redraw mark side by side, so each helper masks
  // out its own part.
  return int16(player_data_at(size_t(player_index))->interface_flags & INVENTORY_SCREEN_MASK);
}
bool inventory_marked(int16 player_index)
{
  return (player_data_at(size_t(player_index))->interface_flags & INVENTORY_DIRTY_BIT) != 0;
}

class InventoryScreens : public HudWorld {
protected:
  void empty_handed()
  {
    // Afterwards no kind has anything in it, and a test adds just the items it needs.
    for (int16 item = 0; item < NUMBER_OF_ITEMS; ++item)
      carry(item, NONE);
  }
};

TEST_F(InventoryScreens, PickingSkipsKindsThePlayerHasNothingOf)
{
  empty_handed();
  carry(_item_magnum, 1);           // weapons, screen 0
  carry(_item_shotgun_magazine, 2); // ammunition, screen 1
  carry(_item_uplink_chip, 1);      // items, screen 3
  // The expected sequences below rest on these kinds, so the test stops here if an item belongs to
  // another one.
  ASSERT_EQ(0, item_type_kind(_item_magnum));
  ASSERT_EQ(1, item_type_kind(_item_shotgun_magazine));
  ASSERT_EQ(3, item_type_kind(_item_uplink_chip));
  force_inventory_screen(0, 0);
  std::vector<int16> forward, backward;
  for (int i = 0; i < 4; ++i) {
    pick_inventory_screen(1);
    forward.push_back(screen_of(0));
  }
  for (int i = 0; i < 4; ++i) {
    pick_inventory_screen(-1);
    backward.push_back(screen_of(0));
  }
  // Forward from 0, kind 2 is empty, so 1 is followed by 3; then 4 and 5 are empty and it wraps to
  // 0. Backward starts at 1, where the first loop ended, and goes 0, 3, 1, 0.
  EXPECT_EQ((std::vector<int16>{1, 3, 0, 1}), forward) << "one player: screens 0 to 5 only";
  EXPECT_EQ((std::vector<int16>{0, 3, 1, 0}), backward);
  EXPECT_TRUE(inventory_marked(0));
  EXPECT_EQ(INVENTORY_SCREEN_TIMER, player(0)->interface_decay);

  // A second player makes the score screen a stop both ways.
  add_player(1, 1);
  // Starting from 3, the empty kinds 4 and 5 are passed over and the score screen comes next, then
  // 0 again. One step back from 0 returns to it.
  force_inventory_screen(0, 3);
  pick_inventory_screen(1);
  EXPECT_EQ(_score_screen, screen_of(0));
  pick_inventory_screen(1);
  EXPECT_EQ(0, screen_of(0));
  pick_inventory_screen(-1);
  EXPECT_EQ(_score_screen, screen_of(0));
}

TEST_F(InventoryScreens, PickingWithNothingCarriedEndsOnTheLastScreenTested)
{
  empty_handed();
  for (int16 s = 0; s < NUMBER_OF_ITEM_TYPES; ++s) {
    SCOPED_TRACE(s);
    force_inventory_screen(0, s);
    pick_inventory_screen(1);
    // With every kind empty the search gives up after five steps and stays where it stopped. From
    // 2, forward tries 3, 4, 5, 0, 1 and ends on 1; backward tries 1, 0, 5, 4, 3 and ends on 3.
    EXPECT_EQ((s + 5) % 6, screen_of(0)) << "forward: s + n - 1";
    force_inventory_screen(0, s);
    pick_inventory_screen(0);
    EXPECT_EQ((s + 1) % 6, screen_of(0)) << "backward (a direction of 0 too): s + 1";
  }
}

TEST_F(InventoryScreens, ItemChangesAndTheScoreScreen)
{
  force_inventory_screen(0, 1);
  // Only the redraw mark is cleared and the screen number stays, so a mark seen below must come
  // from inventory_item_changed.
  player(0)->interface_flags = uint16(player(0)->interface_flags & ~INVENTORY_DIRTY_BIT);
  inventory_item_changed(0, _item_invisibility_powerup);
  EXPECT_EQ(1, screen_of(0)) << "a powerup never switches";
  EXPECT_TRUE(inventory_marked(0));
  inventory_item_changed(0, _item_magnum_magazine);
  EXPECT_EQ(1, screen_of(0)) << "the shown kind only redraws";
  inventory_item_changed(0, _item_magnum);
  EXPECT_EQ(0, screen_of(0));
  inventory_item_changed(0, NONE);
  EXPECT_EQ(0, screen_of(0));

  // Zero means screen 0 with no redraw mark, so either effect of the first call would show.
  player(0)->interface_flags = 0;
  show_scores_inventory_screen(0);
  EXPECT_EQ(0, screen_of(0)) << "only in games that show scores";
  EXPECT_FALSE(inventory_marked(0));
  // The game option is all that changes between the two calls, so it alone decides whether the
  // score screen appears.
  dynamic_world->game_information.game_options = 0x100;
  show_scores_inventory_screen(0);
  EXPECT_EQ(_score_screen, screen_of(0));
  EXPECT_TRUE(inventory_marked(0));
}

// The "interface" element and its children.
class HudInterfaceElements : public HudWorld {
protected:
  void SetUp() override
  {
    HudWorld::SetUp();
    // The tree hangs under an unnamed root, so the tests can feed it a whole "interface" element
    // as a document would.
    root.attach_child(interface_parser_tree());
  }
  void TearDown() override
  {
    // The parsed values land in global tables that outlast the test, so they are put back before
    // the world is taken down.
    root.reset_descendant_values();
    HudWorld::TearDown();
  }
  bool parse(const std::string& text)
  {
    // Success needs both a true result and no recorded error. The text goes inside an "interface"
    // element, so a test of that element's own attributes has to call parse_block itself.
    RecordingDataBlock block;
    const bool ok = parse_block(block, &root, "<interface>" + text + "</interface>");
    errors = block.interpret_errors;
    return ok && errors.empty();
  }
  XML_ElementParser root{""};
  std::vector<std::string> errors;
};

TEST_F(HudInterfaceElements, WeaponAndAmmoDisplaysChangeTheGivenFieldsAndReset)
{
  ASSERT_TRUE(parse("<weapon index=\"3\" shape=\"99\" start_x=\"12\" multiple=\"true\">"
                    "<ammo index=\"1\" type=\"1\" across=\"40\" right_to_left=\"false\"/></weapon>"));
  // Weapon 3 was given only some of its attributes, and just one of its two ammo displays; the
  // rest must keep the built-in values.
  const weapon_interface_data& d = weapon_interface_definitions[3];
  EXPECT_EQ(99, d.weapon_panel_shape);
  EXPECT_EQ(12, d.weapon_name_start_x);
  EXPECT_TRUE(d.multi_weapon);
  EXPECT_EQ(430, d.weapon_name_start_y) << "what was not given stays";
  EXPECT_EQ(1, d.ammo_data[1].type);
  EXPECT_EQ(40, d.ammo_data[1].ammo_across);
  EXPECT_FALSE(d.ammo_data[1].right_to_left);
  EXPECT_EQ(390, d.ammo_data[1].screen_left);
  EXPECT_EQ(2, d.ammo_data[0].type) << "the other trigger stays";

  // The indices 10 and -1 lie just outside the table of ten weapons, and 65536 is one more than 16
  // unsigned bits hold. The others lack an index, carry an unknown attribute or name a third ammo
  // display.
  const char* refused[] = {
      "<weapon index=\"10\"/>",
      "<weapon index=\"-1\"/>",
      "<weapon shape=\"5\"/>",
      "<weapon index=\"4\" colour=\"1\"/>",
      "<weapon index=\"4\"><ammo index=\"2\" type=\"0\"/></weapon>",
      "<weapon index=\"4\"><ammo type=\"0\"/></weapon>",
      "<weapon index=\"4\" shape=\"65536\"/>",
  };
  for (const char* text : refused) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(parse(text));
  }
  EXPECT_EQ(41, weapon_interface_definitions[4].weapon_panel_shape);
  EXPECT_EQ(2, weapon_interface_definitions[4].ammo_data[0].type) << "refused ammo changes nothing";

  // A refused ammo display leaves its weapon changed.
  EXPECT_FALSE(parse("<weapon index=\"5\" shape=\"77\"><ammo index=\"7\" type=\"2\"/></weapon>"));
  // The weapon's own attributes are not undone when a child element is refused, although the parse
  // as a whole fails.
  EXPECT_EQ(77, weapon_interface_definitions[5].weapon_panel_shape);

  // The reset must also undo weapon 5, which was changed by a parse that failed.
  root.reset_descendant_values();
  EXPECT_EQ(40, weapon_interface_definitions[3].weapon_panel_shape);
  EXPECT_EQ(439, weapon_interface_definitions[3].weapon_name_start_x);
  EXPECT_FALSE(weapon_interface_definitions[3].multi_weapon);
  EXPECT_EQ(2, weapon_interface_definitions[3].ammo_data[1].type);
  EXPECT_EQ(36, weapon_interface_definitions[5].weapon_panel_shape);
}

TEST_F(HudInterfaceElements, WeaponAndAmmoRefusalsNameTheirReasonsAndChangeNothing)
{
  // Reasons are listed in the order they are reported. A refused index gives two, the bad value
  // and then the missing attribute, because it does not count as given. The top of 40000 is beyond
  // the 32767 of a signed 16-bit field.
  const struct {
    const char* text;
    std::vector<std::string> reasons;
  } rows[] = {
      {"<weapon index=\"10\" shape=\"1\"/>", {"out of range", "attributes missing"}},
      {"<weapon index=\"x\" shape=\"1\"/>", {"bad numerical value", "attributes missing"}},
      {"<weapon shape=\"1\"/>", {"attributes missing"}},
      {"<weapon index=\"4\" multiple=\"often\"/>", {"bad boolean value"}},
      {"<weapon index=\"4\" top=\"40000\"/>", {"out of range"}},
      {"<weapon index=\"4\" colour=\"1\"/>", {"unrecognized tag"}},
      {"<weapon index=\"4\"><ammo index=\"2\" type=\"0\"/></weapon>", {"out of range", "attributes missing"}},
      {"<weapon index=\"4\"><ammo type=\"0\"/></weapon>", {"attributes missing"}},
      {"<weapon index=\"4\"><ammo index=\"0\" bullet_shape=\"-1\"/></weapon>", {"out of range"}},
      {"<weapon index=\"4\"><ammo index=\"0\" right_to_left=\"2\"/></weapon>", {"bad boolean value"}},
      {"<weapon index=\"4\"><ammo index=\"0\" shape=\"1\"/></weapon>", {"unrecognized tag"}},
  };
  // This is a copy and not a reference, since comparing the table with itself would always
  // succeed.
  const weapon_interface_data before = weapon_interface_definitions[4];
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_FALSE(parse(row.text));
    std::vector<std::string> reasons;
    // Only the text after the last ": " is the reason; what stands before it is cut off, so the
    // rows need not spell it out.
    for (const std::string& error : errors)
      reasons.push_back(error.substr(error.rfind(": ") + 2));
    EXPECT_EQ(row.reasons, reasons);
    const weapon_interface_data& d = weapon_interface_definitions[4];
    // These six fields are the ones the rows try to set.
    EXPECT_EQ(before.weapon_panel_shape, d.weapon_panel_shape);
    EXPECT_EQ(before.standard_weapon_panel_top, d.standard_weapon_panel_top);
    EXPECT_EQ(before.multi_weapon, d.multi_weapon);
    EXPECT_EQ(before.ammo_data[0].type, d.ammo_data[0].type);
    EXPECT_EQ(before.ammo_data[0].bullet_shape, d.ammo_data[0].bullet_shape);
    EXPECT_EQ(before.ammo_data[0].right_to_left, d.ammo_data[0].right_to_left);
  }
}

TEST_F(HudInterfaceElements, OathStringSetAndMotionSensorSetting)
{
  EXPECT_EQ(NONE, interface_oath_string_set());
  EXPECT_TRUE(parse("<grimwatch stringset_index=\"140\"/>"));
  EXPECT_EQ(140, interface_oath_string_set());
  EXPECT_FALSE(parse("<grimwatch stringset_index=\"-2\"/>"));
  EXPECT_EQ(NONE, interface_oath_string_set()) << "a refused value leaves the element without one";
  // The value is set to 140 again so that the bare element below has something to clear.
  EXPECT_TRUE(parse("<grimwatch stringset_index=\"140\"/>"));
  EXPECT_TRUE(parse("<grimwatch/>"));
  EXPECT_EQ(NONE, interface_oath_string_set()) << "without the attribute: the built-in oath";

  EXPECT_FALSE(parse("<interface_extra/>")) << "an unknown child is reported";
  RecordingDataBlock block;
  // The attribute belongs to "interface" itself, so parse(), which writes that tag without
  // attributes, cannot be used. An unknown name is reported and leaves the sensor shown.
  EXPECT_FALSE(parse_block(block, &root, "<interface sensor=\"1\"/>"));
  EXPECT_TRUE(interface_motion_sensor_shown());
  // Last: hidden for the rest of the run, resets or not.
  EXPECT_TRUE(parse_block(block, &root, "<interface motion_sensor=\"false\"/>"));
  root.reset_descendant_values();
  EXPECT_FALSE(interface_motion_sensor_shown());
  // Asking for the sensor again is accepted without an error; the check that it stays hidden after
  // a reset comes before this line.
  EXPECT_TRUE(parse_block(block, &root, "<interface motion_sensor=\"true\"/>"));
}

} // namespace
