// The "POSTGAME CARNAGE REPORT" dialog: the "Report on" selector, the
// players widget with the graph of the choice, the two totals lines and OK.
#include <cstring>
#include <string>

#include "TextStrings.h"
#include "csalerts.h"
#include "map.h"
#include "network.h"
#include "network_dialog_widgets.h"
#include "network_dialogs.h"
#include "network_games.h"
#include "player.h"
#include "sdl_dialogs.h"
#include "sdl_widgets.h"

namespace {

const int16 iGRAPH_POPUP = 2;
const int16 iDAMAGE_STATS = 3;

// The scratch set of the selector's labels, rebuilt by each report.
const int16 kCarnageMenuStringSetID = 3180;
const int16 kCarnageReportStringSetID = 153;
const int16 TOTAL_CARNAGE_TEXT = 3;
const int16 TOTAL_TEAM_CARNAGE_TEXT = 8;

const int16 FORCE_UNIQUE_TEAMS = 0x0400;

// Theme fonts, colours and spaces of the dialog's texts.
const int TITLE_FONT = 0, TITLE_COLOR = 1;
const int MESSAGE_FONT = 4, MESSAGE_COLOR = 8;
const int SPACER_SPACE = 4;

// The report's controls as the carnage logic addresses them.
class CarnageReportDialog : public CarnageReportControls {
public:
  explicit CarnageReportDialog(dialog& d) : d(d) {}

  int get_report_choice() override
  {
    w_select* select = dynamic_cast<w_select*>(d.widget_by_id(iGRAPH_POPUP));
    vassert(select);
    return int(select->get_selection());
  }

  void set_graph_data(const graph_entry* entries, int16 count, int16 selected, bool clumped, bool scores) override
  {
    w_players_in_game2* players = dynamic_cast<w_players_in_game2*>(d.widget_by_id(iDAMAGE_STATS));
    vassert(players);
    players->set_graph_data(entries, count, selected, clumped, scores);
  }

  void set_static_text(int16 item, const std::string& text) override
  {
    if (w_static_text* w = dynamic_cast<w_static_text*>(d.widget_by_id(item)))
      w->set_text(text.c_str());
  }

private:
  dialog& d;
};

// A click on a player's column of a kill graph reports on that player; the
// columns follow the ranking, as the selector's first labels do.
void graph_clicked(w_players_in_game2* w, bool team_column, bool graph, bool scores, int column, int)
{
  if (!graph || team_column || scores || !w->owner)
    return;
  w_select* select = dynamic_cast<w_select*>(w->owner->widget_by_id(iGRAPH_POPUP));
  if (!select || column < 0 || uint32(column) >= select->get_num_labels())
    return;
  if (size_t(column) != select->get_selection())
    select->set_selection(size_t(column), true);
}

void put_label(int16& count, const char* text) { put_string_in_set(kCarnageMenuStringSetID, count++, text); }

const char* report_text(int16 index)
{
  const char* text = get_cstring_from_set(kCarnageReportStringSetID, index);
  return text ? text : "";
}

// The selector's labels: the players in ranking order, then the totals the
// game keeps.
int16 build_report_labels()
{
  delete_string_set(kCarnageMenuStringSetID);
  int16 count = 0;
  for (int16 i = 0; i < dynamic_world->player_count; ++i) {
    const player_data* player = player_data_at(size_t(player_rankings[i].player_index));
    const std::string name(player->name, strnlen(player->name, MAXIMUM_PLAYER_NAME_LENGTH));
    put_label(count, name.c_str());
  }
  put_label(count, report_text(TOTAL_CARNAGE_TEXT));
  const bool scores = game_type_has_scores();
  const bool teams = !(dynamic_world->game_information.game_options & FORCE_UNIQUE_TEAMS);
  // The entries stand where the graph choice expects them, named or not.
  char legend[GAME_TEXT_SIZE];
  if (scores) {
    legend[0] = 0;
    get_score_legend_text(legend, false);
    put_label(count, legend);
  }
  if (teams) {
    put_label(count, report_text(TOTAL_TEAM_CARNAGE_TEXT));
    if (scores) {
      legend[0] = 0;
      get_score_legend_text(legend, true);
      put_label(count, legend);
    }
  }
  return count;
}

} // namespace

void show_postgame_carnage_report()
{
  const int16 player_count = dynamic_world->player_count;
  compute_player_rankings(player_rankings, player_count);
  sort_player_rankings(player_rankings, player_count);
  const int16 label_count = build_report_labels();
  // Without dialogs set up (a tool or a test without a screen) there is
  // nothing to show the report on.
  if (!dialog_surface)
    return;

  dialog d;
  CarnageReportDialog report(d);
  CarnageReportControls* controls = &report;

  d.append_widget(new w_static_text("POSTGAME CARNAGE REPORT", TITLE_FONT, TITLE_COLOR));

  w_select* graph_popup = new w_select("Report on", 0, nullptr);
  graph_popup->identifier = iGRAPH_POPUP;
  graph_popup->set_alignment(WIDGET_ALIGN_CENTER);
  graph_popup->set_selection_changed_callback([controls](w_select*) { draw_new_graph(*controls); });
  d.append_widget(graph_popup);

  w_players_in_game2* players = new w_players_in_game2(true);
  players->identifier = iDAMAGE_STATS;
  players->refresh_from_game(true);
  players->set_element_clicked_callback(graph_clicked);
  d.append_widget(players);

  d.append_widget(new w_spacer(get_dialog_space(SPACER_SPACE)));

  w_button* ok = new w_button("OK", close_dialog_accept, &d);
  w_static_text* kills = new w_static_text("(total kills)", MESSAGE_FONT, MESSAGE_COLOR);
  kills->identifier = iCARNAGE_TOTAL_KILLS;
  w_static_text* deaths = new w_static_text("(total deaths)", MESSAGE_FONT, MESSAGE_COLOR);
  deaths->identifier = iCARNAGE_TOTAL_DEATHS;
  for (w_static_text* total : {kills, deaths}) {
    total->set_alignment(WIDGET_ALIGN_LEFT);
    total->set_full_width();
    total->reduce_width_by(*ok);
    d.append_widget(total);
  }
  ok->set_alignment(WIDGET_ALIGN_RIGHT);
  ok->set_label_widget(deaths);
  d.append_widget(ok);

  graph_popup->set_labels_stringset(kCarnageMenuStringSetID);
  if (label_count > 0)
    graph_popup->set_selection(size_t(label_count - 1), false);
  draw_new_graph(report);

  d.run_modal(true);
}
