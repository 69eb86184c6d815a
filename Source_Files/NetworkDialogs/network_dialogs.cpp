// Hosting and joining from the main menu, and the glue between the dialogs
// and service location on the local network.
#include "network_dialogs.h"

#include <cstring>
#include <sstream>

#include "SSLP_limited.h"
#include "csalerts.h"
#include "csstrings.h"
#include "interface.h" // show_mouse_cursor
#include "metaserver_dialogs.h"
#include "network_dialogs_gather.h"
#include "network_dialogs_join.h"
#include "network_private.h" // net_protocol_identification
#include "preferences.h"
#include "wad.h" // wad_file_checksum

// ---- Service location ----

std::string sslp_service_type()
{
  std::ostringstream type;
  type << net_protocol_identification();
  return type.str();
}

LocalGameAnnouncer::LocalGameAnnouncer() : instance(new SSLP_ServiceInstance())
{
  const std::string type = sslp_service_type();
  std::strncpy(instance->sslpsi_type, type.c_str(), SSLP_MAX_TYPE_LENGTH);
  std::strncpy(instance->sslpsi_name, "Virive", SSLP_MAX_NAME_LENGTH);
  instance->sslpsi_address.host = 0;
  instance->sslpsi_address.port = 0;
  SSLP_Allow_Service_Discovery(instance.get());
}

LocalGameAnnouncer::~LocalGameAnnouncer() { SSLP_Disallow_Service_Discovery(instance.get()); }

GathererLocator::GathererLocator(bool is_active) : active(is_active)
{
  if (active)
    SSLP_Locate_Service_Instances(sslp_service_type().c_str(), gatherer_found, gatherer_lost, gatherer_found);
}

GathererLocator::~GathererLocator()
{
  if (active)
    SSLP_Stop_Locating_Service_Instances(sslp_service_type().c_str());
}

// A found gatherer is shown in the join dialog, which joins it only once the
// player chooses it: being found does not make it the join's target.
void gatherer_found(const SSLP_ServiceInstance* instance)
{
  if (instance)
    join_gatherer_found(*instance);
}

// The join dialog keeps the player's choice while its gatherer is still
// announced; without a dialog nothing is left to join.
void gatherer_lost(const SSLP_ServiceInstance* instance)
{
  if (!instance || !join_gatherer_lost(*instance))
    net_retarget_join(nullptr);
}

void sslp_pump() { sslp_pump_activity(); }

// ---- Hosting ----

bool run_netgame_setup_or_restore_map(player_info* player, game_info* game, bool resuming, bool& advertise)
{
  if (run_netgame_setup_dialog(player, game, resuming, advertise))
    return true;
  // A map chosen in the cancelled dialog is undone, its checksum with it, so
  // that the preferences never name one map by another's checksum.
  if (setup_map_file_found && setup_map_file.exists()) {
    environment_preferences_data& environment = *environment_prefs;
    copy_string_to_cstring(setup_map_file.get_path_string(), environment.map_file, PREFERENCES_PATH_LENGTH - 1);
    environment.map_checksum = wad_file_checksum(setup_map_file);
    environment_apply();
  }
  return false;
}

namespace {

enum { kNetworkErrorStrings = 132, kGameNotAdvertised = 20 };

bool run_standard_gather_dialog()
{
  std::unique_ptr<GatherDialog> dialog = GatherDialog::create();
  return dialog && dialog->runGather();
}

int run_standard_join_dialog()
{
  std::unique_ptr<JoinDialog> dialog = JoinDialog::create();
  return dialog ? dialog->runJoin() : kJoinNothing;
}

// Lists the game in the lobby; none when that failed, which the player is
// told of.
std::unique_ptr<InternetGameAnnouncer> announce_on_internet(const game_info& game)
{
  try {
    return std::unique_ptr<InternetGameAnnouncer>(new InternetGameAnnouncer(game));
  } catch (...) {
    show_string_set_alert(infoError, kNetworkErrorStrings, kGameNotAdvertised, 0);
    return nullptr;
  }
}

// The gathering from the announcement to the end of the gather dialog; true
// when the game is to start. The preferences are saved either way, so that
// the dialog's own settings persist.
bool gather_announced_game(const game_info& game, bool advertise)
{
  LocalGameAnnouncer local_announcer;
  ensure_metaserver_client();
  std::unique_ptr<InternetGameAnnouncer> internet_announcer;
  if (advertise)
    internet_announcer = announce_on_internet(game);
  const bool gathered = run_gather_dialog();
  preferences_save();
  return gathered;
}

} // namespace

gather_dialog_runner run_gather_dialog = run_standard_gather_dialog;
join_dialog_runner run_join_dialog = run_standard_join_dialog;

bool host_network_game(bool resuming)
{
  bool advertise = false;
  show_mouse_cursor();
  bool result = false;
  player_info player = player_info();
  game_info game = game_info();
  if (run_netgame_setup_or_restore_map(&player, &game, resuming, advertise)) {
    player.desired_color = player.color;
    if (net_enter_network()) {
      if (net_enter_gathering(&game, int16(sizeof game), &player, int16(sizeof player), resuming) &&
          gather_announced_game(game, advertise)) {
        net_stop_accepting_joiners();
        result = true;
      } else {
        net_abort_gathering();
        net_leave_network();
      }
    }
  }
  hide_mouse_cursor();
  return result;
}

int join_network_game()
{
  show_mouse_cursor();
  int result = kJoinNothing;
  if (net_enter_network()) {
    result = run_join_dialog();
    if (result == kJoinGameStarted || result == kJoinGameResumed) {
      preferences_save();
      if (const game_info* game = net_get_game_data())
        net_game_setting_stub(game->trailing_settings[0], game->trailing_settings[1]);
    } else {
      // Names, colours and addresses typed in the dialog do not persist.
      preferences_load();
      if (result == kJoinJoined)
        net_cancel_join();
      net_leave_network();
    }
  }
  hide_mouse_cursor();
  return result;
}
