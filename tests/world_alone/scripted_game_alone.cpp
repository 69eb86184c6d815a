// Scripted games of the world built alone: the sample levels' map file
// written by the builder's world part, two players on its first level with
// plain animations.  The trace comes out the same in two processes; saved,
// resumed and run ahead by prediction, the resumed world hashes as the
// saved one; once the games end the table in place is again the one that
// does nothing.  Prints the last hash.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "level_files.h"
#include "sample_levels.h"
#include "trace_run.h"
#include "world_services.h"

namespace {

int fail(const std::string& why)
{
  std::fprintf(stderr, "scripted_game_alone: %s\n", why.c_str());
  return 1;
}

const char SCRIPT[] = "player all\n"
                      "20 forward turn_left\n"
                      "15 sidestep_right run\n"
                      "10 fire\n"
                      "15 forward\n";

} // namespace

int main()
{
  char directory_template[] = "/tmp/corvane-alone-XXXXXX";
  const char* directory = mkdtemp(directory_template);
  if (!directory)
    return fail("no scratch directory");
  struct removed {
    std::string path;
    ~removed() { std::filesystem::remove_all(path); }
  } scratch{directory};

  std::string error;
  if (!scenario::write_sample_map_files(directory, error))
    return fail(error);

  trace::flag_script script;
  if (!trace::parse_flag_script(SCRIPT, 2, script, error))
    return fail(error);
  trace::trace_options options;
  options.start.map_path = std::string(directory) + "/" + scenario::SAMPLE_MAP_FILE_NAME;
  options.start.players = 2;
  options.start.plain_animations = true;
  // Each trace is the first game of its process: a child's and this one's.
  std::vector<trace::trace_line> first, resumed;
  int channel[2];
  if (pipe(channel) != 0)
    return fail("no pipe");
  const pid_t child = fork();
  if (child < 0)
    return fail("no child");
  if (child == 0) {
    close(channel[0]);
    std::string text;
    if (trace::run_trace(options, script, first, error))
      for (const trace::trace_line& line : first)
        text += trace::format_trace_line(line) + "\n";
    const bool written = write(channel[1], text.data(), text.size()) == ssize_t(text.size());
    _exit(written && !text.empty() ? 0 : 1);
  }
  close(channel[1]);
  std::string theirs;
  char buffer[4096];
  for (ssize_t n; (n = read(channel[0], buffer, sizeof buffer)) > 0;)
    theirs.append(buffer, size_t(n));
  close(channel[0]);
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return fail("the child's game failed");
  if (!trace::run_trace(options, script, first, error))
    return fail(error);
  std::string ours;
  for (const trace::trace_line& line : first)
    ours += trace::format_trace_line(line) + "\n";
  if (ours != theirs || first.back().tick != long(script.length()))
    return fail("the two processes' traces part, or stopped early");

  options.save_at = 25;
  options.save_path = std::string(directory) + "/resumed.sav";
  options.predict_at = 40;
  options.predict_count = 3;
  if (!trace::run_trace(options, script, resumed, error))
    return fail(error);
  bool restored = false;
  for (size_t i = 1; i < resumed.size(); ++i) {
    if (!resumed[i].restored)
      continue;
    restored = true;
    if (resumed[i - 1].tick != resumed[i].tick || resumed[i - 1].hash != resumed[i].hash)
      return fail("the resumed world hashes otherwise than the saved one");
  }
  if (!restored || resumed.back().tick != long(script.length()))
    return fail("the game was not saved and resumed, or stopped early");
  if (&services() != &empty_world_services())
    return fail("a table is left in place after the games");
  std::printf("%016" PRIx64 "\n", first.back().hash);
  return 0;
}
