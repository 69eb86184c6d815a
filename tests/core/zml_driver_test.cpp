// The parse driver through a data block: dispatch to the open element's
// parser, unknown elements, the error texts and their count, syntax errors,
// empty blocks and what a data block logs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Logging.h"
#include "XML_DataBlock.h"
#include "log_capture.h"
#include "zml_fixtures.h"

namespace {

using Events = std::vector<std::string>;

// root > solenari > items > item, with items also knowing "shape".
struct Tree {
  Events events;
  RecordingParser root{"", events};
  RecordingParser solenari{"solenari", events};
  RecordingParser items{"items", events};
  RecordingParser item{"item", events};
  RecordingParser shape{"shape", events};
  Tree()
  {
    root.attach_child(&solenari);
    solenari.attach_child(&items);
    items.attach_child(&item);
    items.attach_child(&shape);
  }
};

TEST(ZmlDriver, DispatchInTextOrder)
{
  Tree t;
  RecordingDataBlock block;
  std::string text =
      "<solenari>\n"
      "  <ITEMS a=\"1\" b='two'>\n"
      "    <item index=\"3\">hello</item>\n"
      "  </ITEMS>\n"
      "</solenari>\n";
  EXPECT_TRUE(parse_block(block, &t.root, text));
  EXPECT_EQ(t.events, (Events{"start solenari", "done solenari", "start items", "attr items a=1",
                              "attr items b=two", "done items", "start item", "attr item index=3", "done item",
                              "text item [hello]", "end item", "end items", "end solenari"}));
  EXPECT_TRUE(block.interpret_errors.empty());
  // A well-formed text ends where it began, and each parser knows its parent.
  EXPECT_EQ(block.CurrentElement, &t.root);
  EXPECT_EQ(t.item.get_parent(), &t.items);
}

TEST(ZmlDriver, UnknownElementIsReadAsItsParent)
{
  Tree t;
  RecordingDataBlock block;
  std::string text =
      "<solenari>\n"
      "<items>\n"
      "<bogus a=\"1\"><item index=\"2\"/></bogus>\n"
      "<item index=\"4\"/>\n"
      "</items>\n"
      "</solenari>";
  EXPECT_FALSE(parse_block(block, &t.root, text));
  ASSERT_EQ(block.interpret_errors.size(), 1u);
  EXPECT_EQ(block.interpret_errors[0], "Error at line 3: element of type items has no child of type bogus");
  // The parent hears the unknown element's start and attributes; children of
  // the unknown element are looked up among the parent's children; after the
  // unknown element's end the parent is still current.
  EXPECT_EQ(t.events,
            (Events{"start solenari", "done solenari", "start items", "done items", "start items", "attr items a=1",
                    "done items", "start item", "attr item index=2", "done item", "end item", "start item",
                    "attr item index=4", "done item", "end item", "end items", "end solenari"}));
}

TEST(ZmlDriver, UnknownChildNamedLikeItsParentDoesNotCloseIt)
{
  Tree t;
  RecordingDataBlock block;
  // "items" has no child "items": the inner one is unknown, and its end tag
  // must not end the outer element, or the "item" after it would be looked
  // up under "solenari".
  std::string text = "<solenari><items><items/><item index=\"1\"/></items><items/></solenari>";
  EXPECT_FALSE(parse_block(block, &t.root, text));
  ASSERT_EQ(block.interpret_errors.size(), 1u);
  EXPECT_EQ(block.interpret_errors[0], "Error at line 1: element of type items has no child of type items");
  EXPECT_EQ(t.events, (Events{"start solenari", "done solenari", "start items", "done items", "start items",
                              "done items", "start item", "attr item index=1", "done item", "end item",
                              "end items", "start items", "done items", "end items", "end solenari"}));
}

TEST(ZmlDriver, ErrorTextsOfEveryEvent)
{
  Tree t;
  t.item.refuse_start = true;
  t.item.refused_attributes = {"index"};
  t.item.refuse_done = true;
  t.item.refuse_text = true;
  t.item.refuse_end = true;
  RecordingDataBlock block;
  std::string text =
      "<solenari><items>\n"
      "<Item index=\"7\" other=\"ok\">x</Item>\n"
      "</items></solenari>";
  EXPECT_FALSE(parse_block(block, &t.root, text));
  EXPECT_EQ(block.interpret_errors,
            (std::vector<std::string>{
                "Error at line 2 in starting with element of type Item: refused start",
                "Error at line 2 with element of type Item, attribute tag index and value 7: refused attribute",
                "Error at line 2 in handling the attributes of element of type Item: refused done",
                "Error at line 2 in character data for element of type item: refused text",
                "Error at line 2 in finishing with element of type Item: refused end",
            }));
  // A refused attribute does not stop the next one.
  EXPECT_NE(std::find(t.events.begin(), t.events.end(), "attr item other=ok"), t.events.end());
  EXPECT_EQ(block.get_interpret_error_count(), 5);
}

// Expat keeps "index" and "INDEX" apart; the parsers do not. Such an element
// is refused whole: its parser starts (and so drops whatever an earlier
// element left bound) and then hears nothing of it, while its children and
// the elements after it are read as usual.
TEST(ZmlDriver, NameGivenTwiceInAnyCaseRefusesTheElement)
{
  const std::string long_a = std::string(32, 'n') + "a", long_b = std::string(32, 'N') + "b";
  struct Case {
    std::string attributes;
    std::string repeat; // the attribute named in the error; empty: no repeat
  };
  const Case cases[] = {
      {"index='1' INDEX='5'", "INDEX and value 5"},
      {"index='1' other='2' Index='1'", "Index and value 1"},
      {"b='1' a='2' B='3' A='4'", "B and value 3"},
      {"a='1' b='2' A='3' B='4'", "A and value 3"},
      {long_a + "='1' " + long_b + "='2'", long_b + " and value 2"}, // only 32 characters count
      {"item='1' items='2' ITEMS2='3'", ""},
      {"x='1'", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attributes);
    Tree t;
    RecordingDataBlock block;
    const bool ok = parse_block(block, &t.root,
                                "<solenari><items>\n<item " + c.attributes +
                                    ">x</item>\n<item n='7'/></items></solenari>");
    const auto first_item = std::find(t.events.begin(), t.events.end(), "start item");
    const auto next_item = std::find(first_item + 1, t.events.end(), "start item");
    ASSERT_NE(next_item, t.events.end());
    const Events first(first_item, next_item);
    if (c.repeat.empty()) {
      EXPECT_TRUE(ok);
      EXPECT_TRUE(block.interpret_errors.empty());
      EXPECT_EQ(std::count(first.begin(), first.end(), "done item"), 1);
      continue;
    }
    EXPECT_FALSE(ok);
    ASSERT_EQ(block.interpret_errors.size(), 1u);
    EXPECT_EQ(block.interpret_errors[0],
              "Error at line 2 with element of type item, attribute tag " + c.repeat + ": attribute multiply specified");
    // Its text still reaches its parser; the element's own
    // attributes and its end of attributes never do.
    EXPECT_EQ(first, (Events{"start item", "text item [x]", "end item"}));
    EXPECT_EQ(std::vector<std::string>(next_item, next_item + 3),
              (Events{"start item", "attr item n=7", "done item"}));
  }
}

TEST(ZmlDriver, LongMessagesAreCut)
{
  Tree t;
  RecordingDataBlock block;
  std::string name(400, 'q');
  EXPECT_FALSE(parse_block(block, &t.root, "<solenari><" + name + "/></solenari>"));
  ASSERT_EQ(block.interpret_errors.size(), 1u);
  EXPECT_EQ(block.interpret_errors[0].size(), 255u);
  EXPECT_EQ(block.interpret_errors[0].rfind("Error at line 1: element of type solenari has no child of type qqq", 0),
            0u);
}

TEST(ZmlDriver, AttributeValuesAreNotFormats)
{
  Tree t;
  t.item.refused_attributes = {"index"};
  RecordingDataBlock block;
  EXPECT_FALSE(parse_block(block, &t.root, "<solenari><items><item index=\"%s%n%d\"/></items></solenari>"));
  ASSERT_EQ(block.interpret_errors.size(), 1u);
  EXPECT_EQ(block.interpret_errors[0],
            "Error at line 1 with element of type item, attribute tag index and value %s%n%d: refused attribute");
}

TEST(ZmlDriver, SyntaxErrorReportsLineAndKeepsWhatCameBefore)
{
  Tree t;
  RecordingDataBlock block;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(parse_block(block, &t.root, "<solenari>\n<items>\n<item index=\"1\"/>\n<item>\n</solenari>",
                           "[Map Rsrc 128 for Level 0]"));
  std::string err = testing::internal::GetCapturedStderr();
  ASSERT_EQ(block.parse_errors.size(), 1u);
  EXPECT_EQ(block.parse_errors[0], "mismatched tag @5");
  EXPECT_EQ(err, "XML parsing error: mismatched tag at line 5 in object [Map Rsrc 128 for Level 0]\n");
  EXPECT_NE(std::find(t.events.begin(), t.events.end(), "attr item index=1"), t.events.end());
  // The element where the error struck is left: the driver is back at its root.
  EXPECT_EQ(block.CurrentElement, &t.root);
}

TEST(ZmlDriver, UnclosedTagAtTheEnd)
{
  Tree t;
  RecordingDataBlock block;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(parse_block(block, &t.root, "<solenari>\n<items>\n", nullptr));
  std::string err = testing::internal::GetCapturedStderr();
  ASSERT_EQ(block.parse_errors.size(), 1u);
  EXPECT_EQ(block.parse_errors[0].rfind("no element found @", 0), 0u);
  // Without a source name the block is called "[]".
  EXPECT_NE(err.find(" in object []\n"), std::string::npos);
  EXPECT_EQ(t.events, (Events{"start solenari", "done solenari", "start items", "done items"}));
}

TEST(ZmlDriver, NextTextAfterASyntaxErrorStartsAtTheRoot)
{
  Tree t;
  RecordingDataBlock block;
  testing::internal::CaptureStderr();
  // The first text breaks off inside "items"...
  EXPECT_FALSE(parse_block(block, &t.root, "<solenari><items><item></solenari>"));
  testing::internal::GetCapturedStderr();
  t.events.clear();
  // ...and the next one, through the same driver without setting its
  // element again, is looked up from the root.
  block.Buffer = "<solenari><items/></solenari>";
  block.BufLen = int32(strlen(block.Buffer));
  EXPECT_TRUE(block.parse());
  EXPECT_TRUE(block.interpret_errors.empty());
  EXPECT_EQ(t.events, (Events{"start solenari", "done solenari", "start items", "done items", "end items",
                              "end solenari"}));
}

TEST(ZmlDriver, EmptyBlockIsNothingToParse)
{
  Tree t;
  RecordingDataBlock block;
  testing::internal::CaptureStderr();
  EXPECT_TRUE(parse_block(block, &t.root, ""));
  block.Buffer = nullptr;
  block.BufLen = 0;
  EXPECT_TRUE(block.parse());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(t.events.empty());
  EXPECT_TRUE(block.parse_errors.empty());
}

TEST(ZmlDriver, NoCurrentElementParsesNothing)
{
  RecordingDataBlock block;
  block.Buffer = "<solenari/>";
  block.BufLen = 11;
  block.CurrentElement = nullptr;
  EXPECT_FALSE(block.parse());
}

TEST(ZmlDriverDeathTest, BufferMissingForALength)
{
  testing::FLAGS_gtest_death_test_style = "threadsafe";
  Tree t;
  XML_DataBlock block;
  block.CurrentElement = &t.root;
  block.Buffer = nullptr;
  block.BufLen = 5;
  EXPECT_DEATH(block.parse(), "Assertion failed: Buffer");
}

// Recording each error the block shows, a text with n unknown elements.
std::string text_with_errors(int n)
{
  std::string text = "<solenari>";
  for (int i = 0; i < n; ++i) text += "\n<bad" + std::to_string(i + 1) + "/>";
  return text + "\n<items/></solenari>";
}

TEST(ZmlDriver, DataBlockLogsSixErrorsThenOneMoreLine)
{
  struct Case {
    int errors;
    int logged_errors;
    bool more_line;
  };
  const Case cases[] = {{1, 1, false}, {6, 6, false}, {7, 6, true}, {10, 6, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.errors);
    LogCapture log;
    Tree t;
    XML_DataBlock block;
    EXPECT_FALSE(parse_block(block, &t.root, text_with_errors(c.errors)));
    std::vector<std::string> lines = log.lines();
    int errors = 0, more = 0;
    for (const std::string& line : lines) {
      if (line.find("has no child of type bad") != std::string::npos) ++errors;
      if (line.rfind("(more errors not shown)", 0) == 0) ++more;
    }
    EXPECT_EQ(errors, c.logged_errors);
    EXPECT_EQ(more, c.more_line ? 1 : 0);
    // Every error is counted, and elements after the shown ones still apply.
    EXPECT_EQ(block.get_interpret_error_count(), c.errors);
    EXPECT_NE(std::find(t.events.begin(), t.events.end(), "start items"), t.events.end());
    if (c.errors == 7) {
      // The first error's line, at notes level, with the text as it is.
      ASSERT_FALSE(lines.empty());
      EXPECT_EQ(lines[0].rfind("Error at line 2: element of type solenari has no child of type bad1", 0), 0u);
    }
  }
}

TEST(ZmlDriver, DataBlockMessagesAreNotesHiddenBelowThreshold)
{
  LogCapture log;
  set_log_threshold(logDomain, logNoteLevel); // notes are no longer below it
  Tree t;
  XML_DataBlock block;
  EXPECT_FALSE(parse_block(block, &t.root, text_with_errors(2)));
  EXPECT_EQ(log.body().find("has no child"), std::string::npos);
  reset_log_settings();
}

} // namespace
