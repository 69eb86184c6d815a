// The record form of the field-table parser over records of its own: every
// reader, the two refusal rules, the reset rules, a record picked by the
// given values, and the tree builder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "XML_IndexedDefinitionParser.h"
#include "zml_fixtures.h"

namespace {

// The first four members are filled through the field table, stored_by_owner by the parser's
// store_values, and child_mark by the child element, so each way of writing has a member to show
// it.
struct widget {
  int16 width;
  uint16 flags;
  bool shown;
  int32 scale;
  int16 stored_by_owner;
  int16 child_mark;
};

// The members appear in the order of the struct, with shown as 0 or 1. BUILT_IN reads "10 1 0 500
// 0 0".
std::string text_of(const widget& w)
{
  return std::to_string(w.width) + " " + std::to_string(w.flags) + " " + std::to_string(w.shown) + " " +
         std::to_string(w.scale) + " " + std::to_string(w.stored_by_owner) + " " + std::to_string(w.child_mark);
}

// Whole percents, 0 to 100, as a fraction of 1000.
bool read_percent(XML_ElementParser& parser, const char* text, int32& value)
{
  // Left unset on purpose: it is read after read_int16_value has succeeded, and not otherwise.
  int16 percent;
  if (!parser.read_int16_value(text, percent))
    return false;
  // A value such as 101 is a good 16-bit number, so the call above lets it pass and the range has
  // to be checked here. A custom reader reports its own error before it returns false, and it
  // leaves value untouched.
  if (percent < 0 || percent > 100) {
    parser.set_out_of_range_error();
    return false;
  }
  // A scale of '7' is stored as 70, and the largest, '100', as 1000.
  value = percent * 10;
  return true;
}

// Positions in widget_fields, used with was_given and value_of; the two lists must stay in the
// same order.
enum { WIDTH_FIELD, FLAGS_FIELD, SHOWN_FIELD, SCALE_FIELD, OWNER_FIELD };
// Only width is required. The owner field has a null member: its value is checked against -1 to 9
// and kept, but it reaches no record until store_values puts it there.
constexpr XML_RecordField<widget> widget_fields[] = {
    xml_required(xml_int16_field("width", &widget::width, 1, 320)),
    xml_uint16_field("flags", &widget::flags),
    xml_boolean_field("shown", &widget::shown),
    xml_custom_field("scale", read_percent, &widget::scale),
    xml_int16_field<widget>("owner", nullptr, -1, 9),
};

const widget BUILT_IN = {10, 1, false, 500, 0, 0};

class WidgetParser : public XML_FixedRecordParser<widget> {
public:
  WidgetParser(widget& w, XML_ResetRule reset_rule, XML_RefusalRule refusal_rule)
      : XML_FixedRecordParser("widget", w, widget_fields, reset_rule, refusal_rule)
  {
  }
  std::vector<const widget*> bound;

protected:
  // Noting each address lets the tests tell when the children are bound to the real record and
  // when to the scratch one.
  void bind_children(widget& w) override { bound.push_back(&w); }
  void store_values(widget& w) override
  {
    // The attribute is optional, so it must be asked for first. Without the test, an element that
    // gives no owner would overwrite the -1 stored by an earlier one.
    if (was_given(OWNER_FIELD))
      w.stored_by_owner = int16(value_of(OWNER_FIELD));
  }
};

class MarkParser : public XML_ElementParser {
public:
  explicit MarkParser(WidgetParser& owner) : XML_ElementParser("mark"), owner(owner) {}
  bool on_attributes_done() override
  {
    // The mark follows the owner's current record, so it lands in the real record while an
    // accepted element is open and elsewhere when the owner was refused.
    owner.current_record().child_mark = 77;
    return true;
  }

private:
  WidgetParser& owner;
};

struct parse_result {
  bool ok;
  std::vector<std::string> errors;
};

parse_result parse(XML_ElementParser& root, const std::string& text)
{
  // A new block for each call means that the errors returned belong to this text alone.
  RecordingDataBlock block;
  parse_result r;
  r.ok = parse_block(block, &root, text);
  r.errors = block.interpret_errors;
  return r;
}

// The parameter is the refusal rule, so each test of this fixture runs once for every rule listed
// at INSTANTIATE_TEST_SUITE_P.
class FixedRecord : public testing::TestWithParam<XML_RefusalRule> {
protected:
  FixedRecord() { xml_build_tree({{&root, {&parser}}, {&parser, {&mark}}}); }
  ~FixedRecord() override { root.reset_descendant_values(); }

  // The order of the members matters: parser is built on record, and mark on parser.
  widget record = BUILT_IN;
  XML_ElementParser root{""};
  WidgetParser parser{record, XML_ResetRule::restores_built_in, GetParam()};
  MarkParser mark{parser};
};

TEST_P(FixedRecord, EveryReaderReachesTheRecordAndTheResetPutsItBack)
{
  // Width 320 and flags 65535 are the highest values allowed and owner -1 the lowest, while scale
  // 7 becomes 70.
  EXPECT_TRUE(parse(root, "<widget WIDTH='320' flags='65535' shown='true' scale='7' owner='-1'><mark/></widget>").ok);
  EXPECT_EQ(text_of(record), "320 65535 1 70 -1 77");
  // Fields not given keep what the record holds.
  EXPECT_TRUE(parse(root, "<widget width='1' shown='0'/>").ok);
  // Width and shown change, while flags, scale, owner and the child's mark stay from the element
  // before.
  EXPECT_EQ(text_of(record), "1 65535 0 70 -1 77");
  // Children write into scratch at the start and the end, into the record
  // in between.
  ASSERT_EQ(parser.bound.size(), 6u);
  // Each element binds three times, and the second of the three is the real record. Entry 1
  // belongs to the first element and entry 4 to the second.
  EXPECT_EQ(parser.bound[1], &record);
  for (size_t i : {0u, 2u, 3u, 5u})
    EXPECT_NE(parser.bound[i], &record) << i;

  root.reset_descendant_values();
  EXPECT_EQ(text_of(record), text_of(BUILT_IN));
  // The copy is taken afresh after a reset.
  EXPECT_TRUE(parse(root, "<widget width='5'/>").ok);
  root.reset_descendant_values();
  EXPECT_EQ(text_of(record), text_of(BUILT_IN));
}

TEST_P(FixedRecord, RefusalsFollowTheRule)
{
  const bool drop_element = GetParam() == XML_RefusalRule::drop_element;
  // What the record holds after each element under drop_value; under
  // drop_element a refused value keeps the element from changing anything.
  const std::string APPLIED = "20 3 0 500 0 0";
  struct row {
    const char* element;
    const char* reason;
    std::string after_drop_value;
  };
  // An empty last column means that the required width itself was refused, so the element changes
  // nothing under drop_value either. In the last two rows flags is refused and keeps its built-in
  // 1.
  const row rows[] = {
      {"<widget width='0' flags='3'/>", "out of range", ""},
      {"<widget width='321' flags='3'/>", "out of range", ""},
      {"<widget width='x' flags='3'/>", "bad numerical value", ""},
      {"<widget width='20' flags='3' shown='maybe'/>", "bad boolean value", APPLIED},
      {"<widget width='20' flags='3' scale='101'/>", "out of range", APPLIED},
      {"<widget width='20' flags='3' scale='-1'/>", "out of range", APPLIED},
      {"<widget width='20' flags='3' owner='10'/>", "out of range", APPLIED},
      {"<widget width='20' flags='65536'/>", "out of range", "20 1 0 500 0 0"},
      {"<widget width='20' flags='-1'/>", "out of range", "20 1 0 500 0 0"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.element);
    // Each row is compared with BUILT_IN or a change to it, so the record is put back by hand and
    // rows do not build on each other.
    record = BUILT_IN;
    const parse_result result = parse(root, r.element);
    EXPECT_FALSE(result.ok);
    // Checked with ASSERT, since the next line reads the first error.
    ASSERT_FALSE(result.errors.empty());
    EXPECT_NE(result.errors[0].find(r.reason), std::string::npos) << result.errors[0];
    if (drop_element) {
      // The refused value counts as given: nothing is missing.
      EXPECT_EQ(result.errors.size(), 1u);
      EXPECT_EQ(text_of(record), text_of(BUILT_IN));
    } else if (r.after_drop_value.empty()) {
      // The required width is then missing.
      ASSERT_EQ(result.errors.size(), 2u);
      EXPECT_NE(result.errors[1].find("attributes missing"), std::string::npos) << result.errors[1];
      EXPECT_EQ(text_of(record), text_of(BUILT_IN));
    } else {
      EXPECT_EQ(result.errors.size(), 1u);
      EXPECT_EQ(text_of(record), r.after_drop_value);
    }
  }
  // An attribute the element does not know is refused alone under both rules.
  record = BUILT_IN;
  const parse_result unknown = parse(root, "<widget width='20' flags='3' height='2'/>");
  ASSERT_EQ(unknown.errors.size(), 1u);
  EXPECT_NE(unknown.errors[0].find("unrecognized tag"), std::string::npos);
  EXPECT_EQ(text_of(record), APPLIED);

  record = BUILT_IN;
  // The element has a mark child, so the comparison also shows that a child of a refused element
  // does not reach the record.
  const parse_result missing = parse(root, "<widget flags='3'><mark/></widget>");
  ASSERT_EQ(missing.errors.size(), 1u);
  EXPECT_NE(missing.errors[0].find("attributes missing"), std::string::npos);
  EXPECT_EQ(text_of(record), text_of(BUILT_IN));
}

INSTANTIATE_TEST_SUITE_P(RefusalRules, FixedRecord,
                         testing::Values(XML_RefusalRule::drop_value, XML_RefusalRule::drop_element));

TEST(FixedRecordReset, AKeptRecordIsNotPutBack)
{
  widget record = BUILT_IN;
  XML_ElementParser root{""};
  WidgetParser parser{record, XML_ResetRule::keeps_changes, XML_RefusalRule::drop_value};
  root.attach_child(&parser);
  EXPECT_TRUE(parse(root, "<widget width='30'/>").ok);
  // Under keeps_changes the reset must leave the 30 alone, where restores_built_in would bring
  // back 10.
  root.reset_descendant_values();
  EXPECT_EQ(record.width, 30);
}

// A record picked by the element's own values: "slot" names one of two
// records of the last "rack" element, and without a rack there is none.
struct slot {
  int16 level;
};
// The slot value has no member, because it picks the record and is not part of it. Its range of 0
// to 1 is what bounds the index in record_to_change, so a rack must hold at least two records.
constexpr XML_RecordField<slot> slot_fields[] = {
    xml_required_int16_value<slot>("slot", 0, 1),
    xml_int16_field("level", &slot::level),
};

class SlotParser : public XML_RecordParser<slot> {
public:
  SlotParser() : XML_RecordParser("slot", slot_fields) {}
  // Points at the caller's array and does not own it; null stands for no rack.
  slot* rack = nullptr;

protected:
  slot* record_to_change() override
  {
    // Returning null refuses the element. The reason is set first, and it is then the single error
    // reported.
    if (!rack) {
      set_error_string("no rack to change");
      return nullptr;
    }
    // The slot field is required, so by now value_of(0) holds a given number, 0 or 1.
    return &rack[value_of(0)];
  }
};

TEST(PickedRecord, TheGivenValuesPickTheRecordAndNoneIsARefusal)
{
  slot racked[2] = {{1}, {2}};
  XML_ElementParser root{""};
  SlotParser parser;
  root.attach_child(&parser);

  const parse_result without = parse(root, "<slot slot='1' level='9'/>");
  ASSERT_EQ(without.errors.size(), 1u);
  EXPECT_NE(without.errors[0].find("no rack to change"), std::string::npos) << without.errors[0];

  parser.rack = racked;
  EXPECT_TRUE(parse(root, "<slot slot='1' level='9'/>").ok);
  // Naming a slot without a level is accepted and leaves that record's level at 1.
  EXPECT_TRUE(parse(root, "<slot slot='0'/>").ok);
  EXPECT_EQ(racked[0].level, 1);
  EXPECT_EQ(racked[1].level, 9);
  // Slot 2 is outside the range and the next element names none, so in neither case is there a
  // record to write the 5 to.
  EXPECT_FALSE(parse(root, "<slot slot='2' level='5'/>").ok);
  EXPECT_FALSE(parse(root, "<slot level='5'/>").ok);
  EXPECT_EQ(racked[0].level, 1);
  EXPECT_EQ(racked[1].level, 9);
}

TEST(TreeBuilder, AttachesEveryBranchInOrderAndReturnsTheRoot)
{
  std::vector<std::string> events;
  // The twin has the same element name as left, to show what becomes of a second child of that
  // name.
  RecordingParser top("top", events), left("left", events), right("right", events), leaf("leaf", events),
      twin("left", events);
  // Each entry is a parent followed by its children, and the parent of the first entry is the root
  // that is returned.
  XML_ElementParser* root = xml_build_tree({{&top, {&left, &right, &twin}}, {&left, {&leaf}}, {&right, {&leaf}}});
  EXPECT_EQ(root, &top);
  // The second "left" is left out, as attach_child leaves it out.
  ASSERT_EQ(top.get_children().size(), 2u);
  EXPECT_EQ(top.get_children()[0], &left);
  EXPECT_EQ(top.get_children()[1], &right);
  // One parser may serve under several parents.
  EXPECT_EQ(left.lookup_child("leaf"), &leaf);
  EXPECT_EQ(right.lookup_child("leaf"), &leaf);

  XML_ElementParser document{""};
  document.attach_child(root);
  EXPECT_TRUE(parse(document, "<top><left><leaf/></left><right><leaf/></right></top>").ok);
  // The leaf starts twice, once under each parent, and the twin adds nothing.
  const std::vector<std::string> starts = {"start top", "start left", "start leaf", "start right", "start leaf"};
  std::vector<std::string> seen;
  for (const std::string& e : events)
    if (e.compare(0, 6, "start ") == 0)
      seen.push_back(e);
  EXPECT_EQ(seen, starts);
}



// A table of plain numbers, its index under another name: the owner stores
// the kind, and under drop_element a refused index or kind counts as given
// and changes nothing.
constexpr XML_RecordField<int16> kind_fields[] = {
    xml_required_int16_value<int16>("kind", -1, 1),
};

// The record here is a bare int16, so there is no member for the field table to write to and
// store_values does all the storing.
class KindParser : public XML_IndexedDefinitionParser<int16, 4> {
public:
  // "monster" replaces "index" as the attribute that picks the record, so an attribute named index
  // is unknown to this element. The array's size is part of the parameter type, so a table of
  // another length does not compile.
  KindParser(int16 (&table)[4], XML_RefusalRule rule)
      : XML_IndexedDefinitionParser("kind_of", table, kind_fields, XML_ResetRule::keeps_changes, "monster", rule)
  {
  }

protected:
  // The reference is the record itself, so assigning to it changes the table entry.
  void store_values(int16& kind) override { kind = int16(value_of(0)); }
};

TEST(NumberTable, TheOwnerStoresTheKindAndTheRuleDecidesWhatARefusalLeaves)
{
  struct row {
    const char* element;
    std::vector<std::string> drop_value_reasons, drop_element_reasons;
  };
  // Under drop_value a refused index or kind is treated as not given, which adds "attributes
  // missing". Under drop_element it counts as given, so one reason remains. In the last row the
  // unknown name leaves monster missing under both rules.
  const row rows[] = {
      {"<kind_of monster='4' kind='1'/>", {"out of range", "attributes missing"}, {"out of range"}},
      {"<kind_of monster='x' kind='1'/>", {"bad numerical value", "attributes missing"}, {"bad numerical value"}},
      {"<kind_of monster='2' kind='2'/>", {"out of range", "attributes missing"}, {"out of range"}},
      {"<kind_of kind='1'/>", {"attributes missing"}, {"attributes missing"}},
      {"<kind_of monster='2'/>", {"attributes missing"}, {"attributes missing"}},
      {"<kind_of index='2' kind='1'/>", {"unrecognized tag", "attributes missing"}, {"unrecognized tag", "attributes missing"}},
  };
  for (XML_RefusalRule rule : {XML_RefusalRule::drop_value, XML_RefusalRule::drop_element}) {
    int16 kinds[4] = {0, 0, 0, 0};
    XML_ElementParser root{""};
    KindParser parser(kinds, rule);
    root.attach_child(&parser);
    // Leaves -1 in entry 3, which none of the rows below may disturb.
    EXPECT_TRUE(parse(root, "<kind_of MONSTER='3' kind='-1'/>").ok);
    EXPECT_EQ(kinds[3], -1);
    for (const row& r : rows) {
      SCOPED_TRACE(r.element);
      const parse_result result = parse(root, r.element);
      const std::vector<std::string>& reasons =
          rule == XML_RefusalRule::drop_value ? r.drop_value_reasons : r.drop_element_reasons;
      ASSERT_EQ(result.errors.size(), reasons.size());
      for (size_t i = 0; i < reasons.size(); ++i)
        EXPECT_NE(result.errors[i].find(reasons[i]), std::string::npos) << result.errors[i];
      // The kinds offered by the rows are 1 and 2, so one stray store in these entries would move
      // the sum away from 0.
      EXPECT_EQ(kinds[0] + kinds[1] + kinds[2], 0);
      EXPECT_EQ(kinds[3], -1);
    }
    root.reset_descendant_values();
    EXPECT_EQ(kinds[3], -1) << "a kept table is not put back";
  }
}
// Under refuse_element any refusal, an unknown attribute's too, refuses the
// whole element once its attributes are done; an ignored attribute takes
// any value.
struct dial {
  int16 setting;
};
// The label is accepted and passed over whatever it holds, while setting is required and must lie
// between 0 and 9.
constexpr XML_RecordField<dial> dial_fields[] = {
    xml_required(xml_int16_field("setting", &dial::setting, 0, 9)),
    xml_ignored_field<dial>("label"),
};

class DialParser : public XML_FixedRecordParser<dial> {
public:
  DialParser(dial& d, const char* text)
      : XML_FixedRecordParser("dial", d, dial_fields, XML_ResetRule::keeps_changes, XML_RefusalRule::refuse_element)
  {
    // This text is reported as a second error once the attributes are done. With null, the reason
    // of the refused value is used in its place.
    refusal_text = text;
  }
};

TEST(RefusedElement, AnyRefusalRefusesTheWholeElement)
{
  struct row {
    const char* element;
    std::vector<std::string> reasons;
  };
  // The fourth row gives no setting either, but the refusal text comes instead of "attributes
  // missing". The last row has no refusal, so there the missing setting is reported as usual.
  const row rows[] = {
      {"<dial setting='10'/>", {"out of range", "a dial with a refused attribute"}},
      {"<dial setting='x' label='a'/>", {"bad numerical value", "a dial with a refused attribute"}},
      {"<dial setting='3' size='2'/>", {"unrecognized tag", "a dial with a refused attribute"}},
      {"<dial size='2'/>", {"unrecognized tag", "a dial with a refused attribute"}},
      {"<dial label='a'/>", {"attributes missing"}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.element);
    dial d = {5};
    XML_ElementParser root{""};
    DialParser parser(d, "a dial with a refused attribute");
    root.attach_child(&parser);
    const parse_result result = parse(root, r.element);
    ASSERT_EQ(result.errors.size(), r.reasons.size());
    for (size_t i = 0; i < r.reasons.size(); ++i)
      EXPECT_NE(result.errors[i].find(r.reasons[i]), std::string::npos) << result.errors[i];
    // Even the third row's good setting of 3 is not stored, since the unknown size refuses the
    // whole element.
    EXPECT_EQ(d.setting, 5);
  }
  // Without a refusal text the refused value's reason is given again.
  dial d = {5};
  XML_ElementParser root{""};
  DialParser parser(d, nullptr);
  root.attach_child(&parser);
  const parse_result again = parse(root, "<dial setting='10'/>");
  // The first error is for the value itself, the second for the element as a whole, with the same
  // reason.
  ASSERT_EQ(again.errors.size(), 2u);
  EXPECT_NE(again.errors[1].find("handling the attributes of element of type dial: out of range"), std::string::npos)
      << again.errors[1];
  EXPECT_TRUE(parse(root, "<dial setting='9' label='anything at all'/>").ok);
  EXPECT_EQ(d.setting, 9);
}

// A text is kept as it stands up to its field's maximum, for the owner.
struct tag_record {
  std::string label;
};
// The maximum of 7 counts bytes and not letters, so a letter outside ASCII uses up more than one.
constexpr XML_RecordField<tag_record> tag_fields[] = {
    xml_text_value<tag_record>("label", 7),
};

class TagParser : public XML_FixedRecordParser<tag_record> {
public:
  explicit TagParser(tag_record& t) : XML_FixedRecordParser("tag", t, tag_fields) {}

protected:
  void store_values(tag_record& t) override
  {
    // An empty label counts as given and clears the text, while an absent one leaves it, so the
    // test is for presence and not for an empty value.
    if (was_given(0))
      t.label = text_of(0);
  }
};

TEST(TextValue, IsKeptAsItStandsUpToItsMaximum)
{
  tag_record t = {"none"};
  XML_ElementParser root{""};
  TagParser parser(t);
  root.attach_child(&parser);
  EXPECT_TRUE(parse(root, "<tag label='ab&#233;cdefghij'/>").ok);
  // The accented letter takes two bytes, so 2 + 2 + 3 makes seven and the text is cut after "cde".
  // The literal is split because c, d and e are hex digits and would otherwise be read as part of
  // the \xA9 escape.
  EXPECT_EQ(t.label, "ab\xC3\xA9" "cde") << "seven bytes of the UTF-8 text";
  EXPECT_TRUE(parse(root, "<tag/>").ok);
  EXPECT_EQ(t.label, "ab\xC3\xA9" "cde") << "not given, kept";
  EXPECT_TRUE(parse(root, "<tag label=''/>").ok);
  EXPECT_EQ(t.label, "");
  // The parser was built without naming a reset rule, and the default puts the built-in "none"
  // back.
  root.reset_descendant_values();
  EXPECT_EQ(t.label, "none");
}

} // namespace
