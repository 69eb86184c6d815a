// The post-game carnage report run headless over a small world of players:
// the "Report on" choices, the graph each shows, the totals lines, clicks on
// the graph's columns and closing.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "../network/net_game_world.h"
#include "TextStrings.h"
#include "csstrings.h"
#include "dialog_driver.h"
#include "network.h"
#include "network_dialog_widgets.h"
#include "network_dialogs.h"
#include "network_games.h"
#include "sdl_dialogs.h"
#include "sdl_widgets.h"

namespace {

const int16 REPORT_ON_ITEM = 2;
const int16 GRAPH_ITEM = 3;
const int16 UNIQUE_TEAMS = 0x0400;
const int16 MENU_SET = 3180;

class CarnageReportDialog : public NetGameWorld {
protected:
  void SetUp() override
  {
    NetGameWorld::SetUp();
    ASSERT_NO_FATAL_FAILURE(environment.reset(new dialogfx::dialog_environment()));
  }

  void TearDown() override
  {
    environment.reset();
    install_builtin_string_sets();
    NetGameWorld::TearDown();
  }

  // Named players of the teams, in index order.
  void named_players(const std::vector<std::pair<const char*, int16>>& players)
  {
    std::vector<net_player> records;
    for (const auto& p : players) {
      net_player record;
      record.team = p.second;
      records.push_back(record);
    }
    add_players(records);
    for (size_t i = 0; i < players.size(); ++i)
      set_player_name(int16(i), players[i].first, 64);
  }

  // Every kill of the killer's victim, counted as the world counts them.
  static void kill(int16 killer, int16 victim, int16 times)
  {
    player(victim)->damage_taken[killer].kills += times;
    team_damage_taken[player(victim)->team].kills += times;
    if (killer != victim) {
      player(killer)->total_damage_given.kills += times;
      team_damage_given[player(killer)->team].kills += times;
    }
    if (player(killer)->team == player(victim)->team)
      team_friendly_fire[player(victim)->team].kills += times;
  }

  void run(dialogfx::dialog_driver& driver)
  {
    driver.install();
    show_postgame_carnage_report();
  }

  std::unique_ptr<dialogfx::dialog_environment> environment;
};

template <class W>
W* item(dialog& d, int16 id)
{
  W* w = dynamic_cast<W*>(d.widget_by_id(id));
  EXPECT_NE(w, nullptr) << "item " << id;
  return w;
}

std::vector<std::string> labels_of(dialog& d)
{
  std::vector<std::string> labels;
  if (w_select* s = item<w_select>(d, REPORT_ON_ITEM))
    for (uint32 i = 0; i < s->get_num_labels(); ++i)
      labels.push_back(s->get_labels()[i]);
  return labels;
}

size_t choice_of(dialog& d) { return item<w_select>(d, REPORT_ON_ITEM)->get_selection(); }

std::string text_of(dialog& d, int16 id)
{
  w_static_text* w = item<w_static_text>(d, id);
  return w ? w->get_text() : "";
}

// What the graph widget shows.
struct shown_graph {
  std::vector<int16> columns; // player indexes, or teams for team entries
  std::vector<int16> kills;
  bool drawing = false;
};

shown_graph graph_of(dialog& d)
{
  shown_graph g;
  w_players_in_game2* w = item<w_players_in_game2>(d, GRAPH_ITEM);
  if (!w)
    return g;
  g.drawing = w->is_drawing_carnage_graph();
  for (uint32 i = 0; i < w->get_graph_entry_count(); ++i) {
    const graph_entry& e = w->get_graph_entry(i);
    g.columns.push_back(e.player_index == NONE ? e.color : e.player_index);
    g.kills.push_back(e.kills);
  }
  return g;
}

// Clicks the centre of a column of the graph of separate players, on the
// screen as the mouse does.
void click_column(dialog& d, int column)
{
  w_players_in_game2* w = item<w_players_in_game2>(d, GRAPH_ITEM);
  const int n = int(w->get_graph_entry_count());
  const int x = d.rect.x + w->rect.x + int(w->rect.w) * (column + 1) / (n + 1);
  dialogfx::push_mouse_down(x, dialogfx::screen_y_of(d, *w));
}

// Steps the selector on to its next choice with the pad.
void step_choice(dialog& d)
{
  w_select* s = item<w_select>(d, REPORT_ON_ITEM);
  d.activate_widget(size_t(std::find(d.get_widgets().begin(), d.get_widgets().end(), s) - d.get_widgets().begin()),
                    true);
  dialogfx::push_key(SDLK_RIGHT);
}

TEST_F(CarnageReportDialog, TheChoicesFollowTheRankingAndTheGamesTotals)
{
  const struct {
    int16 type;
    bool unique_teams;
    std::vector<std::string> totals;
  } cases[] = {
      {_game_of_every_man_for_himself, true, {"Total Carnage"}},
      {_game_of_every_man_for_himself, false, {"Total Carnage", "Total Team Carnage"}},
      {_game_of_king_of_the_hill, true, {"Total Carnage", "Time On Hill"}},
      {_game_of_king_of_the_hill, false, {"Total Carnage", "Time On Hill", "Total Team Carnage", "Team Time On Hill"}},
  };
  named_players({{"Ann", 0}, {"Bo", 1}, {"Cy", 1}});
  // Cy ranks first, then Ann; Bo last.
  kill(2, 1, 3);
  kill(0, 1, 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << (c.unique_teams ? " unique teams" : " teams"));
    set_game(c.type, c.unique_teams ? UNIQUE_TEAMS : 0);
    std::vector<std::string> expected = {"Cy", "Ann", "Bo"};
    expected.insert(expected.end(), c.totals.begin(), c.totals.end());
    std::vector<std::string> shown;
    size_t choice = 0;
    dialogfx::dialog_driver driver;
    driver.then([&](dialog& d) {
      shown = labels_of(d);
      choice = choice_of(d);
    });
    run(driver);
    EXPECT_EQ(expected, shown);
    // It opens on the last choice.
    EXPECT_EQ(expected.size() - 1, choice);
    // The labels stay in their scratch set until the next report.
    EXPECT_EQ(expected, string_vector_from_string_set(MENU_SET));
  }
}

TEST_F(CarnageReportDialog, WithUniqueTeamsItOpensOnTotalCarnageWithItsTotals)
{
  named_players({{"Ann", 0}, {"Bo", 1}, {"Cy", 2}});
  set_game(_game_of_every_man_for_himself, UNIQUE_TEAMS);
  kill(0, 1, 4);
  kill(2, 0, 1);
  kill(1, 1, 1);
  dynamic_world->tick_count = 2 * 60 * 30;
  bool looked = false;
  dialogfx::dialog_driver driver;
  driver.then([&](dialog& d) {
    looked = true;
    EXPECT_STREQ("POSTGAME CARNAGE REPORT", static_cast<w_static_text*>(d.get_widgets()[0])->get_text());
    EXPECT_EQ(3u, choice_of(d));
    const shown_graph g = graph_of(d);
    EXPECT_TRUE(g.drawing);
    EXPECT_EQ((std::vector<int16>{0, 2, 1}), g.columns);
    EXPECT_EQ("Total Kills: 5 (2.50 kpm)", text_of(d, iCARNAGE_TOTAL_KILLS));
    EXPECT_EQ("Total Deaths: 6 (3.00 dpm) including 1 suicides", text_of(d, iCARNAGE_TOTAL_DEATHS));
  });
  run(driver);
  EXPECT_TRUE(looked);
}

TEST_F(CarnageReportDialog, ChoosingAnotherReportShowsItsGraph)
{
  named_players({{"Ann", 0}, {"Bo", 1}, {"Cy", 0}});
  set_game(_game_of_king_of_the_hill, 0);
  prepare_net_game_level();
  kill(0, 1, 2);
  kill(1, 2, 1);
  dynamic_world->tick_count = 60 * 30;
  // The choices: Ann, Bo, Cy (ranked), Total Carnage, Time On Hill, Total
  // Team Carnage, Team Time On Hill. The pad steps from the last to the first.
  std::vector<size_t> choices;
  std::vector<shown_graph> graphs;
  std::vector<std::string> kills_lines;
  auto look = [&](dialog& d) {
    choices.push_back(choice_of(d));
    graphs.push_back(graph_of(d));
    kills_lines.push_back(text_of(d, iCARNAGE_TOTAL_KILLS));
  };
  dialogfx::dialog_driver driver;
  driver.then(look).then(step_choice).then(look).then(step_choice).then(step_choice).then(look);
  run(driver);
  ASSERT_EQ(3u, choices.size());
  EXPECT_EQ((std::vector<size_t>{6, 0, 2}), choices);
  // The team scores: no totals lines.
  EXPECT_EQ((std::vector<int16>{0, 1}), graphs[0].columns);
  EXPECT_EQ("", kills_lines[0]);
  // Ann's graph: her kills of each player, the ranking's columns.
  EXPECT_EQ((std::vector<int16>{0, 1, 2}), graphs[1].columns);
  EXPECT_EQ((std::vector<int16>{0, 2, 0}), graphs[1].kills);
  EXPECT_EQ("Total Kills: 2 (2.00 kpm)", kills_lines[1]);
  // Cy's graph.
  EXPECT_EQ((std::vector<int16>{0, 0, 0}), graphs[2].kills);
  EXPECT_EQ("Total Kills: 0 (0.00 kpm)", kills_lines[2]);
}

TEST_F(CarnageReportDialog, ClickingAPlayersColumnReportsOnHimOnlyInTheKillGraphsOfPlayers)
{
  named_players({{"Ann", 0}, {"Bo", 1}, {"Cy", 2}});
  kill(0, 1, 3);
  kill(2, 1, 1);
  // Ranked Ann, Cy, Bo; then Total Carnage (3), Time On Hill (4), Total Team
  // Carnage (5), Team Time On Hill (6).
  const struct {
    const char* what;
    size_t opened_on;
    int column;
    size_t after;
  } cases[] = {
      {"a player in the total carnage", 3, 1, 1},
      {"another player in a player's graph", 0, 2, 2},
      {"the player already shown", 1, 1, 1},
      {"a player in the score graph", 4, 0, 4},
      {"a team in the team carnage", 5, 0, 5},
      {"a team in the team scores", 6, 0, 6},
  };
  set_game(_game_of_king_of_the_hill, 0);
  prepare_net_game_level();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    size_t after = 99;
    shown_graph graph;
    dialogfx::dialog_driver driver;
    driver
        .then([&](dialog& d) {
          item<w_select>(d, REPORT_ON_ITEM)->set_selection(c.opened_on, true);
        })
        .then([&](dialog& d) {
          if (!graph_of(d).columns.empty()) {
            w_players_in_game2* w = item<w_players_in_game2>(d, GRAPH_ITEM);
            const int n = int(w->get_graph_entry_count());
            // The clumped team graphs: the first team's column.
            const bool teams = c.opened_on == 5 || c.opened_on == 6;
            const int x = teams ? d.rect.x + w->rect.x + int(w->rect.w) / (2 * n) : 0;
            if (teams)
              dialogfx::push_mouse_down(x, dialogfx::screen_y_of(d, *w));
            else
              click_column(d, c.column);
          }
        })
        .then([&](dialog& d) {
          after = choice_of(d);
          graph = graph_of(d);
        });
    run(driver);
    EXPECT_EQ(c.after, after);
    if (c.after < 3) {
      // The graph of the player now chosen: his kills of each, in ranking
      // order.
      const std::vector<int16> kills_by_choice[] = {{0, 0, 3}, {0, 0, 1}, {0, 0, 0}};
      EXPECT_EQ((std::vector<int16>{0, 2, 1}), graph.columns);
      EXPECT_EQ(kills_by_choice[c.after], graph.kills);
    }
  }
}

TEST_F(CarnageReportDialog, OkClosesTheReportAndTheScratchSetIsRebuiltNextTime)
{
  named_players({{"Ann", 0}, {"Bo", 1}});
  set_game(_game_of_every_man_for_himself, UNIQUE_TEAMS);
  {
    dialogfx::dialog_driver driver;
    int passes_at_ok = -1;
    driver.then([&](dialog& d) {
      passes_at_ok = driver.passes();
      const std::vector<widget*>& widgets = d.get_widgets();
      w_button* ok = dynamic_cast<w_button*>(widgets.back());
      ASSERT_NE(ok, nullptr);
      dialogfx::push_mouse_down(dialogfx::screen_x_of(d, *ok), dialogfx::screen_y_of(d, *ok));
    });
    run(driver);
    // Closed by OK, not by the end of the script.
    EXPECT_EQ(0u, driver.steps_left());
    EXPECT_EQ(passes_at_ok, driver.passes());
  }
  EXPECT_EQ((std::vector<std::string>{"Ann", "Bo", "Total Carnage"}), string_vector_from_string_set(MENU_SET));

  // A left-over label past the new ones is gone.
  put_string_in_set(MENU_SET, 7, "stale");
  set_game(_game_of_every_man_for_himself, 0);
  dialogfx::dialog_driver driver;
  run(driver);
  EXPECT_EQ(nullptr, get_cstring_from_set(MENU_SET, 7));
  EXPECT_EQ(4u, count_strings_in_set(MENU_SET));
}

TEST_F(CarnageReportDialog, WithoutAScreenItOnlyRanksThePlayers)
{
  named_players({{"Ann", 0}, {"Bo", 1}});
  kill(1, 0, 2);
  set_game(_game_of_every_man_for_himself, UNIQUE_TEAMS);
  // No dialogs set up: a dialog shown would wait for input that never comes.
  dialogfx::dialog_driver driver;
  driver.install();
  SDL_Surface* kept_surface = dialog_surface;
  dialog_surface = nullptr;
  show_postgame_carnage_report();
  dialog_surface = kept_surface;
  EXPECT_EQ(0, driver.passes());
  EXPECT_EQ(1, player_rankings[0].player_index);
  EXPECT_EQ((std::vector<std::string>{"Bo", "Ann", "Total Carnage"}), string_vector_from_string_set(MENU_SET));
}

} // namespace
