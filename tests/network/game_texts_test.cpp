// The network game types' rankings, their texts, the compass and the other
// answers that depend only on the game's type and the players' records.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "TextStrings.h"
#include "net_game_world.h"
#include "network_games.h"

namespace {

// The three names refer to one fixture and serve only to group the tests into suites.
typedef NetGameWorld GameTexts;
typedef NetGameWorld GameRankings;
typedef NetGameWorld GameCompass;

std::string ranking_text(int32 ranking)
{
  char buffer[RANKING_TEXT_SIZE];
  // The filling makes a missing terminator visible as trailing x's, and strnlen keeps the read
  // within the buffer even then.
  std::memset(buffer, 'x', sizeof buffer);
  format_ranking_text(buffer, ranking);
  return std::string(buffer, strnlen(buffer, sizeof buffer));
}

TEST_F(GameTexts, RankingsReadAsCountsTimesOrPercentages)
{
  // Times are in ticks, 30 to the second, with the sign and any part of a second dropped: 3725 /
  // 30 is 124 seconds, or 2:04, and the 29 ticks past 7:59 are lost. INT32_MIN has no positive
  // counterpart in 32 bits, so turning it into 1193046:28 checks that its sign is removed without
  // overflow.
  struct text_case {
    int16 type;
    int32 ranking;
    const char* text;
  } cases[] = {
      {0, -3, "-3"},          {2, 12, "12"},       {6, 40000, "40000"},
      {1, 45, "45%"},         {3, 3725, "2:04"},   {4, 29, "0:00"},
      {5, 1800, "1:00"},      {7, -3725, "2:04"},  {4, 7 * 1800 + 59 * 30 + 29, "7:59"},
      {7, INT32_MIN, "1193046:28"},                {0, INT32_MIN, "-2147483648"},
  };
  for (const text_case& c : cases) {
    set_game(c.type);
    EXPECT_EQ(c.text, ranking_text(c.ranking)) << "type " << c.type << ", ranking " << c.ranking;
  }
}

TEST_F(GameTexts, GraphScoresUseTheScoreStrings)
{
  struct text_case {
    int16 type;
    int32 value;
    const char* text; // nullptr: nothing written
  } cases[] = {
      {0, 5, nullptr}, {1, 5, nullptr}, {2, 5, "5 flags"},   {6, 3, "3 points"},
      {3, 3725, "2:04"}, {4, 60, "0:02"}, {5, -1830, "1:01"}, {7, 0, "0:00"},
  };
  for (const text_case& c : cases) {
    set_game(c.type);
    // Types 0 and 1 have no score of their own and must leave the buffer as it was, which the
    // starting text reveals. For the timed types the sign is dropped: -1830 ticks are 61 seconds,
    // 1:01.
    char buffer[GAME_TEXT_SIZE] = "untouched";
    format_graph_score_text(buffer, c.value);
    EXPECT_STREQ(c.text ? c.text : "untouched", buffer) << "type " << c.type;
  }
}

TEST_F(GameTexts, EachScoringTypeNamesItsScoreWithOrWithoutTheTeam)
{
  struct legend_case {
    int16 type;
    const char* legend; // nullptr: none
  } cases[] = {
      {0, nullptr},         {1, nullptr},          {2, "Flags Captured"}, {3, "Time On Hill"},
      {4, "Time With Ball"}, {5, "Time On Hill"},   {6, "Goals"},          {7, "Time 'It'"},
  };
  for (const legend_case& c : cases) {
    set_game(c.type);
    char buffer[GAME_TEXT_SIZE] = "untouched";
    EXPECT_EQ(c.legend != nullptr, get_score_legend_text(buffer, false)) << "type " << c.type;
    EXPECT_STREQ(c.legend ? c.legend : "untouched", buffer);
    EXPECT_EQ(c.legend != nullptr, game_type_has_scores());
    if (c.legend) {
      // The buffer still holds the legend without the team, so the second call has to overwrite it
      // from the start, not append to it.
      ASSERT_TRUE(get_score_legend_text(buffer, true));
      EXPECT_EQ(std::string("Team ") + c.legend, buffer);
    }
  }
}

TEST_F(GameTexts, AnAcceptedJoinerReadsTheGamesName)
{
  // The index is the game type. Cooperative play, type 1, has no name here because its message is
  // a sentence of its own.
  const char* names[] = {"Every Man For Himself", nullptr, "Capture the Flag", "King of the Hill",
                         "Kill the Man With the Ball", "Defense", "Rugby", "Tag"};
  for (int16 type = 0; type < NUMBER_OF_GAME_TYPES; ++type) {
    char buffer[GAME_TEXT_SIZE];
    game_type_join_message(buffer, type);
    const std::string expected =
        names[type] ? std::string("You have been accepted into a game of '") + names[type] +
                          "'.  Now waiting for the server to add the remaining players..."
                    : "You have been accepted into a cooperative game.  Now waiting for the server to add the "
                      "remaining players...";
    EXPECT_EQ(expected, buffer) << "type " << type;
  }
}

TEST_F(GameTexts, EachTypeAsksForTheEntryPointsThatSuitIt)
{
  // Each entry is a single bit, but not one per type: types 0 and 7 share 4, and types 2 and 4
  // share 8.
  const int32 flags[] = {4, 2, 8, 16, 8, 32, 64, 4};
  for (int16 type = 0; type < NUMBER_OF_GAME_TYPES; ++type)
    EXPECT_EQ(flags[type], entry_flags_for_game_type(type)) << "type " << type;
}

TEST_F(GameTexts, AGameTypeOutsideTheEightStopsTheProgramNamingIt)
{
  set_game(8);
  EXPECT_DEATH(ranking_text(1), "What is game type 8\\?");
  int16 kills, deaths;
  // The pattern wants some character other than a question mark after the 8, which tells this
  // message from the others.
  EXPECT_DEATH(team_ranking_value(0, &kills, &deaths), "What is game type 8[^?]");
  set_game(-1);
  EXPECT_DEATH(game_type_has_scores(), "What is game type -1\\?");
  // This function takes the type as an argument and prints it as an unsigned 16-bit number, so -1
  // appears as 65535, whereas the check above prints it signed.
  EXPECT_DEATH(entry_flags_for_game_type(-1), "What is game type 65535\\?");
  char buffer[GAME_TEXT_SIZE];
  EXPECT_DEATH(game_type_join_message(buffer, 8), "What is game type 8\\?");
}

// ---- Rankings ----

// p killed q `count` times.
void kills(int16 p, int16 q, int16 count)
{
  // The count is kept with the victim, under the killer's index, so kills(0, 0, 1) records a
  // suicide.
  player_data_at(size_t(q))->damage_taken[p].kills = count;
}

TEST_F(GameRankings, EachTypeRanksPlayersByItsOwnMeasure)
{
  // Player 0 killed 1 three times and 2 once, and itself once; player 1
  // killed 0 twice; a monster killed 2 once.
  add_players({{0}, {1}, {1}});
  // The totals are 4 kills and 3 deaths for player 0, 2 and 3 for player 1, and 0 and 2 for player
  // 2. A suicide adds a death but no kill, and a death by a monster counts as well.
  kills(0, 1, 3);
  kills(0, 2, 1);
  kills(0, 0, 1);
  kills(1, 0, 2);
  player(2)->monster_damage_taken.kills = 1;
  player(0)->monster_damage_given.damage = 300;
  player(1)->monster_damage_given.damage = 100;
  // Players 1 and 2 are the attackers in type 5. The better of them has 90 ticks, so with a limit
  // of 10 seconds the defender ranks at 300 - 90 = 210.
  player(0)->netgame_parameters[0] = 50;
  player(1)->netgame_parameters[0] = 70;
  player(2)->netgame_parameters[0] = 90;

  struct ranking_case {
    int16 type;
    int16 kill_limit;
    int32 rankings[3];
  } cases[] = {
      {0, 0, {4 - 3, 2 - 3, 0 - 2}}, // kills minus deaths, suicides counted as deaths
      {1, 0, {75, 25, 0}},           // share of the monster damage
      {2, 0, {50, 70, 90}},
      {3, 0, {50, 70, 90}},
      {4, 0, {50, 70, 90}},
      {5, 10, {300 - 90, 70, 90}}, // the defenders' time left against the best attacker
      {6, 0, {50, 70, 90}},
      {7, 0, {-50, -70, -90}},
  };
  for (const ranking_case& c : cases) {
    set_game(c.type, 0, c.kill_limit);
    for (int16 p = 0; p < 3; ++p) {
      // The starting -1 exposes an output left unwritten; kills and deaths are reported alike for
      // every type, whatever the ranking measures.
      int16 k = -1, d = -1;
      EXPECT_EQ(c.rankings[p], player_ranking_value(p, &k, &d)) << "type " << c.type << ", player " << p;
      const int16 expected_kills[] = {4, 2, 0}, expected_deaths[] = {3, 3, 2};
      EXPECT_EQ(expected_kills[p], k);
      EXPECT_EQ(expected_deaths[p], d);
    }
  }
}

TEST_F(GameRankings, ACooperativeGameWithoutMonsterDamageRanksEveryoneZero)
{
  add_players({{0}, {0}});
  set_game(1);
  int16 k, d;
  // The share would be 0 out of 0 here, so the ranking has to be 0 without dividing.
  EXPECT_EQ(0, player_ranking_value(0, &k, &d));
  EXPECT_EQ(0, player_ranking_value(1, &k, &d));
  EXPECT_EQ(0, team_ranking_value(0, &k, &d));
}

TEST_F(GameRankings, TheDefendersCountAgainstTheBestAttackerEvenWithNoneAhead)
{
  add_players({{0}, {0}});
  // Both players are on team 0, so there is no attacker, and the full limit of 4 * 30 = 120 ticks
  // remains.
  set_game(5, 0, 4);
  int16 k, d;
  EXPECT_EQ(120, player_ranking_value(0, &k, &d)) << "no attacker: nothing taken off";
}

TEST_F(GameRankings, TeamsRankByTheirStatistics)
{
  add_players({{0}, {1}});
  team_damage_given[1].kills = 6;
  team_damage_taken[1].kills = 2;
  team_monster_damage_taken[1].kills = 1;
  team_monster_damage_given[0].damage = 10;
  team_monster_damage_given[1].damage = 30;
  set_game(0);
  int16 k, d;
  // Deaths join those dealt by players and by monsters, 2 + 1 = 3, so team 1 ranks at 6 - 3 = 3.
  // In type 1 its share is 30 of 40 points of monster damage, or 75.
  EXPECT_EQ(3, team_ranking_value(1, &k, &d));
  EXPECT_EQ(6, k);
  EXPECT_EQ(3, d);
  set_game(1);
  EXPECT_EQ(75, team_ranking_value(1, &k, &d));
  EXPECT_EQ(25, team_ranking_value(0, &k, &d));
  // The team tables are emptied again so that these records do not count in a later test.
  for (damage_record* table : {team_damage_given, team_damage_taken, team_monster_damage_taken,
                               team_monster_damage_given})
    std::fill(table, table + NUMBER_OF_TEAM_COLORS, damage_record());
}

TEST_F(GameRankings, PlayersAreSortedBestFirstTheLowerIndexWinningATie)
{
  add_players({{0}, {0}, {0}, {0}});
  set_game(3);
  const int32 scores[] = {20, 90, 20, 40};
  for (int16 p = 0; p < 4; ++p)
    player(p)->netgame_parameters[0] = scores[p];
  player_ranking rankings[MAXIMUM_NUMBER_OF_PLAYERS];
  sort_players_by_ranking(rankings);
  const int16 order[] = {1, 3, 0, 2};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(order[k], rankings[k].player_index) << "place " << k;
    EXPECT_EQ(scores[order[k]], rankings[k].ranking);
  }
  set_game(7); // less time "it" is better
  sort_players_by_ranking(rankings);
  // The rankings are now -20, -90, -20 and -40. Players 0 and 2 tie once more and keep their index
  // order, so this is not simply the earlier order reversed.
  const int16 tag_order[] = {0, 2, 3, 1};
  for (int k = 0; k < 4; ++k)
    EXPECT_EQ(tag_order[k], rankings[k].player_index) << "place " << k;
}

// ---- The compass ----

// The compass for each angle between the player's facing and the direction
// from the target to the player: ahead (256) lights the north quadrants.
TEST_F(GameCompass, TheQuadrantsFollowTheAngleToTheTarget)
{
  add_players({{0}, {1}});
  set_game(3);
  // The target is written directly, without the level's set-up, so that the angles are taken from
  // a known point.
  dynamic_world->game_rule_state[0] = 1536;
  dynamic_world->game_rule_state[1] = 512;
  struct place {
    world_distance x, y;
  } places[] = {{1536 + 700, 512}, {1536, 512 - 700}, {1536 - 500, 512 + 300}};
  // The limits of eight sectors around the circle. Four of them light a single quadrant and span
  // 65 angles, as 32 to 96 does with 8; the four between them light two neighbouring quadrants and
  // span 63, as 97 to 159 does with 8 + 2 = 10.
  struct bits_case {
    int32 a;
    uint16 bits;
  } cases[] = {
      {0, 12},   {31, 12}, {32, 8},  {96, 8},  {97, 10}, {159, 10}, {160, 2},  {224, 2},  {225, 3},
      {287, 3},  {288, 1}, {352, 1}, {353, 5}, {415, 5}, {416, 4},  {480, 4},  {481, 12}, {511, 12},
  };
  for (const place& at : places) {
    place_at(0, at.x, at.y);
    // The case's angle is added to this direction to get the facing. If it were 384, the angle 225
    // would give 609, which wraps to 97; the difference is then -287 and must still count as 225.
    const angle toward = angle_of_vector(at.x - 1536, at.y - 512);
    for (const bits_case& c : cases) {
      // Past a whole circle the facing is small and the difference negative.
      face(0, angle((toward + c.a) & (FULL_CIRCLE - 1)));
      EXPECT_EQ(c.bits, compass_bits_for_player(0)) << "angle " << c.a << " seen from " << toward;
    }
  }
}

TEST_F(GameCompass, EachTypePointsAtItsOwnTarget)
{
  add_players({{0}, {1}, {1}});
  place_at(0, 1000, 500);
  place_at(1, 3000, 500); // straight ahead along +x
  face(0, 0);
  // All four quadrants, 15, light up when the player stands on the hill, holds the ball or is
  // "it". A target straight ahead gives 3, the two north quadrants. Nothing lights when there is
  // no target, or when it is 9, which is no player in this game.
  struct compass_case {
    int16 type;
    int16 room;   // where player 0 stands
    int16 ball;   // of player 0
    int16 target; // the target player
    uint16 bits;
  } cases[] = {
      {0, PLAIN_ROOM, NONE, 1, 0},  {1, PLAIN_ROOM, NONE, 1, 0}, {2, PLAIN_ROOM, 1, 1, 0},
      {3, HILL_ROOM, NONE, NONE, 15}, {5, SECOND_HILL_ROOM, NONE, NONE, 15},
      {4, PLAIN_ROOM, 1, NONE, 15}, {6, PLAIN_ROOM, 1, 1, 15}, {4, PLAIN_ROOM, 0, NONE, 0},
      {4, PLAIN_ROOM, NONE, 1, 3},  {6, PLAIN_ROOM, NONE, 1, 3}, {7, PLAIN_ROOM, NONE, 0, 15},
      {7, PLAIN_ROOM, NONE, NONE, 0}, {7, PLAIN_ROOM, NONE, 1, 3}, {7, PLAIN_ROOM, NONE, 9, 0},
  };
  for (const compass_case& c : cases) {
    set_game(c.type);
    player(0)->supporting_polygon_index = c.room;
    // Every colour is written, not just the wanted one, so the ball of the case before is gone.
    for (int16 colour = 0; colour < NUMBER_OF_BALL_COLORS; ++colour)
      player(0)->items[_item_light_blue_ball + colour] = colour == c.ball ? 1 : NONE;
    set_target_player(c.target);
    EXPECT_EQ(c.bits, compass_bits_for_player(0)) << "type " << c.type << ", target " << c.target;
  }
}

} // namespace
