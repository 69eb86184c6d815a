// Stands in for the element parsers of subsystems not built yet.
#include "accept_any_parser.h"

// Distinct child names kept per parser; past this, children are reported as unknown.
static const size_t MAXIMUM_ADOPTED_CHILDREN = 64;
// Adopted parsers live as long as the program, and each may adopt its own:
// a bound over all of them keeps files of ever new names from growing the
// tree without end.
static const size_t MAXIMUM_ADOPTED_IN_ALL = 4096;
static size_t adopted_in_all = 0;

XML_ElementParser* XML_AcceptAnyParser::adopt_unknown_child(const char* name)
{
  if (adopted.size() >= MAXIMUM_ADOPTED_CHILDREN || adopted_in_all >= MAXIMUM_ADOPTED_IN_ALL) return nullptr;
  adopted.emplace_back(new XML_AcceptAnyParser(name));
  ++adopted_in_all;
  attach_child(adopted.back().get());
  return adopted.back().get();
}
