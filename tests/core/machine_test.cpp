// The machine clock, the wait for an input press, byte swapping and colour
// tables built from stored CLUT data.
#include <gtest/gtest.h>

#include <SDL/SDL.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "byte_swapping.h"
#include "cscluts.h"
#include "csmisc.h"
#include "fake_machine_clock.h"
#include "resource_manager.h"

namespace {

typedef std::vector<uint8> byte_list;

// Empties the queue so that events left by one test cannot end or lengthen a wait in the next.
void drain_events() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
  }
}

// Counts without removing anything. The buffer limits the answer to 16, more than a test here
// pushes.
int pending_events() {
  SDL_Event events[16];
  return SDL_PeepEvents(events, 16, SDL_PEEKEVENT, SDL_ALLEVENTS);
}

// The event is cleared before its type is set, because clearing afterwards would erase the type.
// Types without a case, such as mouse motion, carry nothing but the type.
SDL_Event make_event(Uint8 type) {
  SDL_Event event;
  memset(&event, 0, sizeof(event));
  event.type = type;
  switch (type) {
  case SDL_KEYDOWN:
  case SDL_KEYUP:
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = SDLK_a;
    break;
  case SDL_MOUSEBUTTONDOWN:
  case SDL_MOUSEBUTTONUP:
    event.button.button = SDL_BUTTON_LEFT;
    event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    break;
  case SDL_JOYBUTTONDOWN:
  case SDL_JOYBUTTONUP:
    event.jbutton.button = 3;
    event.jbutton.state = type == SDL_JOYBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    break;
  default:
    break;
  }
  return event;
}

// A failed ASSERT returns from this helper only; the calling test goes on and is reported as
// failed.
void push(Uint8 type) {
  SDL_Event event = make_event(type);
  ASSERT_EQ(SDL_PushEvent(&event), 0);
}

// Gives each wait test an empty event queue and a clock that moves only under the test's control.
// The video subsystem is started because SDL's event queue runs with it.
class InputWait : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    drain_events();
  }
  void TearDown() override {
    drain_events();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  // clock has to be declared before installed: members are destroyed in reverse order, so the
  // clock is taken out of use before it goes away.
  FakeMachineClock clock;
  ScopedMachineClock installed{clock};
};

} // namespace

TEST(MachineClock, TicksComeFromTheInstalledClock) {
  FakeMachineClock clock(123456);
  {
    ScopedMachineClock use(clock);
    EXPECT_EQ(system_ticks_ms(), 123456u);
    clock.advance(7);
    EXPECT_EQ(system_ticks_ms(), 123463u);
  }
  // Leaving the scope puts the SDL clock back. The addresses are compared, so it must be the very
  // same object.
  EXPECT_EQ(&current_machine_clock(), &sdl_machine_clock());
}

TEST_F(InputWait, ZeroTimeOutReturnsAtOnceWithoutTouchingTheQueue) {
  push(SDL_KEYDOWN);
  // A press is already queued, yet a zero time-out gives false without a poll or a sleep, and the
  // press stays for the next reader.
  EXPECT_FALSE(wait_for_input_event(0));
  EXPECT_EQ(pending_events(), 1);
  EXPECT_TRUE(clock.delays().empty());
}

TEST_F(InputWait, EachKindOfPressEndsTheWaitAtTheFirstPoll) {
  for (Uint8 type : {SDL_KEYDOWN, SDL_MOUSEBUTTONDOWN, SDL_JOYBUTTONDOWN}) {
    SCOPED_TRACE(static_cast<int>(type));
    // One clock serves all three rounds, so the check is that no delay was added, not that there
    // are none.
    const size_t delays_before = clock.delays().size();
    push(type);
    EXPECT_TRUE(wait_for_input_event(1000));
    EXPECT_EQ(clock.delays().size(), delays_before);
    EXPECT_EQ(pending_events(), 0);
  }
}

TEST_F(InputWait, OtherEventsAreDiscardedOnePerPoll) {
  push(SDL_KEYUP);
  push(SDL_MOUSEBUTTONUP);
  push(SDL_JOYBUTTONUP);
  push(SDL_MOUSEMOTION);
  push(SDL_JOYBUTTONDOWN);
  push(SDL_KEYDOWN);
  // The joystick press is found at the fifth poll, although the whole queue was filled before the
  // wait began.
  EXPECT_TRUE(wait_for_input_event(1000));
  // Four discarded events, each followed by a 10 ms sleep; the key press
  // behind the joystick press stays queued.
  EXPECT_EQ(clock.delays(), (std::vector<uint32>{10, 10, 10, 10}));
  EXPECT_EQ(pending_events(), 1);
}

TEST_F(InputWait, TimeOutPassesAfterPollingEveryTenMilliseconds) {
  struct timeout_case {
    uint32 start;
    uint32 timeout;
    size_t polls;
  };
  // The last row starts 16 ms before the 32-bit clock wraps. After four sleeps it reads 24, and
  // unsigned subtraction still gives 40 ms elapsed. A deadline of start + 35 would wrap to 19 and
  // seem to have passed at once.
  const timeout_case cases[] = {
      {1000, 35, 4},        // polls at 0, 10, 20, 30
      {1000, 30, 3},        // at 30 the time-out has passed
      {1000, 1, 1},
      {0xFFFFFFF0u, 35, 4}, // across the clock's wrap-around
  };
  for (const timeout_case& c : cases) {
    SCOPED_TRACE(c.timeout);
    FakeMachineClock local(c.start);
    // Replaces the fixture's clock until the end of this round, so each row has its own start time
    // and list of delays.
    ScopedMachineClock use(local);
    EXPECT_FALSE(wait_for_input_event(c.timeout));
    // Expects c.polls delays of 10 ms each. A time-out of 1 ms therefore still costs a full 10 ms
    // sleep.
    EXPECT_EQ(local.delays(), std::vector<uint32>(c.polls, 10));
  }
}

TEST_F(InputWait, ReleaseAloneDoesNotEndTheWait) {
  push(SDL_KEYUP);
  EXPECT_FALSE(wait_for_input_event(20));
  EXPECT_EQ(clock.delays(), (std::vector<uint32>{10, 10}));
}

TEST_F(InputWait, AllOnesWaitsWithoutLimit) {
  // Holding the delays lets this thread lead the waiter step by step. The clock jumps while the
  // first sleep is held, and a second sleep shows that the waiter polled again instead of giving
  // up.
  clock.hold_delays();
  bool result = false;
  std::thread waiter([&result] { result = wait_for_input_event(WAIT_WITHOUT_LIMIT); });
  clock.wait_for_delays(1);
  clock.advance(0xFFFFFFF0u); // far past any finite time-out but this one
  clock.release_one();
  clock.wait_for_delays(2);
  // The press is queued while the second sleep is held, so a later poll finds it.
  push(SDL_JOYBUTTONDOWN);
  clock.release_all();
  waiter.join();
  // result is written by the other thread and read only after the join, so it needs no lock.
  EXPECT_TRUE(result);
}

TEST(ByteSwapping, ReversesEachUnit) {
  struct swap_case {
    int16 kind;
    size_t count;
    byte_list expected;
  };
  // A negative kind gives the unit size and count the number of units. Kind -2 with count 3 swaps
  // three pairs, six bytes, and leaves 7 and 8 alone.
  const swap_case cases[] = {
      {-2, 3, {2, 1, 4, 3, 6, 5, 7, 8}},
      {-2, 2, {2, 1, 4, 3, 5, 6, 7, 8}},
      {-4, 1, {4, 3, 2, 1, 5, 6, 7, 8}},
      {-4, 2, {4, 3, 2, 1, 8, 7, 6, 5}},
      {-4, 0, {1, 2, 3, 4, 5, 6, 7, 8}},
      // Other kinds leave the buffer alone, the plain unit sizes too.
      {2, 3, {1, 2, 3, 4, 5, 6, 7, 8}},
      {4, 1, {1, 2, 3, 4, 5, 6, 7, 8}},
      {0, 2, {1, 2, 3, 4, 5, 6, 7, 8}},
      {1, 2, {1, 2, 3, 4, 5, 6, 7, 8}},
      {-1, 2, {1, 2, 3, 4, 5, 6, 7, 8}},
      {3, 2, {1, 2, 3, 4, 5, 6, 7, 8}},
      {-8, 1, {1, 2, 3, 4, 5, 6, 7, 8}},
  };
  for (const swap_case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " count " << c.count);
    byte_list buffer = {1, 2, 3, 4, 5, 6, 7, 8};
    swap_bytes_in_place(buffer.data(), c.kind, c.count);
    EXPECT_EQ(buffer, c.expected);
  }
}

namespace {

// CLUT data written from the field table: seed (4), flags (2), entries
// minus 1 (2), then per entry value (2), red, green, blue (2 each), all
// big-endian.
struct clut_bytes {
  byte_list data;

  // Writes the high byte first whatever the host's byte order: 0x1234 becomes 0x12, 0x34.
  void be16(uint16 value) {
    data.push_back(static_cast<uint8>(value >> 8));
    data.push_back(static_cast<uint8>(value));
  }

  // The stated count and the number of entries are separate, so the data can contradict its own
  // header. With 9, 3 and 5 it states ten entries but holds 8 + 3 * 8 + 5 = 37 bytes: three whole
  // entries and part of a fourth.
  clut_bytes(uint16 count_minus_one, int entries, size_t trailing = 0) {
    for (uint8 b : {0xDE, 0xAD, 0xBE, 0xEF})
      data.push_back(b); // seed
    be16(0x8000);        // flags
    be16(count_minus_one);
    for (int i = 0; i < entries; i++) {
      be16(static_cast<uint16>(0x7000 + i)); // value, not used
      be16(red(i));
      be16(green(i));
      be16(blue(i));
    }
    data.resize(data.size() + trailing, 0x5A);
  }

  // Each channel has its own formula, so channels read in the wrong order show up. Entry 255 has
  // red 0xFFFF, green 0xFF00 and blue 766.
  static uint16 red(int i) { return static_cast<uint16>(i * 257); }
  static uint16 green(int i) { return static_cast<uint16>(0xFFFF - i); }
  static uint16 blue(int i) { return static_cast<uint16>(i * 3 + 1); }
};

// The block gets a heap copy, since callers may pass a vector that ends with the statement. At
// least one byte is asked for because malloc(0) may return null.
void load_block(ResourceBlock& block, const byte_list& data) {
  void* copy = malloc(data.empty() ? 1 : data.size());
  memcpy(copy, data.data(), data.size());
  block.set_data(copy, static_cast<uint32>(data.size()));
}

const uint16 UNTOUCHED = 0xA5A5;

color_table untouched_table() {
  color_table table;
  // No build can give a count of -7, so a count of 0 afterwards proves that it was written.
  table.color_count = -7;
  for (rgb_entry& entry : table.colors)
    entry = {UNTOUCHED, UNTOUCHED, UNTOUCHED, UNTOUCHED};
  return table;
}

// The entries from first on were not written.
void expect_untouched_from(const color_table& table, int first) {
  for (int i = first; i < MAXIMUM_COLORS_PER_TABLE; i++) {
    const rgb_entry& entry = table.colors[i];
    ASSERT_TRUE(entry.red == UNTOUCHED && entry.green == UNTOUCHED && entry.blue == UNTOUCHED &&
                entry.flags == UNTOUCHED)
        << "entry " << i;
  }
}

void expect_filled_up_to(const color_table& table, int count) {
  for (int i = 0; i < count; i++) {
    const rgb_entry& entry = table.colors[i];
    ASSERT_EQ(entry.red, clut_bytes::red(i)) << i;
    ASSERT_EQ(entry.green, clut_bytes::green(i)) << i;
    ASSERT_EQ(entry.blue, clut_bytes::blue(i)) << i;
    ASSERT_EQ(entry.flags, UNTOUCHED) << "flags are never written, entry " << i;
  }
}

} // namespace

TEST(ColorTables, TableLayoutIsACountAndTheEntries) {
  // The colours follow the two-byte count without padding: 2 + 256 * 8 = 2,050 bytes.
  EXPECT_EQ(sizeof(rgb_entry), 8u);
  EXPECT_EQ(offsetof(color_table, colors), 2u);
  EXPECT_EQ(sizeof(color_table), 2u + 256u * 8u);
}

TEST(ColorTables, FirstEntryPinnedByHandWrittenBytes) {
  // These bytes do not come from clut_bytes, so a mistake shared by that writer and the reader
  // would show here. The count field holds 1 for two entries, and the first two bytes of each
  // entry are skipped.
  const byte_list data = {0, 0, 0, 0,  0, 0,  0, 1, // two entries
                          0, 0, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC,
                          0, 1, 0xFF, 0xFF, 0x00, 0x00, 0x80, 0x01};
  ResourceBlock block;
  load_block(block, data);
  color_table table = untouched_table();
  build_color_table(&table, block);
  EXPECT_EQ(table.color_count, 2);
  EXPECT_EQ(table.colors[0].red, 0x1234);
  EXPECT_EQ(table.colors[0].green, 0x5678);
  EXPECT_EQ(table.colors[0].blue, 0x9ABC);
  EXPECT_EQ(table.colors[1].red, 0xFFFF);
  EXPECT_EQ(table.colors[1].green, 0x0000);
  EXPECT_EQ(table.colors[1].blue, 0x8001);
  expect_untouched_from(table, 2);
  EXPECT_TRUE(block.is_loaded()) << "the block keeps its data";
}

TEST(ColorTables, CountsAndLengths) {
  struct clut_case {
    const char* what;
    uint16 count_minus_one;
    int entries_in_data;
    size_t trailing_bytes;
    int16 expected_count;
  };
  // The count taken is the smallest of the stated count, the whole entries present and 256. Adding
  // 1 to 0xFFFF in 16 bits would give 0, but 256 is expected. With five trailing bytes, 29 bytes
  // after the header still make three entries.
  const clut_case cases[] = {
      {"one entry", 0, 1, 0, 1},
      {"all 256", 255, 256, 0, 256},
      {"0xFFFF is limited to 256", 0xFFFF, 256, 0, 256},
      {"only 256 of more read", 0xFFFF, 300, 0, 256},
      {"300 stated, 300 present", 299, 300, 0, 256},
      {"fewer stated than present", 9, 20, 0, 10},
      {"data ends early", 9, 3, 0, 3},
      {"partial last entry not taken", 9, 3, 5, 3},
      {"header only", 9, 0, 0, 0},
  };
  for (const clut_case& c : cases) {
    SCOPED_TRACE(c.what);
    ResourceBlock block;
    load_block(block, clut_bytes(c.count_minus_one, c.entries_in_data, c.trailing_bytes).data);
    color_table table = untouched_table();
    build_color_table(&table, block);
    EXPECT_EQ(table.color_count, c.expected_count);
    expect_filled_up_to(table, c.expected_count);
    expect_untouched_from(table, c.expected_count);
  }
}

TEST(ColorTables, DataTooShortForItsCountGivesAnEmptyTable) {
  // All lengths are below the eight-byte header. At 6 the count field is missing, and at 7 only
  // its high byte is there.
  for (size_t length : {0, 1, 6, 7}) {
    SCOPED_TRACE(length);
    byte_list data = clut_bytes(4, 5).data;
    data.resize(length);
    ResourceBlock block;
    // For length 0 the block is never given data, so an unloaded block must give an empty table
    // too.
    if (length)
      load_block(block, data);
    color_table table = untouched_table();
    build_color_table(&table, block);
    EXPECT_EQ(table.color_count, 0);
    expect_untouched_from(table, 0);
  }
}
