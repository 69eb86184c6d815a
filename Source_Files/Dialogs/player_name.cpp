// The "player_name" element: its text, decoded to 8 bits, becomes the stored
// name.
#include "player_name.h"

#include <cstring>

#include "XML_ElementParser.h"

namespace {

const char DEFAULT_PLAYER_NAME[] = "Solenari Player";

// Length-prefixed, at most 255 characters.
unsigned char player_name[256];

class XML_PlayerNameParser : public XML_ElementParser {
public:
  XML_PlayerNameParser() : XML_ElementParser("player_name") {}

  // Each piece of text replaces the name: the last piece stays.
  bool on_text(const char* text, int length) override
  {
    utf8_to_pstring(text, length, player_name, 255);
    return true;
  }
};

} // namespace

XML_ElementParser* get_player_name_parser()
{
  static XML_PlayerNameParser parser;
  player_name[0] = uint8_t(strlen(DEFAULT_PLAYER_NAME));
  memcpy(player_name + 1, DEFAULT_PLAYER_NAME, player_name[0]);
  return &parser;
}

std::string stored_player_name() { return std::string(reinterpret_cast<const char*>(player_name + 1), player_name[0]); }
