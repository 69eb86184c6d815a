// The one-line console: what it shows and what its callback receives for
// sequences of keys, and its state around opening and closing.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "console.h"
#include "log_capture.h"

namespace {

// The console's operations by key, as the in-game key handler maps them:
// '\r' enter, '\x1b' abort, '\b' backspace, anything else a character.
void press(Console* console, const std::string& keys)
{
  for (char c : keys) {
    switch (c) {
    case '\r':
      console->enter();
      break;
    case '\x1b':
      console->abort();
      break;
    case '\b':
      console->backspace();
      break;
    default:
      console->key(c);
      break;
    }
  }
}

// The console is one shared object that outlives each test, so the fixture makes sure it is closed
// on both sides of a test.
class ConsoleInput : public ::testing::Test {
protected:
  void SetUp() override
  {
    ASSERT_EQ(0, SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
    console = Console::shared();
    if (console->m_active)
      console->abort();
    lines.clear();
  }
  void TearDown() override
  {
    // Closing comes before SDL_Quit because it switches SDL's key repeat and translation off. It
    // also drops the callback, which holds a pointer to this fixture.
    if (console->m_active)
      console->abort();
    SDL_Quit();
  }
  void open(const std::string& prompt)
  {
    // Each call adds an entry, so lines tells a callback that received an empty line, {""}, from
    // one that was not called, {}.
    console->activate_input([this](const std::string& line) { lines.push_back(line); }, prompt);
  }

  Console* console = nullptr;
  std::vector<std::string> lines;
};

TEST_F(ConsoleInput, KeySequencesShowTheLineAndHandItOver)
{
  // An open console shows the prompt, a blank, the text and an underscore: "Ann:" with "hi" gives
  // "Ann: hi_". A closed one shows nothing. In "helz\blo\r" the backspace takes the z, "lo" makes
  // it "hello", and return hands that over.
  const struct {
    const char* what;
    std::string keys;
    std::string shown;               // while still open
    std::vector<std::string> lines;  // what the callback received
    bool open;
  } cases[] = {
      {"nothing typed", "", "Ann: _", {}, true},
      {"two characters", "hi", "Ann: hi_", {}, true},
      {"one backspace", "hi\b", "Ann: h_", {}, true},
      {"backspace on an empty line", "\b\b", "Ann: _", {}, true},
      {"more backspaces than characters", "ab\b\b\b", "Ann: _", {}, true},
      {"typed again after a backspace", "ab\bc", "Ann: ac_", {}, true},
      {"blanks and signs are text", " a-b ", "Ann:  a-b _", {}, true},
      {"return hands the line over", "hello\r", "", {"hello"}, false},
      {"return with nothing typed", "\r", "", {""}, false},
      {"the line after backspaces", "helz\blo\r", "", {"hello"}, false},
      {"escape after two characters gives an empty line", "hi\x1b", "", {""}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Needed on every row: the abort that ends an open row hands the callback an empty line, which
    // would otherwise count for the next row.
    lines.clear();
    open("Ann:");
    EXPECT_EQ("Ann:", console->m_prompt);
    press(console, c.keys);
    if (c.open) {
      EXPECT_TRUE(console->m_active);
      EXPECT_EQ(c.shown, console->m_displayBuffer);
      EXPECT_TRUE(lines.empty());
      // The next row opens the console again, and activate_input asserts that it is not already
      // open.
      console->abort();
    } else {
      EXPECT_FALSE(console->m_active);
      EXPECT_EQ(c.shown, console->m_displayBuffer);
      EXPECT_EQ(c.lines, lines);
    }
  }
}

TEST_F(ConsoleInput, CharactersOutsideOneTo127AreNotText)
{
  open(">");
  // The keys go in directly, since a literal passed to press would end at the zero character.
  console->key('a');
  console->key(char(0));
  console->key(char(0x80));
  console->key(char(0xE9));
  console->key(char(127));
  // Of the five keys, 'a' and 127 stay, 127 being the last value accepted; 0, 0x80 (128) and 0xE9
  // (233) are dropped.
  EXPECT_EQ("a\x7f", console->m_buffer);
  EXPECT_EQ("> a\x7f_", console->m_displayBuffer);
}

TEST_F(ConsoleInput, OpeningTurnsKeyRepeatAndTranslationOnAndClosingTurnsThemOff)
{
  // Both settings start off, so the values read after opening can only come from the console.
  SDL_EnableKeyRepeat(0, 0);
  SDL_EnableUNICODE(0);
  for (const char* close : {"\r", "\x1b"}) {
    open("P");
    int delay = 0, interval = 0;
    SDL_GetKeyRepeat(&delay, &interval);
    EXPECT_EQ(500, delay);
    EXPECT_EQ(30, interval);
    // An argument of -1 asks SDL for the current setting without changing it.
    EXPECT_EQ(1, SDL_EnableUNICODE(-1));
    press(console, close);
    SDL_GetKeyRepeat(&delay, &interval);
    EXPECT_EQ(0, delay);
    EXPECT_EQ(0, interval);
    EXPECT_EQ(0, SDL_EnableUNICODE(-1));
    EXPECT_FALSE(console->m_callback) << "the callback is dropped";
  }
}

TEST_F(ConsoleInput, ClearEmptiesTheTextAndShowsThePromptAgain)
{
  open("Bo:");
  press(console, "xyz");
  console->clear();
  EXPECT_TRUE(console->m_active);
  EXPECT_EQ("", console->m_buffer);
  EXPECT_EQ("Bo: _", console->m_displayBuffer);
  // The console is still open with its callback after clear, and the line received is "k" alone,
  // so nothing of "xyz" was kept.
  press(console, "k\r");
  EXPECT_EQ((std::vector<std::string>{"k"}), lines);
}

TEST_F(ConsoleInput, WithoutACallbackEnterAndAbortOnlyLog)
{
  for (const char* key : {"\r", "\x1b"}) {
    LogCapture log;
    // An empty callback still opens the console; both keys must then close it and log a message of
    // their own.
    console->activate_input(Console::callback_type(), "Q");
    press(console, "ab");
    press(console, key);
    EXPECT_FALSE(console->m_active);
    const std::string wanted = key[0] == '\r' ? "console enter activated, but no callback set"
                                              : "console abort activated, but no callback set";
    EXPECT_NE(std::string::npos, log.body().find(wanted)) << log.body();
  }
}

TEST_F(ConsoleInput, ThereIsOneConsole)
{
  EXPECT_EQ(Console::shared(), Console::shared());
}

// The check is the system library's assert, which a release build leaves
// out.
TEST_F(ConsoleInput, OpeningAnOpenConsoleStops)
{
#ifdef NDEBUG
  // The skip also returns from the test, so the second opening below is not tried without the
  // assert.
  GTEST_SKIP() << "asserts are compiled out";
#endif
  open("A");
  // The statement runs in a child process, whose standard error must contain the asserted
  // expression. In this process the console stays open with prompt "A" until TearDown closes it.
  EXPECT_DEATH(open("B"), "m_active");
}

} // namespace
