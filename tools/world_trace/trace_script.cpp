// Reading flag scripts.
#include "trace_script.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "input_task.h"

namespace trace {

namespace {

struct action_word {
  const char* word;
  action_flags flags;
  const char* meaning;
};

const action_word ACTION_WORDS[] = {
    {"forward", _af_move_forward, "walk forward"},
    {"backward", _af_move_backward, "walk backward"},
    {"turn_left", _af_turn_left, "turn left"},
    {"turn_right", _af_turn_right, "turn right"},
    {"sidestep_left", _af_sidestep_left, "step sideways to the left"},
    {"sidestep_right", _af_sidestep_right, "step sideways to the right"},
    {"sidestep", _af_sidestep_modifier, "turning keys step sideways"},
    {"glance_left", _af_glance_left, "turn the head left"},
    {"glance_right", _af_glance_right, "turn the head right"},
    {"look_up", _af_look_up, "look up"},
    {"look_down", _af_look_down, "look down"},
    {"look_ahead", _af_look_ahead, "bring the view level"},
    {"look", _af_look_modifier, "walking keys look up and down"},
    {"run", _af_run_swim, "run; swim upward in a liquid"},
    {"swim", _af_run_swim, "the same key as run"},
    {"fire", _af_trigger, "the first trigger"},
    {"fire2", _af_second_trigger, "the second trigger"},
    {"action", _af_action, "the action key: doors, switches, lifts"},
    {"next_weapon", _af_next_weapon, "the next weapon"},
    {"previous_weapon", _af_previous_weapon, "the previous weapon"},
    {"map", _af_auto_map, "show or hide the overhead map"},
    {"microphone", _af_microphone, "talk"},
};

std::string line_error(int line_number, const std::string& what)
{
  return "line " + std::to_string(line_number) + ": " + what;
}

// A whole word of digits as a number within 0..limit.
bool read_count(const std::string& word, long limit, long& value)
{
  if (word.empty() || word.size() > 9 || !std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  value = std::strtol(word.c_str(), nullptr, 10);
  return value <= limit;
}

} // namespace

size_t flag_script::length() const
{
  size_t longest = 0;
  for (const std::vector<action_flags>& player : flags)
    longest = std::max(longest, player.size());
  return longest;
}

action_flags flag_script::at(size_t player, size_t tick) const
{
  if (player >= flags.size() || tick >= flags[player].size())
    return 0;
  return flags[player][tick];
}

std::string action_word_list()
{
  std::string list;
  char line[96];
  for (const action_word& w : ACTION_WORDS) {
    snprintf(line, sizeof line, "  %-16s %s\n", w.word, w.meaning);
    list += line;
  }
  return list;
}

bool action_word_flags(const std::string& word, action_flags& flags)
{
  for (const action_word& w : ACTION_WORDS) {
    if (word == w.word) {
      flags = w.flags;
      return true;
    }
  }
  // A flags word as a number, for the keys that have no word.
  if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X') && word.size() <= 10) {
    char* end = nullptr;
    errno = 0;
    const unsigned long value = std::strtoul(word.c_str() + 2, &end, 16);
    if (errno == 0 && end && *end == 0 && std::isxdigit(static_cast<unsigned char>(word[2]))) {
      flags = action_flags(value);
      return true;
    }
  }
  return false;
}

bool parse_flag_script(const std::string& text, int player_count, flag_script& script, std::string& error)
{
  if (player_count < 1) {
    error = "a script needs at least one player";
    return false;
  }
  script.flags.assign(size_t(player_count), {});
  // The players the lines are for.
  std::vector<size_t> current = {0};

  std::istringstream in(text);
  std::string line;
  int line_number = 0;
  while (std::getline(in, line)) {
    ++line_number;
    const size_t comment = line.find('#');
    if (comment != std::string::npos)
      line.erase(comment);
    std::istringstream words(line);
    std::string first;
    if (!(words >> first))
      continue;

    if (first == "player") {
      std::string which, extra;
      if (!(words >> which) || (words >> extra)) {
        error = line_error(line_number, "\"player\" takes one player number or \"all\"");
        return false;
      }
      current.clear();
      long index = 0;
      if (which == "all") {
        for (size_t p = 0; p < size_t(player_count); ++p)
          current.push_back(p);
      } else if (read_count(which, player_count - 1, index)) {
        current.push_back(size_t(index));
      } else {
        error = line_error(line_number, "no player \"" + which + "\" in a game of " + std::to_string(player_count) +
                                            (player_count == 1 ? " player" : " players"));
        return false;
      }
      continue;
    }

    long ticks = 0;
    if (!read_count(first, MAXIMUM_TICKS_PER_LINE, ticks)) {
      error = line_error(line_number, "a line begins with a tick count of 0 to " +
                                          std::to_string(MAXIMUM_TICKS_PER_LINE) + " or with \"player\", not \"" +
                                          first + "\"");
      return false;
    }
    action_flags flags = 0;
    std::string word;
    while (words >> word) {
      action_flags these = 0;
      if (!action_word_flags(word, these)) {
        error = line_error(line_number, "unknown action \"" + word + "\"");
        return false;
      }
      flags |= these;
    }
    for (size_t p : current) {
      std::vector<action_flags>& flags_of = script.flags[p];
      if (flags_of.size() + size_t(ticks) > size_t(MAXIMUM_SCRIPT_TICKS)) {
        error = line_error(line_number, "the script runs past " + std::to_string(MAXIMUM_SCRIPT_TICKS) + " ticks");
        return false;
      }
      flags_of.insert(flags_of.end(), size_t(ticks), flags);
    }
  }
  return true;
}

} // namespace trace
