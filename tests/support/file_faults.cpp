/*
 * Swaps the file layer's rename and readdir pointers for functions that fail on demand, and lowers
 * the process's file size limit. Each class makes its change in the constructor and undoes it in
 * the destructor. Plain function pointers carry no state, so the rename and readdir fakes keep
 * theirs in file variables, and a second guard of the same kind throws.
 */
#include "file_faults.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <stdexcept>

#include "AtomicFileWriter.h"
#include "FileHandler.h"

namespace {

std::set<int> failing_calls;
int failure_error = 0;
std::vector<std::string> seen;
int (*saved_rename)(const char*, const char*) = nullptr;

int faulty_rename(const char* from, const char* to) {
  seen.push_back(std::string(from) + " -> " + to);
  // The call is already logged, so the size is its number counted from 1: with failing {2}, the
  // second rename fails.
  if (failing_calls.count(int(seen.size())) != 0) {
    seen.back() += " (failed)";
    errno = failure_error;
    return -1;
  }
  return saved_rename(from, to);
}

int readdir_entries_left = 0;
int readdir_error = 0;
dirent* (*saved_readdir)(DIR*) = nullptr;

dirent* faulty_readdir(DIR* directory) {
  // readdir returns null at the end of a directory as well; errno is what marks this as an error.
  if (readdir_entries_left == 0) {
    errno = readdir_error;
    return nullptr;
  }
  --readdir_entries_left;
  return saved_readdir(directory);
}

} // namespace

ReaddirFaults::ReaddirFaults(int entries_first, int error) {
  // A non-null saved pointer marks a guard in place. Saving again would store the fake as the
  // original, and it would then call itself.
  if (saved_readdir) throw std::logic_error("one ReaddirFaults at a time");
  readdir_entries_left = entries_first;
  readdir_error = error;
  saved_readdir = file_layer_readdir;
  file_layer_readdir = faulty_readdir;
}

ReaddirFaults::~ReaddirFaults() {
  file_layer_readdir = saved_readdir;
  saved_readdir = nullptr;
}

RenameFaults::RenameFaults(const std::set<int>& failing, int error) {
  if (saved_rename) throw std::logic_error("one RenameFaults at a time");
  failing_calls = failing;
  failure_error = error;
  seen.clear();
  saved_rename = file_layer_rename;
  file_layer_rename = faulty_rename;
}

RenameFaults::~RenameFaults() {
  file_layer_rename = saved_rename;
  saved_rename = nullptr;
}

const std::vector<std::string>& RenameFaults::calls() const { return seen; }

FileSizeLimit::FileSizeLimit(rlim_t bytes) {
  if (getrlimit(RLIMIT_FSIZE, &saved) != 0) throw std::runtime_error("getrlimit failed");
  // By default SIGXFSZ ends the process; ignored, it lets the write return EFBIG.
  saved_handler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit limited = saved;
  limited.rlim_cur = bytes;
  if (setrlimit(RLIMIT_FSIZE, &limited) != 0) throw std::runtime_error("setrlimit failed");
}

FileSizeLimit::~FileSizeLimit() {
  // The limit is lifted before the handler returns, so no write meets the lowered limit with the
  // signal active again.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, saved_handler);
}
