// Element parsers driven by a table of fields. Every attribute is read into
// the parser's own locals; a record is written only when the element's
// attributes are done, so a refused value never reaches it.
//
// - XML_IndexedDefinitionParser changes one record of a built-in table: an
//   index attribute (required, "index" unless named otherwise) names the
//   record. By default the first element keeps the table aside and the
//   parser's reset puts it back.
// - XML_RecordParser changes one record that the owner picks once the
//   attributes have passed, chosen by the given values;
//   XML_FixedRecordParser always the same one.
// - xml_build_tree attaches the children of a parser tree from one table.
//
// Each field is named once, in its table; a refusal rule says what a refused
// value does to the rest of its element, a reset rule whether the reset puts
// back what the elements changed.
#ifndef CORVANE_XML_INDEXEDDEFINITIONPARSER_H
#define CORVANE_XML_INDEXEDDEFINITIONPARSER_H

#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <string>
#include <type_traits>

#include "XML_ElementParser.h"
#include "XML_TableBackup.h"
#include "csalerts.h"
#include "cstypes.h"

// How an attribute's text is read: as a signed or an unsigned 16-bit number
// (refused with "out of range" outside the field's bounds), as a boolean,
// by a reader of the owner's, as a text of at most the field's maximum of
// bytes (kept as it stands, for the owner to store), or not at all
// (accepted and dropped).
enum class XML_FieldReader { int16_number, uint16_number, boolean, custom, text, ignored };

// An owner's reader: true with value set, or false with the parser's error
// string set and value unchanged.
typedef bool (*XML_CustomFieldReader)(XML_ElementParser& parser, const char* text, int32& value);

// Reads text as the reader says into value; false (with the parser's error
// string set) when it does not read or lies outside minimum..maximum. value
// changes only on success.
bool xml_read_field_value(XML_ElementParser& parser, XML_FieldReader reader, const char* text, int32 minimum,
                          int32 maximum, int32& value, XML_CustomFieldReader custom = nullptr);

// What a refused value does to the rest of its element.
enum class XML_RefusalRule {
  // The value counts as not given; the element's other values still apply.
  drop_value,
  // The attribute counts as given, and the element changes nothing.
  drop_element,
  // A refused value or an attribute the element does not know refuses the
  // whole element when its attributes are done (with the parser's refusal
  // text, or the refused value's reason again when it has none).
  refuse_element
};

// Whether the parser's reset puts back the table as built.
enum class XML_ResetRule { restores_built_in, keeps_changes };

// A record that is a plain number (a table of kinds) has no members to
// target: its fields are stored by the owner.
struct XML_NoMembers {};
template <typename Record>
using XML_MemberOwner = typename std::conditional<std::is_class<Record>::value, Record, XML_NoMembers>::type;

// One attribute of a field-table element. A field without a target is read
// and checked like the others and left to the owner to store (store_values).
template <typename Record>
struct XML_RecordField {
  const char* name;
  XML_FieldReader reader;
  int32 minimum, maximum;
  int16 XML_MemberOwner<Record>::*int16_target;
  uint16 XML_MemberOwner<Record>::*uint16_target;
  // Without it the element is refused with "attributes missing".
  bool required;
  bool XML_MemberOwner<Record>::*boolean_target = nullptr;
  int32 XML_MemberOwner<Record>::*int32_target = nullptr;
  XML_CustomFieldReader custom = nullptr;
};

template <typename Record>
constexpr XML_RecordField<Record> xml_int16_field(const char* name, int16 Record::*target,
                                                  int16 minimum = INT16_MIN, int16 maximum = INT16_MAX)
{
  return {name, XML_FieldReader::int16_number, minimum, maximum, target, nullptr, false, nullptr, nullptr, nullptr};
}

template <typename Record>
constexpr XML_RecordField<Record> xml_uint16_field(const char* name, uint16 Record::*target,
                                                   uint16 minimum = 0, uint16 maximum = UINT16_MAX)
{
  return {name, XML_FieldReader::uint16_number, minimum, maximum, nullptr, target, false, nullptr, nullptr, nullptr};
}

template <typename Record>
constexpr XML_RecordField<Record> xml_boolean_field(const char* name, bool Record::*target)
{
  return {name, XML_FieldReader::boolean, 0, 1, nullptr, nullptr, false, target, nullptr, nullptr};
}

template <typename Record>
constexpr XML_RecordField<Record> xml_custom_field(const char* name, XML_CustomFieldReader reader,
                                                   int32 Record::*target)
{
  return {name, XML_FieldReader::custom, INT32_MIN, INT32_MAX, nullptr, nullptr, false, nullptr, target, reader};
}

// The reader's value is kept to the target's 16 bits: the reader bounds it.
template <typename Record>
constexpr XML_RecordField<Record> xml_custom_field(const char* name, XML_CustomFieldReader reader,
                                                   uint16 Record::*target)
{
  return {name, XML_FieldReader::custom, INT32_MIN, INT32_MAX, nullptr, target, false, nullptr, nullptr, reader};
}

// A value of the owner's reader, stored by the owner.
template <typename Record>
constexpr XML_RecordField<Record> xml_custom_value(const char* name, XML_CustomFieldReader reader)
{
  return {name, XML_FieldReader::custom, INT32_MIN, INT32_MAX, nullptr, nullptr, false, nullptr, nullptr, reader};
}

// A text of at most maximum bytes (a longer one is cut), stored by the owner.
template <typename Record>
constexpr XML_RecordField<Record> xml_text_value(const char* name, int32 maximum)
{
  return {name, XML_FieldReader::text, 0, maximum, nullptr, nullptr, false};
}

// An attribute that is accepted with any value and dropped.
template <typename Record>
constexpr XML_RecordField<Record> xml_ignored_field(const char* name)
{
  return {name, XML_FieldReader::ignored, 0, 0, nullptr, nullptr, false};
}

// The same field, which the element must give.
template <typename Record>
constexpr XML_RecordField<Record> xml_required(XML_RecordField<Record> field)
{
  field.required = true;
  return field;
}

// A value the element must give, stored by the owner.
template <typename Record>
constexpr XML_RecordField<Record> xml_required_int16_value(const char* name, int16 minimum, int16 maximum)
{
  return {name, XML_FieldReader::int16_number, minimum, maximum, nullptr, nullptr, true};
}

// A boolean the element must give, stored by the owner.
template <typename Record>
constexpr XML_RecordField<Record> xml_required_boolean_value(const char* name)
{
  return {name, XML_FieldReader::boolean, 0, 1, nullptr, nullptr, true};
}

// What the two record forms share: the fields, what each element gave, and
// the binding of the children to the record the element opens.
template <typename Record>
class XML_FieldTableParser : public XML_ElementParser {
public:
  typedef XML_RecordField<Record> Field;
  // The most fields one element may have.
  static const size_t MAXIMUM_FIELDS = 16;

  // The record the children of the open element write into: the one the
  // element changes once its attributes have all passed, otherwise a
  // scratch record that nothing reads.
  Record& current_record() { return *current; }

protected:
  template <size_t F>
  XML_FieldTableParser(const char* name, const Field (&fields)[F], XML_RefusalRule refusal_rule)
      : XML_ElementParser(name), fields(fields), field_count(F), refusal_rule(refusal_rule)
  {
    static_assert(F <= MAXIMUM_FIELDS, "too many fields for one element");
  }

  // Points the shared child parsers at the record's parts; called with the
  // scratch record when an element starts and ends, and with the changed
  // record once the element's attributes have passed.
  virtual void bind_children(Record& record) { (void)record; }
  // Stores the fields without a target into the changed record; all
  // required ones were given and every given value is within its bounds.
  virtual void store_values(Record& record) { (void)record; }

  bool was_given(size_t field) const { return field < field_count && given[field]; }
  int32 value_of(size_t field) const
  {
    vassert(was_given(field));
    return values[field];
  }
  const std::string& text_of(size_t field) const
  {
    vassert(was_given(field) && fields[field].reader == XML_FieldReader::text);
    return texts[field];
  }

  // Forgets the last element's values and binds the children to scratch.
  void begin_fields()
  {
    for (size_t i = 0; i < field_count; ++i)
      given[i] = false;
    refused = false;
    unbind();
  }

  // True when the tag names a field; then result says whether it read.
  bool read_field(const char* tag, const char* value, bool& result)
  {
    for (size_t i = 0; i < field_count; ++i) {
      if (!xml_names_equal(tag, fields[i].name))
        continue;
      if (fields[i].reader == XML_FieldReader::text) {
        texts[i].assign(value, strnlen(value, size_t(fields[i].maximum)));
        given[i] = result = true;
        return true;
      }
      int32 v;
      result = xml_read_field_value(*this, fields[i].reader, value, fields[i].minimum, fields[i].maximum, v,
                                    fields[i].custom);
      if (result)
        values[i] = v;
      else
        refused = true;
      given[i] = result || refusal_rule != XML_RefusalRule::drop_value;
      return true;
    }
    return false;
  }

  // Refuses an attribute the element does not know; under refuse_element
  // the whole element goes with it.
  bool refuse_unknown_attribute()
  {
    if (refusal_rule == XML_RefusalRule::refuse_element)
      refused = true;
    set_unrecognized_tag_error();
    return false;
  }

  // Under refuse_element, whether a refusal refuses the element; the error
  // string then says why.
  bool element_refused()
  {
    if (!(refused && refusal_rule == XML_RefusalRule::refuse_element))
      return false;
    if (refusal_text)
      set_error_string(refusal_text);
    return true;
  }

  // The text with which refuse_element refuses an element (a literal).
  const char* refusal_text = nullptr;

  bool required_fields_given() const
  {
    for (size_t i = 0; i < field_count; ++i)
      if (fields[i].required && !given[i])
        return false;
    return true;
  }

  // A refused value that is not a field's (an index): under drop_element it
  // keeps the element from changing anything; returns whether it counts as
  // given.
  bool note_refusal()
  {
    refused = true;
    return refusal_rule != XML_RefusalRule::drop_value;
  }

  // Whether the element may change its record: under drop_element a refused
  // value keeps it from doing so.
  bool may_change() const { return !(refused && refusal_rule == XML_RefusalRule::drop_element); }

  // Writes the given values into the record, lets the owner store the rest
  // and binds the children to it.
  void change(Record& record)
  {
    if constexpr (std::is_class<Record>::value) {
      for (size_t i = 0; i < field_count; ++i) {
        if (!given[i])
          continue;
        const Field& f = fields[i];
        if (f.int16_target)
          record.*f.int16_target = int16(values[i]);
        else if (f.uint16_target)
          record.*f.uint16_target = uint16(values[i]);
        else if (f.boolean_target)
          record.*f.boolean_target = values[i] != 0;
        else if (f.int32_target)
          record.*f.int32_target = values[i];
      }
    }
    store_values(record);
    current = &record;
    bind_children(record);
  }

  void unbind()
  {
    scratch = Record();
    current = &scratch;
    bind_children(scratch);
  }

private:
  const Field* const fields;
  const size_t field_count;
  const XML_RefusalRule refusal_rule;
  Record scratch = Record();
  Record* current = &scratch;
  bool refused = false;
  int32 values[MAXIMUM_FIELDS] = {};
  std::string texts[MAXIMUM_FIELDS];
  bool given[MAXIMUM_FIELDS] = {};
};

template <typename Record, size_t N>
class XML_IndexedDefinitionParser : public XML_FieldTableParser<Record> {
  typedef XML_FieldTableParser<Record> Base;

public:
  typedef XML_RecordField<Record> Field;

  // The table and the fields must outlive the parser.
  template <size_t F>
  XML_IndexedDefinitionParser(const char* name, Record (&table)[N], const Field (&fields)[F],
                              XML_ResetRule reset_rule = XML_ResetRule::restores_built_in,
                              const char* index_name = "index",
                              XML_RefusalRule refusal_rule = XML_RefusalRule::drop_value)
      : Base(name, fields, refusal_rule), table(table), backup(table), reset_rule(reset_rule),
        index_name(index_name)
  {
    static_assert(N >= 1 && N - 1 <= size_t(INT16_MAX), "indexes are 16-bit");
  }

  bool on_start() override
  {
    if (reset_rule == XML_ResetRule::restores_built_in)
      backup.keep_original();
    index_given = false;
    this->begin_fields();
    return true;
  }

  bool on_attribute(const char* tag, const char* value) override
  {
    if (xml_names_equal(tag, index_name)) {
      int32 v;
      if (!xml_read_field_value(*this, XML_FieldReader::int16_number, value, 0, int32(N - 1), v)) {
        index_given = this->note_refusal();
        return false;
      }
      index = size_t(v);
      index_given = true;
      return true;
    }
    bool result;
    if (this->read_field(tag, value, result))
      return result;
    return this->refuse_unknown_attribute();
  }

  bool on_attributes_done() override
  {
    if (this->element_refused())
      return false;
    if (!index_given || !this->required_fields_given()) {
      this->set_attributes_missing_error();
      return false;
    }
    if (!this->may_change())
      return true;
    vassert(index < N);
    this->change(table[index]);
    return true;
  }

  bool on_end() override
  {
    this->unbind();
    return true;
  }

  bool on_reset_values() override
  {
    backup.restore_original();
    return true;
  }

private:
  Record (&table)[N];
  XML_TableBackup<Record, N> backup;
  const XML_ResetRule reset_rule;
  const char* const index_name;
  size_t index = 0;
  bool index_given = false;
};

template <typename Record>
class XML_RecordParser : public XML_FieldTableParser<Record> {
  typedef XML_FieldTableParser<Record> Base;

public:
  typedef XML_RecordField<Record> Field;

  // The fields must outlive the parser.
  template <size_t F>
  XML_RecordParser(const char* name, const Field (&fields)[F],
                   XML_RefusalRule refusal_rule = XML_RefusalRule::drop_value)
      : Base(name, fields, refusal_rule)
  {
  }

  bool on_start() override
  {
    this->begin_fields();
    return true;
  }

  bool on_attribute(const char* tag, const char* value) override
  {
    bool result;
    if (this->read_field(tag, value, result))
      return result;
    return this->refuse_unknown_attribute();
  }

  bool on_attributes_done() override
  {
    if (this->element_refused())
      return false;
    if (!this->required_fields_given()) {
      this->set_attributes_missing_error();
      return false;
    }
    if (!this->may_change())
      return true;
    Record* record = record_to_change();
    if (!record)
      return false;
    this->change(*record);
    return true;
  }

  bool on_end() override
  {
    this->unbind();
    return true;
  }

protected:
  // The record the element changes, picked once its attributes have passed
  // (value_of reads them); none refuses the element with the error string
  // this sets.
  virtual Record* record_to_change() = 0;
};

// A record parser over one record that lives as long as the parser. With
// restores_built_in the first element keeps the record aside and the reset
// puts it back.
template <typename Record>
class XML_FixedRecordParser : public XML_RecordParser<Record> {
public:
  typedef XML_RecordField<Record> Field;

  template <size_t F>
  XML_FixedRecordParser(const char* name, Record& record, const Field (&fields)[F],
                        XML_ResetRule reset_rule = XML_ResetRule::restores_built_in,
                        XML_RefusalRule refusal_rule = XML_RefusalRule::drop_value)
      : XML_RecordParser<Record>(name, fields, refusal_rule), record(record), reset_rule(reset_rule)
  {
  }

  bool on_start() override
  {
    if (reset_rule == XML_ResetRule::restores_built_in && !kept) {
      original = record;
      kept = true;
    }
    return XML_RecordParser<Record>::on_start();
  }

  bool on_reset_values() override
  {
    if (kept)
      record = original;
    kept = false;
    return true;
  }

protected:
  Record* record_to_change() override { return &record; }

private:
  Record& record;
  const XML_ResetRule reset_rule;
  Record original = Record();
  bool kept = false;
};

// One parent and the children attached to it, in this order.
struct XML_TreeBranch {
  XML_ElementParser* parent;
  std::initializer_list<XML_ElementParser*> children;
};

// Attaches the children of every branch, branch by branch (a child of the
// same name as one already attached is left out, as attach_child does), and
// returns the first branch's parent: the tree's root.
XML_ElementParser* xml_build_tree(std::initializer_list<XML_TreeBranch> branches);

#endif
