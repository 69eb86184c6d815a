// A one-room world with players for the HUD's tests, and a HUD that writes
// down each primitive it is asked to draw.
#ifndef CORVANE_TESTS_HUD_FIXTURE_H
#define CORVANE_TESTS_HUD_FIXTURE_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HUDRenderer.h"
#include "player.h"
#include "weapons.h"

// Each primitive as one line: "fill T L B R c", "frame T L B R c",
// "at S x y", "rect S T L B R from T L B R" (or "from all"),
// "text 'T' T L B R flags font colour".
class RecordingHud : public HUD_Class {
public:
  std::vector<std::string> calls;
  // The calls whose line starts with the prefix.
  std::vector<std::string> calls_starting(const std::string& prefix) const;

  void refresh_motion_sensor(int16) override {}
  void sweep_motion_sensor(int16) override {}
  void paint_sensor_shape(int16, int16, uint16, bool) override {}
  void erase_sensor_blip(world_point2d, uint16) override {}
  void draw_sensor_blip(world_point2d, uint16) override {}
  void blit_shape_to_rect(uint16 shape, const screen_rectangle& destination, const screen_rectangle* source) override;
  void blit_shape_at(uint16 shape, int16 x, int16 y, bool flag) override;
  void draw_text_box(const char* text, const screen_rectangle& rectangle, int16 flags, int16 font_index,
                     int16 color_index) override;
  void fill_color_rect(const screen_rectangle& rectangle, int16 color_index) override;
  void frame_color_rect(const screen_rectangle& rectangle, int16 color_index) override;
  void open_sensor_clip() override {}
  void close_sensor_clip() override {}
};

std::string rectangle_text(const screen_rectangle& r);

// One room of 1024 with a start; players made through player_create, the
// first one local and viewed.  The HUD's marks, the weapon displays and the
// game's options are put back after each test.
class HudWorld : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  // The room afresh, with one player.
  void make_world();
  int16 add_player(int16 team = 0, int16 color = 0);
  static player_data* player(int16 index) { return player_data_at(size_t(index)); }
  // The viewed player switching to the weapon with rounds in its triggers.
  static void want_weapon(int16 weapon, int16 primary_rounds, int16 secondary_rounds);
  static void carry(int16 item, int16 count) { player(0)->items[item] = count; }

  RecordingHud hud;

private:
  weapon_interface_data kept_definitions[MAXIMUM_WEAPON_INTERFACE_DEFINITIONS];
};

#endif
