// The "logging" element: threshold, locations and flushing from ZML, seen
// through what the log then writes.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "Logging.h"
#include "XML_DataBlock.h"
#include "log_capture.h"
#include "zml_fixtures.h"

namespace {

// The logging element works on the program's one logger, so its effect is checked by writing
// messages and looking at the log text. The parser from get_logging_parser is shared as well and
// is attached to a fresh small tree for each test.
struct LoggingZml : testing::Test {
  LogCapture log;
  XML_ElementParser root{""};
  XML_ElementParser solenari{"solenari"};
  RecordingDataBlock block;

  LoggingZml()
  {
    root.attach_child(&solenari);
    solenari.attach_child(get_logging_parser());
  }
  // The settings belong to the logger and not to the fixture, so without this a threshold set by
  // one test would still hold in the next.
  ~LoggingZml() override { reset_log_settings(); }

  bool parse(const std::string& body)
  {
    // The block serves several calls within a test, so errors of the call before must not be
    // counted again.
    block.interpret_errors.clear();
    return parse_block(block, &root, "<solenari><logging>" + body + "</logging></solenari>");
  }

  // The file as it stands on disk, without flushing the log first.
  std::string on_disk() const
  {
    // A separate stream sees what has reached the file and not what the logger still holds, which
    // is the difference the flush test looks for.
    std::ifstream in(log.path(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

TEST_F(LoggingZml, ThresholdAndLocations)
{
  // A message is written when its level is below the threshold: with 50, level 45 goes out and
  // level 50 does not.
  EXPECT_TRUE(parse("<logging_domain domain='global' threshhold='50' show_locations='false'/>"));
  current_logger()->log_message(logDomain, 45, "f.cpp", 12, "level forty-five");
  current_logger()->log_message(logDomain, 50, "f.cpp", 13, "level fifty");
  std::string body = log.body();
  EXPECT_NE(body.find("level forty-five\n"), std::string::npos);
  EXPECT_EQ(body.find("(f.cpp:12)"), std::string::npos);
  EXPECT_EQ(body.find("level fifty"), std::string::npos);

  // Element and attribute names match in any letter case, and 'T' is read as true. The domain's
  // value does not limit the settings: they apply to logDomain here as well.
  EXPECT_TRUE(parse("<LOGGING_DOMAIN Domain='anything' Show_Locations='T' THRESHHOLD='10'/>"));
  current_logger()->log_message(logDomain, 5, "f.cpp", 14, "level five");
  current_logger()->log_message(logDomain, 10, "f.cpp", 15, "level ten");
  body = log.body();
  EXPECT_NE(body.find("level five (f.cpp:14)\n"), std::string::npos);
  EXPECT_EQ(body.find("level ten"), std::string::npos);
}

TEST_F(LoggingZml, FlushAfterEachMessage)
{
  current_logger()->log_message(logDomain, 0, "f.cpp", 1, "buffered");
  // This makes sure that the message really is waiting. If it were already on disk, the check
  // after the element would prove nothing.
  EXPECT_EQ(on_disk().find("buffered"), std::string::npos);
  EXPECT_TRUE(parse("<logging_domain domain='global' flush='1'/>"));
  // Turning flushing on writes out what waited, and every message after.
  EXPECT_NE(on_disk().find("buffered"), std::string::npos);
  current_logger()->log_message(logDomain, 0, "f.cpp", 2, "at once");
  EXPECT_NE(on_disk().find("at once"), std::string::npos);
}

TEST_F(LoggingZml, DomainRules)
{
  // Only the domain: accepted, changes nothing.
  EXPECT_TRUE(parse("<logging_domain domain='global'/>"));
  EXPECT_TRUE(parse("<logging_domain/>"));

  struct Case {
    const char* element;
    const char* error;
  };
  // An empty domain counts as a missing one. The attribute is spelled "threshhold", so "threshold"
  // is an unknown name. The value 40000 is a number but lies beyond the 16-bit maximum of 32767,
  // hence a range error and not a numerical one.
  const Case cases[] = {
      {"<logging_domain threshhold='0'/>", "element of type logging_domain: attributes missing"},
      {"<logging_domain domain='' flush='true'/>", "element of type logging_domain: attributes missing"},
      {"<logging_domain domain='global' threshold='0'/>", "attribute tag threshold and value 0: unrecognized tag"},
      {"<logging_domain domain='global' threshhold='low'/>", "value low: bad numerical value"},
      {"<logging_domain domain='global' threshhold='40000'/>", "value 40000: out of range"},
      {"<logging_domain domain='global' flush='yes'/>", "value yes: bad boolean value"},
      {"<logging_domain domain='global' show_locations='2'/>", "value 2: bad boolean value"},
      {"<logging_domain domain='global' threshhold='1' THRESHHOLD='2'/>",
       "attribute tag THRESHHOLD and value 2: attribute multiply specified"},
      {"<logging_domain domain='a' DOMAIN='b'/>", "attribute tag DOMAIN and value b: attribute multiply specified"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.element);
    EXPECT_FALSE(parse(c.element));
    EXPECT_TRUE(reported_reasons(block.interpret_errors, {c.error}, zml_errors_named::first_ones));
  }

  // A name given twice is refused by the driver before the element hears
  // any of it, an empty second domain too.
  EXPECT_FALSE(parse("<logging_domain domain='a' DOMAIN='' threshhold='45'/>"));
  ASSERT_EQ(block.interpret_errors.size(), 1u);
  EXPECT_NE(block.interpret_errors[0].find("attribute tag DOMAIN and value : attribute multiply specified"),
            std::string::npos)
      << block.interpret_errors[0];
}

TEST_F(LoggingZml, RefusedValuesAreNotApplied)
{
  // Four elements, each refused for another reason: not a number, out of range, no domain, not a
  // boolean.
  EXPECT_FALSE(parse("<logging_domain domain='global' threshhold='low'/>"
                     "<logging_domain domain='global' threshhold='99999'/>"
                     "<logging_domain threshhold='0'/>"
                     "<logging_domain domain='global' show_locations='off'/>"));
  // Levels 40 and 39 sit on either side of the threshold in force before the elements. That 39 is
  // written and 40 is not shows it unchanged, and the location after "thirty-nine" shows the same
  // for show_locations.
  current_logger()->log_message(logDomain, 40, "f.cpp", 7, "forty");
  current_logger()->log_message(logDomain, 39, "f.cpp", 8, "thirty-nine");
  std::string body = log.body();
  EXPECT_EQ(body.find("forty"), std::string::npos);
  EXPECT_NE(body.find("thirty-nine (f.cpp:8)\n"), std::string::npos);
}

TEST_F(LoggingZml, ValuesGivenBeforeARefusalStillApplyWhenTheDomainIsThere)
{
  // The bad flush value is refused alone. The threshold of 60 still counts, since level 55 would
  // not be written under the 40 that holds otherwise.
  EXPECT_FALSE(parse("<logging_domain domain='global' threshhold='60' flush='maybe'/>"));
  current_logger()->log_message(logDomain, 55, "f.cpp", 1, "fifty-five");
  EXPECT_NE(log.body().find("fifty-five"), std::string::npos);
}

TEST_F(LoggingZml, PresenceIsPerElement)
{
  // The second element must be taken on its own values. Level 25 is below both 50 and the starting
  // threshold of 40, so its absence can come from the 20 alone.
  EXPECT_TRUE(parse("<logging_domain domain='global' threshhold='50'/>"
                    "<logging_domain domain='global' threshhold='20'/>"));
  current_logger()->log_message(logDomain, 25, "f.cpp", 1, "twenty-five");
  EXPECT_EQ(log.body().find("twenty-five"), std::string::npos);
}

} // namespace
