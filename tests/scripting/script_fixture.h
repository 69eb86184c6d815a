// A compiled script on a world of its own: the name tables filled, the
// world's records allocated for its tick clock, every call to the world's
// table of services heard, and the script discarded afterwards.
#ifndef CORVANE_TEST_SCRIPT_FIXTURE_H
#define CORVANE_TEST_SCRIPT_FIXTURE_H

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "map.h"
#include "script_compiler.h"
#include "script_interpreter.h"
#include "script_state.h"
#include "world_call_recorder.h"

class ScriptTest : public testing::Test {
protected:
  void SetUp() override
  {
    allocate_world_records();
    dynamic_world->tick_count = 0;
    fill_script_name_tables();
    heard.reset(new world_call_recorder);
  }
  void TearDown() override
  {
    load_script_text(nullptr, 0);
    heard.reset();
  }

  static void load(const std::string& text) { ASSERT_EQ(1, load_script_text(text.data(), text.size())); }
  static std::vector<compiled_instruction> instructions()
  {
    int32 count = 0;
    const compiled_instruction* list = script_instruction_list(&count);
    return std::vector<compiled_instruction>(list, list + count);
  }
  // The screen messages shown since the last take.
  std::vector<std::string> take_messages()
  {
    std::vector<std::string> texts;
    for (const world_call& call : heard->calls_of(&world_services::show_screen_message))
      texts.push_back(call.text);
    heard->clear();
    return texts;
  }
  // One world tick of the script at the tick count.
  static void tick_at(int32 tick)
  {
    dynamic_world->tick_count = tick;
    run_script_tick();
  }

  std::unique_ptr<world_call_recorder> heard;
};

#endif
