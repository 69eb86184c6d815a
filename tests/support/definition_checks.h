// The verdict of the check that a stored definitions table from outside goes
// through before it is used, on a table with one definition spoiled.
#ifndef CORVANE_TEST_DEFINITION_CHECKS_H
#define CORVANE_TEST_DEFINITION_CHECKS_H

#include <gtest/gtest.h>

#include <vector>

#include "cstypes.h"

// monster_definitions_are_valid and its kin.
typedef bool (*stored_definitions_check)(const uint8* stream, size_t count, int16* bad_type, const char** reason);

// The check on the first count stored definitions, of which the one at index
// was changed: refused, naming that index and the reason; or, for a null
// reason, accepted, naming none.  Either way the definitions before the
// changed one pass on their own.
testing::AssertionResult judged_with_one_changed(stored_definitions_check check, const std::vector<uint8>& table,
                                                 size_t count, int16 index, const char* reason);

#endif
