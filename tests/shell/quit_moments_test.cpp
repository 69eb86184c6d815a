// A quit at any moment ends the program as Quit does: SIGTERM, SIGINT or the
// window's close, sent at each moment of a table (start-up, the intro, the
// main menu, a dialog, the pause menu, a game, its chapter screens, a level
// change, a level that cannot be loaded, the game's end), ends the program's
// own start-up and main loop in a child of this test with status 0, soon on
// the program's clock, with the log written out, the preferences in place
// and, once a game had begun, its film whole and finished.
#include <gtest/gtest.h>

#include <SDL.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "Logging.h"
#include "csmisc.h"
#include "films.h"
#include "fork_fixtures.h"
#include "gp2x_buttons.h"
#include "images_writer.h"
#include "input_source.h"
#include "interface.h"
#include "resource_fork_writer.h"
#include "main_loop.h"
#include "sample_levels.h"
#include "scenario_writer.h"
#include "screen_drawing.h"
#include "sdl_dialogs.h"
#include "sdl_widgets.h"
#include "shell.h"
#include "fake_machine_clock.h"
#include "standin_records.h"
#include "program_child.h"

namespace {

enum quit_kind { QUIT_BY_SIGTERM, QUIT_BY_SIGINT, QUIT_BY_WINDOW_CLOSE };
const char* const quit_kind_names[] = {"SIGTERM", "SIGINT", "the window's close"};

enum trigger { AT_START, AT_STATE, AT_TEXT, IN_DIALOG };
enum set_up { PLAIN, PAUSE_IN_GAME, SECOND_LEVEL_DAMAGED, LARGE_CHAPTER_PICTURE };

struct moment {
  const char* what;
  trigger when;
  int16 state;      // AT_STATE: entered for the nth time
  int nth;
  const char* text; // AT_TEXT: drawn; IN_DIALOG: in one of the dialog's texts
  SDLKey menu_key;  // pressed as the first main menu shows
  set_up setting;   // START pressed as play begins, a damaged second level, a chapter picture to scroll
  bool game_begun;  // a film is recorded
};

// The exit pair's levels end by themselves: the first leads to the second,
// the second ends the game. The map's pictures give every level a chapter
// screen, and the game's end shows one end screen.
const moment moments[] = {
    {"as the program starts", AT_START, NONE, 1, nullptr, SDLK_n, PLAIN, false},
    {"as the intro begins", AT_STATE, _showing_intro, 1, nullptr, SDLK_n, PLAIN, false},
    {"as the main menu shows", AT_STATE, _display_main_menu, 1, nullptr, SDLK_UNKNOWN, PLAIN, false},
    {"in the main menu", AT_TEXT, NONE, 1, "New Game", SDLK_UNKNOWN, PLAIN, false},
    {"in the preferences dialog", IN_DIALOG, NONE, 1, "PREFERENCES", SDLK_p, PLAIN, false},
    {"in the first level's chapter screen", AT_STATE, _showing_chapter, 1, nullptr, SDLK_n, PLAIN, true},
    {"as a chapter picture larger than the screen shows", AT_STATE, _showing_chapter, 1, nullptr, SDLK_n,
     LARGE_CHAPTER_PICTURE, true},
    {"in the alert as the first level loads", IN_DIALOG, NONE, 1, "Vantro", SDLK_n, PLAIN, true},
    {"as the game starts", AT_STATE, _game_in_progress, 1, nullptr, SDLK_n, PLAIN, true},
    {"in the pause menu", AT_TEXT, NONE, 1, "Save Game", SDLK_n, PAUSE_IN_GAME, true},
    {"as the level changes", AT_STATE, _change_level, 1, nullptr, SDLK_n, PLAIN, true},
    {"in the level change's chapter screen", AT_STATE, _showing_chapter, 2, nullptr, SDLK_n, PLAIN, true},
    {"in the alert of a level that cannot be loaded", IN_DIALOG, NONE, 1, "corrupted", SDLK_n, SECOND_LEVEL_DAMAGED,
     true},
    {"as the game's end begins", AT_STATE, _begin_display_of_epilogue, 1, nullptr, SDLK_n, PLAIN, true},
    {"in the game's end screen", AT_STATE, _showing_chapter, 3, nullptr, SDLK_n, PLAIN, true},
};

// ---- The child: the program's own start-up and main loop ----

// Every read moves the clock on a millisecond, a delay by its length: the
// program runs as fast as it can, and how long it took is counted.
std::atomic<uint32> machine_now{1000};
class moving_machine_clock : public machine_clock {
public:
  uint32 ticks_ms() override { return machine_now += 1; }
  void delay_ms(uint32 ms) override { machine_now += ms; }
};
moving_machine_clock child_machine_clock;

const moment* child_moment = nullptr;
quit_kind child_kind = QUIT_BY_SIGTERM;
// START goes down once play has begun, after the first reading of the
// buttons: a START already held as play begins pauses nothing.
class child_input_source : public ScriptedInputSource {
public:
  bool button_word(uint32& word) override
  {
    const bool holds = ScriptedInputSource::button_word(word);
    if (start_after_this_read) {
      start_after_this_read = false;
      hold_buttons(GP2X_START);
    }
    return holds;
  }
  bool start_after_this_read = false;
};
child_input_source child_input;
int states_entered[16] = {};
bool quit_sent = false;
uint32 quit_sent_at = 0;

void send_quit()
{
  if (quit_sent)
    return;
  quit_sent = true;
  quit_sent_at = machine_now;
  switch (child_kind) {
  case QUIT_BY_SIGTERM:
    kill(getpid(), SIGTERM);
    break;
  case QUIT_BY_SIGINT:
    kill(getpid(), SIGINT);
    break;
  case QUIT_BY_WINDOW_CLOSE: {
    SDL_Event quit = SDL_Event();
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    break;
  }
  }
}

void push_key(SDLKey key)
{
  SDL_Event event = SDL_Event();
  event.type = SDL_KEYDOWN;
  event.key.keysym.sym = key;
  SDL_PushEvent(&event);
}

void note_state(int16, int16 new_state)
{
  if (new_state < 0 || new_state >= 16)
    return;
  const int n = ++states_entered[new_state];
  const moment& m = *child_moment;
  if (new_state == _display_main_menu && n == 1 && m.menu_key != SDLK_UNKNOWN && !quit_sent)
    push_key(m.menu_key);
  if (new_state == _game_in_progress && m.setting == PAUSE_IN_GAME && !quit_sent)
    child_input.start_after_this_read = true;
  if (m.when == AT_STATE && new_state == m.state && n == m.nth)
    send_quit();
}

void note_text(const char* text, size_t length, int16, int16, uint32)
{
  const moment& m = *child_moment;
  if (m.when == AT_TEXT && std::string(text, length) == m.text) {
    child_input.hold_buttons(0);
    send_quit();
  }
}

// The dialog of the moment gets the quit; any other is accepted, as a player
// who presses its button would.
void note_dialog_pass(dialog& d)
{
  const moment& m = *child_moment;
  bool of_the_moment = false;
  for (widget* w : d.get_widgets())
    if (auto* t = dynamic_cast<w_static_text*>(w))
      of_the_moment = of_the_moment || (m.when == IN_DIALOG && std::strstr(t->get_text(), m.text));
  if (of_the_moment)
    send_quit();
  else if (!quit_sent)
    d.close_with(0);
}


// Runs after every exit handler of the program: how long the quit took.
void write_quit_report()
{
  if (FILE* report = std::fopen("quit_report.txt", "w")) {
    std::fprintf(report, "%d %u\n", quit_sent ? 1 : 0, unsigned(machine_now - quit_sent_at));
    std::fclose(report);
  }
}

[[noreturn]] void run_program(const moment& m, quit_kind kind)
{
  child_moment = &m;
  child_kind = kind;
  std::atexit(write_quit_report);
  set_machine_clock(&child_machine_clock);
  set_input_source(&child_input);
  set_game_state_observer(note_state);
  set_text_drawing_observer(note_text);
  set_dialog_pass_hook(note_dialog_pass);
  take_game_flow_requests(false); // the world's requests go to the real game flow

  // As the program's entry does.
  install_quit_signal_handlers();
  if (m.when == AT_START)
    send_quit();
  initialize_application();
  main_loop();
  std::exit(0);
}

// ---- The parent ----

const std::string& scenario_folder()
{
  static ScratchFolder* folder = nullptr;
  if (!folder) {
    folder = new ScratchFolder;
    std::string error;
    const std::string data = folder->file("data");
    // The game's end shows one end screen, the first level's picture, as
    // the map's level script says.
    std::vector<scenario::resource_plan> resources = scenario::sample_scenario_picture_resources(
        scenario::sample_levels().size());
    const std::string script = "<solenari_levels><end_screens index=\"0\" count=\"1\"/></solenari_levels>";
    resources.push_back({four_chars("TEXT"), 128, std::vector<uint8>(script.begin(), script.end())});
    if (!scenario::write_sample_scenario(data, error) ||
        !scenario::write_levels(data + "/Map", scenario::exit_pair_levels(), error) ||
        !scenario::write_resource_file(data + "/Map.resources", resources, error))
      ADD_FAILURE() << error;
  }
  return folder->path();
}

uint32_t be32_at(const bytes& b, size_t at)
{
  return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

// The second level's polygons become nonsense.
void damage_second_level(const std::string& map)
{
  bytes b = read_bytes(map);
  size_t found = 0;
  for (size_t at = 0; at + 4 <= b.size(); ++at)
    if (be32_at(b, at) == four_chars("POLY") && ++found == 2) {
      std::fill(b.begin() + long(at + 16), b.begin() + long(at + 16 + 128), 0xFF);
      break;
    }
  ASSERT_EQ(2u, found) << "two levels";
  write_bytes(map, b);
}

// The first level's chapter picture larger than the screen, so that it
// scrolls.
void enlarge_first_chapter_picture(const std::string& resources)
{
  scenario::indexed_picture large;
  large.width = 720;
  large.height = 540;
  large.palette = {{0, 0, 0}, {200, 120, 40}};
  for (int y = 0; y < large.height; ++y)
    for (int x = 0; x < large.width; ++x)
      large.pixels.push_back(uint8(((x / 40) + (y / 40)) % 2));
  std::vector<scenario::resource_plan> pictures = scenario::sample_scenario_picture_resources(2);
  for (scenario::resource_plan& r : pictures)
    if (r.id == scenario::SAMPLE_CHAPTER_PICTURE)
      r.data = r.type == four_chars("PICT") ? scenario::pict_8bit_bytes(large)
                                            : scenario::clut_resource_bytes(large.palette);
  std::string error;
  ASSERT_TRUE(scenario::write_resource_file(resources, pictures, error)) << error;
}

struct child_run {
  const moment* m;
  quit_kind kind;
  std::unique_ptr<ScratchFolder> dir;
  pid_t pid = -1;
  int status = 0;
  bool ended = false;
};

const int DEADLINE_MS = 240000; // generous: sanitizers, an emulated machine, a loaded one
// The program's own milliseconds from the quit to its end: the closing fades
// and the game's end take some, a wait for a press that does not see the
// quit takes 10000 or never ends.
const unsigned PROMPT_MS = 5000;
const size_t RUNS_AT_ONCE = 4;

void start(child_run& run)
{
  run.dir.reset(new ScratchFolder);
  ASSERT_EQ(0, run_command("cp -R '" + scenario_folder() + "/data' '" + run.dir->path() + "/'"));
  if (run.m->setting == SECOND_LEVEL_DAMAGED)
    damage_second_level(run.dir->file("data/Map"));
  if (run.m->setting == LARGE_CHAPTER_PICTURE)
    enlarge_first_chapter_picture(run.dir->file("data/Map.resources"));
  const moment& m = *run.m;
  const quit_kind kind = run.kind;
  run.pid = start_program_child(run.dir->path(), [&m, kind] { run_program(m, kind); });
  ASSERT_NE(-1, run.pid);
}

// Polls the children until each has ended; one past the deadline is killed.
void wait_for(std::vector<child_run*>& runs)
{
  for (int waited = 0;; waited += 10) {
    bool all_ended = true;
    for (child_run* run : runs) {
      if (run->ended || run->pid <= 0)
        continue;
      if (waitpid(run->pid, &run->status, WNOHANG) == run->pid) {
        run->ended = true;
        continue;
      }
      all_ended = false;
      if (waited > DEADLINE_MS) {
        kill(run->pid, SIGKILL);
        waitpid(run->pid, &run->status, 0);
        run->pid = -1;
      }
    }
    if (all_ended)
      return;
    usleep(10000);
  }
}

void check(const child_run& run)
{
  const std::string dir = run.dir->path();
  const bytes err = read_bytes(dir + "/stderr.txt");
  SCOPED_TRACE(std::string(run.m->what) + ", " + quit_kind_names[run.kind] + "\nits standard error:\n" +
               std::string(err.begin(), err.end()));
  ASSERT_TRUE(run.ended) << "the program did not end";
  ASSERT_TRUE(WIFEXITED(run.status)) << "signal " << WTERMSIG(run.status);
  EXPECT_EQ(0, WEXITSTATUS(run.status));

  const bytes report = read_bytes(dir + "/quit_report.txt");
  unsigned sent = 0, took = 0;
  ASSERT_EQ(2, std::sscanf(std::string(report.begin(), report.end()).c_str(), "%u %u", &sent, &took));
  EXPECT_EQ(1u, sent) << "the moment came";
  EXPECT_LT(took, PROMPT_MS) << "milliseconds of the program's clock from the quit to the end";

  const bytes log = read_bytes(dir + "/Corvane Log.txt");
  ASSERT_FALSE(log.empty());
  EXPECT_EQ('\n', char(log.back())) << "the log written out";
  EXPECT_FALSE(read_bytes(dir + "/data/Corvane Preferences").empty());

  // A finished film ends with the end of its recording.
  const bytes film = read_bytes(dir + "/data/Corvane Recording");
  if (run.m->game_begun) {
    ASSERT_GT(film.size(), 352u) << "the film was kept";
    EXPECT_EQ(film.size(), be32_at(film, 0)) << "the film's header gives its length";
    const size_t end = film.size() - 6;
    EXPECT_EQ(END_OF_RECORDING_INDICATOR, int16(film[end] << 8 | film[end + 1])) << "the film was finished";
    EXPECT_EQ(0u, be32_at(film, end + 2));
  }
}

TEST(QuitMoments, AQuitAtAnyMomentEndsTheProgramAsQuitDoes)
{
  ASSERT_FALSE(scenario_folder().empty());
  std::vector<child_run> runs;
  for (const moment& m : moments)
    for (quit_kind kind : {QUIT_BY_SIGTERM, QUIT_BY_SIGINT, QUIT_BY_WINDOW_CLOSE})
      if (!(m.when == AT_START && kind == QUIT_BY_WINDOW_CLOSE)) // no window yet
        runs.push_back(child_run{&m, kind, nullptr});
  for (size_t first = 0; first < runs.size(); first += RUNS_AT_ONCE) {
    std::vector<child_run*> batch;
    for (size_t i = first; i < runs.size() && i < first + RUNS_AT_ONCE; ++i) {
      start(runs[i]);
      batch.push_back(&runs[i]);
    }
    wait_for(batch);
    for (child_run* run : batch)
      check(*run);
  }
}

} // namespace
