// A data directory of the test's own for the preferences: the default map
// and shapes files that the environment defaults need, the preferences file
// beside them, a fixed login name, and the records put back afterwards.
#ifndef CORVANE_TEST_PREFERENCES_FIXTURE_H
#define CORVANE_TEST_PREFERENCES_FIXTURE_H

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "FileHandler.h"
#include "fork_fixtures.h"
#include "preferences.h"

class PreferencesTest : public testing::Test {
protected:
  void SetUp() override
  {
    saved_search_path = data_search_path;
    saved_preferences_dir = preferences_dir;
    saved_local_dir = local_data_dir;
    saved_login = preferences_login_name;
    saved_graphics = *graphics_prefs;
    saved_player = *player_prefs;
    saved_input = *input_prefs;
    saved_sound = *sound_prefs;
    saved_network = *network_prefs;
    saved_environment = *environment_prefs;

    write_bytes(scratch.file("Map"), {});
    write_bytes(scratch.file("Shapes"), {});
    data_search_path = {FileSpecifier(scratch.path())};
    preferences_dir = FileSpecifier(scratch.path());
    local_data_dir = FileSpecifier(scratch.path());
    preferences_login_name = [] { return "tester"; };
    release_standard_input_modifiers();
  }

  void TearDown() override
  {
    data_search_path = saved_search_path;
    preferences_dir = saved_preferences_dir;
    local_data_dir = saved_local_dir;
    preferences_login_name = saved_login;
    *graphics_prefs = saved_graphics;
    *player_prefs = saved_player;
    *input_prefs = saved_input;
    *sound_prefs = saved_sound;
    *network_prefs = saved_network;
    *environment_prefs = saved_environment;
    release_standard_input_modifiers();
  }

  std::string preferences_path() const { return scratch.file("Corvane Preferences"); }

  void write_preferences(const std::string& text)
  {
    write_bytes(preferences_path(), bytes(text.begin(), text.end()));
  }

  std::string read_preferences() const
  {
    bytes data = read_bytes(preferences_path());
    return std::string(data.begin(), data.end());
  }

  // Reads the file; what went to standard error (the alerts) comes back.
  std::string load()
  {
    testing::internal::CaptureStderr();
    preferences_load();
    return testing::internal::GetCapturedStderr();
  }

  // Saves without the "Pref File" line reaching the test's output.
  bool save()
  {
    testing::internal::CaptureStdout();
    bool saved = preferences_save();
    testing::internal::GetCapturedStdout();
    return saved;
  }

  ScratchFolder scratch;

private:
  std::vector<FileSpecifier> saved_search_path;
  FileSpecifier saved_preferences_dir;
  FileSpecifier saved_local_dir;
  const char* (*saved_login)() = nullptr;
  graphics_preferences_data saved_graphics;
  player_preferences_data saved_player;
  input_preferences_data saved_input;
  sound_preferences_data saved_sound;
  network_preferences_data saved_network;
  environment_preferences_data saved_environment;
};

// The alert a damaged preferences file gives.
const char* const PREFERENCES_PARSE_ALERT =
    "There were default preferences-file parsing errors (see Corvane Log.txt for details)";

#endif
