#include "dialog_scenes.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <unistd.h>

#include "FileHandler.h"
#include "csmisc.h"
#include "alert_dialog.h"
#include "preferences.h"
#include "preferences_dialogs.h"
#include "progress_dialog.h"
#include "configuration_tree.h"
#include "game_wad.h"
#include "interface.h"
#include "network_dialogs.h"
#include "network_dialogs_join.h"
#include "network_games.h"
#include "SSLP_limited.h"
#include "network_dialog_widgets.h"
#include "network_private.h"
#include "map.h"
#include "metaserver_dialogs_sdl.h"
#include "player.h"
#include "sdl_dialogs.h"
#include "sdl_fonts.h"
#include "sdl_widgets.h"
#include "network_dialogs_sdl_gather.h"

namespace dialog_view {

namespace {

uint32 counted_milliseconds = 0;
const char* fixed_login() { return "Sample Player"; }
// A millisecond a read, so that the dialogs' waits end; a delay passes at once.
class counting_clock : public machine_clock {
public:
  uint32 ticks_ms() override { return ++counted_milliseconds; }
  void delay_ms(uint32) override {}
};
counting_clock the_counting_clock;
machine_clock* kept_clock = nullptr;
bool clock_installed = false;

const char* const THEMES[] = {"Default", "Slate"};

std::string lower(std::string text)
{
  for (char& c : text)
    if (c >= 'A' && c <= 'Z')
      c = char(c - 'A' + 'a');
  return text;
}

// A dialog of the simple widgets: a title, texts, a lone button and a pair
// side by side.
void run_button_dialog()
{
  dialog d;
  d.append_widget(new w_static_text("BUTTONS AND TEXTS", 0, 1));
  d.append_widget(new w_spacer(get_dialog_space(4)));
  d.append_widget(new w_static_text("A message in the message font,", 4, 8));
  d.append_widget(new w_static_text("and a name in the label font.", 2, 4));
  d.append_widget(new w_spacer(get_dialog_space(4)));
  d.append_widget(new w_button("A LONE BUTTON", close_dialog_accept, &d));
  d.append_widget(new w_spacer(get_dialog_space(4)));
  d.append_widget(new w_left_button("ACCEPT", close_dialog_accept, &d));
  d.append_widget(new w_right_button("CANCEL", close_dialog_reject, &d));
  d.run_modal(false);
}

// The progress dialog as the level data leaves for several players.
void run_progress_dialog()
{
  open_progress_dialog(1);
  close_progress_dialog();
}

// Gathered players in the network's topology while a scene runs.
class gathered_players {
public:
  explicit gathered_players(const std::vector<const char*>& names)
      : players(TopologyRecord()), kept_topology(topology), kept_state(netState.load())
  {
    players.player_count = int16(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
      player_info& info = players.players[i].player_data;
      info.name[0] = uint8(std::strlen(names[i]));
      std::memcpy(info.name + 1, names[i], info.name[0]);
      info.color = int16(i);
      info.team = int16(i % 3);
    }
    topology = &players;
    netState = netGathering;
  }
  ~gathered_players()
  {
    topology = kept_topology;
    netState = kept_state;
  }
  gathered_players(const gathered_players&) = delete;
  gathered_players& operator=(const gathered_players&) = delete;

private:
  TopologyRecord players;
  TopologyRecord* kept_topology;
  int16 kept_state;
};

// The players widget as the gather dialog shows the gathered players.
void run_players_in_game()
{
  gathered_players gathered({"Ann", "Bartholomew", "Cy", "Dagny"});
  dialog d;
  d.append_widget(new w_static_text("PLAYERS IN GAME", 0, 1));
  auto* players = new w_players_in_game2(false);
  players->topology_mode = true;
  players->refresh_from_game();
  d.append_widget(players);
  d.run_modal(false);
}

// The gathering as the gather dialog's picture shows it: Bartholomew has
// just been gathered, four joiners come in one a pass and wait, and two
// lines of chat arrive.
class scene_gathering : public GatherNetwork {
public:
  int16 number_of_players() override { return NetGetNumberOfPlayers(); }
  void pump_service_location() override {}
  bool poll_new_joiner(prospective_joiner_info* joiner) override
  {
    if (polls == 0 && gather && chat) {
      prospective_joiner_info accepted = prospective_joiner_info();
      accepted.stream_id = 1;
      gather->onJoinerAccepted(&accepted);
      chat->chat_line_received("Ann", "Welcome! Pick a colour nobody has.");
      chat->chat_line_received("Bartholomew", "Ready when you are.");
    }
    static const char* const waiting[] = {"Cy", "Dagny", "Ed", "Fitzgerald"};
    if (polls >= sizeof(waiting) / sizeof(waiting[0]))
      return false;
    *joiner = prospective_joiner_info();
    joiner->stream_id = int16(2 + polls);
    joiner->name[0] = uint8(std::strlen(waiting[polls]));
    std::memcpy(joiner->name + 1, waiting[polls], joiner->name[0]);
    ++polls;
    return true;
  }
  bool admit_joiner(const prospective_joiner_info&, net_color_function) override { return false; }
  void drop_joiner(int16) override {}
  void set_gather_callbacks(GatherCallbacks* callbacks) override { gather = callbacks; }
  void set_chat_callbacks(ChatCallbacks* callbacks) override { chat = callbacks; }
  void send_chat(const std::string&) override {}
  bool lobby_is_connected() override { return false; }
  void pump_lobby() override {}
  void send_lobby_chat(const std::string&) override {}
  void set_lobby_adapter(MetaserverClient::NotificationAdapter*) override {}
  void end_lobby() override {}

private:
  size_t polls = 0;
  GatherCallbacks* gather = nullptr;
  ChatCallbacks* chat = nullptr;
};

// The gather dialog with joiners waiting in its list, the gathered players
// and the players' chat.
void run_gather_dialog()
{
  gathered_players gathered({"Ann", "Bartholomew"});
  network_prefs->autogather = false;
  scene_gathering network;
  ChatHistory lobby_chat;
  SdlGatherDialog gather(network, lobby_chat);
  gather.runGather();
  players_chat_history.clear();
}

graph_entry graph_column(int16 player, int16 kills, int16 deaths)
{
  graph_entry e = graph_entry();
  e.player_index = player;
  e.color = player;
  e.kills = kills;
  e.deaths = deaths;
  e.difference = int32(kills) - deaths;
  return e;
}

// The carnage graph of five players: kills and deaths bars with bare
// numbers, the totals and the legend.
void run_carnage_graph()
{
  gathered_players gathered({"Ann", "Bartholomew", "Cy", "Dagny", "Ed"});
  dialog d;
  auto* players = new w_players_in_game2(true);
  players->topology_mode = true;
  players->refresh_from_game();
  const graph_entry columns[] = {graph_column(2, 9, 2), graph_column(0, 6, 6), graph_column(4, 4, 5),
                                 graph_column(1, 2, 7), graph_column(3, 0, 1)};
  players->set_graph_data(columns, 5, -1, false, false);
  d.append_widget(players);
  d.run_modal(false);
}

// A finished game of four players in the game world while a scene runs;
// the world's records are put back afterwards.
class finished_game {
public:
  explicit finished_game(int16 game_options)
  {
    if (!dynamic_world)
      allocate_world_records();
    kept_world = *dynamic_world;
    initialize_players();
    const struct {
      const char* name;
      int16 color, team;
    } players[] = {{"Ann", 2, 2}, {"Bartholomew", 0, 0}, {"Cy", 4, 2}, {"Dagny", 1, 0}};
    dynamic_world->player_count = 4;
    for (int16 i = 0; i < 4; ++i) {
      set_player_name(i, players[i].name, 64);
      player_data_at(size_t(i))->color = players[i].color;
      player_data_at(size_t(i))->team = players[i].team;
    }
    // killer, victim, times
    const int16 kills[][3] = {{0, 1, 5}, {0, 3, 2}, {1, 0, 2}, {1, 2, 3}, {2, 3, 4}, {3, 3, 1}, {3, 0, 1}};
    for (const auto& k : kills) {
      player_data* victim = player_data_at(size_t(k[1]));
      player_data* killer = player_data_at(size_t(k[0]));
      victim->damage_taken[k[0]].kills = int16(victim->damage_taken[k[0]].kills + k[2]);
      team_damage_taken[victim->team].kills = int16(team_damage_taken[victim->team].kills + k[2]);
      if (k[0] != k[1]) {
        killer->total_damage_given.kills = int16(killer->total_damage_given.kills + k[2]);
        team_damage_given[killer->team].kills = int16(team_damage_given[killer->team].kills + k[2]);
      }
      if (killer->team == victim->team)
        team_friendly_fire[victim->team].kills = int16(team_friendly_fire[victim->team].kills + k[2]);
    }
    dynamic_world->game_information.game_type = 0;
    dynamic_world->game_information.game_options = game_options;
    dynamic_world->tick_count = 8 * 60 * 30;
  }
  ~finished_game()
  {
    initialize_players();
    *dynamic_world = kept_world;
  }
  finished_game(const finished_game&) = delete;
  finished_game& operator=(const finished_game&) = delete;

private:
  dynamic_data kept_world;
};

// The lobby dialog over a room of its own making: players, games (one whose
// name runs past its row) and a few chat lines.
class lobby_room : public SdlMetaserverClientUi {
public:
  lobby_room()
  {
    const struct {
      const char* name;
      metaserver_rgb_color colour, team;
    } players[] = {{"Ann", {65535, 0, 0}, {0, 0, 65535}},
                   {"Bartholomew", {0, 52000, 0}, {65535, 65535, 0}},
                   {"Cy", {65535, 40000, 0}, {0, 0, 65535}}};
    std::vector<MetaserverPlayerInfo> rows;
    for (const auto& p : players) {
      MetaserverPlayerInfo row;
      row.name = p.name;
      row.color = p.colour;
      row.team_color = p.team;
      rows.push_back(row);
    }
    m_players_list->set_items(rows);
    std::vector<GameListMessage::GameListEntry> games;
    for (const char* name : {"Ann's Game", "Cistern Gate at Midnight, Bring Your Own Torches and Spare Batteries",
                             "Untitled Game"}) {
      GameListMessage::GameListEntry game;
      game.game_info.name = name;
      games.push_back(game);
    }
    m_games_list->set_items(games);
    chat.append("Welcome to the lobby");
    chat.append("Ann: anyone for a game?");
    chat.append("Cy: in five minutes");
    m_chat_display->attach_history(&chat);
  }

private:
  ChatHistory chat;
};

void run_lobby_dialog() { lobby_room().run(); }

// The report as a game of unique teams ends: on the total carnage.
void run_carnage_report()
{
  finished_game game(0x0400);
  show_postgame_carnage_report();
}

// The report as a game of teams ends: on the total team carnage.
void run_team_carnage_report()
{
  finished_game game(0);
  show_postgame_carnage_report();
}

// The network as a joiner sees it in the join dialog's pictures: one
// gatherer found on the local network, which accepts the player into a
// game and greets him in the chat.
class scene_join_network : public JoinNetwork {
public:
  scene_join_network()
  {
    std::strncpy(found.sslpsi_type, "Corvane Veilpass V1", sizeof found.sslpsi_type);
    std::strncpy(found.sslpsi_name, "Ann's game", sizeof found.sslpsi_name);
    found.sslpsi_address.host = SDL_SwapBE32(0xC0000207); // 192.0.2.7
    found.sslpsi_address.port = SDL_SwapBE16(4226);
    game.net_game_type = _game_of_every_man_for_himself;
  }
  bool connect_to_gatherer(const player_info&, const char*) override { return connected = true; }
  int16 poll_join_state() override { return connected ? netPlayerAdded : -1; }
  const game_info* game_data() override { return &game; }
  void change_colors(int16, int16) override {}
  void set_chat_callbacks(ChatCallbacks* callbacks) override { chat = callbacks; }
  void send_chat(const std::string&) override {}
  void retarget_join(const IPaddress*) override {}
  void start_locating() override {}
  void stop_locating() override {}
  void pump() override
  {
    if (!reported) {
      reported = true;
      join_gatherer_found(found);
    }
    if (chat && !greeted) {
      greeted = true;
      chat->chat_line_received("Ann", "Welcome! We start once Cy is in.");
    }
  }
  bool has_lobby() override { return true; }
  IPaddress choose_internet_game() override { return IPaddress(); }
  void show_lobby_failure() override {}

private:
  SSLP_ServiceInstance found = SSLP_ServiceInstance();
  game_info game = game_info();
  bool connected = false;
  bool reported = false;
  bool greeted = false;
  ChatCallbacks* chat = nullptr;
};

// The join dialog over that network, with the gatherer's players.
void run_join_dialog()
{
  gathered_players gathered({"Ann", "Sample Player"});
  scene_join_network network;
  std::unique_ptr<JoinDialog> join = JoinDialog::create(&network);
  join->runJoin();
}

// The join dialog's pop-up of found gatherers, and its JOIN button.
const size_t JOIN_GATHERER_WIDGET = 8;
const size_t JOIN_BUTTON_WIDGET = 19;

// The report's graph, below the "Report on" selector.
const int16 REPORT_GRAPH_ITEM = 3;

// Clicks the first player's column of the graph, to report on him.
void click_first_column(dialog& d)
{
  w_players_in_game2* graph = dynamic_cast<w_players_in_game2*>(d.widget_by_id(REPORT_GRAPH_ITEM));
  if (!graph || graph->get_graph_entry_count() == 0)
    return;
  SDL_Event e = SDL_Event();
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.state = SDL_PRESSED;
  e.button.x = uint16(d.rect.x + graph->rect.x + int(graph->rect.w) / int(graph->get_graph_entry_count() + 1));
  e.button.y = uint16(d.rect.y + graph->rect.y + graph->rect.h / 2);
  SDL_PushEvent(&e);
}

// Focuses the widget and presses it with Return, as a player would.
std::function<void(dialog&)> press(size_t index)
{
  return [index](dialog& d) {
    d.activate_widget(index, true);
    SDL_Event e = SDL_Event();
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = SDLK_RETURN;
    SDL_PushEvent(&e);
  };
}

// The environment dialog's theme chooser: below the title, a spacer and the
// four data files.
const size_t ENVIRONMENT_THEME_WIDGET = 6;

void run_alert()
{
  run_alert_dialog("The alert breaks a long message into lines that fit the dialog, and waits for its one button.",
                   infoError);
}

// The section pop-up of the setup dialog, below its title.
const size_t SETUP_SECTION_WIDGET = 1;

// The setup dialog over the scenario's map, as hosting shows it.
void run_setup_dialog()
{
  FileSpecifier map(environment_prefs->map_file);
  select_map_file(map);
  player_info player;
  game_info game;
  bool advertise = false;
  run_netgame_setup_dialog(&player, &game, false, advertise);
  unset_map_file();
}

// A pass in which the dialog's own work goes on.
void idle_pass(dialog&) {}

// Steps the focused list down one row, as the pad does.
void step_down(dialog&)
{
  SDL_Event e = SDL_Event();
  e.type = SDL_KEYDOWN;
  e.key.state = SDL_PRESSED;
  e.key.keysym.sym = SDLK_DOWN;
  SDL_PushEvent(&e);
}

// The dialog's rectangle of the screen as the dialog drew it (the display's
// gamma ramps, which the idle step's fades move, are left out); empty when
// it does not lie on the screen.
void screen_rectangle(const SDL_Rect& r, rgb_image& out)
{
  out = rgb_image();
  SDL_Surface* s = SDL_GetVideoSurface();
  if (!s || r.x < 0 || r.y < 0 || r.x + r.w > s->w || r.y + r.h > s->h)
    return;
  if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) < 0)
    return;
  out.width = r.w;
  out.height = r.h;
  const int bpp = s->format->BytesPerPixel;
  for (int y = r.y; y < r.y + r.h; ++y)
    for (int x = r.x; x < r.x + r.w; ++x) {
      const uint8* p = static_cast<const uint8*>(s->pixels) + size_t(y) * s->pitch + size_t(x) * size_t(bpp);
      uint32 value = 0;
      for (int b = 0; b < bpp; ++b)
        value |= uint32(p[b]) << (SDL_BYTEORDER == SDL_LIL_ENDIAN ? 8 * b : 8 * (bpp - 1 - b));
      uint8 red, green, blue;
      SDL_GetRGB(value, s->format, &red, &green, &blue);
      out.pixels.insert(out.pixels.end(), {red, green, blue});
    }
  if (SDL_MUSTLOCK(s))
    SDL_UnlockSurface(s);
}

// What a picture changes and puts back afterwards. The preference dialogs
// show the defaults for the scenario's files, with a fixed login name; what
// they save goes to a folder of the screen's own. The dialogs open from the
// main menu, whatever game an earlier picture left behind.
class kept_engine_state {
public:
  kept_engine_state(const std::string& scenario, const std::string& preferences_folder)
      : path(data_search_path), preferences(preferences_dir), login(preferences_login_name), graphics(*graphics_prefs),
        player(*player_prefs), input(*input_prefs), sound(*sound_prefs), network(*network_prefs),
        environment(*environment_prefs), state(game_state)
  {
    data_search_path = {FileSpecifier(scenario)};
    preferences_dir = FileSpecifier(preferences_folder);
    preferences_login_name = fixed_login;
    set_preferences_defaults();
    game_state.state = _display_main_menu;
  }
  ~kept_engine_state()
  {
    data_search_path = path;
    preferences_dir = preferences;
    preferences_login_name = login;
    *graphics_prefs = graphics;
    *player_prefs = player;
    *input_prefs = input;
    *sound_prefs = sound;
    *network_prefs = network;
    *environment_prefs = environment;
    game_state = state;
  }
  kept_engine_state(const kept_engine_state&) = delete;
  kept_engine_state& operator=(const kept_engine_state&) = delete;

private:
  std::vector<FileSpecifier> path;
  FileSpecifier preferences;
  const char* (*login)();
  graphics_preferences_data graphics;
  player_preferences_data player;
  input_preferences_data input;
  sound_preferences_data sound;
  network_preferences_data network;
  environment_preferences_data environment;
  game_state_data state;
};

} // namespace

std::vector<dialog_scene> dialog_scenes()
{
  struct kind {
    const char* name;
    std::function<void()> run;
    std::vector<std::function<void(dialog&)>> steps;
  };
  auto from = [](void (*open)(void*)) { return [open] { open(nullptr); }; };
  const std::vector<kind> kinds = {
      {"alert", run_alert, {}},
      {"buttons", run_button_dialog, {}},
      {"preferences", from(preferences_dialog), {}},
      {"player_settings", from(player_dialog), {}},
      {"graphics_setup", from(graphics_dialog), {}},
      {"sound_setup", from(sound_dialog), {}},
      {"controls", from(controls_dialog), {}},
      {"configure_keyboard", from(keyboard_dialog), {}},
      {"environment_settings", from(environment_dialog), {}},
      // The theme chooser's list of the scenario's themes.
      {"theme_chooser", from(environment_dialog), {press(ENVIRONMENT_THEME_WIDGET)}},
      {"setup_network_game", run_setup_dialog, {}},
      // Its second page, chosen in the section pop-up's list.
      {"setup_network_game_more", run_setup_dialog, {press(SETUP_SECTION_WIDGET), step_down, press(0)}},
      {"progress", run_progress_dialog, {}},
      // The gatherer found at the first pass, chosen in the pop-up's list: the
      // target it joins.
      {"join_network_game", run_join_dialog, {idle_pass, press(JOIN_GATHERER_WIDGET), step_down, press(0)}},
      // Joined and accepted: the players and the chat.
      {"join_network_game_connected", run_join_dialog,
       {idle_pass, press(JOIN_GATHERER_WIDGET), step_down, press(0), press(JOIN_BUTTON_WIDGET), idle_pass, idle_pass}},
      {"players_in_game", run_players_in_game, {}},
      {"carnage_graph", run_carnage_graph, {}},
      // After the passes that show the four joiners.
      {"gather_network_game", run_gather_dialog, {idle_pass, idle_pass, idle_pass, idle_pass, idle_pass}},
      {"postgame_carnage_report", run_carnage_report, {}},
      {"postgame_carnage_report_player", run_carnage_report, {click_first_column}},
      {"postgame_carnage_report_teams", run_team_carnage_report, {}},
      {"locate_network_games", run_lobby_dialog, {}},
  };
  std::vector<dialog_scene> scenes;
  for (const kind& k : kinds)
    for (const char* theme : THEMES)
      scenes.push_back({std::string(k.name) + "_" + lower(theme), theme, k.run, k.steps});
  return scenes;
}

bool find_dialog_scene(const std::string& name, dialog_scene& scene)
{
  for (const dialog_scene& s : dialog_scenes())
    if (s.name == name) {
      scene = s;
      return true;
    }
  return false;
}

dialog_screen::dialog_screen() {}

dialog_screen::~dialog_screen()
{
  if (!preferences_folder.empty()) {
    // The preferences file (and anything else saved there) goes with it.
    if (DIR* folder = opendir(preferences_folder.c_str())) {
      while (dirent* entry = readdir(folder))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
          std::remove((preferences_folder + "/" + entry->d_name).c_str());
      closedir(folder);
    }
    rmdir(preferences_folder.c_str());
  }
  set_dialog_pass_hook(dialog_pass_hook());
  if (clock_installed)
    set_machine_clock(kept_clock);
  clock_installed = false;
  if (video_started)
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool dialog_screen::open(const std::string& scenario_directory, std::string& error)
{
  directory = scenario_directory;
  if (!SDL_WasInit(SDL_INIT_VIDEO)) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) < 0) {
      error = std::string("no display: ") + SDL_GetError();
      return false;
    }
    video_started = true;
  }
  SDL_Surface* screen = SDL_GetVideoSurface();
  if (!screen || screen->w != 640 || screen->h != 480 || screen->format->BitsPerPixel != 16)
    screen = SDL_SetVideoMode(640, 480, 16, SDL_SWSURFACE);
  if (!screen) {
    error = std::string("no 640x480 screen: ") + SDL_GetError();
    return false;
  }
  counted_milliseconds = 0;
  if (!clock_installed)
    kept_clock = set_machine_clock(&the_counting_clock);
  clock_installed = true;
  if (preferences_folder.empty()) {
    char folder[] = "/tmp/dialog_view.XXXXXX";
    if (!mkdtemp(folder)) {
      error = "cannot make a folder for the preferences";
      return false;
    }
    preferences_folder = folder;
  }

  // The dialogs are set up once for the program, as start-up does; the
  // fonts file stays open with them.
  static bool dialogs_ready = false;
  if (!dialogs_ready) {
    const std::vector<FileSpecifier> kept_path = data_search_path;
    data_search_path = {FileSpecifier(directory)};
    open_fonts_file();
    data_search_path = kept_path;
    setup_configuration_tree();
    FileSpecifier theme(directory + "/Themes/" + THEMES[0]);
    initialize_dialogs(theme);
    dialogs_ready = true;
  }
  return true;
}

bool dialog_screen::capture(const dialog_scene& s, rgb_image& picture, std::string& error)
{
  FileSpecifier theme(directory + "/Themes/" + s.theme);
  load_theme(theme);
  kept_engine_state kept(directory, preferences_folder);

  size_t pass = 0;
  bool taken = false;
  set_dialog_pass_hook([&](dialog& d) {
    if (taken) {
      d.close_with(-1);
      return;
    }
    if (pass < s.steps.size()) {
      s.steps[pass++](d);
      return;
    }
    screen_rectangle(d.rect, picture);
    taken = true;
    d.close_with(-1);
  });
  s.run();
  set_dialog_pass_hook(dialog_pass_hook());
  if (!taken) {
    error = "the scene " + s.name + " ended before its picture";
    return false;
  }
  if (picture.width == 0) {
    error = "the dialog of " + s.name + " lies off the screen";
    return false;
  }
  return true;
}

} // namespace dialog_view
