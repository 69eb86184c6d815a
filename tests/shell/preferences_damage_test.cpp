// Damaged preferences: files that cannot be read through are set aside and
// told, values out of their ranges take their defaults one by one, and saves
// that fail are told and tried again with the next change.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <sys/stat.h>

#include "Logging.h"
#include "csalerts.h"
#include "file_faults.h"
#include "input_task.h"
#include "log_capture.h"
#include "preferences.h"
#include "preferences_fixture.h"

namespace {

// These words are looked for in what a load tells, in the log and in the notice after start-up.
// The name of the kept file follows them in the message and is checked apart.
const char* const UNREADABLE_NOTICE = "Corvane could not read its preferences file";

// Gives the elements the top element a readable file needs, so that whatever a test finds wrong
// comes from the elements alone.
std::string file_with(const std::string& elements)
{
  return "<sole_prefs>\n" + elements + "\n</sole_prefs>\n";
}

// Builds the string from the range of bytes and not from a C string, so a file of one NUL byte
// comes back with length 1 instead of empty.
std::string text_of(const std::string& path)
{
  const bytes data = read_bytes(path);
  return std::string(data.begin(), data.end());
}

// Moves on by one character after each match, so overlapping matches count too: "aa" is found
// twice in "aaa". The messages searched for here do not overlap themselves, so each one told
// counts once.
size_t count_of(const std::string& text, const std::string& part)
{
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

// Adds the names of the kept files and captured saves to the common preferences fixture. In these
// tests load() returns the text told to the player, empty when there is nothing to tell, and
// save() returns whether the file was written.
class DamagedPreferencesTest : public PreferencesTest {
protected:
  std::string kept_path(int n = 1) const
  {
    // The first kept file has no number and later ones count from 2: ".unreadable", then
    // ".unreadable-2", then ".unreadable-3".
    return preferences_path() + (n == 1 ? std::string(".unreadable") : ".unreadable-" + std::to_string(n));
  }
  // A whole file, as the writer gives it, over a few changed values.
  std::string whole_file_text()
  {
    // Color 3, team 5 and 4 channels all differ from the defaults 0, 0 and 8, so a test that cuts
    // the text can tell a value that was read from one that fell back. The save then fills in
    // everything not named here, such as the other keys and join_address. The file stays on disk
    // as well.
    write_preferences(file_with("<player color=\"3\" team=\"5\"/><sound channels=\"4\"/>"
                                "<input><sdl_key index=\"4\" value=\"272\"/></input>"));
    load();
    EXPECT_TRUE(save());
    return read_preferences();
  }
  // What standard error got from a save.
  std::string save_telling(bool& saved)
  {
    // Googletest allows one capture of standard error at a time, so a caller must have ended its
    // own before this. The result of the save goes out through the reference because the return
    // value is the captured text.
    testing::internal::CaptureStderr();
    saved = save();
    return testing::internal::GetCapturedStderr();
  }
};

} // namespace

TEST_F(DamagedPreferencesTest, AFileThatCannotBeReadThroughIsKeptAsideAndToldOnce)
{
  // Taken before the table, since two of its cases are cuts of this text.
  const std::string whole = whole_file_text();
  // The order matters: the checks after the loop pick cases 1, 7 and 8 by index. The attribute cut
  // falls 6 characters past the opening quote, as the searched text is 14 long and 20 is added.
  // The last two cases are well-formed XML, refused for the name of the top element and for the
  // length.
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"cut inside an element", whole.substr(0, whole.find("<sdl_key index=\"5\""))},
      {"cut inside an attribute value", whole.substr(0, whole.find("join_address=\"") + 20)},
      {"random bytes", std::string("\x01\x02\xff\xfe\x80 garbage <<<\x00\x7f", 16)},
      {"a lone NUL byte", std::string(1, '\0')},
      {"blanks only", "\n\n   \t\n"},
      {"nested too deep", std::string(5000, '<')},
      {"another top element", "<solenari><player color=\"4\"/></solenari>"},
      {"five megabytes", "<sole_prefs><player color=\"4\"/>" + std::string(5 << 20, ' ') + "</sole_prefs>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write_preferences(c.text);
    // A fresh capture for each case, so a line logged for an earlier file cannot satisfy the
    // checks on this one.
    LogCapture log;
    const std::string told = load();
    EXPECT_EQ(count_of(told, UNREADABLE_NOTICE), 1u) << told;
    EXPECT_NE(told.find("kept as \"" + kept_path() + "\""), std::string::npos) << told;
    EXPECT_EQ(told.find(PREFERENCES_PARSE_ALERT), std::string::npos) << "told once, not twice: " << told;
    EXPECT_NE(log.body().find(UNREADABLE_NOTICE), std::string::npos) << log.body();
    EXPECT_NE(log.body().find("cannot be read: "), std::string::npos) << "the log says why";
    EXPECT_FALSE(game_error_pending());

    // Set aside byte for byte before any save can replace it.
    EXPECT_TRUE(text_of(kept_path()) == c.text) << "the kept file differs from the damaged one";
    // The damaged file is moved and not copied: its old place is empty until the save below writes
    // a new one there.
    EXPECT_FALSE(path_exists(preferences_path()));
    EXPECT_TRUE(save());
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both texts on a failure, and one
    // case is over five million bytes long.
    EXPECT_TRUE(text_of(kept_path()) == c.text);
    EXPECT_EQ(load(), "") << "the file the save wrote reads without a word";
    // Frees the first name for the next case. With this copy still there, different damage would
    // be kept under ".unreadable-2" and the checks on kept_path() would fail.
    ASSERT_EQ(0, std::remove(kept_path().c_str()));
  }

  // What stood before the cut was read; the rest kept its default.
  write_preferences(cases[1].text);
  load();
  EXPECT_EQ(player_prefs->color, 3);
  EXPECT_EQ(player_prefs->team, 5);
  EXPECT_EQ(input_prefs->keycodes[4], 272);
  // The whole file says 4 channels, so 8 shows that the sound element lay behind the cut. Key 4
  // lay just before it and was read.
  EXPECT_EQ(sound_prefs->channel_count, 8);
  EXPECT_EQ(network_prefs->kill_limit, 10);
  // Another top element, or a file far too long, gives nothing at all.
  for (size_t c : {size_t(7), size_t(8)}) {
    write_preferences(cases[c].text);
    load();
    // Both files ask for color 4, and the load before this loop left 3. Getting 0 shows that
    // neither the file nor the older record shines through.
    EXPECT_EQ(player_prefs->color, 0) << cases[c].what;
  }
}

// Two different damages, then the first again. A new number is used only for bytes not kept yet.
TEST_F(DamagedPreferencesTest, AnOlderKeptFileIsNeverReplaced)
{
  const std::string first = "<sole_prefs><player color=\"2\"";
  const std::string second = "<sole_prefs><sound volume=\"1\"";
  write_preferences(first);
  load();
  // Puts a good file back in place, as happens between two separate damages in real use.
  ASSERT_TRUE(save());
  write_preferences(second);
  const std::string told = load();
  EXPECT_NE(told.find("kept as \"" + kept_path(2) + "\""), std::string::npos) << told;
  EXPECT_EQ(text_of(kept_path(1)), first);
  EXPECT_EQ(text_of(kept_path(2)), second);

  // The same damage again is kept already: no third copy.
  ASSERT_TRUE(save());
  write_preferences(first);
  const std::string again = load();
  // The notice names the copy that already holds these bytes, number 1, although number 2 was made
  // later.
  EXPECT_NE(again.find("kept as \"" + kept_path(1) + "\""), std::string::npos) << again;
  EXPECT_FALSE(path_exists(kept_path(3)));
  EXPECT_EQ(text_of(kept_path(1)), first);
  EXPECT_EQ(text_of(kept_path(2)), second);
}

TEST_F(DamagedPreferencesTest, OnlyFilesThatCannotBeReadThroughAreSetAside)
{
  // Read through, one value refused: the spoiled value is in the log and
  // the alert; nothing is set aside.
  write_preferences(file_with("<player color=\"red\" team=\"4\"/>"));
  std::string told = load();
  // A word where a number belongs is a parsing error and raises the alert, unlike a number out of
  // range, which is only logged. The team in the same element is still taken.
  EXPECT_NE(told.find(PREFERENCES_PARSE_ALERT), std::string::npos) << told;
  EXPECT_EQ(told.find(UNREADABLE_NOTICE), std::string::npos) << told;
  EXPECT_FALSE(path_exists(kept_path()));
  EXPECT_EQ(player_prefs->team, 4);

  // A damaged file that no save replaces (it lies on the data search path,
  // not where the preferences are written) stays where it is.
  const std::string elsewhere = scratch.file("writes");
  ASSERT_EQ(0, mkdir(elsewhere.c_str(), 0755));
  // From here a save would go to the new directory, while load still finds the damaged file in its
  // old place.
  preferences_dir = FileSpecifier(elsewhere);
  write_preferences("<sole_prefs");
  told = load();
  // With no copy made, the notice gives the path of the damaged file itself.
  EXPECT_NE(told.find("kept as \"" + preferences_path() + "\""), std::string::npos) << told;
  EXPECT_EQ(read_preferences(), "<sole_prefs");
  EXPECT_FALSE(path_exists(kept_path()));
}

TEST_F(DamagedPreferencesTest, TheNoticeIsShownOnceAfterStartUp)
{
  testing::internal::CaptureStderr();
  // The pending notice outlives a test, so it is shown and thrown away here. Otherwise the checks
  // below could see a message of another test.
  show_preferences_notice(); // whatever an earlier test left
  testing::internal::GetCapturedStderr();

  write_preferences("\x89PNG\r\n");
  // Loading leaves the notice pending; it is shown only when show_preferences_notice() is called.
  load();
  // Without a screen the alert goes to standard error.
  testing::internal::CaptureStderr();
  show_preferences_notice();
  const std::string shown = testing::internal::GetCapturedStderr();
  // Position 0 means the output begins with the mark of an information alert, so it is not shown
  // as an error.
  EXPECT_EQ(shown.find("INFO: "), 0u) << shown;
  EXPECT_NE(shown.find(UNREADABLE_NOTICE), std::string::npos) << shown;
  testing::internal::CaptureStderr();
  show_preferences_notice();
  // Showing the notice clears it, so a second call prints nothing.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  // A sound file says nothing.
  load();
  testing::internal::CaptureStderr();
  show_preferences_notice();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(DamagedPreferencesTest, EachValueOutOfItsRangeTakesItsDefaultAndTheRestStays)
{
  // Filled by the program's own function, so the expected keys follow its defaults instead of
  // being repeated here.
  int16 default_keys[NUMBER_OF_KEYS];
  set_default_keys(default_keys, 0);
  // Most settings are tried on both sides of a limit: gamma 7 is kept, while 8 and -1 give 2; key
  // code 322 is kept, while 323 gives the default. Bit depth goes by a list and not a span, so 24
  // is refused between 8 and 32. Codes 99999 and -70000 do not even fit in 16 bits.
  const struct {
    const char* elements;
    // A function and not a value, because the table is built before any of its files is loaded. It
    // is called after each load to read the record as it then stands.
    int32 (*value)();
    int32 expected;
  } cases[] = {
      {"<graphics scmode_bitdepth=\"7\"/>", [] { return int32(graphics_prefs->screen_mode.bit_depth); }, 16},
      {"<graphics scmode_bitdepth=\"24\"/>", [] { return int32(graphics_prefs->screen_mode.bit_depth); }, 16},
      {"<graphics scmode_bitdepth=\"0\"/>", [] { return int32(graphics_prefs->screen_mode.bit_depth); }, 16},
      {"<graphics scmode_bitdepth=\"32\"/>", [] { return int32(graphics_prefs->screen_mode.bit_depth); }, 32},
      {"<graphics scmode_bitdepth=\"8\"/>", [] { return int32(graphics_prefs->screen_mode.bit_depth); }, 8},
      {"<graphics scmode_accel=\"2\"/>", [] { return int32(graphics_prefs->screen_mode.acceleration); }, 0},
      {"<graphics scmode_accel=\"-1\"/>", [] { return int32(graphics_prefs->screen_mode.acceleration); }, 0},
      {"<graphics scmode_accel=\"1\"/>", [] { return int32(graphics_prefs->screen_mode.acceleration); }, 1},
      {"<graphics scmode_gamma=\"8\"/>", [] { return int32(graphics_prefs->screen_mode.gamma_level); }, 2},
      {"<graphics scmode_gamma=\"-1\"/>", [] { return int32(graphics_prefs->screen_mode.gamma_level); }, 2},
      {"<graphics scmode_gamma=\"7\"/>", [] { return int32(graphics_prefs->screen_mode.gamma_level); }, 7},
      {"<player color=\"8\"/>", [] { return int32(player_prefs->color); }, 0},
      {"<player color=\"-3\"/>", [] { return int32(player_prefs->color); }, 0},
      {"<player color=\"7\"/>", [] { return int32(player_prefs->color); }, 7},
      {"<player team=\"40\"/>", [] { return int32(player_prefs->team); }, 0},
      {"<player team=\"6\"/>", [] { return int32(player_prefs->team); }, 6},
      {"<player difficulty=\"5\"/>", [] { return int32(player_prefs->difficulty_level); }, 2},
      {"<player difficulty=\"-1\"/>", [] { return int32(player_prefs->difficulty_level); }, 2},
      {"<player difficulty=\"4\"/>", [] { return int32(player_prefs->difficulty_level); }, 4},
      {"<input controlsetup=\"4\"/>", [] { return int32(input_prefs->control_scheme); }, 0},
      {"<input controlsetup=\"65535\"/>", [] { return int32(input_prefs->control_scheme); }, 0},
      {"<input controlsetup=\"3\"/>", [] { return int32(input_prefs->control_scheme); }, 3},
      {"<sound channels=\"32767\"/>", [] { return int32(sound_prefs->channel_count); }, 8},
      {"<sound channels=\"-1\"/>", [] { return int32(sound_prefs->channel_count); }, 8},
      {"<sound channels=\"0\"/>", [] { return int32(sound_prefs->channel_count); }, 0},
      {"<sound volume=\"9\"/>", [] { return int32(sound_prefs->volume); }, 2},
      {"<sound volume=\"-3\"/>", [] { return int32(sound_prefs->volume); }, 2},
      {"<sound volume=\"8\"/>", [] { return int32(sound_prefs->volume); }, 8},
      {"<network type=\"4\"/>", [] { return int32(network_prefs->type); }, 3},
      {"<network type=\"-2\"/>", [] { return int32(network_prefs->type); }, 3},
      {"<network type=\"0\"/>", [] { return int32(network_prefs->type); }, 0},
      {"<network game_type=\"8\"/>", [] { return int32(network_prefs->game_type); }, 0},
      {"<network game_type=\"7\"/>", [] { return int32(network_prefs->game_type); }, 7},
      {"<network difficulty=\"9\"/>", [] { return int32(network_prefs->difficulty_level); }, 2},
      {"<network difficulty=\"0\"/>", [] { return int32(network_prefs->difficulty_level); }, 0},
      // A code that names no key gives the action its default key.
      {"<input><sdl_key index=\"3\" value=\"32767\"/></input>", [] { return int32(input_prefs->keycodes[3]); },
       default_keys[3]},
      {"<input><sdl_key index=\"3\" value=\"323\"/></input>", [] { return int32(input_prefs->keycodes[3]); },
       default_keys[3]},
      {"<input><sdl_key index=\"3\" value=\"-1\"/></input>", [] { return int32(input_prefs->keycodes[3]); },
       default_keys[3]},
      {"<input><sdl_key index=\"3\" value=\"99999\"/></input>", [] { return int32(input_prefs->keycodes[3]); },
       default_keys[3]},
      {"<input><sdl_key index=\"3\" value=\"-70000\"/></input>", [] { return int32(input_prefs->keycodes[3]); },
       default_keys[3]},
      {"<input><sdl_key index=\"3\" value=\"322\"/></input>", [] { return int32(input_prefs->keycodes[3]); }, 322},
      {"<input><sdl_key index=\"3\" value=\"0\"/></input>", [] { return int32(input_prefs->keycodes[3]); }, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.elements);
    write_preferences(file_with(c.elements));
    EXPECT_EQ(load(), "") << "a value out of range is no parsing error";
    EXPECT_EQ(c.value(), c.expected);
    // What the save writes back is what the records hold.
    ASSERT_TRUE(save());
    // Reads the file just saved, so an accepted value must survive the writing as well as the
    // reading.
    load();
    EXPECT_EQ(c.value(), c.expected) << "after a save";
  }

  // One file, every kind at once: each bad value gives way alone.
  write_preferences(file_with("<graphics scmode_bitdepth=\"7\" scmode_gamma=\"5\"/>"
                              "<player color=\"9\" team=\"3\" difficulty=\"1\"/>"
                              "<input controlsetup=\"2\"><sdl_key index=\"0\" value=\"5000\"/>"
                              "<sdl_key index=\"1\" value=\"97\"/></input>"
                              "<sound channels=\"32767\" volume=\"6\" music_volume=\"3\"/>"
                              "<network type=\"1\" game_type=\"99\" kill_limit=\"25\"/>"));
  // Starts after the loop above, so the count of messages below covers this one load.
  LogCapture log;
  load();
  EXPECT_EQ(graphics_prefs->screen_mode.bit_depth, 16);
  EXPECT_EQ(graphics_prefs->screen_mode.gamma_level, 5);
  EXPECT_EQ(player_prefs->color, 0);
  EXPECT_EQ(player_prefs->team, 3);
  EXPECT_EQ(player_prefs->difficulty_level, 1);
  EXPECT_EQ(input_prefs->control_scheme, 2);
  // The bad key takes the default of its own action, and the key beside it in the same input
  // element keeps its 97.
  EXPECT_EQ(input_prefs->keycodes[0], default_keys[0]);
  EXPECT_EQ(input_prefs->keycodes[1], 97);
  EXPECT_EQ(sound_prefs->channel_count, 8);
  EXPECT_EQ(sound_prefs->volume, 6);
  EXPECT_EQ(sound_prefs->music_volume, 3);
  EXPECT_EQ(network_prefs->type, 1);
  EXPECT_EQ(network_prefs->game_type, 0);
  EXPECT_EQ(network_prefs->kill_limit, 25);
  const std::string body = log.body();
  EXPECT_NE(body.find("graphics scmode_bitdepth of 7 is out of range; the default 16 is used"), std::string::npos)
      << body;
  EXPECT_NE(body.find("sound channels of 32767 is out of range; the default 8 is used"), std::string::npos);
  // The first number is the index of the key and the second the refused code.
  EXPECT_NE(body.find("sdl_key 0 of 5000 is out of range"), std::string::npos);
  // One message for each refused value: bit depth 7, color 9, key code 5000, 32767 channels and
  // game type 99. The values in range add none.
  EXPECT_EQ(count_of(body, "out of range"), 5u) << body;

  ASSERT_TRUE(save());
  // The text itself is searched, since loading it again would turn a bad value into the default
  // and hide that it had been written. The two leading spaces keep a longer name with the same
  // ending from matching.
  const std::string written = read_preferences();
  EXPECT_NE(written.find("  scmode_bitdepth=\"16\"\n"), std::string::npos);
  EXPECT_NE(written.find("  channels=\"8\"\n"), std::string::npos);
  EXPECT_NE(written.find("  color=\"0\"\n"), std::string::npos);
  EXPECT_NE(written.find("  game_type=\"0\"\n"), std::string::npos);
}

TEST_F(DamagedPreferencesTest, AFailedSaveIsToldAndTheNextChangeSavesAgain)
{
  // Ways a save fails as root too: the file's place taken by a directory,
  // and a write cut off by the file size limit.
  enum class failure { directory_in_the_way, file_size_limit };
  // Permission bits do not stop root, so a read-only directory would not make the save fail there;
  // these two ways do.
  for (failure f : {failure::directory_in_the_way, failure::file_size_limit}) {
    SCOPED_TRACE(int(f));
    // Clears away the file of the round before, which holds color 5 and team 4. The result is not
    // checked because there may be no file in the first round.
    std::remove(preferences_path().c_str());
    load();
    ASSERT_TRUE(save());
    const std::string before = read_preferences();

    player_prefs->color = 5;
    bool saved = true;
    std::string told;
    if (f == failure::directory_in_the_way) {
      // A directory cannot be made while a file has the name, so this round has no old file left
      // to compare afterwards.
      ASSERT_EQ(0, std::remove(preferences_path().c_str()));
      ASSERT_EQ(0, mkdir(preferences_path().c_str(), 0755));
      told = save_telling(saved);
      // Removes only an empty directory, so this also shows that the failed save left nothing
      // inside. The name must be free before the next save.
      ASSERT_EQ(0, rmdir(preferences_path().c_str()));
    } else {
      // Short of the whole file; room for what standard error gets.
      FileSizeLimit limit(1000);
      // Standard error is captured in a file, so the limit holds for the message too. The limit
      // goes out of scope with this branch, before the save that has to succeed.
      told = save_telling(saved);
    }
    EXPECT_FALSE(saved);
    EXPECT_NE(told.find("Couldn't save the preferences to \"" + preferences_path() + "\": "), std::string::npos)
        << told;
    EXPECT_NE(told.find("the next change tries to save them again"), std::string::npos) << told;
    EXPECT_EQ(player_prefs->color, 5) << "the change stays in effect";
    if (f == failure::file_size_limit) {
      // A save that wrote straight over the old file would have left it cut short at the limit.
      EXPECT_EQ(read_preferences(), before) << "the old file stays";
    }
    // The failure is told by the return value and the message alone; no game error is left for
    // later code to trip over.
    EXPECT_FALSE(game_error_pending());

    // The next change writes the earlier one too.
    player_prefs->team = 4;
    // Only the team changed since the failed save, yet the whole record is written, so the color
    // goes along.
    told = save_telling(saved);
    EXPECT_TRUE(saved);
    EXPECT_EQ(told, "");
    load();
    // Comes from the disk after a fresh load, so the change whose own save failed was not lost.
    EXPECT_EQ(player_prefs->color, 5);
    EXPECT_EQ(player_prefs->team, 4);
  }
}
