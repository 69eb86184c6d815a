// Shows that a toolchain made by tools/make-armv4t-sysroot.sh builds working
// programs: the C++ runtime (streams, exceptions, threads, atomics, thread-local
// storage), the soft-float and 64-bit arithmetic helpers, and each library.
// Prints "probe ok" and exits 0 when every part answered as expected.
#include <SDL.h>
#include <SDL_net.h>
#include <expat.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// Failed checks add up here, and main turns a nonzero count into exit status 1.
int failures = 0;

// A failed check is reported and counted but doesn't stop the run, so one run can name several
// broken parts.
void expect(bool ok, const char *what) {
  if (!ok) {
    std::cerr << "probe: " << what << " failed\n";
    ++failures;
  }
}

thread_local int per_thread = 1;

// The two results come back by separate routes: 42 through the data pointer, 7 through
// SDL_WaitThread.
int sdl_thread(void *data) {
  *static_cast<int *>(data) = 42;
  return 7;
}

void count_element(void *data, const XML_Char *, const XML_Char **) {
  ++*static_cast<int *>(data);
}

}  // namespace

int main(int argc, char **argv) {
  // Arguments keep the compiler from folding the arithmetic away.
  volatile int64_t big = argc > 5 ? std::atoll(argv[1]) : -9000000000LL;
  volatile double d = argc > 5 ? std::atof(argv[2]) : 2.5;

  std::ostringstream text;
  // Division truncates toward zero, giving -1285714285. The cast wraps to 2^64 - 9000000000 =
  // 18446744064709551616, whose last three digits are 616.
  text << big / 7 << ' ' << static_cast<uint64_t>(big) % 1000u << ' ' << d * 3;
  expect(text.str() == "-1285714285 616 7.5", "64-bit and soft-float arithmetic");

  try {
    throw std::runtime_error("thrown");
  } catch (const std::exception &e) {
    expect(std::strcmp(e.what(), "thrown") == 0, "exception message");
  }

  std::exception_ptr from_thread;
  std::atomic<int64_t> total{0};
  std::mutex lock;
  std::condition_variable changed;
  int started = 0;
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&, i] {
      per_thread = 10 + i;
      for (int n = 0; n < 1000; ++n) total += n;
      {
        std::lock_guard<std::mutex> held(lock);
        ++started;
        // One thread throws, and catches its own exception, since one that left the thread
        // function would end the program. The exception_ptr keeps it alive for main.
        if (i == 3) {
          try {
            throw std::logic_error("from a thread");
          } catch (...) {
            from_thread = std::current_exception();
          }
        }
      }
      changed.notify_all();
      expect(per_thread == 10 + i, "thread-local storage");
    });
  }
  {
    std::unique_lock<std::mutex> held(lock);
    // The predicate is tested before sleeping, so a notification sent before main gets here isn't
    // missed.
    changed.wait(held, [&] { return started == 4; });
  }
  // Joining comes before total and from_thread are read, and before the vector is destroyed, as
  // destroying a joinable thread terminates the program.
  for (auto &t : threads) t.join();
  // Each thread adds 0 through 999, which is 499500.
  expect(total == 4 * 499500, "64-bit atomics");
  expect(per_thread == 1, "main thread's thread-local storage");
  try {
    // Rethrowing a null pointer is undefined, so a missing exception falls through to the failing
    // check below.
    if (from_thread) std::rethrow_exception(from_thread);
    expect(false, "exception carried from a thread");
  } catch (const std::logic_error &e) {
    expect(std::string(e.what()) == "from a thread", "exception carried from a thread");
  }

  expect(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER) == 0, "SDL_Init");
  SDL_Surface *screen = SDL_SetVideoMode(320, 240, 16, SDL_SWSURFACE);
  expect(screen != nullptr && screen->w == 320 && screen->format->BitsPerPixel == 16,
         "SDL_SetVideoMode");
  if (screen) {
    SDL_FillRect(screen, nullptr, SDL_MapRGB(screen->format, 255, 0, 0));
    // Full red in 5-6-5 pixels sets just the top five bits, 0xF800.
    expect(static_cast<uint16_t *>(screen->pixels)[0] == 0xF800, "SDL_FillRect");
  }
  int written = 0, result = 0;
  SDL_Thread *thread = SDL_CreateThread(sdl_thread, &written);
  SDL_WaitThread(thread, &result);
  expect(written == 42 && result == 7, "SDL threads");
  expect(SDLNet_Init() == 0, "SDLNet_Init");
  IPaddress address;
  // The resolved port is in network byte order; SDLNet_Read16 turns it back for the comparison.
  expect(SDLNet_ResolveHost(&address, "127.0.0.1", 4226) == 0 &&
             SDLNet_Read16(&address.port) == 4226,
         "SDLNet_ResolveHost");
  SDLNet_Quit();
  SDL_Quit();

  XML_Parser parser = XML_ParserCreate(nullptr);
  int elements = 0;
  XML_SetUserData(parser, &elements);
  XML_SetElementHandler(parser, count_element, nullptr);
  const char xml[] = "<a><b/><c x='1'/></a>";
  // The length leaves out the terminating null, and the last argument marks the final chunk. The
  // start tags a, b and c make three.
  expect(XML_Parse(parser, xml, sizeof xml - 1, 1) == XML_STATUS_OK && elements == 3, "Expat");
  XML_ParserFree(parser);

  if (failures) return 1;
  std::cout << "probe ok\n";
  return 0;
}
