// The shared "color", "damage" and "shape" elements, read under owners that
// bind them as the text is read.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ColorParser.h"
#include "DamageParser.h"
#include "ShapesParser.h"
#include "XML_DataBlock.h"
#include "map.h"
#include "zml_fixtures.h"

namespace {

// An owner element that runs a binding each time it starts, as owners do.
class BindingOwner : public XML_ElementParser {
public:
  // Inside the initializer, bind names the parameter within the parentheses and the member outside
  // them, so the callable is moved from the one into the other.
  BindingOwner(const char* name, std::function<void()> bind) : XML_ElementParser(name), bind(std::move(bind)) {}
  // The binding runs while the text is being read, so it picks up whatever its captured variables
  // hold at that moment. Tests rely on this when they change a target or a flag between two
  // parses.
  bool on_start() override
  {
    bind();
    return true;
  }

private:
  std::function<void()> bind;
};

// The errors are a copy, since the block that gathered them is local to parse_under and is gone
// when the caller looks at them.
struct Parsed {
  bool ok;
  std::vector<std::string> errors;
};

// Wraps the body in the owner's own tag and parses it under a fresh unnamed root. With the owner
// "colors" and the body "<color/>" the text becomes "<colors><color/></colors>". The root and the
// block are new in each call, so errors from one call never show up in the next. The owner is
// attached by pointer and stays the caller's.
Parsed parse_under(XML_ElementParser& owner, const std::string& body)
{
  XML_ElementParser root("");
  root.attach_child(&owner);
  RecordingDataBlock block;
  std::string text = std::string("<") + owner.get_name() + ">" + body + "</" + owner.get_name() + ">";
  bool ok = parse_block(block, &root, text);
  return {ok, block.interpret_errors};
}

// Compares the stored integers exactly, with no tolerance, so a channel that is rounded the wrong
// way by one counts as different.
bool same_colour(const rgb_color& a, const rgb_color& b)
{
  return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// ---- color ----

struct ColorFixture : testing::Test {
  rgb_color list[4];
  // The list is bound with its length 4, which makes 0 to 3 the usable indexes. The lambda
  // captures the fixture and hands over the list again whenever the owner starts.
  BindingOwner owner{"colors", [this] { bind_color_parser(list, 4); }};
  ColorFixture()
  {
    // These values mark an untouched entry. The channel values in these tests scale to 0, 16384,
    // 32768 or 65535, so a written entry cannot be mistaken for 1, 2, 3.
    for (rgb_color& c : list) c = {1, 2, 3};
    owner.attach_child(get_color_parser());
  }
};

// A channel is multiplied by 65535 and rounded to the nearest integer: 0.5 gives 32767.5 and is
// stored as 32768.
TEST_F(ColorFixture, ChannelsScaleRoundAndClamp)
{
  Parsed r = parse_under(owner, "<color red=\"1\" green=\"0.5\" blue=\"0\" index=\"3\"/>");
  EXPECT_TRUE(r.ok);
  EXPECT_TRUE(same_colour(list[3], {65535, 32768, 0}));
  EXPECT_TRUE(same_colour(list[0], {1, 2, 3}));

  struct Case {
    const char* value;
    uint16 stored;
  };
  // Values outside 0 to 1 are accepted and clamped, not refused. Inside the range, 0.25 gives
  // 16383.75 and rounds to 16384, while 0.0000001 gives about 0.0066 and rounds to 0.
  const Case cases[] = {
      {"1.5", 65535}, {"-0.2", 0}, {"0.25", 16384}, {"1e30", 65535}, {"-1e30", 0}, {"0.0000001", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    r = parse_under(owner, std::string("<color index='1' green='0' blue='0' red='") + c.value + "'/>");
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(list[1].red, c.stored);
  }
}

TEST_F(ColorFixture, RefusalsChangeNothing)
{
  // Index 4 is the first one past the four entries. It causes two errors: one for the value
  // itself, and one at the end of the attributes, because a refused index does not count as given.
  Parsed r = parse_under(owner, "<color red='1' green='1' blue='1' index='4'/>");
  EXPECT_FALSE(r.ok);
  ASSERT_EQ(r.errors.size(), 2u);
  EXPECT_NE(r.errors[0].find("attribute tag index and value 4: out of range"), std::string::npos);
  EXPECT_NE(r.errors[1].find("in handling the attributes of element of type color: attributes missing"),
            std::string::npos);
  for (const rgb_color& c : list) EXPECT_TRUE(same_colour(c, {1, 2, 3}));

  // All of these aim at entry 0, so one comparison serves them all. The last two repeat a name in
  // another case: XML takes "red" and "Red" as two attributes, but the parser matches names
  // without regard to case and refuses the repetition. The value of "Red" is itself in range, so
  // the repetition alone is at fault there.
  const char* incomplete[] = {
      "<color green='1' blue='1' index='0'/>",
      "<color red='1' blue='1' index='0'/>",
      "<color red='1' green='1' index='0'/>",
      "<color red='1' green='1' blue='1'/>",
      "<color red='nan' green='1' blue='1' index='0'/>",
      "<color red='x' green='1' blue='1' index='0'/>",
      "<color red='1' green='1' blue='1' index='0' INDEX='9'/>",
      "<color red='1' green='1' blue='1' Red='0' index='0'/>",
  };
  for (const char* text : incomplete) {
    SCOPED_TRACE(text);
    r = parse_under(owner, text);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(same_colour(list[0], {1, 2, 3}));
  }

  r = parse_under(owner, "<color red='1' green='1' blue='1' index='0' alpha='1'/>");
  // A single error shows that the unknown attribute is reported without a further complaint about
  // missing ones.
  ASSERT_EQ(r.errors.size(), 1u);
  EXPECT_NE(r.errors[0].find("attribute tag alpha and value 1: unrecognized tag"), std::string::npos);
  // The colour itself was complete and is stored.
  EXPECT_TRUE(same_colour(list[0], {65535, 65535, 65535}));
}

TEST_F(ColorFixture, PresenceIsPerElement)
{
  // The second element must not borrow the first one's channels.
  Parsed r = parse_under(owner, "<color red='1' green='1' blue='1' index='0'/><color red='0' index='2'/>");
  // The result covers the whole text, so the incomplete second element makes it false although the
  // first one is complete.
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(same_colour(list[2], {1, 2, 3}));
}

TEST(ColorSingle, ListLengthZeroMeansEntryZeroWithoutIndex)
{
  rgb_color single = {5, 5, 5};
  // A length of 0 stands for a single colour with no index attribute. Here an element without an
  // index is complete, whereas the same element under the four-entry list is refused.
  BindingOwner owner("single", [&] { bind_color_parser(&single, 0); });
  owner.attach_child(get_color_parser());
  Parsed r = parse_under(owner, "<color red='0' green='1' blue='0'/>");
  EXPECT_TRUE(r.ok);
  EXPECT_TRUE(same_colour(single, {0, 65535, 0}));

  // With an index: refused as unrecognized, and the colour still goes into entry 0.
  r = parse_under(owner, "<color red='1' green='0' blue='0' index='0'/>");
  EXPECT_FALSE(r.ok);
  ASSERT_EQ(r.errors.size(), 1u);
  EXPECT_NE(r.errors[0].find("attribute tag index and value 0: unrecognized tag"), std::string::npos);
  EXPECT_TRUE(same_colour(single, {65535, 0, 0}));
}

TEST(ColorSharing, EachOwnerWritesIntoItsOwnList)
{
  // Both lists start at zero, which lets the last check tell that nothing was written to
  // second[0].
  rgb_color first[2] = {}, second[2] = {};
  BindingOwner a("a", [&] { bind_color_parser(first, 2); });
  BindingOwner b("b", [&] { bind_color_parser(second, 2); });
  a.attach_child(get_color_parser());
  b.attach_child(get_color_parser());
  XML_ElementParser top("top");
  top.attach_child(&a);
  top.attach_child(&b);
  XML_ElementParser root("");
  root.attach_child(&top);
  RecordingDataBlock block;
  // The owners come in the order a, b, a. The third colour must land in first[0], which needs a to
  // bind its list again at its second start. If b's binding were still in force, second[0] would
  // receive the green instead.
  EXPECT_TRUE(parse_block(block, &root,
                          "<top><a><color index='1' red='1' green='0' blue='0'/></a>"
                          "<b><color index='1' red='0' green='0' blue='1'/></b>"
                          "<a><color index='0' red='0' green='1' blue='0'/></a></top>"));
  EXPECT_TRUE(same_colour(first[1], {65535, 0, 0}));
  EXPECT_TRUE(same_colour(first[0], {0, 65535, 0}));
  EXPECT_TRUE(same_colour(second[1], {0, 0, 65535}));
  EXPECT_TRUE(same_colour(second[0], {0, 0, 0}));
}

TEST(ColorDeathTest, UnboundListIsFatal)
{
  // In this style GoogleTest runs the test program anew for the death check instead of continuing
  // in a plain fork. It restores its flags after each test, so the setting does not leak into
  // others.
  testing::FLAGS_gtest_death_test_style = "threadsafe";
  BindingOwner owner("unbound", [] { bind_color_parser(nullptr, 0); });
  owner.attach_child(get_color_parser());
  EXPECT_DEATH(parse_under(owner, "<color red='1' green='1' blue='1'/>"), "Assertion failed: ColorList");
}

// ---- damage ----

struct DamageFixture : testing::Test {
  // The starting values in order are type 3, flags 0, base 10, random 5 and scale 65536, which is
  // 1.0 in 16.16 fixed point. A refused attribute must leave its field at these values.
  damage_definition damage = {3, 0, 10, 5, 65536};
  BindingOwner owner{"liquid", [this] { bind_damage_parser(&damage); }};
  DamageFixture() { owner.attach_child(get_damage_parser()); }
};

TEST_F(DamageFixture, AttributesGoStraightIn)
{
  // The values show that negative numbers are taken for type and base. The scale is stored in
  // 16.16 form: 1.5 times 65536 is 98304.
  Parsed r = parse_under(owner, "<damage type='-1' flags='1' base='-20' random='7' scale='1.5'/>");
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(damage.type, -1);
  EXPECT_EQ(damage.flags, 1);
  EXPECT_EQ(damage.base, -20);
  EXPECT_EQ(damage.random, 7);
  EXPECT_EQ(damage.scale, 98304);
}

TEST_F(DamageFixture, Scale)
{
  struct Case {
    const char* text;
    bool ok;
    _fixed scale;
  };
  // The limits are those of a signed 32-bit number after multiplying by 65536. -32768 gives
  // exactly INT32_MIN. 32768 gives 2147483648, one too many, and is stored as INT32_MAX. Anything
  // beyond, and text that is no finite number, is refused and leaves the 65536 set before the
  // parse.
  const Case cases[] = {
      {"1.5", true, 98304},
      {"-0.5", true, -32768},
      {"0", true, 0},
      {"0.00001", true, 1},         // 0.655 rounds to 1
      {"-0.00001", true, -1},       // halves and above away from 0 on both sides
      {"0.000007", true, 0},        // 0.459 rounds to 0
      {"-32768", true, INT32_MIN},  // fits exactly
      {"32767.99", true, 2147483000},
      {"32768", true, INT32_MAX},   // one past the largest 16.16 value: the largest
      {"32768.01", false, 65536},
      {"-32768.01", false, 65536},
      {"nan", false, 65536},
      {"inf", false, 65536},
      {"big", false, 65536},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Without this reset a refused row would find the scale of the row before it instead of 65536.
    damage.scale = 65536;
    Parsed r = parse_under(owner, std::string("<damage scale='") + c.text + "'/>");
    EXPECT_EQ(r.ok, c.ok);
    // Just below 32768 neighbouring floats are 1/512 apart, so 32767.99 becomes 32767 and 507/512.
    // In 16.16 form that is 2147418112 plus 64896, or 2147483008.
    if (std::string(c.text) == "32767.99") {
      // float 32767.99 is 32767.990234375; times 65536 is 2147483007.99...
      EXPECT_EQ(damage.scale, 2147483008);
    } else {
      EXPECT_EQ(damage.scale, c.scale);
    }
  }
}

TEST_F(DamageFixture, RefusedValuesNeverReachTheRecord)
{
  // Attributes are handled one by one in the order of the text, and so are the errors. Unlike a
  // colour, the element needs no complete set: base is stored at once, although four later
  // attributes are refused, and there is no error about missing ones.
  Parsed r = parse_under(owner, "<damage base='4' type='24' flags='2' random='x' bogus='1'/>");
  EXPECT_FALSE(r.ok);
  ASSERT_EQ(r.errors.size(), 4u);
  EXPECT_NE(r.errors[0].find("attribute tag type and value 24: out of range"), std::string::npos);
  EXPECT_NE(r.errors[1].find("attribute tag flags and value 2: out of range"), std::string::npos);
  EXPECT_NE(r.errors[2].find("attribute tag random and value x: bad numerical value"), std::string::npos);
  EXPECT_NE(r.errors[3].find("attribute tag bogus and value 1: unrecognized tag"), std::string::npos);
  EXPECT_EQ(damage.type, 3);
  EXPECT_EQ(damage.flags, 0);
  EXPECT_EQ(damage.random, 5);
  // What was read before a refusal stays.
  EXPECT_EQ(damage.base, 4);

  // -2 lies just below the accepted -1, and 70000 does not fit in 16 bits. Each element adds one
  // error of its own.
  r = parse_under(owner, "<damage type='-2'/><damage base='70000'/>");
  EXPECT_EQ(r.errors.size(), 2u);
  EXPECT_EQ(damage.type, 3);
  EXPECT_EQ(damage.base, 4);
}

TEST(DamageSharing, RebindingPerElementKeepsRecordsApart)
{
  damage_definition records[3] = {};
  // Counts the "liquid" elements started so far and picks the record for the next one, so the text
  // may hold at most three of them.
  int next = 0;
  // Like liquids: each "liquid" element binds its own record as it starts.
  BindingOwner liquid("liquid", [&] { bind_damage_parser(&records[next++]); });
  liquid.attach_child(get_damage_parser());
  XML_ElementParser liquids("liquids");
  liquids.attach_child(&liquid);
  XML_ElementParser root("");
  root.attach_child(&liquids);
  RecordingDataBlock block;
  EXPECT_TRUE(parse_block(block, &root,
                          "<liquids><liquid><damage base='1'/></liquid><liquid><damage base='2'/></liquid>"
                          "<liquid><damage base='3'/></liquid></liquids>"));
  EXPECT_EQ(records[0].base, 1);
  EXPECT_EQ(records[1].base, 2);
  EXPECT_EQ(records[2].base, 3);
}

// ---- shape ----

struct ShapeFixture : testing::Test {
  // A marker for "not written": none of the results expected from a stored shape equals 0x1234.
  uint16 target = 0x1234;
  bool none_allowed = true;
  // The flag is read when the owner starts, so a test can change none_allowed between parses
  // without building a new owner.
  BindingOwner owner{"item", [this] { bind_shape_parser(&target, none_allowed); }};
  ShapeFixture() { owner.attach_child(get_shape_parser()); }
};

TEST_F(ShapeFixture, Table)
{
  struct Case {
    const char* body;
    bool none_allowed;
    bool ok;
    uint16 target;
  };
  // The result packs clut into the top 3 bits, coll into the next 5 and seq into the low 8. For
  // coll 5, clut 2, seq 17 that is 0x4000 + 0x0500 + 0x11 = 0x4511. "frame" is another name for
  // "seq". An element with no attributes stores 0xFFFF if none is allowed and is refused
  // otherwise. A clut of 9 is reported, yet its low bits, 1, still give 0x2000.
  const Case cases[] = {
      {"coll='5' clut='2' seq='17'", true, true, 0x4511},
      {"coll='5' clut='2' frame='17'", true, true, 0x4511},
      {"COLL='31' SEQ='255' CLUT='7'", true, true, 0xFFFF},
      {"coll='0' seq='0'", true, true, 0x0000},
      {"coll='5' seq='17'", true, true, 0x0511},            // no clut: 0
      {"coll='5' clut='9' seq='17'", true, false, 0x2511},  // refused clut still counts, low 3 bits
      {"", true, true, 0xFFFF},
      {"", false, false, 0x1234},
      {"coll='5'", true, false, 0x1234},
      {"seq='5'", true, false, 0x1234},
      {"coll='32' seq='1'", true, false, 0x1234},
      {"coll='1' seq='256'", true, false, 0x1234},
      {"coll='-1' seq='1'", true, false, 0x1234},
      {"coll='1' seq='1' color='2'", true, false, 0x0101},  // unknown attribute refused, element complete
      {"coll='1' seq='5' frame='300'", true, false, 0x0105},  // the refused frame leaves the given seq
      {"coll='1' frame='5' COLL='40'", true, false, 0x1234}, // a name given twice refuses the element
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    // Put back for each row, so that a refused element is seen to leave the target alone.
    target = 0x1234;
    none_allowed = c.none_allowed;
    Parsed r = parse_under(owner, std::string("<shape ") + c.body + "/>");
    EXPECT_EQ(r.ok, c.ok);
    EXPECT_EQ(target, c.target);
  }
}

TEST_F(ShapeFixture, ColourTableStartsAtZeroInEachElement)
{
  // The first element leaves clut 3 behind in the shared parser: 0x6000 + 0x0100 + 2 = 0x6102. The
  // second gives no clut and must get 0, not that 3.
  Parsed r = parse_under(owner, "<shape coll='1' clut='3' seq='2'/>");
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(target, 0x6102);
  r = parse_under(owner, "<shape coll='1' seq='2'/>");
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(target, 0x0102);
}

TEST_F(ShapeFixture, IncompleteElementSaysAttributesMissing)
{
  // A coll without a seq or frame is the incomplete case. It stays an error even though
  // none_allowed is true here, since that covers an element with neither.
  Parsed r = parse_under(owner, "<shape coll='5'/>");
  ASSERT_EQ(r.errors.size(), 1u);
  EXPECT_NE(r.errors[0].find("in handling the attributes of element of type shape: attributes missing"),
            std::string::npos);
}

TEST(ShapeDeathTest, UnboundTargetIsFatal)
{
  testing::FLAGS_gtest_death_test_style = "threadsafe";
  // With none allowed, an empty shape is complete, so it is the null target that stops the program
  // and not a missing attribute.
  BindingOwner owner("unbound", [] { bind_shape_parser(nullptr, true); });
  owner.attach_child(get_shape_parser());
  EXPECT_DEATH(parse_under(owner, "<shape/>"), "Assertion failed: DescPtr");
}

} // namespace
