// The list of the world's parts: what a saved game keeps is hashed, parts
// left out say why, and the terminals, saved with the players, split the
// hash of two worlds that differ only there.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "inventory_screens.h"
#include "lightsource.h"
#include "map.h"
#include "monsters.h"
#include "world.h"
#include "physics_models.h"
#include "player.h"
#include "terminal_fixtures.h"
#include "world_hash.h"
#include "world_parts.h"

namespace {

TEST(WorldParts, EverySavedPartIsHashedUnlessItSaysWhyNot)
{
  allocate_world_records();
  reset_world_for_new_game();
  std::set<std::string> names, hashed;
  for (const world_hash_part& part : world_state_hash_parts())
    hashed.insert(part.name);
  std::set<std::string> saved_but_not_hashed;
  std::set<uint32> tags;
  for (const world_part* part = world_parts_begin(); part != world_parts_end(); ++part) {
    SCOPED_TRACE(part->name);
    EXPECT_TRUE(names.insert(part->name).second) << "one entry per name";
    const bool is_hashed = part->hash || !part->why_not_hashed;
    EXPECT_EQ(is_hashed, hashed.count(part->name) == 1);
    if (part->tag != 0) {
      EXPECT_TRUE(tags.insert(part->tag).second) << "one entry per tag";
      EXPECT_TRUE(part->saved_count && part->pack && part->record_size > 0);
      if (!is_hashed)
        saved_but_not_hashed.insert(part->name);
    } else {
      EXPECT_TRUE(part->hash || part->why_not_hashed) << "an unsaved part has no saved form to hash";
    }
    EXPECT_TRUE(part->new_game_reset || part->new_level_reset || part->replaced_by)
        << "a part no reset touches says what replaces it";
  }
  // The marks the renderer leaves as it draws; a new part left out of the
  // hash shows here.
  EXPECT_EQ((std::set<std::string>{"automap lines", "automap polygons"}), saved_but_not_hashed);
  EXPECT_EQ(30u, tags.size()) << "the kinds of records a saved game holds";
}

// What only times or shows the presentation, though kept in the world's
// records, does not split the hash; the fields beside it do.
TEST(WorldParts, DisplayStateKeptInTheWorldsRecordsLeavesTheHashAlone)
{
  allocate_player_memory();
  allocate_world_records();
  reset_world_for_new_game();
  dynamic_world->player_count = 1;
  random_sound_images.assign_zeroed(2);
  dynamic_world->random_sound_image_count = 2;
  const std::vector<world_hash_part> before = world_state_hash_parts();
  struct change {
    const char* what;
    std::function<void()> apply;
    const char* differs;
  };
  const change changes[] = {
      {"the inventory's redraw mark", [] { players[0].interface_flags |= INVENTORY_DIRTY_BIT; }, ""},
      {"the inventory screen shown", [] { players[0].interface_flags |= _score_screen; }, ""},
      {"the inventory screen's timer", [] { players[0].interface_decay = INVENTORY_SCREEN_TIMER; }, ""},
      {"the player's shields", [] { players[0].suit_energy = 99; }, "players"},
      {"the player's flags", [] { players[0].flags |= 0x0004; }, "players"},
      {"a random sound's phase", [] { random_sound_images[1].phase = 40; }, ""},
      {"a random sound's period", [] { random_sound_images[1].period = 40; }, "random sound images"},
      {"a random sound's pitch", [] { random_sound_images[1].pitch = FIXED_ONE; }, "random sound images"},
  };
  for (const change& c : changes) {
    SCOPED_TRACE(c.what);
    const player_data kept_player = players[0];
    const random_sound_image_data kept_image = random_sound_images[1];
    c.apply();
    EXPECT_EQ(c.differs, differing_world_hash_parts(before, world_state_hash_parts()));
    players[0] = kept_player;
    random_sound_images[1] = kept_image;
  }
  dynamic_world->player_count = 0;
  random_sound_images.assign_zeroed(0);
  dynamic_world->random_sound_image_count = 0;
}

class WorldPartsTerminals : public testing::Test {
protected:
  void SetUp() override
  {
    allocate_world_records();
    reset_world_for_new_game();
    dynamic_world->player_count = 2;
    reset_terminal_states();
    load_test_terminals(2);
  }
  void TearDown() override
  {
    reset_terminal_states();
    dynamic_world->player_count = 0;
  }
};

// Two worlds alike but for one field of a player's reading state hash apart
// in that part alone; the mark that the screen must redraw and the keys the
// input last saw do not count.
TEST_F(WorldPartsTerminals, TwoWorldsDifferingOnlyInATerminalStateHashApart)
{
  const std::vector<world_hash_part> before = world_state_hash_parts();
  struct change {
    const char* what;
    std::function<void(player_terminal_data&)> apply;
    const char* differs;
  };
  const change changes[] = {
      {"state", [](player_terminal_data& t) { t.state = _reading_terminal; }, "terminal states"},
      {"phase", [](player_terminal_data& t) { t.phase = 12; }, "terminal states"},
      {"group", [](player_terminal_data& t) { t.current_group = 1; }, "terminal states"},
      {"completion", [](player_terminal_data& t) { t.level_completion_state = 1; }, "terminal states"},
      {"line", [](player_terminal_data& t) { t.current_line = 3; }, "terminal states"},
      {"last line", [](player_terminal_data& t) { t.maximum_line = 9; }, "terminal states"},
      {"terminal", [](player_terminal_data& t) { t.terminal_id = 1; }, "terminal states"},
      {"redraw mark", [](player_terminal_data& t) { t.flags |= _terminal_is_dirty; }, ""},
      // The input's own memory of the keys, kept as the keyboard is read.
      {"last keys", [](player_terminal_data& t) { t.last_action_flag = 0x8000; }, ""},
  };
  for (int16 player = 0; player < 2; ++player) {
    for (const change& c : changes) {
      SCOPED_TRACE(std::string(c.what) + " of player " + std::to_string(player));
      player_terminal_data* t = get_player_terminal_data(player);
      const player_terminal_data kept = *t;
      c.apply(*t);
      EXPECT_EQ(c.differs, differing_world_hash_parts(before, world_state_hash_parts()));
      *t = kept;
    }
  }
  // A player past the game's count is neither saved nor hashed.
  get_player_terminal_data(2)->current_line = 3;
  EXPECT_EQ("", differing_world_hash_parts(before, world_state_hash_parts()));
}

TEST_F(WorldPartsTerminals, TwoWorldsDifferingOnlyInTheirTerminalsTextsHashApart)
{
  const std::vector<world_hash_part> before = world_state_hash_parts();
  load_test_terminals(3);
  EXPECT_EQ("terminal texts", differing_world_hash_parts(before, world_state_hash_parts()));
  load_test_terminals(2);
  EXPECT_EQ("", differing_world_hash_parts(before, world_state_hash_parts()));
}

// What a level leaves behind in every kind of part, then the world emptied:
// it hashes as a world emptied before any level.
TEST_F(WorldPartsTerminals, AnEmptiedWorldKeepsNothingALevelLeft)
{
  // The new game's reset draws the generator.
  random_seed_store(77);
  reset_world_parts_to_empty();
  const std::vector<world_hash_part> empty = world_state_hash_parts();
  load_test_terminals(3);
  get_player_terminal_data(0)->state = _reading_terminal;
  map_lines.assign_zeroed(4);
  dynamic_world->line_count = 4;
  map_objects.assign_zeroed(2);
  lights.assign_zeroed(1);
  static_world->physics_model = 1;
  monster_definition_at(3)->vitality = 1;
  physics_models[0].maximum_forward_velocity = 1;
  monsters[2].flags = SLOT_IS_USED_BIT;
  ASSERT_NE("", differing_world_hash_parts(empty, world_state_hash_parts()));
  random_seed_store(77);
  reset_world_parts_to_empty();
  EXPECT_EQ("", differing_world_hash_parts(empty, world_state_hash_parts()));
}

} // namespace
