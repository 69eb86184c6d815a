// The post-game carnage report's data: the players' ranking, the entries of
// each kind of graph and the totals lines beneath it.
#include <algorithm>
#include <cstdio>
#include <string>

#include "TextStrings.h"
#include "builtin_strings.h"
#include "csalerts.h"
#include "map.h"
#include "network_dialogs.h"
#include "network_games.h"
#include "player.h"

namespace {

// The format indices count within this string set. report_format looks each one up, and only
// write_carnage_totals uses the results.
const int16 kCarnageReportStringSetID = 153;
const int16 TOTAL_KILLS_FORMAT = 5;
const int16 TOTAL_DEATHS_FORMAT = 6;
const int16 SUICIDES_FORMAT = 7;
const int16 FRIENDLY_FIRE_FORMAT = 9;

// A bit of game_options. While it is set, find_graph_mode counts the game as one without teams, so
// it accepts no choice of a team graph.
const int16 FORCE_UNIQUE_TEAMS = 0x0400;

// A text of the report's set that serves as a format: a replacement whose
// conversions differ from the built-in text's is not used.
std::string report_format(int16 index)
{
  // The built-in text has to exist, because it is both the fallback and the measure of which
  // conversions the callers' arguments fit.
  const char* builtin = get_builtin_string(kCarnageReportStringSetID, index);
  vassert(builtin);
  const char* text = get_cstring_from_set(kCarnageReportStringSetID, index);
  // The chosen text reaches snprintf as its format, so a replacement with other conversions would
  // read arguments that were not passed. A missing text also falls back to the built-in one.
  return text && string_replacement_allowed(kCarnageReportStringSetID, index, text) ? text : builtin;
}

int16 player_count() { return dynamic_world->player_count; }
const player_data* player(int16 index) { return player_data_at(size_t(index)); }

// How many times the killer killed the victim (the victim's suicides when
// they are one).
int16 kills_of(int16 killer, int16 victim) { return player(victim)->damage_taken[killer].kills; }

// Lets the team graphs keep a column for a team that has players but nothing to show yet.
bool team_has_players(int16 team)
{
  for (int16 i = 0; i < player_count(); ++i)
    if (player(i)->team == team)
      return true;
  return false;
}

bool larger_score_first(const graph_entry& a, const graph_entry& b) { return a.score > b.score; }
bool larger_difference_first(const graph_entry& a, const graph_entry& b) { return a.difference > b.difference; }

// The NONE player index marks the entry as a team's: show_carnage_bars and show_score_bars test
// the first entry for it to set the clumped flag.
graph_entry team_entry(int16 team)
{
  graph_entry entry = graph_entry();
  entry.player_index = NONE;
  entry.color = team;
  return entry;
}

// The index is a position in player_rankings, not a player number, so the rankings must be filled
// and sorted first. The columns keep that order, which lets the same position serve as the
// selected column.
void draw_player_graph(CarnageReportControls& dialog, int16 ranking_index)
{
  const int16 count = player_count();
  graph_entry entries[MAXIMUM_NUMBER_OF_NETWORK_PLAYERS];
  const int16 graphed = player_rankings[ranking_index].player_index;
  for (int16 i = 0; i < count; ++i) {
    entries[i] = player_rankings[i];
    const int16 other = entries[i].player_index;
    // Both counts are from the graphed player's side: if he killed the other three times and was
    // killed once, the column shows 3 kills and 1 death. In his own column both are his suicides.
    // Difference and score keep their values from the rankings.
    entries[i].kills = kills_of(graphed, other);
    entries[i].deaths = kills_of(other, graphed);
  }
  draw_graph_names(dialog, entries, count, ranking_index);
  show_carnage_bars(dialog, entries, count, ranking_index, false, false);
}

void draw_team_carnage_graph(CarnageReportControls& dialog)
{
  graph_entry entries[NUMBER_OF_TEAM_COLORS];
  int16 count = 0;
  for (int16 team = 0; team < NUMBER_OF_TEAM_COLORS; ++team) {
    const int32 kills = team_damage_given[team].kills;
    // Kills by monsters count as deaths here, so the difference may be negative even for a team no
    // player has hurt.
    const int32 deaths = int32(team_damage_taken[team].kills) + team_monster_damage_taken[team].kills;
    if (kills == 0 && deaths == 0 && !team_has_players(team))
      continue;
    graph_entry& entry = entries[count++] = team_entry(team);
    entry.kills = int16(kills);
    entry.deaths = int16(deaths);
    // Kills among the team's own players, as the world counts them.
    entry.friendly_fire_kills = team_friendly_fire[team].kills;
    entry.difference = kills - deaths;
  }
  // Team entries have no player index, so compare_player_rankings, which looks its players up,
  // cannot sort them. Equal teams stay in colour order.
  std::stable_sort(entries, entries + count, larger_difference_first);
  draw_graph_names(dialog, entries, count, NONE);
  show_carnage_bars(dialog, entries, count, NONE, true, true);
}

void draw_team_scores_graph(CarnageReportControls& dialog)
{
  graph_entry entries[NUMBER_OF_TEAM_COLORS];
  int16 count = 0;
  for (int16 team = 0; team < NUMBER_OF_TEAM_COLORS; ++team) {
    int16 kills = 0, deaths = 0;
    const int32 score = team_ranking_value(team, &kills, &deaths);
    // A zero score alone does not drop a team: one with any kills, deaths or players is still
    // listed.
    if (score == 0 && kills == 0 && deaths == 0 && !team_has_players(team))
      continue;
    graph_entry& entry = entries[count++] = team_entry(team);
    entry.score = score;
    entry.kills = kills;
    entry.deaths = deaths;
  }
  std::stable_sort(entries, entries + count, larger_score_first);
  draw_graph_names(dialog, entries, count, NONE);
  show_score_bars(dialog, entries, count);
}

} // namespace

graph_entry player_rankings[MAXIMUM_NUMBER_OF_NETWORK_PLAYERS];

void compute_player_rankings(graph_entry* entries, int16 count)
{
  for (int16 i = 0; i < count; ++i) {
    graph_entry& entry = entries[i];
    entry = graph_entry();
    entry.player_index = i;
    entry.color = player(i)->color;
    // The call also fills in kills and deaths, so it must come before the difference is taken from
    // them.
    entry.score = player_ranking_value(i, &entry.kills, &entry.deaths);
    entry.difference = int32(entry.kills) - entry.deaths;
  }
}

bool compare_player_rankings(const graph_entry& a, const graph_entry& b)
{
  if (a.difference != b.difference)
    return a.difference > b.difference;
  // Reads the world's player records, so both entries must carry valid player indices.
  return player(a.player_index)->total_damage_given.kills > player(b.player_index)->total_damage_given.kills;
}

void sort_player_rankings(graph_entry* entries, int16 count)
{
  std::stable_sort(entries, entries + count, compare_player_rankings);
}

// The choices run through the players, then total carnage, then whichever score and team graphs
// the game has. With 4 players, scores and teams, 0 to 3 are players, 4 total carnage, 5 total
// scores, 6 team carnage and 7 team scores. Without scores, 5 is team carnage. The index is
// written only for a player's graph and may be null.
int16 find_graph_mode(CarnageReportControls& dialog, int16* index)
{
  const int choice = dialog.get_report_choice();
  const int count = player_count();
  const bool teams = !(dynamic_world->game_information.game_options & FORCE_UNIQUE_TEAMS);
  const bool scores = game_type_has_scores();
  vassert(choice >= 0);
  if (choice < count) {
    if (index)
      *index = int16(choice);
    return _player_graph;
  }
  if (choice == count)
    return _total_carnage_graph;
  if (choice == count + 1) {
    vassert(scores || teams);
    return scores ? _total_scores_graph : _total_team_carnage_graph;
  }
  // Choices this far down exist only when the game has both teams and scores.
  vassert(teams && scores && choice <= count + 3);
  return choice == count + 2 ? _total_team_carnage_graph : _total_team_scores_graph;
}

void draw_new_graph(CarnageReportControls& dialog)
{
  int16 index = NONE;
  const int16 count = player_count();
  switch (find_graph_mode(dialog, &index)) {
    case _player_graph:
      draw_player_graph(dialog, index);
      break;
    case _total_carnage_graph:
      draw_graph_names(dialog, player_rankings, count, NONE);
      show_carnage_bars(dialog, player_rankings, count, NONE, true, false);
      break;
    case _total_scores_graph: {
      // Sorts a copy, because player choices are positions in player_rankings and reordering that
      // array would make them name other players.
      graph_entry entries[MAXIMUM_NUMBER_OF_NETWORK_PLAYERS];
      std::copy(player_rankings, player_rankings + count, entries);
      std::stable_sort(entries, entries + count, larger_score_first);
      draw_graph_names(dialog, entries, count, NONE);
      show_score_bars(dialog, entries, count);
      break;
    }
    case _total_team_carnage_graph:
      draw_team_carnage_graph(dialog);
      break;
    case _total_team_scores_graph:
      draw_team_scores_graph(dialog);
      break;
  }
}

// The formats are the report set's, checked against the built-in texts.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
void write_carnage_totals(CarnageReportControls& dialog, const graph_entry* entries, int16 count, int16 selected,
  bool all_entries, bool team_entries)
{
  int32 total_kills = 0, total_deaths = 0;
  for (int16 i = 0; i < count; ++i) {
    // In a player's graph the selected column holds his suicides, which are deaths but not kills
    // to his credit. With kills of 3, 2 and 4 and the middle column selected, the total is 7,
    // while the 2 still count among the deaths.
    if (all_entries || i != selected)
      total_kills += entries[i].kills;
    total_deaths += entries[i].deaths;
  }
  // The number added to the deaths line: friendly-fire kills for teams, everyone's suicides for
  // total carnage, or the selected player's own suicides.
  int32 special = 0;
  if (all_entries && team_entries) {
    for (int16 i = 0; i < count; ++i)
      special += entries[i].friendly_fire_kills;
  } else if (all_entries) {
    for (int16 i = 0; i < player_count(); ++i)
      special += kills_of(i, i);
  } else if (selected >= 0 && selected < count) {
    special = entries[selected].kills;
  }

  // At 30 ticks a second, 2700 ticks are 1.5 minutes, so 6 kills give a rate of 4 a minute. A game
  // of no ticks gets rates of 0 instead of a division by zero.
  const double minutes = double(dynamic_world->tick_count) / 30.0 / 60.0;
  const double kill_rate = minutes > 0 ? total_kills / minutes : 0.0;
  const double death_rate = minutes > 0 ? total_deaths / minutes : 0.0;

  // Each text fits a length-prefixed string: at most 255 characters.
  char text[256];
  snprintf(text, sizeof(text), report_format(TOTAL_KILLS_FORMAT).c_str(), int(total_kills), kill_rate);
  dialog.set_static_text(iCARNAGE_TOTAL_KILLS, text);
  std::string deaths_format = report_format(TOTAL_DEATHS_FORMAT);
  if (special != 0) {
    // The appended format takes one more integer, so it is joined on only in the branch that
    // passes the special count.
    deaths_format += report_format(team_entries ? FRIENDLY_FIRE_FORMAT : SUICIDES_FORMAT);
    snprintf(text, sizeof(text), deaths_format.c_str(), int(total_deaths), death_rate, int(special));
  } else {
    snprintf(text, sizeof(text), deaths_format.c_str(), int(total_deaths), death_rate);
  }
  dialog.set_static_text(iCARNAGE_TOTAL_DEATHS, text);
}
#pragma GCC diagnostic pop

void draw_graph_names(CarnageReportControls&, const graph_entry*, int16, int16) {}

void show_carnage_bars(CarnageReportControls& dialog, const graph_entry* entries, int16 count, int16 selected,
  bool all_entries, bool team_entries)
{
  // The count is tested first, as an empty graph has no first entry to look at.
  const bool clumped = count > 0 && entries[0].player_index == NONE;
  dialog.set_graph_data(entries, count, selected, clumped, false);
  write_carnage_totals(dialog, entries, count, selected, all_entries, team_entries);
}

void show_score_bars(CarnageReportControls& dialog, const graph_entry* entries, int16 count)
{
  const bool clumped = count > 0 && entries[0].player_index == NONE;
  dialog.set_graph_data(entries, count, NONE, clumped, true);
  // Clears the totals that a kill graph shown earlier may have left.
  dialog.set_static_text(iCARNAGE_TOTAL_KILLS, "");
  dialog.set_static_text(iCARNAGE_TOTAL_DEATHS, "");
}

void get_net_color(int16 kind, rgb_color* color)
{
  switch (kind) {
    case 0:
      *color = {0xFFFF, 0xFFFF, 0};
      break;
    case 1:
      *color = {0xFFFF, 0, 0};
      break;
    case 2:
    case 3:
      *color = {60000, 60000, 60000};
      break;
    default:
      vassert(false);
      break;
  }
}

// Tries every pair, a player with himself too, and gives 0 when there are no players. The count
// must not exceed the number of players in the world.
int16 largest_kill_count(int16 count)
{
  int16 largest = 0;
  for (int16 victim = 0; victim < count; ++victim)
    for (int16 killer = 0; killer < count; ++killer)
      largest = std::max(largest, kills_of(killer, victim));
  return largest;
}
