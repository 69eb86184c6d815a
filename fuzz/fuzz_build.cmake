# Initial cache of the libFuzzer build (fuzz/run.sh):
#   cmake -C fuzz/fuzz_build.cmake -S . -B build-fuzz -G Ninja
# clang, the engine instrumented for libFuzzer with AddressSanitizer and
# UBSan (CORVANE_SANITIZE adds those two), the targets linked with libFuzzer.
set(CMAKE_C_COMPILER clang CACHE STRING "")
set(CMAKE_CXX_COMPILER clang++ CACHE STRING "")
set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "")
set(fuzz_flags "-fsanitize=fuzzer-no-link -fsanitize-coverage-ignorelist=${CMAKE_CURRENT_LIST_DIR}/coverage_ignore.txt")
set(CMAKE_C_FLAGS "${fuzz_flags}" CACHE STRING "")
set(CMAKE_CXX_FLAGS "${fuzz_flags}" CACHE STRING "")
set(CORVANE_SANITIZE ON CACHE BOOL "")
set(CORVANE_FUZZ ON CACHE BOOL "")
set(CORVANE_BENCH OFF CACHE BOOL "")
