// What every fuzz target shares: a headless, quiet process set up once, a
// scratch directory for inputs that must be files, and a way to report a
// fault that no sanitizer sees.
#ifndef CORVANE_FUZZ_SUPPORT_H
#define CORVANE_FUZZ_SUPPORT_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// Once per process, before the first input: SDL's dummy drivers, the log
// written to /dev/null (ZML may raise its threshold), alerts on standard
// error, and the scratch directory.
void prepare_process();

// A file of this process's scratch directory (under $TMPDIR, else /dev/shm,
// else /tmp), removed with the directory when the process exits.
std::string scratch_file(const char* name);

// Replaces the file's content with the input; a harness that cannot write
// its own scratch file cannot go on, so that aborts.
void write_scratch_file(const std::string& path, const uint8_t* data, size_t size);

// A wrong result that the sanitizers cannot see: prints it and aborts, so
// that the fuzzer keeps the input.
[[noreturn]] void fail(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Holds back libFuzzer's timer signal while it lives.  A loopback connect
// that the signal interrupts fails, yet its connection may still reach the
// listener's queue, where the next accept would pair the harness with it.
class TimerSignalHeld {
public:
  TimerSignalHeld();
  ~TimerSignalHeld();
  TimerSignalHeld(const TimerSignalHeld&) = delete;
  TimerSignalHeld& operator=(const TimerSignalHeld&) = delete;
};

} // namespace fuzz

#endif
