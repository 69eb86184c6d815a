// The preferences file: the text the writer prints, the reader's elements
// and their refusals, damaged and hostile files, and failed writes.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Logging.h"
#include "csalerts.h"
#include "file_faults.h"
#include "log_capture.h"
#include "preferences.h"
#include "preferences_fixture.h"

namespace {

std::string player_name()
{
  return std::string(reinterpret_cast<const char*>(player_prefs->name + 1), player_prefs->name[0]);
}

void set_player_name(const std::string& name)
{
  player_prefs->name[0] = uint8(name.size());
  std::memcpy(player_prefs->name + 1, name.data(), name.size());
}

// Every record changed from its defaults, within what a reading keeps (the
// handheld's forced settings and the validated ranges).
void change_every_field()
{
  screen_mode_data& mode = graphics_prefs->screen_mode;
  mode.acceleration = 1;
  mode.bit_depth = 32;
  mode.gamma_level = 6;
  graphics_prefs->double_corpse_limit = true;

  set_player_name("Quill & <Co>");
  player_prefs->color = 3;
  player_prefs->team = 6;
  player_prefs->last_time_ran = 4000000000u;
  player_prefs->difficulty_level = 4;
  player_prefs->background_music = true;
  chase_cam_data& c = player_prefs->chase_cam;
  c.behind = -1200;
  c.upward = 300;
  c.rightward = -40;
  c.flags = 0x0006;
  c.damping = 0.25f;
  c.spring = 0.75f;
  c.opacity = 0.125f;
  crosshair_data& x = player_prefs->crosshairs;
  x.color = {0, 32768, 65535};
  x.thickness = 3;
  x.from_center = -5;
  x.length = 20;
  x.shape = 1;
  x.opacity = 0.875f;

  input_preferences_data& i = *input_prefs;
  for (int k = 0; k < NUMBER_OF_KEYS; ++k)
    i.keycodes[k] = int16(300 - 7 * k);
  i.modifiers = 0x003E;
  i.sens_horizontal = -131072;
  i.sens_vertical = 2147483647;
  i.mouse_acceleration = false;
  const int16 actions[MAXIMUM_MOUSE_BUTTONS] = {0, 2, 1, 2, 1};
  std::memcpy(i.mouse_button_actions, actions, sizeof(actions));
  i.control_scheme = 3;
  i.invert = false;

  sound_preferences_data& s = *sound_prefs;
  s.channel_count = 4;
  s.volume = 7;
  s.music_volume = 1;
  s.flags = 0xFFC4;

  network_preferences_data& n = *network_prefs;
  n.allow_microphone = false;
  n.game_is_untimed = true;
  n.type = 1;
  n.game_type = 7;
  n.difficulty_level = 0;
  n.game_options = 65535;
  n.time_limit = -5;
  n.kill_limit = -32768;
  n.entry_point = 12;
  n.autogather = true;
  n.join_by_address = true;
  std::strcpy(n.join_address, "host.example:4226");
  n.game_port = 65535;
  n.game_protocol = _network_game_protocol_ring;
  n.use_speex_encoder = false;
  n.speex_encoder_quality = 10;
  n.speex_encoder_complexity = 3;
  n.use_netscript = true;
  std::strcpy(n.netscript_file, "/scripts/it's \"here\".lua");
  n.cheat_flags = 0;
  n.advertise_on_metaserver = true;

  environment_preferences_data& e = *environment_prefs;
  std::strcpy(e.map_file, "/maps/The Map");
  std::strcpy(e.physics_file, "/maps/Physics");
  std::strcpy(e.shapes_file, "/maps/Shapes");
  std::strcpy(e.sounds_file, "/maps/Sounds");
  std::strcpy(e.theme_dir, "/themes/Dark");
  e.map_checksum = 0xFFFFFFFFu;
  e.physics_checksum = 1;
  e.shapes_mod_date = 2147483648u;
  e.sounds_mod_date = 0;
  e.group_by_directory = false;
  e.reduce_singletons = true;
  e.non_vantro_warning = false;
}

struct record_copies {
  graphics_preferences_data graphics;
  player_preferences_data player;
  input_preferences_data input;
  sound_preferences_data sound;
  network_preferences_data network;
  environment_preferences_data environment;
};

record_copies copy_records()
{
  return {*graphics_prefs, *player_prefs, *input_prefs, *sound_prefs, *network_prefs, *environment_prefs};
}

// The records compared byte for byte: each was built over the defaults, so
// even their padding agrees when every field does.
void expect_records_equal(const record_copies& a, const record_copies& b)
{
  EXPECT_EQ(std::memcmp(&a.graphics, &b.graphics, sizeof(a.graphics)), 0) << "graphics";
  EXPECT_EQ(std::memcmp(&a.player, &b.player, sizeof(a.player)), 0) << "player";
  EXPECT_EQ(std::memcmp(&a.input, &b.input, sizeof(a.input)), 0) << "input";
  EXPECT_EQ(std::memcmp(&a.sound, &b.sound, sizeof(a.sound)), 0) << "sound";
  EXPECT_EQ(std::memcmp(&a.network, &b.network, sizeof(a.network)), 0) << "network";
  EXPECT_EQ(std::memcmp(&a.environment, &b.environment, sizeof(a.environment)), 0) << "environment";
}

// The file the writer gives for change_every_field(), written out by hand.
// The network protocols' own elements stand between the network element's
// ">" and its end tag: the ring's at its defaults; the star's stand-in
// writes nothing.
const char* const CHANGED_FILE_TEXT =
    "<!-- Preferences file for the Solenari Open Source \"Corvane\" engine -->\n"
    "\n"
    "<sole_prefs>\n"
    "\n"
    "<graphics\n"
    "  scmode_size=\"2\"\n"
    "  scmode_accel=\"1\"\n"
    "  scmode_highres=\"false\"\n"
    "  scmode_fullscreen=\"false\"\n"
    "  scmode_bitdepth=\"32\"\n"
    "  scmode_gamma=\"6\"\n"
    "  double_corpse_limit=\"true\"\n"
    "></graphics>\n"
    "\n"
    "<player\n"
    "  name=\"Quill &amp; &lt;Co&gt;\"\n"
    "  color=\"3\"\n"
    "  team=\"6\"\n"
    "  last_time_ran=\"4000000000\"\n"
    "  difficulty=\"4\"\n"
    "  bkgd_music=\"true\"\n"
    ">\n"
    "  <chase_cam behind=\"-1200\" upward=\"300\" rightward=\"-40\" flags=\"6\"\n"
    "    damping=\"0.250000\" spring=\"0.750000\" opacity=\"0.125000\"/>\n"
    "  <crosshairs\n"
    "    thickness=\"3\" from_center=\"-5\" length=\"20\"\n"
    "    shape=\"1\" opacity=\"0.875000\"\n"
    "  >\n"
    "    <color red=\"0.000000\" green=\"0.500008\" blue=\"1.000000\"/>\n"
    "  </crosshairs>\n"
    "</player>\n"
    "\n"
    "<input\n"
    "  device=\"0\"\n"
    "  modifiers=\"62\"\n"
    "  sens_horizontal=\"-131072\"\n"
    "  sens_vertical=\"2147483647\"\n"
    "  mouse_acceleration=\"false\"\n"
    "  controlsetup=\"3\"\n"
    "  invert=\"false\"\n"
    ">\n"
    "  <mouse_button index=\"0\" action=\"none\"/>\n"
    "  <mouse_button index=\"1\" action=\"right_trigger\"/>\n"
    "  <mouse_button index=\"2\" action=\"left_trigger\"/>\n"
    "  <mouse_button index=\"3\" action=\"right_trigger\"/>\n"
    "  <mouse_button index=\"4\" action=\"left_trigger\"/>\n"
    "  <sdl_key index=\"0\" value=\"300\"/>\n"
    "  <sdl_key index=\"1\" value=\"293\"/>\n"
    "  <sdl_key index=\"2\" value=\"286\"/>\n"
    "  <sdl_key index=\"3\" value=\"279\"/>\n"
    "  <sdl_key index=\"4\" value=\"272\"/>\n"
    "  <sdl_key index=\"5\" value=\"265\"/>\n"
    "  <sdl_key index=\"6\" value=\"258\"/>\n"
    "  <sdl_key index=\"7\" value=\"251\"/>\n"
    "  <sdl_key index=\"8\" value=\"244\"/>\n"
    "  <sdl_key index=\"9\" value=\"237\"/>\n"
    "  <sdl_key index=\"10\" value=\"230\"/>\n"
    "  <sdl_key index=\"11\" value=\"223\"/>\n"
    "  <sdl_key index=\"12\" value=\"216\"/>\n"
    "  <sdl_key index=\"13\" value=\"209\"/>\n"
    "  <sdl_key index=\"14\" value=\"202\"/>\n"
    "  <sdl_key index=\"15\" value=\"195\"/>\n"
    "  <sdl_key index=\"16\" value=\"188\"/>\n"
    "  <sdl_key index=\"17\" value=\"181\"/>\n"
    "  <sdl_key index=\"18\" value=\"174\"/>\n"
    "  <sdl_key index=\"19\" value=\"167\"/>\n"
    "  <sdl_key index=\"20\" value=\"160\"/>\n"
    "</input>\n"
    "\n"
    "<sound\n"
    "  channels=\"4\"\n"
    "  volume=\"7\"\n"
    "  music_volume=\"1\"\n"
    "  flags=\"65476\"\n"
    "/>\n"
    "\n"
    "<network\n"
    "  microphone=\"false\"\n"
    "  untimed=\"true\"\n"
    "  type=\"1\"\n"
    "  game_type=\"7\"\n"
    "  difficulty=\"0\"\n"
    "  game_options=\"65535\"\n"
    "  time_limit=\"-5\"\n"
    "  kill_limit=\"-32768\"\n"
    "  entry_point=\"12\"\n"
    "  autogather=\"true\"\n"
    "  join_by_address=\"true\"\n"
    "  join_address=\"host.example:4226\"\n"
    "  local_game_port=\"65535\"\n"
    "  game_protocol=\"ring\"\n"
    "  use_speex_netmic_encoder=\"false\"\n"
    "  speex_encoder_quality=\"10\"\n"
    "  speex_encoder_complexity=\"3\"\n"
    "  use_netscript=\"true\"\n"
    "  netscript_file=\"/scripts/it&apos;s &quot;here&quot;.lua\"\n"
    "  cheat_flags=\"0\"\n"
    "  advertise_on_metaserver=\"true\"\n"
    ">\n"
    "  <star_protocol>\n"
    "    <hub\n"
    "    />\n"
    "    <!-- current hub defaults:\n"
    "      DO NOT EDIT THE FOLLOWING - they're FYI only.  Make settings in 'hub' tag above.\n"
    "      pregame_ticks_before_net_death=\"600\"\n"
    "      ingame_ticks_before_net_death=\"90\"\n"
    "      pregame_window_size=\"15\"\n"
    "      ingame_window_size=\"150\"\n"
    "      pregame_nth_element=\"2\"\n"
    "      ingame_nth_element=\"75\"\n"
    "      send_period=\"1\"\n"
    "      recovery_send_period=\"15\"\n"
    "    -->\n"
    "    <spoke\n"
    "      pregame_ticks_before_net_death=\"2700\"\n"
    "      ingame_ticks_before_net_death=\"150\"\n"
    "      recovery_send_period=\"15\"\n"
    "      timing_window_size=\"90\"\n"
    "      timing_nth_element=\"45\"\n"
    "      adjust_timing=\"true\"\n"
    "    />\n"
    "  </star_protocol>\n"
    "  <ring_protocol\n"
    "    accept_packets_from_anyone=\"false\"\n"
    "    adapt_to_latency=\"true\"\n"
    "    latency_hold_ticks=\"60\"\n"
    "  />\n"
    "</network>\n"
    "\n"
    "<environment\n"
    "  map_file=\"/maps/The Map\"\n"
    "  physics_file=\"/maps/Physics\"\n"
    "  shapes_file=\"/maps/Shapes\"\n"
    "  sounds_file=\"/maps/Sounds\"\n"
    "  theme_dir=\"/themes/Dark\"\n"
    "  map_checksum=\"4294967295\"\n"
    "  physics_checksum=\"1\"\n"
    "  shapes_mod_date=\"2147483648\"\n"
    "  sounds_mod_date=\"0\"\n"
    "  group_by_directory=\"false\"\n"
    "  reduce_singletons=\"true\"\n"
    "  non_vantro_warning=\"false\"\n"
    ">\n"
    "</environment>\n"
    "\n"
    "</sole_prefs>\n"
    "\n";

// A whole file around the given elements.
std::string file_with(const std::string& elements)
{
  return "<sole_prefs>\n" + elements + "\n</sole_prefs>\n";
}

} // namespace

TEST_F(PreferencesTest, TheWriterPrintsEveryLineOfTheFileAsLaidDown)
{
  load();
  change_every_field();
  ASSERT_TRUE(save());
  EXPECT_EQ(read_preferences(), CHANGED_FILE_TEXT);
}

TEST_F(PreferencesTest, DefaultsWrittenThenReadBackAreTheSame)
{
  load();
  const record_copies defaults = copy_records();
  ASSERT_TRUE(save());
  EXPECT_EQ(load(), "");
  expect_records_equal(copy_records(), defaults);
}

TEST_F(PreferencesTest, EveryChangedFieldSurvivesARestart)
{
  load();
  change_every_field();
  const record_copies changed = copy_records();
  ASSERT_TRUE(save());
  // A restart: the records start from the defaults again before the file.
  set_preferences_defaults();
  EXPECT_EQ(load(), "");
  expect_records_equal(copy_records(), changed);
  EXPECT_TRUE(graphics_prefs->double_corpse_limit);
}

TEST_F(PreferencesTest, AFileWrittenByHandIsReadFieldByField)
{
  write_preferences(
      "<!-- hand-made -->\n"
      "<SOLE_PREFS version=\"whatever\">\n"
      "<graphics scmode_size=\"5\" scmode_accel=\"1\" scmode_highres=\"T\" scmode_fullscreen=\"1\"\n"
      "  scmode_bitdepth=\"8\" scmode_gamma=\"9\" experimental_rendering=\"TRUE\" double_corpse_limit=\"t\"\n"
      "  devspec_slot=\"x\" frequency=\"60\">\n"
      "  <void><color red=\"0.5\" green=\"0.5\" blue=\"0.5\"/></void>\n"
      "  <landscapes><color index=\"7\" red=\"1\" green=\"0\" blue=\"0\"/></landscapes>\n"
      "</graphics>\n"
      "<player name=\"Vesper\" color=\"5\" team=\"2\" last_time_ran=\"123456\" difficulty=\"1\" bkgd_music=\"1\">\n"
      "  <chase_cam behind=\"100\" upward=\"-50\" rightward=\"25\" flags=\"4\" damping=\"0.1\" spring=\"2.5\"\n"
      "    opacity=\"0.3\"/>\n"
      "  <crosshairs thickness=\"1\" from_center=\"4\" length=\"6\" shape=\"1\" opacity=\"0.9\">\n"
      "    <color red=\"1\" green=\"0.5\" blue=\"0\"/>\n"
      "  </crosshairs>\n"
      "</player>\n"
      "<input device=\"1\" modifiers=\"36\" sensitivity=\"40000\" mouse_acceleration=\"f\" controlsetup=\"2\"\n"
      "  invert=\"0\">\n"
      "  <mouse_button index=\"4\" action=\"LEFT_TRIGGER\"/>\n"
      "  <mac_key index=\"0\" value=\"13\"/>\n"
      "  <sdl_key index=\"20\" value=\"97\"/>\n"
      "  <sdl_key index=\"0\" value=\"65\"/>\n"
      "</input>\n"
      "<sound channels=\"6\" volume=\"5\" music_volume=\"3\" flags=\"513\"/>\n"
      "<network microphone=\"0\" type=\"2\" game_type=\"5\" time_limit=\"-1\" game_protocol=\"STAR\"\n"
      "  join_address=\"10.0.0.1\" netscript_file=\"a&#xe9;b\">\n"
      "  <mac_fsspec whatever=\"1\"/>\n"
      "</network>\n"
      "<environment map_file=\"/m\" map_checksum=\"77\" shapes_mod_date=\"4294967295\" reduce_singletons=\"1\"/>\n"
      "</SOLE_PREFS>\n");
  EXPECT_EQ(load(), "");

  const screen_mode_data& mode = graphics_prefs->screen_mode;
  EXPECT_EQ(mode.size, 2);              // forced
  EXPECT_FALSE(mode.high_resolution);   // forced
  EXPECT_FALSE(mode.fullscreen);        // forced
  EXPECT_EQ(mode.acceleration, 1);
  EXPECT_EQ(mode.bit_depth, 16);        // 8 with acceleration 1
  EXPECT_EQ(mode.gamma_level, 2);       // above 7
  EXPECT_TRUE(graphics_prefs->experimental_rendering);
  EXPECT_TRUE(graphics_prefs->double_corpse_limit);

  EXPECT_EQ(player_name(), "Vesper");
  EXPECT_EQ(player_prefs->color, 5);
  EXPECT_EQ(player_prefs->team, 2);
  EXPECT_EQ(player_prefs->last_time_ran, 123456u);
  EXPECT_EQ(player_prefs->difficulty_level, 1);
  EXPECT_TRUE(player_prefs->background_music);
  EXPECT_EQ(player_prefs->chase_cam.behind, 100);
  EXPECT_EQ(player_prefs->chase_cam.upward, -50);
  EXPECT_EQ(player_prefs->chase_cam.rightward, 25);
  EXPECT_EQ(player_prefs->chase_cam.flags, 4);
  EXPECT_FLOAT_EQ(player_prefs->chase_cam.damping, 0.1f);
  EXPECT_FLOAT_EQ(player_prefs->chase_cam.spring, 2.5f);
  EXPECT_FLOAT_EQ(player_prefs->chase_cam.opacity, 0.3f);
  EXPECT_EQ(player_prefs->crosshairs.thickness, 1);
  EXPECT_EQ(player_prefs->crosshairs.from_center, 4);
  EXPECT_EQ(player_prefs->crosshairs.length, 6);
  EXPECT_EQ(player_prefs->crosshairs.shape, 1);
  EXPECT_FLOAT_EQ(player_prefs->crosshairs.opacity, 0.9f);
  EXPECT_EQ(player_prefs->crosshairs.color.red, 65535);
  EXPECT_EQ(player_prefs->crosshairs.color.green, 32768);
  EXPECT_EQ(player_prefs->crosshairs.color.blue, 0);

  EXPECT_EQ(input_prefs->input_device, 0); // forced
  EXPECT_EQ(input_prefs->modifiers, 36);
  EXPECT_EQ(input_prefs->sens_horizontal, 40000);
  EXPECT_EQ(input_prefs->sens_vertical, 40000);
  EXPECT_FALSE(input_prefs->mouse_acceleration);
  EXPECT_EQ(input_prefs->control_scheme, 2);
  EXPECT_FALSE(input_prefs->invert);
  EXPECT_EQ(input_prefs->mouse_button_actions[4], _mouse_button_fires_left_trigger);
  EXPECT_EQ(input_prefs->mouse_button_actions[0], _mouse_button_fires_left_trigger); // default kept
  EXPECT_EQ(input_prefs->keycodes[20], 97);
  EXPECT_EQ(input_prefs->keycodes[0], 65); // mouse button 1

  EXPECT_EQ(sound_prefs->channel_count, 6);
  EXPECT_EQ(sound_prefs->volume, 5);
  EXPECT_EQ(sound_prefs->music_volume, 3);
  EXPECT_EQ(sound_prefs->flags, 513);
  EXPECT_EQ(sound_prefs->pitch, 65536);

  EXPECT_FALSE(network_prefs->allow_microphone);
  EXPECT_EQ(network_prefs->type, 2);
  EXPECT_EQ(network_prefs->game_type, 5);
  EXPECT_EQ(network_prefs->time_limit, -1);
  EXPECT_EQ(network_prefs->game_protocol, _network_game_protocol_star);
  EXPECT_STREQ(network_prefs->join_address, "10.0.0.1");
  EXPECT_STREQ(network_prefs->netscript_file, "a\xe9"
                                              "b");
  EXPECT_EQ(network_prefs->kill_limit, 10); // not in the file: its default

  EXPECT_STREQ(environment_prefs->map_file, "/m");
  EXPECT_EQ(environment_prefs->map_checksum, 77u);
  EXPECT_EQ(environment_prefs->shapes_mod_date, 4294967295u);
  EXPECT_TRUE(environment_prefs->reduce_singletons);
  EXPECT_EQ(std::string(environment_prefs->shapes_file), scratch.file("Shapes")); // default
}

namespace {

// One refused value: the file's elements, what the field then holds, and
// whether the file is reported as damaged. Values out of their ranges are
// the damage tests'.
struct damaged_case {
  const char* elements;
  const char* field;
  int32 (*value)();
  int32 expected;
  bool reported;
};

const damaged_case damaged_cases[] = {
    {"<input><sdl_key index=\"3\" value=\"twelve\"/></input>", "key 3", [] { return int32(input_prefs->keycodes[3]); }, 7, true},
    {"<input><sdl_key index=\"21\" value=\"97\"/></input>", "key 20", [] { return int32(input_prefs->keycodes[20]); }, 7, true},
    {"<input><sdl_key index=\"3\"/></input>", "key 3", [] { return int32(input_prefs->keycodes[3]); }, 7, true},
    {"<input><mouse_button index=\"5\" action=\"none\"/></input>", "button 4", [] { return int32(input_prefs->mouse_button_actions[4]); }, 0, true},
    {"<input><mouse_button index=\"0\" action=\"fire\"/></input>", "button 0", [] { return int32(input_prefs->mouse_button_actions[0]); }, 1, true},
    // Refused values leave the default.
    {"<network game_protocol=\"tcp\"/>", "protocol", [] { return int32(network_prefs->game_protocol); }, 1, true},
    {"<network game_protocol=\"Ring\"/>", "protocol", [] { return int32(network_prefs->game_protocol); }, 0, false},
    {"<player color=\"red\"/>", "colour", [] { return int32(player_prefs->color); }, 0, true},
    {"<sound channels=\"99999\"/>", "channels", [] { return int32(sound_prefs->channel_count); }, 8, true},
    {"<input modifiers=\"70000\"/>", "modifiers", [] { return int32(input_prefs->modifiers); }, 1, true},
    {"<input modifiers=\"-1\"/>", "modifiers", [] { return int32(input_prefs->modifiers); }, 1, true},
    {"<network time_limit=\"99999999999\"/>", "time limit", [] { return int32(network_prefs->time_limit); }, 18000, true},
    {"<input invert=\"yes\"/>", "invert", [] { return int32(input_prefs->invert); }, 1, true},
    {"<player><chase_cam behind=\"1e3\"/></player>", "behind", [] { return int32(player_prefs->chase_cam.behind); }, 1, false},
    {"<player><chase_cam damping=\"nan\"/></player>", "damping x 1000", [] { return int32(player_prefs->chase_cam.damping * 1000); }, 500, true},
    {"<player><crosshairs opacity=\"1e999\"/></player>", "opacity x 1000", [] { return int32(player_prefs->crosshairs.opacity * 1000); }, 500, true},
    {"<player><crosshairs><color red=\"0\" green=\"0\"/></crosshairs></player>", "crosshair red", [] { return int32(player_prefs->crosshairs.color.red); }, 65535, true},
    {"<graphics><texture index=\"0\" near_filter=\"1\"/></graphics>", "gamma", [] { return int32(graphics_prefs->screen_mode.gamma_level); }, 2, true},
    {"<graphics><texture near_filter=\"1\"/></graphics>", "gamma", [] { return int32(graphics_prefs->screen_mode.gamma_level); }, 2, true},
    {"<graphics><void><color red=\"0.5\"/></void></graphics>", "gamma", [] { return int32(graphics_prefs->screen_mode.gamma_level); }, 2, true},
    {"<graphics><landscapes><color index=\"8\" red=\"0\" green=\"0\" blue=\"0\"/></landscapes></graphics>", "gamma", [] { return int32(graphics_prefs->screen_mode.gamma_level); }, 2, true},
    {"<unknown/><player color=\"2\"/>", "colour", [] { return int32(player_prefs->color); }, 2, true},
};

} // namespace

TEST_F(PreferencesTest, RefusedValuesLeaveTheFieldAndAreReported)
{
  for (const damaged_case& c : damaged_cases) {
    // Keys 3 and 20 get a value first, to see whether a refused element
    // changes them.
    std::string text = file_with(c.elements);
    for (int k : {3, 20})
      text.insert(text.find("\n") + 1, "<input><sdl_key index=\"" + std::to_string(k) + "\" value=\"7\"/></input>\n");
    write_preferences(text);
    const std::string alerts = load();
    SCOPED_TRACE(c.elements);
    EXPECT_EQ(c.value(), c.expected) << c.field;
    EXPECT_EQ(alerts.find(PREFERENCES_PARSE_ALERT) != std::string::npos, c.reported) << alerts;
  }
}

TEST_F(PreferencesTest, OverlongTextsAreCut)
{
  const std::string name(40, 'n');
  const std::string address(300, 'a');
  const std::string path(300, 'p');
  write_preferences(file_with("<player name=\"" + name + "\"/><network join_address=\"" + address +
                              "\" netscript_file=\"" + path + "\"/><environment theme_dir=\"" + path + "\"/>"));
  EXPECT_EQ(load(), "");
  EXPECT_EQ(player_name(), name.substr(0, 32));
  EXPECT_EQ(std::string(network_prefs->join_address), address.substr(0, 255));
  EXPECT_EQ(std::string(network_prefs->netscript_file), path.substr(0, 255));
  EXPECT_EQ(std::string(environment_prefs->theme_dir), path.substr(0, 255));
}

TEST_F(PreferencesTest, TextsAreEscapedOnWritingAndDecodedOnReading)
{
  load();
  set_player_name("a\tb<c");
  std::strcpy(environment_prefs->map_file, "/x\xe9y\x7f");
  ASSERT_TRUE(save());
  const std::string text = read_preferences();
  EXPECT_NE(text.find("  name=\"a$b&lt;c\"\n"), std::string::npos);
  EXPECT_NE(text.find("  map_file=\"/x&#xe9;y&#x7f;\"\n"), std::string::npos);
  EXPECT_NE(text.find("    <color red=\"1.000000\" green=\"1.000000\" blue=\"1.000000\"/>\n"), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 16), "\n</sole_prefs>\n\n");
  // The scheme and the inversion stand among the input element's attributes.
  const size_t input = text.find("<input\n");
  EXPECT_LT(input, text.find("  controlsetup=\"0\"\n"));
  EXPECT_LT(text.find("  invert=\"true\"\n"), text.find("  <mouse_button index=\"0\""));

  load();
  EXPECT_EQ(player_name(), "a$b<c");
  EXPECT_STREQ(environment_prefs->map_file, "/x\xe9y$"); // 127 comes back as "$"
  EXPECT_EQ(player_prefs->crosshairs.color.red, 65535);
  EXPECT_EQ(player_prefs->crosshairs.color.blue, 65535);
}

TEST_F(PreferencesTest, AColourSurvivesTheRoundTripExactly)
{
  load();
  for (uint32 v = 0; v <= 65535; v += 97) {
    player_prefs->crosshairs.color = {uint16(v), uint16(65535 - v), uint16((v * 7) & 0xFFFF)};
    const rgb_color before = player_prefs->crosshairs.color;
    ASSERT_TRUE(save());
    load();
    ASSERT_EQ(player_prefs->crosshairs.color.red, before.red) << v;
    ASSERT_EQ(player_prefs->crosshairs.color.green, before.green) << v;
    ASSERT_EQ(player_prefs->crosshairs.color.blue, before.blue) << v;
  }
}

TEST_F(PreferencesTest, OnlyTheFirstSixErrorsAreLogged)
{
  LogCapture log;
  std::string elements;
  for (int i = 0; i < 10; ++i)
    elements += "<player color=\"x\"/>\n";
  write_preferences(file_with(elements));
  const std::string alerts = load();
  EXPECT_NE(alerts.find(PREFERENCES_PARSE_ALERT), std::string::npos);
  const std::string body = log.body();
  size_t shown = 0;
  for (size_t at = body.find("bad numerical value"); at != std::string::npos;
       at = body.find("bad numerical value", at + 1))
    ++shown;
  EXPECT_EQ(shown, 6u) << body;
  EXPECT_NE(body.find("attribute tag color and value x"), std::string::npos) << body;
  EXPECT_NE(body.find("(more errors not shown)"), std::string::npos) << body;
}

namespace {

// How a save can fail: what the test does to the directory or the file, as
// root and as an unprivileged user alike.
enum class write_failure { file_size_limit, read_only_directory, full_device };

// Saves in a child process, under an unprivileged user when the tests run
// as root (root writes into a read-only directory); the child's exit status
// is 0 when the save answered false and the log said why.
int save_in_unprivileged_child(const std::string& log_path)
{
  fflush(nullptr);
  pid_t child = fork();
  if (child == 0) {
    // The log is opened first: the unprivileged user may not reach its
    // directory on every machine.
    if (!restart_log_at(log_path.c_str()))
      _exit(4);
    if (getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
      _exit(3);
    freopen("/dev/null", "w", stdout);
    const bool saved = preferences_save();
    flush_log_file();
    _exit(saved ? 1 : 0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

TEST_F(PreferencesTest, AFailedSaveLeavesTheOldFileAndIsReported)
{
  const write_failure failures[] = {write_failure::file_size_limit, write_failure::read_only_directory,
                                    write_failure::full_device};
  for (write_failure failure : failures) {
    SCOPED_TRACE(int(failure));
    load();
    const std::string old_text = "<sole_prefs><player color=\"6\"/></sole_prefs>\n";
    write_preferences(old_text);
    player_prefs->color = 1;
    const std::string directory = scratch.file("saves");

    if (failure == write_failure::file_size_limit) {
      LogCapture log;
      {
        FileSizeLimit limit(100);
        EXPECT_FALSE(save());
      }
      EXPECT_NE(log.body().find("Couldn't save the preferences"), std::string::npos) << log.body();
      EXPECT_EQ(read_preferences(), old_text);
    } else if (failure == write_failure::read_only_directory) {
      ASSERT_EQ(run_command("mkdir -p '" + directory + "' && cp '" + preferences_path() + "' '" + directory +
                            "/' && chmod 0755 '" + scratch.path() + "' && chmod 0555 '" + directory + "'"),
                0);
      preferences_dir = FileSpecifier(directory);
      const std::string logs = scratch.file("logs");
      ASSERT_EQ(run_command("mkdir -p '" + logs + "' && chmod 0777 '" + logs + "'"), 0);
      const std::string log_path = logs + "/child.log";
      EXPECT_EQ(save_in_unprivileged_child(log_path), 0);
      bytes log_bytes = read_bytes(log_path);
      EXPECT_NE(std::string(log_bytes.begin(), log_bytes.end()).find("Couldn't save the preferences"),
                std::string::npos);
      bytes kept = read_bytes(directory + "/Corvane Preferences");
      EXPECT_EQ(std::string(kept.begin(), kept.end()), old_text);
      run_command("chmod 0755 '" + directory + "'");
      preferences_dir = FileSpecifier(scratch.path());
    } else {
      // The preferences file is a link to a device that takes no bytes.
      ASSERT_EQ(run_command("mkdir -p '" + directory + "' && ln -sf /dev/full '" + directory +
                            "/Corvane Preferences'"),
                0);
      preferences_dir = FileSpecifier(directory);
      LogCapture log;
      EXPECT_FALSE(save());
      EXPECT_NE(log.body().find("Couldn't save the preferences"), std::string::npos);
      struct stat st;
      ASSERT_EQ(lstat((directory + "/Corvane Preferences").c_str(), &st), 0);
      EXPECT_TRUE(S_ISLNK(st.st_mode));
      preferences_dir = FileSpecifier(scratch.path());
      run_command("rm -rf '" + directory + "'");
    }
    EXPECT_FALSE(game_error_pending());
  }
}

TEST_F(PreferencesTest, NumbersAreCLocaleNumbersWhateverTheUsersLocale)
{
  // A locale with a decimal comma, generated for the test when none is
  // installed.
  const char* const wanted = "de_DE.UTF-8";
  std::string previous = setlocale(LC_ALL, nullptr);
  if (!setlocale(LC_ALL, wanted)) {
    const std::string locales = scratch.file("locales");
    if (run_command("mkdir -p '" + locales + "' && localedef -i de_DE -f UTF-8 '" + locales + "/" + wanted +
                    "' >/dev/null 2>&1") == 0) {
      setenv("LOCPATH", locales.c_str(), 1);
    }
    if (!setlocale(LC_ALL, wanted)) {
      unsetenv("LOCPATH");
      GTEST_SKIP() << "no locale with a decimal comma could be installed or generated (localedef)";
    }
  }
  char probe[16];
  snprintf(probe, sizeof(probe), "%.1f", 0.5);
  if (std::string(probe) != "0,5") {
    // A C library whose locales all keep the decimal point (musl) cannot show
    // the fault.
    setlocale(LC_ALL, previous.c_str());
    unsetenv("LOCPATH");
    GTEST_SKIP() << "the C library's " << wanted << " locale keeps the decimal point";
  }

  load();
  player_prefs->chase_cam.damping = 0.25f;
  player_prefs->crosshairs.color = {0, 32768, 65535};
  const bool saved = save();
  const std::string text = read_preferences();
  write_preferences(file_with("<player><chase_cam spring=\"1.75\"/><crosshairs opacity=\"0.375\"/></player>"));
  load();
  const float spring = player_prefs->chase_cam.spring;
  const float opacity = player_prefs->crosshairs.opacity;

  setlocale(LC_ALL, previous.c_str());
  unsetenv("LOCPATH");
  ASSERT_TRUE(saved);
  EXPECT_NE(text.find("damping=\"0.250000\""), std::string::npos) << text;
  EXPECT_NE(text.find("<color red=\"0.000000\" green=\"0.500008\" blue=\"1.000000\"/>"), std::string::npos);
  EXPECT_EQ(text.find(','), std::string::npos);
  EXPECT_EQ(spring, 1.75f);
  EXPECT_EQ(opacity, 0.375f);
}
