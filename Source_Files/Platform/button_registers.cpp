/*
 * Opens the memory device read-only, maps the I/O window that holds the button registers, and
 * copies three 16-bit values out of it on request. map() has to succeed before read() returns live
 * values; release(), which the destructor also calls, undoes both steps. Every device call goes
 * through a table of function pointers, which a caller can replace. platform_button_window() hands
 * out one shared window, or whichever one was last put in its place.
 */
#include "button_registers.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Logging.h"

namespace {
// open() is variadic, so its address does not fit the table's pointer type; this wrapper gives it
// a fixed signature.
int system_open(const char* path, int flags) { return ::open(path, flags); }
void* system_map(void* address, size_t length, int protection, int flags, int descriptor, off_t offset)
{
  return ::mmap(address, length, protection, flags, descriptor, offset);
}
int system_unmap(void* address, size_t length) { return ::munmap(address, length); }
int system_close(int descriptor) { return ::close(descriptor); }

// The volatile access makes each call load the register anew. The offset must be even for an
// aligned load, as the three used here are.
uint16 register_at(const volatile uint8* window, size_t offset)
{
  // One 16-bit access: the registers answer whole half-words.
  return *reinterpret_cast<const volatile uint16*>(window + offset);
}
} // namespace

const register_system_calls posix_register_calls = {system_open, system_map, system_unmap, system_close};

ButtonRegisterWindow::ButtonRegisterWindow(const char* device_path, const register_system_calls& system)
    : path(device_path), calls(system)
{
}

ButtonRegisterWindow::~ButtonRegisterWindow() { release(); }

bool ButtonRegisterWindow::map()
{
  if (window)
    return true;
  if (descriptor < 0) {
    descriptor = calls.open(path.c_str(), O_RDONLY | O_SYNC);
    if (descriptor < 0) {
      logError("cannot open %s for the buttons: %s", path.c_str(), strerror(errno));
      return false;
    }
  }
  void* mapped = calls.map(nullptr, BUTTON_WINDOW_SIZE, PROT_READ, MAP_SHARED, descriptor, BUTTON_WINDOW_BASE);
  if (mapped == MAP_FAILED || mapped == nullptr) {
    logError("cannot map the button registers of %s: %s", path.c_str(), strerror(errno));
    // Closed only after the message is logged, since close() may overwrite errno. With the
    // descriptor back at -1, a later map() starts over by opening the device.
    calls.close(descriptor);
    descriptor = -1;
    return false;
  }
  window = static_cast<const volatile uint8*>(mapped);
  return true;
}

void ButtonRegisterWindow::release()
{
  if (window) {
    calls.unmap(const_cast<uint8*>(window), BUTTON_WINDOW_SIZE);
    window = nullptr;
  }
  if (descriptor >= 0) {
    calls.close(descriptor);
    descriptor = -1;
  }
}

button_registers ButtonRegisterWindow::read() const
{
  if (!window)
    return {0xFFFF, 0xFFFF, 0xFFFF};
  return {register_at(window, BUTTON_REGISTER_OFFSET), register_at(window, EXTRA_REGISTER_OFFSET),
          register_at(window, PAD_REGISTER_OFFSET)};
}

bool platform_has_button_registers()
{
#if defined(CORVANE_GP2X)
  return true;
#else
  return false;
#endif
}

namespace {
ButtonRegisterWindow* window_in_place = nullptr;
}

ButtonRegisterWindow& platform_button_window()
{
  // Built on the first call; building it opens nothing, as only map() touches the device.
  static ButtonRegisterWindow device_window;
  return window_in_place ? *window_in_place : device_window;
}

// Keeps just the pointer, so the caller's window must outlive its use here.
void set_platform_button_window(ButtonRegisterWindow* window) { window_in_place = window; }
