// Terminal records for tests, packed by hand field by field as a map file
// holds them.
#ifndef CORVANE_TERMINAL_FIXTURES_H
#define CORVANE_TERMINAL_FIXTURES_H

#include <string>
#include <vector>

#include "terminals.h"

struct terminal_fixture {
  uint16 flags = 0;
  int16 lines_per_page = 10;
  std::vector<terminal_groupings> groups;
  std::vector<text_face_data> faces;
  std::string text;
};

// A group of the type over the text's range [start, start + length).
terminal_groupings terminal_group(int16 type, int16 start = 0, int16 length = 0, int16 permutation = 0,
                                  int16 flags = 0, int16 maximum_line_count = 1);

// The terminals one after another in the level's terminal chunk.
std::vector<uint8> pack_terminal_fixtures(const std::vector<terminal_fixture>& terminals);

// Through the terminals module (programs of the whole engine only):
// the level's terminals as the engine packs them for a saved game.
std::vector<uint8> packed_level_terminals();

// Makes count terminals the level's, each of a page of notes and an end.
void load_test_terminals(int16 count);

// Every player away from any terminal, and the level without terminals.
void reset_terminal_states();

#endif
