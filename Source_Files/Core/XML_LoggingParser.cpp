// The "logging" element and its "logging_domain" children: the log's
// threshold, locations and flushing from ZML.
#include <cstring>
#include <string>

#include "Logging.h"
#include "XML_ElementParser.h"

// Turns each "logging_domain" element into calls on the log. One shared parser object serves all
// these elements: on_start clears what the previous one left, on_attribute stores each value with
// a flag that it was given, and on_attributes_done passes on only the flagged settings. The log is
// therefore untouched while attributes are still being read.
static const char MULTIPLY_SPECIFIED[] = "attribute multiply specified";

namespace {

class XML_LoggingConfigurationParser : public XML_ElementParser {
public:
  XML_LoggingConfigurationParser() : XML_ElementParser("logging_domain") {}

  bool on_start() override
  {
    domain.clear();
    // Without this reset the flags of one element would make the same attributes of the next look
    // like repeats.
    has_threshold = has_show_locations = has_flush = false;
    return true;
  }

  bool on_attribute(const char* tag, const char* value) override
  {
    if (xml_names_equal(tag, "domain")) {
      // The domain has no flag of its own; a repeat is refused when the stored and the new value
      // are both non-empty.
      if (!domain.empty() && value[0] != 0) {
        set_error_string(MULTIPLY_SPECIFIED);
        return false;
      }
      // Only whether it is empty counts; keep it short.
      domain.assign(value, strnlen(value, MAXIMUM_DOMAIN_LENGTH));
      return true;
    }
    if (xml_names_equal(tag, "threshhold")) {
      if (has_threshold) return refuse_repeat();
      if (!read_int16_value(value, threshold)) return false;
      // Set only after a successful read, so on_attributes_done never passes on a value that
      // failed to parse.
      has_threshold = true;
      return true;
    }
    if (xml_names_equal(tag, "show_locations")) {
      if (has_show_locations) return refuse_repeat();
      if (!read_boolean_value(value, show_locations)) return false;
      has_show_locations = true;
      return true;
    }
    if (xml_names_equal(tag, "flush")) {
      if (has_flush) return refuse_repeat();
      if (!read_boolean_value(value, flush)) return false;
      has_flush = true;
      return true;
    }
    set_unrecognized_tag_error();
    return false;
  }

  bool on_attributes_done() override
  {
    // An element that sets nothing is accepted, even without a domain.
    if (!has_threshold && !has_show_locations && !has_flush) return true;
    if (domain.empty()) {
      set_attributes_missing_error();
      return false;
    }
    if (has_threshold) set_log_threshold(domain.c_str(), threshold);
    if (has_show_locations) set_log_show_locations(domain.c_str(), show_locations);
    if (has_flush) set_log_flush(domain.c_str(), flush);
    return true;
  }

private:
  static const size_t MAXIMUM_DOMAIN_LENGTH = 255;

  bool refuse_repeat()
  {
    set_error_string(MULTIPLY_SPECIFIED);
    return false;
  }

  std::string domain;
  bool has_threshold = false, has_show_locations = false, has_flush = false;
  int16 threshold = 0;
  bool show_locations = true, flush = false;
};

XML_ElementParser LoggingParser("logging");
XML_LoggingConfigurationParser LoggingDomainParser;

} // namespace

XML_ElementParser* get_logging_parser()
{
  LoggingParser.attach_child(&LoggingDomainParser);
  return &LoggingParser;
}
