// Reading flag scripts.
#include "trace_script.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>

#include "input_task.h"

namespace trace {

namespace {

struct action_word {
  const char* word;
  action_flags flags;
  const char* meaning;
};

// Both the parser and the help text read this table, so a new row is at once accepted and listed.
// Several words may share one flag, as run and swim do; a word itself must be unique, since the
// first match wins.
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
  // At most 9 digits, so that strtol cannot overflow even a 32-bit long (999999999 fits). Signs,
  // blanks and an empty word are refused here.
  if (word.empty() || word.size() > 9 || !std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  // The value is stored before the limit is checked, so callers may use it only when the result is
  // true.
  value = std::strtol(word.c_str(), nullptr, 10);
  return value <= limit;
}

// "yaw+N" or "yaw-N": the absolute yaw that turns N units a tick; the same
// for pitch.
bool absolute_word_flags(const std::string& word, action_flags& flags)
{
  // Each kind packs its amount into a field of its own in the flags word, beside a bit that says
  // the field is in use.
  const struct {
    const char* prefix;
    uint32 bit;
    int shift;
    uint32 mask;
    int bias;
  } kinds[] = {{"yaw", _af_absolute_yaw, ABSOLUTE_YAW_SHIFT, ABSOLUTE_YAW_MASK, ABSOLUTE_YAW_BIAS},
               {"pitch", _af_absolute_pitch, ABSOLUTE_PITCH_SHIFT, ABSOLUTE_PITCH_MASK, ABSOLUTE_PITCH_BIAS}};
  for (const auto& k : kinds) {
    const size_t length = std::strlen(k.prefix);
    // After the prefix come a sign and one or two digits: "yaw+5" and "yaw+63" go on, while "yaw+"
    // and "yaw+100" fit no kind.
    if (word.compare(0, length, k.prefix) != 0 || word.size() < length + 2 || word.size() > length + 3)
      continue;
    const char sign = word[length];
    long amount = 0;
    // The limit of bias - 1 keeps the biased value between 1 and twice the bias less 1, so a
    // negative turn never falls below zero.
    if ((sign != '+' && sign != '-') || !read_count(word.substr(length + 1), k.bias - 1, amount))
      return false;
    // With a bias of 64, "yaw+5" is stored as 69, "yaw-5" as 59 and "yaw+0" as 64.
    const long value = k.bias + (sign == '+' ? amount : -amount);
    flags = k.bit | ((uint32(value) & k.mask) << k.shift);
    return true;
  }
  return false;
}

} // namespace

// Players may have lists of unequal length; the longest counts, and at() fills up the shorter ones
// with zeros.
size_t flag_script::length() const
{
  size_t longest = 0;
  for (const std::vector<action_flags>& player : flags)
    longest = std::max(longest, player.size());
  return longest;
}

// A player or tick beyond what the script holds is no error: it reads as no keys held.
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
    // snprintf cuts a row that does not fit the buffer, which would also lose its line break, so
    // meanings must stay short.
    snprintf(line, sizeof line, "  %-16s %s\n", w.word, w.meaning);
    list += line;
  }
  list += "  yaw+N, yaw-N     turn right or left exactly N angle units (of 512) a tick,\n"
          "                   N 0 to 63, as a mouse turns; yaw+0 stops a turn at once\n"
          "  pitch+N, pitch-N look up or down N units a tick, N 0 to 15\n";
  return list;
}

// Tries the table, then the absolute turns, then a hexadecimal number. The flags are written only
// on success, so a caller's value survives an unknown word.
bool action_word_flags(const std::string& word, action_flags& flags)
{
  for (const action_word& w : ACTION_WORDS) {
    if (word == w.word) {
      flags = w.flags;
      return true;
    }
  }
  if (absolute_word_flags(word, flags))
    return true;
  // A flags word as a number, for the keys that have no word.
  if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X') && word.size() <= 10) {
    char* end = nullptr;
    errno = 0;
    const unsigned long value = std::strtoul(word.c_str() + 2, &end, 16);
    // The whole rest of the word must be digits. The test of its first character is needed because
    // strtoul itself accepts a leading sign, so "0x-1" would otherwise pass.
    if (errno == 0 && end && *end == 0 && std::isxdigit(static_cast<unsigned char>(word[2]))) {
      flags = action_flags(value);
      return true;
    }
  }
  return false;
}

namespace {

// A line's count and what it holds: keys, or a named step.
struct script_line {
  long ticks = 0;
  action_flags flags = 0;
  std::string step; // empty: keys
};

// A step name may not begin with a digit, so it can never be mistaken for a tick count or a 0x
// number. Words that already mean something in a script are refused too, since a step of that name
// would be ambiguous.
bool is_step_name(const std::string& word)
{
  if (word.empty() || !(std::islower(static_cast<unsigned char>(word[0])) || word[0] == '_'))
    return false;
  for (char c : word)
    if (!(std::islower(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)) || c == '_'))
      return false;
  action_flags unused = 0;
  return !action_word_flags(word, unused) && word != "player" && word != "define" && word != "end";
}

} // namespace

// Works line by line in one pass: each line either changes the state kept below (the current
// players, the open definition) or goes through append. A step must therefore be defined above its
// first use. On failure the script keeps the flags appended before the fault.
bool parse_flag_script(const std::string& text, int player_count, flag_script& script, std::string& error)
{
  if (player_count < 1) {
    error = "a script needs at least one player";
    return false;
  }
  // Drops whatever the script held before. Every player gets a list, even one that no line
  // mentions.
  script.flags.assign(size_t(player_count), {});
  // The players the lines are for.
  std::vector<size_t> current = {0};
  // The named steps, each as the flags of its ticks.
  std::map<std::string, std::vector<action_flags>> steps;
  // The step being defined, if any.
  std::string defining;
  std::vector<action_flags> definition;
  int definition_line = 0;

  std::istringstream in(text);
  std::string line;
  int line_number = 0;
  // Appends what a line holds, count times, to the step being defined or to
  // the current players' flags.
  auto append = [&](const std::vector<action_flags>& ticks, long count) {
    // An open definition takes the line in place of the players, so defining a step adds no ticks
    // to the game.
    std::vector<std::vector<action_flags>*> targets;
    if (!defining.empty()) {
      targets.push_back(&definition);
    } else {
      for (size_t p : current)
        targets.push_back(&script.flags[p]);
    }
    for (std::vector<action_flags>* flags_of : targets) {
      // The limit holds for each player's list, and for a definition, separately. It is checked
      // before anything is inserted, so an oversized count allocates nothing for that list; with
      // several players, the lists before it may already have grown.
      if (flags_of->size() + ticks.size() * size_t(count) > size_t(MAXIMUM_SCRIPT_TICKS)) {
        error = line_error(line_number, "the script runs past " + std::to_string(MAXIMUM_SCRIPT_TICKS) + " ticks");
        return false;
      }
      for (long n = 0; n < count; ++n)
        flags_of->insert(flags_of->end(), ticks.begin(), ticks.end());
    }
    return true;
  };

  while (std::getline(in, line)) {
    // Blank and comment lines count as well, so that errors name the line an editor shows.
    ++line_number;
    const size_t comment = line.find('#');
    if (comment != std::string::npos)
      line.erase(comment);
    std::istringstream words(line);
    std::string first;
    if (!(words >> first))
      continue;

    if (first == "define") {
      std::string name, extra;
      if (!defining.empty()) {
        error = line_error(line_number, "step \"" + defining + "\" (line " + std::to_string(definition_line) +
                                            ") has no \"end\" before the next \"define\"");
        return false;
      }
      if (!(words >> name) || (words >> extra) || !is_step_name(name)) {
        error = line_error(line_number, "\"define\" takes one step name of lower-case letters, digits and _ "
                                        "that is no key");
        return false;
      }
      // Redefining is refused rather than letting the later definition win, as lines above would
      // have used the earlier flags.
      if (steps.count(name)) {
        error = line_error(line_number, "step \"" + name + "\" is defined twice");
        return false;
      }
      defining = name;
      definition.clear();
      // Kept for the errors about a missing "end", which point at the line that opened the step.
      definition_line = line_number;
      continue;
    }
    if (first == "end") {
      std::string extra;
      if (defining.empty() || (words >> extra)) {
        error = line_error(line_number, "\"end\" alone ends a step's definition");
        return false;
      }
      // The step becomes known only here, so a line within its own definition cannot run it.
      // Earlier steps can be used inside a definition; their flags are copied in. The current
      // players stay as they were before the "define".
      steps[defining] = definition;
      defining.clear();
      continue;
    }
    if (first == "player") {
      std::string which, extra;
      if (!defining.empty()) {
        error = line_error(line_number, "a step holds no \"player\" lines");
        return false;
      }
      if (!(words >> which) || (words >> extra)) {
        error = line_error(line_number, "\"player\" takes one player number or \"all\"");
        return false;
      }
      // The new choice replaces the old one and lasts until the next "player" line. Each player's
      // list grows on its own, so lines for player 1 begin at the end of that player's list, not
      // where player 0 stopped.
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

    // A step by its name alone runs once.
    if (steps.count(first)) {
      std::string extra;
      if (words >> extra) {
        error = line_error(line_number, "step \"" + first + "\" is run alone on its line");
        return false;
      }
      if (!append(steps[first], 1))
        return false;
      continue;
    }

    long ticks = 0;
    if (!read_count(first, MAXIMUM_TICKS_PER_LINE, ticks)) {
      error = line_error(line_number, "a line begins with a tick count of 0 to " +
                                          std::to_string(MAXIMUM_TICKS_PER_LINE) +
                                          ", a step's name, \"define\", \"end\" or \"player\", not \"" + first + "\"");
      return false;
    }
    // A count with no words after it keeps the flags at 0: "30" is 30 ticks with no keys held.
    action_flags flags = 0;
    std::string word;
    std::vector<std::string> held;
    while (words >> word)
      held.push_back(word);
    // The count repeats the whole step: "3 dodge", with a step dodge of 4 ticks, appends 12 ticks.
    if (held.size() == 1 && steps.count(held[0])) {
      if (!append(steps[held[0]], ticks))
        return false;
      continue;
    }
    for (const std::string& w : held) {
      action_flags these = 0;
      // A step is a series of ticks and cannot be merged with keys held on one tick, so it is
      // refused among other words.
      if (steps.count(w)) {
        error = line_error(line_number, "step \"" + w + "\" is run alone after its count");
        return false;
      }
      if (!action_word_flags(w, these)) {
        error = line_error(line_number, "unknown action \"" + w + "\"");
        return false;
      }
      const action_flags absolute = _af_absolute_yaw | _af_absolute_pitch;
      // Flags are joined with OR, which would mix two amounts in one field: with a bias of 64,
      // "yaw+5 yaw-5" would give 69 | 59 = 127. A yaw with a pitch is fine, and so is a key named
      // twice.
      if (these & flags & absolute) {
        error = line_error(line_number, "two turns of one kind on a line");
        return false;
      }
      flags |= these;
    }
    if (!append(std::vector<action_flags>(1, flags), ticks))
      return false;
  }
  // Without this check the lines after a forgotten "end" would vanish into the definition
  // unnoticed.
  if (!defining.empty()) {
    error = line_error(definition_line, "step \"" + defining + "\" has no \"end\"");
    return false;
  }
  return true;
}

} // namespace trace
