// Gathering and joining for the driver, as the dialogs drive them.
#include "network_session.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>

#include "SSLP_limited.h"
#include "network.h"
#include "network_private.h"

namespace driver {

namespace {

// Pauses between two polls of the network: the dialogs' idle steps run
// about this often.
const uint32 POLL_MS = 5;

// The colour function handed to the admissions: every player keeps the
// colour it asked for.
void keep_asked_colors(int16, int16) {}

// The service instance this machine announces while it gathers, as hosting
// does: the game's type, the name, no host and no port of its own.
SSLP_ServiceInstance announced_instance(const std::string& name)
{
  SSLP_ServiceInstance instance;
  std::memset(&instance, 0, sizeof instance);
  std::strncpy(instance.sslpsi_type, net_protocol_identification(), sizeof instance.sslpsi_type);
  std::strncpy(instance.sslpsi_name, name.c_str(), sizeof instance.sslpsi_name);
  return instance;
}

// Announced from the start of gathering until it ends.
class Announcement {
public:
  explicit Announcement(const std::string& name) : instance(announced_instance(name))
  {
    SSLP_Allow_Service_Discovery(&instance);
  }
  ~Announcement() { end(); }
  void end()
  {
    if (sslp_behaviors_desired() & 0x02)
      SSLP_Disallow_Service_Discovery(&instance);
  }
  Announcement(const Announcement&) = delete;
  Announcement& operator=(const Announcement&) = delete;

private:
  SSLP_ServiceInstance instance;
};

// The gatherer looked for by name, and where it was found.
char sought_name[SSLP_MAX_NAME_LENGTH];
IPaddress sought_address;
bool sought_found = false;

bool is_sought_address(const IPaddress& address)
{
  return sought_found && address.host == sought_address.host && address.port == sought_address.port;
}

// Found, or renamed: only the one of the name is joined.
void instance_found(const SSLP_ServiceInstance* instance)
{
  if (std::strncmp(instance->sslpsi_name, sought_name, sizeof sought_name) == 0) {
    sought_address = instance->sslpsi_address;
    sought_found = true;
  } else if (is_sought_address(instance->sslpsi_address)) {
    sought_found = false;
  }
}

void instance_lost(const SSLP_ServiceInstance* instance)
{
  if (is_sought_address(instance->sslpsi_address))
    sought_found = false;
}

// Locates the game's gatherers while it lives.
class Search {
public:
  explicit Search(const std::string& name)
  {
    std::memset(sought_name, 0, sizeof sought_name);
    std::strncpy(sought_name, name.c_str(), sizeof sought_name);
    sought_found = false;
    SSLP_Locate_Service_Instances(net_protocol_identification(), instance_found, instance_lost, instance_found);
  }
  ~Search()
  {
    if (sslp_behaviors_desired() & 0x01)
      SSLP_Stop_Locating_Service_Instances(net_protocol_identification());
  }
  Search(const Search&) = delete;
  Search& operator=(const Search&) = delete;
};

// Polls the readied join until the gatherer starts the game; the search
// for gatherers, when one runs, is pumped as the join dialog pumps it.
bool await_join(const std::string& where, uint32 wait_ms, const volatile std::sig_atomic_t& stop, std::string& error)
{
  uint32 last_news = SDL_GetTicks();
  int16 last_status = -1;
  for (;;) {
    if (stop) {
      error = "stopped while joining";
      return false;
    }
    sslp_pump_activity();
    const int16 status = net_poll_join_state();
    switch (status) {
    case netStarting:
      return true;
    case netStartingResumeGame:
      error = "the gatherer resumes a saved game";
      return false;
    case netCancelled:
      error = "the gatherer cancelled the game";
      return false;
    case netJoinErrorOccurred:
      error = "the join failed";
      return false;
    default:
      break;
    }
    if (status != last_status) {
      last_status = status;
      last_news = SDL_GetTicks();
    }
    if (SDL_GetTicks() - last_news > wait_ms) {
      error = "no news from the gatherer at " + where + " in time (join status " + std::to_string(status) + ")";
      return false;
    }
    SDL_Delay(POLL_MS);
  }
}

} // namespace

bool gather_players(int16 count, const game_settings& settings, const std::string& announced_name, uint32 wait_ms,
                    const volatile std::sig_atomic_t& stop, std::string& error)
{
  if (!net_enter_network()) {
    error = "the network cannot be entered";
    return false;
  }
  game_info game = settings.info;
  player_info player = settings.player;
  net_enter_gathering(&game, int16(sizeof game), &player, int16(sizeof player), false);
  Announcement announcement(announced_name);
  int16 admitted = 1;
  uint32 last_news = SDL_GetTicks();
  int16 gathered = NetGetNumberOfPlayers();
  while (gathered < count) {
    if (stop) {
      error = "stopped while gathering";
      return false;
    }
    sslp_pump_activity();
    prospective_joiner_info joiner;
    if (admitted < count && net_poll_new_joiner(&joiner)) {
      net_admit_joiner(&joiner, keep_asked_colors);
      ++admitted;
      last_news = SDL_GetTicks();
    } else if (admitted >= count) {
      // Only the acceptances of the admitted are awaited now.
      net_poll_new_joiner(&joiner);
    }
    const int16 now = NetGetNumberOfPlayers();
    if (now != gathered) {
      gathered = now;
      last_news = SDL_GetTicks();
    }
    if (SDL_GetTicks() - last_news > wait_ms) {
      error = std::to_string(gathered) + " of " + std::to_string(count) + " players gathered in time";
      return false;
    }
    SDL_Delay(POLL_MS);
  }
  announcement.end();
  net_stop_accepting_joiners();
  if (!net_start_game()) {
    error = "the game did not start";
    return false;
  }
  return true;
}

bool join_game(const std::string& address, const game_settings& settings, uint32 wait_ms,
               const volatile std::sig_atomic_t& stop, std::string& error)
{
  if (!net_enter_network()) {
    error = "the network cannot be entered";
    return false;
  }
  player_info player = settings.player;
  if (!net_connect_to_gatherer(&player, int16(sizeof player), address.c_str())) {
    error = "the gatherer's address \"" + address + "\" cannot be looked up";
    return false;
  }
  return await_join(address, wait_ms, stop, error);
}

bool find_and_join_game(const std::string& name, const game_settings& settings, uint32 wait_ms,
                        const volatile std::sig_atomic_t& stop, std::string& error)
{
  if (!net_enter_network()) {
    error = "the network cannot be entered";
    return false;
  }
  Search search(name);
  const uint32 started = SDL_GetTicks();
  while (!sought_found) {
    if (stop) {
      error = "stopped while looking for the gatherer";
      return false;
    }
    if (SDL_GetTicks() - started > wait_ms) {
      error = "no gatherer named \"" + name + "\" found in time";
      return false;
    }
    SDL_Delay(POLL_MS);
    sslp_pump_activity();
  }
  const uint32 host = SDL_SwapBE32(sought_address.host);
  const std::string where = std::to_string(host >> 24) + "." + std::to_string((host >> 16) & 255) + "." +
                            std::to_string((host >> 8) & 255) + "." + std::to_string(host & 255);
  std::fprintf(stderr, "network_driver: found the gatherer \"%s\" at %s\n", name.c_str(), where.c_str());
  net_retarget_join(&sought_address);
  player_info player = settings.player;
  if (!net_connect_to_gatherer(&player, int16(sizeof player), nullptr)) {
    error = "the join of the gatherer found at " + where + " cannot be readied";
    return false;
  }
  return await_join(where, wait_ms, stop, error);
}

void leave_network() { net_leave_network(); }

} // namespace driver
