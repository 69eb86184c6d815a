// Hosting and joining from the main menu, and the glue between the dialogs
// and service location on the local network.
#include "network_dialogs.h"

#include <cstring>
#include <sstream>

#include "SSLP_limited.h"
#include "csstrings.h"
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
