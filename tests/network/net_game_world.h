// A small world for the network game types' rules: five rooms of 1024 in a
// row along +x (0 plain, 1 a hill, 2 the base of team 0, 3 the base of team
// 1, 4 a hill), players made with the world's own player_create, and the
// game's set-up.
#ifndef CORVANE_TESTS_NET_GAME_WORLD_H
#define CORVANE_TESTS_NET_GAME_WORLD_H

#include <gtest/gtest.h>

#include <vector>

#include "ActionQueues.h"
#include "game_wad.h"
#include "items.h"
#include "map.h"
#include "objects.h"
#include "player.h"
#include "world.h"
#include "world_fixtures.h"

enum { PLAIN_ROOM, HILL_ROOM, TEAM0_BASE, TEAM1_BASE, SECOND_HILL_ROOM, ROOM_COUNT };

// A player of the game and where it stands.
struct net_player {
  int16 team = 0;
  int16 room = PLAIN_ROOM;
  int16 ball = NONE; // the colour of a ball it holds
  uint16 flags = 0;  // dead and totally dead
};

// The map's objects: a start of each team in the room, 100 apart along x.
inline void place_team_starts(int16 room)
{
  map_objects.assign_zeroed(NUMBER_OF_TEAM_COLORS);
  for (int16 team = 0; team < NUMBER_OF_TEAM_COLORS; ++team) {
    map_object& start = map_objects[size_t(team)];
    start.type = _saved_player;
    start.index = team;
    start.polygon_index = room;
    start.location = {world_distance(100 + 100 * team), 512, 0};
  }
}

// What the game's action queues hold for the player, oldest first.
inline std::vector<uint32> queued(int player)
{
  std::vector<uint32> out;
  ActionQueues* queues = real_action_queues();
  for (unsigned int i = 0; i < queues->count_available(player); ++i)
    out.push_back(queues->peek(player, i));
  return out;
}

class NetGameWorld : public ::testing::Test {
protected:
  void SetUp() override
  {
    allocate_world_records();
    world_map_builder map;
    for (int16 room = 0; room < ROOM_COUNT; ++room) {
      polygon_options options;
      options.type = room == HILL_ROOM || room == SECOND_HILL_ROOM ? int16(_polygon_is_hill)
                     : room == TEAM0_BASE || room == TEAM1_BASE    ? int16(_polygon_is_base)
                                                                   : int16(_polygon_is_normal);
      options.permutation = room == TEAM1_BASE ? 1 : 0;
      map.add_rectangle(world_distance(1024 * room), 0, world_distance(1024 * (room + 1)), 1024, options);
    }
    map.install();
    // A start of each team in the plain room.
    place_team_starts(PLAIN_ROOM);
    random_seed_store(77);
    initialize_players();
    game_setup_data& game = dynamic_world->game_information;
    game.game_type = 0;
    game.game_options = 0;
    game.kill_limit = 0;
    game.game_time_remaining = 30 * 60 * 10;
    for (int16& state : dynamic_world->game_rule_state)
      state = 0;
    game_is_networked = true;
  }

  void TearDown() override
  {
    initialize_players();
    game_is_networked = false;
  }

  void set_game(int16 type, int16 options = 0, int16 kill_limit = 0)
  {
    game_setup_data& game = dynamic_world->game_information;
    game.game_type = type;
    game.game_options = options;
    game.kill_limit = kill_limit;
  }

  // The players in index order; player 0 is the local one.
  void add_players(const std::vector<net_player>& players)
  {
    for (const net_player& p : players) {
      const int16 index = player_create(p.team, 0, dynamic_world->player_count);
      ASSERT_NE(NONE, index);
      stand_in(index, p.room);
      if (p.ball != NONE)
        player(index)->items[_item_light_blue_ball + p.ball] = 1;
      player(index)->flags |= p.flags;
    }
    select_local_player(0);
    select_viewed_player(0);
  }

  // The player on the floor of the room, at its centre.
  static void stand_in(int16 index, int16 room)
  {
    player_data* p = player(index);
    const world_point2d centre = polygon_data_at(room)->center;
    p->supporting_polygon_index = room;
    p->location.x = centre.x;
    p->location.y = centre.y;
  }
  static void place_at(int16 index, world_distance x, world_distance y)
  {
    player(index)->location.x = x;
    player(index)->location.y = y;
  }
  static void face(int16 index, angle facing) { get_object_data(player(index)->object_index)->facing = facing; }

  static player_data* player(int16 index) { return player_data_at(size_t(index)); }
  static int32 score_of(int16 index) { return player(index)->netgame_parameters[0]; }
  static void set_target_player(int16 index) { dynamic_world->game_rule_state[2] = index; }
  static int16 target_player() { return dynamic_world->game_rule_state[2]; }
};

#endif
