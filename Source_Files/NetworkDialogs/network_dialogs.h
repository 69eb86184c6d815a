// The logic of the network dialogs: hosting and joining from the main menu,
// the game's set-up and the post-game carnage report, over small interfaces
// that the dialogs implement.
#ifndef CORVANE_NETWORK_DIALOGS_H
#define CORVANE_NETWORK_DIALOGS_H

#include <memory>
#include <string>
#include <vector>

#include "ColorParser.h" // rgb_color
#include "FileHandler.h"
#include "cstypes.h"
#include "game_wad.h" // entry_point
#include "network.h"  // player_info, game_info, prospective_joiner_info

// ---- Hosting and joining ----

struct SSLP_ServiceInstance;

// The service type this program's gatherers are announced under: the
// gathering protocol's identification.
std::string sslp_service_type();

// Announces this machine as a gatherer on the local network while it lives.
class LocalGameAnnouncer {
public:
  LocalGameAnnouncer();
  ~LocalGameAnnouncer();
  LocalGameAnnouncer(const LocalGameAnnouncer&) = delete;
  LocalGameAnnouncer& operator=(const LocalGameAnnouncer&) = delete;

  const SSLP_ServiceInstance& service_instance() const { return *instance; }

private:
  std::unique_ptr<SSLP_ServiceInstance> instance;
};

// Looks for gatherers on the local network while it lives, when active;
// their reports reach gatherer_found and gatherer_lost.
class GathererLocator {
public:
  explicit GathererLocator(bool active);
  ~GathererLocator();
  GathererLocator(const GathererLocator&) = delete;
  GathererLocator& operator=(const GathererLocator&) = delete;

private:
  bool active;
};

// Service location's reports of a gatherer found (or renamed) and lost.
void gatherer_found(const SSLP_ServiceInstance* instance);
void gatherer_lost(const SSLP_ServiceInstance* instance);
// Service location's work, on every idle pass of the gather and join dialogs.
void sslp_pump();

// Runs the setup dialog; when the player cancels it, the map file chosen
// before the dialog becomes current again.
bool run_netgame_setup_or_restore_map(player_info* player, game_info* game, bool resuming, bool& advertise);

// host_network_game and join_network_game, the main menu's entry points, are
// declared in network.h for the shell.

// The gather and join dialogs as those entry points run them: each makes its
// dialog, runs it and destroys it, returning the gather dialog's result (true:
// the game is to start) or the join result. Tests put their own in.
typedef bool (*gather_dialog_runner)();
typedef int (*join_dialog_runner)();
extern gather_dialog_runner run_gather_dialog;
extern join_dialog_runner run_join_dialog;

// ---- The network game's set-up ----

// The controls of the setup dialog, addressed by item number. An item that
// the dialog does not carry is left alone and reads as 0, false or "".
class SetupDialogControls {
public:
  virtual ~SetupDialogControls() {}

  // The selected index from 0 (65535 or -1 when nothing can be selected).
  virtual int get_selector_value(int16 item) = 0;
  // Selects without running the selector's own callback.
  virtual void set_selector_value(int16 item, int value) = 0;
  virtual void set_selector_labels(int16 item, const std::vector<std::string>& labels) = 0;
  virtual bool get_boolean_value(int16 item) = 0;
  virtual void set_boolean_value(int16 item, bool value) = 0;
  virtual void set_control_activity(int16 item, bool active) = 0;
  // The decimal number typed into a number field.
  virtual long get_number(int16 item) = 0;
  virtual void set_number(int16 item, long number) = 0;
  // The text of a text entry, and the text of a text or static-text item.
  virtual std::string get_text(int16 item) = 0;
  virtual void set_text(int16 item, const std::string& text) = 0;
  // The label shown beside a control.
  virtual void set_control_label(int16 item, const std::string& label) = 0;
};

// The setup dialog's items.
enum {
  iSETUP_LEVEL = 4,
  iSETUP_DIFFICULTY = 5,
  iSETUP_DISABLE_MOTION_SENSOR = 6,
  iSETUP_PENALIZE_DYING = 7,
  iSETUP_DEAD_PLAYERS_DROP_ITEMS = 8,
  iSETUP_ALLOW_MICROPHONE = 9,
  iSETUP_ALIENS = 10,
  iSETUP_TEAMS = 11,
  iSETUP_END_CONDITION = 12,
  iSETUP_TIME_LIMIT = 15,
  iSETUP_SCORE_LIMIT = 16,
  iSETUP_LIVE_CARNAGE = 17,
  iSETUP_SCORE_LIMIT_LABEL = 18,
  iSETUP_NAME = 21,
  iSETUP_TEAM = 22,
  iSETUP_PENALIZE_SUICIDE = 24,
  iSETUP_GAME_TYPE = 25,
  iSETUP_COLOR = 26,
  iSETUP_USE_NETSCRIPT = 28,
  iSETUP_TIME_LIMIT_LABEL = 35,
  iSETUP_NETSCRIPT_NAME = 37,
  iSETUP_ADVERTISE = 39,
  iSETUP_CHOOSE_MAP = 40,
  iSETUP_MAP_NAME = 41,
  iSETUP_ALLOW_ZOOM = 42,
  iSETUP_ALLOW_CROSSHAIRS = 43,
  iSETUP_ALLOW_CHASE_CAM = 44
};

// The limit types, as entries 0, 1 and 2 of the end condition.
enum { NO_LIMIT_TYPE = 12, TIME_LIMIT_TYPE = 13, SCORE_LIMIT_TYPE = 14 };

const int32 TICKS_PER_MINUTE = 1800;
const int32 NO_TIME_LIMIT = 0x7fffffff;

// Fills every control from the preferences, or from the running world when
// a saved game is resumed; returns the game type shown.
int16 fill_setup_dialog(SetupDialogControls& dialog, bool allow_all_levels, bool resuming);
// Reads the controls into the records and the preferences, and saves the
// preferences.
void read_setup_dialog(SetupDialogControls& dialog, player_info* player, game_info* game, bool allow_all_levels,
  bool resuming, bool& advertise);
// Whether OK may close the dialog: a positive active limit and a name.
bool setup_dialog_is_valid(SetupDialogControls& dialog);

// Shows the setup dialog filled from the preferences (or the resumed game)
// and, when the player accepts it, reads it into the records and the
// advertise flag; false when he cancels, the records left as they were.
bool run_netgame_setup_dialog(player_info* player, game_info* game, bool resuming, bool& advertise);

// The controls' callbacks.
void game_type_changed(SetupDialogControls& dialog);
void limit_type_changed(SetupDialogControls& dialog);
void teams_toggled(SetupDialogControls& dialog);
void choose_map_pressed(SetupDialogControls& dialog);
void use_netscript_toggled(SetupDialogControls& dialog);

void setup_dialog_for_game_type(SetupDialogControls& dialog, int16 game_type);
// The score limit's name becomes the third end condition and, with its unit,
// the label of the score-limit field.
void set_limit_text(SetupDialogControls& dialog, int16 label_item, int16 label_set, int16 label_index,
  int16 units_item, int16 units_set, int16 units_index);
int16 get_limit_type(SetupDialogControls& dialog);
void set_limit_type(SetupDialogControls& dialog, int16 limit_type);
void show_time_limit_controls(SetupDialogControls& dialog);
void show_no_limit_controls(SetupDialogControls& dialog);
void show_score_limit_controls(SetupDialogControls& dialog);
void update_netscript_label(SetupDialogControls& dialog);
void set_netscript_file(SetupDialogControls& dialog, const FileSpecifier& file);

// The levels of the map file whose entry flags match the mask, in map order.
std::vector<std::string> entry_point_names(int32 mask);
// The position of the level in that list; 0 when it is not there.
int16 entry_point_position(int16 level, int32 mask);
// The level at the position; false when the list is shorter.
bool entry_point_at_position(int16 position, int32 mask, entry_point* entry);

// The map file as it stood when the dialog was filled: a cancelled dialog
// puts it back.
extern FileSpecifier setup_map_file;
// Whether the dialog found that map file.
extern bool setup_map_file_found;

// The file chooser the dialog asks for a map (kind 1) or a netscript (kind
// 12); true when a file was chosen. Tests install their own.
typedef bool (*setup_file_chooser)(FileSpecifier& file, int16 kind, const char* prompt);
extern setup_file_chooser choose_setup_file;

// ---- The post-game carnage report ----

// One column of the carnage graph; a team's has player index -1 and its
// team as colour.
struct graph_entry {
  int16 kills;
  int16 deaths;
  int32 difference; // kills minus deaths
  int32 score;
  int16 player_index;
  int16 color;
  int16 friendly_fire_kills; // team carnage only
};

// The report dialog as its logic sees it.
class CarnageReportControls {
public:
  virtual ~CarnageReportControls() {}
  // The choice of the "Report on" selector, from 0.
  virtual int get_report_choice() = 0;
  // Hands the entries to the graph (selected: an entry index or -1).
  virtual void set_graph_data(const graph_entry* entries, int16 count, int16 selected, bool clumped,
    bool scores) = 0;
  // A static text of the report (the totals lines are items 4 and 5).
  virtual void set_static_text(int16 item, const std::string& text) = 0;
};

enum { iCARNAGE_TOTAL_KILLS = 4, iCARNAGE_TOTAL_DEATHS = 5 };

// The graphs the "Report on" choice selects.
enum {
  _player_graph = 0,
  _total_carnage_graph,
  _total_scores_graph,
  _total_team_carnage_graph,
  _total_team_scores_graph
};

// The players in ranking order, as the report fills and sorts them.
extern graph_entry player_rankings[MAXIMUM_NUMBER_OF_NETWORK_PLAYERS];

void compute_player_rankings(graph_entry* entries, int16 count);
// Larger difference first; then more kills of other players first. A strict
// weak order for std::stable_sort.
bool compare_player_rankings(const graph_entry& a, const graph_entry& b);
// Sorts the entries by it, equal entries keeping their order.
void sort_player_rankings(graph_entry* entries, int16 count);
// The graph of the report's choice, and for a player's graph its position
// in player_rankings.
int16 find_graph_mode(CarnageReportControls& dialog, int16* index);
void draw_new_graph(CarnageReportControls& dialog);
void write_carnage_totals(CarnageReportControls& dialog, const graph_entry* entries, int16 count, int16 selected,
  bool all_entries, bool team_entries);
// Hand a graph to the report; the kill graphs write their totals, the score
// graphs empty them.
void draw_graph_names(CarnageReportControls& dialog, const graph_entry* entries, int16 count, int16 index);
void show_carnage_bars(CarnageReportControls& dialog, const graph_entry* entries, int16 count, int16 selected,
  bool all_entries, bool team_entries);
void show_score_bars(CarnageReportControls& dialog, const graph_entry* entries, int16 count);

// The colour of a bar kind (0 to 3).
void get_net_color(int16 kind, rgb_color* color);
// The most times any player killed any player, suicides included.
int16 largest_kill_count(int16 player_count);

#endif
