// The parser of indexed definition elements over a small table of its own:
// only values that passed reach the record the index names, refused
// elements and their children change nothing, and the reset puts the table
// back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "XML_IndexedDefinitionParser.h"
#include "zml_fixtures.h"

namespace {

// Each part of the record is written by a different route: size and mask by the field table, slots
// by store_values, child_mark by the child element. A table_text difference therefore shows which
// route ran.
struct gadget {
  int16 size;
  uint16 mask;
  int16 slots[3];
  int16 child_mark;
};

// The sizes and masks differ between records, so a write that lands in the wrong record shows up
// in the text.
const gadget BUILT_IN[3] = {{1, 0x10, {7, 8, 9}, 0}, {2, 0x20, {7, 8, 9}, 0}, {3, 0x30, {7, 8, 9}, 0}};
gadget gadgets[3] = {BUILT_IN[0], BUILT_IN[1], BUILT_IN[2]};

// These are positions in gadget_fields and are handed to value_of, so both lists must keep the
// same order.
enum { SIZE_FIELD, MASK_FIELD, SLOT_FIELD, VALUE_FIELD };
// The slot range of 0 to 2 matches the three entries of gadget::slots. Widening it without growing
// the array would let store_values write past the end.
constexpr XML_RecordField<gadget> gadget_fields[] = {
    xml_int16_field("size", &gadget::size, -5, 5),
    xml_uint16_field("mask", &gadget::mask),
    xml_required_int16_value<gadget>("slot", 0, 2),
    xml_required_int16_value<gadget>("value", NONE, 99),
};

class GadgetParser : public XML_IndexedDefinitionParser<gadget, 3> {
public:
  GadgetParser() : XML_IndexedDefinitionParser("gadget", gadgets, gadget_fields) {}
  std::vector<const gadget*> bound;

protected:
  void bind_children(gadget& g) override { bound.push_back(&g); }
  // Slot and value have no member of their own in the table, because one names the array entry
  // that the other goes into. Both are required, so value_of has a given number for each here.
  void store_values(gadget& g) override { g.slots[value_of(SLOT_FIELD)] = int16(value_of(VALUE_FIELD)); }
};

// A child that marks the record its owner has open.
class MarkParser : public XML_ElementParser {
public:
  explicit MarkParser(GadgetParser& owner) : XML_ElementParser("mark"), owner(owner) {}
  bool on_attributes_done() override
  {
    // The write goes to whatever record the owner has bound at this moment. When the owner was
    // refused, that must be a record outside the table, which the refusal rows with a mark child
    // check.
    owner.current_record().child_mark = 55;
    return true;
  }

private:
  GadgetParser& owner;
};

// One text for the whole table lets a test compare every record at once. The built-in table reads
// "1 16 7 8 9 0; 2 32 7 8 9 0; 3 48 7 8 9 0; ".
std::string table_text()
{
  std::string text;
  for (const gadget& g : gadgets)
    text += std::to_string(g.size) + " " + std::to_string(g.mask) + " " + std::to_string(g.slots[0]) + " " +
            std::to_string(g.slots[1]) + " " + std::to_string(g.slots[2]) + " " + std::to_string(g.child_mark) +
            "; ";
  return text;
}

class IndexedDefinition : public testing::Test {
protected:
  IndexedDefinition()
  {
    root.attach_child(&group);
    group.attach_child(&parser);
    parser.attach_child(&mark);
  }
  // The table lives at namespace scope and outlives the fixture, so the reset keeps one test's
  // changes out of the next.
  ~IndexedDefinition() override { root.reset_descendant_values(); }

  bool parse(const std::string& text)
  {
    RecordingDataBlock block;
    bool ok = parse_block(block, &root, "<gadgets>" + text + "</gadgets>");
    errors = block.interpret_errors;
    return ok;
  }

  XML_ElementParser root{""};
  XML_ElementParser group{"gadgets"};
  GadgetParser parser;
  // Declared after parser, because it is built from a reference to it.
  MarkParser mark{parser};
  std::vector<std::string> errors;
};

TEST_F(IndexedDefinition, GivenFieldsReachTheNamedRecordUntilTheReset)
{
  const std::string before = table_text();
  // The values sit on the edges of their ranges, and SIZE shows that letter case does not matter
  // in attribute names. The second element gives neither size nor mask, so record 2 keeps 3 and
  // 48.
  EXPECT_TRUE(parse("<gadget index='1' SIZE='-5' mask='65535' slot='2' value='-1'><mark/></gadget>"
                    "<gadget index='2' slot='0' value='99'/>"));
  EXPECT_EQ(table_text(), "1 16 7 8 9 0; -5 65535 7 8 -1 55; 3 48 99 8 9 0; ");
  // Bound to the scratch record at the start and at the end of each element,
  // to the named record in between.
  ASSERT_EQ(parser.bound.size(), 6u);
  // Each element binds three times, so entries 0 to 2 belong to the first and 3 to 5 to the
  // second. The middle ones, 1 and 4, are the table's own records.
  EXPECT_EQ(parser.bound[1], &gadgets[1]);
  EXPECT_EQ(parser.bound[4], &gadgets[2]);
  for (size_t i : {0u, 2u, 3u, 5u})
    for (const gadget& g : gadgets)
      EXPECT_NE(parser.bound[i], &g) << i;

  root.reset_descendant_values();
  EXPECT_EQ(table_text(), before);
  // The copy is taken afresh after a reset.
  EXPECT_TRUE(parse("<gadget index='0' size='4' slot='1' value='3'/>"));
  // Without this check the comparison after the reset would also pass if the element had changed
  // nothing.
  EXPECT_NE(table_text(), before);
  root.reset_descendant_values();
  EXPECT_EQ(table_text(), before);
}

TEST_F(IndexedDefinition, RefusalsChangeNothingNotEvenThroughTheChildren)
{
  struct row {
    const char* element;
    std::vector<std::string> reasons;
  };
  // A required value that is refused counts as not given, so those rows list "attributes missing"
  // as a second reason. A name given twice has a single reason, since the element goes no further.
  const row rows[] = {
      {"<gadget index='1' Index='7' slot='0' value='1'><mark/></gadget>", {"attribute multiply specified"}},
      {"<gadget index='1' INDEX='1' slot='0' value='1'><mark/></gadget>", {"attribute multiply specified"}},
      {"<gadget index='1' slot='0' SLOT='2' value='1'><mark/></gadget>", {"attribute multiply specified"}},
      {"<gadget index='1' size='2' Size='9' slot='0' value='1'/>", {"attribute multiply specified"}},
      {"<gadget index='3' slot='0' value='1'><mark/></gadget>", {"out of range", "attributes missing"}},
      {"<gadget index='-1' slot='0' value='1'><mark/></gadget>", {"out of range", "attributes missing"}},
      {"<gadget index='x' slot='0' value='1'><mark/></gadget>", {"bad numerical value", "attributes missing"}},
      {"<gadget slot='0' value='1'><mark/></gadget>", {"attributes missing"}},
      {"<gadget index='1' slot='3' value='1'><mark/></gadget>", {"out of range", "attributes missing"}},
      {"<gadget index='1' value='1'><mark/></gadget>", {"attributes missing"}},
      {"<gadget index='1' slot='0' value='100'/>", {"out of range", "attributes missing"}},
      {"<gadget index='1' slot='0' value='1' size='6'/>", {"out of range"}},
      {"<gadget index='1' slot='0' value='1' mask='-1'/>", {"out of range"}},
      {"<gadget index='1' slot='0' value='1' mask='65536'/>", {"out of range"}},
      {"<gadget index='1' slot='0' value='1' colour='2'/>", {"unrecognized tag"}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.element);
    // An accepted element first, so that stale bindings would show.
    ASSERT_TRUE(parse("<gadget index='0' slot='1' value='8'><mark/></gadget>"));
    const std::string before = table_text();
    EXPECT_FALSE(parse(r.element));
    EXPECT_TRUE(reported_reasons(errors, r.reasons));
    // The last rows' refused attribute leaves the rest of the element,
    // which stores value 1 in slot 0 of record 1.
    std::string expected = before;
    // A single reason that is neither a duplicate nor a missing attribute means that an optional
    // attribute was refused. With size='6', record 1 goes from "2 32 7 8 9 0" to "2 32 1 8 9 0".
    // The 55 in record 0 comes from the accepted element, whose 8 equals what slot 1 already held.
    if (r.reasons.size() == 1 && r.reasons[0] != "attribute multiply specified" &&
        r.reasons[0] != "attributes missing")
      expected = "1 16 7 8 9 55; 2 32 1 8 9 0; 3 48 7 8 9 0; ";
    EXPECT_EQ(table_text(), expected);
    // The expected text above is spelled out from the built-in table, so each row has to start
    // from it.
    root.reset_descendant_values();
  }
}

} // namespace
