#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "own_programs.h"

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
  void TearDown() override { system(("rm -rf '" + dir + "'").c_str()); }

  int run(std::string& err)
  {
    std::string err_file = dir + "/stderr.txt";
    std::string command = "cd '" + dir + "' && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " +
                          ownprog::command(std::string(CORVANE_BINARY_DIR) + "/corvane") + " >/dev/null 2>'" + err_file + "'";
    int status = system(command.c_str());
    std::ifstream in(err_file);
    err.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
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
  std::string err;
  EXPECT_EQ(run(err), 0) << err;
  // "./data" stands twice in the search path; subfolders are not entered.
  EXPECT_EQ(count_of(err, "There were parsing errors in configuration file broken.zml\n"), 2u) << err;
  EXPECT_EQ(count_of(err, "also_broken"), 0u) << err;
}
