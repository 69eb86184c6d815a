// The button word from the registers and from the desktop keyboard, the
// register window's open, map and release (its failures too), and the mouse
// as a controller fed by a scripted source and clock.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <SDL.h>

#include "button_registers.h"
#include "gp2x_buttons.h"
#include "fake_machine_clock.h"
#include "input_source.h"
#include "interface.h"
#include "log_capture.h"
#include "preferences.h"
#include "wad_fixtures.h"

namespace {

// ---- The fold of the registers ----

struct fold_case {
  const char* what;
  // Raw register values are active low: a clear bit is a pressed button, so 0xFFFF is an idle
  // register. 0xFEFF has only bit 8 clear and comes out as START.
  uint16 buttons, extra, pad;
  // The expected word is active high. The inverted extra register fills its upper 16 bits: 0xFF7F
  // has bit 7 clear, which becomes bit 23, VOL+.
  uint32 word;
};

// The pad reports each diagonal as a bit of its own. A diagonal that is the pad's only input is
// replaced by its two neighbours, so 0xFFFD (bit 1 clear) gives UP and LEFT. Once another
// direction is down too, as in 0xFFED (bits 1 and 4 clear), the bits pass through unchanged.
TEST(ButtonWord, RegistersFoldIntoOneActiveHighWord)
{
  const fold_case cases[] = {
      {"nothing pressed", 0xFFFF, 0xFFFF, 0xFFFF, 0},
      {"UP-LEFT alone is UP and LEFT", 0xFFFF, 0xFFFF, 0xFFFD, GP2X_UP | GP2X_LEFT},
      {"DOWN-LEFT alone is LEFT and DOWN", 0xFFFF, 0xFFFF, 0xFFF7, GP2X_LEFT | GP2X_DOWN},
      {"DOWN-RIGHT alone is DOWN and RIGHT", 0xFFFF, 0xFFFF, 0xFFDF, GP2X_DOWN | GP2X_RIGHT},
      {"UP-RIGHT alone is RIGHT and UP", 0xFFFF, 0xFFFF, 0xFF7F, GP2X_RIGHT | GP2X_UP},
      {"UP-LEFT with DOWN stays as read", 0xFFFF, 0xFFFF, 0xFFED, GP2X_UP_LEFT | GP2X_DOWN},
      {"the pad's high byte is not read", 0xFFFF, 0xFFFF, 0x00FF, 0},
      {"START alone", 0xFEFF, 0xFFFF, 0xFFFF, GP2X_START},
      {"the buttons' low byte is not read", 0xFF00, 0xFFFF, 0xFFFF, 0},
      {"X and Y", 0x3FFF, 0xFFFF, 0xFFFF, GP2X_X | GP2X_Y},
      {"VOL+", 0xFFFF, 0xFF7F, 0xFFFF, GP2X_VOL_UP},
      {"CLICK and VOL-", 0xFFFF, 0xF7BF, 0xFFFF, GP2X_CLICK | GP2X_VOL_DOWN},
      {"every extra input", 0xFFFF, 0x0000, 0xFFFF, 0xFFFF0000u},
  };
  for (const fold_case& c : cases)
    EXPECT_EQ(gp2x_button_word({c.buttons, c.extra, c.pad}), c.word) << c.what;
}

TEST(ButtonWord, ButtonIndicesNameTheirBitsAndNothingElse)
{
  // The position in this table is the index under test, so its order must match the order
  // gp2x_button_bit() uses: index 0 is UP and index 13 is R.
  const uint32 bits[NUMBER_OF_GP2X_BUTTONS] = {GP2X_UP, GP2X_DOWN, GP2X_LEFT, GP2X_RIGHT, GP2X_SELECT,
                                               GP2X_CLICK, GP2X_VOL_DOWN, GP2X_VOL_UP, GP2X_A, GP2X_B,
                                               GP2X_X, GP2X_Y, GP2X_L, GP2X_R};
  for (int index = 0; index < NUMBER_OF_GP2X_BUTTONS; ++index) {
    EXPECT_TRUE(gp2x_button_bit(bits[index], index)) << index;
    // With every bit set except the index's own, a true result would mean that the index also
    // answers to some other button.
    EXPECT_FALSE(gp2x_button_bit(~bits[index], index)) << index;
  }
  // An index out of range reads as not pressed even when the whole word is set. 14 is the first
  // index past the table.
  for (int index : {-1, 14, 15, 1000})
    EXPECT_FALSE(gp2x_button_bit(0xFFFFFFFFu, index)) << index;
  // START belongs to the pause menu: no index gives it.
  for (int index = 0; index < NUMBER_OF_GP2X_BUTTONS; ++index)
    EXPECT_FALSE(gp2x_button_bit(GP2X_START, index)) << index;
}

// ---- The desktop keyboard ----

class KeyboardButtons : public testing::Test {
protected:
  // The input source is kept as a pointer to a member of the fixture, so TearDown() clears it
  // before the member is destroyed.
  void SetUp() override { set_input_source(&keys); }
  void TearDown() override { set_input_source(nullptr); }
  ScriptedInputSource keys;
};

TEST_F(KeyboardButtons, KeysGiveTheirButtons)
{
  struct key_case {
    std::vector<SDLKey> keys;
    uint32 word;
  };
  const key_case cases[] = {
      {{}, 0},
      {{SDLK_UP}, GP2X_UP},
      {{SDLK_UP, SDLK_LEFT}, GP2X_UP | GP2X_LEFT},
      {{SDLK_DOWN, SDLK_RIGHT}, GP2X_DOWN | GP2X_RIGHT},
      {{SDLK_RETURN}, GP2X_START},
      {{SDLK_RETURN, SDLK_LALT}, 0}, // Alt+Return is full screen
      {{SDLK_RETURN, SDLK_RMETA, SDLK_UP}, GP2X_UP},
      {{SDLK_TAB}, GP2X_SELECT},
      {{SDLK_a, SDLK_b, SDLK_x, SDLK_y}, GP2X_A | GP2X_B | GP2X_X | GP2X_Y},
      {{SDLK_l, SDLK_r}, GP2X_L | GP2X_R},
      {{SDLK_MINUS, SDLK_EQUALS, SDLK_c}, GP2X_VOL_DOWN | GP2X_VOL_UP | GP2X_CLICK},
      {{SDLK_z, SDLK_SPACE, SDLK_ESCAPE}, 0},
  };
  for (const key_case& c : cases) {
    // The rows share one scripted source, so keys left down by the previous row would add their
    // buttons to this one.
    keys.release_all_keys();
    std::string names;
    for (SDLKey key : c.keys) {
      keys.press(key);
      names += std::to_string(int(key)) + " ";
    }
    // The handheld's build reads its registers, never the keys.
    EXPECT_EQ(gp2x_read_buttons(), platform_has_button_registers() ? 0u : c.word) << names;
  }
}

// Without button registers there is nothing to map, yet mapping still reports success, so a caller
// can treat both builds alike. The window stays unmapped and each read asks the input source
// again.
TEST_F(KeyboardButtons, DesktopBuildNeedsNoDeviceAndReadsFreshEachTime)
{
  if (platform_has_button_registers())
    GTEST_SKIP() << "this build has the handheld's registers";
  EXPECT_TRUE(gp2x_map_registers());
  EXPECT_FALSE(platform_button_window().is_mapped());
  keys.press(SDLK_x);
  EXPECT_EQ(gp2x_read_buttons(), GP2X_X);
  // The second argument false lets the key go. The next read has to give 0, which shows that no
  // earlier word is kept.
  keys.press(SDLK_x, false);
  EXPECT_EQ(gp2x_read_buttons(), 0u);
  gp2x_release_registers();
}

// ---- Presses ----

TEST(ButtonPresses, AButtonActsAsItGoesDownAndHeldRepeatsAfterADelay)
{
  // The mask names the buttons that repeat while held. Directions are in it and X is not, which is
  // why X acts once per press in the readings below.
  ButtonPresses presses(GP2X_PAD);
  // X is handed over as already down, so it stays silent at 1000, 1100 and 1150. Only after the
  // reading at 1499, where it is up, can a new press of X act.
  presses.start_over(GP2X_X, 1000);
  struct reading {
    // Times are in milliseconds. The word held is what is down at that time, and acting is what
    // presses() should return for it.
    uint32 at, held, acting;
  };
  const reading readings[] = {
      {1000, GP2X_X, 0},                 // held as the presses started over
      {1100, GP2X_X | GP2X_DOWN, GP2X_DOWN},
      {1150, GP2X_X | GP2X_DOWN, 0},     // held: no second step
      {1499, GP2X_DOWN, 0},
      {1500, GP2X_DOWN, GP2X_DOWN},      // 400 ms after the press, it repeats
      {1600, GP2X_DOWN, 0},
      {1650, GP2X_DOWN, GP2X_DOWN},      // then every 150 ms
      {1700, 0, 0},
      {1710, GP2X_X, GP2X_X},            // X was released since: it acts now
      {1720, GP2X_X | GP2X_UP, GP2X_UP},
      {3000, GP2X_X | GP2X_UP, GP2X_UP}, // X does not repeat, UP does
      {3010, 0, 0},
      {3020, GP2X_DOWN, GP2X_DOWN},
  };
  // The readings run in order on one object, because each result depends on the earlier ones. DOWN
  // goes down at 1100, so its first repeat is due at 1500 and the next at 1650. UP, down since
  // 1720, is long overdue at 3000 but acts just once in that reading.
  for (const reading& r : readings)
    EXPECT_EQ(presses.presses(r.held, r.at), r.acting) << r.at;

  // A release seen without a reading that acts still ends the hold.
  presses.presses(GP2X_A, 4000);
  // Without this call the reading at 4010 would find A still down since 4000 and return 0. Noting
  // the release makes it a new press.
  presses.note_releases(0);
  EXPECT_EQ(presses.presses(GP2X_A, 4010), GP2X_A);
}

// ---- The register window ----

// A system whose every call is counted and may be made to fail; a map
// hands out a buffer standing for the I/O space.
struct fake_system {
  // The system calls are plain function pointers with no room for an object, so the static
  // functions reach the counters through this pointer. It must be set before a window makes any
  // call.
  static fake_system* current;
  bool open_fails = false, map_fails = false;
  int opens = 0, maps = 0, unmaps = 0, closes = 0;
  int open_flags = -1, map_protection = -1, map_flags = -1;
  off_t map_offset = 0;
  size_t map_length = 0;
  std::string opened_path;
  // Filled with ones because the registers are active low: a newly mapped window reads as nothing
  // pressed.
  std::vector<uint8> io = std::vector<uint8>(BUTTON_WINDOW_SIZE, 0xFF);

  static int open(const char* path, int flags)
  {
    ++current->opens;
    current->opened_path = path;
    current->open_flags = flags;
    if (current->open_fails) {
      errno = EACCES;
      return -1;
    }
    // An arbitrary descriptor that map() checks for, so passing on any other number fails the
    // mapping.
    return 42;
  }
  static void* map(void*, size_t length, int protection, int flags, int descriptor, off_t offset)
  {
    ++current->maps;
    current->map_length = length;
    current->map_protection = protection;
    current->map_flags = flags;
    current->map_offset = offset;
    // A failed mapping is reported as mmap() does it, with MAP_FAILED and errno set. MAP_FAILED is
    // not a null pointer, so a null check alone would miss it.
    if (current->map_fails || descriptor != 42) {
      errno = EPERM;
      return MAP_FAILED;
    }
    return current->io.data();
  }
  // The comma expression counts the call and then returns 0, the success value of munmap() and
  // close().
  static int unmap(void*, size_t) { return ++current->unmaps, 0; }
  static int close(int) { return ++current->closes, 0; }
  // Stores the value in the host's byte order. The offset is counted in bytes from the start of
  // the window and must leave room for two bytes inside the buffer.
  void set16(size_t offset, uint16 value) { memcpy(&io[offset], &value, 2); }
};
fake_system* fake_system::current = nullptr;
// The initializers go by position, so they must stay in the order open, map, unmap, close.
const register_system_calls fake_calls = {fake_system::open, fake_system::map, fake_system::unmap,
                                          fake_system::close};

class RegisterWindow : public testing::Test {
protected:
  void SetUp() override { fake_system::current = &system; }
  void TearDown() override { fake_system::current = nullptr; }
  fake_system system;
};

TEST_F(RegisterWindow, MapsTheWindowReadOnlyAndReadsTheThreeRegisters)
{
  ButtonRegisterWindow window("/fake/mem", fake_calls);
  ASSERT_TRUE(window.map());
  EXPECT_EQ(system.opened_path, "/fake/mem");
  // Only the access mode is compared, so further open flags do not matter to this check.
  EXPECT_EQ(system.open_flags & O_ACCMODE, O_RDONLY);
  EXPECT_EQ(system.map_protection, PROT_READ);
  EXPECT_EQ(system.map_flags, MAP_SHARED);
  EXPECT_EQ(system.map_length, size_t(0x10000));
  // 0xC0000000 does not fit a signed 32-bit offset. A wrapped, negative offset would widen to a
  // much larger number here and fail the comparison.
  EXPECT_EQ(uint64_t(system.map_offset), 0xC0000000u);

  system.set16(0x1184, 0xBEFF); // START and X
  system.set16(0x1186, 0xFF7F); // VOL+
  system.set16(0x1198, 0xFFFD); // UP-LEFT
  const button_registers registers = window.read();
  EXPECT_EQ(registers.buttons, 0xBEFF);
  EXPECT_EQ(registers.extra, 0xFF7F);
  EXPECT_EQ(registers.pad, 0xFFFD);
  EXPECT_EQ(gp2x_button_word(registers), GP2X_START | GP2X_X | GP2X_VOL_UP | GP2X_UP | GP2X_LEFT);

  // A mapped window is not mapped twice; release closes both, once.
  EXPECT_TRUE(window.map());
  // The second map() succeeds without touching the system, so the counts stay at one. Another open
  // would leave a second descriptor to close.
  EXPECT_EQ(system.opens, 1);
  EXPECT_EQ(system.maps, 1);
  window.release();
  window.release();
  EXPECT_EQ(system.unmaps, 1);
  EXPECT_EQ(system.closes, 1);
  EXPECT_FALSE(window.is_mapped());
}

TEST_F(RegisterWindow, FailuresAreLoggedLeaveNothingOpenAndReadAsReleased)
{
  struct failure_case {
    const char* what;
    bool open_fails, map_fails;
    // How far each failure gets: if the open fails, nothing is mapped and there is nothing to
    // close. If the mapping fails, the descriptor is already open and has to be closed once.
    int maps, closes;
    const char* logged;
  };
  const failure_case cases[] = {
      {"the device does not open", true, false, 0, 0, "cannot open /fake/mem"},
      {"the window does not map", false, true, 1, 1, "cannot map the button registers"},
  };
  for (const failure_case& c : cases) {
    // Assigning a fresh object resets the counters and the buffer in place, so
    // fake_system::current still points to the right one.
    system = fake_system();
    system.open_fails = c.open_fails;
    system.map_fails = c.map_fails;
    LogCapture log;
    {
      // The inner scope destroys the window before the counts are checked, so a close or unmap
      // made by the destructor is counted as well.
      ButtonRegisterWindow window("/fake/mem", fake_calls);
      EXPECT_FALSE(window.map()) << c.what;
      EXPECT_FALSE(window.is_mapped()) << c.what;
      // Reading without a mapping must give idle registers, all ones, which fold to 0. Zeros would
      // read as every button held.
      EXPECT_EQ(gp2x_button_word(window.read()), 0u) << c.what;
    }
    EXPECT_EQ(system.maps, c.maps) << c.what;
    EXPECT_EQ(system.closes, c.closes) << c.what;
    EXPECT_EQ(system.unmaps, 0) << c.what;
    EXPECT_NE(log.body().find(c.logged), std::string::npos) << c.what << ": " << log.body();
  }
}

// No release() is called here: leaving the scope must unmap the window and close the descriptor by
// itself.
TEST_F(RegisterWindow, DestroyingAMappedWindowReleasesIt)
{
  {
    ButtonRegisterWindow window("/fake/mem", fake_calls);
    ASSERT_TRUE(window.map());
  }
  EXPECT_EQ(system.unmaps, 1);
  EXPECT_EQ(system.closes, 1);
}

// The system's own calls on a file standing for the device: a sparse file
// reaching past the window, with the registers written at their places.
TEST(RegisterWindowOnAFile, ReadsTheRegistersThroughTheRealMap)
{
  wadfx::scratch_dir dir;
  const std::string path = dir.file("mem");
  int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(descriptor, 0);
  const off_t end = BUTTON_WINDOW_BASE + off_t(BUTTON_WINDOW_SIZE);
  // Growing the file by ftruncate() sets its length without writing data, so on a file system with
  // sparse files the space below the window costs almost nothing.
  if (ftruncate(descriptor, end) != 0) {
    ::close(descriptor);
    GTEST_SKIP() << "this file system holds no 3 GiB sparse file";
  }
  const uint8 registers[] = {0xFF, 0xEF, 0xFF, 0xFF}; // 0x1184 little-endian: A; 0x1186: nothing
  const uint8 pad[] = {0xBF, 0xFF};                   // RIGHT
  // Unwritten parts of the file read as zero, which in an active-low register means pressed. All
  // three registers therefore have to be written, including the idle one at 0x1186.
  ASSERT_EQ(pwrite(descriptor, registers, 4, BUTTON_WINDOW_BASE + 0x1184), 4);
  ASSERT_EQ(pwrite(descriptor, pad, 2, BUTTON_WINDOW_BASE + 0x1198), 2);
  ::close(descriptor);

  ButtonRegisterWindow window(path.c_str());
  ASSERT_TRUE(window.map());
  EXPECT_EQ(gp2x_button_word(window.read()), GP2X_A | GP2X_RIGHT);
  window.release();

  // Nothing was created under this name, so the real open() fails, and map() has to report it.
  ButtonRegisterWindow missing(dir.file("none").c_str());
  EXPECT_FALSE(missing.map());
}

// The program's own reads on the handheld's build: its window, whichever
// stands for the device, and never the keys.
TEST_F(RegisterWindow, HandheldBuildReadsItsWindowFreshEachTimeAndNeverTheKeys)
{
  if (!platform_has_button_registers())
    GTEST_SKIP() << "this build reads the keyboard";
  ScriptedInputSource keys;
  set_input_source(&keys);
  ButtonRegisterWindow window("/fake/mem", fake_calls);
  // From here on the program's own read functions use this local window. The pointer is reset at
  // the end of the test, before the window is destroyed.
  set_platform_button_window(&window);
  EXPECT_TRUE(gp2x_map_registers());
  EXPECT_TRUE(window.is_mapped());
  EXPECT_EQ(system.opened_path, "/fake/mem");

  keys.press(SDLK_x);
  keys.press(SDLK_RETURN);
  // X and Return are down on the scripted keyboard and would give X and START on a desktop build.
  EXPECT_EQ(gp2x_read_buttons(), 0u) << "keys are no buttons here";
  system.set16(0x1184, 0xBFFF); // X
  EXPECT_EQ(gp2x_read_buttons(), GP2X_X);
  EXPECT_EQ(gp2x_read_handheld_buttons(), GP2X_X);
  uint8 taken[SDLK_LAST] = {};
  // Marks the X key as taken. The X button must come through all the same, since here it comes
  // from a register and not from a key.
  taken[SDLK_x] = 1;
  EXPECT_EQ(gp2x_read_buttons_leaving_out(taken), GP2X_X) << "the handheld's own buttons are read whole";
  // Lets X go before the pad is tested. UP-RIGHT then stands alone and splits into UP and RIGHT.
  system.set16(0x1184, 0xFFFF);
  system.set16(0x1198, 0xFF7F); // UP-RIGHT alone
  EXPECT_EQ(gp2x_read_buttons(), GP2X_UP | GP2X_RIGHT);

  gp2x_release_registers();
  // The second release must do nothing: the counts below stay at one unmap and one close.
  gp2x_release_registers();
  EXPECT_EQ(system.unmaps, 1);
  EXPECT_EQ(system.closes, 1);
  EXPECT_EQ(gp2x_read_buttons(), 0u) << "released, the buttons read as released";
  set_platform_button_window(nullptr);
  set_input_source(nullptr);
}

// Uses the real system calls on a path that does not exist. A failed mapping leaves the program
// running with no buttons, and the keyboard does not step in: A is pressed below and still reads
// as 0.
TEST(HandheldWithoutDevice, MappingFailsWithALogLineAndTheButtonsReadAsReleased)
{
  if (!platform_has_button_registers())
    GTEST_SKIP() << "this build reads the keyboard";
  wadfx::scratch_dir dir;
  const std::string missing = dir.file("no-such-device");
  ScriptedInputSource keys;
  set_input_source(&keys);
  ButtonRegisterWindow window(missing.c_str());
  set_platform_button_window(&window);
  LogCapture log;
  EXPECT_FALSE(gp2x_map_registers());
  EXPECT_FALSE(window.is_mapped());
  EXPECT_NE(log.body().find("cannot open " + missing), std::string::npos) << log.body();
  keys.press(SDLK_a);
  EXPECT_EQ(gp2x_read_buttons(), 0u);
  set_platform_button_window(nullptr);
  set_input_source(nullptr);
}

// ---- The mouse ----

class MouseController : public testing::Test {
protected:
  void SetUp() override
  {
    // The preferences are global, so they are copied whole and put back in TearDown(). The values
    // set here make the expected deltas independent of the user's settings.
    saved_prefs = *input_prefs;
    input_prefs->modifiers = 0;
    input_prefs->sens_horizontal = FIXED_ONE;
    input_prefs->sens_vertical = FIXED_ONE;
    input_prefs->mouse_acceleration = false;
    set_input_source(&source);
    clock_now = 1000;
    // The clock takes a plain function, hence the static read_clock() and clock_now. Time moves
    // only when a test advances it.
    install_function_clock(read_clock);
  }
  void TearDown() override
  {
    // Mouse mode is left while the scripted source and clock are still installed. Both are removed
    // only afterwards, since the source is a member of this fixture.
    exit_mouse_mode(1);
    reset_mouse_state();
    set_input_source(nullptr);
    install_function_clock(nullptr);
    *input_prefs = saved_prefs;
  }
  static uint32 read_clock() { return clock_now; }
  // A sample with the pointer moved by (dx, dy) over the milliseconds.
  void move(int dx, int dy, uint32 milliseconds, int16 device = 1)
  {
    source.pointer_x += dx;
    source.pointer_y += dy;
    // Pointer and clock are both advanced before mouse_idle() runs, because a sample divides the
    // distance moved by the time passed. Zero milliseconds gives no sample.
    clock_now += milliseconds;
    mouse_idle(device);
  }
  void deltas(_fixed& yaw, _fixed& pitch, _fixed& forward)
  {
    // 12345 is a marker: a test that finds it again knows that test_mouse() wrote nothing, which
    // is different from a delta of zero.
    yaw = pitch = forward = 12345;
    test_mouse(yaw, pitch, forward);
  }

  static uint32 clock_now;
  ScriptedInputSource source;
  input_preferences_data saved_prefs;
};
uint32 MouseController::clock_now = 0;

// The delta is a speed in 16.16 fixed point, limited and then halved. 10 px in 33 ms is 10 * 65536
// / 33 = 19859, and half of that is 9929. 100 px in 10 ms is 655360, far past the limit of 0x8000,
// so it ends as 0x4000. At 10 px in 33 ms acceleration lowers the result, from 9929 to 6017.
TEST_F(MouseController, MotionBecomesClampedHalvedDeltas)
{
  struct motion_case {
    const char* what;
    int dx, dy;
    uint32 ms;
    // Device 1 turns vertical motion into pitch, while device 2 turns the same motion into forward
    // movement.
    int16 device;
    uint16 modifiers;
    _fixed sensitivity;
    bool acceleration;
    _fixed yaw, pitch, forward;
  };
  const motion_case cases[] = {
      {"10 px right in 33 ms", 10, 0, 33, 1, 0, FIXED_ONE, false, 9929, 0, 0},
      {"the same, accelerated", 10, 0, 33, 1, 0, FIXED_ONE, true, 6017, 0, 0},
      // The halving shifts right: a negative value rounds down.
      {"left", -10, 0, 33, 1, 0, FIXED_ONE, false, -9930, 0, 0},
      {"left, accelerated keeps the sign", -10, 0, 33, 1, 0, FIXED_ONE, true, -6019, 0, 0},
      {"up is a positive pitch", 0, -10, 33, 1, 0, FIXED_ONE, false, 0, 9929, 0},
      {"inverted, up is negative", 0, -10, 33, 1, _inputmod_invert_mouse, FIXED_ONE, false, 0, -9930, 0},
      {"another device moves forward", 0, -10, 33, 2, 0, FIXED_ONE, false, 0, 0, 9929},
      {"past 0x8000 jumps to the top", 100, 0, 10, 1, 0, FIXED_ONE, false, 0x4000, 0, 0},
      {"far left stops at the bottom", -100, 0, 10, 1, 0, FIXED_ONE, false, -0x4000, 0, 0},
      {"half sensitivity halves first", 10, 0, 33, 1, 0, FIXED_ONE / 2, false, 4964, 0, 0},
  };
  for (const motion_case& c : cases) {
    input_prefs->modifiers = c.modifiers;
    input_prefs->sens_horizontal = input_prefs->sens_vertical = c.sensitivity;
    input_prefs->mouse_acceleration = c.acceleration;
    // Each row enters and leaves mouse mode anew, so no time base or leftover delta passes from
    // one row to the next.
    enter_mouse_mode(c.device);
    // The first sample sets the time base.
    move(0, 0, 1, c.device);
    move(c.dx, c.dy, c.ms, c.device);
    _fixed yaw, pitch, forward;
    deltas(yaw, pitch, forward);
    EXPECT_EQ(yaw, c.yaw) << c.what;
    EXPECT_EQ(pitch, c.pitch) << c.what;
    EXPECT_EQ(forward, c.forward) << c.what;
    // Handed out once, then zero.
    deltas(yaw, pitch, forward);
    // The bitwise OR is zero only if all three values are zero.
    EXPECT_EQ(yaw | pitch | forward, 0) << c.what;
    exit_mouse_mode(c.device);
  }
}

TEST_F(MouseController, PointerIsKeptAtTheCentreAndNoTimeMeansNoSample)
{
  enter_mouse_mode(1);
  // No video surface: the centre of the 640x480 screen.
  EXPECT_EQ(source.pointer_x, 320);
  EXPECT_EQ(source.pointer_y, 240);
  move(0, 0, 1);
  move(7, 0, 20);
  // Taking a sample puts the pointer back at the centre, so the next motion is again measured from
  // there and cannot run into the edge of the screen.
  EXPECT_EQ(source.pointer_x, 320);
  _fixed yaw, pitch, forward;
  deltas(yaw, pitch, forward);
  EXPECT_GT(yaw, 0);
  // The clock has not moved: the pointer's motion waits for the next sample.
  move(7, 0, 0);
  deltas(yaw, pitch, forward);
  EXPECT_EQ(yaw, 0);
  // 320 + 7: with no sample taken, the pointer is not moved back, so the motion is not lost.
  EXPECT_EQ(source.pointer_x, 327);
}

TEST_F(MouseController, KeyboardDeviceAndOutsideMouseModeLeaveEverythingAlone)
{
  // Device 0 is the keyboard, for which mouse mode does not begin. The calls that follow must
  // neither move the pointer nor write the deltas.
  enter_mouse_mode(0);
  // Counted after entering, so the checks below cover only the calls made from here on.
  const int warps = source.warps;
  move(10, 10, 33, 0);
  EXPECT_EQ(source.warps, warps);
  _fixed yaw, pitch, forward;
  deltas(yaw, pitch, forward);
  EXPECT_EQ(yaw, 12345);
  EXPECT_EQ(pitch, 12345);
  EXPECT_EQ(forward, 12345);
  recenter_mouse_pointer();
  EXPECT_EQ(source.warps, warps);
}

TEST_F(MouseController, AButtonHeldWhenModeBeginsCountsOnlyAfterItsRelease)
{
  uint8 keys[SDLK_LAST] = {};
  // Set before mouse mode begins, so that the left button counts as already held at that moment.
  source.buttons = SDL_BUTTON(SDL_BUTTON_LEFT);
  enter_mouse_mode(1);
  mouse_buttons_to_keys(keys);
  EXPECT_EQ(keys[65], 0);
  mouse_buttons_to_keys(keys);
  EXPECT_EQ(keys[65], 0) << "still the press from before";
  source.buttons = 0;
  // The release has to be seen by a call: this one finds the button up, and from then on a new
  // press counts.
  mouse_buttons_to_keys(keys);
  EXPECT_EQ(keys[65], 0);
  source.buttons = SDL_BUTTON(SDL_BUTTON_LEFT) | SDL_BUTTON(SDL_BUTTON_RIGHT);
  mouse_buttons_to_keys(keys);
  // Buttons land on the key numbers from 65 up, in SDL's order: left is 65, middle 66 and right
  // 67.
  EXPECT_EQ(keys[65], 1);
  EXPECT_EQ(keys[67], 1) << "the right button was never held before";
  EXPECT_EQ(keys[66], 0);
  for (int i = 68; i < 73; ++i)
    EXPECT_EQ(keys[i], 0) << i;
  // 64 and 73 lie just outside the range of the button keys and must stay untouched.
  EXPECT_EQ(keys[64], 0);
  EXPECT_EQ(keys[73], 0);
}

TEST(MouseCursor, HidingAndShowingBothLeaveItHidden)
{
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  ASSERT_NE(SDL_SetVideoMode(640, 480, 32, SDL_SWSURFACE), nullptr) << SDL_GetError();
  // The cursor is switched on before each of the two calls, so each one has to hide it by itself.
  // SDL_QUERY reads the state without changing it.
  SDL_ShowCursor(SDL_ENABLE);
  show_mouse_cursor();
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
  SDL_ShowCursor(SDL_ENABLE);
  hide_mouse_cursor();
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

} // namespace
