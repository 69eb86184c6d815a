#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "fork_fixtures.h"
#include "fonts_writer.h"
#include "resource_fork_writer.h"
#include "level_fixtures.h"
#include "main_loop.h"
#include "own_programs.h"
#include "sdl_dialogs.h"
#include "sdl_widgets.h"
#include "shell.h"

namespace {

// Runs the program in a fresh working directory under the dummy drivers.
class StartUp : public testing::Test {
protected:
  void SetUp() override
  {
    char templ[] = "/tmp/corvane-startup-XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    dir = templ;
  }
  // The data files start-up cannot do without: a map of one room, a shapes
  // file without collections, an images file without pictures and the fonts.
  void install_data_files(bool map = true, bool shapes = true, bool fonts = true, bool images = true)
  {
    mkdir((dir + "/data").c_str(), 0777);
    std::string why;
    if (map) {
      ASSERT_TRUE(write_map_file(dir + "/data/Map", {single_room_level()}, 4, 1, &why)) << why;
    }
    if (shapes) {
      // Headers of no collection: every version absent.
      bytes headers(32 * 32, 0);
      for (size_t header = 0; header < headers.size(); header += 32)
        for (size_t offset : {header + 4, header + 12})
          std::fill(headers.begin() + long(offset), headers.begin() + long(offset) + 4, 0xFF);
      write_bytes(dir + "/data/Shapes", headers);
    }
    if (fonts) {
      ASSERT_TRUE(scenario::write_fonts_file(dir + "/data/Fonts", why)) << why;
    }
    if (images)
      write_bytes(dir + "/data/Images", build_resource_fork({}));
  }
  void TearDown() override { system(("rm -rf '" + dir + "'").c_str()); }

  // Runs the program until it shows the main menu (it writes the highlighted
  // entry), then asks it to quit by the interrupt signal, which ends it as a
  // closed window does.  Its exit status; its standard output and error in
  // out and err.
  int run(std::string& err) { return run(err, out); }
  int run(std::string& err, std::string& output)
  {
    std::string err_file = dir + "/stderr.txt";
    std::string command = "cd '" + dir + "' && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy exec " +
                          ownprog::command(std::string(CORVANE_BINARY_DIR) + "/corvane") + " 2>'" + err_file + "'";
    int fds[2];
    if (pipe(fds) != 0)
      return -1;
    pid_t pid = fork();
    if (pid == 0) {
      dup2(fds[1], 1);
      close(fds[0]);
      close(fds[1]);
      execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    output.clear();
    bool asked_to_quit = false;
    char buffer[512];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof(buffer))) > 0) {
      output.append(buffer, size_t(n));
      if (!asked_to_quit && output.find("New Game\n") != std::string::npos) {
        kill(pid, SIGINT);
        asked_to_quit = true;
      }
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    std::ifstream in(err_file);
    err.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Start-up in a child of this test program, so that its dialogs can be
  // watched: each one writes its texts and buttons to standard error, a line
  // each, and presses the focused widget, as a player would. The child's
  // exit status; its standard error in err, its standard output in out.
  int run_watching_dialogs(std::string& err)
  {
    const std::string err_file = dir + "/stderr.txt", out_file = dir + "/stdout.txt";
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      if (chdir(dir.c_str()) != 0)
        _exit(90);
      std::freopen(out_file.c_str(), "w", stdout);
      std::freopen(err_file.c_str(), "w", stderr);
      set_dialog_pass_hook([](dialog& d) {
        for (widget* w : d.get_widgets())
          if (auto* text = dynamic_cast<w_static_text*>(w))
            fprintf(stderr, "%s\n", text->get_text());
        if (widget* focused = d.get_active_widget())
          focused->press(0, 0);
        else
          d.close_with(-1);
      });
      initialize_application();
      main_loop();
      std::exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    std::ifstream in(err_file), printed(out_file);
    err.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    out.assign(std::istreambuf_iterator<char>(printed), std::istreambuf_iterator<char>());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  bool is_directory(const std::string& relative)
  {
    struct stat st;
    return stat((dir + "/" + relative).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  }

  void write_file(const std::string& relative, const std::string& text)
  {
    std::ofstream(dir + "/" + relative) << text;
  }

  std::string dir;
  std::string out;
};

size_t count_of(const std::string& text, const std::string& part)
{
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++n;
  return n;
}

} // namespace

TEST_F(StartUp, CreatesTheDataDirectories)
{
  install_data_files();
  std::string err;
  EXPECT_EQ(run(err), 0) << err;
  for (const char* d : {"data", "data/Saved Games", "data/Recordings", "data/ZML", "data/Themes"})
    EXPECT_TRUE(is_directory(d)) << d;
  EXPECT_FALSE(is_directory("data/Scripts"));
}

TEST_F(StartUp, ParsesEveryZmlFileOfTheSearchPathTwice)
{
  ASSERT_EQ(mkdir((dir + "/data").c_str(), 0777), 0);
  ASSERT_EQ(mkdir((dir + "/data/ZML").c_str(), 0777), 0);
  ASSERT_EQ(mkdir((dir + "/data/ZML/sub").c_str(), 0777), 0);
  write_file("data/ZML/broken.zml", "<solenari><stringset index=\"300\">");
  write_file("data/ZML/sub/also_broken.zml", "<solenari>");
  install_data_files();
  std::string err;
  EXPECT_EQ(run(err), 0) << err;
  // "./data" stands twice in the search path; subfolders are not entered.
  EXPECT_EQ(count_of(err, "There were parsing errors in configuration file broken.zml\n"), 2u) << err;
  EXPECT_EQ(count_of(err, "also_broken"), 0u) << err;
}

TEST_F(StartUp, AMissingMapShapesOrImagesFileEndsWithTheFatalAlert)
{
  const struct {
    const char* name;
    bool map;
    bool shapes;
    bool images;
    const char* code;
  } rows[] = {{"no map", false, true, true, "(error -1)"},
              {"no shapes", true, false, true, "(error -1)"},
              {"neither", false, false, true, "(error -1)"},
              {"no images", true, true, false, "(error 2)"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    system(("rm -rf '" + dir + "/data'").c_str());
    install_data_files(row.map, row.shapes, true, row.images);
    std::string err;
    EXPECT_EQ(run_watching_dialogs(err), 1) << err;
    // Once the screen is open (the images come after it) the alert's dialog
    // wraps the text over its lines.
    std::string text = err;
    std::replace(text.begin(), text.end(), '\n', ' ');
    EXPECT_NE(text.find("Please be sure the files 'Map', 'Shapes', 'Images' and 'Sounds' are correctly installed and "
                        "try again."),
              std::string::npos)
        << err;
    EXPECT_NE(err.find(row.code), std::string::npos) << err;
    EXPECT_EQ(out.find("New Game\n"), std::string::npos) << "no main menu";
  }
}

TEST_F(StartUp, NoFontsFileEndsTheProgramBeforeTheScreenOpens)
{
  install_data_files(true, true, false);
  std::string err;
  EXPECT_EQ(run(err), 1) << err;
  EXPECT_EQ(out.find("New Game\n"), std::string::npos) << "no main menu";
  std::ifstream in(dir + "/Corvane Log.txt");
  const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(log.find("Can't open font resource file"), std::string::npos) << log;
  EXPECT_NE(log.find("initializing fonts"), std::string::npos) << log;
}

// The dialogs, alerts among them, are drawn in font 4 at size 12: a fonts
// file whose fonts are whole but lack it is told as a fonts file that cannot
// be used, not a failed check.
TEST_F(StartUp, AFontsFileWithoutTheDialogsFontIsNamedAndEndsTheProgram)
{
  using scenario::font_family_bytes;
  using scenario::font_strike_bytes;
  using scenario::font_strike_id;
  const uint32 fond = four_chars("FOND"), nfnt = four_chars("NFNT");
  // Courier (#22), which every row keeps.
  const std::vector<scenario::resource_plan> courier = {{fond, 22, font_family_bytes(22, {12, 14})},
                                                        {nfnt, font_strike_id(22, 12), font_strike_bytes(12)},
                                                        {nfnt, font_strike_id(22, 14), font_strike_bytes(14)}};
  const struct {
    const char* what;
    std::vector<scenario::resource_plan> monaco;
  } rows[] = {
      {"no family 4", {}},
      {"family 4 without size 12",
       {{fond, 4, font_family_bytes(4, {9, 18})},
        {nfnt, font_strike_id(4, 9), font_strike_bytes(9)},
        {nfnt, font_strike_id(4, 18), font_strike_bytes(18)}}},
      {"size 12 named, its strike missing",
       {{fond, 4, font_family_bytes(4, {9, 12})}, {nfnt, font_strike_id(4, 9), font_strike_bytes(9)}}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    system(("rm -rf '" + dir + "/data' '" + dir + "/Corvane Log.txt'").c_str());
    install_data_files(true, true, false);
    std::vector<scenario::resource_plan> fonts = row.monaco;
    fonts.insert(fonts.end(), courier.begin(), courier.end());
    std::string why;
    ASSERT_TRUE(scenario::write_resource_file(dir + "/data/Fonts", fonts, why)) << why;
    std::string err;
    EXPECT_EQ(run(err), 1) << err;
    const std::string told = "The fonts file \"data/Fonts\" has no font 4 of size 12, which the dialogs are drawn "
                             "in; Corvane cannot start without it.";
    EXPECT_EQ(count_of(err, told + "\n"), 1u) << err;
    EXPECT_EQ(err.find("Assertion"), std::string::npos) << err;
    EXPECT_EQ(out.find("New Game\n"), std::string::npos) << "no main menu";
    std::ifstream in(dir + "/Corvane Log.txt");
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(count_of(log, told + " ("), 1u) << log;
  }
}

TEST_F(StartUp, TheIntroWithoutPicturesGivesTheMainMenuAndAQuitEndsTheProgram)
{
  install_data_files();
  std::string err;
  EXPECT_EQ(run(err), 0) << err;
  EXPECT_NE(out.find("Joystick Inited\n"), std::string::npos) << out;
  EXPECT_NE(out.find("New Game\n"), std::string::npos) << out;
}
