// The HUD's parts: what each draws for the viewed player, and when.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "HUDRenderer.h"
#include "csstrings.h"
#include "font_fixtures.h"
#include "game_window.h"
#include "hud_fixture.h"
#include "items.h"
#include "map.h"

namespace {

using strings = std::vector<std::string>;

class HudParts : public HudWorld {
protected:
  // The sample fonts as the interface's, for the inventory's lines.
  void open_fonts()
  {
    fonts.reset(new fontfx::fonts_directory());
    open_interface_fonts();
  }
  void TearDown() override
  {
    if (fonts)
      close_interface_fonts();
    HudWorld::TearDown();
  }
  std::unique_ptr<fontfx::fonts_directory> fonts;

  // Line n of the inventory rectangle (352, 204, 454, 384) in interface
  // font 0's lines, with its left and right as given.
  static std::string line(int16 n, int left = 204, int right = 384)
  {
    const int h = interface_font_line_height(0);
    return std::to_string(352 + n * h) + " " + std::to_string(left) + " " + std::to_string(352 + (n + 1) * h) + " " +
           std::to_string(right);
  }
  // The left of a text right-aligned in the header line.
  static int right_aligned(const char* text) { return 384 - interface_text_width(0, text) - 2; }
};

// The energy bar's three levels of 150 and its short bars, in rectangle 2
// (464, 181, 475, 361: 180 wide, 11 high).
TEST_F(HudParts, EnergyBarLevelsAndShortBars)
{
  struct energy_case {
    int16 energy;
    strings drawn;
  };
  const energy_case cases[] = {
      {150,
       {"rect 0 464 361 475 361 from 0 180 11 180", "at 2 353 464", "rect 1 464 181 475 353 from 0 0 11 172"}},
      // One pixel of level two: the background is level one's full body.
      {151, {"rect 1 464 182 475 361 from 0 1 11 180"}},
      {-5, {"rect 0 464 181 475 361 from 0 0 11 180"}},
      {0, {"rect 0 464 181 475 361 from 0 0 11 180"}},
      {75, {"rect 0 464 271 475 361 from 0 90 11 180", "at 2 263 464", "rect 1 464 181 475 263 from 0 0 11 82"}},
      {300,
       {"rect 1 464 361 475 361 from 0 180 11 180", "at 4 353 464", "rect 3 464 181 475 353 from 0 0 11 172"}},
      {320, {"rect 3 464 205 475 361 from 0 24 11 180", "at 6 197 464", "rect 5 464 181 475 197 from 0 0 11 16"}},
      {450,
       {"rect 3 464 361 475 361 from 0 180 11 180", "at 6 353 464", "rect 5 464 181 475 353 from 0 0 11 172"}},
      // 16 pixels: the cap's right half, 8 wide, ends the bar.
      {14,
       {"rect 0 464 197 475 361 from 0 16 11 180", "rect 2 464 189 475 197 from 0 0 11 8",
        "rect 1 464 181 475 189 from 0 0 11 8"}},
      // 18 pixels: the whole cap.
      {15, {"rect 0 464 199 475 361 from 0 18 11 180", "at 2 191 464", "rect 1 464 181 475 191 from 0 0 11 10"}},
      // 3 pixels: one pixel of the cap's right edge.
      {3, {"rect 0 464 184 475 361 from 0 3 11 180", "rect 2 464 183 475 184 from 0 7 11 8"}},
  };
  for (const energy_case& c : cases) {
    SCOPED_TRACE(c.energy);
    hud.calls.clear();
    player(0)->suit_energy = c.energy;
    hud.draw_energy_bar(NONE);
    EXPECT_EQ(c.drawn, hud.calls);
  }
}

TEST_F(HudParts, EnergyBarOnlyWhenMarkedOrForced)
{
  player(0)->suit_energy = 150;
  hud.draw_energy_bar(1);
  EXPECT_TRUE(hud.calls.empty());
  flag_energy_redraw();
  hud.draw_energy_bar(1);
  EXPECT_EQ(3u, hud.calls.size());
  hud.calls.clear();
  hud.draw_energy_bar(1);
  EXPECT_TRUE(hud.calls.empty()) << "the mark is cleared by the drawing";
}

// Rectangle 1 (464, 398, 475, 578); the bar is full at 10800.
TEST_F(HudParts, OxygenBarIsFullAboveItsMaximumAndFollowsEverySixtyTicks)
{
  player(0)->suit_oxygen = 20000;
  hud.draw_oxygen_bar(NONE);
  EXPECT_EQ((strings{"rect 7 464 578 475 578 from 0 180 11 180", "at 9 570 464",
                     "rect 8 464 398 475 570 from 0 0 11 172"}),
            hud.calls);

  player(0)->suit_oxygen = 5400;
  const int16 ticks[] = {30, 30, 1, 59, 1, 1};
  const bool redrawn[] = {false, false, true, false, false, true};
  for (size_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    hud.calls.clear();
    hud.draw_oxygen_bar(ticks[i]);
    EXPECT_EQ(redrawn[i], !hud.calls.empty()) << "redrawn once the countdown of 60 goes below 0";
  }
  EXPECT_EQ("at 9 480 464", hud.calls[1]) << "half the oxygen: 90 pixels";

  hud.calls.clear();
  flag_oxygen_redraw();
  hud.draw_oxygen_bar(1);
  EXPECT_FALSE(hud.calls.empty()) << "a mark redraws at once";

  player(0)->suit_oxygen = -40;
  hud.calls.clear();
  hud.draw_oxygen_bar(NONE);
  EXPECT_EQ(strings{"rect 7 464 398 475 578 from 0 0 11 180"}, hud.calls) << "no oxygen: an empty bar";
}

// Weapon rectangle 6 is (352, 384, 454, 596); its names are string set 137.
TEST_F(HudParts, WeaponDisplayPicturesAndNames)
{
  char magnum[256], shotgun[256];
  get_cstring_copy(magnum, 137, 1);
  get_cstring_copy(shotgun, 137, 7);
  const std::string cleared = "fill 352 384 454 596 5";
  struct weapon_case {
    const char* what;
    int16 weapon, item, count;
    strings drawn;
  };
  const weapon_case cases[] = {
      {"one pistol", 1, _item_magnum, 1,
       {cleared, "at 37 517 366", "at 42 420 366", "text '" + std::string(magnum) + "' 432 420 444 596 35 1 3"}},
      {"two pistols", 1, _item_magnum, 2,
       {cleared, "at 37 517 366", "at 38 420 366", "text '" + std::string(magnum) + "' 432 420 444 596 35 1 3"}},
      {"one shotgun", 7, _item_shotgun, 1,
       {cleared, "at 47 451 373", "text '" + std::string(shotgun) + "' 432 420 444 596 35 1 3"}},
      {"two shotguns", 7, _item_shotgun, 2,
       {cleared, "at 48 451 361", "text '" + std::string(shotgun) + "' 432 420 444 596 35 1 3"}},
      {"fists: no picture, an empty name rectangle", 0, _item_knife, 1,
       {cleared, "text 'FISTS' 433 384 432 596 35 1 3"}},
      {"the ball without a ball: no name", 8, _item_light_blue_ball, 0, {cleared, "at 55 465 366"}},
      {"nothing wanted", NONE, _item_knife, 0, {cleared}},
  };
  for (const weapon_case& c : cases) {
    SCOPED_TRACE(c.what);
    hud.calls.clear();
    hud_dirty = hud_dirty_flags();
    carry(c.item, c.count);
    want_weapon(c.weapon, 0, 0);
    hud.draw_weapon_display(true);
    EXPECT_EQ(c.drawn, hud.calls);
    EXPECT_FALSE(hud_dirty.weapon);
    EXPECT_EQ(c.weapon != NONE, hud_dirty.ammo) << "a drawn weapon has its ammunition redrawn after it";
    carry(c.item, NONE);
  }

  // The ball carried names it.
  char ball[256];
  item_display_name(ball, _item_red_ball, false);
  carry(_item_red_ball, 1);
  want_weapon(8, 0, 0);
  hud.calls.clear();
  hud.draw_weapon_display(true);
  EXPECT_EQ("text '" + std::string(ball) + "' 432 402 444 596 35 1 3", hud.calls.back());
}

TEST_F(HudParts, BulletRows)
{
  // The pistol: 8 bullets of 5 by 14 in one row at (517, 412), shapes 31
  // and 32; the second pistol's row at 452 fills from the left.
  struct bullet_case {
    int16 rounds;
    int16 trigger;
    strings drawn;
  };
  const bullet_case cases[] = {
      {0, 0, {"at 32 517 412"}},
      {8, 0, {"at 31 517 412"}},
      {20, 0, {"at 31 517 412"}},
      {-3, 0, {"at 32 517 412"}},
      {3, 0, {"rect 32 412 517 426 542 from 0 0 14 25", "rect 31 412 542 426 557 from 0 0 14 15"}},
      {3, 1, {"rect 31 412 452 426 467 from 0 0 14 15", "rect 32 412 467 426 492 from 0 0 14 25"}},
  };
  carry(_item_magnum, 2);
  for (const bullet_case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rounds) + " in trigger " + std::to_string(c.trigger));
    hud.calls.clear();
    want_weapon(1, c.trigger == 0 ? c.rounds : int16(0), c.trigger == 1 ? c.rounds : int16(0));
    hud.draw_trigger_ammo(c.trigger);
    EXPECT_EQ(c.drawn, hud.calls);
  }

  // The rifle's 13 by 4 grid at (391, 368), rows 10 apart: 30 rounds are two
  // full rows, a row of 4 from the right, and one empty row.
  want_weapon(3, 30, 0);
  hud.calls.clear();
  hud.draw_trigger_ammo(0);
  EXPECT_EQ((strings{"at 33 391 368", "at 33 391 378", "rect 33 388 391 398 407 from 0 0 10 16",
                     "rect 34 388 407 398 443 from 0 0 10 36", "at 34 391 398"}),
            hud.calls);

  // The second pistol's display shows nothing while one pistol is carried.
  carry(_item_magnum, 1);
  want_weapon(1, 3, 3);
  hud.calls.clear();
  hud.draw_trigger_ammo(1);
  EXPECT_TRUE(hud.calls.empty());
}

TEST_F(HudParts, EnergyGauge)
{
  // The fusion pistol's gauge: 38 by 57 at (414, 366), full at 20, frame and
  // filled part in colour 0, the empty part in colour 1.
  struct gauge_case {
    int16 rounds;
    strings drawn;
  };
  const gauge_case cases[] = {
      {20, {"frame 366 414 423 452 0", "fill 367 415 422 451 0", "fill 367 415 367 451 1"}},
      {30, {"frame 366 414 423 452 0", "fill 367 415 422 451 0", "fill 367 415 367 451 1"}},
      {0, {"frame 366 414 423 452 0", "fill 422 415 422 451 0", "fill 367 415 422 451 1"}},
      {10, {"frame 366 414 423 452 0", "fill 395 415 422 451 0", "fill 367 415 395 451 1"}},
  };
  for (const gauge_case& c : cases) {
    SCOPED_TRACE(c.rounds);
    hud.calls.clear();
    want_weapon(2, c.rounds, 0);
    hud.draw_trigger_ammo(0);
    EXPECT_EQ(c.drawn, hud.calls);
  }
}

// Displays that ZML may change: a zero "across" divides nothing, colours
// outside the interface's are not drawn.
TEST_F(HudParts, AmmunitionDisplaysFromZmlThatCannotBeDrawn)
{
  weapon_interface_definitions[2].ammo_data[0].ammo_across = 0;
  want_weapon(2, 5, 0);
  hud.draw_trigger_ammo(0);
  EXPECT_EQ((strings{"frame 366 414 423 452 0", "fill 422 415 422 451 0", "fill 367 415 422 451 1"}), hud.calls)
      << "a gauge with no full value shows empty";

  weapon_interface_definitions[2].ammo_data[0].ammo_across = 20;
  weapon_interface_definitions[2].ammo_data[0].bullet_shape = 26;
  hud.calls.clear();
  hud.draw_trigger_ammo(0);
  EXPECT_TRUE(hud.calls.empty());

  weapon_interface_definitions[1].ammo_data[0].ammo_across = 0;
  want_weapon(1, 5, 0);
  hud.calls.clear();
  hud.draw_trigger_ammo(0);
  EXPECT_TRUE(hud.calls.empty()) << "bullets without a row width";
}

// Rectangle 5 (352, 204, 454, 384) in lines of interface font 0; the first
// line is the header.
TEST_F(HudParts, InventoryListsTheItemsOfTheScreen)
{
  open_fonts();
  const int16 h = interface_font_line_height(0);
  ASSERT_GT(h, 0) << "interface font 0 must be open";
  EXPECT_EQ((454 - 352) / h, inventory_line_count());
  carry(_item_magnum_magazine, 1);
  carry(_item_plasma_magazine, 3);
  carry(_item_magnum, 1);
  force_inventory_screen(0, 1);
  char one[256], three[256], header[256];
  item_display_name(one, _item_magnum_magazine, false);
  item_display_name(three, _item_plasma_magazine, true);
  inventory_header_text(header, 1);
  hud.draw_inventory(false);
  const std::string below_header = std::to_string(352 + h) + " 204 454 384";
  EXPECT_EQ((strings{"fill " + line(0) + " 4", "text '" + std::string(header) + "' " + line(0, 206) + " 2 0 3",
                     "fill " + below_header + " 5", "fill " + line(1, 204, 229) + " 5",
                     "text '" + std::string(one) + "' " + line(1, 229) + " 2 0 3",
                     "text '  1' " + line(1, 206) + " 2 3 3", "fill " + line(2, 204, 229) + " 5",
                     "text '" + std::string(three) + "' " + line(2, 229) + " 2 0 3",
                     "text '  3' " + line(2, 206) + " 2 3 3"}),
            hud.calls);
  EXPECT_FALSE(player(0)->interface_flags & INVENTORY_DIRTY_BIT);
  hud.calls.clear();
  hud.draw_inventory(false);
  EXPECT_TRUE(hud.calls.empty()) << "drawn only when marked";

  // Items the level's environment forbids are dimmed.
  const int16 kept = static_world->environment_flags;
  static_world->environment_flags = ~item_definition_at(_item_magnum_magazine)->invalid_environments;
  hud.draw_inventory(true);
  const bool forbidden = !item_allowed_in_environment(_item_magnum_magazine);
  static_world->environment_flags = kept;
  EXPECT_EQ("text '" + std::string(one) + "' " + line(1, 229) + " 2 0 " + (forbidden ? "15" : "3"), hud.calls[4]);
}

TEST_F(HudParts, InventoryWithMoreItemsThanLinesShowsOneLineFewer)
{
  open_fonts();
  int16 carried = 0;
  for (int16 item = 1; item < NUMBER_OF_ITEMS; ++item)
    if (item_type_kind(item) == 1) {
      carry(item, 2);
      ++carried;
    }
  // A rectangle of six lines and a part of one: five item lines.
  screen_rectangle* r = interface_rectangle_at(5);
  const screen_rectangle kept = *r;
  r->bottom = int16(r->top + 6 * interface_font_line_height(0) + 3);
  ASSERT_EQ(6, inventory_line_count());
  ASSERT_GT(carried, 5) << "more ammunition kinds than item lines";
  force_inventory_screen(0, 1);
  hud.draw_inventory(false);
  *r = kept;
  EXPECT_EQ(5u, hud.calls_starting("text '  2'").size());
}

TEST_F(HudParts, ScoreScreenHeaderAndLines)
{
  open_fonts();
  const int16 second = add_player(1, 3);
  strncpy(player(0)->name, "Ana", 4);
  strncpy(player(second)->name, "Bo", 3);
  game_setup_data& game = dynamic_world->game_information;
  // A player's line of the scores: its name, colour and ranking text.
  struct score_line {
    const char* name;
    const char* ranking;
    int16 color;
  };
  struct header_case {
    const char* what;
    int32 time_remaining;
    int16 options, type;
    std::string right;
    // Best first: in kill counts Ana's suicide puts her behind Bo; in the
    // other types both have nothing yet and keep their order.
    score_line lines[2];
  };
  player(0)->total_damage_given.kills = 3;
  player(0)->damage_taken[0].kills = 1;
  player(second)->total_damage_given.kills = 5;
  const score_line ana_behind[] = {{"Bo", "0", 9}, {"Ana", "-1", 6}};
  const header_case cases[] = {
      {"the time left", 30 * 125, 0, 0, "text '2:05' " + line(0, right_aligned("2:05")) + " 2 0 3",
       {ana_behind[0], ana_behind[1]}},
      {"the last minute", 30 * 59999 + 29, 0x200, 0, "text '999:59' " + line(0, right_aligned("999:59")) + " 2 0 3",
       {ana_behind[0], ana_behind[1]}},
      {"the kills still needed", 0x7FFFFFFF, 0x200, 1, "text '5' " + line(0, right_aligned("5")) + " 2 0 3",
       {{"Ana", "0%", 6}, {"Bo", "0%", 9}}},
      {"a kill-limit game of another type", 0x7FFFFFFF, 0x200, 2, "", {{"Ana", "0", 6}, {"Bo", "0", 9}}},
      {"no kill limit", 0x7FFFFFFF, 0, 0, "", {ana_behind[0], ana_behind[1]}},
  };
  for (const header_case& c : cases) {
    SCOPED_TRACE(c.what);
    game.game_time_remaining = c.time_remaining;
    game.game_options = c.options;
    game.game_type = c.type;
    game.kill_limit = 10;
    force_inventory_screen(0, _score_screen);
    hud.calls.clear();
    hud.draw_inventory(false);
    // The header, the lines cleared, then the header's right text.
    ASSERT_GE(hud.calls.size(), 4u);
    strings lines;
    for (int row = 0; row < 2; ++row) {
      const score_line& l = c.lines[row];
      const int rank = 384 - interface_text_width(0, l.ranking);
      const std::string colour = " 2 0 " + std::to_string(l.color);
      lines.push_back("text '" + std::string(l.name) + "' " + line(row + 1, 206, rank) + colour);
      lines.push_back("text '" + std::string(l.ranking) + "' " + line(row + 1, rank) + colour);
    }
    EXPECT_EQ(c.right.empty() ? lines[0] : c.right, hud.calls[3]);
    // Each player in its own colour, the ranking in the line's last pixels.
    EXPECT_EQ(lines, strings(hud.calls.end() - 4, hud.calls.end()));
  }
}

TEST_F(HudParts, PartsAreDrawnWhenMarkedOrForcedAndOnlyThen)
{
  dynamic_world->game_information.game_options = 0x20; // no motion sensor
  hud_oxygen_countdown = 60;
  player(0)->interface_flags = uint16(player(0)->interface_flags & ~INVENTORY_DIRTY_BIT);
  want_weapon(1, 8, 0);
  EXPECT_FALSE(hud.draw_dirty_parts(1));
  EXPECT_TRUE(hud.calls.empty());

  flag_energy_redraw();
  EXPECT_TRUE(hud.draw_dirty_parts(1));
  EXPECT_EQ(3u, hud.calls.size()) << "the energy bar alone";

  hud.calls.clear();
  flag_weapon_redraw();
  EXPECT_TRUE(hud.draw_dirty_parts(1));
  EXPECT_EQ(strings{"at 31 517 412"}, hud.calls_starting("at 31")) << "the ammunition follows the weapon";

  // Forced: every part; one player has no name or network panel.
  player(0)->suit_energy = 150;
  player(0)->suit_oxygen = 10800;
  hud.calls.clear();
  EXPECT_TRUE(hud.draw_dirty_parts(NONE));
  EXPECT_TRUE(hud.calls_starting("at 30 ").empty());
  EXPECT_FALSE(hud.calls_starting("fill 352 384 454 596").empty());
  EXPECT_FALSE(hud.calls_starting("fill " + line(0)).empty());
  EXPECT_EQ(strings{"at 2 353 464"}, hud.calls_starting("at 2 ")) << "the energy bar";
  EXPECT_EQ(strings{"at 9 570 464"}, hud.calls_starting("at 9 ")) << "the oxygen bar";

  // Two players: the network panel and the viewed player's name, forced only.
  add_player(0, 2);
  strncpy(player(0)->name, "Ana", 4);
  player(0)->color = 2;
  hud.calls.clear();
  hud.draw_dirty_parts(NONE);
  EXPECT_EQ(strings{"at 30 291 321"}, hud.calls_starting("at 30 "));
  EXPECT_EQ(strings{"text 'Ana' 326 300 338 473 3 2 8"}, hud.calls_starting("text 'Ana'"));
  hud.calls.clear();
  flag_energy_redraw();
  hud.draw_dirty_parts(1);
  EXPECT_TRUE(hud.calls_starting("at 30 ").empty());
}

} // namespace
