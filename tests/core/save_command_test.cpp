// The save command and the saved-game choice, over recording game-flow and
// world services.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FileHandler.h"
#include "find_files.h"

namespace {

// Runs the save command and the saved-game choice with recording functions installed as their
// services. Each function appends a line to one shared list, so a test compares the whole sequence
// of calls at once, while two flags decide whether a slot is picked and whether writing succeeds.
// The fixture empties the list and installs the services before each of its tests. It leaves the
// flags alone, so a test sets those it depends on before calling.
std::vector<std::string> calls;
bool slot_is_picked = false;
bool write_succeeds = false;

void record_pause() { calls.push_back("pause"); }
void record_resume() { calls.push_back("resume"); }
void record_hide_cursor() { calls.push_back("hide cursor"); }
bool pick_save_slot(FileSpecifier& file, int16 kind, const char* prompt, const char* default_name)
{
  calls.push_back("choose save slot " + std::to_string(kind) + " '" + prompt + "' '" + default_name + "'");
  // Without a pick the file keeps its old path, as a cancelled dialog would leave it.
  if (slot_is_picked)
    file = FileSpecifier("Saved Games/Save 3");
  return slot_is_picked;
}
bool pick_saved_game_slot(FileSpecifier& file, int16 kind, const FileSpecifier* preset)
{
  calls.push_back("choose saved game " + std::to_string(kind) + (preset ? " preset" : " no preset"));
  if (slot_is_picked)
    file = FileSpecifier("Saved Games/Save 7");
  return slot_is_picked;
}
bool write_game(FileSpecifier& target)
{
  calls.push_back("write " + target.get_path_string());
  return write_succeeds;
}

class SaveCommand : public testing::Test {
protected:
  void SetUp() override
  {
    calls.clear();
    saved_game_services services;
    services.pause_game = record_pause;
    services.resume_game = record_resume;
    services.hide_mouse_cursor = record_hide_cursor;
    services.choose_save_slot = pick_save_slot;
    services.choose_saved_game_slot = pick_saved_game_slot;
    services.write_saved_game = write_game;
    // Needed before each test, because the death test below leaves empty services installed.
    set_saved_game_services(services);
  }
};

TEST_F(SaveCommand, PausesAsksForASlotWritesAndResumes)
{
  // The first row lets writing succeed although no slot is picked: the missing write line shows
  // that the command stops at the choice. A failed write still hides the cursor and resumes the
  // game.
  const struct {
    bool picked;
    bool written;
    bool result;
    std::vector<std::string> calls;
  } cases[] = {
      {false, true, false, {"pause", "choose save slot 2 'Save game as:' ''", "hide cursor", "resume"}},
      {true, false, false,
       {"pause", "choose save slot 2 'Save game as:' ''", "write Saved Games/Save 3", "hide cursor", "resume"}},
      {true, true, true,
       {"pause", "choose save slot 2 'Save game as:' ''", "write Saved Games/Save 3", "hide cursor", "resume"}},
  };
  for (const auto& c : cases) {
    // SetUp runs once for the whole table, so each row empties the list itself.
    calls.clear();
    slot_is_picked = c.picked;
    write_succeeds = c.written;
    testing::internal::CaptureStdout();
    EXPECT_EQ(save_game_command(), c.result);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "save_game\n");
    EXPECT_EQ(calls, c.calls) << "picked " << c.picked << ", written " << c.written;
  }
}

TEST_F(SaveCommand, SavedGameChoiceAsksForKind2WithoutPreset)
{
  FileSpecifier file("untouched");
  slot_is_picked = false;
  EXPECT_FALSE(choose_saved_game_file(file));
  EXPECT_EQ(file.get_path_string(), "untouched");
  slot_is_picked = true;
  EXPECT_TRUE(choose_saved_game_file(file));
  EXPECT_EQ(file.get_path_string(), "Saved Games/Save 7");
  EXPECT_EQ(calls, (std::vector<std::string>{"choose saved game 2 no preset", "choose saved game 2 no preset"}));
}

TEST(SaveCommandDeathTest, RunsOnlyOnceStartUpInstalledItsServices)
{
  // Empty services have no pause function, and the command asserts that one first.
  set_saved_game_services(saved_game_services());
  EXPECT_DEATH(save_game_command(), "Assertion failed: services.pause_game");
}

} // namespace
