// The lobby's dialogs against the stand-in lobby server: the lobby settings
// pointed at it, and a fixture that gives the player blank preferences named
// Sam and puts the shared client, the lobby chat and the settings back after.
#ifndef CORVANE_TEST_LOBBY_FIXTURE_H
#define CORVANE_TEST_LOBBY_FIXTURE_H

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "../network/lobby_server_child.h"
#include "dialog_driver.h"
#include "fake_machine_clock.h"
#include "metaserver_dialogs.h"
#include "network_metaserver.h"
#include "preference_records.h"

// The lobby settings name the stand-in on loopback with the guest's login;
// its answers take real time, so the dialogs run on the real clock.
inline void point_lobby_settings_at(const LobbyServer& server)
{
  install_function_clock(nullptr);
  metaserver_settings& settings = current_metaserver_settings();
  settings.host = "127.0.0.1";
  settings.port = server.lobby();
  settings.user = "guest";
  settings.password = kLobbyPassword;
}

class LobbyTest : public testing::Test {
protected:
  void SetUp() override
  {
    ASSERT_NO_FATAL_FAILURE(environment.reset(new dialogfx::dialog_environment()));
    saved_prefs = player_prefs;
    std::memset(&prefs, 0, sizeof(prefs));
    player_prefs = &prefs;
    set_player_name("Sam");
    internet_chat_history.clear();
  }

  void TearDown() override
  {
    delete metaserver_client;
    metaserver_client = nullptr;
    internet_chat_history.clear();
    default_metaserver_settings(current_metaserver_settings());
    player_prefs = saved_prefs;
    environment.reset();
  }

  void set_player_name(const std::string& name)
  {
    prefs.name[0] = uint8(name.size());
    std::memcpy(prefs.name + 1, name.data(), name.size());
  }

  std::unique_ptr<dialogfx::dialog_environment> environment;
  player_preferences_data prefs;
  player_preferences_data* saved_prefs = nullptr;
};

#endif
