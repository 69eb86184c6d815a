// The lobby settings as the preferences file holds them.
#include "metaserver_preferences.h"

#include <cstring>

#include "XML_ElementParser.h"
#include "network_metaserver.h"
#include "preferences.h"

namespace {

// The longest host name, user name and password kept, in bytes.
const int kHostCapacity = 255;
const int kUserCapacity = 31;

// Each attribute at most once; a text too long or a port of 0 is refused and
// the value before it kept.
class XML_MetaserverConfigurationParser : public XML_ElementParser {
public:
  XML_MetaserverConfigurationParser() : XML_ElementParser("metaserver") {}

  bool on_start() override
  {
    seen_host = seen_port = seen_user = seen_password = false;
    return true;
  }

  bool on_attribute(const char* tag, const char* value) override
  {
    metaserver_settings& settings = current_metaserver_settings();
    if (xml_names_equal(tag, "host"))
      return read_once(seen_host) && read_text(value, kHostCapacity, settings.host);
    if (xml_names_equal(tag, "user"))
      return read_once(seen_user) && read_text(value, kUserCapacity, settings.user);
    if (xml_names_equal(tag, "password"))
      return read_once(seen_password) && read_text(value, metaserver_settings::kPasswordLength, settings.password);
    if (xml_names_equal(tag, "port")) {
      uint16 port = 0;
      if (!read_once(seen_port) || !read_bounded_uint16_value(value, port, 1, 65535))
        return false;
      settings.port = port;
      return true;
    }
    set_unrecognized_tag_error();
    return false;
  }

private:
  bool read_text(const char* value, int capacity, std::string& target)
  {
    // One character more than any capacity shows a text that is too long.
    char text[kHostCapacity + 2];
    const int length = int(std::strlen(value));
    if (utf8_to_cstring(value, length, text, kHostCapacity + 1) > capacity) {
      set_error_string("text too long");
      return false;
    }
    target = text;
    return true;
  }

  bool seen_host = false;
  bool seen_port = false;
  bool seen_user = false;
  bool seen_password = false;
};

XML_MetaserverConfigurationParser metaserver_parser;

} // namespace

XML_ElementParser* metaserver_configuration_parser() { return &metaserver_parser; }

void metaserver_default_preferences() { default_metaserver_settings(current_metaserver_settings()); }

void metaserver_write_preferences(FILE* file)
{
  const metaserver_settings& settings = current_metaserver_settings();
  fprintf(file, "  <metaserver\n");
  write_terminated_text_attribute(file, "    host=\"", settings.host.c_str(), "\"\n");
  fprintf(file, "    port=\"%hu\"\n", settings.port);
  write_terminated_text_attribute(file, "    user=\"", settings.user.c_str(), "\"\n");
  write_terminated_text_attribute(file, "    password=\"", settings.password.c_str(), "\"\n");
  fprintf(file, "  />\n");
}
