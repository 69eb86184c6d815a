// The network side of the driver: gathering a game's players or joining a
// gathered game, as the gather and join dialogs drive the network, up to
// the point where the shell starts the game.
#ifndef CORVANE_NETWORK_SESSION_H
#define CORVANE_NETWORK_SESSION_H

#include <csignal>
#include <string>

#include "cstypes.h"
#include "driven_game.h"

namespace driver {

// Enters the network, gathers on the game port until count players are in
// the topology (this machine, player 0, among them), admitting every joiner
// that offers itself, and starts the game.  While it gathers the game is
// announced by service location under the name.  False with the reason after
// wait_ms without a new player, or once stop is set.
bool gather_players(int16 count, const game_settings& settings, const std::string& announced_name, uint32 wait_ms,
                    const volatile std::sig_atomic_t& stop, std::string& error);

// Enters the network and joins the game gathered at the address (a host
// name or a dotted address; the game port), until the gatherer starts it.
// False with the reason when the join failed or was cancelled, after
// wait_ms without news, or once stop is set.
bool join_game(const std::string& address, const game_settings& settings, uint32 wait_ms,
               const volatile std::sig_atomic_t& stop, std::string& error);

// Enters the network, locates the game's gatherers by service location
// until one announces itself under the name, and joins that one (its host
// on the game port) as join_game does; other gatherers found are left
// alone.  False with the reason when none is found within wait_ms.
bool find_and_join_game(const std::string& name, const game_settings& settings, uint32 wait_ms,
                        const volatile std::sig_atomic_t& stop, std::string& error);

// Leaves the network (also after a failed gathering or join).
void leave_network();

} // namespace driver

#endif
