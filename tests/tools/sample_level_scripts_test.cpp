// The sample map's level scripts as the builder writes them into the map's
// resource fork, read back with the engine's resource manager and its ZML
// parsers: the level-script document, the ZML blocks it names, the music on
// the data path and the end screens' pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "FileHandler.h"
#include "TextStrings.h"
#include "XML_ParseTreeRoot.h"
#include "configuration_tree.h"
#include "ViewControl.h"
#include "images_writer.h"
#include "music_writer.h"
#include "resource_manager.h"
#include "script_compiler.h"
#include "script_interpreter.h"
#include "script_state.h"
#include "sample_level_scripts.h"
#include "sample_levels.h"
#include "scenario_writer.h"
#include "wad_fixtures.h"
#include "wad_writer.h"
#include "zml_fixtures.h"

using namespace scenario;

namespace {

class SampleLevelScripts : public testing::Test {
protected:
  static void SetUpTestSuite()
  {
    folder = new wadfx::scratch_dir;
    std::string error;
    ASSERT_TRUE(write_sample_scenario(folder->path(), error)) << error;
  }
  static void TearDownTestSuite()
  {
    delete folder;
    folder = nullptr;
  }

  // A text resource of the map's fork, through the engine's resource manager.
  static bool map_text(int16 id, std::string& text)
  {
    FileSpecifier map(folder->file(SAMPLE_MAP_FILE_NAME));
    ResourceFileHandle fork;
    if (!map.open_resource_file(fork))
      return false;
    ResourceBlock block;
    if (!fork.get_resource(tag_code("TEXT"), id, block))
      return false;
    text.assign(static_cast<const char*>(block.get_pointer()), block.get_length());
    return true;
  }
  static bool map_has(uint32 type, int16 id)
  {
    FileSpecifier map(folder->file(SAMPLE_MAP_FILE_NAME));
    ResourceFileHandle fork;
    return map.open_resource_file(fork) && fork.has_resource(type, id);
  }

  static inline wadfx::scratch_dir* folder = nullptr;
};

// The document's elements as the parser hands them over: the level-script
// tree of "solenari_levels" with its scripts and their commands.
struct document_parsers {
  std::vector<std::string> events;
  RecordingParser root{"", events}, levels{"solenari_levels", events}, level{"level", events},
      fallback{"default", events}, end_screens{"end_screens", events}, zml{"zml", events},
      vhuultran{"vhuultran", events}, music{"music", events};
  document_parsers()
  {
    root.attach_child(&levels);
    for (RecordingParser* script : {&level, &fallback}) {
      levels.attach_child(script);
      for (RecordingParser* command : {&zml, &vhuultran, &music})
        script->attach_child(command);
    }
    levels.attach_child(&end_screens);
  }
};

TEST_F(SampleLevelScripts, TheMapCarriesItsDocumentAndEveryTextItNames)
{
  std::string document;
  ASSERT_TRUE(map_text(LEVEL_SCRIPT_DOCUMENT, document));
  document_parsers p;
  RecordingDataBlock block;
  ASSERT_TRUE(parse_block(block, &p.root, document, "[Map Script]"));
  EXPECT_TRUE(block.parse_errors.empty()) << block.parse_errors.front();
  EXPECT_TRUE(block.interpret_errors.empty()) << block.interpret_errors.front();

  // What each script asks for, in document order.
  std::map<std::string, std::vector<std::string>> commands;
  std::string script;
  for (const std::string& e : p.events) {
    if (e.rfind("attr level ", 0) == 0)
      script = "level " + e.substr(std::string("attr level index=").size());
    else if (e == "start default")
      script = "default";
    else if (e.rfind("attr ", 0) == 0 && e.find(" end_screens ") == std::string::npos)
      commands[script].push_back(e.substr(5));
  }
  const std::string song = std::string("music file=") + SAMPLE_LEVEL_MUSIC_FILE_NAME;
  EXPECT_EQ((std::vector<std::string>{"zml resource=200", song}), commands["default"]);
  EXPECT_EQ((std::vector<std::string>{"vhuultran resource=300"}), commands["level 0"]);
  EXPECT_EQ((std::vector<std::string>{"vhuultran resource=301"}), commands["level 1"]);
  EXPECT_EQ((std::vector<std::string>{"zml resource=201"}), commands["level 2"]);
  EXPECT_EQ(4u, commands.size());
  EXPECT_NE(p.events.end(), std::find(p.events.begin(), p.events.end(), "attr end_screens index=90"));
  EXPECT_NE(p.events.end(), std::find(p.events.begin(), p.events.end(), "attr end_screens count=2"));

  // The texts they name are in the fork as the builder made them, the song
  // on the data path, and the end screens' pictures beside the chapters'.
  for (const text_resource& t : sample_level_script_texts()) {
    std::string stored;
    ASSERT_TRUE(map_text(t.id, stored)) << "text " << t.id;
    EXPECT_EQ(t.text, stored) << "text " << t.id;
  }
  FileSpecifier song_file(folder->file(SAMPLE_LEVEL_MUSIC_FILE_NAME));
  EXPECT_TRUE(song_file.exists());
  for (int16 i = 0; i < SAMPLE_END_SCREEN_COUNT; ++i)
    EXPECT_TRUE(map_has(tag_code("PICT"), int16(1500 + SAMPLE_END_SCREEN_INDEX + i))) << "end screen " << i;
  EXPECT_EQ(SAMPLE_END_PICTURE, 1500 + SAMPLE_END_SCREEN_INDEX);
}

// The ZML blocks are ordinary ZML documents for the configuration tree: the
// default block adds the scripts' messages, the arena's widens the view.
TEST_F(SampleLevelScripts, TheZmlBlocksChangeTheConfiguration)
{
  setup_configuration_tree();
  for (int16 id : {SAMPLE_MESSAGES_ZML, ARENA_VIEW_ZML}) {
    std::string text;
    ASSERT_TRUE(map_text(id, text));
    RecordingDataBlock block;
    EXPECT_TRUE(parse_block(block, get_configuration_tree_root(), text, "[Map Rsrc]")) << id;
    EXPECT_TRUE(block.parse_errors.empty()) << id;
    EXPECT_TRUE(block.interpret_errors.empty()) << id;
  }
  for (int16 i = 0; i < NUMBER_OF_SAMPLE_SCRIPT_MESSAGES; ++i) {
    const char* text = get_cstring_from_set(SAMPLE_SCRIPT_MESSAGES, i);
    ASSERT_NE(nullptr, text) << i;
    EXPECT_STREQ(SAMPLE_SCRIPT_MESSAGE_TEXTS[i], text);
  }
  const float normal = 80.0f;
  EXPECT_EQ(SAMPLE_ARENA_FIELD_OF_VIEW, normal_fov_setting());
  reset_configuration_values();
  delete_string_set(SAMPLE_SCRIPT_MESSAGES);
  EXPECT_EQ(normal, normal_fov_setting());
}

// The scripts compile without an error, with the procedures they are
// written for; what they name of their levels (messages, rooms, lights) is
// there, so that a change of the levels that moves a room shows here.
TEST_F(SampleLevelScripts, TheScriptsCompileAndNameWhatTheirLevelsHold)
{
  fill_script_name_tables();
  const std::vector<level> levels = sample_levels();
  const struct {
    int16 resource;
    size_t level;
    std::vector<int16> procedures;
    // These opcodes name a room: Set_Point_Poly, Monster_New (operand 3),
    // Monster_Move (operand 2), Set_Platform_State.
    std::vector<std::pair<int32, const char*>> rooms;
  } scripts[] = {
      {CISTERN_GATE_SCRIPT,
       0,
       {_trap_load, _trap_init, _trap_idle, _trap_got_item},
       {{46, "gallery"}, {46, "step"}, {46, "hall"}, {58, "hall"}, {62, "high ledge"}, {58, "walkway"}, {62, "high ledge"}}},
      {EMBER_WORKS_SCRIPT, 1, {_trap_load, _trap_terminal_enter, _trap_tag_switch}, {{81, "crawl door"}}},
  };
  for (const auto& script : scripts) {
    SCOPED_TRACE("script " + std::to_string(script.resource));
    std::string text;
    ASSERT_TRUE(map_text(script.resource, text));
    ASSERT_EQ(1, load_script_text(text.data(), text.size()));
    EXPECT_TRUE(script_compile_errors().empty()) << "line " << script_compile_errors().front().line;
    for (int16 t = 1; t < NUMBER_OF_SCRIPT_TRAPS; ++t) {
      const bool wanted =
          std::find(script.procedures.begin(), script.procedures.end(), t) != script.procedures.end();
      EXPECT_EQ(wanted, script_trap(t).has_procedure) << "trap " << t;
    }
    int32 count = 0;
    const compiled_instruction* list = script_instruction_list(&count);
    std::vector<std::pair<int32, const char*>> rooms_named;
    for (int32 i = 0; i < count; ++i) {
      const compiled_instruction& in = list[i];
      EXPECT_NE(0, in.opcode) << "instruction " << i;
      EXPECT_NE(-1, in.mode) << "instruction " << i;
      if (in.opcode == 110) { // Display_Message
        EXPECT_EQ(SAMPLE_SCRIPT_MESSAGES, in.op1);
        EXPECT_LT(in.op2, NUMBER_OF_SAMPLE_SCRIPT_MESSAGES);
      }
      const float room = in.opcode == 58 ? in.op3 : in.opcode == 62 ? in.op2 : in.op1;
      if (in.opcode == 46 || in.opcode == 58 || in.opcode == 62 || in.opcode == 81) {
        ASSERT_LT(size_t(room), levels[script.level].rooms.size());
        rooms_named.push_back({in.opcode, levels[script.level].rooms[size_t(room)].name.c_str()});
      }
    }
    ASSERT_EQ(script.rooms.size(), rooms_named.size());
    for (size_t r = 0; r < rooms_named.size(); ++r) {
      EXPECT_EQ(script.rooms[r].first, rooms_named[r].first);
      EXPECT_STREQ(script.rooms[r].second, rooms_named[r].second);
    }
  }
  load_script_text(nullptr, 0);
}

} // namespace
