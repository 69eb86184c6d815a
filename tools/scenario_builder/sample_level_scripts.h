// The sample map's level scripts, as text resources of its resource fork:
// resource 128 is the level-script document (root "solenari_levels"), and
// the resources it names are ZML blocks and Vhuultran scripts.
#ifndef CORVANE_SAMPLE_LEVEL_SCRIPTS_H
#define CORVANE_SAMPLE_LEVEL_SCRIPTS_H

#include <string>
#include <vector>

#include "resource_fork_writer.h"

namespace scenario {

// The text resources' ids.
enum : int16 {
  LEVEL_SCRIPT_DOCUMENT = 128,
  SAMPLE_MESSAGES_ZML = 200,   // the default block: the scripts' messages
  ARENA_VIEW_ZML = 201,        // the Tidewell Arena seen wide
  CISTERN_GATE_SCRIPT = 300,   // the fly-in and the key's alarm
  EMBER_WORKS_SCRIPT = 301,    // the terminals' greetings and the lamps' sequence
};

// The string set of the scripts' messages, which the default block adds.
const int16 SAMPLE_SCRIPT_MESSAGES = 7000;
enum : int16 {
  MESSAGE_KEY_ALARM,
  MESSAGE_CONSOLE,
  MESSAGE_RELAY,
  MESSAGE_FURNACE_LIT,
  NUMBER_OF_SAMPLE_SCRIPT_MESSAGES
};
// The texts of that set, in index order.
extern const char* const SAMPLE_SCRIPT_MESSAGE_TEXTS[NUMBER_OF_SAMPLE_SCRIPT_MESSAGES];

// The end screens the document names: pictures 1500 + index on.
const int16 SAMPLE_END_SCREEN_INDEX = 90, SAMPLE_END_SCREEN_COUNT = 2;
// The arena's field of view, in degrees.
const float SAMPLE_ARENA_FIELD_OF_VIEW = 100.0f;

// One text resource: its id and its bytes, without a terminating NUL.
struct text_resource {
  int16 id;
  std::string text;
};
std::vector<text_resource> sample_level_script_texts();

// The same as resources of type 'TEXT' for the map's fork.
std::vector<resource_plan> sample_level_script_resources();

} // namespace scenario

#endif
