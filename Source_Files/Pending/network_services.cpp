// Stand-ins for the network dialogs.
#include "game_wad.h"
#include "map.h"
#include "player.h"
#include <cstdio>
#include <cstdlib>
#include "network.h"
#include "network_games.h"
#include "network_private.h"
#include "standin_hooks.h"

// Opens no game itself; the hook's answer for this name is the result.
bool host_network_game() { return standin_says("host_network_game"); }
// Joins nothing: the result is 0 unless a test supplies another.
int join_network_game() { return int(report_standin_call("join_network_game", {}, 0)); }

