// A player walked by script across a level built for it: the rooms entered
// in order, the step climbed, the ledge too high, the lift ridden, the lava
// floor's hurt at its rate, and drowning once the air runs out; and the
// highest floor rise a body climbs.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "map.h"
#include "monsters.h"
#include "objects.h"
#include "physics.h"
#include "player.h"
#include "standin_records.h"
#include "trace_game.h"
#include "trace_script.h"
#include "wad_fixtures.h"
#include "world.h"
#include "world_call_recorder.h"
#include "scenario_writer.h"
#include "world_trace_levels.h"

namespace {

using namespace tracefx;

// The walk: east through the hall onto the step, north against the ledge,
// east onto the lift, which rises, across the gallery into the lava room,
// where the player stands, then on over the edge into the pool, where it
// sinks and stays.
const char WALK_SCRIPT[] = R"(
30 forward          # the hall, then up the step
20
45 sidestep_right   # against the ledge
20 forward          # onto the lift
25                  # riding up
42 forward          # the gallery, into the lava room
100                 # standing on the lava floor
30 forward          # over the edge into the pool
11000               # under water until the air runs out
)";

// The player's state after one tick.
struct tick_state {
  int32 tick_count; // of the world after the tick
  int16 polygon;
  int16 supporting_polygon;
  world_coord3d location;
  int16 energy;
  int16 oxygen;
  uint16 physics_flags;
  _fixed velocity;
  bool dead;
};

tick_state state_now()
{
  const player_data* player = player_data_at(0);
  const object_data* body = get_object_data(player->object_index);
  tick_state s;
  s.tick_count = dynamic_world->tick_count;
  s.polygon = body->polygon;
  s.supporting_polygon = player->supporting_polygon_index;
  s.location = body->location;
  s.energy = player->suit_energy;
  s.oxygen = player->suit_oxygen;
  s.physics_flags = player->variables.flags;
  s.velocity = player->variables.velocity;
  s.dead = PLAYER_IS_DEAD(player);
  return s;
}

const uint16 HEAD_UNDER_LIQUID = 0x0800;

// The hits on the player, as the players' damage reported them to the
// script hook, with the tick they came in.
struct hit {
  int32 tick_count;
  int16 type;
  int16 amount;
};
std::vector<hit> hits;

void keep_hit(const world_call& call)
{
  if (!world_call_recorder::is(call, &world_services::script_hook_player_damaged))
    return;
  const std::vector<int32>& arguments = call.numbers;
  hits.push_back({dynamic_world->tick_count, int16(arguments.at(3)), int16(arguments.at(4))});
}

class Walk : public ::testing::Test {
protected:
  void SetUp() override
  {
    heard.set_probe(keep_hit);
    hits.clear();
  }
  void TearDown() override
  {
    initialize_players();
  }

  // The walk level (or the levels given) as a map file of the scratch
  // directory, and a game of one player started on its first level.
  void start(int16 difficulty = 2, const std::vector<scenario::level>& levels = {walk_level()})
  {
    std::string error;
    const std::string path = dir.file("Walk");
    ASSERT_TRUE(scenario::write_levels(path, levels, error)) << error;
    trace::game_start s;
    s.map_path = path;
    s.difficulty = difficulty;
    ASSERT_TRUE(game.start(s, error)) << error;
  }

  // The script's ticks, the player's state after each; stops early once the
  // player is dead.
  std::vector<tick_state> walk(const std::string& script_text)
  {
    std::vector<tick_state> states;
    trace::flag_script script;
    std::string error;
    EXPECT_TRUE(trace::parse_flag_script(script_text, 1, script, error)) << error;
    for (size_t t = 0; t < script.length(); ++t) {
      if (!game.tick({script.at(0, t)}, error)) {
        ADD_FAILURE() << error;
        break;
      }
      states.push_back(state_now());
      if (states.back().dead)
        break;
    }
    return states;
  }

  // The world's outward calls, the hits among them.
  world_call_recorder heard;
  wadfx::scratch_dir dir;
  trace::scripted_game game;
};

// The rooms in the order the body entered them.
std::vector<int16> rooms_entered(const std::vector<tick_state>& states)
{
  std::vector<int16> rooms;
  for (const tick_state& s : states)
    if (rooms.empty() || rooms.back() != s.polygon)
      rooms.push_back(s.polygon);
  return rooms;
}

// The states while the body was in the room.
std::vector<tick_state> in_room(const std::vector<tick_state>& states, int16 room)
{
  std::vector<tick_state> found;
  std::copy_if(states.begin(), states.end(), std::back_inserter(found),
               [room](const tick_state& s) { return s.polygon == room; });
  return found;
}

TEST_F(Walk, ThePlayerCrossesTheLevelAndDrownsInThePool)
{
  start();
  const std::vector<tick_state> states = walk(WALK_SCRIPT);
  ASSERT_FALSE(states.empty());
  EXPECT_EQ((std::vector<int16>{HALL, STEP, LIFT, GALLERY, LAVA, POOL}), rooms_entered(states));

  // Walking: 327 more speed a tick up to the walking limit of 4681 (16.16),
  // which moves the body 4681 >> 6 = 73 units a tick along +x.
  for (size_t t = 0; t < 14; ++t)
    EXPECT_EQ(_fixed(327 * (t + 1)), states[t].velocity) << "tick " << t + 1;
  EXPECT_EQ(4681, states[14].velocity);
  EXPECT_EQ(73, states[16].location.x - states[15].location.x);

  // The step (256 up) is climbed: the body comes to rest on its floor.
  const std::vector<tick_state> on_step = in_room(states, STEP);
  ASSERT_FALSE(on_step.empty());
  EXPECT_EQ(STEP_FLOOR, on_step.back().location.z);

  // The ledge (512 above the step) stops the body: sidestepping towards it
  // for a second and a half, it stays on the step, held at its body's
  // radius (256, within a unit of rounding) from the ledge's edge at y 2048.
  int16 highest_y = 0;
  for (const tick_state& s : on_step)
    highest_y = std::max(highest_y, s.location.y);
  EXPECT_NEAR(2048 - 256, highest_y, 1);
  for (const tick_state& s : on_step) {
    if (s.location.y > 1024) {
      EXPECT_EQ(STEP_FLOOR, s.location.z) << "tick " << s.tick_count;
    }
  }

  // The lift starts under a player and carries it from the step's floor up
  // to the gallery's at its speed of 1024 / 30 = 34 units a tick.
  const std::vector<tick_state> on_lift = in_room(states, LIFT);
  ASSERT_FALSE(on_lift.empty());
  EXPECT_EQ(STEP_FLOOR, on_lift.front().location.z);
  EXPECT_EQ(GALLERY_FLOOR, on_lift.back().location.z);
  int rising_ticks = 0;
  for (size_t i = 1; i < on_lift.size(); ++i) {
    const int rise = on_lift[i].location.z - on_lift[i - 1].location.z;
    if (rise != 0 && on_lift[i].location.z != GALLERY_FLOOR) {
      EXPECT_EQ(34, rise) << "tick " << on_lift[i].tick_count;
      ++rising_ticks;
    }
  }
  EXPECT_EQ((GALLERY_FLOOR - STEP_FLOOR) / 34, rising_ticks);

  // Lava: 15 points every 16 ticks while the body stands on the floor, on
  // the ticks whose count is a multiple of 16, as alien damage.
  const std::vector<tick_state> on_lava = in_room(states, LAVA);
  ASSERT_GT(on_lava.size(), 100u);
  std::vector<hit> lava_hits;
  for (const hit& h : hits)
    if (h.type == _damage_lava)
      lava_hits.push_back(h);
  ASSERT_GE(lava_hits.size(), 6u);
  for (const hit& h : lava_hits) {
    EXPECT_EQ(0, h.tick_count % 16) << h.tick_count;
    EXPECT_EQ(15, h.amount);
  }
  for (size_t i = 1; i < lava_hits.size(); ++i)
    EXPECT_EQ(16, lava_hits[i].tick_count - lava_hits[i - 1].tick_count);
  EXPECT_EQ(150 - 15 * int(lava_hits.size()), on_lava.back().energy);
  // Every tick that began at a multiple of 16 with the body standing on the
  // floor it rests on was a hit.
  size_t hit_ticks = 0;
  for (const tick_state& s : states)
    hit_ticks += s.supporting_polygon == LAVA && (s.tick_count - 1) % 16 == 0 && s.location.z == GALLERY_FLOOR;
  EXPECT_EQ(hit_ticks, lava_hits.size());

  // The pool: once the head is under water the air goes down by one a
  // tick, all six minutes of it; at 0 the player suffocates.
  const std::vector<tick_state> in_pool = in_room(states, POOL);
  ASSERT_FALSE(in_pool.empty());
  const auto first_under = std::find_if(in_pool.begin(), in_pool.end(),
                                        [](const tick_state& s) { return s.physics_flags & HEAD_UNDER_LIQUID; });
  ASSERT_NE(in_pool.end(), first_under);
  EXPECT_EQ(PLAYER_MAXIMUM_OXYGEN - 1, first_under->oxygen);
  for (auto s = first_under + 1; s != in_pool.end(); ++s) {
    ASSERT_TRUE(s->physics_flags & HEAD_UNDER_LIQUID) << "tick " << s->tick_count;
    if (!s->dead) {
      ASSERT_EQ((s - 1)->oxygen - 1, s->oxygen) << "tick " << s->tick_count;
    }
  }
  const tick_state& last = states.back();
  ASSERT_TRUE(last.dead) << "the player did not drown";
  EXPECT_EQ(PLAYER_MAXIMUM_OXYGEN, last.tick_count - first_under->tick_count + 1) << "ticks under water";
  EXPECT_EQ(0, last.oxygen);
  EXPECT_EQ(0, last.energy);
  EXPECT_EQ(POOL, last.polygon);
}

// Alien damage is lighter at the two easiest difficulties: the lava's 15
// becomes 15 - 15/2 and 15 - 15/4.
TEST_F(Walk, LavaHurtsLessAtTheEasiestDifficulties)
{
  const struct {
    int16 difficulty;
    int16 per_hit;
  } cases[] = {{0, 8}, {1, 12}, {2, 15}, {3, 15}, {4, 15}};
  // As far as standing on the lava floor.
  std::string script = WALK_SCRIPT;
  script.erase(script.find("30 forward          # over the edge"));
  for (const auto& c : cases) {
    SCOPED_TRACE("difficulty " + std::to_string(c.difficulty));
    hits.clear();
    start(c.difficulty);
    const std::vector<tick_state> states = walk(script);
    ASSERT_FALSE(states.empty());
    ASSERT_EQ(LAVA, states.back().polygon);
    size_t lava_hits = 0;
    for (const hit& h : hits)
      lava_hits += h.type == _damage_lava ? 1 : 0;
    ASSERT_GE(lava_hits, 6u);
    EXPECT_EQ(150 - c.per_hit * int16(lava_hits), states.back().energy);
  }
}

// A body climbs a floor up to 341 units above the one it stands on and no
// higher: walking at a room whose floor is that far up.
TEST_F(Walk, TheHighestFloorABodyClimbsIs341Up)
{
  const struct {
    world_distance rise;
    bool climbed;
  } cases[] = {{1, true}, {256, true}, {341, true}, {342, false}, {512, false}, {-512, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE("a rise of " + std::to_string(c.rise));
    scenario::level l = walk_level();
    l.rooms[STEP].floor = c.rise;
    // The lift's floor follows its neighbours: lifts would carry the body on.
    l.rooms[LIFT].is_platform = false;
    l.rooms[LIFT].floor = c.rise;
    l.rooms[LEDGE].floor = std::max<world_distance>(c.rise, 0) + 1024;
    start(2, {l});
    const std::vector<tick_state> states = walk("60 forward\n30\n");
    ASSERT_FALSE(states.empty());
    const std::vector<int16> rooms = rooms_entered(states);
    const bool climbed = std::find(rooms.begin(), rooms.end(), int16(STEP)) != rooms.end();
    EXPECT_EQ(c.climbed, climbed);
    if (climbed) {
      EXPECT_EQ(c.rise, states.back().location.z) << "at rest on the floor beyond";
    } else {
      EXPECT_NEAR(2048 - 256, states.back().location.x, 1) << "stopped at its body's radius from the edge";
    }
  }
}

} // namespace
