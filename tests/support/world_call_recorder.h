// Hears the world's outward calls through its table of services: while a
// recorder lives, every entry the world calls is kept in order with its
// arguments, and the call then goes on to the table behind (the one in place
// before, unless another is given) and the world gets its answer; an entry
// whose answer the test set answers it without reaching the table behind.  Entries are named by the table's own members, so a call
// that does not exist does not compile.
#ifndef CORVANE_WORLD_CALL_RECORDER_H
#define CORVANE_WORLD_CALL_RECORDER_H

#include <cstddef>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "world_services.h"

struct world_call {
  size_t service; // the entry's place in the table (see world_call_recorder::place)
  uint32 order = 0; // when it was heard, among the interface's calls too (next_heard_order)
  std::vector<int32> numbers; // the integer and boolean arguments, in order (an entry point by its level)
  bool has_location = false; // a sound's source, or a detonation's point
  world_location3d location{};
  std::string text; // a screen message
};

class world_call_recorder {
public:
  world_call_recorder();
  explicit world_call_recorder(const world_services& behind);
  ~world_call_recorder();
  world_call_recorder(const world_call_recorder&) = delete;
  world_call_recorder& operator=(const world_call_recorder&) = delete;

  template <typename Entry>
  static size_t place(Entry world_services::*member)
  {
    static const world_services probe{};
    return size_t(reinterpret_cast<const char*>(&(probe.*member)) - reinterpret_cast<const char*>(&probe));
  }

  // Every call, in order.
  const std::vector<world_call>& calls() const { return heard; }
  // The calls of one entry, in order.
  template <typename Entry>
  std::vector<world_call> calls_of(Entry world_services::*member) const
  {
    return only(place(member));
  }
  // The arguments of each call of one entry.
  template <typename Entry>
  std::vector<std::vector<int32>> numbers_of(Entry world_services::*member) const
  {
    std::vector<std::vector<int32>> numbers;
    for (const world_call& call : only(place(member)))
      numbers.push_back(call.numbers);
    return numbers;
  }
  // The calls of one entry with exactly these arguments.
  template <typename Entry>
  int count_of(Entry world_services::*member, const std::vector<int32>& numbers) const
  {
    int count = 0;
    for (const world_call& call : only(place(member)))
      count += call.numbers == numbers ? 1 : 0;
    return count;
  }
  // Whether the call is one of the entry.
  template <typename Entry>
  static bool is(const world_call& call, Entry world_services::*member)
  {
    return call.service == place(member);
  }
  // Whether the first entry was heard, and later the second.
  template <typename First, typename Second>
  bool heard_in_order(First world_services::*first, Second world_services::*second) const
  {
    return in_order(place(first), place(second));
  }
  // From now on the entry answers this value (an entry with an answer).
  template <typename Entry>
  void answer(Entry world_services::*member, int32 value)
  {
    answers[place(member)] = value;
  }
  // From now on the table behind does this for the entry (where a test
  // needs what the call does, not only its answer).
  template <typename Entry>
  void act(Entry world_services::*member, typename std::enable_if<true, Entry>::type function)
  {
    behind.*member = function;
  }
  void clear() { heard.clear(); }
  // A probe, when set, is called at each call as it is kept, before the
  // table behind acts on it (it may look at the world then).
  void set_probe(void (*probe)(const world_call& call)) { call_probe = probe; }
  // While it keeps nothing, the calls go straight on to the table behind,
  // and hearing them allocates nothing (for counting allocations).
  void set_keeping(bool keep) { keeping = keep; }
  bool is_keeping() const { return keeping; }
  // The sounds played since the last take or clear, in order (a sound of
  // none plays nothing); what was heard is cleared.
  std::vector<int16> take_sounds_played();

  // The entry's name, for messages.
  static std::string name_of(size_t service);

  // For the table's entries.
  static world_call_recorder* listening();
  void hear(world_call call);
  const world_services& table_behind() const { return behind; }
  bool answered(size_t service, int32& value) const;

private:
  std::vector<world_call> only(size_t service) const;
  bool in_order(size_t first, size_t second) const;

  world_services behind;
  const world_services* before;
  world_call_recorder* outer;
  std::vector<world_call> heard;
  std::map<size_t, int32> answers;
  void (*call_probe)(const world_call& call) = nullptr;
  bool keeping = true;
};

// One count for every call the recorders keep, the world's and the
// interface's, so that their calls can be put in one order.
uint32 next_heard_order();

#endif
