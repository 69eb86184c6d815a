// The map's level scripts: the document of text resource 128 parsed into
// scripts of commands, run at each level start (the default first), at a
// change of map file (the previous map's restore), and asked for movies and
// end screens; the text resources come from the map file itself, as a
// resource fork.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "FileHandler.h"
#include "XML_LevelScript.h"
#include "fork_fixtures.h"
#include "XML_ParseTreeRoot.h"
#include "log_capture.h"
#include "script_interpreter.h"
#include "script_state.h"
#include "resource_manager.h"
#include "wad_fixtures.h"
#include "world_call_recorder.h"
#include "world_services.h"
#include "zml_fixtures.h"

namespace {

// The map's text resources, by id, written into its file as it is chosen.
std::map<int16, std::string> map_texts;

// A parser of the configuration tree that notes the ZML blocks read: block n
// holds <level_script_probe value="n"/>.  The configuration's reset and
// reload leave a note too.
std::vector<std::string>& probe_events()
{
  static std::vector<std::string> events;
  return events;
}
void attach_probe()
{
  static RecordingParser* probe = nullptr;
  if (!probe) {
    probe = new RecordingParser("level_script_probe", probe_events());
    XML_ElementParser* const roots[] = {probe};
    attach_configuration_roots(roots, 1);
  }
}
std::string probe_block(int n)
{
  return "<solenari><level_script_probe value=\"" + std::to_string(n) + "\"/></solenari>";
}
// The blocks read and the notes, in order.
std::vector<std::string> probe_trail()
{
  std::vector<std::string> trail;
  const std::string attr = "attr level_script_probe value=";
  for (const std::string& event : probe_events()) {
    if (event.compare(0, attr.size(), attr) == 0)
      trail.push_back(event.substr(attr.size()));
    else if (event == "reset" || event == "reload")
      trail.push_back(event);
  }
  return trail;
}

world_services map_services()
{
  world_services table = empty_world_services();
  table.reset_configuration_values = []() { probe_events().push_back("reset"); };
  table.load_zml_scripts = []() { probe_events().push_back("reload"); };
  return table;
}

std::string levels(const std::string& inside) { return "<solenari_levels>" + inside + "</solenari_levels>"; }

class LevelScripts : public testing::Test {
protected:
  void SetUp() override
  {
    attach_probe();
    probe_events().clear();
    map_texts.clear();
    kept_path = data_search_path;
    data_search_path = {FileSpecifier(data.path())};
  }
  void TearDown() override
  {
    map_texts.clear();
    FileSpecifier none;
    run_map_script(none);
    empty_level_playlist();
    data_search_path = kept_path;
  }

  // A map file (a bare resource fork) of the texts becomes current with
  // this level-script document.
  void choose_map(const std::string& document)
  {
    map_texts[128] = document;
    std::vector<fixture_resource> resources;
    for (const auto& text : map_texts)
      resources.push_back({four_chars("TEXT"), text.first, bytes(text.second.begin(), text.second.end()), ""});
    const std::string path = maps.file("map " + std::to_string(++maps_written));
    write_bytes(path, build_resource_fork(resources));
    FileSpecifier map(path);
    run_map_script(map);
  }
  std::string data_file(const std::string& name)
  {
    const std::string path = data.file(name);
    wadfx::write_file(path, wadfx::byte_vector(4, 0x55));
    return path;
  }
  // The playlist's next n songs, by path.
  static std::vector<std::string> songs(int n)
  {
    std::vector<std::string> paths;
    for (int i = 0; i < n; ++i) {
      FileSpecifier song;
      paths.push_back(next_song_in_playlist(song) ? song.get_path_string() : "none");
    }
    return paths;
  }
  // The ZML blocks read since the last clear, by their number.
  static std::vector<int32> texts_asked()
  {
    std::vector<int32> ids;
    for (const std::string& step : probe_trail())
      if (step != "reset" && step != "reload")
        ids.push_back(std::stoi(step));
    probe_events().clear();
    return ids;
  }

  const world_services table = map_services();
  world_call_recorder heard{table};
  wadfx::scratch_dir data;
  wadfx::scratch_dir maps;
  int maps_written = 0;
  std::vector<FileSpecifier> kept_path;
};

// An element takes from the element of the same name before it whatever it
// does not give itself: a file, a resource, a size.
TEST_F(LevelScripts, ACommandInheritsTheAttributesItDoesNotGive)
{
  const std::string one = data_file("one.wav");
  const std::string clip = data_file("clip.mov");
  map_texts[200] = probe_block(200);
  choose_map(levels("<level index=\"1\">"
                    "<music file=\"one.wav\"/><music resource=\"5\"/>"
                    "<zml resource=\"200\"/><zml file=\"ignored\"/>"
                    "<movie file=\"clip.mov\" size=\"2.5\"/><movie resource=\"3\"/>"
                    "</level>"));
  texts_asked();
  start_level_scripts(1);
  EXPECT_EQ((std::vector<int32>{200, 200}), texts_asked()) << "the second zml keeps the first one's resource";
  EXPECT_EQ((std::vector<std::string>{one, one, one}), songs(3)) << "the second music keeps the first one's file";

  select_level_movie(1);
  FileSpecifier movie;
  float size = -1.0f;
  ASSERT_TRUE(get_level_movie(movie, &size));
  EXPECT_EQ(clip, movie.get_path_string());
  EXPECT_EQ(2.5f, size);
}

TEST_F(LevelScripts, TwoLevelElementsOfOneIndexAreOneScriptAndTheLaterOrderWins)
{
  const std::string a = data_file("a.wav"), b = data_file("b.wav"), c = data_file("c.wav");
  choose_map(levels("<level index=\"2\"><music file=\"a.wav\"/><random_order on=\"true\"/></level>"
                    "<level index=\"7\"><music file=\"c.wav\"/></level>"
                    "<level index=\"2\"><music file=\"b.wav\"/><random_order on=\"false\"/></level>"));
  start_level_scripts(2);
  EXPECT_EQ((std::vector<std::string>{a, b, a, b}), songs(4)) << "in order, one list";
  start_level_scripts(7);
  EXPECT_EQ((std::vector<std::string>{c, c}), songs(2));
}

TEST_F(LevelScripts, TheDefaultRunsFirstAndAloneForALevelWithoutAScript)
{
  map_texts[40] = probe_block(40);
  map_texts[41] = probe_block(41);
  choose_map(levels("<level index=\"4\"><zml resource=\"41\"/></level>"
                    "<default><zml resource=\"40\"/></default>"));
  start_level_scripts(4);
  EXPECT_EQ((std::vector<int32>{40, 41}), texts_asked());
  start_level_scripts(5);
  EXPECT_EQ((std::vector<int32>{40}), texts_asked());
}

// The default's random order holds for a level that has no script: the
// same song twice in a row shows it.
TEST_F(LevelScripts, TheDefaultsRandomOrderHoldsForALevelWithoutAScript)
{
  data_file("a.wav");
  data_file("b.wav");
  choose_map(levels("<default><random_order on=\"1\"/><music file=\"a.wav\"/><music file=\"b.wav\"/></default>"
                    "<level index=\"1\"><random_order on=\"0\"/></level>"));
  auto repeats = [](const std::vector<std::string>& played) {
    int count = 0;
    for (size_t i = 1; i < played.size(); ++i)
      count += played[i] == played[i - 1] ? 1 : 0;
    return count;
  };
  start_level_scripts(3);
  seed_playlist_generator(1);
  EXPECT_GT(repeats(songs(40)), 0) << "random order";
  start_level_scripts(1);
  EXPECT_EQ(0, repeats(songs(40))) << "the level's own order, after the default's";
}

TEST_F(LevelScripts, AStartReloadsTheConfigurationRunsTheScriptsAndStartsTheMusic)
{
  map_texts[9] = probe_block(9);
  choose_map(levels("<default><zml resource=\"9\"/></default>"));
  // The first start after program start keeps the configuration read at
  // start-up; the start after it reads it again.
  start_level_scripts(0);
  heard.clear();
  probe_events().clear();
  start_level_scripts(0);
  EXPECT_EQ((std::vector<std::string>{"reset", "reload", "9"}), probe_trail())
      << "the map's block after the configuration is read again";
  const std::vector<world_call>& calls = heard.calls();
  std::vector<size_t> order;
  for (const world_call& call : calls)
    order.push_back(call.service);
  using w = world_services;
  const std::vector<size_t> expected = {
      world_call_recorder::place(&w::fade_out_music), world_call_recorder::place(&w::reset_configuration_values),
      world_call_recorder::place(&w::load_zml_scripts), world_call_recorder::place(&w::start_level_music)};
  EXPECT_EQ(expected, order);
  EXPECT_EQ((std::vector<std::vector<int32>>{{500}}), heard.numbers_of(&w::fade_out_music));
}

// A ZML block of the map is an ordinary ZML document, parsed under its own
// source name.
TEST_F(LevelScripts, AZmlBlockReachesTheConfigurationTreeUnderItsSourceName)
{
  map_texts[300] = "<solenari><level_script_probe value=\"7\"/></solenari>";
  map_texts[301] = "<solenari><unclosed></solenari>";
  choose_map(levels("<level index=\"12\"><zml resource=\"300\"/><zml resource=\"301\"/></level>"));
  testing::internal::CaptureStderr();
  start_level_scripts(12);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(std::string::npos, err.find("in object [Map Rsrc 301 for Level 12]")) << err;
  EXPECT_EQ(std::vector<int32>{7}, texts_asked());
}

TEST_F(LevelScripts, ACommandWithoutAResourceOrAFileIsReportedAndAddsNothing)
{
  LogCapture log;
  choose_map(levels("<level index=\"1\"><zml size=\"3\"/></level>"
                    "<level><music file=\"x.wav\"/></level>"
                    "<end_screens index=\"90\" count=\"-2\" depth=\"1\"/>"));
  const std::string body = log.body();
  EXPECT_NE(std::string::npos,
            body.find("Error at line 1 in handling the attributes of element of type zml: attributes missing"))
      << body;
  EXPECT_NE(std::string::npos,
            body.find("Error at line 1 in handling the attributes of element of type level: attributes missing"))
      << body;
  EXPECT_NE(std::string::npos, body.find("attribute tag count and value -2: out of range")) << body;
  EXPECT_NE(std::string::npos, body.find("attribute tag depth and value 1: unrecognized tag")) << body;
  texts_asked();
  start_level_scripts(1);
  EXPECT_TRUE(texts_asked().empty());
  int16 first = 0, count = 0;
  select_end_screens(&first, &count);
  EXPECT_EQ(90, first);
  EXPECT_EQ(1, count) << "the refused count leaves the one before";
}

TEST_F(LevelScripts, EndScreensComeFromTheMapScriptAndGoBackWithTheNextMap)
{
  choose_map(levels("<end_screens index=\"-3\" count=\"4\"/>"));
  int16 first = 0, count = 0;
  select_end_screens(&first, &count);
  EXPECT_EQ(-3, first);
  EXPECT_EQ(4, count);
  map_texts.clear();
  FileSpecifier none;
  run_map_script(none);
  select_end_screens(&first, &count);
  EXPECT_EQ(99, first);
  EXPECT_EQ(1, count);
}

// Choosing a second map runs the first map's default and restore scripts
// before the second map's document replaces them; their music is queued
// into the playlist that the next level start empties.
TEST_F(LevelScripts, ARestoreSeesThePreviousMapsScripts)
{
  data_file("r.wav");
  map_texts[10] = probe_block(10);
  map_texts[11] = probe_block(11);
  choose_map(levels("<default><zml resource=\"10\"/></default>"
                    "<restore><zml resource=\"11\"/><music file=\"r.wav\"/></restore>"));
  empty_level_playlist();
  texts_asked();
  run_restore_level_scripts();
  // The second map's blocks of the same numbers are its own.
  map_texts[10] = probe_block(110);
  map_texts[11] = probe_block(111);
  map_texts[21] = probe_block(21);
  choose_map(levels("<restore><zml resource=\"21\"/><zml resource=\"11\"/></restore>"));
  EXPECT_EQ((std::vector<int32>{10, 11}), texts_asked()) << "from the first map's file";
  EXPECT_EQ(std::vector<std::string>{data.file("r.wav")}, songs(1));
  start_level_scripts(0);
  EXPECT_EQ(std::vector<std::string>{"none"}, songs(1));

  texts_asked();
  run_restore_level_scripts();
  EXPECT_EQ((std::vector<int32>{21, 111}), texts_asked());
}

// Music and movie names stay inside the data directories, whatever files
// lie outside them; names are cut to 255 characters.
TEST_F(LevelScripts, MusicAndMovieNamesStayInsideTheDataDirectories)
{
  wadfx::scratch_dir outside;
  const std::string out = outside.file("out.wav");
  wadfx::write_file(out, wadfx::byte_vector(4, 0));
  const std::string sub = data.file("sub");
  ASSERT_EQ(0, system(("mkdir -p '" + sub + "'").c_str()));
  const std::string inside = data_file("sub/in.wav");
  const std::string long_name(255, 'n');
  const std::string kept = data_file(long_name);
  const std::string relative_out = "../" + outside.path().substr(outside.path().rfind('/') + 1) + "/out.wav";

  std::string commands;
  for (const std::string& name : {out, relative_out, std::string("sub/../../x.wav"), std::string("sub/in.wav"),
                                  std::string("./sub/in.wav"), long_name + std::string(900, 'n')})
    commands += "<music file=\"" + name + "\"/>";
  commands += "<movie file=\"sub/in.wav\"/><movie file=\"" + relative_out + "\"/>";
  LogCapture log;
  choose_map(levels("<level index=\"1\">" + commands + "</level>"));
  start_level_scripts(1);
  EXPECT_EQ((std::vector<std::string>{inside, kept, inside}), songs(3));
  select_level_movie(1);
  FileSpecifier movie;
  EXPECT_FALSE(get_level_movie(movie, nullptr)) << "the later movie, outside, clears the earlier";
  EXPECT_NE(std::string::npos, log.body().find("leaves the data directories")) << log.body();
}

TEST_F(LevelScripts, MoviesTheDefaultsAndTheLevelsOrTheEnds)
{
  const std::string d = data_file("d.mov"), e = data_file("e.mov");
  choose_map(levels("<default><movie file=\"d.mov\" size=\"-1\"/></default>"
                    "<end><movie file=\"e.mov\" size=\"1.5\"/></end>"
                    "<level index=\"2\"><movie file=\"missing.mov\"/></level>"));
  FileSpecifier movie;
  float size = -7.0f;
  select_level_movie(0);
  ASSERT_TRUE(get_level_movie(movie, &size));
  EXPECT_EQ(d, movie.get_path_string());
  EXPECT_EQ(-7.0f, size) << "a size below 0 is none";
  select_level_movie(2);
  EXPECT_FALSE(get_level_movie(movie, &size)) << "the level's missing movie clears the default's";
  select_end_movie();
  ASSERT_TRUE(get_level_movie(movie, &size));
  EXPECT_EQ(e, movie.get_path_string());
  EXPECT_EQ(1.5f, size);
}

// A level's Vhuultran command loads its script; a level without one runs
// none, and a missing resource loads nothing.
TEST_F(LevelScripts, AVhuultranCommandLoadsTheLevelsScriptAndALevelWithoutOneRunsNone)
{
  fill_script_name_tables();
  map_texts[50] = "_procedure idle\nEnd\n";
  choose_map(levels("<level index=\"1\"><vhuultran resource=\"50\"/></level>"
                    "<level index=\"3\"><vhuultran resource=\"51\"/></level>"));
  start_level_scripts(1);
  EXPECT_TRUE(script_has_instructions());
  start_level_scripts(2);
  EXPECT_FALSE(script_has_instructions());
  start_level_scripts(1);
  ASSERT_TRUE(script_has_instructions());
  start_level_scripts(3);
  EXPECT_FALSE(script_has_instructions());
}

TEST_F(LevelScripts, AMapWithoutScriptsRunsNothingAndPlaysNoMusic)
{
  FileSpecifier none;
  run_map_script(none);
  heard.clear();
  texts_asked();
  start_level_scripts(0);
  EXPECT_EQ(std::vector<std::string>{"none"}, songs(1));
  EXPECT_TRUE(texts_asked().empty());
  EXPECT_EQ(1, int(heard.calls_of(&world_services::start_level_music).size()));
}

} // namespace
