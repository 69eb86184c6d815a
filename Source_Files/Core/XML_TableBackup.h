// A built-in table that ZML may change: the first element of its kind keeps a
// copy of the table as built, and the parser's reset puts that copy back.
#ifndef CORVANE_XML_TABLEBACKUP_H
#define CORVANE_XML_TABLEBACKUP_H

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>

#include "csalerts.h"

template <typename T, size_t N>
class XML_TableBackup {
public:
  explicit XML_TableBackup(T (&table)[N]) : table(table) {}

  // Keeps the table as it is now, unless a copy is already kept.
  void keep_original()
  {
    if (original)
      return;
    original.reset(new (std::nothrow) T[N]);
    vassert(original);
    std::copy(table, table + N, original.get());
  }

  // Puts the kept copy back and forgets it; nothing when none is kept.
  void restore_original()
  {
    if (!original)
      return;
    std::copy(original.get(), original.get() + N, table);
    original.reset();
  }

private:
  T (&table)[N];
  std::unique_ptr<T[]> original;
};

#endif
