/*
 * Turns level entries and script events into things a test can check. The watch script goes in
 * directly by load_script_watch or through map resources; its load and init procedures then show
 * messages that a world_call_recorder hears, and the readers here match them by exact text. Events
 * are read from the trap state instead, one trap at a time.
 */
#include "script_watch.h"

#include <cstring>

#include "script_interpreter.h"
#include "script_state.h"

namespace {
const char WATCH_SCRIPT[] = "_procedure load\n"
                            "Debug_Message 1\n"
                            "End\n"
                            "_procedure init\n"
                            "Debug_Message 2\n"
                            "End\n"
                            "_procedure tag_switch\n"
                            "_procedure light_switch\n"
                            "_procedure platform_switch\n"
                            "_procedure terminal_enter\n"
                            "_procedure terminal_exit\n"
                            "_procedure pattern_buffer\n"
                            "_procedure got_item\n"
                            "_procedure light_activated\n"
                            "_procedure platform_activated\n"
                            "End\n";
// These must follow the operands of Debug_Message in the script above: 1 for load, 2 for init.
const char LOAD_MESSAGE[] = "0: 1.000000 -32767.000000 0.000000";
const char INIT_MESSAGE[] = "0: 2.000000 -32767.000000 0.000000";

bool is_message(const world_call& call, const char* text)
{
  return world_call_recorder::is(call, &world_services::show_screen_message) && call.text == text;
}
} // namespace

void load_script_watch()
{
  fill_script_name_tables();
  load_script_text(WATCH_SCRIPT, strlen(WATCH_SCRIPT));
}

std::vector<fixture_resource> script_watch_resources(const std::string& more_level_scripts)
{
  // The resource number here has to match the id of the script resource returned below.
  const std::string document = "<solenari_levels><default><vhuultran resource=\"129\"/></default>" +
                               more_level_scripts + "</solenari_levels>";
  return {{four_chars("TEXT"), 128, bytes(document.begin(), document.end()), ""},
          {four_chars("TEXT"), 129, bytes(WATCH_SCRIPT, WATCH_SCRIPT + strlen(WATCH_SCRIPT)), ""}};
}

script_watch_loaded::script_watch_loaded() { load_script_watch(); }
script_watch_loaded::~script_watch_loaded() { load_script_text(nullptr, 0); }

bool is_level_entry(const world_call& call) { return is_message(call, LOAD_MESSAGE); }

std::vector<int32> level_entries_heard(const world_call_recorder& heard)
{
  std::vector<int32> entries;
  for (const world_call& call : heard.calls()) {
    // An entry counts as resumed until its init message comes: load, init, load gives {0, 1}. An
    // init with no load before it is passed over.
    if (is_message(call, LOAD_MESSAGE))
      entries.push_back(1);
    else if (is_message(call, INIT_MESSAGE) && !entries.empty())
      entries.back() = 0;
  }
  return entries;
}

std::vector<int32> take_script_event(int16 trap)
{
  // The empty list keeps "no event" apart from an event of value 0.
  if (!script_trap(trap).armed)
    return {};
  reset_script_trap(trap);
  return {script_trap(trap).value};
}
