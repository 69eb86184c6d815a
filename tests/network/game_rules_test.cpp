// The network game types' rules over a small world of players: one tick of
// each type's score, the reaction to a kill, the end of the game and the
// set-up of a level.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "inventory_screens.h"
#include "net_game_world.h"
#include "network.h"
#include "network_games.h"

namespace {

// TEST_F names a suite after its fixture, so these aliases sort the tests of one fixture into
// three suites.
typedef NetGameWorld GameScoring;
typedef NetGameWorld GameEnd;
typedef NetGameWorld LevelSetUp;

// With only the first bit set a player is passed over by the scoring. With both set the death is
// complete: "it" then scores again, while an attacker on a hill still does not.
const int16 DEAD = 0x4000, TOTALLY_DEAD = 0x1000;
const int16 KILL_LIMIT_OPTION = 0x200;

// A team's game score, as the rankings of the scoring types read it.
int32 team_score(int16 team)
{
  // The ranking call also hands back kills and deaths, which are dropped here.
  int16 kills, deaths;
  return team_ranking_value(team, &kills, &deaths);
}

// Each case builds its own players, starts a level, scores exactly one tick and then compares the
// players' scores, the balls they hold, the target player and the team rankings.
TEST_F(GameScoring, OneTickOfEachTypeScoresWhoItShould)
{
  struct scoring_case {
    const char* what;
    int16 type;
    // In types 2 and 6 the value 819 selects the hill variant, in which a ball carried onto a hill
    // scores; the other cases leave the limit at 0.
    int16 kill_limit;
    // Each player is given as team, room, ball colour and death flags. A ball left out means none
    // is carried, so {0, HILL_ROOM} stands on the hill with empty hands.
    std::vector<net_player> players;
    // Types 4 and 6 choose the target again during the tick. In type 4 a target of 0 becomes 1
    // when player 1 is the first to hold colour 1, since colour 0 does not count, and a target of
    // 1 becomes NONE when nobody holds that colour.
    int16 target_before;
    std::vector<int32> scores;
    // A ball that scores is taken from its carrier. In rugby it is also taken in the carrier's own
    // base, where the score stays 0.
    std::vector<int16> balls_after; // the colour each player still holds
    int16 target_after;
    int32 team_scores[2];
  } cases[] = {
      {"every man for himself counts no score of its own",
       0, 0, {{0, HILL_ROOM, 1}, {1, TEAM1_BASE, 0}}, 0, {0, 0}, {1, 0}, 0, {0, 0}},
      {"cooperative play neither",
       1, 0, {{0, HILL_ROOM}, {1, TEAM0_BASE, 1}}, 0, {0, 0}, {NONE, 1}, 0, {0, 0}},
      {"a flag of another team captured in its own base",
       2, 0, {{0, TEAM0_BASE, 1}, {1, TEAM1_BASE, 1}, {1, HILL_ROOM, 0}, {0, TEAM1_BASE, 1}}, 0,
       {1, 0, 0, 0}, {NONE, 1, 0, 1}, 0, {1, 0}},
      {"the hill variant: a hill is a goal and any ball scores",
       2, 819, {{1, HILL_ROOM, 1}, {0, TEAM0_BASE, 0}, {0, PLAIN_ROOM, 1}}, 0,
       {1, 1, 0}, {NONE, NONE, 1}, 0, {1, 1}},
      {"two players on the hills score in the same tick, the dead do not",
       3, 0, {{0, HILL_ROOM}, {1, SECOND_HILL_ROOM}, {1, HILL_ROOM, NONE, DEAD}, {0, PLAIN_ROOM}}, 0,
       {1, 1, 0, 0}, {NONE, NONE, NONE, NONE}, 0, {1, 1}},
      {"the first holder of the ball is the man with the ball",
       4, 0, {{0, PLAIN_ROOM, 0}, {1, PLAIN_ROOM, 1}, {0, PLAIN_ROOM, 1}}, 0,
       {0, 1, 0}, {0, 1, 1}, 1, {0, 1}},
      {"nobody holds the ball",
       4, 0, {{0, PLAIN_ROOM}, {1, HILL_ROOM, 0}}, 1, {0, 0}, {NONE, 0}, NONE, {0, 0}},
      {"only the first living attacker is looked at",
       5, 0, {{0, HILL_ROOM}, {1, HILL_ROOM, NONE, DEAD}, {1, PLAIN_ROOM}, {1, HILL_ROOM}}, 0,
       {0, 0, 0, 0}, {NONE, NONE, NONE, NONE}, 0, {0, 0}},
      {"a living attacker on the hill",
       5, 0, {{0, HILL_ROOM}, {1, HILL_ROOM, NONE, DEAD | TOTALLY_DEAD}, {1, SECOND_HILL_ROOM}}, 0,
       {0, 0, 1}, {NONE, NONE, NONE}, 0, {0, 1}},
      {"a goal in another team's base",
       6, 0, {{0, PLAIN_ROOM}, {0, TEAM1_BASE, 1}}, NONE, {0, 1}, {NONE, NONE}, NONE, {1, 0}},
      {"the ball given up in the carrier's own base",
       6, 0, {{1, TEAM1_BASE, 1}, {0, TEAM1_BASE}}, NONE, {0, 0}, {NONE, NONE}, NONE, {0, 0}},
      {"a dead carrier is passed over; the next carrier is the target",
       6, 0, {{0, TEAM1_BASE, 1, DEAD}, {1, PLAIN_ROOM, 1}}, NONE, {0, 0}, {1, 1}, 1, {0, 0}},
      {"the rugby hill variant",
       6, 819, {{1, SECOND_HILL_ROOM, 1}, {0, PLAIN_ROOM}}, NONE, {1, 0}, {NONE, NONE}, NONE, {0, 1}},
      {"\"it\" scores",
       7, 0, {{0, PLAIN_ROOM}, {1, PLAIN_ROOM}}, 1, {0, 1}, {NONE, NONE}, 1, {0, 1}},
      {"\"it\" dying does not",
       7, 0, {{0, PLAIN_ROOM}, {1, PLAIN_ROOM, NONE, DEAD}}, 1, {0, 0}, {NONE, NONE}, 1, {0, 0}},
      {"\"it\" whose death is complete does",
       7, 0, {{0, PLAIN_ROOM, NONE, DEAD | TOTALLY_DEAD}, {1}}, 0, {1, 0}, {NONE, NONE}, 0, {1, 0}},
      {"nobody is \"it\"",
       7, 0, {{0}, {1}}, NONE, {0, 0}, {NONE, NONE}, NONE, {0, 0}},
  };
  for (const scoring_case& c : cases) {
    SCOPED_TRACE(c.what);
    // The players are built anew for each case, so scores and balls from the case before cannot
    // add to this one.
    initialize_players();
    add_players(c.players);
    set_game(c.type, 0, c.kill_limit);
    prepare_net_game_level();
    // The target has to be set after the level's set-up, because the set-up clears it to NONE in
    // types 4, 6 and 7.
    set_target_player(c.target_before);
    score_net_game_tick();
    for (int16 p = 0; p < int16(c.players.size()); ++p) {
      EXPECT_EQ(c.scores[size_t(p)], score_of(p)) << "player " << p;
      EXPECT_EQ(c.balls_after[size_t(p)], carried_ball_color(p)) << "player " << p;
    }
    EXPECT_EQ(c.target_after, target_player());
    if (game_type_has_scores()) {
      // The defenders rank by the time the attackers have left to win.
      const int32 team0 = c.type == 5 ? c.kill_limit * 30 - c.team_scores[1] : c.team_scores[0];
      // In type 5 one tick by an attacker under a limit of 0 leaves team 0 at 0 * 30 - 1 = -1. In
      // type 7 time spent as "it" counts against a team, so the ranking is the score negated.
      EXPECT_EQ(c.type == 7 ? -team0 : team0, team_score(0)) << "team 0";
      EXPECT_EQ(c.type == 7 ? -c.team_scores[1] : c.team_scores[1], team_score(1)) << "team 1";
    }
  }
}

TEST_F(GameScoring, ScoresAddUpTickByTickAndALevelStartsTheTeamsAfresh)
{
  add_players({{0, HILL_ROOM}, {1, PLAIN_ROOM}});
  set_game(3);
  prepare_net_game_level();
  for (int tick = 0; tick < 45; ++tick)
    score_net_game_tick();
  EXPECT_EQ(45, score_of(0));
  EXPECT_EQ(45, team_score(0));
  // At 30 ticks to the second, 45 ticks are one and a half seconds; the text drops the half and
  // reads 0:01.
  char text[RANKING_TEXT_SIZE];
  format_ranking_text(text, team_score(0));
  EXPECT_STREQ("0:01", text);
  prepare_net_game_level();
  EXPECT_EQ(0, team_score(0)) << "the teams' scores are the level's";
  EXPECT_EQ(45, score_of(0)) << "the players' belong to the world";
}

TEST_F(GameScoring, ALonePlayerScoresNothingAndTheHudIsLeftAlone)
{
  add_players({{0, HILL_ROOM}});
  set_game(3, 0x100);
  prepare_net_game_level();
  // With two players, a tick that begins at 0 would show the scores and restart the countdown.
  // Finding 0 afterwards means the tick left the countdown alone for a lone player.
  player(0)->interface_decay = 0;
  score_net_game_tick();
  EXPECT_EQ(0, score_of(0));
  EXPECT_EQ(0, player(0)->interface_decay);
}

TEST_F(GameScoring, ATeamOutsideTheTablesScoresInTheNearestTeamsPlace)
{
  add_players({{0, HILL_ROOM}, {1, PLAIN_ROOM}});
  set_game(3);
  prepare_net_game_level();
  player(0)->team = 40; // as a damaged saved game may hold it
  score_net_game_tick();
  player(0)->team = -3;
  score_net_game_tick();
  // Both ticks count for the player, while the teams get one each: 40 is held to the last team, 7,
  // and -3 to the first, 0.
  EXPECT_EQ(2, score_of(0));
  EXPECT_EQ(1, team_score(7));
  EXPECT_EQ(1, team_score(0));
  EXPECT_EQ(1, team_score(99)) << "a team asked for is held to the tables too";
}

TEST_F(GameScoring, TheLocalPlayersCountdownShowsTheScoresOutsideKillCounts)
{
  struct countdown_case {
    int16 type;
    int16 decay_before;
    int16 decay_after;
    bool scores_shown;
  } cases[] = {
      {3, 1, 0, false},
      {3, 0, INVENTORY_SCREEN_TIMER, true},
      {1, 0, INVENTORY_SCREEN_TIMER, true},
      {0, 0, -1, false},
      {0, -7, -8, false},
  };
  // From 1 a tick only brings the countdown to 0; the tick that begins at 0 shows the scores and
  // restarts it. Type 0 never restarts and goes on below zero, as from -7 to -8.
  for (const countdown_case& c : cases) {
    initialize_players();
    add_players({{0}, {1}});
    set_game(c.type, 0x100); // the game shows scores
    prepare_net_game_level();
    player(0)->interface_decay = c.decay_before;
    player(0)->interface_flags = 0;
    score_net_game_tick();
    EXPECT_EQ(c.decay_after, player(0)->interface_decay) << "type " << c.type;
    EXPECT_EQ(c.scores_shown ? _score_screen : 0, player(0)->interface_flags & INVENTORY_SCREEN_MASK);
    EXPECT_EQ(0, player(1)->interface_flags & INVENTORY_SCREEN_MASK) << "only the local player's";
  }
}

TEST_F(GameScoring, TagPassesToWhoeverDiesByItsOwnHandOrByIt)
{
  struct kill_case {
    const char* what;
    int16 it_before, victim, aggressor, it_after;
  } cases[] = {
      {"a suicide while nobody is it", NONE, 1, 1, 1},
      {"killed by it", 0, 2, 0, 2},
      {"killed by another while nobody is it", NONE, 2, 1, 2},
      {"killed by another while someone is it", 0, 2, 1, 0},
      {"killed by a monster while someone is it", 0, 2, NONE, 0},
      {"it killing itself stays it", 1, 1, 1, 1},
  };
  add_players({{0}, {1}, {1}});
  set_game(7);
  // The players stay the same throughout, so the target is set again before each kill. A kill by a
  // monster comes with NONE as the aggressor, and here it leaves the tag with player 0.
  for (const kill_case& c : cases) {
    set_target_player(c.it_before);
    EXPECT_TRUE(net_game_player_killed(c.victim, c.aggressor)) << c.what;
    EXPECT_EQ(c.it_after, target_player()) << c.what;
  }
}

TEST_F(GameScoring, AKillShowsTheScoresOnlyInEveryManForHimself)
{
  add_players({{0}, {1}});
  for (int16 type : {0, 3}) {
    set_game(type, 0x100);
    // No tick is scored between clearing the flags and reading them, so a score screen found here
    // was put up by the kill itself.
    player(0)->interface_flags = 0;
    EXPECT_TRUE(net_game_player_killed(1, 0));
    EXPECT_EQ(type == 0 ? _score_screen : 0, player(0)->interface_flags & INVENTORY_SCREEN_MASK) << "type " << type;
  }
}

// ---- The end ----

TEST_F(GameEnd, EachTypeEndsByItsTimeAndItsOwnLimit)
{
  // The limit is measured differently by type. In types 2 and 6 the players' scores are added up,
  // so 2 and 3 meet a limit of 5 even from different teams. In type 5 it is in seconds: a limit of
  // 2 is 60 ticks, which an attacker must pass, so 61 ends the game and 60 does not.
  struct end_case {
    const char* what;
    int16 type;
    int32 time_remaining;
    int16 options;
    int16 kill_limit;
    std::vector<int32> scores;
    bool over;
  } cases[] = {
      {"the time ran out", 3, 0, 0, 0, {0, 0}, true},
      {"past the time", 0, -5, KILL_LIMIT_OPTION, 100, {0, 0}, true},
      {"no kill limit", 2, 100, 0, 1, {5, 5}, false},
      {"flags captured reach the limit together", 2, 100, KILL_LIMIT_OPTION, 5, {2, 3}, true},
      {"flags captured below the limit", 2, 100, KILL_LIMIT_OPTION, 6, {2, 3}, false},
      {"goals reach the limit", 6, 100, KILL_LIMIT_OPTION, 1, {0, 1}, true},
      {"an attacker past the defenders' time", 5, 100, KILL_LIMIT_OPTION, 2, {0, 61}, true},
      {"an attacker at the defenders' time", 5, 100, KILL_LIMIT_OPTION, 2, {0, 60}, false},
  };
  add_players({{0}, {1}});
  for (const end_case& c : cases) {
    set_game(c.type, c.options, c.kill_limit);
    dynamic_world->game_information.game_time_remaining = c.time_remaining;
    for (int16 p = 0; p < 2; ++p)
      player(p)->netgame_parameters[0] = c.scores[size_t(p)];
    EXPECT_EQ(c.over, net_game_over()) << c.what;
  }
}

TEST_F(GameEnd, OnlyANetworkGameRunsOutOfTime)
{
  add_players({{0}, {1}});
  set_game(0);
  dynamic_world->game_information.game_time_remaining = 0;
  EXPECT_TRUE(net_game_over());
  // The time is still zero and only this flag changes between the two checks, so the flag alone
  // decides whether the time counts.
  game_is_networked = false; // one player's game, or a film played back
  EXPECT_FALSE(net_game_over());
  set_game(2, KILL_LIMIT_OPTION, 1);
  player(1)->netgame_parameters[0] = 1;
  EXPECT_TRUE(net_game_over()) << "the game type's own end still holds";
}

TEST_F(GameEnd, ReachingTheKillLimitLeavesExactlySixtyTicksToPlay)
{
  // These are the types whose limit counts kills; types 2, 5 and 6 hold theirs against the
  // players' scores instead.
  for (int16 type : {0, 1, 3, 4, 7}) {
    initialize_players();
    add_players({{0}, {1}});
    set_game(type, KILL_LIMIT_OPTION | 0x100, 5);
    game_setup_data& game = dynamic_world->game_information;
    game.game_time_remaining = 5000;
    // Six kills and one suicide: five, the limit.
    player(1)->total_damage_given.kills = 6;
    // A player's own index in its damage_taken marks a suicide, which takes one off: 6 - 1 = 5.
    // Player 0 has 4 kills and stays below the limit.
    player(1)->damage_taken[1].kills = 1;
    player(0)->total_damage_given.kills = 4;
    int ticks = 0;
    // The first check finds the limit reached, cuts the time from 5000 to 60 and takes the option
    // away, but does not yet end the game. If the option stayed set, every check would put the
    // time back to 60; the bound of 1000 keeps such a loop from running for ever.
    while (!net_game_over() && ticks < 1000) {
      --game.game_time_remaining; // the world's tick
      ++ticks;
    }
    EXPECT_EQ(60, ticks) << "type " << type;
    EXPECT_EQ(0x100, game.game_options) << "the limit is spent, the other options kept";
  }
}

TEST_F(GameEnd, KillsLessSuicidesShortOfTheLimitPlayOn)
{
  add_players({{0}, {1}});
  set_game(0, KILL_LIMIT_OPTION, 5);
  player(0)->total_damage_given.kills = 5;
  player(0)->damage_taken[0].kills = 1;
  player(1)->damage_taken[0].kills = 3; // killed by others: no suicide
  EXPECT_FALSE(net_game_over());
  // Five kills less one suicide make 4, one short of 5. The untouched time and option mean that
  // the final countdown has not begun.
  EXPECT_EQ(30 * 60 * 10, dynamic_world->game_information.game_time_remaining);
  EXPECT_EQ(KILL_LIMIT_OPTION, dynamic_world->game_information.game_options);
}

// ---- A level's set-up ----

TEST_F(LevelSetUp, TheHillIsTheMiddleOfTheHillPolygonsAndTheTargetPlayerIsNobody)
{
  add_players({{0}, {1}});
  // The two hills' middle is ((1536 + 4608) / 2, 512) = (3072, 512), kept as x and y in the first
  // two places of game_rule_state.
  struct set_up_case {
    int16 type;
    world_distance x, y;
    int16 target;
  } cases[] = {
      // The hills' centres are (1536, 512) and (4608, 512).
      {3, 3072, 512, 5}, {5, 3072, 512, 5}, {4, 9, 9, NONE}, {6, 9, 9, NONE},
      {7, 9, 9, NONE},   {0, 9, 9, 5},      {1, 9, 9, 5},    {2, 9, 9, 5},
  };
  for (const set_up_case& c : cases) {
    set_game(c.type);
    // The 9s and the target of 5 are marks to tell what the set-up writes. Only types 3 and 5
    // replace the 9s, and only types 4, 6 and 7 replace the 5.
    dynamic_world->game_rule_state[0] = 9;
    dynamic_world->game_rule_state[1] = 9;
    set_target_player(5);
    prepare_net_game_level();
    EXPECT_EQ(c.x, dynamic_world->game_rule_state[0]) << "type " << c.type;
    EXPECT_EQ(c.y, dynamic_world->game_rule_state[1]) << "type " << c.type;
    EXPECT_EQ(c.target, target_player()) << "type " << c.type;
  }
}

TEST_F(LevelSetUp, ALevelWithoutAHillAimsAtTheOrigin)
{
  add_players({{0}, {1}});
  // With every room made normal there are no hill centres to average, and the result must be the
  // origin, not the 9s left from before.
  for (int16 room = 0; room < ROOM_COUNT; ++room)
    polygon_data_at(room)->type = _polygon_is_normal;
  set_game(3);
  dynamic_world->game_rule_state[0] = 9;
  dynamic_world->game_rule_state[1] = 9;
  prepare_net_game_level();
  EXPECT_EQ(0, dynamic_world->game_rule_state[0]);
  EXPECT_EQ(0, dynamic_world->game_rule_state[1]);
}

TEST_F(LevelSetUp, TheBallIsPlayedInCaptureTheFlagKillTheManAndRugby)
{
  for (int16 type = 0; type < NUMBER_OF_GAME_TYPES; ++type) {
    set_game(type);
    EXPECT_EQ(type == 2 || type == 4 || type == 6, game_type_uses_ball()) << "type " << type;
  }
  // Two players are added because a tick scores nothing for a lone one. The death test runs the
  // tick in a child process, so the tests after it still run.
  add_players({{0}, {1}});
  set_game(8);
  EXPECT_DEATH(score_net_game_tick(), "What is game type: 8\\?");
}

} // namespace
