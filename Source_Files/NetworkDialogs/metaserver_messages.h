// The lobby's messages and the records they carry.
#ifndef CORVANE_METASERVER_MESSAGES_H
#define CORVANE_METASERVER_MESSAGES_H

#include <string>

#include "cstypes.h"

// Declared ahead of its module.
// A colour as three 16-bit components.
struct metaserver_rgb_color {
  uint16 red;
  uint16 green;
  uint16 blue;
};

// One player of the current lobby room.
struct MetaserverPlayerInfo {
  uint16 verb = 0;
  uint16 number_1 = 0;
  uint32 player_id = 0;
  uint32 number_2 = 0;
  uint16 number_3 = 0;
  uint16 number_4 = 0;
  uint8 extra_byte_1 = 0;
  uint8 extra_byte_2 = 0;
  metaserver_rgb_color color = {0, 0, 0};
  metaserver_rgb_color team_color = {0, 0, 0};
  std::string name;
  std::string team_name;
};

// The description of one announced game.
struct MetaserverGameInfo {
  int16 game_type = 0;
  uint32 time_limit = 0;
  int32 aux_number = 0;
  int16 difficulty = 0;
  int16 max_players = 8;
  bool has_teams = false;
  bool closed = false;
  bool running = false;
  uint8 player_count = 1;
  std::string name = "Untitled Game";
  std::string map_name = "Unspecified Map";
};

class GameListMessage {
public:
  // One announced game of the lobby's game list.
  struct GameListEntry {
    uint32 game_id = 0;
    uint8 host_address[4] = {0, 0, 0, 0};
    uint16 port = 0;
    uint8 verb = 0;
    uint8 extra_byte = 0;
    uint32 number_1 = 0;
    uint32 number_2 = 0;
    uint16 number_3 = 0;
    MetaserverGameInfo game_info;
  };
};

#endif
