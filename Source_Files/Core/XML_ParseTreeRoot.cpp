// The configuration tree rooted at "solenari".
#include "XML_ParseTreeRoot.h"

#include "XML_ElementParser.h"

// Keeps the two fixed top elements as single shared objects and hands out pointers to them. Until
// attach_configuration_roots has run, the root has no child, so a parse reaches no subsystem.
static XML_ElementParser RootParser("");
static XML_ElementParser SolenariParser("solenari");

XML_ElementParser* get_configuration_tree_root()
{
  return &RootParser;
}

XML_ElementParser* get_solenari_parser()
{
  return &SolenariParser;
}

void attach_configuration_roots(XML_ElementParser* const* root_parsers, size_t count)
{
  RootParser.attach_child(&SolenariParser);
  for (size_t i = 0; i < count; ++i)
    SolenariParser.attach_child(root_parsers[i]);
}

void reset_configuration_values()
{
  SolenariParser.reset_descendant_values();
}
