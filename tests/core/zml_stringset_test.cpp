// The "stringset" element: sets and entries from ZML, their refusals, and
// the guard on entries that serve as formats.
#include <gtest/gtest.h>

#include <string>

#include "TextStrings.h"
#include "XML_DataBlock.h"
#include "zml_fixtures.h"

namespace {

// Sets of these tests' own, far from the built-in ones.
const int16 SET_A = 7101;
// The texts below spell these numbers out as 7101 and 7102, so a change here must be made there
// too.
const int16 SET_B = 7102;

// Builds a small tree of its own, the unnamed root, "solenari" and the shared stringset parser, so
// the tests do not depend on the full configuration tree. String sets outlive a fixture, so both
// are deleted before and after each test.
struct StringSetZml : testing::Test {
  XML_ElementParser root{""};
  XML_ElementParser solenari{"solenari"};
  RecordingDataBlock block;

  StringSetZml()
  {
    root.attach_child(&solenari);
    solenari.attach_child(get_string_sets_parser());
    delete_string_set(SET_A);
    delete_string_set(SET_B);
  }
  ~StringSetZml() override
  {
    delete_string_set(SET_A);
    delete_string_set(SET_B);
  }

  bool parse(const std::string& body)
  {
    // The block is shared by all parses of one test. Clearing it here means that the errors seen
    // afterwards belong to the latest text.
    block.interpret_errors.clear();
    return parse_block(block, &root, "<solenari>" + body + "</solenari>");
  }

  // A missing entry comes back as a null pointer, which must not be turned into a std::string. The
  // replacement text also shows up readably in a failed comparison.
  static std::string entry(int16 set, int16 index)
  {
    const char* text = get_cstring_from_set(set, index);
    return text ? text : "<missing>";
  }
};

TEST_F(StringSetZml, EntriesAreStoredAndReplaced)
{
  // The second entry is written in capitals, element and attribute alike, to show that names match
  // without regard to case.
  EXPECT_TRUE(parse("<stringset index='7101'>"
                    "<string index='0'>zero</string>"
                    "<STRING INDEX='20'>twenty</STRING>"
                    "</stringset>"));
  EXPECT_EQ(entry(SET_A, 0), "zero");
  EXPECT_EQ(entry(SET_A, 20), "twenty");
  // Entries 0 and 20 both exist, yet the count is 1: it does not take in the entry beyond the gap,
  // so it is no measure of how many are stored.
  EXPECT_EQ(count_strings_in_set(SET_A), 1u);

  EXPECT_TRUE(parse("<stringset index='7101'><string index='0'>nil</string></stringset>"));
  EXPECT_EQ(entry(SET_A, 0), "nil");
  EXPECT_EQ(entry(SET_A, 20), "twenty");
}

TEST_F(StringSetZml, EmptySetAndEmptyString)
{
  // An empty element still creates its set, which then exists with a count of 0.
  EXPECT_TRUE(parse("<stringset index='7101'/>"));
  EXPECT_TRUE(string_set_exists(SET_A));
  EXPECT_EQ(count_strings_in_set(SET_A), 0u);

  EXPECT_TRUE(parse("<stringset index='7101'><string index='0'>old</string></stringset>"));
  EXPECT_TRUE(parse("<stringset index='7101'><string index='0'/></stringset>"));
  // The first byte of this form is the length. A length of 0 means the old text was replaced by an
  // empty one, whereas a null pointer would mean that there is no entry.
  const unsigned char* p = get_pstring_from_set(SET_A, 0);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[0], 0);
}

TEST_F(StringSetZml, TextIsDecodedAndKeptWhole)
{
  // Expat hands this text over in pieces (at the entity and the line break):
  // the entry is all of them together.
  EXPECT_TRUE(parse("<stringset index='7101'>"
                    "<string index='1'>Tom &amp; Jerry</string>"
                    "<string index='2'>one\ntwo</string>"
                    "<string index='3'>caf\xC3\xA9 \xE2\x82\xAC</string>"
                    "<string index='4'>&lt;&#233;&gt;</string>"
                    "</stringset>"));
  EXPECT_EQ(entry(SET_A, 1), "Tom & Jerry");
  // A line break is stored as a dollar sign.
  EXPECT_EQ(entry(SET_A, 2), "one$two");
  // The two UTF-8 bytes C3 A9 become the single byte E9. The euro sign, three bytes in UTF-8,
  // becomes a dollar sign here.
  EXPECT_EQ(entry(SET_A, 3), "caf\xE9 $");
  EXPECT_EQ(entry(SET_A, 4), "<\xE9>");
}

TEST_F(StringSetZml, LongTextIsCutAt255)
{
  // The entity counts as the one character it stands for, so the limit falls inside the run of b:
  // 150 + 1 + 104 = 255. Its place in the middle also makes the cut apply to the joined text and
  // not to a single piece.
  std::string long_text(150, 'a');
  long_text += "&amp;";
  long_text += std::string(150, 'b');
  EXPECT_TRUE(parse("<stringset index='7101'><string index='0'>" + long_text + "</string></stringset>"));
  std::string stored = entry(SET_A, 0);
  EXPECT_EQ(stored.size(), 255u);
  EXPECT_EQ(stored, std::string(150, 'a') + "&" + std::string(104, 'b'));
}

TEST_F(StringSetZml, MissingOrBadIndexes)
{
  struct Case {
    const char* body;
    const char* error;
  };
  // Each row gives a text and the error expected from it. 40000 is a proper number but exceeds
  // 32767, the most an int16 can hold, so it is out of range and not a bad value.
  const Case cases[] = {
      {"<stringset/>", "in handling the attributes of element of type stringset: \"index\" attribute not found"},
      {"<stringset id='7101'/>", "attribute tag id and value 7101: unrecognized tag"},
      {"<stringset index='x'/>", "attribute tag index and value x: bad numerical value"},
      {"<stringset index='40000'/>", "attribute tag index and value 40000: out of range"},
      {"<stringset index='7101'><string>t</string></stringset>",
       "in handling the attributes of element of type string: \"index\" attribute not found"},
      {"<stringset index='7101'><string index='-1'>t</string></stringset>",
       "attribute tag index and value -1: out of range"},
      {"<stringset index='7101'><string index='q'>t</string></stringset>",
       "attribute tag index and value q: bad numerical value"},
      {"<stringset index='7101'><string index='1' lang='de'>t</string></stringset>",
       "attribute tag lang and value de: unrecognized tag"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    EXPECT_FALSE(parse(c.body));
    EXPECT_TRUE(reported_reasons(block.interpret_errors, {c.error}, zml_errors_named::first_ones));
  }
  // None of them stored anything at a negative or missing index.
  EXPECT_EQ(get_pstring_from_set(SET_A, -1), nullptr);
  // The last row did store entry 1, but with no entry 0 the count stays at 0.
  EXPECT_EQ(count_strings_in_set(SET_A), 0u);
  // The one with an unknown attribute but a good index is stored.
  EXPECT_EQ(entry(SET_A, 1), "t");
}

TEST_F(StringSetZml, StringsInsideARefusedSetAreIgnored)
{
  // Set A is current from an earlier element; the refused set must not
  // inherit it.
  EXPECT_TRUE(parse("<stringset index='7101'><string index='0'>a</string></stringset>"));
  EXPECT_FALSE(parse("<stringset><string index='0'>stray</string></stringset>"));
  // The one error is for the set without an index. The string inside it is dropped without an
  // error of its own.
  EXPECT_EQ(block.interpret_errors.size(), 1u);
  EXPECT_EQ(entry(SET_A, 0), "a");
  EXPECT_FALSE(parse("<stringset index='bad'><string index='0'>stray</string></stringset>"));
  EXPECT_EQ(entry(SET_A, 0), "a");
}

TEST_F(StringSetZml, LaterFailuresUndoNothing)
{
  // The second string has no index and makes the parse fail, but the first one was stored when it
  // ended and stays.
  EXPECT_FALSE(parse("<stringset index='7102'><string index='0'>kept</string><string>x</string></stringset>"));
  EXPECT_EQ(entry(SET_B, 0), "kept");
}

TEST_F(StringSetZml, FormatsAreReplacedOnlyWithMatchingConversions)
{
  // This is a copy, not a pointer into the set, so it still holds the old text after the entry has
  // been replaced.
  const std::string builtin = entry(128, 24);
  ASSERT_EQ(builtin, "Checkpoint %d was not found!");

  EXPECT_FALSE(parse("<stringset index='128'><string index='24'>Checkpoint %s is gone</string></stringset>"));
  ASSERT_EQ(block.interpret_errors.size(), 1u);
  // The conversions are compared when the element ends, since the whole text is known only then.
  EXPECT_NE(block.interpret_errors[0].find("in finishing with element of type string"), std::string::npos);
  EXPECT_EQ(entry(128, 24), builtin);

  // The %d matches, but the added %n is one conversion too many.
  EXPECT_FALSE(parse("<stringset index='128'><string index='24'>%d%n</string></stringset>"));
  EXPECT_EQ(entry(128, 24), builtin);

  // An entity splits the text: the check sees the whole entry.
  EXPECT_FALSE(parse("<stringset index='128'><string index='24'>%d &amp; %d</string></stringset>"));
  // The piece before the entity, "%d ", would match the built-in entry by itself. The second %d
  // makes the joined text differ.
  EXPECT_EQ(entry(128, 24), builtin);

  EXPECT_TRUE(parse("<stringset index='128'><string index='24'>Kontrollpunkt %d fehlt &amp; mehr</string></stringset>"));
  EXPECT_EQ(entry(128, 24), "Kontrollpunkt %d fehlt & mehr");

  // An entry that is no format takes any text.
  EXPECT_TRUE(parse("<stringset index='7101'><string index='0'>%s%n%x</string></stringset>"));
  EXPECT_EQ(entry(SET_A, 0), "%s%n%x");

  // Set 128 is not one that the fixture deletes, so the built-in text is put back for whatever
  // runs later in the same process.
  put_string_in_set(128, 24, builtin.c_str());
}

} // namespace
