// The parser of an element that changes one record of a built-in table: a
// required "index" names the record, the other attributes set its fields as
// a table of fields says. Every attribute is read into the parser's own
// locals; the record is written only when the element's attributes are done
// and all passed, so a refused index or value changes nothing. The first
// element keeps the table aside and the parser's reset puts it back.
#ifndef CORVANE_XML_INDEXEDDEFINITIONPARSER_H
#define CORVANE_XML_INDEXEDDEFINITIONPARSER_H

#include <cstddef>

#include "XML_ElementParser.h"
#include "XML_TableBackup.h"
#include "csalerts.h"
#include "cstypes.h"

// How an attribute's text is read: as a signed or an unsigned 16-bit
// number, refused with "out of range" outside the field's bounds.
enum class XML_FieldReader { int16_number, uint16_number };

// Reads text as the reader says into value; false (with the parser's error
// string set) when it is no number or lies outside minimum..maximum. value
// changes only on success.
bool xml_read_field_value(XML_ElementParser& parser, XML_FieldReader reader, const char* text, int32 minimum,
                          int32 maximum, int32& value);

// One attribute of an indexed definition element. A field without a target
// is read and checked like the others and left to the owner to store
// (XML_IndexedDefinitionParser::store_values).
template <typename Record>
struct XML_RecordField {
  const char* name;
  XML_FieldReader reader;
  int32 minimum, maximum;
  int16 Record::*int16_target;
  uint16 Record::*uint16_target;
  // Without it the element is refused with "attributes missing".
  bool required;
};

template <typename Record>
constexpr XML_RecordField<Record> xml_int16_field(const char* name, int16 Record::*target,
                                                  int16 minimum = INT16_MIN, int16 maximum = INT16_MAX)
{
  return {name, XML_FieldReader::int16_number, minimum, maximum, target, nullptr, false};
}

template <typename Record>
constexpr XML_RecordField<Record> xml_uint16_field(const char* name, uint16 Record::*target,
                                                   uint16 minimum = 0, uint16 maximum = UINT16_MAX)
{
  return {name, XML_FieldReader::uint16_number, minimum, maximum, nullptr, target, false};
}

// A value the element must give, stored by the owner.
template <typename Record>
constexpr XML_RecordField<Record> xml_required_int16_value(const char* name, int16 minimum, int16 maximum)
{
  return {name, XML_FieldReader::int16_number, minimum, maximum, nullptr, nullptr, true};
}

template <typename Record, size_t N>
class XML_IndexedDefinitionParser : public XML_ElementParser {
public:
  typedef XML_RecordField<Record> Field;
  // The most fields one element may have.
  static const size_t MAXIMUM_FIELDS = 16;

  // The table and the fields must outlive the parser.
  template <size_t F>
  XML_IndexedDefinitionParser(const char* name, Record (&table)[N], const Field (&fields)[F])
      : XML_ElementParser(name), table(table), fields(fields), field_count(F), backup(table)
  {
    static_assert(F <= MAXIMUM_FIELDS, "too many fields for one element");
    static_assert(N >= 1 && N - 1 <= size_t(INT16_MAX), "indexes are 16-bit");
  }

  // The record the children of the open element write into: the one the
  // element names once its attributes have all passed, otherwise a scratch
  // record that nothing reads.
  Record& current_record() { return *current; }

  bool on_start() override
  {
    backup.keep_original();
    index_given = false;
    for (size_t i = 0; i < field_count; ++i)
      given[i] = false;
    unbind();
    return true;
  }

  bool on_attribute(const char* tag, const char* value) override
  {
    if (xml_names_equal(tag, "index")) {
      int32 v;
      if (!xml_read_field_value(*this, XML_FieldReader::int16_number, value, 0, int32(N - 1), v))
        return false;
      index = size_t(v);
      index_given = true;
      return true;
    }
    for (size_t i = 0; i < field_count; ++i) {
      if (!xml_names_equal(tag, fields[i].name))
        continue;
      int32 v;
      if (!xml_read_field_value(*this, fields[i].reader, value, fields[i].minimum, fields[i].maximum, v))
        return false;
      values[i] = v;
      given[i] = true;
      return true;
    }
    set_unrecognized_tag_error();
    return false;
  }

  bool on_attributes_done() override
  {
    bool complete = index_given;
    for (size_t i = 0; i < field_count; ++i)
      if (fields[i].required && !given[i])
        complete = false;
    if (!complete) {
      set_attributes_missing_error();
      return false;
    }
    vassert(index < N);
    Record& record = table[index];
    for (size_t i = 0; i < field_count; ++i) {
      if (!given[i])
        continue;
      if (fields[i].int16_target)
        record.*fields[i].int16_target = int16(values[i]);
      else if (fields[i].uint16_target)
        record.*fields[i].uint16_target = uint16(values[i]);
    }
    store_values(record);
    current = &record;
    bind_children(record);
    return true;
  }

  bool on_end() override
  {
    unbind();
    return true;
  }

  bool on_reset_values() override
  {
    backup.restore_original();
    return true;
  }

protected:
  // Points the shared child parsers at the record's parts; called with the
  // scratch record when an element starts and ends, and with the named
  // record once the element's attributes have passed.
  virtual void bind_children(Record& record) { (void)record; }
  // Stores the fields without a target into the named record; all required
  // ones were given and every given value is within its bounds.
  virtual void store_values(Record& record) { (void)record; }

  bool was_given(size_t field) const { return field < field_count && given[field]; }
  int32 value_of(size_t field) const
  {
    vassert(was_given(field));
    return values[field];
  }

private:
  void unbind()
  {
    scratch = Record();
    current = &scratch;
    bind_children(scratch);
  }

  Record (&table)[N];
  const Field* const fields;
  const size_t field_count;
  XML_TableBackup<Record, N> backup;
  Record scratch = Record();
  Record* current = &scratch;
  size_t index = 0;
  bool index_given = false;
  int32 values[MAXIMUM_FIELDS] = {};
  bool given[MAXIMUM_FIELDS] = {};
};

#endif
