// Cheat keywords: the typed-key matcher, the "cheats" and "keyword" ZML
// elements (text in pieces among them) and what each code does to the local
// player of a running single-player game.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "../world/game_fixture.h"
#include "XML_ElementParser.h"
#include "cheats.h"
#include "find_files.h"
#include "items.h"
#include "zml_fixtures.h"

namespace {

// Keeps the process-wide cheat state as it was and puts it back afterwards.
class CheatState {
public:
  // Copies the table, the buffer and the switch, then empties the buffer so that keys typed by
  // earlier code cannot help to complete a keyword here. The table and the switch keep their
  // current values.
  CheatState()
  {
    memcpy(table, cheat_keyword_table, sizeof(table));
    memcpy(buffer, cheat_buffer, sizeof(buffer));
    enabled = cheats_enabled;
    memset(cheat_buffer, 0, sizeof(cheat_buffer));
  }
  // Being a destructor, this also runs when a failed ASSERT leaves the test early, so changed
  // keywords do not reach the next test.
  ~CheatState()
  {
    memcpy(cheat_keyword_table, table, sizeof(table));
    memcpy(cheat_buffer, buffer, sizeof(buffer));
    cheats_enabled = enabled;
  }

private:
  keyword_data table[NUMBER_OF_CHEAT_KEYWORDS];
  // One character more than a keyword, for the zero that ends the buffer.
  char buffer[CHEAT_KEYWORD_LENGTH + 1];
  bool enabled;
};

// The codes the matcher gives for each key of the text, -1 where none.
std::vector<int> type_keys(const std::string& keys)
{
  std::vector<int> codes;
  // Where char is signed, a character above 127 would reach the matcher as a negative number, so
  // it is made unsigned first.
  for (char c : keys)
    codes.push_back(match_cheat_keyword(static_cast<unsigned char>(c)));
  return codes;
}

// Overwrites the text of one record and leaves its code alone. The text is stored as given, so
// callers pass capitals: typed keys are upper-cased in the buffer and a lower-case keyword would
// not match them.
void set_keyword(int index, const char* text)
{
  // Clearing the whole field first leaves no tail of a longer old keyword behind a shorter new
  // one.
  memset(cheat_keyword_table[index].keyword, 0, sizeof(cheat_keyword_table[index].keyword));
  strncpy(cheat_keyword_table[index].keyword, text, CHEAT_KEYWORD_LENGTH);
}

std::string keyword_at(int index)
{
  // The length is bounded by the field, so a keyword that fills it without a closing zero is still
  // read correctly.
  return std::string(cheat_keyword_table[index].keyword,
                     strnlen(cheat_keyword_table[index].keyword, sizeof(cheat_keyword_table[index].keyword)));
}

// ---- Matching typed keys ----

TEST(CheatKeywords, TheBuiltInTableHoldsEveryCodeOnceInItsOrder)
{
  // The place in the table and the code are different numbers: "ULMQ" stands at index 11 with code
  // 3, and the last record, index 18, has code 20. Tests that set a record use the index; those
  // that type keys expect the code.
  const struct {
    int16 code;
    const char* keyword;
  } expected[NUMBER_OF_CHEAT_KEYWORDS] = {
      {0, "VOQ"},   {1, "ZERK"},   {2, "YUL"},  {5, "QAF"},  {4, "WIMB"},  {7, "XEV"},    {6, "JOQ"},
      {8, "KUZ"},   {9, "PYX"},    {10, "FEJ"}, {11, "TROVK"}, {3, "ULMQ"}, {13, "BAZY"}, {14, "GIQ"},
      {12, "HOSKEV"}, {15, "NUPW"}, {18, "DYQ"}, {19, "CIVR"}, {20, "MAGLOTH"},
  };
  for (int i = 0; i < NUMBER_OF_CHEAT_KEYWORDS; ++i) {
    EXPECT_EQ(expected[i].code, cheat_keyword_table[i].tag) << i;
    EXPECT_EQ(expected[i].keyword, keyword_at(i)) << i;
  }
}

TEST(CheatKeywords, TypedKeysCompleteKeywordsWhateverTheirCase)
{
  const struct {
    const char* what;
    std::string keys;
    // One entry per key typed, so the place of the code shows which key completed the keyword:
    // "voq" gives -1, -1 and then 0 on the q.
    std::vector<int> codes;
  } cases[] = {
      {"lower case", "voq", {-1, -1, 0}},
      {"upper case", "ZERK", {-1, -1, -1, 1}},
      {"mixed case after other keys", "abYuL", {-1, -1, -1, -1, 2}},
      {"two keywords without a pause both match", "voqjoq", {-1, -1, 0, -1, -1, 6}},
      {"a match clears the buffer: its tail starts nothing", "voqoq", {-1, -1, 0, -1, -1}},
      {"a broken keyword matches nothing", "vxoq", {-1, -1, -1, -1}},
      {"the longest built-in keyword", "magloth", {-1, -1, -1, -1, -1, -1, 20}},
      {"digits and signs are kept as typed", "1-V2OQ", {-1, -1, -1, -1, -1, -1}},
  };
  for (const auto& c : cases) {
    // Made anew for each case, so the matcher starts with an empty buffer and the keys of one case
    // cannot complete a keyword in the next.
    CheatState kept;
    EXPECT_EQ(c.codes, type_keys(c.keys)) << c.what;
  }
}

// 0x100 + 'v' has the low byte of 'v', so the three calls spell "voq" although their high bytes
// differ, and the third returns code 0.
TEST(CheatKeywords, OnlyTheKeysLowEightBitsAreTyped)
{
  CheatState kept;
  // Key codes past 255 count by their low byte.
  EXPECT_EQ(-1, match_cheat_keyword(0x100 + 'v'));
  EXPECT_EQ(-1, match_cheat_keyword(0x200 + 'o'));
  EXPECT_EQ(0, match_cheat_keyword(0x300 + 'q'));
}

TEST(CheatKeywords, TheFirstMatchingRecordWins)
{
  CheatState kept;
  // "OQ" is also the end of "VOQ", so typing "voq" satisfies records 0 and 4 with the same key.
  set_keyword(4, "OQ"); // code 4, after record 0's "VOQ"
  EXPECT_EQ((std::vector<int>{-1, -1, 0}), type_keys("voq"));
  // With x in front, record 0 no longer fits and record 4 gets its turn.
  EXPECT_EQ((std::vector<int>{-1, -1, 4}), type_keys("xoq"));
  // Now both records fit the end of "xoq". The shorter "Q" wins because its record comes first, so
  // table order decides and not length.
  set_keyword(0, "Q");
  EXPECT_EQ((std::vector<int>{-1, -1, 0}), type_keys("xoq"));
}

TEST(CheatKeywords, ATwentyCharacterKeywordNeedsAllItsKeysSinceTheLastMatch)
{
  CheatState kept;
  const std::string keyword = "ABCDEFGHIJKLMNOPQRST";
  set_keyword(2, keyword.c_str());
  // Nineteen times -1, the answer for every key of the keyword but the last.
  std::vector<int> none(keyword.size() - 1, -1);

  // Its last 19 keys right after a match are not enough.
  EXPECT_EQ(0, type_keys("voq").back());
  // The match on "voq" has just cleared the buffer, so these 19 keys, B to T, stand there without
  // the leading A.
  EXPECT_EQ(none, type_keys(keyword.substr(1)));
  std::vector<int> whole = none;
  whole.push_back(2);
  // The 19 keys are still in the buffer, so it is emptied by hand to let the full keyword start
  // from nothing.
  memset(cheat_buffer, 0, sizeof(cheat_buffer));
  EXPECT_EQ(whole, type_keys(keyword));
  EXPECT_EQ(std::string(CHEAT_KEYWORD_LENGTH, '\0'), std::string(cheat_buffer, CHEAT_KEYWORD_LENGTH))
      << "a match clears all twenty characters";
  // The closing zero at index 20 lies outside the twenty characters compared above and has its own
  // check.
  EXPECT_EQ('\0', cheat_buffer[CHEAT_KEYWORD_LENGTH]);

  // Keys before it that push the buffer along do not hurt.
  EXPECT_EQ(2, type_keys("xyz" + keyword).back());
}

// Of 26 letters the first six, a to f, are pushed out, which leaves the twenty from G to Z.
TEST(CheatKeywords, TheBufferKeepsTheLastTwentyKeysUpperCased)
{
  CheatState kept;
  type_keys("abcdefghijklmnopqrstuvwxyz");
  EXPECT_EQ("GHIJKLMNOPQRSTUVWXYZ", std::string(cheat_buffer));
}

// An emptied keyword would end with every buffer and fire on every key.
TEST(CheatKeywords, AnEmptyKeywordMatchesNothing)
{
  CheatState kept;
  set_keyword(0, "");
  EXPECT_EQ((std::vector<int>{-1, -1, -1, -1}), type_keys("abvo"));
  // The emptied record is passed over and the search goes on: record 1 still matches, even with
  // the keys "abvo" before it in the buffer.
  EXPECT_EQ(1, type_keys("zerk").back());
}

// ---- The "cheats" element ----

class CheatsZml : public ::testing::Test {
protected:
  // Builds the chain the parser descends: root, then "solenari", then the cheats element. Tests
  // therefore give just the inner XML and parse() wraps it.
  CheatsZml() : root(""), solenari("solenari")
  {
    root.attach_child(&solenari);
    solenari.attach_child(get_cheats_parser());
  }
  bool parse(const std::string& body)
  {
    // The block is reused within a test, so the errors of the previous parse are dropped and
    // errors() speaks of the latest one alone.
    block.interpret_errors.clear();
    block.parse_errors.clear();
    return parse_block(block, &root, "<solenari>" + body + "</solenari>");
  }
  std::string errors() const
  {
    std::string all;
    for (const std::string& e : block.interpret_errors)
      all += e + "\n";
    return all;
  }

  // Declared first, so it is built before the parsers and destroyed after them, and its copy
  // predates any parsing by the test.
  CheatState kept;
  XML_ElementParser root;
  XML_ElementParser solenari;
  RecordingDataBlock block;
};

TEST_F(CheatsZml, OnSwitchesCheatsAndTheKeyModifierIsIgnored)
{
  cheats_enabled = false;
  EXPECT_TRUE(parse("<cheats on=\"true\" mac_keymod=\"3\"/>")) << errors();
  EXPECT_TRUE(cheats_enabled);
  EXPECT_TRUE(parse("<cheats on=\"0\"/>")) << errors();
  EXPECT_FALSE(cheats_enabled);

  // A value that is not a boolean fails the parse and is reported by its own message.
  EXPECT_FALSE(parse("<cheats on=\"perhaps\"/>"));
  EXPECT_NE(std::string::npos, errors().find("bad boolean value")) << errors();
  // The switch is off from the parse before, so finding it on afterwards proves that on="1" took
  // effect although speed made the parse fail.
  EXPECT_FALSE(parse("<cheats on=\"1\" speed=\"2\"/>"));
  EXPECT_NE(std::string::npos, errors().find("unrecognized tag")) << errors();
  EXPECT_TRUE(cheats_enabled) << "the known attribute beside an unknown one still counts";
}

TEST(CheatsAtStart, CheatsAreOffUntilZmlSwitchesThemOn)
{
  // A fresh run of this test alone: nothing in the process has read ZML.
  const std::string style = GTEST_FLAG_GET(death_test_style);
  // In this style the child process runs the test program again from its start instead of going on
  // from the state of this one, so whatever earlier tests did to the cheat state is not inherited.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child can answer just through its exit code: 0 when cheats are off, 1 when they are on.
  EXPECT_EXIT(std::exit(cheats_enabled ? 1 : 0), testing::ExitedWithCode(0), "");
  EXPECT_EXIT(std::exit(std::string(cheat_buffer).empty() ? 0 : 1), testing::ExitedWithCode(0), "");
  // The flag is process-wide, so the old style is put back for later death tests.
  GTEST_FLAG_SET(death_test_style, style);
}

TEST_F(CheatsZml, AKeywordReplacesTheTextOfItsRecordAndKeepsTheCode)
{
  EXPECT_TRUE(parse("<cheats><keyword index=\"0\">energize</keyword><keyword index=\"18\">sAvE</keyword></cheats>"))
      << errors();
  EXPECT_EQ("ENERGIZE", keyword_at(0));
  EXPECT_EQ(0, cheat_keyword_table[0].tag);
  // Index 18 is the last record, whose code is 20. The index picks the record, and typing the new
  // word still yields the old code.
  EXPECT_EQ("SAVE", keyword_at(18));
  EXPECT_EQ(20, cheat_keyword_table[18].tag);
  EXPECT_EQ("ZERK", keyword_at(1));
  EXPECT_EQ(20, type_keys("save").back());
  // The old text is gone, so "voq" no longer completes anything.
  EXPECT_EQ(-1, type_keys("voq").back());
}

TEST_F(CheatsZml, AKeywordIsCutToTwentyCharactersAndDecodedToEightBits)
{
  EXPECT_TRUE(parse("<cheats><keyword index=\"3\">abcdefghijklmnopqrstuvwxyz</keyword></cheats>")) << errors();
  EXPECT_EQ("ABCDEFGHIJKLMNOPQRST", keyword_at(3));
  // U+00E9 arrives as two bytes and is kept as one 8-bit character; a
  // character outside 8 bits becomes '$'.
  EXPECT_TRUE(parse("<cheats><keyword index=\"3\">q\xC3\xA9\xE2\x82\xAC</keyword></cheats>")) << errors();
  // The accented letter keeps its value 0xE9 while the q beside it is upper-cased.
  EXPECT_EQ("Q\xE9$", keyword_at(3));
}

TEST_F(CheatsZml, KeywordsWithoutAValidIndexChangeNothing)
{
  // 19 is one past the last index, 18, and -1 one below the first. In the last case "INDEX" counts
  // as a second "index", so attribute names are compared without regard to case.
  const struct {
    const char* element;
    const char* error;
  } cases[] = {
      {"<keyword index=\"19\">x</keyword>", "out of range"},
      {"<keyword index=\"-1\">x</keyword>", "out of range"},
      {"<keyword index=\"70000\">x</keyword>", "out of range"},
      {"<keyword index=\"two\">x</keyword>", "bad numerical value"},
      {"<keyword>x</keyword>", "attributes missing"},
      {"<keyword index=\"2\" INDEX=\"3\">x</keyword>", "attribute multiply specified"},
  };
  for (const auto& c : cases) {
    keyword_data table[NUMBER_OF_CHEAT_KEYWORDS];
    memcpy(table, cheat_keyword_table, sizeof(table));
    EXPECT_FALSE(parse(std::string("<cheats>") + c.element + "</cheats>")) << c.element;
    EXPECT_NE(std::string::npos, errors().find(c.error)) << c.element << "\n" << errors();
    // The whole table is compared, codes included, so a write to a wrong record would show as
    // well.
    EXPECT_EQ(0, memcmp(table, cheat_keyword_table, sizeof(table))) << c.element;
  }
}

// An attribute the element does not know is reported; the record named by a
// valid index still takes the text.
TEST_F(CheatsZml, AnUnknownAttributeIsReportedBesideAValidIndex)
{
  EXPECT_FALSE(parse("<cheats><keyword index=\"2\" name=\"y\">hop</keyword></cheats>"));
  EXPECT_NE(std::string::npos, errors().find("unrecognized tag")) << errors();
  EXPECT_EQ("HOP", keyword_at(2));
}

// A bad index after a good element does not write the text into the good
// element's record.
TEST_F(CheatsZml, ARefusedKeywordDoesNotReachTheRecordBeforeIt)
{
  // Index 5 is good and 40 is not. Had the parser kept the earlier index, "two" would have ended
  // up in record 5.
  EXPECT_FALSE(parse("<cheats><keyword index=\"5\">one</keyword><keyword index=\"40\">two</keyword></cheats>"));
  EXPECT_EQ("ONE", keyword_at(5));
}

TEST_F(CheatsZml, AKeywordInSeveralPiecesIsJoined)
{
  // Expat hands the text over around each character reference and line.
  EXPECT_TRUE(parse("<cheats><keyword index=\"7\">g&#73;mme</keyword></cheats>")) << errors();
  EXPECT_EQ("GIMME", keyword_at(7));
  EXPECT_TRUE(parse("<cheats><keyword index=\"7\">ab<![CDATA[cd]]>ef&amp;</keyword></cheats>")) << errors();
  EXPECT_EQ("ABCDEF&", keyword_at(7));
  // Record 7 carries code 8, and the ampersand typed as a key matches the one decoded from the
  // XML.
  EXPECT_EQ(8, type_keys("abcdef&").back());
}

// The element's parser handed pieces straight, as the driver does: a
// character split between two pieces, and a text far longer than a keyword.
TEST_F(CheatsZml, PiecesAreJoinedBeforeDecodingAndTheTextIsBounded)
{
  // The parser of the nested element is taken from its parent so that the test decides where the
  // text is cut.
  XML_ElementParser* keyword = get_cheats_parser()->lookup_child("keyword");
  ASSERT_NE(nullptr, keyword);

  // The four-byte character must give a single '$', which works only if its bytes are joined
  // before decoding. The literal "\x80" "b" is written in two parts because b is a hex digit and
  // would otherwise be read as part of the escape.
  const struct {
    const char* what;
    std::vector<std::string> pieces;
    std::string expected;
  } cases[] = {
      {"a character split between pieces", {"x\xC3", "\xA9y"}, "X\xE9Y"},
      {"a four-byte character in three pieces", {"a\xF0", "\x9F\x98", "\x80" "b"}, "A$B"},
      {"empty pieces between", {"", "ab", "", "c"}, "ABC"},
      {"one character a piece", {"m", "a", "g", "l", "o", "t", "h"}, "MAGLOTH"},
  };
  for (const auto& c : cases) {
    // The calls follow the order of a real element: start, attributes, attributes done, text, end.
    // Starting again for each case also has to drop the text of the case before, or the results
    // would run together.
    ASSERT_TRUE(keyword->on_start());
    ASSERT_TRUE(keyword->on_attribute("index", "9"));
    ASSERT_TRUE(keyword->on_attributes_done());
    for (const std::string& piece : c.pieces)
      EXPECT_TRUE(keyword->on_text(piece.data(), int(piece.size())));
    EXPECT_TRUE(keyword->on_end());
    EXPECT_EQ(c.expected, keyword_at(9)) << c.what;
    EXPECT_EQ(10, cheat_keyword_table[9].tag);
  }

  ASSERT_TRUE(keyword->on_start());
  ASSERT_TRUE(keyword->on_attribute("index", "9"));
  ASSERT_TRUE(keyword->on_attributes_done());
  // A thousand pieces of 4096 characters make about four million, of which twenty may be kept.
  const std::string piece(4096, 'z');
  for (int i = 0; i < 1000; ++i)
    EXPECT_TRUE(keyword->on_text(piece.data(), int(piece.size())));
  // Read before on_end is called: the record already holds the text as soon as the pieces have
  // arrived.
  EXPECT_EQ(std::string(CHEAT_KEYWORD_LENGTH, 'Z'), keyword_at(9));

  // Without an index the pieces go nowhere.
  ASSERT_TRUE(keyword->on_start());
  // The index 9 of the element before must not survive on_start. Without one of its own the
  // element is refused, and the text handed over next leaves record 9 as it was.
  EXPECT_FALSE(keyword->on_attributes_done());
  EXPECT_TRUE(keyword->on_text("new", 3));
  EXPECT_EQ(std::string(CHEAT_KEYWORD_LENGTH, 'Z'), keyword_at(9));
}

// ---- The actions ----

// Counts of the items the test looks at, NONE where none is carried.
std::vector<int16> carried(const std::vector<int16>& types)
{
  std::vector<int16> counts;
  for (int16 type : types)
    counts.push_back(local_player->items[type]);
  return counts;
}

// The limits come from the item definitions, so expected counts follow them instead of repeating
// numbers.
int16 maximum_of(int16 type) { return item_definition_at(type)->maximum_count_per_player; }

// The count after n gifts to a player who carried none.
int16 after_gifts(int16 type, int n) { return int16(std::min<int>(n, maximum_of(type))); }

class CheatActions : public GameFixture {
protected:
  void SetUp() override
  {
    // The base fixture has to be set up before the map is written and the game started on it.
    GameFixture::SetUp();
    level_records level = single_room_level();
    level.objects = {player_start(0, 0, 512, 512)};
    level.info = level_information("Cheat Room", 1);
    choose_map(write_map({level}));
    ASSERT_TRUE(start_single_game(0));
    ASSERT_NE(nullptr, local_player);
    // Whatever the player starts with is removed, so a count seen later comes from the cheat under
    // test.
    empty_inventory();
    // Starting the game may itself ask for redraws, and those must not be counted as the cheat's.
    clear_interface_and_screen_records();
  }
  static void empty_inventory()
  {
    // NONE and not 0 marks an item that is not carried. The gifts treat both as nothing, but the
    // tests tell them apart.
    for (int16& count : local_player->items)
      count = NONE;
  }

  CheatState kept;
};

// The steps are 150, 300 and 450, and the new value is the first step above the old one: 149 gives
// 150, while 150 itself gives 300. From 450 upwards nothing is added, and 600 is not cut down.
TEST_F(CheatActions, EnergyRisesToTheNextStep)
{
  const struct {
    int16 before, after;
  } cases[] = {{0, 150}, {149, 150}, {150, 300}, {299, 300}, {300, 450}, {449, 450}, {450, 450}, {600, 600},
               {-5, 150}};
  for (const auto& c : cases) {
    local_player->suit_energy = c.before;
    clear_interface_and_screen_records();
    handle_cheat(0);
    EXPECT_EQ(c.after, local_player->suit_energy) << c.before;
    EXPECT_EQ(1, count_interface_calls(interface_call::energy_redraw_flagged)) << "the bar is redrawn even when nothing changed";
  }
}

// The result is the larger of the old value and 10800, so 12000 stays.
TEST_F(CheatActions, OxygenRisesToAtLeastAFullTank)
{
  const struct {
    int16 before, after;
  } cases[] = {{0, 10800}, {10799, 10800}, {10800, 10800}, {12000, 12000}};
  for (const auto& c : cases) {
    local_player->suit_oxygen = c.before;
    clear_interface_and_screen_records();
    handle_cheat(1);
    EXPECT_EQ(c.after, local_player->suit_oxygen) << c.before;
    EXPECT_EQ(1, count_interface_calls(interface_call::oxygen_redraw_flagged));
  }
}

TEST_F(CheatActions, TheMapDisplayOptionsSwitch)
{
  // 0x2096 and 0xC096 differ by 0xE000, so the code flips the top three bits and leaves the rest.
  // One option goes off while two come on, and a second call restores the start value.
  dynamic_world->game_information.game_options = 0x2096;
  handle_cheat(2);
  // 0xC096 has its top bit set and is negative as an int16, hence the cast for the comparison.
  EXPECT_EQ(int16(0xC096), dynamic_world->game_information.game_options);
  handle_cheat(2);
  EXPECT_EQ(int16(0x2096), dynamic_world->game_information.game_options);
}

TEST_F(CheatActions, WeaponCodesGiveTheirWeaponsAndAmmunition)
{
  // Ten of each ammunition are expected unless the item's maximum is lower. Code 9 differs from
  // the rest: its three items, 5, 6 and 7, are all expected in tens up to their limits.
  const struct {
    int16 code;
    std::vector<int16> types;
    std::vector<int16> counts;
  } cases[] = {
      {3, {3, 4}, {1, after_gifts(4, 10)}},
      {8, {1, 2}, {1, after_gifts(2, 10)}},
      {9, {5, 6, 7}, {after_gifts(5, 10), after_gifts(6, 10), after_gifts(7, 10)}},
      {10, {8, 9}, {1, after_gifts(9, 10)}},
      {11, {15, 16}, {1, after_gifts(16, 10)}},
      {12, {13}, {1}},
      {13, {22, 23}, {1, after_gifts(23, 10)}},
      {14, {34, 35}, {1, after_gifts(35, 10)}},
  };
  for (const auto& c : cases) {
    empty_inventory();
    handle_cheat(c.code);
    EXPECT_EQ(c.counts, carried(c.types)) << "code " << c.code;
    // The items the code should give are blanked out in a copy, and whatever is then not NONE was
    // given by mistake.
    std::vector<int16> others(local_player->items + 0, local_player->items + NUMBER_OF_ITEMS);
    for (int16 type : c.types)
      others[size_t(type)] = NONE;
    EXPECT_TRUE(std::all_of(others.begin(), others.end(), [](int16 n) { return n == NONE; }))
        << "code " << c.code << " gave something else too";
  }
}

TEST_F(CheatActions, TheSecondMagnumOrShotgunComesOnlyUpToTwo)
{
  // A negative count, NONE or -3, is taken as 0 before the gift, so both end at 1. With two
  // carried nothing more comes.
  const struct {
    int16 before, after;
  } cases[] = {{NONE, 1}, {-3, 1}, {0, 1}, {1, 2}, {2, 2}};
  for (const auto& c : cases) {
    for (int16 code : {8, 13}) {
      const int16 type = code == 8 ? 1 : 22;
      local_player->items[type] = c.before;
      handle_cheat(code);
      EXPECT_EQ(c.after, local_player->items[type]) << "code " << code << " from " << c.before;
    }
  }
  // Called straight, a limit of one gives nothing to a player who has one.
  local_player->items[1] = 1;
  give_items_up_to(1, 1);
  EXPECT_EQ(1, local_player->items[1]);
  local_player->items[1] = -4;
  // The count is raised to 0 before it is compared with the limit, so even a limit of 0 changes
  // -4.
  give_items_up_to(1, 0);
  EXPECT_EQ(0, local_player->items[1]) << "a negative count becomes 0 even when nothing is given";
}

TEST_F(CheatActions, GiftsStopAtTheItemsMaximum)
{
  // The player starts with one, so the stop has to take account of what is already carried and not
  // just of the number asked for.
  local_player->items[9] = 1;
  give_items(9, 100);
  EXPECT_EQ(maximum_of(9), local_player->items[9]);
  give_items(12, 3);
  EXPECT_EQ(NONE, local_player->items[12]) << "a powerup is not carried";
}

TEST_F(CheatActions, PowerupCodesGrantTheirPowerups)
{
  const struct {
    int16 code;
    // A pointer to member, so that one loop can read a different duration for each code.
    int16 player_data::*duration;
  } cases[] = {
      {4, &player_data::invincibility_duration},
      {5, &player_data::invisibility_duration},
      {6, &player_data::extravision_duration},
      {7, &player_data::infravision_duration},
  };
  for (const auto& c : cases) {
    // All four are cleared so that an effect left from the previous code is not counted for this
    // one.
    local_player->invincibility_duration = local_player->invisibility_duration = 0;
    local_player->extravision_duration = local_player->infravision_duration = 0;
    handle_cheat(c.code);
    EXPECT_GT(local_player->*c.duration, 0) << "code " << c.code;
    // Each comparison adds 1 when true, so the sum is the number of powerups running. It must be
    // exactly one, which also rules out a code that starts a second powerup.
    const int on = (local_player->invincibility_duration > 0) + (local_player->invisibility_duration > 0) +
                   (local_player->extravision_duration > 0) + (local_player->infravision_duration > 0);
    EXPECT_EQ(1, on) << "code " << c.code;
  }
}

TEST_F(CheatActions, AllAmmunitionFillsEveryMagazineOfTheList)
{
  handle_cheat(15);
  for (int16 type : {6, 7, 2, 9, 16, 4, 23, 35})
    EXPECT_EQ(after_gifts(type, 10), local_player->items[type]) << type;
  // The weapon types must stay at NONE, not 0: the code does not touch them.
  for (int16 type : {5, 1, 8, 15, 3, 13, 22, 34})
    EXPECT_EQ(NONE, local_player->items[type]) << "no weapon: " << type;
}

TEST_F(CheatActions, AllWeaponsGivesTheListAndFullEnergyAndRedrawsTheHud)
{
  local_player->suit_energy = 100;
  handle_cheat(19);
  for (int16 type : {5, 8, 15, 3, 13, 34})
    EXPECT_EQ(1, local_player->items[type]) << type;
  // The magnum once, the shotgun listed twice: both end with two.
  EXPECT_EQ(1, local_player->items[1]);
  // The inventory was empty, so the single magnum gives 1 here and the second call below brings it
  // to 2, while the shotgun has reached 2 already.
  EXPECT_EQ(2, local_player->items[22]);
  for (int16 type : {6, 7, 2, 9, 16, 4, 23, 35})
    EXPECT_EQ(after_gifts(type, 10), local_player->items[type]) << type;
  EXPECT_EQ(450, local_player->suit_energy);
  const std::vector<interface_call> redraws = interface_calls_of(interface_call::hud_updated);
  // Checked with ASSERT because back() on an empty vector is undefined.
  ASSERT_FALSE(redraws.empty());
  EXPECT_EQ(-1, redraws.back().first);

  // Energy above 450 is kept, so the code raises it to at least 450 and does not set it.
  local_player->suit_energy = 500;
  handle_cheat(19);
  EXPECT_EQ(500, local_player->suit_energy);
  EXPECT_EQ(2, local_player->items[1]);
}

TEST_F(CheatActions, TheJumpPushesThePlayerUpwards)
{
  // Cleared first so that the push alone is measured: upwards in z and nothing sideways.
  local_player->variables.external_velocity = {0, 0, 0};
  handle_cheat(18);
  EXPECT_GT(local_player->variables.external_velocity.z, 0);
  EXPECT_EQ(0, local_player->variables.external_velocity.x);
  EXPECT_EQ(0, local_player->variables.external_velocity.y);
}

namespace save_fake {
int slot_asked = 0;
int16 kind_asked = NONE;
void nothing() {}
// Notes the request and answers false, so the save command is seen to ask for a slot without a
// saved game being written by the fake.
bool choose_save_slot(FileSpecifier&, int16 kind, const char*, const char*)
{
  ++slot_asked;
  kind_asked = kind;
  return false;
}
bool choose_saved_game_slot(FileSpecifier&, int16, const FileSpecifier*) { return false; }
bool write_saved_game(FileSpecifier&) { return false; }
} // namespace save_fake

TEST_F(CheatActions, TheLastKeywordRunsTheSaveCommand)
{
  saved_game_services services;
  services.pause_game = save_fake::nothing;
  services.resume_game = save_fake::nothing;
  services.hide_mouse_cursor = save_fake::nothing;
  services.choose_save_slot = save_fake::choose_save_slot;
  services.choose_saved_game_slot = save_fake::choose_saved_game_slot;
  services.write_saved_game = save_fake::write_saved_game;
  set_saved_game_services(services);
  // The counter belongs to the namespace and not to the test, so it is reset just before the code
  // runs.
  save_fake::slot_asked = 0;

  handle_cheat(20);
  EXPECT_EQ(1, save_fake::slot_asked);
  EXPECT_EQ(_file_type_saved_game, save_fake::kind_asked);
}

TEST_F(CheatActions, CodesWithoutAnActionChangeNothing)
{
  local_player->suit_energy = 77;
  // A full copy of the player, compared byte by byte after each code, so a change in any field is
  // noticed.
  const player_data before = *local_player;
  const int16 options = dynamic_world->game_information.game_options;
  clear_calls();
  clear_sound_manager_requests();
  // 16 and 17 are the gap in the table's codes, 21 lies just past the last one, and -32768 is the
  // lowest int16.
  for (int16 code : {16, 17, 21, 100, -1, -32768}) {
    handle_cheat(code);
    EXPECT_EQ(0, memcmp(&before, local_player, sizeof(before))) << code;
    EXPECT_EQ(options, dynamic_world->game_information.game_options) << code;
  }
  EXPECT_TRUE(heard.calls().empty()) << "nothing asked of the world's services";
  EXPECT_TRUE(sound_manager_requests().empty());
  EXPECT_TRUE(interface_calls().empty());
}

// Adds nothing to the base fixture, and above all does not start a game, so there is no player for
// the actions to work on.
class CheatsWithoutAGame : public GameFixture {};

TEST_F(CheatsWithoutAGame, ActionsNeedALocalPlayer)
{
  ASSERT_EQ(0, dynamic_world->player_count);
  // Runs through the whole range of codes, the unused 16 and 17 included. Passing means that the
  // calls return without a player to act on.
  for (int16 code = 0; code <= 20; ++code)
    handle_cheat(code);
  give_items(3, 1);
  give_items_up_to(1, 2);
  SUCCEED() << "nothing was touched without a player";
}

} // namespace
