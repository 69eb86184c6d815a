// The stand-in lobby server (lobby_server.py) as a child process of a test,
// on loopback ports the system chooses, with the record of what it saw.  It
// ends when its standard input closes, or is ended after a bounded wait.
#ifndef CORVANE_TESTS_LOBBY_SERVER_CHILD_H
#define CORVANE_TESTS_LOBBY_SERVER_CHILD_H

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "csmisc.h"
#include "cstypes.h"

// The password the stand-in checks, and its token as it is on the wire.
const char* const kLobbyPassword = "open-sesame-1234";
const char* const kStandInToken = "TOKEN-of-the-stand-in-lobby-0001";

// As the stand-in records a text: its bytes in hex, "-" when empty.
inline std::string lobby_record_text(const std::string& text)
{
  static const char digits[] = "0123456789abcdef";
  if (text.empty())
    return "-";
  std::string hex;
  for (unsigned char c : text) {
    hex += digits[c >> 4];
    hex += digits[c & 15];
  }
  return hex;
}

class LobbyServer {
public:
  explicit LobbyServer(const std::vector<std::string>& options = {})
  {
    static int serial = 0;
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    record_path = std::string(info->test_suite_name()) + "." + info->name() + "." + std::to_string(getpid()) + "." +
                  std::to_string(serial++) + ".lobby.record";
    std::remove(record_path.c_str());
    const std::string script = std::string(CORVANE_SOURCE_DIR) + "/tests/network/lobby_server.py";
    std::vector<std::string> words = {"python3", script, "--record", record_path, "--password", kLobbyPassword};
    words.insert(words.end(), options.begin(), options.end());

    int to_child[2], from_child[2];
    if (pipe(to_child) != 0 || pipe(from_child) != 0)
      return;
    child = fork();
    if (child == 0) {
      dup2(to_child[0], 0);
      dup2(from_child[1], 1);
      close(to_child[1]);
      close(from_child[0]);
      std::vector<char*> argv;
      for (std::string& word : words)
        argv.push_back(&word[0]);
      argv.push_back(nullptr);
      execvp(argv[0], argv.data());
      _exit(127);
    }
    close(to_child[0]);
    close(from_child[1]);
    input = to_child[1];
    output = from_child[0];
    read_ports();
  }

  ~LobbyServer()
  {
    if (input >= 0)
      close(input);
    if (child > 0) {
      int status = 0;
      const uint32 start = system_ticks_ms();
      while (waitpid(child, &status, WNOHANG) == 0) {
        if (system_ticks_ms() - start > 10000) {
          kill(child, SIGKILL);
          waitpid(child, &status, 0);
          break;
        }
        poll(nullptr, 0, 20);
      }
    }
    if (output >= 0)
      close(output);
    // What the server saw, for a test that failed.
    if (testing::Test::HasFailure())
      for (const std::string& line : record())
        std::fprintf(stderr, "lobby record: %s\n", line.c_str());
    std::remove(record_path.c_str());
  }

  LobbyServer(const LobbyServer&) = delete;
  LobbyServer& operator=(const LobbyServer&) = delete;

  bool running() const { return lobby_port != 0; }
  uint16 lobby() const { return lobby_port; }
  uint16 room() const { return room_port; }

  std::vector<std::string> record() const
  {
    std::vector<std::string> lines;
    std::ifstream in(record_path);
    std::string line;
    while (std::getline(in, line))
      lines.push_back(line);
    return lines;
  }

  size_t count(const std::string& start) const
  {
    const std::vector<std::string> lines = record();
    return size_t(std::count_if(lines.begin(), lines.end(),
                                [&](const std::string& line) { return line.compare(0, start.size(), start) == 0; }));
  }

  // Whether a line of the record begins with the text, waiting for it a
  // bounded time (the server writes as the client's bytes arrive) and
  // calling the pump meanwhile.
  bool recorded(const std::string& start, const std::function<void()>& pump = {}) const
  {
    const uint32 begin = system_ticks_ms();
    while (system_ticks_ms() - begin < 10000) {
      if (pump)
        pump();
      if (count(start) > 0)
        return true;
      poll(nullptr, 0, 10);
    }
    return false;
  }

private:
  void read_ports()
  {
    std::string line;
    const uint32 start = system_ticks_ms();
    while (system_ticks_ms() - start < 20000) {
      pollfd ready = {output, POLLIN, 0};
      if (poll(&ready, 1, 100) <= 0)
        continue;
      char c;
      if (read(output, &c, 1) != 1)
        return;
      if (c == '\n')
        break;
      line += c;
    }
    unsigned lobby = 0, room = 0;
    if (std::sscanf(line.c_str(), "lobby %u room %u", &lobby, &room) == 2) {
      lobby_port = uint16(lobby);
      room_port = uint16(room);
    }
  }

  pid_t child = -1;
  int input = -1;
  int output = -1;
  uint16 lobby_port = 0;
  uint16 room_port = 0;
  std::string record_path;
};

#endif
