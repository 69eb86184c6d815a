/*
 * Turns typed keys into cheat actions for the local player, and lets ZML switch cheats on and
 * replace their keywords. match_cheat_keyword shifts each key into cheat_buffer and compares the
 * buffer's end with cheat_keyword_table; the tag it returns is the code that handle_cheat takes.
 * The actions reach the player through cheating_player, whose null result turns them into no-ops.
 * The parsers at the end write cheats_enabled and the table; testing cheats_enabled is left to the
 * callers of the matching and action functions.
 */
#include "cheats.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "XML_IndexedDefinitionParser.h"
#include "find_files.h"
#include "game_window.h"
#include "items.h"
#include "map.h"
#include "monsters.h"
#include "player.h"
#include "weapons.h"

bool cheats_enabled = false;
char cheat_buffer[CHEAT_KEYWORD_LENGTH + 1] = {};

// A row's position is the index ZML names it by, while its tag is the action code, and the two
// differ: row 3 holds tag 5 and row 11 holds tag 3. Reordering rows would make existing ZML
// replace other keywords.
keyword_data cheat_keyword_table[NUMBER_OF_CHEAT_KEYWORDS] = {
    {0, "VOQ"},   {1, "ZERK"},   {2, "YUL"},  {5, "QAF"},  {4, "WIMB"},    {7, "XEV"},  {6, "JOQ"},
    {8, "KUZ"},   {9, "PYX"},    {10, "FEJ"}, {11, "TROVK"}, {3, "ULMQ"},  {13, "BAZY"}, {14, "GIQ"},
    {12, "HOSKEV"}, {15, "NUPW"}, {18, "DYQ"}, {19, "CIVR"}, {20, "MAGLOTH"},
};

namespace {

// The items the all-ammunition and all-weapons cheats walk, in this order;
// 22 stands twice.
const int16 cheat_items[] = {5, 1, 8, 15, 3, 13, 22, 6, 7, 2, 9, 16, 4, 23, 22, 34, 35};

// Must ascend: code 0 takes the first step above the current energy, and code 19 uses the last as
// its floor.
const int16 ENERGY_STEPS[] = {150, 300, 450};
const int16 CHEAT_OXYGEN = 10800;
const world_distance CHEAT_JUMP = 102;

// Changes ASCII letters alone, whatever the locale. Typed keys and ZML keywords both pass through
// it, so they compare equal byte for byte.
char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

// The index is checked against the player count before local_player is handed out, so callers need
// test only for null.
player_data* cheating_player()
{
  if (!dynamic_world || local_player_index < 0 || local_player_index >= dynamic_world->player_count)
    return nullptr;
  return local_player;
}

// Raises but does not lower: energy already above the level stays as it is.
void raise_energy_to(player_data* player, int16 level)
{
  if (player->suit_energy < level)
    player->suit_energy = level;
}

} // namespace

int16 match_cheat_keyword(int key)
{
  // Moves 19 characters down, dropping the oldest; the new key goes into slot 19 and the
  // terminator in slot 20 is left alone.
  memmove(cheat_buffer, cheat_buffer + 1, CHEAT_KEYWORD_LENGTH - 1);
  cheat_buffer[CHEAT_KEYWORD_LENGTH - 1] = ascii_upper(char(key & 0xFF));

  for (const keyword_data& record : cheat_keyword_table) {
    const size_t length = strnlen(record.keyword, CHEAT_KEYWORD_LENGTH);
    // An emptied keyword would match every key: it matches none.
    if (length == 0)
      continue;
    // Compares the newest characters only: a keyword of three letters is held against slots 17 to
    // 19, so whatever was typed before it does not matter. The first matching row wins.
    if (memcmp(cheat_buffer + CHEAT_KEYWORD_LENGTH - length, record.keyword, length) == 0) {
      // Without this the letters just used could also serve as the start of another keyword.
      memset(cheat_buffer, 0, CHEAT_KEYWORD_LENGTH);
      return record.tag;
    }
  }
  return -1;
}

void give_items(int16 item_type, int16 count)
{
  if (!cheating_player())
    return;
  // A count of zero or less gives nothing.
  for (int16 i = 0; i < count; ++i)
    give_item_to_player(local_player_index, item_type);
}

// Gives at most one item per call, however far the count is below the limit: with limit 2, a count
// of 0 becomes 1 and a second call is needed to reach 2.
void give_items_up_to(int16 item_type, int16 limit)
{
  player_data* player = cheating_player();
  if (!player || item_type < 0 || item_type >= NUMBER_OF_ITEMS)
    return;
  // A negative count would otherwise be what the new item is added to.
  if (player->items[item_type] < 0)
    player->items[item_type] = 0;
  if (player->items[item_type] < limit)
    give_item_to_player(local_player_index, item_type);
}

void handle_cheat(int16 code)
{
  player_data* player = cheating_player();
  if (!player)
    return;

  switch (code) {
  case 0:
    // One step per use: energy 200 goes to 300, the next use takes it to 450, and from there on it
    // stays.
    for (int16 step : ENERGY_STEPS) {
      if (player->suit_energy < step) {
        player->suit_energy = step;
        break;
      }
    }
    flag_energy_redraw();
    break;
  case 1:
    if (player->suit_oxygen < CHEAT_OXYGEN)
      player->suit_oxygen = CHEAT_OXYGEN;
    flag_oxygen_redraw();
    break;
  case 2:
    // Flips the top three option bits, so a second use restores them. The detour through uint16
    // keeps the sign bit an ordinary bit during the XOR.
    dynamic_world->game_information.game_options =
        int16(uint16(dynamic_world->game_information.game_options) ^ 0xE000);
    break;
  case 3:
    give_items(3, 1);
    give_items(4, 10);
    break;
  case 4:
    grant_powerup(local_player_index, 11);
    break;
  case 5:
    grant_powerup(local_player_index, 10);
    break;
  case 6:
    grant_powerup(local_player_index, 17);
    break;
  case 7:
    grant_powerup(local_player_index, 12);
    break;
  case 8:
    give_items_up_to(1, 2);
    give_items(2, 10);
    break;
  case 9:
    give_items(5, 10);
    give_items(6, 10);
    give_items(7, 10);
    break;
  case 10:
    give_items(8, 1);
    give_items(9, 10);
    break;
  case 11:
    give_items(15, 1);
    give_items(16, 10);
    break;
  case 12:
    give_items(13, 1);
    break;
  case 13:
    give_items_up_to(22, 2);
    give_items(23, 10);
    break;
  case 14:
    give_items_up_to(34, 2);
    give_items(35, 10);
    break;
  case 15:
    for (int16 type : cheat_items)
      if (item_type_kind(type) == _ammunition)
        give_items(type, 10);
    break;
  case 18:
    push_monster(player->monster_index, CHEAT_JUMP, 0, 0);
    break;
  case 19:
    for (int16 type : cheat_items) {
      switch (item_type_kind(type)) {
      case _weapon:
        // Types 1 and 22 are held to two. As 22 stands twice in cheat_items, a player with none
        // gets two of it in one use, but just one of type 1.
        if (type == 1 || type == 22)
          give_items_up_to(type, 2);
        else
          give_items(type, 1);
        break;
      case _ammunition:
        give_items(type, 10);
        break;
      default:
        break;
      }
      // Runs for every entry in the list, including those whose item was held back by its limit.
      weapons_on_item_gained(local_player_index, type);
    }
    raise_energy_to(player, ENERGY_STEPS[2]);
    update_hud(-1);
    break;
  case 20:
    save_game_command();
    break;
  default:
    // 16, 17 and anything above 20 have no action.
    break;
  }
}

// ---------------------------------------------------------------------------
// ZML

namespace {

class XML_CheatsParser : public XML_ElementParser {
public:
  XML_CheatsParser() : XML_ElementParser("cheats") {}

  bool on_attribute(const char* tag, const char* value) override
  {
    if (xml_names_equal(tag, "on")) {
      bool on;
      // A value that is not a boolean is refused before cheats_enabled is touched.
      if (!read_boolean_value(value, on))
        return false;
      cheats_enabled = on;
      return true;
    }
    // Accepted and ignored, so that a file carrying it is not refused.
    if (xml_names_equal(tag, "mac_keymod"))
      return true;
    set_unrecognized_tag_error();
    return false;
  }
};

// Expat may hand an element's text over in several pieces; the keyword is
// what the joined text decodes to.  The raw text is kept only until it
// decodes to a whole keyword, and never past a bound, so a long text costs
// nothing.
class XML_CheatKeywordParser : public XML_ElementParser {
public:
  XML_CheatKeywordParser() : XML_ElementParser("keyword") {}

  bool on_start() override
  {
    // One parser object serves every keyword element, so the index and text of the element before
    // must be dropped here.
    index_given = false;
    text.clear();
    return true;
  }

  bool on_attribute(const char* tag, const char* value) override
  {
    if (xml_names_equal(tag, "index")) {
      int16 candidate;
      // The bound is the table's last row, 18, which lets on_text index the table without a check
      // of its own.
      if (!read_bounded_int16_value(value, candidate, 0, NUMBER_OF_CHEAT_KEYWORDS - 1))
        return false;
      index = candidate;
      index_given = true;
      return true;
    }
    set_unrecognized_tag_error();
    return false;
  }

  bool on_attributes_done() override
  {
    if (index_given)
      return true;
    set_attributes_missing_error();
    return false;
  }

  bool on_text(const char* piece, int length) override
  {
    // Without a valid index the element was refused already; its text
    // names no record.
    if (!index_given || !piece || length <= 0)
      return true;
    char decoded[CHEAT_KEYWORD_LENGTH];
    // Decodes what is already kept, to see whether it fills a keyword; once it gives 20
    // characters, later pieces are no longer appended.
    int count = decode_utf8_to_8bit(text.data(), int(text.size()), decoded, CHEAT_KEYWORD_LENGTH);
    if (count < CHEAT_KEYWORD_LENGTH && text.size() < MAXIMUM_RAW_TEXT) {
      text.append(piece, std::min(size_t(length), MAXIMUM_RAW_TEXT - text.size()));
      count = decode_utf8_to_8bit(text.data(), int(text.size()), decoded, CHEAT_KEYWORD_LENGTH);
    }
    keyword_data& record = cheat_keyword_table[index];
    // The record is rewritten from the whole joined text at each piece, so a keyword split in two
    // ends up complete. At most 20 of its 22 bytes are filled, and the clearing leaves the rest as
    // terminator.
    memset(record.keyword, 0, sizeof(record.keyword));
    for (int i = 0; i < count; ++i)
      record.keyword[i] = ascii_upper(decoded[i]);
    return true;
  }

private:
  // Room for the keyword's characters at the longest UTF-8 form and for
  // bytes the decoder drops around them.
  static constexpr size_t MAXIMUM_RAW_TEXT = 1024;

  int16 index = 0;
  bool index_given = false;
  std::string text;
};

} // namespace

XML_ElementParser* get_cheats_parser()
{
  // Statics, because the tree keeps working with these objects after the call; later calls return
  // the same tree.
  static XML_CheatsParser cheats_parser;
  static XML_CheatKeywordParser keyword_parser;
  static XML_ElementParser* const tree = xml_build_tree({{&cheats_parser, {&keyword_parser}}});
  return tree;
}
