/*
 * Builds the small world the HUD tests run in and turns the HUD's shape, text, fill and frame
 * calls into lines of text. The lines gather in call order until a test clears them, so a test can
 * compare both content and sequence. The world lives in globals, which is why SetUp saves the
 * weapon displays before building it and TearDown puts shared state back.
 */
#include "hud_fixture.h"

#include <algorithm>
#include <cstdio>

#include "items.h"
#include "map.h"
#include "monsters.h"
#include "world_fixtures.h"

std::string rectangle_text(const screen_rectangle& r)
{
  // Four ints of up to 11 characters, three spaces and the terminator need 48 bytes, so 64 never
  // truncates.
  char text[64];
  snprintf(text, sizeof(text), "%d %d %d %d", r.top, r.left, r.bottom, r.right);
  return text;
}

// Matches plain characters, not whole numbers: "at 3" also finds "at 31 517 412", while "at 30 "
// with its space finds shape 30 alone.
std::vector<std::string> RecordingHud::calls_starting(const std::string& prefix) const
{
  std::vector<std::string> found;
  for (const std::string& c : calls)
    if (c.compare(0, prefix.size(), prefix) == 0)
      found.push_back(c);
  return found;
}

void RecordingHud::blit_shape_to_rect(uint16 shape, const screen_rectangle& destination,
                                      const screen_rectangle* source)
{
  calls.push_back("rect " + std::to_string(shape) + " " + rectangle_text(destination) + " from " +
                  (source ? rectangle_text(*source) : std::string("all")));
}

// The flag is left out of the line, so tests cannot tell its values apart.
void RecordingHud::blit_shape_at(uint16 shape, int16 x, int16 y, bool)
{
  calls.push_back("at " + std::to_string(shape) + " " + std::to_string(x) + " " + std::to_string(y));
}

void RecordingHud::draw_text_box(const char* text, const screen_rectangle& rectangle, int16 flags, int16 font_index,
                                 int16 color_index)
{
  calls.push_back("text '" + std::string(text) + "' " + rectangle_text(rectangle) + " " + std::to_string(flags) + " " +
                  std::to_string(font_index) + " " + std::to_string(color_index));
}

void RecordingHud::fill_color_rect(const screen_rectangle& rectangle, int16 color_index)
{
  calls.push_back("fill " + rectangle_text(rectangle) + " " + std::to_string(color_index));
}

void RecordingHud::frame_color_rect(const screen_rectangle& rectangle, int16 color_index)
{
  calls.push_back("frame " + rectangle_text(rectangle) + " " + std::to_string(color_index));
}

void HudWorld::SetUp()
{
  std::copy(std::begin(weapon_interface_definitions), std::end(weapon_interface_definitions), kept_definitions);
  make_world();
}

void HudWorld::make_world()
{
  allocate_world_records();
  world_map_builder map;
  map.add_rectangle(0, 0, 1024, 1024);
  map.install();
  monsters.zero_all();
  map_objects.assign_zeroed(1);
  map_objects[0].type = _saved_player;
  map_objects[0].location = {512, 512, 0};
  initialize_players();
  dynamic_world->game_information = game_setup_data();
  hud_dirty = hud_dirty_flags();
  hud_oxygen_countdown = 0;
  add_player();
}

void HudWorld::TearDown()
{
  std::copy(std::begin(kept_definitions), std::end(kept_definitions), weapon_interface_definitions);
  hud_dirty = hud_dirty_flags();
  initialize_players();
  dynamic_world->game_information = game_setup_data();
}

int16 HudWorld::add_player(int16 team, int16 color)
{
  const int16 index = player_create(team, color, 0);
  // EXPECT, because ASSERT cannot be used in a function that returns a value; a failed creation
  // reaches the caller as NONE.
  EXPECT_NE(NONE, index);
  if (index == 0) {
    select_local_player(0);
    select_viewed_player(0);
  }
  return index;
}

void HudWorld::want_weapon(int16 weapon, int16 primary_rounds, int16 secondary_rounds)
{
  player_weapon_data* weapons = get_player_weapon_data(0);
  weapons->desired_weapon = weapon;
  // NONE is no index into the weapons, so its rounds are ignored. Otherwise rounds are stored
  // unclamped, letting tests load -3 or 20 into a pistol that shows 8.
  if (weapon != NONE) {
    weapons->weapons[weapon].triggers[0].rounds_loaded = primary_rounds;
    weapons->weapons[weapon].triggers[1].rounds_loaded = secondary_rounds;
  }
}
