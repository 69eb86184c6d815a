// Fuzz target: a preferences file read into the records, as start-up reads
// it: Expat, the driver, every element parser of the preferences tree, the
// validation and the forced handheld settings.
//
// What a reading leaves must be kept by the writer: the records written,
// read again and written again give the same text, so no value the reader
// accepts is one the writer cannot print or the reader cannot take back.
#include <cstdint>
#include <cstdio>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "FileHandler.h"
#include "csalerts.h"
#include "fuzz_support.h"
#include "preferences.h"

namespace {

// A data directory of the target's own: the default map and shapes files
// the environment defaults need, and the preferences file.
void prepare_directories(std::string& preferences_path)
{
  static bool prepared = false;
  static std::string path;
  if (!prepared) {
    prepared = true;
    const std::string map = fuzz::scratch_file("Map");
    const std::string shapes = fuzz::scratch_file("Shapes");
    fuzz::write_scratch_file(map, nullptr, 0);
    fuzz::write_scratch_file(shapes, nullptr, 0);
    path = fuzz::scratch_file("Corvane Preferences");
    const std::string directory = path.substr(0, path.rfind('/'));
    data_search_path = {FileSpecifier(directory)};
    preferences_dir = FileSpecifier(directory);
    local_data_dir = FileSpecifier(directory);
    preferences_login_name = [] { return "fuzzer"; };
  }
  preferences_path = path;
}

std::string file_text(const std::string& path)
{
  std::string text;
  if (FILE* f = fopen(path.c_str(), "rb")) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0)
      text.append(buffer, n);
    fclose(f);
  }
  return text;
}

// The standard output is silenced below the stream (stdout itself may not be
// assignable, as in musl).
bool save_quietly()
{
  fflush(stdout);
  const int saved_stdout = dup(STDOUT_FILENO);
  const int null = open("/dev/null", O_WRONLY);
  if (saved_stdout >= 0 && null >= 0)
    dup2(null, STDOUT_FILENO);
  const bool saved = preferences_save();
  fflush(stdout);
  if (saved_stdout >= 0 && null >= 0)
    dup2(saved_stdout, STDOUT_FILENO);
  if (null >= 0)
    close(null);
  if (saved_stdout >= 0)
    close(saved_stdout);
  return saved;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  fuzz::prepare_process();
  std::string path;
  prepare_directories(path);
  fuzz::write_scratch_file(path, data, size);

  preferences_load();
  // A file that could not be read through is set aside whole.
  const std::string kept = path + ".unreadable";
  if (FILE* f = fopen(kept.c_str(), "rb")) {
    fclose(f);
    if (file_text(kept) != std::string(reinterpret_cast<const char*>(data), size))
      fuzz::fail("the file set aside is not the file that was read");
    std::remove(kept.c_str());
  }
  if (game_error_pending())
    fuzz::fail("a reading left a pending game error");
  if (graphics_prefs->screen_mode.size != 2 || graphics_prefs->screen_mode.high_resolution ||
      input_prefs->input_device != 0)
    fuzz::fail("a reading left the handheld's forced settings changed");
  for (int16 key : input_prefs->keycodes) {
    if (key < 0 || key > 322)
      fuzz::fail("a reading left key code %d, which names no key", int(key));
  }
  if (player_prefs->color < 0 || player_prefs->color > 7 || player_prefs->team < 0 || player_prefs->team > 7 ||
      player_prefs->difficulty_level < 0 || player_prefs->difficulty_level > 4 || input_prefs->control_scheme > 3)
    fuzz::fail("a reading left a colour, team, difficulty or scheme out of its range");
  const int16 depth = graphics_prefs->screen_mode.bit_depth;
  if ((depth != 8 && depth != 16 && depth != 32) || sound_prefs->channel_count < 0 ||
      sound_prefs->channel_count > 8 || sound_prefs->volume < 0 || sound_prefs->volume > 8)
    fuzz::fail("a reading left a bit depth, channel count or volume out of its range");

  if (!save_quietly())
    fuzz::fail("the records could not be written");
  const std::string first = file_text(path);
  preferences_load();
  if (!save_quietly())
    fuzz::fail("the records read back could not be written");
  const std::string second = file_text(path);
  if (first != second)
    fuzz::fail("the file written from what was read back differs from the first one written");
  return 0;
}
