// Fatal checks, warnings, user alerts with and without a screen, the alert's
// line breaking and the pending game error.
#include <gtest/gtest.h>

#include <SDL.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "Logging.h"
#include "TextStrings.h"
#include "csalerts.h"
#include "log_capture.h"
#include "own_programs.h"

namespace {

// String sets of this file's own.
const int16 ALERT_SET = 30301;
// SetUp deletes this set and no test fills it, so a lookup in it finds no set at all.
const int16 MISSING_SET = 30302;

// The pattern has to cover a whole line, because regex_match does not accept a partial match; that
// is why callers append the location. One matching line is enough, and further lines in the log do
// not make it fail.
bool log_has_line(const LogCapture& log, const std::string& pattern)
{
  const std::regex re(pattern);
  for (const std::string& line : log.lines())
    if (std::regex_match(line, re))
      return true;
  return false;
}

// Registered with atexit in a child. Its line goes to stderr because that is the stream a death
// test matches against.
void print_exit_handler_ran()
{
  fputs("exit handlers ran\n", stderr);
}

// A regular expression for the end of a log line, with its leading blank. It accepts whatever line
// number csalerts.cpp logs from, so edits there do not break the tests.
const char* const ALERT_LOG_LOCATION = " \\(csalerts\\.cpp:[0-9]+\\)";

// String sets and the pending game error outlive a single test, so the fixture clears them on both
// sides of it and the tests can run in whatever order.
class Alerts : public testing::Test {
protected:
  void SetUp() override
  {
    // In this style gtest starts the test program anew for a death test's child and runs the test
    // again up to the tested statement. Strings put in a set before an EXPECT_EXIT are therefore
    // there in the child too.
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    delete_string_set(ALERT_SET);
    delete_string_set(MISSING_SET);
    game_error_clear();
  }
  void TearDown() override
  {
    delete_string_set(ALERT_SET);
    game_error_clear();
  }
};

// The aliases share one fixture but give the tests separate suite names, which is what a test
// filter selects by.
typedef Alerts FatalChecks;
typedef Alerts Warnings;
typedef Alerts StringSetAlerts;

} // namespace

TEST_F(FatalChecks, AssertionFailureReportsFileLineAndMessageThenAborts)
{
  LogCapture log;
  // The predicate wants death by SIGABRT, so a plain exit fails even when the text is right.
  EXPECT_EXIT(assertion_failure("a.cpp", 7, "boom"), testing::KilledBySignal(SIGABRT),
              std::string("^vhalt a\\.cpp:7: boom\n") + ownprog::aborted_output_end());
  // The abort flushes nothing by itself: the line must still have reached the log.
  EXPECT_TRUE(log_has_line(log, std::string("vhalt: a\\.cpp:7: boom") + ALERT_LOG_LOCATION)) << log.body();
}

TEST_F(FatalChecks, VassertNamesTheTestedExpression)
{
  LogCapture log;
  const int one = 1;
  vassert(one == 1); // passes quietly
  // The expected number is one more than this line's, so the failing vassert has to stay directly
  // below. Even a comment between the two would break the test.
  const int line = __LINE__ + 1;
  EXPECT_EXIT(vassert(one == 2), testing::KilledBySignal(SIGABRT),
              "^vhalt alerts_test\\.cpp:" + std::to_string(line) + ": Assertion failed: one == 2\n" +
                  ownprog::aborted_output_end());
  EXPECT_TRUE(log_has_line(log, "vhalt: alerts_test\\.cpp:" + std::to_string(line) +
                                    ": Assertion failed: one == 2" + ALERT_LOG_LOCATION))
      << log.body();
}

TEST_F(FatalChecks, MessagesWithConversionsAreWrittenUnchanged)
{
  LogCapture log;
  // The message has conversions but no arguments. Used as a format, %d and %s would read values
  // that were never passed and %n would write through one; the unchanged text shows that it is
  // handled as plain data.
  EXPECT_DEATH(vassert_msg(false, "line index #%d is out of range %s %n"),
               "vhalt alerts_test\\.cpp:[0-9]+: line index #%d is out of range %s %n\n");
  EXPECT_TRUE(log_has_line(log, std::string("vhalt: alerts_test\\.cpp:[0-9]+: line index #%d is out of range %s %n") +
                                    ALERT_LOG_LOCATION))
      << log.body();

  // vhalt takes only a message, so no file and line come before its text. The question mark is
  // escaped because the expectation is a regular expression.
  EXPECT_DEATH(vhalt("what is light state #%d?"),
               std::string("^vhalt what is light state #%d\\?\n") + ownprog::aborted_output_end());
}

TEST_F(FatalChecks, HaltAbortsWithItsOwnTexts)
{
  LogCapture log;
  EXPECT_EXIT(halt(), testing::KilledBySignal(SIGABRT), std::string("^halt\n") + ownprog::aborted_output_end());
  EXPECT_TRUE(log_has_line(log, std::string("halt called") + ALERT_LOG_LOCATION)) << log.body();
}

TEST_F(Warnings, WarningReportWritesBothAndReturns)
{
  LogCapture log;
  // The child has to end itself with exit(0), since a death test fails when its statement simply
  // runs to the end. The "returned" line shows that the warning came back to its caller.
  EXPECT_EXIT(
      {
        warning_report("a", 7, "x");
        fputs("returned\n", stderr);
        exit(0);
      },
      testing::ExitedWithCode(0), "^vpause a:7: x\nreturned\n$");
  EXPECT_TRUE(log_has_line(log, std::string("vpause: a:7: x") + ALERT_LOG_LOCATION)) << log.body();
}

TEST_F(Warnings, VwarnReportsOnlyAFailedTest)
{
  LogCapture log;
  EXPECT_EXIT(
      {
        vwarn(true, "not shown");
        vwarn(false, "100% %d shown");
        exit(0);
      },
      testing::ExitedWithCode(0), "^vpause alerts_test\\.cpp:[0-9]+: 100% %d shown\n$");
  const std::vector<std::string> lines = log.lines();
  // One line for two calls: the passing vwarn logged nothing. This is an ASSERT because lines[0]
  // is read next.
  ASSERT_EQ(lines.size(), 1u) << log.body();
  EXPECT_TRUE(std::regex_match(lines[0], std::regex(std::string("vpause: alerts_test\\.cpp:[0-9]+: 100% %d shown") +
                                                      ALERT_LOG_LOCATION)))
      << lines[0];
}

TEST_F(Warnings, FailureTextIsCutTo299Characters)
{
  LogCapture log;
  // Of the 400 characters 299 - 9 = 290 remain and 110 are cut. The "vpause " in front is not part
  // of the 299.
  const std::string long_message(400, 'x');
  // "a.cpp:7: " takes 9 of the 299 characters.
  EXPECT_EXIT(
      {
        warning_report("a.cpp", 7, long_message.c_str());
        exit(0);
      },
      // 290 as 200 + 90: POSIX lets a regular expression's count stop at 255.
      testing::ExitedWithCode(0), "^vpause a\\.cpp:7: x{200}x{90}\n$");
  // The log is matched by std::regex, which takes the count of 290 in one piece.
  EXPECT_TRUE(log_has_line(log, std::string("vpause: a\\.cpp:7: x{290}") + ALERT_LOG_LOCATION)) << log.body();
}

TEST_F(Warnings, PauseDebugLogsAtTheDebuggingLevel)
{
  LogCapture log;
  EXPECT_EXIT(
      {
        pause_debug();
        exit(0);
      },
      testing::ExitedWithCode(0), "^pause\n$");
  EXPECT_EQ(log.body(), ""); // level 40 is not below the default threshold

  // The threshold changes inside the child only, so the parent and later tests keep the default.
  EXPECT_EXIT(
      {
        set_log_threshold(logDomain, logTraceLevel);
        pause_debug();
        exit(0);
      },
      testing::ExitedWithCode(0), "^pause\n$");
  EXPECT_TRUE(log_has_line(log, std::string("pause_debug called") + ALERT_LOG_LOCATION)) << log.body();
}

TEST_F(StringSetAlerts, MissingEntryShowsOnlyTheSuffixAndReturns)
{
  put_string_in_set(ALERT_SET, 0, "present");
  struct missing_case {
    int16 set;
    int16 index;
  };
  // In order: a set that does not exist, the index just past the only entry, one far past it, and
  // a negative one. All four act as an empty text, which leaves two blanks in "INFO:  (error 3)",
  // one after the colon and one that starts the suffix.
  const missing_case cases[] = {{MISSING_SET, 4}, {ALERT_SET, 1}, {ALERT_SET, 500}, {ALERT_SET, -1}};
  for (const missing_case& c : cases) {
    // A new capture for each case, so that a line logged by an earlier case cannot satisfy this
    // one.
    LogCapture log;
    EXPECT_EXIT(
        {
          show_string_set_alert(infoError, c.set, c.index, 3);
          fputs("returned\n", stderr);
          exit(0);
        },
        testing::ExitedWithCode(0), "^INFO:  \\(error 3\\)\nreturned\n$")
        << "set " << c.set << " index " << c.index;
    EXPECT_TRUE(log_has_line(log, std::string("alert \\(ID=3\\): ") + ALERT_LOG_LOCATION)) << log.body();
  }
}

TEST_F(StringSetAlerts, FatalAlertWithoutAScreenLeavesThroughExitWithStatus1)
{
  put_string_in_set(ALERT_SET, 5, "Please be sure the files are installed.");
  LogCapture log;
  // The stderr text is expected only without a screen; with one, an installed dialog form would
  // take the message.
  ASSERT_EQ(SDL_GetVideoSurface(), nullptr);
  // The handler's line shows that the alert leaves through exit(), because abort() and _exit()
  // skip atexit handlers. If the alert returned, "returned" would be printed and the death test
  // would fail.
  EXPECT_EXIT(
      {
        atexit(print_exit_handler_ran);
        show_string_set_alert(fatalError, ALERT_SET, 5, 0);
        fputs("returned\n", stderr);
      },
      testing::ExitedWithCode(1), "^FATAL: Please be sure the files are installed\\. \\(error 0\\)\nexit handlers ran\n$");
  EXPECT_TRUE(log_has_line(log, std::string("fatal alert \\(ID=0\\): Please be sure the files are installed\\.") +
                                    ALERT_LOG_LOCATION))
      << log.body();
}

TEST_F(StringSetAlerts, LogIdIsTheCodeAsASigned16BitNumber)
{
  put_string_in_set(ALERT_SET, 2, "Text");
  ASSERT_EQ(SDL_GetVideoSurface(), nullptr);
  // The message keeps the whole code.
  EXPECT_EXIT(
      {
        show_string_set_alert(infoError, ALERT_SET, 2, 70000);
        exit(0);
      },
      testing::ExitedWithCode(0), "^INFO: Text \\(error 70000\\)\n$");

  struct id_case {
    int code;
    const char* id;
  };
  // The ID is the code's low 16 bits read as signed: 70000 - 65536 = 4464, and 32768 - 65536 =
  // -32768. For 123456789 the remainder modulo 65536 is 52501, which becomes 52501 - 65536 =
  // -13035.
  const id_case cases[] = {{70000, "4464"},          {65535, "-1"}, {32768, "-32768"}, {32767, "32767"},
                           {-1, "-1"},               {-70000, "-4464"}, {0, "0"},
                           {123456789, "-13035"}};
  for (const id_case& c : cases) {
    LogCapture log;
    // An info alert returns, so this call can run in the test's own process without a child.
    show_string_set_alert(infoError, ALERT_SET, 2, c.code);
    const std::vector<std::string> lines = log.lines();
    ASSERT_EQ(lines.size(), 1u) << log.body();
    EXPECT_TRUE(std::regex_match(lines[0], std::regex(std::string("alert \\(ID=") + c.id + "\\): Text" +
                                                        ALERT_LOG_LOCATION)))
        << c.code << ": " << lines[0];
  }
}

TEST_F(StringSetAlerts, TextsWithConversionsAreShownAndLoggedUnchanged)
{
  put_string_in_set(ALERT_SET, 3, "50% done %s %n");
  LogCapture log;
  // The second call gives its text straight to show_alert_dialog, so no error suffix follows it.
  EXPECT_EXIT(
      {
        show_string_set_alert(infoError, ALERT_SET, 3, 1);
        show_alert_dialog("100%d %s", infoError);
        exit(0);
      },
      testing::ExitedWithCode(0), "^INFO: 50% done %s %n \\(error 1\\)\nINFO: 100%d %s\n$");
  EXPECT_TRUE(log_has_line(log, std::string("alert \\(ID=1\\): 50% done %s %n") + ALERT_LOG_LOCATION)) << log.body();
}

// Prints the kind as a number, so the expected texts below hold the enum's values: 0 for infoError
// and 1 for fatalError.
void print_dialog_form(const char* message, alert_kind kind)
{
  fprintf(stderr, "dialog form %d: %s\n", int(kind), message);
}

TEST_F(StringSetAlerts, WithAScreenTheInstalledDialogFormShowsTheMessage)
{
  put_string_in_set(ALERT_SET, 6, "Shown in a dialog.");
  // Each case runs in its own child, which opens the screen.
  EXPECT_EXIT(
      {
        SDL_Init(SDL_INIT_VIDEO);
        SDL_SetVideoMode(64, 64, 16, 0);
        // No form installed: standard error still serves.
        show_string_set_alert(infoError, ALERT_SET, 6, 2);
        set_alert_dialog_form(print_dialog_form);
        show_string_set_alert(infoError, ALERT_SET, 6, 3);
        exit(0);
      },
      testing::ExitedWithCode(0), "^INFO: Shown in a dialog\\. \\(error 2\\)\ndialog form 0: Shown in a dialog\\. \\(error 3\\)\n$");
  // A fatal alert still ends the program with status 1 after the form has returned. Neither a
  // "FATAL:" line nor "returned" may appear, since the form takes the place of the stderr text.
  EXPECT_EXIT(
      {
        SDL_Init(SDL_INIT_VIDEO);
        SDL_SetVideoMode(64, 64, 16, 0);
        set_alert_dialog_form(print_dialog_form);
        show_string_set_alert(fatalError, ALERT_SET, 6, 4);
        fputs("returned\n", stderr);
      },
      testing::ExitedWithCode(1), "^dialog form 1: Shown in a dialog\\. \\(error 4\\)\n$");
  // Without a screen the installed form is not used.
  EXPECT_EXIT(
      {
        set_alert_dialog_form(print_dialog_form);
        show_string_set_alert(infoError, ALERT_SET, 6, 5);
        exit(0);
      },
      testing::ExitedWithCode(0), "^INFO: Shown in a dialog\\. \\(error 5\\)\n$");
}

TEST_F(StringSetAlerts, LongestEntryKeepsTheWholeSuffix)
{
  put_string_in_set(ALERT_SET, 4, std::string(255, 'e').c_str());
  // The lowest int gives the longest suffix, 20 characters after the 255 of the entry, so a buffer
  // sized for the entry alone would cut it. It is written as -2147483647 - 1 because 2147483648
  // itself does not fit an int.
  EXPECT_EXIT(
      {
        show_string_set_alert(fatalError, ALERT_SET, 4, -2147483647 - 1);
      },
      testing::ExitedWithCode(1), "^FATAL: e{255} \\(error -2147483648\\)\n$");
}

// Line breaking of the alert dialog, with 10 pixels for every character
// unless a case says otherwise: 32 characters fill the 320-pixel column.
namespace {

int ten_pixels(uint8)
{
  return 10;
}

// The expected lines in the cases count on ALERT_LINE_WIDTH being 320; another width would move
// the breaks.
std::vector<std::string> break_at_320(const std::string& message)
{
  return break_alert_message(message.c_str(), ALERT_LINE_WIDTH, ten_pixels);
}

std::string repeat(char c, size_t n)
{
  return std::string(n, c);
}

} // namespace

TEST(AlertLines, BreakAtTheLastBlankThatFitsOrHardAtTheLimit)
{
  typedef std::vector<std::string> lines_t;
  struct break_case {
    std::string message;
    lines_t lines;
  };
  // In the case of eight words, six words and their five blanks take 29 characters. The seventh
  // would end at 34, past the 32 that fit, so the break falls on the blank before it. In the last
  // case the two leading blanks are no place to break, which would leave an empty line, so the x's
  // are cut hard after 2 + 30 characters.
  const break_case cases[] = {
      {"", {}},
      {"Short message (error 3)", {"Short message (error 3)"}},
      // Exactly 320 pixels fits on one line; one pixel more does not.
      {repeat('a', 32), {repeat('a', 32)}},
      {repeat('a', 33), {repeat('a', 32), "a"}},
      {repeat('a', 70), {repeat('a', 32), repeat('a', 32), repeat('a', 6)}},
      // Breaks at the last blank before the limit; the blank shows on neither line.
      {"aaaa bbbb cccc dddd eeee ffff gggg hhhh", {"aaaa bbbb cccc dddd eeee ffff", "gggg hhhh"}},
      // A blank right where the limit falls.
      {repeat('x', 32) + " yyy", {repeat('x', 32), "yyy"}},
      // Two words that fill the column exactly, and one character more.
      {repeat('x', 30) + " y", {repeat('x', 30) + " y"}},
      {repeat('x', 30) + " yy", {repeat('x', 30), "yy"}},
      // Runs of blanks at a break leave no blank at either edge.
      {repeat('x', 30) + "   yyy", {repeat('x', 30), "yyy"}},
      {"ab " + repeat('x', 40), {"ab", repeat('x', 32), repeat('x', 8)}},
      // Leading blanks of the message are the message's own and stay.
      {"  " + repeat('x', 35), {"  " + repeat('x', 30), repeat('x', 5)}},
  };
  for (const break_case& c : cases)
    EXPECT_EQ(break_at_320(c.message), c.lines) << "message: \"" << c.message << "\"";
}

TEST(AlertLines, MeasuresEachCharacterWithTheGivenAdvances)
{
  // W is wide, i narrow, characters outside the font measure 0.
  auto advance = [](uint8 c) -> int {
    if (c == 'W')
      return 40;
    if (c == 'i')
      return 2;
    // The function receives a uint8, so '\xC9' arrives as 0xC9 and lands here even where char is
    // signed.
    if (c >= 0x80)
      return 0;
    return 8;
  };
  // 8 W's are 320 pixels: a 9th does not fit.
  EXPECT_EQ(break_alert_message("WWWWWWWWW", 320, advance), (std::vector<std::string>{"WWWWWWWW", "W"}));
  // 160 i's are 320 pixels.
  EXPECT_EQ(break_alert_message(repeat('i', 161).c_str(), 320, advance),
            (std::vector<std::string>{repeat('i', 160), "i"}));
  // Zero-width characters never fill a line.
  const std::string wide_text = repeat('\xC9', 500) + "WW";
  // 500 characters of width 0 and two W's make 80 pixels, so the text stays on one line: pixels
  // count, not characters.
  EXPECT_EQ(break_alert_message(wide_text.c_str(), 320, advance), (std::vector<std::string>{wide_text}));
  // A glyph wider than the column still goes on a line of its own.
  auto huge = [](uint8) { return 500; };
  // A line takes at least one character even when that is too wide, otherwise the breaking could
  // never move on. The blank before c falls at a break and is dropped.
  EXPECT_EQ(break_alert_message("ab c", 320, huge), (std::vector<std::string>{"a", "b", "c"}));
  // A null message has no lines.
  EXPECT_TRUE(break_alert_message(nullptr, 320, advance).empty());
}

TEST(AlertLines, EveryLineFitsAndTheWordsSurviveInOrder)
{
  // A fixed seed gives the same 300 messages on every run, so a failure can be repeated.
  std::mt19937 random(12345);
  // Widths run from 3 to 11 pixels, so lines end at varying character counts.
  auto advance = [](uint8 c) { return 3 + c % 9; };
  for (int round = 0; round < 300; ++round) {
    std::string message;
    std::vector<std::string> words;
    const int word_count = 1 + random() % 40;
    for (int w = 0; w < word_count; ++w) {
      std::string word;
      // The first word and each seventh after it may have up to 70 letters and can be wider than
      // the column, which forces hard breaks. The others reach at most 12 * 11 = 132 pixels and so
      // always fit.
      const int letters = 1 + random() % (w % 7 == 0 ? 70 : 12);
      // The characters run from '!' to 'z' and leave out the blank, so blanks occur only between
      // words.
      for (int l = 0; l < letters; ++l)
        word += char('!' + random() % 90);
      words.push_back(word);
      message += word;
      if (w + 1 < word_count)
        message += std::string(1 + random() % 2, ' ');
    }
    const std::vector<std::string> lines = break_alert_message(message.c_str(), 320, advance);

    std::string joined_without_blanks;
    for (const std::string& line : lines) {
      // Has to stop the test, because front() and back() are undefined on an empty string.
      ASSERT_FALSE(line.empty()) << message;
      // No message here starts or ends with a blank, so a blank at a line's edge could only be
      // left over from a break.
      EXPECT_NE(line.front(), ' ') << message;
      EXPECT_NE(line.back(), ' ') << message;
      int width = 0;
      for (char c : line)
        width += advance(static_cast<uint8>(c));
      EXPECT_LE(width, 320) << line;
      for (char c : line)
        if (c != ' ')
          joined_without_blanks += c;
    }
    std::string all_letters;
    for (const std::string& word : words)
      all_letters += word;
    // Blanks may vanish at breaks, so both sides are compared without them. Equality then means
    // that no letter was lost, doubled or moved.
    EXPECT_EQ(joined_without_blanks, all_letters) << message;

    // A word that fits the column is never split.
    for (const std::string& word : words) {
      int width = 0;
      for (char c : word)
        width += advance(static_cast<uint8>(c));
      // Too wide for a line of its own, so it has to be split and the rule does not apply.
      if (width > 320)
        continue;
      bool whole = false;
      for (const std::string& line : lines)
        if (line.find(word) != std::string::npos)
          whole = true;
      EXPECT_TRUE(whole) << "word \"" << word << "\" in \"" << message << "\"";
    }
  }
}

TEST_F(Alerts, GameErrorStartsClearAndHoldsOnePair)
{
  // Starts at a value that is not a type, so the check below shows that game_error_get really
  // wrote it, even with no error pending.
  int16 type = 99;
  EXPECT_FALSE(game_error_pending());
  EXPECT_EQ(game_error_get(&type), errNone);
  EXPECT_EQ(type, systemError);

  // A system error takes any code.
  const int16 system_codes[] = {30000, 2, -5, 32767, -32768};
  // Each set replaces the pair before it without a clear in between, and negative codes count as
  // pending too.
  for (int16 code : system_codes) {
    game_error_set(systemError, code);
    EXPECT_TRUE(game_error_pending());
    EXPECT_EQ(game_error_get(&type), code);
    EXPECT_EQ(type, systemError);
    // The type pointer can be left out when only the code is wanted.
    EXPECT_EQ(game_error_get(), code);
  }

  for (int16 code = errMapFileNotSet; code < NUMBER_OF_GAME_ERRORS; ++code) {
    game_error_set(gameError, code);
    EXPECT_TRUE(game_error_pending());
    EXPECT_EQ(game_error_get(&type), code);
    EXPECT_EQ(type, gameError);
  }

  game_error_clear();
  EXPECT_FALSE(game_error_pending());
  EXPECT_EQ(game_error_get(&type), errNone);
  EXPECT_EQ(type, systemError);

  // Code 0 is no error, whatever the type.
  game_error_set(gameError, errNone);
  // Pending depends on the code alone, yet the type is stored all the same, as the last check
  // shows.
  EXPECT_FALSE(game_error_pending());
  EXPECT_EQ(game_error_get(&type), errNone);
  EXPECT_EQ(type, gameError);
}

TEST_F(Alerts, GameErrorOutsideItsRangesIsAFatalCheck)
{
  struct bad_case {
    int16 type;
    int16 code;
    const char* message;
  };
  // These repeat the text of the checked conditions, spacing included, so rewording a condition in
  // csalerts.cpp means changing them here.
  const char* const TYPE_TEXT = "Assertion failed: type>=0 && type<NUMBER_OF_TYPES";
  const char* const CODE_TEXT = "Assertion failed: error_code>=0 && error_code<NUMBER_OF_GAME_ERRORS";
  // Code 8 is the first past the game errors, so adding a game error means raising it. The pair
  // {5, 99} is wrong in its type and reports the type check. Only a gameError code is held to this
  // range: the test above sets -5 and 30000 as system errors.
  const bad_case cases[] = {
      {gameError, 8, CODE_TEXT}, {gameError, -1, CODE_TEXT}, {gameError, 30000, CODE_TEXT},
      {2, 0, TYPE_TEXT},         {-1, 0, TYPE_TEXT},         {5, 99, TYPE_TEXT},
  };
  for (const bad_case& c : cases)
    EXPECT_EXIT(game_error_set(c.type, c.code), testing::KilledBySignal(SIGABRT),
                std::string("^vhalt csalerts\\.cpp:[0-9]+: ") + c.message + "\n" + ownprog::aborted_output_end())
        << "type " << c.type << " code " << c.code;
}
