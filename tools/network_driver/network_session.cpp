// Gathering and joining for the driver, as the dialogs drive them.
#include "network_session.h"

#include <SDL.h>

#include "network.h"

namespace driver {

namespace {

// Pauses between two polls of the network: the dialogs' idle steps run
// about this often.
const uint32 POLL_MS = 5;

} // namespace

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
  uint32 last_news = SDL_GetTicks();
  int16 last_status = -1;
  for (;;) {
    if (stop) {
      error = "stopped while joining";
      return false;
    }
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
      error = "no news from the gatherer at " + address + " in time (join status " + std::to_string(status) + ")";
      return false;
    }
    SDL_Delay(POLL_MS);
  }
}

void leave_network() { net_leave_network(); }

} // namespace driver
