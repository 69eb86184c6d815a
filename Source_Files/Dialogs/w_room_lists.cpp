/*
 * Supplies the names shown in the room lists and draws the lobby's player rows. The name functions
 * are reached through the list_item_name overloads, which w_items_in_room calls for an ordinary
 * row. Player rows override draw_item to put two colour swatches before the name.
 */
#include "w_room_lists.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "screen_drawing.h"
#include "sdl_fonts.h"

namespace {

// Row texts are copied into buffers of this size before drawing.
const size_t ROW_TEXT_SIZE = 256;

}

std::string game_list_entry_name(const GameListMessage::GameListEntry& entry) { return entry.game_info.name; }

std::string prospective_joiner_name(const prospective_joiner_info& joiner)
{
  // name[0] holds the length and the characters start at name[1]. The clamp keeps a length larger
  // than the array from reading past its end.
  size_t length = std::min<size_t>(joiner.name[0], sizeof(joiner.name) - 1);
  return std::string(reinterpret_cast<const char*>(joiner.name + 1), length);
}

std::string metaserver_player_name(const MetaserverPlayerInfo& player) { return player.name; }

void w_players_in_room::draw_item(const MetaserverPlayerInfo& item, SDL_Surface* s, int16 x, int16 y,
                                  uint16 width, bool selected) const
{
  auto pixel = [s](const metaserver_rgb_color& c) {
    return SDL_MapRGB(s->format, Uint8(c.red >> 8), Uint8(c.green >> 8), Uint8(c.blue >> 8));
  };
  int ascent = font ? font->ascent : 0;
  // An ascent of 12 gives a height of 10; without the clamp, a missing font's -2 would wrap to
  // 65534.
  Uint16 swatch_h = Uint16(std::max(0, ascent - 2));
  limit_drawing_to_rect(0, x, int16(s->h), int16(x + width));
  SDL_Rect player_swatch = {x, Sint16(y + 1), 8, swatch_h};
  SDL_FillRect(s, &player_swatch, pixel(item.color));
  SDL_Rect team_swatch = {Sint16(x + 8), Sint16(y + 1), 4, swatch_h};
  SDL_FillRect(s, &team_swatch, pixel(item.team_color));
  std::string name = metaserver_player_name(item);
  char text[ROW_TEXT_SIZE];
  snprintf(text, sizeof(text), "%s", name.c_str());
  draw_text_string(s, text, strlen(text), int16(x + 14), int16(y + ascent), get_dialog_color(selected ? 7 : 6), font,
                   style);
  limit_drawing_to_rect(-32768, -32768, 32767, 32767);
}
