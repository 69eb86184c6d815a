// The "clear" element of settings kept in one list per collection: with a
// "coll" attribute it empties that collection's list, without one every list.
#ifndef CORVANE_COLLECTION_LISTS_CLEAR_H
#define CORVANE_COLLECTION_LISTS_CLEAR_H

#include <vector>

#include "XML_ElementParser.h"
#include "shapes.h"

template <typename Entry>
class XML_CollectionListsClearParser : public XML_ElementParser {
public:
  // lists: MAXIMUM_COLLECTIONS lists, indexed by collection.
  explicit XML_CollectionListsClearParser(std::vector<Entry>* lists) : XML_ElementParser("clear"), lists(lists) {}

  bool on_start() override
  {
    collection = NONE;
    refused = false;
    return true;
  }

  bool on_attribute(const char* tag, const char* value) override
  {
    if (xml_names_equal(tag, "coll")) {
      int16 read = 0;
      if (!read_bounded_int16_value(value, read, 0, MAXIMUM_COLLECTIONS - 1)) {
        refused = true;
        return false;
      }
      collection = read;
      return true;
    }
    set_unrecognized_tag_error();
    return false;
  }

  bool on_end() override
  {
    // A collection that was named but refused must not empty every list.
    if (refused)
      return true;
    if (collection == NONE) {
      for (int16 c = 0; c < MAXIMUM_COLLECTIONS; ++c)
        lists[c].clear();
    } else {
      lists[collection].clear();
    }
    return true;
  }

private:
  std::vector<Entry>* lists;
  int16 collection = NONE;
  bool refused = false;
};

#endif
