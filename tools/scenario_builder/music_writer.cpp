#include "music_writer.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <sys/wait.h>
#include <unistd.h>

#include "byte_file.h"

namespace scenario {

const char* const SAMPLE_INTRO_MUSIC_FILE_NAME = "Music";
const char* const SAMPLE_LEVEL_MUSIC_FILE_NAME = "Level Music.wav";

namespace {

bool run_sox(std::vector<std::string> words, std::string& error)
{
  std::vector<char*> argv;
  std::string program = "sox";
  // The same dither on every run, so the files come out the same.
  std::string repeatable = "-R";
  argv.push_back(&program[0]);
  argv.push_back(&repeatable[0]);
  for (std::string& word : words)
    argv.push_back(&word[0]);
  argv.push_back(nullptr);

  const pid_t child = fork();
  if (child < 0) {
    error = std::string("cannot run sox: ") + strerror(errno);
    return false;
  }
  if (child == 0) {
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    error = WIFEXITED(status) && WEXITSTATUS(status) == 127 ? "sox is not installed (tools/install-deps.sh)"
                                                             : "sox failed";
    return false;
  }
  return true;
}

} // namespace

bool sox_output(const std::vector<std::string>& arguments, std::vector<uint8>& bytes, std::string& error)
{
  // sox fixes the sizes in its headers only in a file it can seek in, not
  // in a pipe.
  const char* tmp = getenv("TMPDIR");
  std::string name = std::string(tmp && *tmp ? tmp : "/tmp") + "/corvane-sox-XXXXXX";
  const int fd = mkstemp(&name[0]);
  if (fd < 0) {
    error = std::string("cannot make a file for sox: ") + strerror(errno);
    return false;
  }
  std::vector<std::string> words = arguments;
  for (std::string& word : words)
    if (word == "-")
      word = name;
  bool ok = run_sox(words, error);
  bytes.clear();
  if (ok) {
    uint8 block[65536];
    ssize_t n;
    while ((n = read(fd, block, sizeof(block))) > 0 || (n < 0 && errno == EINTR))
      if (n > 0)
        bytes.insert(bytes.end(), block, block + n);
    if (n < 0) {
      error = std::string("cannot read what sox wrote: ") + strerror(errno);
      ok = false;
    }
  }
  close(fd);
  unlink(name.c_str());
  return ok;
}

bool intro_music_bytes(std::vector<uint8>& bytes, std::string& error)
{
  // Four seconds of a chord that swells and fades: C and E apart on the two sides.
  return sox_output({"-n", "-r", "22050", "-b", "16", "-c", "2", "-t", "aiff", "-", "synth", "4", "sine", "262",
                     "sine", "330", "fade", "q", "0.5", "4", "1", "vol", "0.4"},
                    bytes, error);
}

bool level_music_bytes(std::vector<uint8>& bytes, std::string& error)
{
  // Three seconds, a little over one music block at this rate.
  return sox_output({"-n", "-r", "22050", "-b", "16", "-c", "2", "-t", "wav", "-", "synth", "3", "triangle",
                     "196", "triangle", "247", "fade", "q", "0.2", "3", "0.5", "vol", "0.4"},
                    bytes, error);
}

bool write_music_files(const std::string& directory, std::string& error)
{
  std::vector<uint8> intro, level;
  return intro_music_bytes(intro, error) && level_music_bytes(level, error) &&
         write_byte_file(directory + "/" + SAMPLE_INTRO_MUSIC_FILE_NAME, intro, error) &&
         write_byte_file(directory + "/" + SAMPLE_LEVEL_MUSIC_FILE_NAME, level, error);
}

} // namespace scenario
