// The widgets of the network dialogs.
#ifndef CORVANE_NETWORK_DIALOG_WIDGETS_H
#define CORVANE_NETWORK_DIALOG_WIDGETS_H

#include <string>
#include <vector>

#include "network_dialogs.h"
#include "widget.h"

class PlayerImage;
class TextLayoutHelper;

// One player shown: a figure above its name.
struct player_display_entry {
  char name[36]; // at most 32 characters, terminated
  uint32 color;  // a pixel value of the dialog surface
  int16 name_width;
  PlayerImage* figure; // owned
};

// A bar drawn, kept for its label.
struct bar_info {
  int32 center_x;
  int32 top_y;
  uint32 pixel;
  std::string label;
};

class w_players_in_game2;
// (widget, team column, graph, scores, column index, player index or team)
typedef void (*element_clicked_callback_t)(w_players_in_game2* w, bool team_column, bool graph, bool scores,
                                           int column, int player_or_team);

// The players of a network game: the gathered players of the topology in
// the gather and join dialogs, the players of the finished game with the
// carnage graph over them in the post-game report.
class w_players_in_game2 : public widget {
public:
  explicit w_players_in_game2(bool postgame);
  ~w_players_in_game2() override;

  void draw(SDL_Surface* s) const override;
  // A click on a column of the graph.
  void press(int x, int y) override;
  bool accepts_focus() const override { return false; }

  // Rebuilds the entries from the game world, or from the topology while
  // topology_mode is set (none otherwise), and marks the widget dirty.
  void refresh_from_game(bool from_game_world = false);
  // Copies at most eight entries; selected is an entry index or -1.
  void set_graph_data(const graph_entry* entries, int count, int selected, bool clumped, bool scores);
  void set_element_clicked_callback(element_clicked_callback_t callback) { clicked_callback = callback; }

  const std::vector<player_display_entry>& get_player_entries() const { return player_entries; }
  // The player entries of a team, 0 to 7.
  const std::vector<int>& get_team_players(int team) const { return players_on_team[team]; }
  bool is_drawing_carnage_graph() const { return draw_carnage_graph; }
  uint32 get_graph_entry_count() const { return num_valid_net_rankings; }
  const graph_entry& get_graph_entry(size_t index) const { return net_rankings[index]; }

  bool topology_mode;
  bool postgame;

private:
  void clear_player_entries();
  void draw_player_icon(SDL_Surface* s, size_t entry, int center_x, bool bright) const;
  void draw_player_icons_separately(SDL_Surface* s) const;
  void draw_player_icons_clumped(SDL_Surface* s) const;
  void draw_player_name(SDL_Surface* s, TextLayoutHelper& layout, size_t entry, int center_x) const;
  void draw_player_names_separately(SDL_Surface* s, TextLayoutHelper& layout) const;
  void draw_player_names_clumped(SDL_Surface* s, TextLayoutHelper& layout) const;
  int32 get_max_bar_value() const;
  void draw_bar_group(SDL_Surface* s, size_t entry, int center_x, int32 scale,
                      std::vector<bar_info>& bars) const;
  bool draw_bar(SDL_Surface* s, int center_x, int16 kind, int32 value, int32 scale, bar_info& bar) const;
  void draw_carnage_totals(SDL_Surface* s) const;
  void draw_carnage_legend(SDL_Surface* s) const;
  void draw_bar_labels(SDL_Surface* s, TextLayoutHelper& layout, const std::vector<bar_info>& bars) const;
  // Column centres in the dialog surface's coordinates.
  int separate_column(int k, int n) const;
  int team_column(int i, int n) const;
  // The player entry of a graph entry's player, or -1.
  int entry_of_player(int16 player_index) const;
  // The team array of a team entry, or null for a team outside 0 to 7.
  const std::vector<int>* team_of_entry(size_t entry) const;

  std::vector<player_display_entry> player_entries;
  element_clicked_callback_t clicked_callback;
  bool draw_carnage_graph;
  std::vector<int> players_on_team[MAXIMUM_NUMBER_OF_NETWORK_PLAYERS];
  graph_entry net_rankings[MAXIMUM_NUMBER_OF_NETWORK_PLAYERS];
  uint32 num_valid_net_rankings;
  int32 selected_player;
  bool clump_players_by_team;
  bool draw_scores_not_carnage;
};

#endif
