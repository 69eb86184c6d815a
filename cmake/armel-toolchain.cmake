# The handheld's own build: 32-bit little-endian ARM (Debian armel) with Debian's
# cross compiler, against a sysroot of Debian's armel packages made by
# tools/make-armel-sysroot.sh. The programs it builds run under qemu-user.
#   cmake -S . -B build-arm -DCMAKE_TOOLCHAIN_FILE=cmake/armel-toolchain.cmake \
#         -DCORVANE_ARMEL_SYSROOT=/abs/path/to/sysroot
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)

set(CMAKE_C_COMPILER arm-linux-gnueabi-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabi-g++)

set(CORVANE_ARMEL_SYSROOT "" CACHE PATH "The armel sysroot (DIR/root of tools/make-armel-sysroot.sh DIR)")
if(NOT CORVANE_ARMEL_SYSROOT OR NOT IS_DIRECTORY "${CORVANE_ARMEL_SYSROOT}/usr/include")
  message(FATAL_ERROR "CORVANE_ARMEL_SYSROOT must name a sysroot made by tools/make-armel-sysroot.sh")
endif()
# try_compile projects read this file again: hand them the sysroot too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES CORVANE_ARMEL_SYSROOT)

# The sysroot's linker scripts (libc.so) name absolute paths, which the
# compiler resolves inside the sysroot only when given --sysroot.
set(CMAKE_SYSROOT "${CORVANE_ARMEL_SYSROOT}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads the sysroot's armel .pc files and prefixes their paths.
set(ENV{PKG_CONFIG_LIBDIR} "${CMAKE_SYSROOT}/usr/lib/arm-linux-gnueabi/pkgconfig:${CMAKE_SYSROOT}/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "${CMAKE_SYSROOT}")
set(ENV{PKG_CONFIG_PATH} "")

# No binfmt_misc here: CTest, test discovery and the tests that run our own
# programs launch ARM binaries through the emulator, which finds the dynamic
# loader and the libraries in the sysroot.
find_program(CORVANE_QEMU_ARM qemu-arm REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${CORVANE_QEMU_ARM};-L;${CMAKE_SYSROOT}")

# The emulator has no button registers and no menu program: CORVANE_GP2X
# stays off, and those platform layers are the desktop ones.

# The one compiler builds every part, so GCC's notes that ARM's passing of
# some arguments changed in GCC 7.1 concern nothing here.
set(CMAKE_C_FLAGS_INIT "-Wno-psabi")
set(CMAKE_CXX_FLAGS_INIT "-Wno-psabi")
