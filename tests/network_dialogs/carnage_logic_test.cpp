// The post-game carnage report's data over a small world of players: the
// ranking, the graph of each choice with its entries, and the totals lines.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "../network/net_game_world.h"
#include "TextStrings.h"
#include "network.h"
#include "network_dialogs.h"
#include "network_games.h"

namespace {

// The report without a window: the graphs handed over and the texts set.
class FakeReport : public CarnageReportControls {
public:
  struct graph {
    std::vector<graph_entry> entries;
    int16 selected;
    bool clumped;
    bool scores;
  };

  // Stands in for the selection in the window: a test writes the choice field and the code under
  // test reads it back here.
  int get_report_choice() override { return choice; }
  void set_graph_data(const graph_entry* entries, int16 count, int16 selected, bool clumped, bool scores) override
  {
    // The entries are copied into a vector of their own, so a test can still check them after the
    // drawing call has returned and whatever array it passed is gone.
    graphs.push_back({std::vector<graph_entry>(entries, entries + count), selected, clumped, scores});
  }
  void set_static_text(int16 item, const std::string& text) override { texts[item] = text; }

  int choice = 0;
  std::vector<graph> graphs;
  std::map<int16, std::string> texts;
};

// killer, victim, how often; a killer of NONE is a monster.
struct kill_record {
  int16 killer;
  int16 victim;
  int16 times;
};

// A bit of the options given to set_game. With it set, the cases below find no team graphs among
// the choices: a scoring game of three players then has choices 3 and 4 only, not 3 to 6.
const int16 UNIQUE_TEAMS = 0x0400;

// Fixture that fills the statistics by hand instead of playing. A test adds players, records
// kills, sets the tick count, ranks, and then draws; each step reads what the one before it left
// in the world.
class CarnageReport : public NetGameWorld {
protected:
  void TearDown() override
  {
    // Some tests replace strings in set 153, which is shared by the whole program, so the built-in
    // ones are put back for whatever test runs next.
    install_builtin_string_sets();
    NetGameWorld::TearDown();
  }

  // The world's statistics as its kills keep them.
  static void record_kills(const std::vector<kill_record>& kills)
  {
    // Counts are added to what is there, so a second call in one test continues from the first. A
    // test that wants a fresh start has to set the players up again.
    for (const kill_record& k : kills) {
      player_data* victim = player(k.victim);
      // A monster has no player entry to credit: NONE must not be used as an index, so only the
      // victim and his team are charged and the rest is skipped.
      if (k.killer == NONE) {
        victim->monster_damage_taken.kills += k.times;
        team_monster_damage_taken[victim->team].kills += k.times;
        continue;
      }
      player_data* killer = player(k.killer);
      victim->damage_taken[k.killer].kills += k.times;
      team_damage_taken[victim->team].kills += k.times;
      // A suicide is charged as a death above but credited to nobody. That is why a player with
      // two suicides and nothing else stands at 0 kills, 2 deaths and a difference of -2.
      if (k.killer != k.victim) {
        killer->total_damage_given.kills += k.times;
        team_damage_given[killer->team].kills += k.times;
      }
      // Suicides land here too, since killer and victim share a team. One kill of a team mate and
      // one suicide make 2 friendly-fire kills.
      if (killer->team == victim->team)
        team_friendly_fire[victim->team].kills += k.times;
    }
  }

  // Has to follow record_kills, because the entries are computed from the recorded statistics and
  // only then sorted. Kills recorded later do not show in the rankings until it runs again.
  static void rank()
  {
    compute_player_rankings(player_rankings, dynamic_world->player_count);
    sort_player_rankings(player_rankings, dynamic_world->player_count);
  }

  static std::vector<int16> ranking_order()
  {
    std::vector<int16> order;
    for (int16 i = 0; i < dynamic_world->player_count; ++i)
      order.push_back(player_rankings[i].player_index);
    return order;
  }

  // Players of the teams, in index order.
  void players_of_teams(const std::vector<int16>& teams)
  {
    std::vector<net_player> players;
    for (int16 team : teams) {
      net_player p;
      p.team = team;
      players.push_back(p);
    }
    add_players(players);
  }

  // Draws the graph of one choice and expects exactly one to be handed over. The result refers
  // into report.graphs, which the next call empties, so finish with one graph before asking for
  // another.
  const FakeReport::graph& graph_of(int choice)
  {
    report.choice = choice;
    report.graphs.clear();
    report.texts.clear();
    draw_new_graph(report);
    EXPECT_EQ(1u, report.graphs.size());
    return report.graphs.back();
  }

  FakeReport report;
};

// The order of the bars as plain numbers. An entry for a team has NONE as its player and carries
// the team in its colour, so team graphs yield team numbers and player graphs yield player
// indexes.
std::vector<int16> columns(const FakeReport::graph& graph)
{
  std::vector<int16> order;
  for (const graph_entry& e : graph.entries)
    order.push_back(e.player_index == NONE ? e.color : e.player_index);
  return order;
}

// Difference is kills minus deaths. In the first case player 2 has 3 - 0 = 3, player 1 has 0 - 1 =
// -1 and player 0 has 1 - 3 = -2, hence 2, 1, 0. In the second all three stand at 0, and player 1
// leads with 2 kills against 1. What is still equal stays in index order, so the sort must be
// stable.
TEST_F(CarnageReport, PlayersRankByDifferenceThenByKills)
{
  const struct {
    const char* what;
    int16 players;
    std::vector<kill_record> kills;
    std::vector<int16> order;
  } cases[] = {
      {"the larger difference first", 3, {{2, 0, 3}, {0, 1, 1}}, {2, 1, 0}},
      {"equal differences: more kills first", 3, {{1, 0, 1}, {1, 2, 1}, {0, 1, 1}, {2, 1, 1}}, {1, 0, 2}},
      {"equal differences and kills keep the players' order", 4, {}, {0, 1, 2, 3}},
      {"ties behind a leader keep their order", 3, {{1, 2, 1}, {2, 1, 1}}, {1, 2, 0}},
      {"suicides are deaths, not kills", 3, {{0, 0, 2}, {1, 2, 1}}, {1, 2, 0}},
      {"deaths by monsters count", 3, {{NONE, 0, 1}, {1, 0, 1}}, {1, 2, 0}},
      {"eight players", 8, {{7, 0, 1}, {6, 0, 1}, {5, 4, 2}}, {5, 6, 7, 1, 2, 3, 0, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The kills of the case before would otherwise be added to this one's.
    initialize_players();
    players_of_teams(std::vector<int16>(size_t(c.players), 0));
    record_kills(c.kills);
    rank();
    EXPECT_EQ(c.order, ranking_order());
    for (int16 i = 0; i < c.players; ++i) {
      const graph_entry& e = player_rankings[i];
      EXPECT_EQ(e.kills - e.deaths, e.difference);
      // Every man for himself ranks by the difference itself.
      EXPECT_EQ(e.difference, e.score);
      EXPECT_EQ(player(e.player_index)->color, e.color);
    }
  }
}

TEST_F(CarnageReport, TheChoiceSelectsTheGraph)
{
  // With three players, choice 3 is total carnage. Total scores follows only in a game type that
  // has scores, here type 2, and the team graphs come last unless teams are unique. So choice 4
  // means team carnage in types 0 and 1 but scores in type 2.
  const struct {
    int16 type;
    bool unique_teams;
    int choice;
    int16 mode;
  } cases[] = {
      // Three players: choices 0 to 2 are their graphs.
      {0, false, 3, _total_carnage_graph},   {0, false, 4, _total_team_carnage_graph},
      {0, true, 3, _total_carnage_graph},    {2, true, 3, _total_carnage_graph},
      {2, true, 4, _total_scores_graph},     {2, false, 4, _total_scores_graph},
      {2, false, 5, _total_team_carnage_graph}, {2, false, 6, _total_team_scores_graph},
      {1, false, 4, _total_team_carnage_graph},
  };
  players_of_teams({0, 1, 1});
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << " " << c.unique_teams << " " << c.choice);
    set_game(c.type, c.unique_teams ? UNIQUE_TEAMS : 0);
    report.choice = c.choice;
    // A value no choice produces: finding it unchanged shows that the totals graphs leave the
    // index alone.
    int16 index = -7;
    EXPECT_EQ(c.mode, find_graph_mode(report, &index));
    EXPECT_EQ(-7, index);
  }
  for (int choice = 0; choice < 3; ++choice) {
    report.choice = choice;
    int16 index = -7;
    EXPECT_EQ(_player_graph, find_graph_mode(report, &index));
    EXPECT_EQ(choice, index);
  }
}

TEST_F(CarnageReport, APlayersGraphShowsWhomHeKilledAndWhoKilledHim)
{
  players_of_teams({0, 0, 0});
  // Player 0 kills 1 twice and himself once; 1 kills 0 once; 2 kills 0
  // three times.
  record_kills({{0, 1, 2}, {1, 0, 1}, {0, 0, 1}, {2, 0, 3}});
  // Two minutes at 30 ticks a second, so the rates in the lines below are half the totals: 5
  // deaths give 2.50 dpm.
  dynamic_world->tick_count = 2 * 60 * 30;
  rank();
  ASSERT_EQ((std::vector<int16>{2, 1, 0}), ranking_order());

  // Columns follow the ranking 2, 1, 0. For player 0, kills {0, 2, 1} are none of player 2, two of
  // player 1 and his suicide; deaths {3, 1, 1} add up to 5. The kills line says 2, not 3, because
  // the suicide is left out of it, and the suicide text is appended only when there is one.
  const struct {
    int choice;
    std::vector<int16> kills;
    std::vector<int16> deaths;
    const char* kills_line;
    const char* deaths_line;
  } cases[] = {
      // Player 0 in last place: his own column holds his suicide twice.
      {2, {0, 2, 1}, {3, 1, 1}, "Total Kills: 2 (1.00 kpm)", "Total Deaths: 5 (2.50 dpm) including 1 suicides"},
      {1, {0, 0, 1}, {0, 0, 2}, "Total Kills: 1 (0.50 kpm)", "Total Deaths: 2 (1.00 dpm)"},
      {0, {0, 0, 3}, {0, 0, 0}, "Total Kills: 3 (1.50 kpm)", "Total Deaths: 0 (0.00 dpm)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.choice);
    const FakeReport::graph& g = graph_of(c.choice);
    EXPECT_EQ((std::vector<int16>{2, 1, 0}), columns(g));
    std::vector<int16> kills, deaths;
    for (const graph_entry& e : g.entries) {
      kills.push_back(e.kills);
      deaths.push_back(e.deaths);
    }
    EXPECT_EQ(c.kills, kills);
    EXPECT_EQ(c.deaths, deaths);
    // A player's graph marks his own column. Choice and column are both places in the ranking, so
    // the two numbers agree.
    EXPECT_EQ(c.choice, g.selected);
    EXPECT_FALSE(g.clumped);
    EXPECT_FALSE(g.scores);
    EXPECT_EQ(c.kills_line, report.texts[iCARNAGE_TOTAL_KILLS]);
    EXPECT_EQ(c.deaths_line, report.texts[iCARNAGE_TOTAL_DEATHS]);
  }
  // The rankings themselves are left as they were.
  EXPECT_EQ((std::vector<int16>{2, 1, 0}), ranking_order());
  // Player 2's total over everybody. His own graph, drawn last, has 0 kills in this column, so a
  // graph written into the rankings would show here.
  EXPECT_EQ(3, player_rankings[0].kills);
}

// Kills are 2 + 1 + 3 = 6, without suicides. Deaths are those 6 plus the 1 + 2 suicides, 9 in all,
// and over two minutes that makes 4.50 a minute.
TEST_F(CarnageReport, TotalCarnageSumsEveryPlayerAndTellsAllSuicides)
{
  players_of_teams({0, 0, 0});
  record_kills({{0, 1, 2}, {1, 0, 1}, {0, 0, 1}, {2, 0, 3}, {2, 2, 2}});
  dynamic_world->tick_count = 2 * 60 * 30;
  rank();
  const FakeReport::graph& g = graph_of(3);
  EXPECT_EQ((std::vector<int16>{2, 1, 0}), columns(g));
  EXPECT_EQ(NONE, g.selected);
  EXPECT_FALSE(g.clumped);
  EXPECT_EQ("Total Kills: 6 (3.00 kpm)", report.texts[iCARNAGE_TOTAL_KILLS]);
  EXPECT_EQ("Total Deaths: 9 (4.50 dpm) including 3 suicides", report.texts[iCARNAGE_TOTAL_DEATHS]);
}

TEST_F(CarnageReport, AGameThatEndedAtOnceShowsNoRates)
{
  players_of_teams({0, 1});
  record_kills({{0, 1, 4}});
  // No time passed, so a rate would divide by zero; the lines are expected to show 0.00 while the
  // totals stay correct.
  dynamic_world->tick_count = 0;
  rank();
  graph_of(2);
  EXPECT_EQ("Total Kills: 4 (0.00 kpm)", report.texts[iCARNAGE_TOTAL_KILLS]);
  EXPECT_EQ("Total Deaths: 4 (0.00 dpm)", report.texts[iCARNAGE_TOTAL_DEATHS]);
}

TEST_F(CarnageReport, TeamCarnageListsActiveTeamsAndTeamsWithPlayers)
{
  // In the first case team 0 has 1 kill and no deaths, and team 2 has 1 kill, on its own member,
  // and 3 deaths, so -2. Team 6 ties with team 0 at 1 and comes after it by number. The last case
  // has team 4 at 2 - 1 = 1, the monster's kill counting against it.
  const struct {
    const char* what;
    std::vector<int16> teams;
    std::vector<kill_record> kills;
    int16 idle_team_kills; // kills credited to team 6, which has no player
    std::vector<int16> order;
    std::vector<int32> differences;
    const char* deaths_line;
  } cases[] = {
      {"friendly fire and suicides inside a team", {0, 2, 2}, {{0, 1, 1}, {1, 2, 1}, {2, 2, 1}}, 1, {0, 6, 2},
       {1, 1, -2}, "Total Deaths: 3 (1.00 dpm) including 2 friendly-fire kills"},
      {"no activity: teams in ascending order", {5, 3, 1}, {}, 0, {1, 3, 5}, {0, 0, 0},
       "Total Deaths: 0 (0.00 dpm)"},
      {"a team without players or activity is left out", {4, 0}, {{0, 1, 2}, {NONE, 0, 1}}, 0, {4, 0}, {1, -2},
       "Total Deaths: 3 (1.00 dpm)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Team totals must not survive from one case to the next either: the second case expects teams
    // 1, 3 and 5 at zero and no trace of team 6.
    initialize_players();
    players_of_teams(c.teams);
    record_kills(c.kills);
    // Credited directly, since record_kills can only credit a killer who is a player.
    team_damage_given[6].kills += c.idle_team_kills;
    dynamic_world->tick_count = 3 * 60 * 30;
    rank();
    // The choice equal to the player count is total carnage; with no scores graph in between, the
    // next one is team carnage.
    const FakeReport::graph& g = graph_of(int(c.teams.size()) + 1);
    EXPECT_EQ(c.order, columns(g));
    std::vector<int32> differences;
    for (const graph_entry& e : g.entries) {
      EXPECT_EQ(NONE, e.player_index);
      differences.push_back(e.difference);
    }
    EXPECT_EQ(c.differences, differences);
    EXPECT_TRUE(g.clumped);
    EXPECT_FALSE(g.scores);
    EXPECT_EQ(NONE, g.selected);
    EXPECT_EQ(c.deaths_line, report.texts[iCARNAGE_TOTAL_DEATHS]);
  }
}

TEST_F(CarnageReport, ScoreGraphsSortByScoreAndEmptyTheTotals)
{
  // The hill: who stands on it scores each tick.
  add_players({{1, PLAIN_ROOM}, {3, PLAIN_ROOM}, {1, PLAIN_ROOM}, {4, PLAIN_ROOM}});
  set_game(_game_of_king_of_the_hill);
  prepare_net_game_level();
  const struct {
    int16 player;
    int ticks;
  } on_hill[] = {{3, 3}, {0, 1}};
  for (const auto& h : on_hill) {
    stand_in(h.player, HILL_ROOM);
    for (int t = 0; t < h.ticks; ++t)
      score_net_game_tick();
    // He leaves the hill before the next player steps on it, so that each earns only the ticks of
    // his own turn: 3 for player 3, 1 for player 0.
    stand_in(h.player, PLAIN_ROOM);
  }
  rank();
  // Nobody killed anybody: the ranking keeps the players' order.
  ASSERT_EQ((std::vector<int16>{0, 1, 2, 3}), ranking_order());
  report.texts[iCARNAGE_TOTAL_KILLS] = "stale";

  // With four players the choices run 4 total carnage, 5 total scores, 6 team carnage and 7 team
  // scores. Players 1 and 2 both have no score and keep their ranking order.
  const FakeReport::graph& players = graph_of(4 + 1);
  EXPECT_EQ((std::vector<int16>{3, 0, 1, 2}), columns(players));
  EXPECT_TRUE(players.scores);
  EXPECT_FALSE(players.clumped);
  EXPECT_EQ(NONE, players.selected);
  EXPECT_GT(players.entries[0].score, players.entries[1].score);
  EXPECT_GT(players.entries[1].score, 0);
  EXPECT_EQ("", report.texts[iCARNAGE_TOTAL_KILLS]);
  EXPECT_EQ("", report.texts[iCARNAGE_TOTAL_DEATHS]);

  // Teams 4, 1 and 3 scored in 3, 1 and 0 ticks. The players graph above is gone once this call
  // clears the list, so its checks have to stand before it.
  const FakeReport::graph& teams = graph_of(4 + 3);
  EXPECT_EQ((std::vector<int16>{4, 1, 3}), columns(teams));
  EXPECT_TRUE(teams.scores);
  EXPECT_TRUE(teams.clumped);
  EXPECT_GT(teams.entries[0].score, teams.entries[1].score);
  EXPECT_EQ(0, teams.entries[2].score);
  EXPECT_EQ("", report.texts[iCARNAGE_TOTAL_KILLS]);
}

TEST_F(CarnageReport, ReplacedFormatsAreUsedOnlyWithTheBuiltInConversions)
{
  players_of_teams({0, 1});
  record_kills({{0, 1, 2}, {1, 1, 1}});
  dynamic_world->tick_count = 60 * 30;
  rank();
  // A replacement may change the words and the precision, as %.1f for %.2f, but not the kind or
  // number of conversions: %s would take a number for a pointer. A string that does not match
  // gives way to the built-in one for its own part only. Indexes 5, 6 and 7 are the kills line,
  // the deaths line and the text appended for suicides.
  const struct {
    const char* what;
    int16 index;
    const char* text;
    const char* kills_line;
    const char* deaths_line;
  } cases[] = {
      {"matching conversions", 5, "Kills: %d at %.1f a minute", "Kills: 2 at 2.0 a minute",
       "Total Deaths: 3 (3.00 dpm) including 1 suicides"},
      {"a string for a number", 5, "Kills: %s (%.2f kpm)", "Total Kills: 2 (2.00 kpm)",
       "Total Deaths: 3 (3.00 dpm) including 1 suicides"},
      {"a conversion too many", 6, "Deaths: %d (%.2f dpm) %n", "Total Kills: 2 (2.00 kpm)",
       "Total Deaths: 3 (3.00 dpm) including 1 suicides"},
      {"the appended text's conversions", 7, " with %s", "Total Kills: 2 (2.00 kpm)",
       "Total Deaths: 3 (3.00 dpm) including 1 suicides"},
      {"an appended text that matches", 7, ", %d by their own hand", "Total Kills: 2 (2.00 kpm)",
       "Total Deaths: 3 (3.00 dpm), 1 by their own hand"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Undoes the replacement of the case before, so that exactly one string differs from the
    // built-in ones.
    install_builtin_string_sets();
    // Stored directly: no reader checked it.
    put_string_in_set(153, c.index, c.text);
    graph_of(2);
    EXPECT_EQ(c.kills_line, report.texts[iCARNAGE_TOTAL_KILLS]);
    EXPECT_EQ(c.deaths_line, report.texts[iCARNAGE_TOTAL_DEATHS]);
  }
}

TEST_F(CarnageReport, TotalsLinesStayWithinAShortString)
{
  players_of_teams({0, 1});
  record_kills({{0, 1, 1}, {1, 1, 1}});
  dynamic_world->tick_count = 30;
  rank();
  // Two deaths in one second are 120.00 a minute, so the line itself takes 249 characters and
  // would still fit. The 21 of " including 1 suicides" bring it to 270, so the cut to 255 has to
  // cover the appended text as well.
  put_string_in_set(153, 6, (std::string(240, 'x') + " %d %.2f").c_str());
  graph_of(2);
  EXPECT_EQ(255u, report.texts[iCARNAGE_TOTAL_DEATHS].size());
}

TEST_F(CarnageReport, BarColoursAndTheLargestKillCount)
{
  const struct {
    int16 kind;
    rgb_color color;
  } colours[] = {
      {0, {0xFFFF, 0xFFFF, 0}}, {1, {0xFFFF, 0, 0}}, {2, {60000, 60000, 60000}}, {3, {60000, 60000, 60000}}};
  for (const auto& c : colours) {
    // Starts from values that appear in no expected colour, so a component left unset is noticed.
    rgb_color got = {1, 2, 3};
    get_net_color(c.kind, &got);
    EXPECT_EQ(c.color.red, got.red) << c.kind;
    EXPECT_EQ(c.color.green, got.green) << c.kind;
    EXPECT_EQ(c.color.blue, got.blue) << c.kind;
  }

  EXPECT_EQ(0, largest_kill_count(0));
  players_of_teams({0, 1, 2});
  EXPECT_EQ(0, largest_kill_count(3));
  // The count is per pair of killer and victim, not per player: player 1 died 2 + 4 = 6 times
  // here, yet the largest is 4.
  record_kills({{0, 1, 2}, {2, 0, 1}, {1, 1, 4}});
  // Suicides count.
  EXPECT_EQ(4, largest_kill_count(3));
  // Adds to the one kill player 2 already has on player 0, so that pair reaches 6.
  record_kills({{2, 0, 5}});
  EXPECT_EQ(6, largest_kill_count(3));
  // Only the players asked about.
  EXPECT_EQ(4, largest_kill_count(2));
}

} // namespace
