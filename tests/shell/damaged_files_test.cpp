// Damaged data files, one in each run of the program on a copy of the sample
// scenario: the file is named on standard error and in the log in the
// player's words, the program ends in time and without a signal, and the
// damaged file is left as it was.
//
// The files start-up opens are damaged under the program itself, which the
// quit a closed window sends ends once the file is named (or which ends by
// itself).  The files a level opens are damaged under the program's own
// start-up and main loop in a child of this test, which begins a game with
// the menu's key as a player does.
#include <gtest/gtest.h>

#include <SDL.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "Logging.h"
#include "fork_fixtures.h"
#include "input_source.h"
#include "interface.h"
#include "main_loop.h"
#include "own_programs.h"
#include "sdl_dialogs.h"
#include "shell.h"
#include "fake_machine_clock.h"
#include "standin_records.h"
#include "program_child.h"

namespace {

// ---- The sample scenario, written once per test program ----

const std::string& sample_scenario()
{
  static ScratchFolder* folder = nullptr;
  if (!folder) {
    folder = new ScratchFolder;
    const std::string command = ownprog::command(std::string(CORVANE_BINARY_DIR) + "/tools/build_scenario") + " '" +
                                folder->file("data") + "'";
    if (run_command(command) != 0)
      ADD_FAILURE() << "the scenario builder failed: " << command;
  }
  return folder->path();
}

// A fresh copy of the scenario to damage.
void copy_scenario_into(const ScratchFolder& dir)
{
  const std::string command = "cp -R '" + sample_scenario() + "/data' '" + dir.path() + "/'";
  ASSERT_EQ(0, run_command(command)) << command;
}

size_t count_of(const std::string& text, const std::string& part)
{
  size_t n = 0;
  for (size_t at = text.find(part); !part.empty() && at != std::string::npos; at = text.find(part, at + 1))
    ++n;
  return n;
}

std::string text_of(const bytes& b) { return std::string(b.begin(), b.end()); }

// ---- Damage ----

uint32_t be32_at(const bytes& b, size_t at)
{
  return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}
uint16_t be16_at(const bytes& b, size_t at) { return uint16_t(b[at] << 8 | b[at + 1]); }
void put_be32(bytes& b, size_t at, uint32_t v)
{
  for (int i = 0; i < 4; ++i)
    b[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
}
void put_be16(bytes& b, size_t at, uint16_t v)
{
  b[at] = uint8_t(v >> 8);
  b[at + 1] = uint8_t(v);
}

typedef std::function<void(bytes&)> damage;

damage emptied() { return [](bytes& b) { b.clear(); }; }
damage cut_to(size_t length) { return [length](bytes& b) { b.resize(std::min(b.size(), length)); }; }
damage cut_to_part(size_t percent) { return [percent](bytes& b) { b.resize(b.size() * percent / 100); }; }
damage cut_by_one() { return [](bytes& b) { b.pop_back(); }; }
damage random_bytes() { return [](bytes& b) { b = pattern_bytes(b.size(), 0x5eed); }; }
damage be32_set(size_t at, uint32_t value) { return [at, value](bytes& b) { put_be32(b, at, value); }; }

// A bare resource fork's resources of one type: where each one's data lie.
struct resource_place {
  int16_t id;
  size_t data; // the first data byte, after the length
  size_t length;
};
std::vector<resource_place> resources_of(const bytes& fork, const char* type_code)
{
  std::vector<resource_place> found;
  const size_t data_offset = be32_at(fork, 0), map_offset = be32_at(fork, 4);
  const size_t types = map_offset + be16_at(fork, map_offset + 24);
  const int type_count = be16_at(fork, types) + 1;
  for (int t = 0; t < type_count; ++t) {
    const size_t entry = types + 2 + size_t(t) * 8;
    if (be32_at(fork, entry) != four_chars(type_code))
      continue;
    const int count = be16_at(fork, entry + 4) + 1;
    const size_t references = types + be16_at(fork, entry + 6);
    for (int r = 0; r < count; ++r) {
      const size_t ref = references + size_t(r) * 12;
      const size_t at = data_offset + (be32_at(fork, ref + 4) & 0xFFFFFF);
      found.push_back({int16_t(be16_at(fork, ref)), at + 4, be32_at(fork, at)});
    }
  }
  return found;
}

// The picture's opcodes after its header and frame become an unknown one.
damage picture_spoiled(int16_t id)
{
  return [id](bytes& b) {
    for (const resource_place& p : resources_of(b, "PICT"))
      if (p.id == id)
        std::fill(b.begin() + long(p.data + 10), b.begin() + long(p.data + std::min<size_t>(p.length, 200)), 0xAB);
  };
}

// Every strike claims more rows of image than its resource holds.
damage strikes_spoiled()
{
  return [](bytes& b) {
    for (const resource_place& p : resources_of(b, "NFNT"))
      put_be16(b, p.data + 24, 0x7FFF);
  };
}

// The first chunk of this id in an AIFF file.
size_t aiff_chunk(const bytes& b, const char* id)
{
  for (size_t at = 12; at + 8 <= b.size(); at += 8 + ((be32_at(b, at + 4) + 1) & ~1u))
    if (be32_at(b, at) == four_chars(id))
      return at;
  ADD_FAILURE() << "no " << id << " chunk";
  return 0;
}

// The first place of the four characters in the file.
size_t first_place_of(const bytes& b, const char* code)
{
  for (size_t at = 0; at + 4 <= b.size(); ++at)
    if (be32_at(b, at) == four_chars(code))
      return at;
  ADD_FAILURE() << "no " << code << " in the file";
  return 0;
}

// ---- The program itself ----

struct program_end {
  bool exited = false; // else it was killed by a signal
  int status = -1;     // exit status, or the signal
  bool in_time = true;
  std::string output; // standard output
  std::string errors; // standard error
  std::string log;    // "Corvane Log.txt"
};

// How the program in dir ended (status as waitpid gives it) and what it wrote.
void read_program_end(program_end& end, int status, const std::string& dir)
{
  end.exited = WIFEXITED(status);
  end.status = end.exited ? WEXITSTATUS(status) : WIFSIGNALED(status) ? WTERMSIG(status) : -1;
  end.output = text_of(read_bytes(dir + "/stdout.txt"));
  end.errors = text_of(read_bytes(dir + "/stderr.txt"));
  end.log = text_of(read_bytes(dir + "/Corvane Log.txt"));
}

const int PROGRAM_DEADLINE_MS = 240000; // generous: sanitizers, or an emulated machine

// Runs the program in dir until it names the file (the message on standard
// error), then asks it to quit as a closed window does, unless it ends by
// itself.  Standard error is polled; a program past the deadline is killed.
program_end run_program_until_told(const std::string& dir, const std::string& message, bool ends_by_itself)
{
  program_end end;
  const std::string command = "cd '" + dir + "' && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy exec " +
                              ownprog::command(std::string(CORVANE_BINARY_DIR) + "/corvane") +
                              " >stdout.txt 2>stderr.txt";
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  if (pid < 0)
    return end;
  bool asked_to_quit = ends_by_itself;
  int status = 0;
  pid_t done = 0;
  for (int waited = 0; (done = waitpid(pid, &status, WNOHANG)) == 0; waited += 10) {
    if (waited > PROGRAM_DEADLINE_MS) {
      end.in_time = false;
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    // Once the file is named, or the main menu shows without a word of it
    // (the checks below then fail), the program is asked to quit by the
    // interrupt signal, which it takes as a closed window's quit.
    if (!asked_to_quit && (text_of(read_bytes(dir + "/stderr.txt")).find(message) != std::string::npos ||
                           text_of(read_bytes(dir + "/stdout.txt")).find("New Game\n") != std::string::npos)) {
      kill(pid, SIGINT);
      asked_to_quit = true;
    }
    usleep(10000);
  }
  read_program_end(end, status, dir);
  return end;
}

struct damaged_file_row {
  const char* what;
  damage spoil;
  const char* message;
  // The program ends on its own (before a screen could ask anything).
  bool ends_by_itself = false;
};

// Every row: one file of a fresh scenario damaged, the program run on it.
void check_rows(const char* file, const std::vector<damaged_file_row>& rows,
                program_end (*run)(const std::string& dir, const damaged_file_row& row))
{
  for (const damaged_file_row& row : rows) {
    SCOPED_TRACE(std::string(file) + ", " + row.what);
    ScratchFolder dir;
    copy_scenario_into(dir);
    const std::string path = dir.file(std::string("data/") + file);
    bytes damaged = read_bytes(path);
    ASSERT_FALSE(damaged.empty());
    row.spoil(damaged);
    write_bytes(path, damaged);

    const program_end end = run(dir.path(), row);
    SCOPED_TRACE("its standard error:\n" + end.errors);
    EXPECT_TRUE(end.in_time) << "the program did not end";
    ASSERT_TRUE(end.exited) << "signal " << end.status;
    if (row.ends_by_itself)
      EXPECT_EQ(1, end.status);
    else
      EXPECT_TRUE(end.status == 0 || end.status == 1) << end.status;
    EXPECT_EQ(1u, count_of(end.errors, row.message)) << "named once on standard error";
    // The log ends the line with where it was written.
    const std::string line(row.message, strlen(row.message) - 1);
    EXPECT_EQ(1u, count_of(end.log, line + " (")) << "named once in the log:\n" << end.log;
    EXPECT_TRUE(read_bytes(path) == damaged) << "the damaged file was changed";
  }
}

program_end run_the_program(const std::string& dir, const damaged_file_row& row)
{
  return run_program_until_told(dir, row.message, row.ends_by_itself);
}

// The rows every file has: emptied, cut short at several points, its bytes
// replaced by others of the same length.  What is said of a file cut
// further in may differ from what is said of one whose head is lost; each
// cut not given is told as the one before it.
struct said_of_cuts {
  const char* head_lost;
  const char* cut_to_100_bytes = nullptr;
  const char* cut_far_in = nullptr;
  const char* last_byte_lost = nullptr;
};
std::vector<damaged_file_row> common_rows(const said_of_cuts& said, bool ends_by_itself = false)
{
  const char* at_100 = said.cut_to_100_bytes ? said.cut_to_100_bytes : said.head_lost;
  const char* far_in = said.cut_far_in ? said.cut_far_in : at_100;
  const char* last = said.last_byte_lost ? said.last_byte_lost : far_in;
  return {{"emptied", emptied(), said.head_lost, ends_by_itself},
          {"cut to 7 bytes", cut_to(7), said.head_lost, ends_by_itself},
          {"cut to 100 bytes", cut_to(100), at_100, ends_by_itself},
          {"cut to 40 percent", cut_to_part(40), far_in, ends_by_itself},
          {"short of its last byte", cut_by_one(), last, ends_by_itself},
          {"random bytes", random_bytes(), said.head_lost, ends_by_itself}};
}

std::vector<damaged_file_row> with(std::vector<damaged_file_row> rows, const std::vector<damaged_file_row>& more)
{
  rows.insert(rows.end(), more.begin(), more.end());
  return rows;
}

const char* const SHAPES_DAMAGED = "The shapes file \"data/Shapes\" is damaged; Corvane cannot go on without it.\n";
const char* const SOUNDS_DAMAGED = "The sounds file \"data/Sounds\" is damaged; playing without sound.\n";
const char* const SOME_SOUNDS_DAMAGED = "The sounds file \"data/Sounds\" is damaged; some sounds will not play.\n";
const char* const PHYSICS_DAMAGED =
    "The physics file \"data/Physics Model\" is damaged; playing with the built-in physics.\n";
const char* const IMAGES_DAMAGED = "The images file \"data/Images\" is damaged; Corvane cannot go on without it.\n";
const char* const PICTURES_DAMAGED = "The images file \"data/Images\" is damaged; some pictures will not show.\n";
const char* const FONTS_DAMAGED = "The fonts file \"data/Fonts\" is damaged; Corvane cannot start without it.\n";
const char* const MUSIC_DAMAGED = "The music file \"data/Music\" is damaged; playing on without it.\n";
const char* const MUSIC_CUT_SHORT = "The music file \"data/Music\" is cut short; playing what is left of it.\n";
const char* const MAP_DAMAGED = "The map file \"data/Map\" is damaged; no game can be played on it.\n";
const char* const SOME_LEVELS_DAMAGED =
    "The map file \"data/Map\" is damaged; some of its levels cannot be played.\n";
const char* const LEVEL_DAMAGED = "The map file \"data/Map\" is damaged; this level cannot be played.\n";
const char* const MAP_RESOURCES_DAMAGED =
    "The map's resource file \"data/Map.resources\" is damaged; playing without its pictures and sounds.\n";
const char* const MAP_PICTURES_DAMAGED =
    "The map's resource file \"data/Map.resources\" is damaged; some pictures will not show.\n";

TEST(DamagedFiles, AShapesFileEndsTheProgramWithTheMissingFilesAlert)
{
  check_rows("Shapes",
             with(common_rows({SHAPES_DAMAGED}),
                  {{"a collection longer than the file", [](bytes& b) { put_be32(b, 8, uint32_t(b.size())); },
                    SHAPES_DAMAGED}}),
             run_the_program);
}

TEST(DamagedFiles, ASoundsFilePlaysWithoutTheSoundsItCannotGive)
{
  check_rows("Sounds",
             with(common_rows({SOUNDS_DAMAGED, SOUNDS_DAMAGED, SOME_SOUNDS_DAMAGED}),
                  {{"more sounds than the file holds", [](bytes& b) { put_be16(b, 10, 30000); }, SOUNDS_DAMAGED},
                   {"a sound's samples past the end", be32_set(260 + 20, 0x7FFFFF00), SOME_SOUNDS_DAMAGED}}),
             run_the_program);
}

TEST(DamagedFiles, APhysicsFileGivesWayToTheBuiltInPhysics)
{
  check_rows("Physics Model",
             with(common_rows({PHYSICS_DAMAGED}),
                  {{"a directory past the end", be32_set(72, 0x7FFFFF00), PHYSICS_DAMAGED},
                   {"monster records one byte short", [](bytes& b) {
                      const size_t entry = first_place_of(b, "MNpx");
                      put_be32(b, entry + 8, be32_at(b, entry + 8) - 1);
                    }, PHYSICS_DAMAGED}}),
             run_the_program);
}

TEST(DamagedFiles, AnImagesFileEndsTheProgramAndADamagedPictureIsNotShown)
{
  check_rows("Images",
             with(common_rows({IMAGES_DAMAGED}),
                  {{"a resource map past the end", be32_set(4, 0x7FFFFF00), IMAGES_DAMAGED},
                   {"the first intro picture spoiled", picture_spoiled(1000), PICTURES_DAMAGED}}),
             run_the_program);
}

TEST(DamagedFiles, AFontsFileIsNamedBeforeTheProgramEnds)
{
  check_rows("Fonts",
             with(common_rows({FONTS_DAMAGED}, true),
                  {{"a resource map longer than the file", be32_set(12, 0x7FFFFF00), FONTS_DAMAGED, true},
                   {"every strike spoiled", strikes_spoiled(), FONTS_DAMAGED, true}}),
             run_the_program);
}

TEST(DamagedFiles, TheIntroMusicIsLeftOutOrPlayedAsFarAsItGoes)
{
  check_rows("Music",
             with(common_rows({MUSIC_DAMAGED, MUSIC_CUT_SHORT}),
                  {{"samples claimed past the end", [](bytes& b) { put_be32(b, aiff_chunk(b, "SSND") + 4, 0x7FFFFF00); },
                    MUSIC_CUT_SHORT},
                   {"no format chunk", [](bytes& b) { put_be32(b, aiff_chunk(b, "COMM"), four_chars("COMX")); },
                    MUSIC_DAMAGED}}),
             run_the_program);
}

TEST(DamagedFiles, AMapFileIsNamedWhenItIsChosen)
{
  check_rows("Map",
             with(common_rows({MAP_DAMAGED, MAP_DAMAGED, MAP_DAMAGED, SOME_LEVELS_DAMAGED}),
                  {{"a directory past the end", be32_set(72, 0x7FFFFF00), MAP_DAMAGED}}),
             run_the_program);
}

TEST(DamagedFiles, TheMapsResourceFileIsLeftOut)
{
  check_rows("Map.resources",
             with(common_rows({MAP_RESOURCES_DAMAGED}),
                  {{"a resource map past the end", be32_set(4, 0x7FFFFF00), MAP_RESOURCES_DAMAGED}}),
             run_the_program);
}

// ---- A level: the program's own start-up and main loop in a child ----

uint32 clock_ms = 0;
uint32 moving_clock() { return clock_ms += 1; }

int menus_shown = 0;
void note_state(int16, int16 new_state)
{
  if (new_state == _display_main_menu)
    ++menus_shown;
}

void push_key(SDLKey key)
{
  SDL_Event event = SDL_Event();
  event.type = SDL_KEYDOWN;
  event.key.keysym.sym = key;
  SDL_PushEvent(&event);
}

// New Game from the first main menu; a game that runs is quit after a
// while, a menu that comes back is left with its quit key.  Dialogs are
// accepted at once, as a player who presses the button would.
[[noreturn]] void play_a_level()
{
  ScriptedInputSource nothing_held;
  set_input_source(&nothing_held);
  install_function_clock(moving_clock);
  set_game_state_observer(note_state);
  take_game_flow_requests(false);
  set_dialog_pass_hook([](dialog& d) { d.close_with(0); });
  initialize_application();
  int acted_on = 0;
  long in_game = 0;
  for (long passes = 0; get_game_state() != _quitting && passes < 2000000; ++passes) {
    if (get_game_state() == _display_main_menu && acted_on < menus_shown) {
      acted_on = menus_shown;
      push_key(acted_on == 1 ? SDLK_n : SDLK_q);
    }
    if (get_game_state() == _game_in_progress && ++in_game == 3000)
      request_game_state(_quitting);
    main_loop_pass();
  }
  std::exit(get_game_state() == _quitting ? 0 : 3);
}

program_end run_a_level(const std::string& dir, const damaged_file_row&)
{
  program_end end;
  const pid_t child = start_program_child(dir, play_a_level);
  int status = 0;
  pid_t done = 0;
  for (int waited = 0; child > 0 && (done = waitpid(child, &status, WNOHANG)) == 0; waited += 10) {
    if (waited > PROGRAM_DEADLINE_MS) {
      end.in_time = false;
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      break;
    }
    usleep(10000);
  }
  read_program_end(end, status, dir);
  return end;
}

// The undamaged scenario, through start-up and a level, names no file.
TEST(DamagedFiles, TheSampleScenarioIsNamedNowhere)
{
  ScratchFolder dir;
  copy_scenario_into(dir);
  const program_end end = run_a_level(dir.path(), damaged_file_row());
  EXPECT_TRUE(end.in_time);
  ASSERT_TRUE(end.exited);
  EXPECT_EQ(0, end.status);
  EXPECT_NE(std::string::npos, end.output.find("interface->start_game\n")) << "the level began";
  for (const char* word : {"is damaged", "is cut short", "cannot be found", "cannot be read", "cannot read"})
    EXPECT_EQ(std::string::npos, end.errors.find(word)) << end.errors;
}

TEST(DamagedFiles, ADamagedLevelIsNamedAndTheGameGoesBackToTheMenu)
{
  check_rows("Map",
             {{"the first level's polygons spoiled", [](bytes& b) {
                 const size_t tag = first_place_of(b, "POLY");
                 std::fill(b.begin() + long(tag + 16), b.begin() + long(tag + 16 + 128), 0xFF);
               }, LEVEL_DAMAGED}},
             run_a_level);
}

TEST(DamagedFiles, ACollectionThatCannotBeDecodedEndsTheProgramAsTheLevelLoads)
{
  // Every version's colours lie outside it.
  check_rows("Shapes",
             {{"every collection's colours spoiled", [](bytes& b) {
                 for (size_t header = 0; header < 32 * 32; header += 32)
                   for (size_t offset : {header + 4, header + 12})
                     if (be32_at(b, offset) != 0xFFFFFFFFu)
                       put_be32(b, be32_at(b, offset) + 10, 0x7FFFFF00);
               }, SHAPES_DAMAGED}},
             run_a_level);
}

TEST(DamagedFiles, TheLevelsChapterPictureIsNotShown)
{
  check_rows("Map.resources", {{"the first chapter picture spoiled", picture_spoiled(1500), MAP_PICTURES_DAMAGED}},
             run_a_level);
}

TEST(DamagedFiles, SoundsWithDamagedSamplesStaySilent)
{
  // Every permutation's header of every sound names an encoding that does
  // not exist.
  check_rows("Sounds",
             {{"every sample header spoiled", [](bytes& b) {
                 const size_t sources = be16_at(b, 8), count = be16_at(b, 10);
                 for (size_t i = 0; i < std::min<size_t>(sources, 2) * count; ++i) {
                   const size_t d = 260 + 64 * i;
                   const uint32_t group = be32_at(b, d + 20);
                   for (size_t p = 0; p < be16_at(b, d + 16) && p < 5; ++p) {
                     const size_t at = size_t(group) + be32_at(b, d + 32 + 4 * p) + 20;
                     if (int16_t(be16_at(b, d)) != -1 && at < b.size())
                       b[at] = 0x42;
                   }
                 }
               }, SOME_SOUNDS_DAMAGED}},
             run_a_level);
}

} // namespace
