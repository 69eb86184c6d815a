// Stands in for the element parsers of subsystems not built yet.
#include "accept_any_parser.h"

// Distinct child names kept per parser; past this, children are reported as unknown.
static const size_t MAXIMUM_ADOPTED_CHILDREN = 64;

XML_ElementParser* XML_AcceptAnyParser::adopt_unknown_child(const char* name)
{
  if (adopted.size() >= MAXIMUM_ADOPTED_CHILDREN) return nullptr;
  adopted.emplace_back(new XML_AcceptAnyParser(name));
  attach_child(adopted.back().get());
  return adopted.back().get();
}
