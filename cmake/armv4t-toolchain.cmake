# The handheld's own processor: ARMv4T (ARM920T), soft float, static programs on
# musl, with the toolchain and the libraries built by tools/make-armv4t-sysroot.sh.
# The programs it builds run under qemu-user's ARMv4T model (ti925t).
#   cmake -S . -B build-armv4t -DCMAKE_TOOLCHAIN_FILE=cmake/armv4t-toolchain.cmake \
#         -DCORVANE_ARMV4T_TOOLCHAIN=$(tools/make-armv4t-sysroot.sh | tail -n 1)
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)

set(CORVANE_ARMV4T_TOOLCHAIN "" CACHE PATH "The toolchain made by tools/make-armv4t-sysroot.sh (its last line)")
if(NOT CORVANE_ARMV4T_TOOLCHAIN OR NOT EXISTS "${CORVANE_ARMV4T_TOOLCHAIN}/versions")
  message(FATAL_ERROR "CORVANE_ARMV4T_TOOLCHAIN must name a toolchain made by tools/make-armv4t-sysroot.sh")
endif()
# try_compile projects read this file again: hand them the toolchain too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES CORVANE_ARMV4T_TOOLCHAIN)

set(CMAKE_C_COMPILER "${CORVANE_ARMV4T_TOOLCHAIN}/bin/arm-linux-musleabi-gcc")
set(CMAKE_CXX_COMPILER "${CORVANE_ARMV4T_TOOLCHAIN}/bin/arm-linux-musleabi-g++")
set(CMAKE_AR "${CORVANE_ARMV4T_TOOLCHAIN}/bin/arm-linux-musleabi-ar" CACHE FILEPATH "")
set(CMAKE_RANLIB "${CORVANE_ARMV4T_TOOLCHAIN}/bin/arm-linux-musleabi-ranlib" CACHE FILEPATH "")

set(CMAKE_SYSROOT "${CORVANE_ARMV4T_TOOLCHAIN}/sysroot")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads the sysroot's .pc files and prefixes their paths.
set(ENV{PKG_CONFIG_LIBDIR} "${CMAKE_SYSROOT}/usr/lib/pkgconfig:${CMAKE_SYSROOT}/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "${CMAKE_SYSROOT}")
set(ENV{PKG_CONFIG_PATH} "")

# The compiler's defaults are these already; named here so that nothing else decides.
set(CMAKE_C_FLAGS_INIT "-march=armv4t -mtune=arm920t -mfloat-abi=soft -Wno-psabi")
set(CMAKE_CXX_FLAGS_INIT "-march=armv4t -mtune=arm920t -mfloat-abi=soft -Wno-psabi")
# Every library is a static one: the program is one file to copy to the card.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# Without exclusive loads, 64-bit atomics are library calls.
set(CMAKE_C_STANDARD_LIBRARIES_INIT "-latomic")
set(CMAKE_CXX_STANDARD_LIBRARIES_INIT "-latomic")

# The device build has the handheld's own platform layers: the button
# registers behind the memory device, the menu program at exit. Forced, so
# that a build directory configured without them gets them too.
set(CORVANE_GP2X ON CACHE BOOL "Build the handheld's own platform layers" FORCE)

# No binfmt_misc here: CTest, test discovery and the tests that run our own
# programs launch ARM binaries through the emulator, as an ARMv4T, so that an
# instruction the handheld lacks stops the program.
find_program(CORVANE_QEMU_ARM qemu-arm REQUIRED)
# The emulator looks up absolute paths under its -L directory first: there
# "/dev/mem" is /dev/null, which maps nothing, so that the programs never map
# the physical memory of the machine they run on (the buttons read as
# released). Nothing else is in that directory.
set(CORVANE_EMULATOR_ROOT "${CMAKE_BINARY_DIR}/emulator-root")
file(MAKE_DIRECTORY "${CORVANE_EMULATOR_ROOT}/dev")
if(NOT EXISTS "${CORVANE_EMULATOR_ROOT}/dev/mem")
  file(CREATE_LINK /dev/null "${CORVANE_EMULATOR_ROOT}/dev/mem" SYMBOLIC)
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR "${CORVANE_QEMU_ARM};-cpu;ti925t;-L;${CORVANE_EMULATOR_ROOT}")
