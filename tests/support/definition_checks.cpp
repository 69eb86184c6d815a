// The verdict of a stored definitions check on a table with one spoiled.
#include "definition_checks.h"

#include <cstring>
#include <string>

testing::AssertionResult judged_with_one_changed(stored_definitions_check check, const std::vector<uint8>& table,
                                                 size_t count, int16 index, const char* reason)
{
  // 99 is neither NONE nor an index a short table would have, so a check that leaves bad_type
  // unwritten fails the comparisons below.
  int16 bad = 99;
  const char* given = nullptr;
  const bool accepted = check(table.data(), count, &bad, &given);
  if (reason) {
    if (accepted)
      return testing::AssertionFailure() << "accepted; expected refused as \"" << reason << "\"";
    if (bad != index)
      return testing::AssertionFailure() << "refused naming " << bad << " for " << index;
    if (!given || std::strcmp(given, reason) != 0)
      return testing::AssertionFailure() << "refused as \"" << (given ? given : "(no reason)") << "\", not \""
                                         << reason << "\"";
  } else {
    if (!accepted)
      return testing::AssertionFailure() << "refused as \"" << (given ? given : "(no reason)") << "\" naming "
                                         << bad;
    if (bad != NONE)
      return testing::AssertionFailure() << "accepted, naming " << bad;
  }
  // With index as the count, only definitions 0 to index - 1 are judged, which shows that the
  // refusal came from the changed one. For index 0 the check must accept a count of zero. The null
  // pointers also require it to work when the caller wants neither the index nor the reason.
  if (!check(table.data(), size_t(index), nullptr, nullptr))
    return testing::AssertionFailure() << "the " << index << " definitions before the changed one are refused";
  return testing::AssertionSuccess();
}
