// The players-in-game widget in a dialog on the dummy display: its entries
// from the game world and from the topology, the names and figures it draws,
// the carnage graph's bars, labels, totals and legend, and its clicks.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../network/net_game_world.h"
#include "dialog_driver.h"
#include "network_dialog_widgets.h"
#include "network_dialogs.h"
#include "network_games.h"
#include "network_private.h"
#include "player_image.h"
#include "sdl_dialogs.h"
#include "screen_drawing.h"
#include "sdl_fonts.h"

namespace {

// The width the widget is expected to have. The column centres are worked out from it: n separate
// columns stand at WIDTH * (i + 1) / (n + 1).
const int WIDTH = 600;

// The height of one line in the dialog font the widget draws with, used below as the step between
// stacked names and between the legend's lines.
int line_height()
{
  uint16 style = 0;
  const sdl_font_info* font = get_dialog_font(4, style);
  return font->ascent + font->descent + font->leading;
}

// The pitch is in bytes, so the row is found on a byte pointer before it is read as 16-bit pixels.
// This holds for a two-byte surface only, and the caller keeps x and y inside it.
uint32 pixel_at(int x, int y)
{
  const uint8* row = static_cast<const uint8*>(dialog_surface->pixels) + size_t(y) * dialog_surface->pitch;
  return reinterpret_cast<const uint16*>(row)[x];
}

uint32 rgb(uint8 r, uint8 g, uint8 b) { return SDL_MapRGB(dialog_surface->format, r, g, b); }

// The colour is set equal to the player's index, and the difference is derived from the figures: 3
// kills and 1 death make 2, which the widget shows as the total "+2".
graph_entry entry(int16 player, int16 kills, int16 deaths, int32 score = 0)
{
  graph_entry e = graph_entry();
  e.player_index = player;
  e.color = player;
  e.kills = kills;
  e.deaths = deaths;
  e.difference = kills - deaths;
  e.score = score;
  return e;
}

// A team's entry has no player; its colour field carries the team number, which the widget uses to
// gather the players of that column.
graph_entry team(int16 number, int16 kills, int16 deaths)
{
  graph_entry e = entry(NONE, kills, deaths);
  e.color = number;
  return e;
}

// A running dialog showing one players widget.
struct shown_widget {
  // The widget is appended before the dialog starts, so it has its place by the time left and top
  // are read. The pointer kept here is for access and is not deleted by this struct.
  explicit shown_widget(bool postgame) : players(new w_players_in_game2(postgame))
  {
    d.append_widget(players);
    d.start(false);
  }
  ~shown_widget()
  {
    d.close_with(0);
    d.end_run(false);
  }
  // Draws just the widgets marked dirty. A test has to change the widget first, by
  // refresh_from_game or set_graph_data, or nothing is drawn.
  void redraw() { d.draw_dirty_widgets(); }
  int left() const { return players->rect.x; }
  int top() const { return players->rect.y; }

  dialog d;
  w_players_in_game2* players;
};

class PlayersWidget : public NetGameWorld {
protected:
  void SetUp() override
  {
    NetGameWorld::SetUp();
    // The dialogs are set up after the game world and taken down before it, so the world is there
    // for as long as the dialogs are.
    environment.reset(new dialogfx::dialog_environment());
  }
  void TearDown() override
  {
    environment.reset();
    NetGameWorld::TearDown();
  }

  // Players of the teams, named "P0", "P1", ... with colour 7 - index.
  void players_of_teams(const std::vector<int16>& teams)
  {
    std::vector<net_player> players;
    for (int16 t : teams) {
      net_player p;
      p.team = t;
      players.push_back(p);
    }
    add_players(players);
    // With 7 - index, player 0 has colour 7 and player 1 colour 6, so a figure that mixed up a
    // player's colour and team would show. Eight players are the limit before the colour turns
    // negative.
    for (int16 i = 0; i < dynamic_world->player_count; ++i) {
      snprintf(player(i)->name, sizeof(player(i)->name), "P%d", i);
      player(i)->color = int16(7 - i);
    }
  }

  // Each drawing of a text, outline and plain.
  static std::vector<dialogfx::drawn_text> drawings_of(const dialogfx::text_recorder& drawn, const std::string& text)
  {
    std::vector<dialogfx::drawn_text> found;
    for (const dialogfx::drawn_text& t : drawn.texts())
      if (t.text == text)
        found.push_back(t);
    return found;
  }

  // The order in which the texts were first drawn.
  static std::vector<std::string> first_drawn(const dialogfx::text_recorder& drawn,
                                              const std::vector<std::string>& texts)
  {
    // A text that was not drawn is missing from the result, so comparing with the full list checks
    // presence as well as order. Repeats, such as the name after its outline, are skipped.
    std::vector<std::string> order;
    for (const dialogfx::drawn_text& t : drawn.texts())
      for (const std::string& wanted : texts)
        if (t.text == wanted && std::find(order.begin(), order.end(), wanted) == order.end())
          order.push_back(wanted);
    return order;
  }

  std::unique_ptr<dialogfx::dialog_environment> environment;
};

TEST_F(PlayersWidget, TheGameWorldsPlayersBecomeEntriesWithFiguresAndTeams)
{
  players_of_teams({0, 2, 2});
  // Counted before the widget exists, so the checks are on the difference and other live images do
  // not disturb them.
  const int16 figures_before = PlayerImage::instance_count();
  {
    w_players_in_game2 players(true);
    EXPECT_EQ(players.rect.w, WIDTH);
    EXPECT_EQ(players.rect.h, 338);
    EXPECT_EQ(w_players_in_game2(false).rect.h, 142);
    // Cleared by hand, so that the flag seen afterwards can only come from the refresh.
    players.dirty = false;
    players.refresh_from_game(true);
    EXPECT_TRUE(players.dirty);
    const auto& entries = players.get_player_entries();
    ASSERT_EQ(entries.size(), 3u);
    uint16 style = 0;
    const sdl_font_info* font = get_dialog_font(4, style);
    for (int16 i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(std::string(entries[i].name), "P" + std::to_string(i));
      EXPECT_EQ(entries[i].name_width, text_pixel_width(entries[i].name, font, style));
      // The name takes the team's colour, not the player's. Player 1 has a name in the colour of
      // team 2, legs of 2 and a torso of 7 - 1 = 6.
      EXPECT_EQ(entries[i].color, get_dialog_player_color(player(i)->team));
      ASSERT_NE(entries[i].figure, nullptr);
      EXPECT_EQ(entries[i].figure->get_torso_color(), 7 - i);
      EXPECT_EQ(entries[i].figure->get_legs_color(), player(i)->team);
      EXPECT_NE(entries[i].figure->get_legs_view(), NONE);
    }
    // Teams 0, 2, 2 put player 0 in team 0 and players 1 and 2 in team 2. Team 1 has no one and
    // answers with an empty list.
    EXPECT_EQ(players.get_team_players(0), std::vector<int>({0}));
    EXPECT_EQ(players.get_team_players(1), std::vector<int>());
    EXPECT_EQ(players.get_team_players(2), std::vector<int>({1, 2}));
    EXPECT_EQ(PlayerImage::instance_count(), figures_before + 3);

    // A refresh replaces the entries and their figures.
    players.refresh_from_game(true);
    EXPECT_EQ(players.get_player_entries().size(), 3u);
    EXPECT_EQ(players.get_team_players(2).size(), 2u);
    // Still three more than before, not six: the old entries' figures are released when the new
    // ones are made.
    EXPECT_EQ(PlayerImage::instance_count(), figures_before + 3);
  }
  EXPECT_EQ(PlayerImage::instance_count(), figures_before) << "the figures go with the widget";
}

// The gathered players come from the topology only while the widget is
// told to show it and the players are known; their colours and teams from
// the wire are kept in range.
TEST_F(PlayersWidget, TheTopologysPlayersAreReadOnlyWhenKnownAndKeptInRange)
{
  TopologyRecord gathered = TopologyRecord();
  // The last two columns are what must come out: colour 12 is pulled down to 7 and -1 up to 0, and
  // likewise team -3 becomes 0 and team 9 becomes 7.
  const struct {
    const char* name;
    uint8 length;
    int16 color, team;
    int16 shown_color, shown_team;
  } joiners[] = {
      {"Ann", 3, 2, 1, 2, 1},
      {"Overlong", 200, 12, -3, 7, 0}, // a length past the field
      {"Bo", 2, -1, 9, 0, 7},
  };
  gathered.player_count = 3;
  for (int i = 0; i < 3; ++i) {
    player_info& info = gathered.players[i].player_data;
    // The name field holds a length byte and then the text, with no terminator. Filling it with x
    // first makes visible how far a wrong length is followed.
    memset(info.name, 'x', sizeof(info.name));
    info.name[0] = joiners[i].length;
    memcpy(info.name + 1, joiners[i].name, strlen(joiners[i].name));
    info.color = joiners[i].color;
    info.team = joiners[i].team;
  }
  // The topology and the network state are globals shared with other tests. They are put back at
  // the end, which matters most for the topology, as it is pointed at a local here.
  TopologyRecord* kept_topology = topology;
  const int16 kept_state = netState.load();
  topology = &gathered;

  w_players_in_game2 players(false);
  // The state alone would allow the players to be read; with topology_mode still off the widget
  // stays empty.
  netState = netGathering;
  players.refresh_from_game();
  EXPECT_TRUE(players.get_player_entries().empty()) << "not shown before the wrapper asks";

  players.topology_mode = true;
  // The reverse case: the mode is on, but in these states the topology's players do not count as
  // known.
  for (int16 state : {netUninitialized, netJoining}) {
    netState = state;
    players.refresh_from_game();
    EXPECT_TRUE(players.get_player_entries().empty()) << state;
  }
  netState = netWaiting;
  players.refresh_from_game();
  const auto& entries = players.get_player_entries();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(std::string(entries[0].name), "Ann");
  // The length byte says 200, yet the name ends after 32 characters: the 8 of "Overlong" and 24 of
  // the x filling.
  EXPECT_EQ(std::string(entries[1].name), "Overlong" + std::string(32 - 8, 'x'));
  EXPECT_EQ(std::string(entries[2].name), "Bo");
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(entries[i].color, get_dialog_player_color(joiners[i].shown_team));
    EXPECT_EQ(entries[i].figure->get_torso_color(), joiners[i].shown_color);
    EXPECT_EQ(entries[i].figure->get_legs_color(), joiners[i].shown_team);
  }
  // The lists use the corrected teams, so the joiner who sent -3 is found in team 0 and the one
  // who sent 9 in team 7.
  EXPECT_EQ(players.get_team_players(0), std::vector<int>({1}));
  EXPECT_EQ(players.get_team_players(7), std::vector<int>({2}));

  topology = kept_topology;
  netState = kept_state;
}

TEST_F(PlayersWidget, WithoutPlayersOnlyTheBackgroundShows)
{
  shown_widget shown(false);
  dialogfx::text_recorder drawn;
  shown.players->topology_mode = true;
  shown.players->refresh_from_game();
  shown.redraw();
  EXPECT_TRUE(drawn.texts().empty());
  const uint32 background = get_dialog_color(0);
  // Samples every seventh row and fifth column across the widget's 142 by 600 pixels, which is
  // enough to meet a figure or a bar without reading each pixel.
  for (int y = shown.top(); y < shown.top() + 142; y += 7)
    for (int x = shown.left(); x < shown.left() + WIDTH; x += 5)
      ASSERT_EQ(pixel_at(x, y), background) << x << "," << y;
}

TEST_F(PlayersWidget, NamesStandInTheirColumnsOutlinedAndStackWhenTheyMeet)
{
  players_of_teams({0, 1, 3});
  shown_widget shown(false);
  dialogfx::text_recorder drawn;
  shown.players->refresh_from_game(true);
  shown.redraw();
  const auto& entries = shown.players->get_player_entries();
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const auto drawings = drawings_of(drawn, entries[i].name);
    ASSERT_EQ(drawings.size(), 2u) << "outline, then the name";
    // Three columns have their centres at 150, 300 and 450, and the name starts half its width to
    // the left of its own.
    const int x = shown.left() + WIDTH * (i + 1) / 4 - entries[i].name_width / 2;
    EXPECT_EQ(drawings[0].x, x);
    EXPECT_EQ(drawings[1].x, x);
    EXPECT_EQ(drawings[1].y, shown.top() + 133);
    // The outline is in the background's colour, and the name over it in the team's. The order
    // matters, as an outline drawn last would cover the name.
    EXPECT_EQ(drawings[0].pixel, get_dialog_color(0));
    EXPECT_EQ(drawings[1].pixel, entries[i].color);
  }

  // Eight long names do not fit their columns: each later one that meets an
  // earlier one stands higher.
  initialize_players();
  // The players are built anew, and the rename that follows comes before the refresh, because the
  // widget copies names and their widths at that point.
  players_of_teams({0, 1, 2, 3, 4, 5, 6, 7});
  for (int16 i = 0; i < 8; ++i)
    snprintf(player(i)->name, sizeof(player(i)->name), "A RATHER LONG NAME %d", i);
  // The recorder keeps what it has seen, so it is emptied to leave only the second layout's
  // drawings.
  drawn.clear();
  shown.players->refresh_from_game(true);
  shown.redraw();
  const auto& long_names = shown.players->get_player_entries();
  std::vector<const dialogfx::drawn_text*> names;
  for (int16 i = 0; i < 8; ++i) {
    names.push_back(drawn.last("A RATHER LONG NAME " + std::to_string(i)));
    ASSERT_NE(names.back(), nullptr);
  }
  EXPECT_EQ(names[0]->y, shown.top() + 133);
  // y grows downwards, so a smaller y is higher. Eight columns are about 66 pixels apart, too
  // close for two such names on one line.
  EXPECT_EQ(names[1]->y + line_height(), names[0]->y) << "one line above its neighbour";
  for (size_t i = 0; i < 8; ++i)
    for (size_t j = i + 1; j < 8; ++j) {
      // Each name is given 3 pixels of margin on both sides, so two names on one line need 6
      // pixels between them. Every pair is tried, since stacking against the nearest neighbour
      // alone could still hit a name further off.
      const bool side_by_side = names[i]->x + long_names[i].name_width + 3 <= names[j]->x - 3 ||
                                names[j]->x + long_names[j].name_width + 3 <= names[i]->x - 3;
      const bool apart = std::abs(names[i]->y - names[j]->y) >= line_height();
      EXPECT_TRUE(side_by_side || apart) << i << " and " << j << " overlap";
    }
}

// The labels of the kills and deaths bars, their order, the totals and the
// legend, as the number of entries and the selection ask.
TEST_F(PlayersWidget, BarLabelsTotalsAndLegendFollowTheEntries)
{
  players_of_teams({0, 1, 2, 3, 4, 5});
  shown_widget shown(true);
  shown.players->refresh_from_game(true);
  dialogfx::text_recorder drawn;

  // Four entries: worded labels; more kills than deaths draws the kills bar
  // first and labels the deaths first; equal values the other way round.
  const graph_entry four[] = {entry(0, 3, 1), entry(1, 2, 2), entry(2, 0, 4), entry(3, 0, 0)};
  // NONE means that no entry is the selected player's own. The two flags are for team columns and
  // for scores, both off here.
  shown.players->set_graph_data(four, 4, NONE, false, false);
  shown.redraw();
  // The totals of this graph are +2, 0, -4 and 0, in the order of the entries.
  EXPECT_EQ(first_drawn(drawn, {"3 kills", "1 deaths"}), std::vector<std::string>({"1 deaths", "3 kills"}));
  EXPECT_EQ(first_drawn(drawn, {"2 kills", "2 deaths"}), std::vector<std::string>({"2 kills", "2 deaths"}));
  EXPECT_NE(drawn.last("4 deaths"), nullptr);
  EXPECT_EQ(drawn.last("0 kills"), nullptr) << "no label for nothing";
  EXPECT_EQ(drawn.last("0 deaths"), nullptr);
  for (const char* total : {"+2", "0", "-4"}) {
    const dialogfx::drawn_text* t = drawn.last(total);
    ASSERT_NE(t, nullptr) << total;
    EXPECT_EQ(t->y, shown.top() + 338 - 1);
    EXPECT_EQ(t->pixel, rgb(255, 255, 255));
  }
  // With four entries the bar labels carry words, so a bare "0" can only be a total. The second
  // and fourth entries have one, drawn twice each.
  EXPECT_EQ(drawings_of(drawn, "0").size(), 4u) << "two entries, outline and plain";
  EXPECT_EQ(drawn.last("kills"), nullptr) << "no legend for four";

  // Six entries: bare numbers and the legend in the bars' shades.
  drawn.clear();
  const graph_entry six[] = {entry(0, 5, 1), entry(1, 3, 2), entry(2, 1, 1),
                             entry(3, 0, 2), entry(4, 0, 0), entry(5, 2, 0)};
  shown.players->set_graph_data(six, 6, NONE, false, false);
  shown.redraw();
  // A label such as "2" cannot be mistaken for a total here, because totals other than 0 carry a
  // sign.
  for (const char* label : {"5", "3", "2", "1"})
    EXPECT_NE(drawn.last(label), nullptr) << label;
  EXPECT_EQ(drawn.last("5 kills"), nullptr);
  const int l = line_height();
  ASSERT_NE(drawn.last("kills"), nullptr);
  EXPECT_EQ(drawn.last("kills")->x, shown.left());
  EXPECT_EQ(drawn.last("kills")->y, shown.top() + l);
  // The same shade as the body of a kills bar, which is checked pixel by pixel in the test of the
  // bars.
  EXPECT_EQ(drawn.last("kills")->pixel, rgb(179, 0, 0));
  ASSERT_NE(drawn.last("deaths"), nullptr);
  EXPECT_EQ(drawn.last("deaths")->y, shown.top() + 2 * l);
  EXPECT_EQ(drawn.last("deaths")->pixel, rgb(164, 164, 164));

  // A player's own graph: his entry shows his suicides alone, in yellow,
  // and a total of minus them; one who never killed himself shows "0".
  player(1)->damage_taken[1].kills = 2;
  // A different number from the 2 above, so taking this player's record for the other's would not
  // pass as "2 suicides".
  player(0)->damage_taken[1].kills = 3;
  for (const auto& c : {std::make_pair(int16(2), "-2"), std::make_pair(int16(0), "0")}) {
    SCOPED_TRACE(c.second);
    drawn.clear();
    // The selection passed below is 0, the place in this array and not a player's index: the entry
    // there is player 1's. Its kills are the suicides, so 2 of them make the total -2 although its
    // difference field says 2.
    const graph_entry own[] = {entry(1, c.first, 0), entry(0, 3, 1)};
    shown.players->set_graph_data(own, 2, 0, false, false);
    shown.redraw();
    EXPECT_EQ(drawn.last("2 suicides") != nullptr, c.first == 2);
    EXPECT_EQ(drawn.last("0 suicides"), nullptr);
    ASSERT_NE(drawn.last(c.second), nullptr);
    // The second entry is untouched by the selection: 3 kills less 1 death.
    EXPECT_NE(drawn.last("+2"), nullptr) << "the other entry's total";
  }
}

TEST_F(PlayersWidget, ABarsHeightAndShadesFollowItsValueAndTheScale)
{
  players_of_teams({0, 1});
  shown_widget shown(true);
  shown.players->refresh_from_game(true);
  const graph_entry two[] = {entry(0, 4, 0), entry(1, 2, 0)};
  shown.players->set_graph_data(two, 2, NONE, false, false);
  shown.redraw();
  // The greatest value takes the whole room. With 4 as the scale, a value of 4 is as high as the
  // room and a value of 2 half of that.
  const int room = 321 - 2 * line_height();
  const int base = shown.top() + 323;
  const uint32 background = get_dialog_color(0);
  const struct {
    int column;
    int height;
  } bars[] = {{WIDTH * 1 / 3, room}, {WIDTH * 2 / 3, room * 2 / 4}};
  for (const auto& b : bars) {
    SCOPED_TRACE(b.column);
    // The kills bar is ten pixels wide with its middle 3 pixels left of the column's centre, so it
    // starts 8 pixels left of it.
    const int left = shown.left() + b.column - 3 - 5; // the kills bar, left of the centre
    const int top = base - b.height;
    // The shades go from a bright top edge, which reaches across to the right end, through the
    // plain red of the body to a dark right side.
    EXPECT_EQ(pixel_at(left, top), rgb(255, 0, 0));
    EXPECT_EQ(pixel_at(left + 9, top + 1), rgb(255, 0, 0));
    EXPECT_EQ(pixel_at(left + 4, top + b.height / 2), rgb(179, 0, 0));
    EXPECT_EQ(pixel_at(left + 9, top + b.height / 2), rgb(51, 0, 0));
    // The base line itself is outside the bar: the last red row is base - 1 and the row at base is
    // background again.
    EXPECT_EQ(pixel_at(left + 4, base - 1), rgb(179, 0, 0));
    EXPECT_EQ(pixel_at(left + 4, base), background);
    EXPECT_EQ(pixel_at(left + 10, top + b.height / 2), background) << "ten pixels wide";
  }
}

TEST_F(PlayersWidget, ScoreGraphsLabelTheirScoresWithoutTotals)
{
  players_of_teams({0, 1, 2});
  // The kind of game decides how scores are worded, so it is set before the graph is drawn and
  // before the expected texts are made.
  set_game(_game_of_capture_the_flag);
  shown_widget shown(true);
  shown.players->refresh_from_game(true);
  dialogfx::text_recorder drawn;
  // The kills and deaths would make totals of +1, -1 and 0. They are there to show that a score
  // graph leaves them out.
  const graph_entry scores[] = {entry(0, 1, 0, 5), entry(1, 0, 1, 0), entry(2, 0, 0, -2)};
  shown.players->set_graph_data(scores, 3, NONE, false, true);
  shown.redraw();
  char five[GAME_TEXT_SIZE] = "", nothing[GAME_TEXT_SIZE] = "", less[GAME_TEXT_SIZE] = "";
  // The expected labels come from the shared formatter, so the test does not fix the wording of a
  // score.
  format_graph_score_text(five, 5);
  format_graph_score_text(nothing, 0);
  format_graph_score_text(less, -2);
  // Without this, an empty text for a score of 5 could make the lookup below mean nothing.
  ASSERT_NE(std::string(five), "");
  EXPECT_NE(drawn.last(five), nullptr);
  EXPECT_EQ(drawn.last(nothing), nullptr) << "no label for a score of 0";
  EXPECT_EQ(drawn.last(less), nullptr) << "no bar below a positive scale";
  EXPECT_EQ(drawn.last("+1"), nullptr) << "no totals";
  EXPECT_EQ(drawn.last("kills"), nullptr);
  // The score bar is light grey.
  const int left = shown.left() + WIDTH / 4 - 5;
  // A score graph has one bar to a column, centred on it, so it begins 5 pixels left of the
  // centre. The row read is the bar's last, just above the base.
  EXPECT_EQ(pixel_at(left, shown.top() + 323 - 1), rgb(234, 234, 234));
}

// Team graphs: each team's players stand in its column, their names centred
// on it; a team outside 0 to 7 and a player past the entries are left out.
TEST_F(PlayersWidget, TeamColumnsGatherTheirPlayers)
{
  players_of_teams({1, 4, 1});
  shown_widget shown(true);
  shown.players->refresh_from_game(true);
  dialogfx::text_recorder drawn;
  const graph_entry teams[] = {team(1, 3, 1), team(4, 1, 3)};
  shown.players->set_graph_data(teams, 2, NONE, true, false);
  shown.redraw();
  const auto& entries = shown.players->get_player_entries();
  // Team columns divide the width into equal parts and stand in their middles, here 150 and 450.
  // Separate players would stand at 200 and 400 instead.
  const int centres[] = {shown.left() + WIDTH / 4, shown.left() + 3 * WIDTH / 4};
  // Players 0 and 2 are of team 1, the first column; player 1 is of team 4, the second.
  const int column_of_player[] = {0, 1, 0};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    ASSERT_NE(drawn.last(entries[i].name), nullptr);
    EXPECT_EQ(drawn.last(entries[i].name)->x, centres[column_of_player[i]] - entries[i].name_width / 2);
  }
  // Two names centred on the same column must overlap, so stacking has to part them.
  EXPECT_NE(drawn.last(entries[0].name)->y, drawn.last(entries[2].name)->y) << "one above the other";
  EXPECT_NE(drawn.last("+2"), nullptr);
  EXPECT_NE(drawn.last("-2"), nullptr);

  drawn.clear();
  // Teams 9 and -1 are outside the range. The third entry has colour 7, a valid team that none of
  // the three players belongs to, so no names are due in any column.
  const graph_entry odd[] = {team(9, 1, 0), team(-1, 1, 0), entry(7, 2, 0)};
  shown.players->set_graph_data(odd, 3, NONE, true, false);
  shown.redraw();
  EXPECT_EQ(drawn.last(entries[0].name), nullptr);
  // The same entry read as a player's: index 7 is past the three known players, so it has neither
  // name nor figure, while its 2 kills still make a bar.
  shown.players->set_graph_data(odd + 2, 1, NONE, false, false);
  shown.redraw();
  EXPECT_EQ(drawn.last(entries[0].name), nullptr);
  EXPECT_NE(drawn.last("2 kills"), nullptr) << "the bar is still the entry's";
}

TEST_F(PlayersWidget, GraphDataIsBoundedAndKept)
{
  players_of_teams({0, 1});
  w_players_in_game2 players(true);
  EXPECT_FALSE(players.is_drawing_carnage_graph());
  // Four more than the widget keeps. The kills are numbered by place, so finding 7 in entry 7
  // shows that the first eight were kept in order.
  graph_entry many[12];
  for (int16 i = 0; i < 12; ++i)
    many[i] = entry(i % 2, i, 0);
  players.dirty = false;
  // The selection of 10 lies beyond the kept entries too, and must do no harm.
  players.set_graph_data(many, 12, 10, false, false);
  EXPECT_TRUE(players.dirty);
  EXPECT_TRUE(players.is_drawing_carnage_graph());
  EXPECT_EQ(players.get_graph_entry_count(), 8u);
  EXPECT_EQ(players.get_graph_entry(7).kills, 7);
  // Reloading the players does not discard the graph: the two kinds of data are set independently.
  players.refresh_from_game(true);
  EXPECT_TRUE(players.is_drawing_carnage_graph()) << "kept until the widget goes";
}

// Holds the callback's arguments in the order they are given, leaving out the widget.
struct click {
  bool team_column, graph, scores;
  int column, player_or_team;
};
// The callback is a plain function without data of its own, so it finds the test's list through
// this pointer. It does not check for null: the pointer has to be set before a press can report
// anything.
std::vector<click>* clicks = nullptr;
void record_click(w_players_in_game2*, bool team_column, bool graph, bool scores, int column, int player_or_team)
{
  clicks->push_back({team_column, graph, scores, column, player_or_team});
}

TEST_F(PlayersWidget, AClickNamesTheColumnWithinHalfAColumnOfItsCentre)
{
  players_of_teams({0, 1, 2, 3});
  std::vector<click> seen;
  clicks = &seen;
  shown_widget shown(true);
  shown.players->refresh_from_game(true);
  shown.players->press(120, 100);
  // The press before this line has no callback to call, and the one after it has a callback but no
  // graph. Neither may report a click.
  shown.players->set_element_clicked_callback(record_click);
  shown.players->press(120, 100);
  EXPECT_TRUE(seen.empty()) << "no graph, no click";

  // Presses the graph at x: the one click reported, or none where no column
  // is within reach.
  auto click_at = [&](int x, bool on_a_column) -> const click* {
    // The result points into the list that is cleared here, so it is good until the next press.
    seen.clear();
    shown.players->press(x, 10);
    if (!on_a_column) {
      EXPECT_TRUE(seen.empty());
      return nullptr;
    }
    // A plain expectation, since a fatal assertion cannot be used in a function that returns a
    // value. The count is tested again below so that an empty list is not indexed.
    EXPECT_EQ(seen.size(), 1u);
    return seen.size() == 1 ? &seen[0] : nullptr;
  };

  // Four columns of 120 pixels, centres 120, 240, 360 and 480.
  const graph_entry four[] = {entry(3, 1, 0), entry(2, 1, 0), entry(1, 1, 0), entry(0, 1, 0)};
  // The reach is less than 60 pixels, the limit excluded: 61 is 59 from the centre at 120 and
  // counts, 60 does not. 180 is exactly 60 from both neighbours and belongs to neither, while 181
  // falls to column 1.
  const struct {
    int x;
    int column; // -1: none
  } separate[] = {{120, 0}, {61, 0}, {179, 0}, {60, -1}, {180, -1}, {181, 1}, {480, 3}, {540, -1}, {599, -1}};
  // Both kinds of graph have the same columns, so the same presses must give the same answers
  // apart from the scores flag.
  for (bool scores : {false, true}) {
    shown.players->set_graph_data(four, 4, NONE, false, scores);
    for (const auto& c : separate) {
      SCOPED_TRACE(c.x);
      const click* got = click_at(c.x, c.column >= 0);
      if (!got)
        continue;
      EXPECT_FALSE(got->team_column);
      EXPECT_TRUE(got->graph);
      EXPECT_EQ(got->scores, scores);
      EXPECT_EQ(got->column, c.column);
      // The entries were given in reverse, players 3 to 0. Column 0 must therefore name player 3,
      // which tells a player's index from a column's number.
      EXPECT_EQ(got->player_or_team, 3 - c.column);
    }
  }

  // Two team columns of 300 pixels, centres 150 and 450.
  const graph_entry teams[] = {team(5, 1, 0), team(2, 1, 0)};
  shown.players->set_graph_data(teams, 2, NONE, true, false);
  // The reach is now 150, again with the limit excluded: 299 is 149 from the centre at 150, while
  // 300 lies 150 from both and 0 lies 150 from the first. The team is not looked at where the
  // column is -1.
  const struct {
    int x;
    int column, team;
  } clumped[] = {{150, 0, 5}, {299, 0, 5}, {300, -1, 0}, {301, 1, 2}, {0, -1, 0}};
  for (const auto& c : clumped) {
    SCOPED_TRACE(c.x);
    const click* got = click_at(c.x, c.column >= 0);
    if (!got)
      continue;
    EXPECT_TRUE(got->team_column);
    EXPECT_EQ(got->column, c.column);
    // For a team column the last argument is the team's number from the entry's colour, 5 or 2,
    // not a player.
    EXPECT_EQ(got->player_or_team, c.team);
  }

  // A click of the mouse on the screen reaches it through its dialog.
  seen.clear();
  shown.players->set_graph_data(four, 4, NONE, false, false);
  // The mouse event is in screen coordinates, so the dialog's and the widget's positions are added
  // to the offset. At 360 it lands on the centre of column 2.
  dialogfx::push_mouse_down(shown.d.rect.x + shown.left() + 360, shown.d.rect.y + shown.top() + 50);
  shown.d.pump_events();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].column, 2);
  // The list is a local of this test, so the pointer must not outlast it.
  clicks = nullptr;
}

} // namespace
