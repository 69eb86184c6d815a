// The lobby's room lists: games, joiners and players, each shown by name.
#ifndef CORVANE_W_ROOM_LISTS_H
#define CORVANE_W_ROOM_LISTS_H

#include <string>

#include "metaserver_messages.h"
#include "network_dialogs.h"
#include "w_list.h"

// The names the room lists show, as copies.
std::string game_list_entry_name(const GameListMessage::GameListEntry& entry);
std::string prospective_joiner_name(const prospective_joiner_info& joiner);
std::string metaserver_player_name(const MetaserverPlayerInfo& player);

inline std::string list_item_name(const GameListMessage::GameListEntry& entry) { return game_list_entry_name(entry); }
inline std::string list_item_name(const prospective_joiner_info& joiner) { return prospective_joiner_name(joiner); }
inline std::string list_item_name(const MetaserverPlayerInfo& player) { return metaserver_player_name(player); }

// Lobby players with their colour and team colour.
class w_players_in_room : public w_items_in_room<MetaserverPlayerInfo> {
public:
  w_players_in_room(item_chosen_proc chosen, uint16 width, size_t shown)
      : w_items_in_room<MetaserverPlayerInfo>(chosen, width, shown)
  {
  }

  void draw_item(const MetaserverPlayerInfo& item, SDL_Surface* s, int16 x, int16 y, uint16 width,
                 bool selected) const override;
};

#endif
