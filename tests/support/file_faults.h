// Failures injected into the file layer: renames that fail on chosen calls,
// and a limit on the size of files this process writes.
#ifndef CORVANE_TEST_FILE_FAULTS_H
#define CORVANE_TEST_FILE_FAULTS_H

#include <set>
#include <string>
#include <vector>

#include <sys/resource.h>

// While it lives, the file layer's renames are counted from 1 and the calls
// named in failing fail with the error, renaming nothing; the others rename.
class RenameFaults {
public:
  RenameFaults(const std::set<int>& failing, int error);
  ~RenameFaults();
  RenameFaults(const RenameFaults&) = delete;
  RenameFaults& operator=(const RenameFaults&) = delete;

  // Every call seen, as "from -> to", failed ones marked " (failed)".
  const std::vector<std::string>& calls() const;
};

// While it lives, list_directory's reads of a directory yield its first
// entries (".", ".." among them, in the system's order) and then fail with the
// error, as a read past what a 32-bit reader can hold does (EOVERFLOW).
class ReaddirFaults {
public:
  ReaddirFaults(int entries_first, int error);
  ~ReaddirFaults();
  ReaddirFaults(const ReaddirFaults&) = delete;
  ReaddirFaults& operator=(const ReaddirFaults&) = delete;
};

// While it lives, writes past bytes in any file fail with EFBIG instead of
// raising SIGXFSZ. Only the soft limit changes, so it can be put back.
class FileSizeLimit {
public:
  explicit FileSizeLimit(rlim_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
  struct rlimit saved;
  void (*saved_handler)(int);
};

#endif
