// The handheld's button registers: a 64 KiB window of its I/O space, read
// through the memory device.
#ifndef CORVANE_BUTTON_REGISTERS_H
#define CORVANE_BUTTON_REGISTERS_H

#include <sys/types.h>

#include <cstddef>
#include <string>

#include "cstypes.h"

// The three registers the button word is made of, as read (active-low).
struct button_registers {
  uint16 buttons; // 0x1184: its high byte holds START, SELECT, L, R, A, B, X, Y
  uint16 extra;   // 0x1186: VOL-, VOL+, CLICK among sixteen further inputs
  uint16 pad;     // 0x1198: its low byte holds the eight pad directions
};

// Everything the window asks of the system, so that tests can fail each call.
struct register_system_calls {
  int (*open)(const char* path, int flags);
  void* (*map)(void* address, size_t length, int protection, int flags, int descriptor, off_t offset);
  int (*unmap)(void* address, size_t length);
  int (*close)(int descriptor);
};
extern const register_system_calls posix_register_calls;

const size_t BUTTON_WINDOW_SIZE = 0x10000;
const off_t BUTTON_WINDOW_BASE = off_t(0xC0000000u);
const size_t BUTTON_REGISTER_OFFSET = 0x1184;
const size_t EXTRA_REGISTER_OFFSET = 0x1186;
const size_t PAD_REGISTER_OFFSET = 0x1198;

class ButtonRegisterWindow {
public:
  explicit ButtonRegisterWindow(const char* device_path = "/dev/mem",
                                const register_system_calls& calls = posix_register_calls);
  ~ButtonRegisterWindow();
  ButtonRegisterWindow(const ButtonRegisterWindow&) = delete;
  ButtonRegisterWindow& operator=(const ButtonRegisterWindow&) = delete;

  // Opens the device and maps the window, read-only (the buttons are only
  // read); false, with the reason logged and nothing left open, when either
  // fails. A mapped window stays as it is.
  bool map();
  // Unmaps the window and closes the device; a second call does nothing.
  void release();
  bool is_mapped() const { return window != nullptr; }
  // The registers as they are now; all released (0xFFFF) without a window.
  button_registers read() const;

private:
  std::string path;
  register_system_calls calls;
  int descriptor = -1;
  const volatile uint8* window = nullptr;
};

// Whether this build has the handheld's registers; a desktop build never
// opens the memory device and reads its buttons from the keyboard instead.
bool platform_has_button_registers();
// The program's one window on the handheld's device.
ButtonRegisterWindow& platform_button_window();
// Puts that window in place of the device's until called with nullptr: a
// test's window over memory it writes stands for the I/O space.
void set_platform_button_window(ButtonRegisterWindow* window);

#endif
