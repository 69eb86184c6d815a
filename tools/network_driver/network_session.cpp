// Gathering and joining for the driver, as the dialogs drive them.
#include "network_session.h"

#include <SDL.h>

#include "network.h"

namespace driver {

namespace {

// Pauses between two polls of the network: the dialogs' idle steps run
// about this often.
const uint32 POLL_MS = 5;

// The colour function handed to the admissions: every player keeps the
// colour it asked for.
void keep_asked_colors(int16, int16) {}

} // namespace

bool gather_players(int16 count, const game_settings& settings, uint32 wait_ms, const volatile std::sig_atomic_t& stop,
                    std::string& error)
{
  if (!net_enter_network()) {
    error = "the network cannot be entered";
    return false;
  }
  game_info game = settings.info;
  player_info player = settings.player;
  net_enter_gathering(&game, int16(sizeof game), &player, int16(sizeof player), false);
  int16 admitted = 1;
  uint32 last_news = SDL_GetTicks();
  int16 gathered = NetGetNumberOfPlayers();
  while (gathered < count) {
    if (stop) {
      error = "stopped while gathering";
      return false;
    }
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
