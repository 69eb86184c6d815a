/*
 * Builds film files byte by byte, runs an external checker on them, and sets up recordings and
 * replays for tests. A film is a header followed by run-length blocks of each player's words, and
 * the big-endian put helpers write both. The sample scenario is written on first use and then
 * shared, so its checksum can go into a film's header and its directory onto the search path. The
 * fixture functions at the end keep their state in two file-level pointers, so one fixture is open
 * at a time, from begin to end.
 */
#include "films_support.h"

#include <cstdio>
#include <cstdlib>

#include "FileHandler.h"
#include "films.h"
#include "input_task.h"
#include "interface.h"
#include "own_programs.h"
#include "player.h"
#include "preferences.h"
#include "sample_levels.h"
#include "scenario_writer.h"
#include "standin_records.h"
#include "wad.h"

namespace filmfx {

const std::string& sample_directory()
{
  static wadfx::scratch_dir* dir = nullptr;
  if (!dir) {
    dir = new wadfx::scratch_dir; // kept to the end of the program
    std::string error;
    if (!scenario::write_sample_scenario(dir->path(), error)) {
      std::fprintf(stderr, "the sample scenario could not be written: %s\n", error.c_str());
      std::abort();
    }
  }
  return dir->path();
}

std::string sample_map_path() { return sample_directory() + "/" + scenario::SAMPLE_MAP_FILE_NAME; }

uint32 sample_map_checksum()
{
  FileSpecifier map(sample_map_path());
  return wad_file_checksum(map);
}

void put16(bytes& b, int16 v)
{
  // Going through uint16 keeps the shift off a negative value: -2 is written as FF FE.
  b.push_back(uint8(uint16(v) >> 8));
  b.push_back(uint8(v));
}
void put32(bytes& b, uint32 v)
{
  for (int shift = 24; shift >= 0; shift -= 8)
    b.push_back(uint8(v >> shift));
}

uint32 load32(const std::vector<uint8>& b, size_t at)
{
  return (uint32(b[at]) << 24) | (uint32(b[at + 1]) << 16) | (uint32(b[at + 2]) << 8) | uint32(b[at + 3]);
}

// The fixed size is 352 bytes: 14 up to the version, 8 players of 40 each, 4 for the time limit
// and 14 for the last seven values.
bytes header_bytes(const header_fields& f)
{
  bytes b;
  put32(b, uint32(f.length));
  put16(b, f.players);
  put16(b, f.level);
  put32(b, f.checksum);
  put16(b, f.version);
  for (int p = 0; p < 8; ++p) {
    put16(b, int16(p)); // team
    put16(b, int16(p)); // identifier
    put16(b, int16(p)); // colour
    char name[34] = {};
    std::snprintf(name, sizeof name, "Player %d", p);
    // Every zero byte becomes an x, padding included, so the 34 bytes hold no terminator at all.
    if (!f.terminate_names)
      for (char& c : name)
        if (c == 0)
          c = 'x';
    b.insert(b.end(), name, name + 34);
  }
  put32(b, 0x7FFFFFFF); // no time limit
  for (int i = 0; i < 7; ++i)
    put16(b, int16(i == 3 ? 1 : 0)); // type, options, kill limit, seed 1, difficulty, two parameters
  return b;
}

namespace {
// Encodes at most 256 words from at onwards as pairs of a 16-bit count and a 32-bit value, and
// moves at past them. The words 5, 5, 7 become (2, 5), (1, 7) and the end marker (257, 0).
void block(bytes& b, const std::vector<uint32>& words, size_t& at)
{
  size_t n = words.size() - at;
  if (n > 256)
    n = 256;
  const size_t end = at + n;
  while (at < end) {
    size_t run = 1;
    while (at + run < end && words[at + run] == words[at])
      ++run;
    put16(b, int16(run));
    put32(b, words[at]);
    at += run;
  }
  // A full block carries no marker, so a player with exactly 256 words gets one full block and
  // then a block holding the marker alone.
  if (n < 256) {
    put16(b, 257);
    put32(b, 0);
  }
}
} // namespace

bytes film_bytes(header_fields fields, const std::vector<std::vector<uint32>>& words)
{
  bytes body;
  std::vector<size_t> at(words.size(), 0);
  // A pass is written only while each player has 256 words left, so the first one running short
  // ends the loop; words needs at least one player. With one player of 300 words, one pass runs
  // and 44 words remain for the final block.
  for (;;) {
    bool all_full = true;
    for (size_t p = 0; p < words.size(); ++p)
      all_full = all_full && words[p].size() - at[p] >= 256;
    if (!all_full)
      break;
    for (size_t p = 0; p < words.size(); ++p)
      block(body, words[p], at[p]);
  }
  for (size_t p = 0; p < words.size(); ++p)
    block(body, words[p], at[p]);
  // Known only once the body is built: the words 1, 2, 3 take three pairs and a marker, 24 bytes,
  // giving 376.
  fields.length = int32(352 + body.size());
  bytes b = header_bytes(fields);
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

check_result run_film_check(const std::string& path)
{
  check_result result;
  const std::string command = ownprog::command(CORVANE_FILM_CHECK) + " '" + path + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe)
    return result;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe))
    result.output += buffer;
  const int status = pclose(pipe);
  // A checker ended by a signal has no exit code and gives -1, as does a pipe that could not be
  // opened.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

long checked_words(const check_result& result, int player)
{
  // The newline ties the match to the start of a line, and the space after the number keeps player
  // 1 from matching player 10.
  const std::string key = "\nplayer " + std::to_string(player) + " words ";
  const size_t at = result.output.find(key);
  if (at == std::string::npos)
    return -1;
  return std::strtol(result.output.c_str() + at + key.size(), nullptr, 10);
}

trace::game_start recorded_game_start(const trace::game_start& base, int16* players, int16* version,
                                      uint32* checksum)
{
  int16 count = 0, level = 0, film_version = 0;
  uint32 map_checksum = 0;
  player_start_data starts[MAXIMUM_NUMBER_OF_PLAYERS];
  game_setup_data setup;
  get_recording_header_data(&count, &level, &map_checksum, &film_version, starts, &setup);
  if (players)
    *players = count;
  if (version)
    *version = film_version;
  if (checksum)
    *checksum = map_checksum;
  // Whatever the header does not supply stays as in base.
  trace::game_start s = base;
  s.level = level;
  s.seed = setup.initial_random_seed;
  s.difficulty = setup.difficulty_level;
  s.game_type = setup.game_type;
  s.game_options = setup.game_options;
  return s;
}

void forget_the_game()
{
  initialize_players();
  reset_level_loader_state();
  unset_map_file();
}

sample_on_data_path::sample_on_data_path() : kept(data_search_path)
{
  data_search_path = {FileSpecifier(sample_directory())};
}
sample_on_data_path::~sample_on_data_path() { data_search_path = kept; }

} // namespace filmfx

namespace {
std::unique_ptr<filmfx::film_directory> fixture_films;
std::unique_ptr<filmfx::sample_on_data_path> fixture_path;
} // namespace

bool replay_fixture_begin(int words)
{
  fixture_films.reset(new filmfx::film_directory);
  fixture_path.reset(new filmfx::sample_on_data_path);
  filmfx::header_fields fields;
  fields.checksum = filmfx::sample_map_checksum();
  std::vector<uint32> w;
  // Distinct words never merge into runs, so each takes its own 6-byte pair.
  for (int i = 0; i < words; ++i)
    w.push_back(uint32(i + 1));
  wadfx::write_file(fixture_films->film_path(), filmfx::film_bytes(fields, {w}));
  FileSpecifier film(fixture_films->film_path());
  // On failure the directory and the search path stay in place until replay_fixture_end.
  if (!setup_for_replay_from_file(film))
    return false;
  service_film_queues();
  return true;
}

void replay_fixture_end()
{
  fixture_films.reset();
  fixture_path.reset();
}

void recording_fixture_begin()
{
  fixture_films.reset(new filmfx::film_directory);
  filmfx::start_one_player_recording(0, 0);
}

long recording_fixture_words()
{
  // The film must be finished before the checker reads it from the scratch directory.
  finish_film();
  return filmfx::checked_words(filmfx::run_film_check(fixture_films->film_path()), 0);
}

void recording_fixture_end() { fixture_films.reset(); }

void filmfx::FilmGameTest::SetUp()
{
  allocate_recording_queues();
  *input_prefs = input_preferences_data();
  set_pending_game_state(_game_in_progress, true);
}

void filmfx::FilmGameTest::TearDown()
{
  set_keyboard_controller_status(false);
  set_pending_game_state(_game_in_progress, true);
  forget_the_game();
}
