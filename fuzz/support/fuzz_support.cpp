// The shared set-up of the fuzz targets.
#include "fuzz_support.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Logging.h"
#include "interface.h"

namespace fuzz {

namespace {

std::string& scratch_directory()
{
  static std::string directory;
  return directory;
}

// Every file handed out, so that the exit removes exactly these.
std::set<std::string>& scratch_files()
{
  // The set lives on the heap and is never freed. It is first made after remove_scratch is
  // registered, so a plain static set would be destroyed before that handler runs and reads it.
  static std::set<std::string>* files = new std::set<std::string>;
  return *files;
}

bool usable_directory(const char* path)
{
  struct stat status;
  return path && *path && stat(path, &status) == 0 && S_ISDIR(status.st_mode) && access(path, W_OK) == 0;
}

void remove_scratch()
{
  // The files go first because rmdir removes only an empty directory. A path handed out but never
  // written just makes unlink fail, which is ignored.
  for (const std::string& file : scratch_files())
    unlink(file.c_str());
  if (!scratch_directory().empty())
    rmdir(scratch_directory().c_str());
}

void make_scratch_directory()
{
  const char* base = getenv("TMPDIR");
  if (!usable_directory(base))
    base = usable_directory("/dev/shm") ? "/dev/shm" : "/tmp";
  std::string pattern = std::string(base) + "/corvane-fuzz-XXXXXX";
  if (!mkdtemp(&pattern[0]))
    fail("cannot make a scratch directory under %s: %s", base, strerror(errno));
  // This first use constructs the static string before atexit registers the handler. Exit work
  // runs in reverse order, so the string is still alive when remove_scratch reads it.
  scratch_directory() = pattern;
  atexit(remove_scratch);
}

} // namespace

namespace {
// The targets drive the world alone: its calls into the game flow keep the
// state as asked and a level change just goes on.
void keep_requested_state(int16 new_state) { game_state.state = new_state; }
void keep_level_destination(int16) {}
bool go_on_at_level_change()
{
  // Only a pending level change is turned back into a game in progress; any other state is left
  // alone and answered with false.
  if (game_state.state != _change_level)
    return false;
  game_state.state = _game_in_progress;
  return true;
}
const game_flow_requests world_alone = {keep_requested_state, keep_level_destination, go_on_at_level_change};
} // namespace

void prepare_process()
{
  static bool prepared = false;
  if (prepared)
    return;
  prepared = true;
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  // Inputs log a great deal; none of it is worth a disk.
  restart_log_at("/dev/null");
  make_scratch_directory();
  set_game_flow_requests(&world_alone);
  game_state.state = _game_in_progress;
}

std::string scratch_file(const char* name)
{
  prepare_process();
  const std::string path = scratch_directory() + "/" + name;
  scratch_files().insert(path);
  return path;
}

void write_scratch_file(const std::string& path, const uint8_t* data, size_t size)
{
  FILE* file = fopen(path.c_str(), "wb");
  if (!file)
    fail("cannot write the scratch file %s: %s", path.c_str(), strerror(errno));
  const bool written = size == 0 || fwrite(data, 1, size, file) == size;
  // fclose is tested first so that the file is closed even after a short write, and its result
  // shows buffered bytes that could not be written out.
  if (fclose(file) != 0 || !written)
    fail("cannot write the scratch file %s", path.c_str());
}

void fail(const char* format, ...)
{
  va_list arguments;
  va_start(arguments, format);
  fputs("fuzz finding: ", stderr);
  vfprintf(stderr, format, arguments);
  fputc('\n', stderr);
  va_end(arguments);
  // abort skips the atexit handlers, so the scratch files stay on disk after a finding.
  abort();
}

TimerSignalHeld::TimerSignalHeld()
{
  sigset_t timer;
  sigemptyset(&timer);
  sigaddset(&timer, SIGALRM);
  pthread_sigmask(SIG_BLOCK, &timer, nullptr);
}

TimerSignalHeld::~TimerSignalHeld()
{
  sigset_t timer;
  sigemptyset(&timer);
  sigaddset(&timer, SIGALRM);
  // Unblocks the signal whatever the mask was before, so holds must not be nested: the inner one's
  // end would end the outer one too.
  pthread_sigmask(SIG_UNBLOCK, &timer, nullptr);
}

} // namespace fuzz
