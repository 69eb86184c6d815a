// The script hooks tell their listener: each hook its own entry, with its
// arguments in order.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "script_hooks.h"

namespace {

// What the listener heard: the entry (by the hook's event) and the numbers.
struct told {
  // A label chosen by the entry that was called. The expected lists must spell it the same way.
  std::string event;
  // Arguments in the order they were received, widened from 16 bits so that one list type serves
  // every entry.
  std::vector<int32> numbers;
  // Compares the label, then the numbers by count, value and order, so a dropped or swapped
  // argument makes two records unequal.
  bool operator==(const told& other) const { return event == other.event && numbers == other.numbers; }
};
// GoogleTest finds this operator by the argument's type and uses it when a comparison fails,
// printing "player killed 4 5 6 7" instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const told& t)
{
  out << t.event;
  for (int32 n : t.numbers)
    out << ' ' << n;
  return out;
}
// Global because the entries capture nothing and have nowhere else to write. They only append, so
// a test has to clear it before it calls hooks.
std::vector<told> heard;

// Returned by value: the setter takes a pointer, so the caller must keep its copy alive for as
// long as it is installed.
script_hook_listener every_entry()
{
  // Starts with all entries empty, so an entry that gets no line below stays unset and its hook
  // would be missing from what was heard.
  script_hook_listener l = {};
  l.light_activated = [](int16 a) { heard.push_back({"light activated", {a}}); };
  l.platform_activated = [](int16 a) { heard.push_back({"platform activated", {a}}); };
  l.player_revived = [](int16 a) { heard.push_back({"player revived", {a}}); };
  l.player_killed = [](int16 a, int16 b, int16 c, int16 d) { heard.push_back({"player killed", {a, b, c, d}}); };
  l.monster_killed = [](int16 a, int16 b, int16 c) { heard.push_back({"monster killed", {a, b, c}}); };
  l.player_damaged = [](int16 a, int16 b, int16 c, int16 d, int16 e, int16 f) {
    heard.push_back({"player damaged", {a, b, c, d, e, f}});
  };
  l.recharge_started = [](int16 a, int16 b, int16 c) { heard.push_back({"recharge started", {a, b, c}}); };
  l.recharge_stopped = [](int16 a, int16 b, int16 c) { heard.push_back({"recharge stopped", {a, b, c}}); };
  l.tag_switch_used = [](int16 a, int16 b) { heard.push_back({"tag switch used", {a, b}}); };
  l.light_switch_used = [](int16 a, int16 b) { heard.push_back({"light switch used", {a, b}}); };
  l.platform_switch_used = [](int16 a, int16 b) { heard.push_back({"platform switch used", {a, b}}); };
  l.terminal_entered = [](int16 a) { heard.push_back({"terminal entered", {a}}); };
  l.terminal_exited = [](int16 a) { heard.push_back({"terminal exited", {a}}); };
  l.pattern_buffer_used = [](int16 a) { heard.push_back({"pattern buffer used", {a}}); };
  l.item_gained = [](int16 a, int16 b) { heard.push_back({"item gained", {a, b}}); };
  l.item_created = [](int16 a) { heard.push_back({"item created", {a}}); };
  // The position arrives as a struct; its coordinates are appended after the three numbers so that
  // one list covers both.
  l.projectile_detonated = [](int16 a, int16 b, int16 c, const world_coord3d& p) {
    heard.push_back({"projectile detonated", {a, b, c, p.x, p.y, p.z}});
  };
  l.world_ticked = [] { heard.push_back({"world ticked", {}}); };
  l.level_entered = [](int16 a) { heard.push_back({"level entered", {a}}); };
  l.level_leaving = [] { heard.push_back({"level leaving", {}}); };
  l.level_cleaned_up = [] { heard.push_back({"level cleaned up", {}}); };
  return l;
}

// The calls use the numbers 1 to 41 once each, so a wrong value in a failure points to the hook
// and the position it came from.
TEST(ScriptHooks, EachHookTellsItsOwnEntryWithItsArgumentsInOrder)
{
  const script_hook_listener listener = every_entry();
  heard.clear();
  // The setter returns the listener it replaces, which is kept so that it can be put back.
  const script_hook_listener* kept = set_script_hook_listener(&listener);
  script_hook_light_activated(1);
  script_hook_platform_activated(2);
  script_hook_player_revived(3);
  script_hook_player_killed(4, 5, 6, 7);
  script_hook_monster_killed(8, 9, 10);
  script_hook_player_damaged(11, 12, 13, 14, 15, 16);
  script_hook_recharge_started(17, 18, 19);
  script_hook_recharge_stopped(20, 21, 22);
  script_hook_tag_switch_used(23, 24);
  script_hook_light_switch_used(25, 26);
  script_hook_platform_switch_used(27, 28);
  script_hook_terminal_entered(29);
  script_hook_terminal_exited(30);
  script_hook_pattern_buffer_used(31);
  script_hook_item_gained(32, 33);
  script_hook_item_created(34);
  // The one negative argument, -38, shows that the sign survives the trip.
  script_hook_projectile_detonated(35, 36, 37, {-38, 39, 40});
  script_hook_world_tick();
  script_hook_level_entered(41);
  script_hook_level_leaving();
  script_hook_level_cleanup();
  // Puts the earlier listener back before the local one goes out of scope, and checks that the
  // setter had held this very address.
  EXPECT_EQ(&listener, set_script_hook_listener(kept));
  // In the order of the calls above. The whole list is compared, so a hook that told twice, or
  // told a second entry as well, would also fail.
  const std::vector<told> expected = {
      {"light activated", {1}},
      {"platform activated", {2}},
      {"player revived", {3}},
      {"player killed", {4, 5, 6, 7}},
      {"monster killed", {8, 9, 10}},
      {"player damaged", {11, 12, 13, 14, 15, 16}},
      {"recharge started", {17, 18, 19}},
      {"recharge stopped", {20, 21, 22}},
      {"tag switch used", {23, 24}},
      {"light switch used", {25, 26}},
      {"platform switch used", {27, 28}},
      {"terminal entered", {29}},
      {"terminal exited", {30}},
      {"pattern buffer used", {31}},
      {"item gained", {32, 33}},
      {"item created", {34}},
      {"projectile detonated", {35, 36, 37, -38, 39, 40}},
      {"world ticked", {}},
      {"level entered", {41}},
      {"level leaving", {}},
      {"level cleaned up", {}},
  };
  EXPECT_EQ(expected, heard);
}

TEST(ScriptHooks, WithoutAListenerOrAnEntryAHookDoesNothing)
{
  // With null installed, the two hooks that follow must return without calling anything.
  const script_hook_listener* kept = set_script_hook_listener(nullptr);
  heard.clear();
  script_hook_world_tick();
  script_hook_player_revived(0);
  // Only the tick entry is filled, so the revived hook meets a listener whose entry for it is
  // empty and has to skip it.
  script_hook_listener only_ticks = {};
  only_ticks.world_ticked = [] { heard.push_back({"world ticked", {}}); };
  // The returned pointer is ignored: it is the null set above, and the listener to restore is
  // already in kept.
  set_script_hook_listener(&only_ticks);
  script_hook_player_revived(0);
  script_hook_world_tick();
  // Must come before the function ends, since only_ticks is a local.
  set_script_hook_listener(kept);
  // Of the four hook calls only the last leaves a record: the first two had no listener and the
  // third had no entry. The extra parentheses keep the macro from splitting the braces at their
  // commas.
  EXPECT_EQ((std::vector<told>{{"world ticked", {}}}), heard);
  // These two return a value, and the answer is 0 with the earlier listener back in place.
  EXPECT_EQ(0, script_hook_camera_active());
  EXPECT_EQ(0, clear_script_compass_overrides());
}

} // namespace
