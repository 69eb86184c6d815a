// The players-in-game widget: the gathered players' figures and names, and
// the post-game carnage graph drawn over them.
#include "network_dialog_widgets.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "TextLayoutHelper.h"
#include "TextStrings.h"
#include "builtin_strings.h"
#include "map.h"
#include "network.h"
#include "network_games.h"
#include "network_private.h"
#include "player.h"
#include "player_image.h"
#include "screen_drawing.h"
#include "sdl_dialogs.h"
#include "sdl_fonts.h"

namespace {

// PLAYERS_FONT goes to the widget base, whose font and style then serve the names, bar labels and
// legend; the totals fetch TOTALS_FONT themselves on each draw.
const int PLAYERS_FONT = 4;
const int TOTALS_FONT = 2;
const int OUTLINE_COLOR = 0;

const uint16 WIDGET_WIDTH = 600;
const uint16 POSTGAME_HEIGHT = 338;
const uint16 GATHER_HEIGHT = 142;

// Rows from the widget's top.
const int POSTGAME_FIGURE_ROW = 243;
const int GATHER_FIGURE_ROW = 53;
const int POSTGAME_NAME_ROW = 323;
const int GATHER_NAME_ROW = 133;
// The bars stand on the post-game name row and grow up to 321 pixels less
// two lines.
const int BAR_BASE_ROW = 323;
const int BAR_ROOM = 321;
const int BAR_WIDTH = 10;

// Brightness of the figures outside the selected entry; the selected one, or every one when
// nothing is selected, is drawn at 1.0.
const float DIMMED = 0.4f;
const int16 NAME_LENGTH = 32;

// Bar kinds, handed to get_net_color to pick a bar's colour. They are not string indices: kills
// are kind 1 here but label 0 below, and suicides are kind 0 but label 2.
enum { SUICIDES_BAR = 0, KILLS_BAR = 1, DEATHS_BAR = 2, SCORE_BAR = 3 };
// Entries of the report's string set.
const int16 kCarnageReportStringSetID = 153;
const int16 KILLS_LABEL = 0;
const int16 DEATHS_LABEL = 1;
const int16 SUICIDES_LABEL = 2;
const int16 KILLS_LEGEND = 13;
const int16 DEATHS_LEGEND = 14;
// More entries than this use bare numbers and a legend.
const uint32 LABELLED_ENTRIES = 4;

// A null font counts as height 0, so the bar and label arithmetic still works without one.
int line_height(const sdl_font_info* font) { return font ? font->ascent + font->descent + font->leading : 0; }

// A player colour or team from outside (a joiner's, a saved game's) used as
// an index: outside 0 to 7 it is taken as the nearest.
int16 clamped_color(int16 value) { return std::min<int16>(std::max<int16>(value, 0), NUMBER_OF_TEAM_COLORS - 1); }

// The report's text; a replacement whose conversions differ from the
// built-in text's is not used.
std::string report_text(int16 index)
{
  // The built-in text is the fallback when the string set has no text or one that is refused, and
  // an empty string stands in when there is no built-in either. The check matters because the
  // label texts are used as snprintf formats in formatted().
  const char* builtin = get_builtin_string(kCarnageReportStringSetID, index);
  const char* text = get_cstring_from_set(kCarnageReportStringSetID, index);
  if (text && string_replacement_allowed(kCarnageReportStringSetID, index, text))
    return text;
  return builtin ? builtin : "";
}

// The format must take exactly one int. A result longer than the buffer is cut short but still
// terminated.
std::string formatted(const std::string& format, int32 value)
{
  char buffer[GAME_TEXT_SIZE];
  snprintf(buffer, sizeof(buffer), format.c_str(), int(value));
  return buffer;
}

// Pixel values of one bar colour, already mapped to the format of the surface they are drawn on.
struct bar_shades {
  uint32 full, dark, seventy;
};

// Reduces 16-bit components to 8 bits at full strength, a fifth and seven tenths. A component of
// 65535 gives 255, 51 (65535 / 1280) and 179 (45874 / 256).
bar_shades shades_of(SDL_Surface* s, int16 kind)
{
  rgb_color c;
  get_net_color(kind, &c);
  auto full = [](uint16 v) { return uint8(v / 256); };
  auto dark = [](uint16 v) { return uint8(v / 1280); };
  auto seventy = [](uint16 v) { return uint8(int32(v) * 7 / 10 / 256); };
  return {SDL_MapRGB(s->format, full(c.red), full(c.green), full(c.blue)),
          SDL_MapRGB(s->format, dark(c.red), dark(c.green), dark(c.blue)),
          SDL_MapRGB(s->format, seventy(c.red), seventy(c.green), seventy(c.blue))};
}

void fill(SDL_Surface* s, int x, int y, int w, int h, uint32 pixel)
{
  // SDL_Rect holds unsigned sizes, so a negative width or height would wrap to a huge one; empty
  // areas are left out here too.
  if (w <= 0 || h <= 0)
    return;
  SDL_Rect r = {int16(x), int16(y), uint16(w), uint16(h)};
  SDL_FillRect(s, &r, pixel);
}

void draw_string(SDL_Surface* s, const std::string& text, int x, int y, uint32 pixel, const sdl_font_info* font,
                 uint16 style)
{
  draw_text_string(s, text.c_str(), text.size(), int16(x), int16(y), pixel, font, style);
}

// Drawn in the outline style in one colour, then plainly in the other.
void draw_outlined(SDL_Surface* s, const std::string& text, int x, int y, uint32 outline, uint32 pixel,
                   const sdl_font_info* font, uint16 style)
{
  draw_string(s, text, x, y, outline, font, uint16(style | styleOutline));
  draw_string(s, text, x, y, pixel, font, style);
}

} // namespace

// A new widget has no entries and no graph. Players appear only after refresh_from_game(), bars
// only after set_graph_data(). The postgame flag fixes the height here and later picks the figure
// and name rows.
w_players_in_game2::w_players_in_game2(bool postgame)
    : widget(PLAYERS_FONT), topology_mode(false), postgame(postgame), clicked_callback(nullptr),
      draw_carnage_graph(false), net_rankings(), num_valid_net_rankings(0), selected_player(NONE),
      clump_players_by_team(false), draw_scores_not_carnage(false)
{
  rect.w = WIDGET_WIDTH;
  rect.h = postgame ? POSTGAME_HEIGHT : GATHER_HEIGHT;
}

w_players_in_game2::~w_players_in_game2() { clear_player_entries(); }

// Entries are plain structs that copy their figure pointer without owning it in the C++ sense, so
// this is where the figures are freed. The team lists hold indices into player_entries and must be
// emptied with it, or they would point at entries that are gone.
void w_players_in_game2::clear_player_entries()
{
  for (player_display_entry& entry : player_entries)
    delete entry.figure;
  player_entries.clear();
  for (std::vector<int>& team : players_on_team)
    team.clear();
}

// Builds one entry per player, in player order, so that entry i is player i; entry_of_player()
// depends on this. With neither source available the count stays 0 and the widget ends up empty.
void w_players_in_game2::refresh_from_game(bool from_game_world)
{
  clear_player_entries();

  int16 count = 0;
  if (from_game_world) {
    count = dynamic_world ? dynamic_world->player_count : 0;
  } else if (topology_mode) {
    // Before the gatherer's acceptance a joiner knows no players.
    const int16 state = netState.load();
    if (topology && state != netUninitialized && state != netJoining)
      count = NetGetNumberOfPlayers();
  }
  // The count comes from outside the widget, so it is held between 0 and the most players a
  // network game has before it drives the loop.
  count = std::min<int16>(std::max<int16>(count, 0), MAXIMUM_NUMBER_OF_NETWORK_PLAYERS);

  for (int16 i = 0; i < count; ++i) {
    // Value-initialised, so the name starts as 36 zero bytes. At most 32 are copied in below,
    // which leaves the name terminated without writing a zero.
    player_display_entry entry = player_display_entry();
    int16 color, team;
    if (from_game_world) {
      const player_data* player = player_data_at(size_t(i));
      // The saved name may fill its field with no zero byte, so the search for its end stops at
      // NAME_LENGTH.
      const size_t length = strnlen(player->name, NAME_LENGTH);
      memcpy(entry.name, player->name, length);
      color = player->color;
      team = player->team;
    } else {
      const player_info* info = net_get_player_data(i);
      // Here the name carries its length in its first byte and its characters after it, unlike the
      // zero-terminated name of the game world.
      const size_t length = std::min<size_t>(info->name[0], NAME_LENGTH);
      memcpy(entry.name, info->name + 1, length);
      color = info->color;
      team = info->team;
    }
    // Must come before the team is used as an index into players_on_team below; a team of 12 would
    // become 7 and one of -3 would become 0.
    color = clamped_color(color);
    team = clamped_color(team);
    entry.name_width = int16(text_pixel_width(entry.name, font, style));
    // The name is written in the team's colour. The player's own colour shows only on the figure's
    // torso, while the legs take the team's.
    entry.color = get_dialog_player_color(team);

    entry.figure = new PlayerImage;
    entry.figure->set_legs_brightness(1.0f);
    entry.figure->set_torso_brightness(1.0f);
    PlayerImage::add_instance();
    entry.figure->pick_random_view();
    entry.figure->set_torso_color(color);
    entry.figure->set_legs_color(team);

    player_entries.push_back(entry);
    // Taken after the push, so size() - 1 is the index of the entry just added.
    players_on_team[team].push_back(int(player_entries.size() - 1));
  }
  dirty = true;
}

// Switches the widget to drawing the graph; no method here switches it back. The player entries
// are left alone, so refresh_from_game() has to supply the players that the graph entries refer
// to.
void w_players_in_game2::set_graph_data(const graph_entry* entries, int count, int selected, bool clumped,
                                        bool scores)
{
  const int kept = std::min(std::max(count, 0), int(MAXIMUM_NUMBER_OF_NETWORK_PLAYERS));
  std::copy(entries, entries + kept, net_rankings);
  num_valid_net_rankings = uint32(kept);
  // Checked against the kept count, not the given one: with ten entries given and eight kept, a
  // selection of 9 becomes NONE.
  selected_player = selected >= 0 && selected < kept ? selected : NONE;
  clump_players_by_team = clumped;
  draw_scores_not_carnage = scores;
  draw_carnage_graph = true;
  dirty = true;
}

// ---- Places ----

int w_players_in_game2::separate_column(int k, int n) const { return rect.x + int(rect.w) * k / (n + 1); }

// Centre of the i-th of n equal slices of the width. With a width of 600 and n = 2 the centres are
// 150 and 450 from the left edge, where separate_column() would give 200 and 400.
int w_players_in_game2::team_column(int i, int n) const
{
  return rect.x + (int(rect.w) + 2 * i * int(rect.w)) / (2 * n);
}

// Works because entries stand in player order. A player index without an entry gives -1, and the
// callers then leave that column without figure and name.
int w_players_in_game2::entry_of_player(int16 player_index) const
{
  return player_index >= 0 && size_t(player_index) < player_entries.size() ? player_index : -1;
}

// When the graph is clumped, a graph entry stands for a team and its color field holds the team
// number.
const std::vector<int>* w_players_in_game2::team_of_entry(size_t entry) const
{
  const int16 team = net_rankings[entry].color;
  return team >= 0 && team < NUMBER_OF_TEAM_COLORS ? &players_on_team[team] : nullptr;
}

// ---- Drawing ----

void w_players_in_game2::draw(SDL_Surface* s) const
{
  // The caller's clip area is put back at the end; in between, nothing can be drawn outside the
  // widget's rectangle.
  SDL_Rect kept_clip;
  SDL_GetClipRect(s, &kept_clip);
  SDL_Rect area = rect;
  SDL_SetClipRect(s, &area);

  // One layout serves both names and bar labels within a draw. The names reserve their space
  // first, so the labels have to fit in around them.
  TextLayoutHelper layout;
  std::vector<bar_info> bars;
  const int n = int(num_valid_net_rankings);

  // Later steps paint over earlier ones: figures, then bars, names, totals and legend, with the
  // bar labels on top.
  if (!clump_players_by_team) {
    draw_player_icons_separately(s);
    if (draw_carnage_graph) {
      const int32 scale = get_max_bar_value();
      for (int i = 0; i < n; ++i)
        draw_bar_group(s, size_t(i), separate_column(i + 1, n), scale, bars);
    }
    draw_player_names_separately(s, layout);
  } else if (draw_carnage_graph) {
    draw_player_icons_clumped(s);
    const int32 scale = get_max_bar_value();
    for (int i = 0; i < n; ++i)
      draw_bar_group(s, size_t(i), team_column(i, n), scale, bars);
    draw_player_names_clumped(s, layout);
  }

  // Totals and legend speak of kills and deaths, so a score graph has neither. The legend joins in
  // from five entries on, when the bars carry bare numbers.
  if (draw_carnage_graph && !draw_scores_not_carnage) {
    draw_carnage_totals(s);
    if (num_valid_net_rankings > LABELLED_ENTRIES)
      draw_carnage_legend(s);
  }
  if (draw_carnage_graph)
    draw_bar_labels(s, layout, bars);

  SDL_SetClipRect(s, &kept_clip);
}

void w_players_in_game2::draw_player_icon(SDL_Surface* s, size_t entry, int center_x, bool bright) const
{
  PlayerImage* figure = player_entries[entry].figure;
  // Set on every draw, because the figure keeps the brightness of the draw before and the
  // selection may have changed since.
  const float brightness = bright ? 1.0f : DIMMED;
  figure->set_legs_brightness(brightness);
  figure->set_torso_brightness(brightness);
  const int row = rect.y + (postgame ? POSTGAME_FIGURE_ROW : GATHER_FIGURE_ROW);
  figure->draw_at(s, int16(center_x), int16(row));
}

void w_players_in_game2::draw_player_icons_separately(SDL_Surface* s) const
{
  if (!draw_carnage_graph) {
    const int n = int(player_entries.size());
    for (int i = 0; i < n; ++i)
      draw_player_icon(s, size_t(i), separate_column(i + 1, n), true);
    return;
  }
  // Columns are counted by graph entries, not players, so figures, names and bars of one entry
  // share the same centre.
  const int n = int(num_valid_net_rankings);
  for (int i = 0; i < n; ++i) {
    const int entry = entry_of_player(net_rankings[i].player_index);
    // The selection is a position in the graph, so it is compared with i and not with the player
    // entry.
    if (entry >= 0)
      draw_player_icon(s, size_t(entry), separate_column(i + 1, n), selected_player == NONE || selected_player == i);
  }
}

void w_players_in_game2::draw_player_icons_clumped(SDL_Surface* s) const
{
  const int n = int(num_valid_net_rankings);
  const int w = int(rect.w);
  for (int i = 0; i < n; ++i) {
    const std::vector<int>* team = team_of_entry(size_t(i));
    if (!team)
      continue;
    const int m = int(team->size());
    for (int j = 0; j < m; ++j) {
      // Spreads the m members over the team's slice. With a width of 600, two teams and two
      // members, the second team's figures stand at 300 + 100 and 300 + 200.
      const int x = rect.x + w * i / n + (w / n) * (j + 1) / (m + 1);
      draw_player_icon(s, size_t((*team)[size_t(j)]), x, selected_player == NONE || selected_player == i);
    }
  }
}

void w_players_in_game2::draw_player_name(SDL_Surface* s, TextLayoutHelper& layout, size_t entry,
                                          int center_x) const
{
  const player_display_entry& e = player_entries[entry];
  const int left = center_x - e.name_width / 2;
  const int row = rect.y + (postgame ? POSTGAME_NAME_ROW : GATHER_NAME_ROW);
  // Asks for three spare pixels on each side: a name 40 wide centred on 200 starts at 180 and
  // reserves 46 pixels from 177. The text is drawn at the y the layout returns, which need not be
  // the row asked for.
  const int y = layout.reserveSpaceFor(left - 3, unsigned(e.name_width + 6), row, unsigned(line_height(font)));
  draw_outlined(s, e.name, left, y, get_dialog_color(OUTLINE_COLOR), e.color, font, style);
}

void w_players_in_game2::draw_player_names_separately(SDL_Surface* s, TextLayoutHelper& layout) const
{
  if (!draw_carnage_graph) {
    const int n = int(player_entries.size());
    for (int i = 0; i < n; ++i)
      draw_player_name(s, layout, size_t(i), separate_column(i + 1, n));
    return;
  }
  const int n = int(num_valid_net_rankings);
  for (int i = 0; i < n; ++i) {
    const int entry = entry_of_player(net_rankings[i].player_index);
    if (entry >= 0)
      draw_player_name(s, layout, size_t(entry), separate_column(i + 1, n));
  }
}

void w_players_in_game2::draw_player_names_clumped(SDL_Surface* s, TextLayoutHelper& layout) const
{
  const int n = int(num_valid_net_rankings);
  for (int i = 0; i < n; ++i) {
    const std::vector<int>* team = team_of_entry(size_t(i));
    if (!team)
      continue;
    // Members of a team all ask for the same centre and row, so the layout alone decides how their
    // names are set apart.
    for (int entry : *team)
      draw_player_name(s, layout, size_t(entry), team_column(i, n));
  }
}

// Gives the value that a bar of full height stands for. It may be negative for scores, and 0 means
// that no bar is drawn.
int32 w_players_in_game2::get_max_bar_value() const
{
  // With a selection the scale comes from largest_kill_count() over the entries instead of from
  // the totals compared below.
  if (selected_player != NONE)
    return largest_kill_count(int16(num_valid_net_rankings));
  int32 largest = 0;
  if (!draw_scores_not_carnage) {
    for (uint32 i = 0; i < num_valid_net_rankings; ++i)
      largest = std::max({largest, int32(net_rankings[i].kills), int32(net_rankings[i].deaths)});
    return largest;
  }
  if (num_valid_net_rankings == 0)
    return 0;
  // Starts from the first score rather than 0, so that a graph of losses alone finds its true
  // largest value.
  largest = net_rankings[0].score;
  int32 smallest = net_rankings[0].score;
  for (uint32 i = 1; i < num_valid_net_rankings; ++i) {
    largest = std::max(largest, net_rankings[i].score);
    smallest = std::min(smallest, net_rankings[i].score);
  }
  // Scores of -2 and -8 give -8, so the bars grow with the loss. Scores of 5 and -8 give 5, and
  // draw_bar() then leaves the negative one without a bar.
  return largest <= 0 && smallest < 0 ? smallest : largest;
}

// Draws the bar or bars of one graph entry and appends those that get a label to bars. The labels
// themselves are drawn later, once all bars stand.
void w_players_in_game2::draw_bar_group(SDL_Surface* s, size_t entry, int center_x, int32 scale,
                                        std::vector<bar_info>& bars) const
{
  const graph_entry& e = net_rankings[entry];
  bar_info bar;
  if (draw_scores_not_carnage) {
    if (draw_bar(s, center_x, SCORE_BAR, e.score, scale, bar) && e.score != 0) {
      char text[GAME_TEXT_SIZE] = "";
      format_graph_score_text(text, e.score);
      bar.label = text;
      bars.push_back(bar);
    }
    return;
  }
  // The selected entry's kills field is shown as suicides, in one centred bar, and its deaths are
  // not drawn.
  if (int32(entry) == selected_player) {
    if (draw_bar(s, center_x, SUICIDES_BAR, e.kills, scale, bar) && e.kills > 0) {
      bar.label = formatted(report_text(SUICIDES_LABEL), e.kills);
      bars.push_back(bar);
    }
    return;
  }

  const bool labelled = num_valid_net_rankings <= LABELLED_ENTRIES;
  bar_info kills_bar, deaths_bar;
  // The two bars are 10 wide and their centres 6 apart, so they overlap by 4 pixels. The taller is
  // drawn first to keep the shorter one in front and visible; on a tie the kills bar ends up in
  // front.
  const bool kills_first = e.kills > e.deaths;
  bool kills_drawn, deaths_drawn;
  if (kills_first) {
    kills_drawn = draw_bar(s, center_x - 3, KILLS_BAR, e.kills, scale, kills_bar);
    deaths_drawn = draw_bar(s, center_x + 3, DEATHS_BAR, e.deaths, scale, deaths_bar);
  } else {
    deaths_drawn = draw_bar(s, center_x + 3, DEATHS_BAR, e.deaths, scale, deaths_bar);
    kills_drawn = draw_bar(s, center_x - 3, KILLS_BAR, e.kills, scale, kills_bar);
  }
  kills_bar.label = formatted(labelled ? report_text(KILLS_LABEL) : "%d", e.kills);
  deaths_bar.label = formatted(labelled ? report_text(DEATHS_LABEL) : "%d", e.deaths);
  // A value of 0 has no bar, and its bar_info was never given a position, so its label must not be
  // kept.
  const bool kills_kept = kills_drawn && e.kills > 0;
  const bool deaths_kept = deaths_drawn && e.deaths > 0;
  // The label of the bar drawn second goes first.
  if (kills_first) {
    if (deaths_kept)
      bars.push_back(deaths_bar);
    if (kills_kept)
      bars.push_back(kills_bar);
  } else {
    if (kills_kept)
      bars.push_back(kills_bar);
    if (deaths_kept)
      bars.push_back(deaths_bar);
  }
}

// Draws one bar standing on the base row and fills bar only when it returns true; otherwise the
// caller's bar is left as it was.
bool w_players_in_game2::draw_bar(SDL_Surface* s, int center_x, int16 kind, int32 value, int32 scale,
                                  bar_info& bar) const
{
  // A value of the other sign than the scale's (a score graph with gains
  // and losses) has no bar.
  if (value == 0 || scale == 0 || (value > 0) != (scale > 0))
    return false;
  // Two text lines are kept free above the tallest bar.
  const int32 room = BAR_ROOM - 2 * line_height(font);
  // With a line height of 12 the room is 297, so a value of 3 on a scale of 4 gives 891 / 4 = 222
  // pixels. Two negative numbers give the same positive height. The product is taken in 64 bits
  // because a large score times the room can exceed 32. A tiny value may round to height 0, yet it
  // still counts as drawn and keeps its label.
  const int32 height = int32((int64(room) * value) / scale);
  const int left = center_x - BAR_WIDTH / 2;
  const int top = rect.y + BAR_BASE_ROW - height;
  const bar_shades shades = shades_of(s, kind);
  fill(s, left, top, BAR_WIDTH, height, shades.full);
  // Leaves the full shade as a 2-pixel edge on the left and top, with the middle 6 columns at
  // seven tenths and the right 2 dark. Bars of 2 pixels or less stay in the full shade.
  if (height > 2) {
    fill(s, left + 8, top + 2, 2, height - 2, shades.dark);
    fill(s, left + 2, top + 2, 6, height - 2, shades.seventy);
  }
  // The label is later written in the seven-tenths shade, matching the bar's face.
  bar = bar_info{center_x, top, shades.seventy, std::string()};
  return true;
}

void w_players_in_game2::draw_carnage_totals(SDL_Surface* s) const
{
  uint16 totals_style = 0;
  const sdl_font_info* totals_font = get_dialog_font(TOTALS_FONT, totals_style);
  const uint32 black = SDL_MapRGB(s->format, 0, 0, 0);
  const uint32 white = SDL_MapRGB(s->format, 255, 255, 255);
  const int n = int(num_valid_net_rankings);
  for (int i = 0; i < n; ++i) {
    const graph_entry& e = net_rankings[i];
    // Kills less deaths, so 7 and 4 give +3. The selected entry's kills count as suicides and are
    // all subtracted: 2 gives -2.
    const int32 value = i == selected_player ? -int32(e.kills) : int32(e.kills) - int32(e.deaths);
    // The format forces a sign, which would turn zero into "+0", so zero is written out by itself.
    const std::string text = value == 0 ? "0" : formatted("%+d", value);
    const int center_x = clump_players_by_team ? team_column(i, n) : separate_column(i + 1, n);
    const int width = text_pixel_width(text.c_str(), totals_font, totals_style);
    draw_outlined(s, text, center_x - width / 2, rect.y + int(rect.h) - 1, black, white, totals_font,
                  totals_style);
  }
}

void w_players_in_game2::draw_carnage_legend(SDL_Surface* s) const
{
  // The two legend lines sit one and two line heights below the top, each in the shade of the bar
  // it explains.
  const int l = line_height(font);
  draw_string(s, report_text(KILLS_LEGEND), rect.x, rect.y + l, shades_of(s, KILLS_BAR).seventy, font, style);
  draw_string(s, report_text(DEATHS_LEGEND), rect.x, rect.y + 2 * l, shades_of(s, DEATHS_BAR).seventy, font,
              style);
}

void w_players_in_game2::draw_bar_labels(SDL_Surface* s, TextLayoutHelper& layout,
                                         const std::vector<bar_info>& bars) const
{
  const uint32 outline = get_dialog_color(OUTLINE_COLOR);
  for (const bar_info& bar : bars) {
    const int width = text_pixel_width(bar.label.c_str(), font, style);
    const int left = bar.center_x - width / 2;
    // Asks for the place just above the bar's top, with the same three-pixel margins as the names.
    // Bars earlier in the list reserve first, which is why their order matters.
    const int y = layout.reserveSpaceFor(left - 3, unsigned(width + 6), bar.top_y - 1, unsigned(line_height(font)));
    draw_outlined(s, bar.label, left, y, outline, bar.pixel, font, style);
  }
}

// ---- Clicks ----

void w_players_in_game2::press(int x, int)
{
  if (!draw_carnage_graph || !clicked_callback)
    return;
  const int n = int(num_valid_net_rankings);
  // Besides having no columns to hit, an empty graph would make the clumped arithmetic below
  // divide by zero.
  if (n == 0)
    return;
  const int w = int(rect.w);
  if (!clump_players_by_team) {
    for (int k = 1; k <= n; ++k) {
      // The centre lacks rect.x, unlike separate_column(), because x is measured from the widget's
      // left edge. With 600 pixels and two columns, the first takes clicks from 101 to 299; 300
      // lies exactly between the two and hits neither.
      const int center = w * k / (n + 1);
      if (std::abs(center - x) < (w / (n + 1)) / 2) {
        clicked_callback(this, false, true, draw_scores_not_carnage, k - 1, net_rankings[k - 1].player_index);
        return;
      }
    }
    return;
  }
  for (int i = 0; i < n; ++i) {
    // Same centres as team_column(), less rect.x. The callback gets the team number here, where
    // the separate columns pass a player index.
    const int center = (w + 2 * i * w) / (2 * n);
    if (std::abs(center - x) < (w / n) / 2) {
      clicked_callback(this, true, true, draw_scores_not_carnage, i, net_rankings[i].color);
      return;
    }
  }
}
