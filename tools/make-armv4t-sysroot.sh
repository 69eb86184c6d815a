#!/usr/bin/env bash
# Builds the handheld's own toolchain from Debian's source packages: a cross GCC
# for ARMv4T (ARM920T) with its runtime (libgcc, libstdc++, libatomic), the musl C
# library, and SDL 1.2, SDL_net, Expat and GoogleTest, all static and built with
#   -march=armv4t -mtune=arm920t -mfloat-abi=soft
#   tools/make-armv4t-sysroot.sh [CACHE]
# CACHE (default ${XDG_CACHE_HOME:-~/.cache}/corvane) keeps the downloaded sources
# and, in a directory named by the versions and the recipe it was built from (the C
# library's and the compiler's by name, every part's in a digest), the
# toolchain: bin/arm-linux-musleabi-{gcc,g++} and sysroot/ for CMake. CACHE/armv4t
# names the newest one. The toolchain's path is the last line printed. A second run
# with the same versions builds nothing and fetches nothing.
#
# Debian's binutils for armel (arm-linux-gnueabi-*) assemble and link for it: the
# object format is the same EABI. The kernel's user-space headers, which SDL's
# frame buffer, sound and joystick drivers include, are copied from Debian's
# linux-libc-dev-armel-cross. Needs root, or sudo, for the apt steps.
set -euo pipefail

if [ $# -gt 1 ]; then
  echo "usage: $0 [CACHE]" >&2
  exit 2
fi
cache=${1:-${XDG_CACHE_HOME:-$HOME/.cache}/corvane}
mkdir -p "$cache"
cache=$(realpath "$cache")

# Source package versions (bookworm). Bump `recipe` when the way they are built changes.
recipe=2
musl_v=1.2.3-1
gcc_v=12.2.0-14+deb12u1
sdl_v=1.2.15+dfsg2-8
sdlnet_v=1.2.8-6
expat_v=2.5.0-1+deb12u2
gtest_v=1.12.1-0.2
jobs=${CORVANE_TOOLCHAIN_JOBS:-$(nproc)}

target=arm-linux-musleabi
cpu_flags="-march=armv4t -mtune=arm920t -mfloat-abi=soft"

host_packages=(
  build-essential cmake ninja-build pkg-config dpkg-dev xz-utils
  libgmp-dev libmpfr-dev libmpc-dev zlib1g-dev
  binutils-arm-linux-gnueabi gcc-arm-linux-gnueabi linux-libc-dev-armel-cross
  libboost-dev qemu-user
)

if [ "$(id -u)" -eq 0 ]; then
  sudo=()
else
  sudo=(sudo)
fi

missing=()
for p in "${host_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
fi

linux_v=$(dpkg-query -W -f='${Version}' linux-libc-dev-armel-cross)
# The C library's and the compiler's versions by name, with the recipe and a digest
# of every part's version.
versions="recipe $recipe musl $musl_v gcc $gcc_v sdl $sdl_v sdl_net $sdlnet_v expat $expat_v"
versions+=" googletest $gtest_v linux $linux_v"
tag="armv4t-musl${musl_v%%-*}-gcc${gcc_v%%-*}-r$recipe-$(echo "$versions" | sha256sum | cut -c1-10)"
out=$cache/$tag
# One run at a time builds into the cache; another waits for it, then finds
# its work done.
mkdir -p "$cache"
exec 9>"$cache/.lock"
flock 9
if [ -f "$out/versions" ]; then
  ln -sfn "$tag" "$cache/armv4t"
  echo "$out"
  exit 0
fi

# The sources, fetched once. apt reads source packages only from deb-src entries:
# add them for the suites the binary entries name.
src=$cache/sources
mkdir -p "$src"
fetch=()
for pv in musl=$musl_v gcc-12=$gcc_v libsdl1.2=$sdl_v sdl-net1.2=$sdlnet_v expat=$expat_v \
          googletest=$gtest_v; do
  [ -f "$src/${pv%%=*}_${pv#*=}.dsc" ] || fetch+=("$pv")
done
if [ ${#fetch[@]} -gt 0 ]; then
  list=/etc/apt/sources.list.d/corvane-deb-src.sources
  if [ ! -f "$list" ]; then
    echo "Adding deb-src entries to apt ($list)" >&2
    "${sudo[@]}" tee "$list" >/dev/null <<'EOF'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
    "${sudo[@]}" apt-get update -qq
  fi
  echo "Fetching sources: ${fetch[*]}" >&2
  as_root=()
  [ "$(id -u)" -eq 0 ] && as_root=(-o APT::Sandbox::User=root)
  if ! (cd "$src" && apt-get source -qq --download-only "${as_root[@]}" "${fetch[@]}" >&2); then
    "${sudo[@]}" apt-get update -qq
    (cd "$src" && apt-get source -qq --download-only "${as_root[@]}" "${fetch[@]}" >&2)
  fi
fi

work=$cache/$tag.build
sysroot=$out/sysroot
log=$work/log
# A run that failed part way keeps its finished parts (each marks itself done in
# $work) and goes on from the first unfinished one.
if [ ! -d "$work/done" ]; then
  rm -rf "$work" "$out"
  mkdir -p "$work/done"
fi
start=$SECONDS
step() {
  echo "[$((SECONDS - start)) s] $*" >&2
}
# Runs a build step with its output in the log, shown when it fails.
quiet() {
  if ! "$@" >>"$log" 2>&1; then
    tail -n 40 "$log" >&2
    echo "failed: $* (whole log: $log)" >&2
    exit 1
  fi
}
unpack() {
  # dpkg-source checks the files' checksums against the .dsc (which apt checked
  # against the archive's signed index when it fetched it) and applies Debian's
  # own patches, security fixes among them.
  rm -rf "${work:?}/$1"
  (cd "$work" && quiet dpkg-source -x "$src/$1_$2.dsc" "$1")
}
part() {
  local name=$1
  shift
  [ -f "$work/done/$name" ] && return 0
  step "$*"
  "build_$name"
  touch "$work/done/$name"
}
export PATH=$out/bin:$PATH
cc="$target-gcc"
cxx="$target-g++"
cflags="$cpu_flags -O2"
export PKG_CONFIG_LIBDIR=$sysroot/usr/lib/pkgconfig PKG_CONFIG_SYSROOT_DIR=$sysroot PKG_CONFIG_PATH=

build_base() {
  rm -rf "$out"
  mkdir -p "$out/bin" "$out/$target/bin" "$sysroot/usr/include/sys"
  # Debian's armel binutils, under the new target's names and in its tool directory.
  local t d
  for t in as ld ld.bfd ar nm objcopy objdump ranlib readelf strip addr2line size strings c++filt; do
    ln -s "/usr/bin/arm-linux-gnueabi-$t" "$out/bin/$target-$t"
  done
  for t in as ld ld.bfd ar nm objcopy objdump ranlib readelf strip; do
    ln -s "/usr/bin/arm-linux-gnueabi-$t" "$out/$target/bin/$t"
  done
  # The kernel's user-space headers (not scsi/: musl has its own).
  for d in asm asm-generic linux mtd sound video drm misc; do
    cp -a "/usr/arm-linux-gnueabi/include/$d" "$sysroot/usr/include/"
  done
  # OSS's header where programs look for it.
  echo '#include <linux/soundcard.h>' >"$sysroot/usr/include/sys/soundcard.h"
  # Boost is headers only: the build machine's own.
  ln -s /usr/include/boost "$sysroot/usr/include/boost"
}

# Debian's armel C compiler builds the C library: the new one needs it to exist.
build_musl() {
  unpack musl "$musl_v"
  (cd "$work/musl" &&
    quiet env CROSS_COMPILE=arm-linux-gnueabi- CC=arm-linux-gnueabi-gcc CFLAGS="$cflags" \
      ./configure --prefix=/usr --target=$target --disable-shared &&
    quiet nice -n 15 make -j "$jobs" &&
    quiet make DESTDIR="$sysroot" install)
}

# Upstream GCC as Debian ships it (its own patches are applied by its packaging,
# not here). There is no shared C library: everything built with it links with
# -static (the libraries' builds below, and the project's toolchain file).
build_gcc() {
  rm -rf "$work"/gcc-12* "$work/gcc-build"
  # Not unpacked by dpkg-source: its checksum is checked here.
  local orig=gcc-12_${gcc_v%%-*}.orig.tar.gz want
  want=$(awk -v f="$orig" '/^Checksums-Sha256:/ { on = 1; next } /^[^ ]/ { on = 0 }
                           on && $3 == f { print $1 }' "$src/gcc-12_$gcc_v.dsc")
  if [ -z "$want" ] || [ "$(sha256sum <"$src/$orig" | cut -d ' ' -f 1)" != "$want" ]; then
    echo "$src/$orig does not match its checksum in the .dsc" >&2
    exit 1
  fi
  tar -xzf "$src/$orig" -C "$work" --wildcards '*/gcc-*-dfsg.tar.xz'
  tar -xJf "$work"/gcc-12-*/gcc-*-dfsg.tar.xz -C "$work"
  local gcc_src
  gcc_src=$(ls -d "$work"/gcc-12.*/)
  mkdir -p "$work/gcc-build"
  (cd "$work/gcc-build" &&
    quiet "${gcc_src}configure" \
      --prefix="$out" --target=$target --with-sysroot="$sysroot" \
      --enable-languages=c,c++ --with-arch=armv4t --with-tune=arm920t --with-float=soft \
      --with-abi=aapcs-linux \
      --disable-multilib --disable-bootstrap --disable-nls \
      --disable-shared --disable-libsanitizer --disable-libgomp --disable-libssp \
      --disable-libvtv --disable-libitm --disable-libquadmath --disable-lto \
      --disable-libstdcxx-pch --disable-werror --enable-threads=posix --enable-__cxa_atexit \
      --with-system-zlib CFLAGS=-O2 CXXFLAGS=-O2 LDFLAGS_FOR_TARGET=-static &&
    quiet nice -n 15 make -j "$jobs" &&
    # Debian's source leaves out the manuals, whose table of target hooks the
    # installation would check the compiler's against.
    touch gcc/s-tm-texi &&
    quiet make install-strip)
  rm -rf "$work"/gcc-12* "$work/gcc-build"
}

# The handheld has a frame buffer and OSS sound; the tests use the dummy drivers.
build_sdl() {
  unpack libsdl1.2 "$sdl_v"
  (cd "$work/libsdl1.2" &&
    quiet env CC="$cc" CFLAGS="$cflags" LDFLAGS=-static ./configure --host=arm-linux-gnueabi --prefix=/usr \
      --disable-shared --enable-static --disable-rpath --disable-loadso --disable-cdrom \
      --disable-alsa --disable-esd --disable-pulseaudio --disable-arts --disable-nas \
      --enable-oss --enable-diskaudio --enable-dummyaudio \
      --disable-video-x11 --disable-dga --disable-video-directfb --disable-video-ggi \
      --disable-video-svga --disable-video-aalib --disable-video-caca --disable-video-opengl \
      --disable-video-nanox --disable-video-ps3 --disable-video-ps2gs --disable-input-tslib \
      --enable-video-fbcon --enable-video-dummy --disable-nasm --disable-assembly \
      --enable-pthreads --enable-clock_gettime &&
    quiet nice -n 15 make -j "$jobs" &&
    quiet make DESTDIR="$sysroot" install)
  # sdl-config would name the build machine's paths; pkg-config is the way in.
  rm -f "$sysroot/usr/bin/sdl-config"
}

# Four sources: built directly, without its autotools.
build_sdlnet() {
  unpack sdl-net1.2 "$sdlnet_v"
  local f
  (cd "$work/sdl-net1.2" &&
    for f in SDLnet SDLnetTCP SDLnetUDP SDLnetselect; do
      quiet "$cc" $cflags -I"$sysroot/usr/include/SDL" -D_GNU_SOURCE=1 -c "$f.c" -o "$f.o"
    done &&
    quiet "$target-ar" rcs libSDL_net.a SDLnet.o SDLnetTCP.o SDLnetUDP.o SDLnetselect.o &&
    install -m 644 libSDL_net.a "$sysroot/usr/lib/" &&
    install -m 644 SDL_net.h "$sysroot/usr/include/SDL/" &&
    sed -e 's|@prefix@|/usr|; s|@exec_prefix@|${prefix}|; s|@libdir@|${exec_prefix}/lib|' \
        -e 's|@includedir@|${prefix}/include|; s|@SDL_VERSION@|1.2.4|' \
        -e "s|@VERSION@|${sdlnet_v%%-*}|" SDL_net.pc.in >"$sysroot/usr/lib/pkgconfig/SDL_net.pc")
}

# The parts CMake builds, with a toolchain file of their own.
cmake_part() {
  local name=$1 dir=$2
  shift 2
  cat >"$work/cross.cmake" <<EOF
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER $out/bin/$cc)
set(CMAKE_CXX_COMPILER $out/bin/$cxx)
set(CMAKE_SYSROOT $sysroot)
set(CMAKE_C_FLAGS_INIT "$cflags")
set(CMAKE_CXX_FLAGS_INIT "$cflags")
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
EOF
  rm -rf "${work:?}/$name-build"
  quiet cmake -S "$dir" -B "$work/$name-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$work/cross.cmake" -DCMAKE_INSTALL_PREFIX=/usr \
    -DCMAKE_INSTALL_LIBDIR=lib -DBUILD_SHARED_LIBS=OFF "$@"
  quiet nice -n 15 cmake --build "$work/$name-build" -j "$jobs"
  quiet env DESTDIR="$sysroot" cmake --install "$work/$name-build"
}

build_expat() {
  unpack expat "$expat_v"
  # Debian's security fixes test `XML_DTD == 1`, as its configure defines it;
  # CMake's header defines the macro empty.
  sed -i 's/^#cmakedefine XML_DTD$/#cmakedefine XML_DTD 1/' "$work/expat/expat/expat_config.h.cmake"
  cmake_part expat "$work/expat/expat" -DEXPAT_BUILD_TOOLS=OFF -DEXPAT_BUILD_EXAMPLES=OFF \
    -DEXPAT_BUILD_TESTS=OFF -DEXPAT_BUILD_DOCS=OFF -DEXPAT_SHARED_LIBS=OFF
  grep -qx '#define XML_DTD 1' "$work/expat-build/expat_config.h"
}

build_googletest() {
  unpack googletest "$gtest_v"
  cmake_part googletest "$work/googletest" -DINSTALL_GTEST=ON -DBUILD_GMOCK=ON
}

# The proof: a program using the C++ runtime and every library runs as an ARMv4T,
# and holds no instruction the handheld lacks.
build_probe() {
  local here
  here=$(dirname "$(realpath "$0")")
  quiet "$out/bin/$cxx" -std=c++17 -O2 -Wall -Wextra -static $cflags \
    $(pkg-config --cflags sdl SDL_net expat) "$here/armv4t_probe/probe.cpp" \
    $(pkg-config --static --libs SDL_net sdl expat) -latomic -o "$work/probe"
  quiet env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy qemu-arm -cpu ti925t "$work/probe"
  quiet "$here/check-armv4t-code.sh" "$work/probe"
}

part base "kernel headers $linux_v, binutils"
part musl "musl $musl_v"
part gcc "gcc $gcc_v (C and C++; the longest part)"
part sdl "SDL $sdl_v"
part sdlnet "SDL_net $sdlnet_v"
part expat "Expat $expat_v"
part googletest "GoogleTest $gtest_v"

# Links that name an absolute path would lead out of the sysroot.
while IFS= read -r -d '' link; do
  case $(readlink "$link") in
    "$sysroot"/*|/usr/include/boost) ;;
    /*) ln -sfnr "$sysroot$(readlink "$link")" "$link" ;;
  esac
done < <(find "$sysroot" -type l -lname '/*' -print0)

part probe "probe"

{
  echo "$versions"
  echo "target $target ($cpu_flags), static"
  echo "musl $musl_v"
  echo "gcc $gcc_v (upstream 12.2.0: C, C++; libgcc, libstdc++, libatomic)"
  echo "binutils $(dpkg-query -W -f='${Version}' binutils-arm-linux-gnueabi) (Debian's armel build)"
  echo "linux headers $linux_v"
  echo "SDL $sdl_v"
  echo "SDL_net $sdlnet_v"
  echo "Expat $expat_v"
  echo "GoogleTest $gtest_v"
  echo "Boost headers $(dpkg-query -W -f='${Version}' libboost-dev) (the build machine's)"
} >"$out/versions.new"
mv "$out/versions.new" "$out/versions"
rm -rf "$work"
ln -sfn "$tag" "$cache/armv4t"
step "done: $out"
echo "$out"
