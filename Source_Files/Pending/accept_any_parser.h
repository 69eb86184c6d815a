// Stands in for the element parsers of subsystems not built yet: takes any
// attribute, text and child element silently.
#ifndef CORVANE_ACCEPT_ANY_PARSER_H
#define CORVANE_ACCEPT_ANY_PARSER_H

#include <memory>
#include <vector>

#include "XML_ElementParser.h"

class XML_AcceptAnyParser : public XML_ElementParser {
public:
  explicit XML_AcceptAnyParser(const char* name) : XML_ElementParser(name) {}

protected:
  // A child of any name is another accepting parser, made on first sight.
  XML_ElementParser* adopt_unknown_child(const char* name) override;

private:
  std::vector<std::unique_ptr<XML_AcceptAnyParser>> adopted;
};

#endif
