// Stand-ins for the network: the level transfer, joining, the network
// dialogs and the star protocol's preferences.
#include "game_wad.h"
#include "map.h"
#include "player.h"
#include <cstdio>
#include <cstdlib>
#include "network.h"
#include "network_games.h"
#include "network_private.h"
#include "standin_hooks.h"
#include "accept_any_parser.h"

// Stand in for the network games: none is gathered or joined.
// Stands in for loading a received saved game as the restored level: none
// is loaded.
bool net_load_received_level(uint8* data, int32, uint32*)
{
  free(data);
  return false;
}
bool host_network_game() { return standin_says("host_network_game"); }
int join_network_game() { return int(report_standin_call("join_network_game", {}, 0)); }
void show_postgame_carnage_report() { standin_says("show_postgame_carnage_report"); }

// Stand in for the star protocol's settings: its element is accepted and
// dropped, nothing is kept or written.
XML_ElementParser* star_configuration_parser()
{
  static XML_AcceptAnyParser parser("star_protocol");
  return &parser;
}
void star_default_preferences() {}
void star_write_preferences(FILE*) {}
