// A scripted level of a map file played by the world alone: its level
// scripts are read from the map file itself, and its camera path, which a
// procedure waits for before it turns a light off, goes by the world's
// ticks, so that the world comes out the same whether frames are drawn at
// every tick, at one tick in three, or never.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fork_fixtures.h"
#include "level_fixtures.h"
#include "lightsource.h"
#include "script_cameras.h"
#include "script_interpreter.h"
#include "script_state.h"
#include "trace_game.h"
#include "wad_fixtures.h"
#include "world_hash.h"
#include "world_services.h"

namespace {

// The camera glides 20 ticks from room 0 into room 1; the idle procedure
// waits for it and then turns light 0 off.
const char LEVEL_SCRIPT[] = "_procedure init\n"
                            "Init_Cameras 1\n"
                            "Init_Paths 1\n"
                            "Select_Path 1\n"
                            "New_Path 1 2\n"
                            "Set_Path_Move_Speed 20\n"
                            "Select_Point 0\n"
                            "Set_Point_Pos 0.5 0.5 0\n"
                            "Select_Point 1\n"
                            "Set_Point_Pos 1.5 0.5 0\n"
                            "Use_Camera 1\n"
                            "Start_Camera_On_Path 1\n"
                            "End\n"
                            "_procedure idle\n"
                            "Wait_For_Path\n"
                            "Set_Light_State 0 0\n"
                            "End\n";

class ScriptedLevel : public testing::Test {
protected:
  static void SetUpTestSuite() { trace::start_trace_world(); }
  void TearDown() override { load_script_text(nullptr, 0); }

  // The map file of one level of three rooms; with scripts, a resource fork
  // beside it holds its level scripts: the default loads the script.
  std::string write_map(const std::string& name, bool with_scripts)
  {
    const std::string path = dir.file(name);
    std::string why;
    EXPECT_TRUE(write_map_file(path, {three_room_level()}, 4, 1, &why)) << why;
    if (with_scripts) {
      const std::string document = "<solenari_levels><default><vhuultran resource=\"130\"/></default>"
                                   "</solenari_levels>";
      write_bytes(path + ".resources",
                  build_resource_fork({{four_chars("TEXT"), 128, bytes(document.begin(), document.end()), ""},
                                       {four_chars("TEXT"), 130,
                                        bytes(LEVEL_SCRIPT, LEVEL_SCRIPT + sizeof(LEVEL_SCRIPT) - 1), ""}}));
    }
    return path;
  }

  struct played {
    uint64 hash = 0;
    int light_off_at = -1; // the tick light 0 was first seen off
    int camera_ticks = 0;  // ticks after which a frame would show the camera
  };
  // Ticks of the level with no flags; a frame is drawn (as the screen asks
  // the scripts, once before the chase camera) after every tick that is a
  // multiple of every, none when every is 0.
  static played play(const std::string& map, int ticks, int every)
  {
    played p;
    trace::scripted_game game;
    trace::game_start start;
    start.map_path = map;
    start.plain_animations = true;
    std::string error;
    EXPECT_TRUE(game.start(start, error)) << error;
    for (int tick = 1; tick <= ticks; ++tick) {
      EXPECT_TRUE(game.tick({0}, error)) << error;
      if (every > 0 && tick % every == 0) {
        scripted_view view;
        advance_script_camera(view);
      }
      if (script_camera_active())
        ++p.camera_ticks;
      if (p.light_off_at < 0 && !light_is_on(0))
        p.light_off_at = tick;
    }
    p.hash = world_state_hash();
    return p;
  }

  wadfx::scratch_dir dir;
};

TEST_F(ScriptedLevel, TheWorldAloneReadsTheMapsScriptsAndWaitsForThePathByTicks)
{
  const std::string scripted = write_map("Scripted", true);
  const played alone = play(scripted, 60, 0);
  EXPECT_EQ(20, alone.camera_ticks) << "the path's one segment, with no frame drawn";
  EXPECT_EQ(23, alone.light_off_at) << "the path ends at tick 21, the wait passes at 22";
  const struct {
    int every;
    const char* what;
  } cadences[] = {{1, "a frame every tick"}, {3, "a frame every third tick"}};
  for (const auto& c : cadences) {
    SCOPED_TRACE(c.what);
    const played drawn = play(scripted, 60, c.every);
    EXPECT_EQ(alone.light_off_at, drawn.light_off_at);
    EXPECT_EQ(alone.camera_ticks, drawn.camera_ticks);
    EXPECT_EQ(alone.hash, drawn.hash);
  }

  // The same map without its scripts: the light stays on.
  const played plain = play(write_map("Plain", false), 60, 0);
  EXPECT_EQ(-1, plain.light_off_at);
  EXPECT_NE(alone.hash, plain.hash);
}

} // namespace
