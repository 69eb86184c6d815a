// Element parser base: name comparison, value readers with their bounds and
// refusal texts, UTF-8 decoding, and the child list.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "XML_ElementParser.h"
#include "zml_fixtures.h"

namespace {

// Each unequal pair of different lengths is tried in both orders, so a comparison that stopped at
// the end of whichever string is shorter would be caught on either side.
TEST(ZmlNames, CompareWithoutCaseOverThirtyTwoCharacters)
{
  EXPECT_TRUE(xml_names_equal("Item", "ITEM"));
  EXPECT_FALSE(xml_names_equal("item", "items"));
  EXPECT_FALSE(xml_names_equal("items", "item"));
  EXPECT_TRUE(xml_names_equal("", ""));
  EXPECT_FALSE(xml_names_equal("", "a"));

  // Forty characters differing only in the 35th: equal, only 32 count.
  std::string a(40, 'x'), b(40, 'x');
  b[34] = 'y';
  EXPECT_TRUE(xml_names_equal(a.c_str(), b.c_str()));
  // Differing in the 32nd: not equal.
  b = a;
  // Index 31 is the last character that counts. Together with the case at index 34, this pins the
  // limit to at least 32 and at most 34 characters. Copying a into b first removes the earlier
  // difference, so only this one is tested.
  b[31] = 'y';
  EXPECT_FALSE(xml_names_equal(a.c_str(), b.c_str()));
  // Only ASCII letters fold: 0xC9 and 0xE9 stay different.
  EXPECT_FALSE(xml_names_equal("\xC9", "\xE9"));
  // Characters next to the letters are not folded onto them.
  EXPECT_FALSE(xml_names_equal("@", "`"));
  // These pairs differ by 0x20, just as A and a do: [ is 0x5B and { is 0x7B. Folding by setting
  // that bit without checking for a letter would make them equal.
  EXPECT_FALSE(xml_names_equal("[", "{"));
}

TEST(ZmlBooleans, TextsInAnyCase)
{
  struct Case {
    const char* text;
    bool ok;
    // For a refused text this is no expected result. It only picks the starting value, which must
    // then survive the call.
    bool value;
  };
  const Case cases[] = {
      {"1", true, true},      {"t", true, true},      {"T", true, true},        {"true", true, true},
      {"TRUE", true, true},   {"0", true, false},     {"f", true, false},       {"false", true, false},
      {"False", true, false}, {"yes", false, false},  {"", false, false},       {"tru", false, false},
      {" 1", false, false},   {"1 ", false, false},   {"truex", false, false},  {"2", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    XML_ElementParser p("p");
    // Starting from the opposite of the expected value exposes a reader that returns true without
    // storing. For "0" the target starts true and must end false.
    bool value = !c.value;
    bool was = value;
    EXPECT_EQ(p.read_boolean_value(c.text, value), c.ok);
    if (c.ok) {
      EXPECT_EQ(value, c.value);
    } else {
      EXPECT_EQ(value, was);
      EXPECT_STREQ(p.get_error_string(), "bad boolean value");
    }
  }

  XML_ElementParser p("p");
  // 7 is neither 0 nor 1, so a successful read has to overwrite it. The refused "yes" below must
  // then leave the 1 from the call before it.
  int16 s = 7;
  EXPECT_TRUE(p.read_boolean_value_as_short("t", s));
  EXPECT_EQ(s, 1);
  EXPECT_FALSE(p.read_boolean_value_as_short("yes", s));
  EXPECT_EQ(s, 1);
  int32 i = 7;
  EXPECT_TRUE(p.read_boolean_value_as_int("FALSE", i));
  EXPECT_EQ(i, 0);

  bool b = false;
  EXPECT_TRUE(parse_boolean_text("T", b));
  EXPECT_TRUE(b);
  // A null text is refused like a bad one, so a caller of this function need not check for it
  // first.
  EXPECT_FALSE(parse_boolean_text(nullptr, b));
}

TEST(ZmlReaders, InitialErrorString)
{
  // The error text is readable before any reader has failed, so callers can print it without
  // tracking whether one did.
  XML_ElementParser p("p");
  EXPECT_STREQ(p.get_error_string(), "initial error string");
}

TEST(ZmlReaders, RefusalTexts)
{
  // One parser goes through all the setters, so each must replace the text left by the one before.
  XML_ElementParser p("p");
  p.set_unrecognized_tag_error();
  EXPECT_STREQ(p.get_error_string(), "unrecognized tag");
  p.set_attributes_missing_error();
  EXPECT_STREQ(p.get_error_string(), "attributes missing");
  p.set_bad_number_error();
  EXPECT_STREQ(p.get_error_string(), "bad numerical value");
  p.set_out_of_range_error();
  EXPECT_STREQ(p.get_error_string(), "out of range");
  p.set_bad_boolean_error();
  EXPECT_STREQ(p.get_error_string(), "bad boolean value");
  p.set_error_string("attribute multiply specified");
  EXPECT_STREQ(p.get_error_string(), "attribute multiply specified");
}

// Outcome of one reader call: read, or refused with its text; and what the
// target holds afterwards (it starts at 99).
struct IntCase {
  const char* text;
  const char* error; // nullptr: accepted
  // Held as int64 so that one row type serves every integer reader here: 4294967295 does not fit
  // an int32, and -32768 does not fit an unsigned type.
  int64 after;
};

TEST(ZmlReaders, Int16)
{
  // Reading is decimal and stops at the first character that cannot continue the number, so "3.9"
  // gives 3 and "0x10" gives 0. No digits at all is a bad number, while digits beyond the type are
  // out of range. The range must be checked before narrowing: 70000 cut to 16 bits would pass as
  // 4464.
  const IntCase cases[] = {
      {"12", nullptr, 12},
      {"  -7", nullptr, -7},
      {"+5", nullptr, 5},
      {"\t\n 42", nullptr, 42},
      {"12abc", nullptr, 12},
      {"3.9", nullptr, 3},
      {"32767", nullptr, 32767},
      {"-32768", nullptr, -32768},
      {"0x10", nullptr, 0},
      {"abc", "bad numerical value", 99},
      {"", "bad numerical value", 99},
      {"-", "bad numerical value", 99},
      {"+-1", "bad numerical value", 99},
      {" ", "bad numerical value", 99},
      {"32768", "out of range", 99},
      {"-32769", "out of range", 99},
      {"70000", "out of range", 99},
      {"99999999999999999999999999", "out of range", 99},
  };
  for (const IntCase& c : cases) {
    SCOPED_TRACE(c.text);
    XML_ElementParser p("p");
    // No accepted row yields 99, so finding it afterwards proves that a refused text stored
    // nothing.
    int16 v = 99;
    bool ok = p.read_int16_value(c.text, v);
    EXPECT_EQ(ok, c.error == nullptr);
    if (c.error) {
      EXPECT_STREQ(p.get_error_string(), c.error);
    }
    EXPECT_EQ(v, c.after);
  }
}

TEST(ZmlReaders, UnsignedRefuseNegativeAndTooLarge)
{
  // A plain conversion to 16 bits would turn "-1" into 65535 and "65536" into 0, both of which
  // look valid. The expected refusals rule that out.
  const IntCase cases16[] = {
      {"65535", nullptr, 65535}, {"0", nullptr, 0},         {"65536", "out of range", 99},
      {"-1", "out of range", 99}, {"x", "bad numerical value", 99},
  };
  for (const IntCase& c : cases16) {
    SCOPED_TRACE(c.text);
    XML_ElementParser p("p");
    uint16 v = 99;
    EXPECT_EQ(p.read_uint16_value(c.text, v), c.error == nullptr);
    if (c.error) {
      EXPECT_STREQ(p.get_error_string(), c.error);
    }
    EXPECT_EQ(v, c.after);
  }
  // The accepted maximum is above the int32 limit, so the text has to be read in a wider or
  // unsigned type. One more, 4294967296, would wrap to 0 if it were merely narrowed.
  const IntCase cases32[] = {
      {"4294967295", nullptr, 4294967295LL}, {"4294967296", "out of range", 99},
      {"-1", "out of range", 99},            {"", "bad numerical value", 99},
  };
  for (const IntCase& c : cases32) {
    SCOPED_TRACE(c.text);
    XML_ElementParser p("p");
    uint32 v = 99;
    EXPECT_EQ(p.read_uint32_value(c.text, v), c.error == nullptr);
    if (c.error) {
      EXPECT_STREQ(p.get_error_string(), c.error);
    }
    EXPECT_EQ(v, c.after);
  }
}

TEST(ZmlReaders, Int32)
{
  // Both limits are accepted and one step past each is refused. "1e3" gives 1 and not 1000,
  // because an integer reader stops at the e.
  const IntCase cases[] = {
      {"2147483647", nullptr, 2147483647LL},
      {"-2147483648", nullptr, -2147483648LL},
      {"2147483648", "out of range", 99},
      {"-2147483649", "out of range", 99},
      {"1e3", nullptr, 1},
      {"q", "bad numerical value", 99},
  };
  for (const IntCase& c : cases) {
    SCOPED_TRACE(c.text);
    XML_ElementParser p("p");
    int32 v = 99;
    EXPECT_EQ(p.read_int32_value(c.text, v), c.error == nullptr);
    if (c.error) {
      EXPECT_STREQ(p.get_error_string(), c.error);
    }
    EXPECT_EQ(v, c.after);
  }
}

// Two checks run in order. A value outside the type is refused with the target untouched; a value
// that fits the type but not the caller's bounds is stored first. Both give the same text, so
// after a refusal a caller cannot rely on the target still holding its old value.
TEST(ZmlReaders, BoundedStoreThenRefuse)
{
  XML_ElementParser p("p");
  int16 v = 99;
  // Read, but outside the bounds: stored, then refused.
  EXPECT_FALSE(p.read_bounded_int16_value("300", v, 0, 255));
  EXPECT_STREQ(p.get_error_string(), "out of range");
  EXPECT_EQ(v, 300);
  v = 99;
  EXPECT_TRUE(p.read_bounded_int16_value("12abc", v, 0, 255));
  EXPECT_EQ(v, 12);
  v = 99;
  EXPECT_FALSE(p.read_bounded_int16_value("abc", v, 0, 255));
  EXPECT_STREQ(p.get_error_string(), "bad numerical value");
  EXPECT_EQ(v, 99);
  // The bounds are inclusive.
  EXPECT_TRUE(p.read_bounded_int16_value("0", v, 0, 255));
  EXPECT_TRUE(p.read_bounded_int16_value("255", v, 0, 255));
  EXPECT_FALSE(p.read_bounded_int16_value("-1", v, 0, 255));
  EXPECT_EQ(v, -1);
  // Outside the type: nothing to store.
  v = 99;
  // 40000 is above 32767, so it fails at the type check before the bounds matter. Narrowed, it
  // would have appeared as -25536.
  EXPECT_FALSE(p.read_bounded_int16_value("40000", v, 0, 255));
  EXPECT_STREQ(p.get_error_string(), "out of range");
  EXPECT_EQ(v, 99);

  // The unsigned reader follows the same order: 40 fits a uint16 and is stored despite the bound
  // of 31, but -3 does not fit and leaves the 9.
  uint16 u = 9;
  EXPECT_FALSE(p.read_bounded_uint16_value("40", u, 0, 31));
  EXPECT_EQ(u, 40);
  u = 9;
  EXPECT_FALSE(p.read_bounded_uint16_value("-3", u, 0, 31));
  EXPECT_EQ(u, 9);

  int32 i = 9;
  EXPECT_FALSE(p.read_bounded_int32_value("-5", i, -4, 4));
  EXPECT_EQ(i, -5);
  EXPECT_TRUE(p.read_bounded_int32_value("-4", i, -4, 4));

  uint32 w = 9;
  EXPECT_FALSE(p.read_bounded_uint32_value("100", w, 1, 10));
  EXPECT_EQ(w, 100u);
  EXPECT_TRUE(p.read_bounded_uint32_value("10", w, 1, 10));
}

TEST(ZmlReaders, Float)
{
  struct Case {
    const char* text;
    const char* error;
    float after;
  };
  // The accepted values are exact in binary, so plain equality is enough. 1e39 fits a double but
  // not a float, and 1e400 fits neither, yet both must give the same refusal. The words for
  // infinity and not-a-number, which the C library's conversions accept, count as bad numbers.
  const Case cases[] = {
      {"0.5", nullptr, 0.5f},
      {"  -1.25e2xyz", nullptr, -125.0f},
      {"3", nullptr, 3.0f},
      {".5", nullptr, 0.5f},
      {"abc", "bad numerical value", 9.0f},
      {"", "bad numerical value", 9.0f},
      {"nan", "bad numerical value", 9.0f},
      {"NaN", "bad numerical value", 9.0f},
      {"inf", "bad numerical value", 9.0f},
      {"-Infinity", "bad numerical value", 9.0f},
      {"1e39", "out of range", 9.0f},
      {"1e400", "out of range", 9.0f},
      {"-1e39", "out of range", 9.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    XML_ElementParser p("p");
    float v = 9.0f;
    EXPECT_EQ(p.read_float_value(c.text, v), c.error == nullptr);
    if (c.error) {
      EXPECT_STREQ(p.get_error_string(), c.error);
    }
    EXPECT_EQ(v, c.after);
  }
}

std::string decode(const std::string& bytes, int max = 255)
{
  // One spare byte lies beyond max, and everything is filled with 0x7F. The decoder turns 127 into
  // $, so this filler cannot be mistaken for output.
  std::vector<char> out(size_t(max) + 1, '\x7f');
  int n = decode_utf8_to_8bit(bytes.data(), int(bytes.size()), out.data(), max);
  EXPECT_LE(n, max);
  // Nothing is written past the count returned.
  if (n < max) {
    EXPECT_EQ(out[size_t(n)], '\x7f');
  }
  return std::string(out.data(), size_t(n));
}

TEST(ZmlText, Utf8Vectors)
{
  struct Case {
    // Strings with a length, not C strings, because one row holds a zero byte. That row passes its
    // length of 3 explicitly, or the text would end at the zero.
    std::string in;
    std::string out;
  };
  // Worked example: C3 A9 gives 3 * 64 + 0x29 = 0xE9, and the overlong C1 81 gives 1 * 64 + 1 =
  // 0x41, the letter A. Letters after an escape are written as \x41 because a hex escape swallows
  // any hex digits that follow it.
  const Case cases[] = {
      {"\xC3\xA9", "\xE9"},                   // one character of two bytes
      {"A\nB", "A$B"},                        // a line break becomes $
      {"A\tB\rC", "A$B$C"},                   // so does every character below 32
      {"\x7F", "$"},                          // and 127
      {"\xE2\x82\xAC", "$"},                  // and a code point above 255
      {"\xF0\x9F\x98\x80", "$"},              // four bytes
      {"\xC3\x41\x42", "B"},                  // the broken sequence and its breaker are dropped
      {"\x80\x41", "A"},                      // a lone continuation byte is dropped
      {"\xFE\xFF\x41", "A"},                  // bytes that start nothing are dropped
      {"\xC2\x80\xC2\x9F", "\x80\x9F"},       // 128 to 159 pass through
      {"\xC2\xA0\xC3\xBF", "\xA0\xFF"},       // 160 to 255 are Latin-1
      {"\xC1\x81", "A"},                      // an overlong form counts by its value
      {"\xE0\x80\x80", "$"},                  // overlong zero
      {"\xF8\x88\x80\x80\x80", "$"},          // five bytes
      {"\xFC\x84\x80\x80\x80\x80", "$"},      // six bytes
      {"\xE2\x82", ""},                       // cut short at the end: nothing
      {"abc\xC3", "abc"},
      {std::string("a\0b", 3), "a$b"},        // a zero byte is a character below 32
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.in));
    EXPECT_EQ(decode(c.in), c.out);
  }
  EXPECT_EQ(decode("ABC", 2), "AB");
  // The limit counts characters written, not bytes read: four of the six input bytes are used to
  // fill two places.
  EXPECT_EQ(decode("\xC3\xA9\xC3\xA9\xC3\xA9", 2), "\xE9\xE9");
  EXPECT_EQ(decode("", 5), "");
  EXPECT_EQ(decode("abc", 0), "");
}

TEST(ZmlText, CStringAndPString)
{
  // Room for three characters, the terminator and one guard byte. The limit passed leaves out the
  // terminator, so a buffer needs one byte more than that limit.
  char c[5];
  std::memset(c, 'z', sizeof(c));
  EXPECT_EQ(utf8_to_cstring("ABCD", 4, c, 3), 3);
  EXPECT_EQ(std::string(c, 4), std::string("ABC\0", 4));
  EXPECT_EQ(c[4], 'z');

  // One length byte, up to 255 characters and a spare byte. The length counts decoded characters,
  // so the four input bytes below give 3.
  unsigned char p[257];
  std::memset(p, 'z', sizeof(p));
  EXPECT_EQ(utf8_to_pstring("h\xC3\xA9!", 4, p, 255), 3);
  EXPECT_EQ(p[0], 3);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(p + 1), 3), "h\xE9!");

  std::string long_text(300, 'q');
  // 255 is the most a single length byte can state, so the remaining 45 characters are dropped.
  EXPECT_EQ(utf8_to_pstring(long_text.data(), int(long_text.size()), p, 255), 255);
  EXPECT_EQ(p[0], 255);
  EXPECT_EQ(p[255], 'q');
}

TEST(ZmlTree, AttachLookupAndReset)
{
  // All the parsers append to this one list, which is what makes the order of resets across
  // different parsers visible.
  std::vector<std::string> events;
  RecordingParser root("", events), a("a", events), b("b", events), a_again("A", events), c("c", events);
  root.attach_child(&a);
  root.attach_child(&b);
  root.attach_child(&a_again); // same name as a: nothing happens
  a.attach_child(&c);
  ASSERT_EQ(root.get_children().size(), 2u);
  EXPECT_EQ(root.lookup_child("A"), &a);
  EXPECT_EQ(root.lookup_child("b"), &b);
  // Lookup covers direct children only: c hangs under a and is not found from the root.
  EXPECT_EQ(root.lookup_child("c"), nullptr);
  EXPECT_TRUE(b.has_name("B"));

  root.reset_descendant_values();
  // Each child, then its own descendants; the root itself is not reset.
  EXPECT_EQ(events, (std::vector<std::string>{"reset a", "reset c", "reset b"}));

  // A parser under two parents is reset once for each.
  events.clear();
  // Attaching c here does not detach it from a, so a shared parser's reset must bear being run
  // more than once in a pass.
  b.attach_child(&c);
  root.reset_descendant_values();
  EXPECT_EQ(events, (std::vector<std::string>{"reset a", "reset c", "reset b", "reset c"}));
}

} // namespace
