// Films for the shell's tests: hand-built film files, the sample map they
// are played on, and a film being recorded or replayed in a scratch local
// data directory.
#ifndef CORVANE_TESTS_SHELL_FILMS_SUPPORT_H
#define CORVANE_TESTS_SHELL_FILMS_SUPPORT_H

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cstypes.h"
#include "film_fixtures.h"
#include "trace_game.h"

namespace filmfx {

// The sample scenario, written once per test program.
const std::string& sample_directory();
std::string sample_map_path();
uint32 sample_map_checksum();

typedef std::vector<uint8> bytes;

// A header as the field table says, written out byte by byte.
struct header_fields {
  int32 length = 352;
  int16 players = 1;
  int16 level = 0;
  uint32 checksum = 0;
  int16 version = 0;
  bool terminate_names = true;
};
bytes header_bytes(const header_fields& fields);
void put16(bytes& b, int16 v);
void put32(bytes& b, uint32 v);
uint32 load32(const std::vector<uint8>& b, size_t at);
// Blocks in passes for every player's words, then the final blocks; the
// header's length brought up to date.
bytes film_bytes(header_fields fields, const std::vector<std::vector<uint32>>& words);

// What film_check says about a file, and its exit status.
struct check_result {
  int status = -1;
  std::string output;
};
check_result run_film_check(const std::string& path);
// The words film_check counts for the player; -1 when it says nothing.
long checked_words(const check_result& result, int player);

// Forgets the game a test played, as before any: no players (the HUD has
// none to draw), no map file, and the loader's once-a-program warnings to
// be given again.
void forget_the_game();

// A test that records or replays a game: the film's queues made, the input
// preferences at their defaults and a game in progress; afterwards the
// keyboard off and the game forgotten.
class FilmGameTest : public testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;
};

// The scripted game the film being replayed was recorded from: `base` with
// the header's level, seed, difficulty, game type and options.  The header's
// player count, version and map checksum are given back when asked.
trace::game_start recorded_game_start(const trace::game_start& base, int16* players = nullptr,
                                      int16* version = nullptr, uint32* checksum = nullptr);

// The sample's directory on the data search path while it lives.
class sample_on_data_path {
public:
  sample_on_data_path();
  ~sample_on_data_path();

private:
  std::vector<FileSpecifier> kept;
};

} // namespace filmfx

// A one-player film of that many distinct words replayed, its first chunk read.
bool replay_fixture_begin(int words);
void replay_fixture_end();
// A one-player film being recorded; the words it holds once finished.
void recording_fixture_begin();
long recording_fixture_words();
void recording_fixture_end();

#endif
