// Fights played by script, as the golden fight traces play them: in the
// arena the player fires every weapon at the monsters across the room; in
// the courtyard monsters of hostile classes fight one another while the
// player looks on.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "map.h"
#include "monsters.h"
#include "player.h"
#include "scenario_writer.h"
#include "trace_game.h"
#include "trace_script.h"
#include "wad_fixtures.h"
#include "weapons.h"
#include "world_hash.h"
#include "world_services.h"
#include "world_alone_services.h"
#include "world_services_fill.h"
#include "world_trace_levels.h"

namespace {

// What a fight came to, watched tick by tick.
struct fight_outcome {
  std::map<int16, int> hurt;   // monster type: monsters of it that lost vitality
  std::map<int16, int> killed; // monster type: monsters of it that died
  int16 weapon_shots[NUMBER_OF_WEAPONS][NUMBER_OF_TRIGGERS] = {};
  int16 player_energy = 0;
  damage_record player_damage_taken = {0, 0};
  damage_record player_damage_given = {0, 0};
};

// A game of one player on the level with monsters and plain animations, as
// the golden fights are traced, and the golden script's flags.
void start_fight(trace::scripted_game& game, const wadfx::scratch_dir& dir, const scenario::level& level,
                 const char* script_name, int16 difficulty, trace::flag_script& script)
{
  std::string error;
  const std::string map = dir.file("Fight");
  ASSERT_TRUE(scenario::write_levels(map, {level}, error)) << error;
  std::ifstream in(std::string(CORVANE_SOURCE_DIR) + "/tests/golden/" + script_name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  ASSERT_TRUE(trace::parse_flag_script(text.str(), 1, script, error)) << error;
  trace::game_start start;
  start.map_path = map;
  start.difficulty = difficulty;
  start.game_options = _monsters_replenish;
  start.plain_animations = true;
  ASSERT_TRUE(game.start(start, error)) << error;
}

fight_outcome play_fight(const scenario::level& level, const char* script_name, int16 difficulty)
{
  fight_outcome outcome;
  wadfx::scratch_dir dir;
  trace::scripted_game game;
  trace::flag_script script;
  start_fight(game, dir, level, script_name, difficulty, script);
  std::string error;

  // Each monster slot's type and vitality when last seen, and whether it was
  // seen hurt already.
  struct seen {
    int16 type;
    int16 full;
    bool hurt;
  };
  std::map<size_t, seen> alive;
  for (size_t tick = 0; tick < script.length() && !::testing::Test::HasFailure(); ++tick) {
    EXPECT_TRUE(game.tick({script.at(0, tick)}, error)) << error;
    for (size_t m = 0; m < monsters.size(); ++m) {
      const monster_data& monster = monsters[m];
      auto was = alive.find(m);
      if (SLOT_IS_FREE(&monster) || monster.vitality <= 0) {
        if (was != alive.end()) {
          ++outcome.killed[was->second.type];
          alive.erase(was);
        }
        continue;
      }
      if (monster.type == _monster_marine)
        continue;
      if (was == alive.end()) {
        alive[m] = {monster.type, monster.vitality, false};
      } else if (monster.vitality < was->second.full && !was->second.hurt) {
        was->second.hurt = true;
        ++outcome.hurt[monster.type];
      }
    }
    for (int16 w = 0; w < NUMBER_OF_WEAPONS; ++w)
      for (int16 t = 0; t < NUMBER_OF_TRIGGERS; ++t)
        outcome.weapon_shots[w][t] = std::max(outcome.weapon_shots[w][t], get_trigger(0, w, t)->shots_fired);
  }
  const player_data* player = player_data_at(0);
  outcome.player_energy = player->suit_energy;
  outcome.player_damage_taken = player->monster_damage_taken;
  outcome.player_damage_given = player->monster_damage_given;
  return outcome;
}

TEST(FightTrace, InTheArenaThePlayerFiresEveryWeaponAndKillsAFighter)
{
  const fight_outcome outcome = play_fight(tracefx::arena_level(), "fight_with_each_weapon.script", 0);
  ASSERT_FALSE(::testing::Test::HasFailure());
  for (int16 weapon : {_weapon_fist, _weapon_magnum, _weapon_plasma_pistol, _weapon_assault_rifle,
                       _weapon_missile_launcher, _weapon_flamethrower, _weapon_alien_weapon, _weapon_shotgun,
                       _weapon_smg})
    EXPECT_GT(outcome.weapon_shots[weapon][0], 0) << "weapon " << weapon << " never fired";
  EXPECT_GT(outcome.weapon_shots[_weapon_assault_rifle][1], 0) << "no grenade";

  EXPECT_EQ(1, outcome.killed.count(_monster_minor_fighter)) << "the fighter falls";
  EXPECT_EQ(1, outcome.hurt.count(_monster_minor_compiler)) << "the compiler is hit";
  EXPECT_GE(outcome.player_damage_given.kills, 1);
  EXPECT_GT(outcome.player_damage_taken.damage, 0) << "the monsters strike back";
  EXPECT_GT(outcome.player_energy, 0) << "and the player lives to the end";
}

// The world's hash after every tick of a fight.
std::vector<uint64> fight_hashes(const scenario::level& level, const char* script_name)
{
  std::vector<uint64> hashes;
  wadfx::scratch_dir dir;
  trace::scripted_game game;
  trace::flag_script script;
  start_fight(game, dir, level, script_name, 2, script);
  std::string error;
  hashes.push_back(world_state_hash());
  for (size_t tick = 0; tick < script.length() && !::testing::Test::HasFailure(); ++tick) {
    EXPECT_TRUE(game.tick({script.at(0, tick)}, error)) << error;
    hashes.push_back(world_state_hash());
  }
  return hashes;
}

// Sounds, fades, the HUD, the terminals' screen, the chase camera and the
// game flow show the fight; none of them may change it.  The animation
// records still come from the renderer's collections.
TEST(FightTrace, AFightHashesTheSameWithoutItsPresentation)
{
  struct presentation_back {
    ~presentation_back() { install_presentation_world_services(); }
  } back;
  world_services quiet = world_alone_services();
  const struct {
    scenario::level (*level)();
    const char* script;
  } fights[] = {{tracefx::arena_level, "fight_with_each_weapon.script"},
                {tracefx::courtyard_level, "courtyard_fight.script"}};
  for (const auto& fight : fights) {
    SCOPED_TRACE(fight.script);
    install_presentation_world_services();
    const std::vector<uint64> shown = fight_hashes(fight.level(), fight.script);
    set_world_services(&quiet);
    const std::vector<uint64> alone = fight_hashes(fight.level(), fight.script);
    ASSERT_GT(shown.size(), 1u);
    ASSERT_EQ(alone.size(), shown.size());
    for (size_t tick = 0; tick < shown.size(); ++tick)
      ASSERT_EQ(alone[tick], shown[tick]) << "tick " << tick;
  }
}

TEST(FightTrace, InTheCourtyardVeskAndFightersKillEachOther)
{
  const fight_outcome outcome = play_fight(tracefx::courtyard_level(), "courtyard_fight.script", 2);
  ASSERT_FALSE(::testing::Test::HasFailure());
  int vesk_killed = 0, fighters_killed = 0;
  for (const auto& entry : outcome.killed) {
    if (entry.first >= _monster_green_vesk && entry.first <= _monster_security_vesk)
      vesk_killed += entry.second;
    if (entry.first >= _monster_minor_fighter && entry.first <= _monster_minor_projectile_fighter)
      fighters_killed += entry.second;
  }
  EXPECT_GE(vesk_killed, 1);
  EXPECT_GE(fighters_killed, 1);
  for (const auto& shots : outcome.weapon_shots)
    for (int16 fired : shots)
      EXPECT_EQ(0, fired) << "the player fires nothing";
  EXPECT_EQ(0, outcome.player_damage_given.damage) << "every blow is a monster's";
}

// The monster records in stored form.
std::vector<uint8> packed_monsters()
{
  std::vector<uint8> bytes(monsters.size() * SIZEOF_monster_data);
  pack_monster_data(bytes.data(), monsters.data(), monsters.size());
  return bytes;
}

// A saved game keeps no paths: a fight resumed in the middle is the saved
// one in every part of the world but the monsters', and those differ only in
// that every active monster has lost its path and must look for a new one.
TEST(FightTrace, AFightResumedMidwayIsTheSavedOneButForTheMonstersPaths)
{
  const struct {
    scenario::level (*level)();
    const char* script;
    int16 difficulty;
  } fights[] = {{tracefx::arena_level, "fight_with_each_weapon.script", 0},
                {tracefx::courtyard_level, "courtyard_fight.script", 2}};
  for (const auto& fight : fights) {
    SCOPED_TRACE(fight.script);
    wadfx::scratch_dir dir;
    trace::scripted_game game;
    trace::flag_script script;
    start_fight(game, dir, fight.level(), fight.script, fight.difficulty, script);
    ASSERT_FALSE(::testing::Test::HasFailure());
    std::string error;
    const size_t middle = script.length() / 2;
    for (size_t tick = 0; tick < middle; ++tick)
      ASSERT_TRUE(game.tick({script.at(0, tick)}, error)) << error;

    const std::vector<world_hash_part> saved = world_state_hash_parts();
    int moving = 0;
    for (monster_data& monster : monsters)
      if (SLOT_IS_USED(&monster) && MONSTER_IS_ACTIVE(&monster)) {
        moving += monster.path != NONE;
        monster.path = NONE;
        monster.flags = uint16(monster.flags | _monster_needs_path);
      }
    EXPECT_GT(moving, 0) << "some monster was following a path";
    const std::vector<uint8> saved_monsters_without_paths = packed_monsters();

    ASSERT_TRUE(game.save_and_restore(dir.file("Saved"), error)) << error;
    EXPECT_EQ("monsters", differing_world_hash_parts(saved, world_state_hash_parts()));
    EXPECT_TRUE(saved_monsters_without_paths == packed_monsters());
    for (size_t tick = middle; tick < script.length(); ++tick)
      ASSERT_TRUE(game.tick({script.at(0, tick)}, error)) << error;
  }
}

} // namespace

