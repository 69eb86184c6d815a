#!/usr/bin/env bash
# Makes the sysroot of the 32-bit ARM build from Debian's own armel packages:
#   tools/make-armel-sysroot.sh DIR
# DIR/root is the sysroot (for arm-linux-gnueabi-g++ --sysroot and qemu-arm -L),
# DIR/debs keeps the downloaded packages. A second run with the same package set
# does nothing, and fetches nothing.
#
# The armel development packages cannot be installed beside the amd64 ones here
# (multiarch wants identical versions of shared packages, and the security updates
# are served for amd64 only), so their dependency closure is downloaded and unpacked
# with dpkg -x instead of installed. Needs root, or sudo, for the apt steps.
set -euo pipefail

if [ $# -ne 1 ] || [ -z "$1" ]; then
  echo "usage: $0 DIR" >&2
  exit 2
fi
dir=$1

# What the engine and its tests build against; everything else follows from these.
roots=(
  libsdl1.2-dev:armel libsdl-net1.2-dev:armel libexpat1-dev:armel libboost-dev:armel
  libgtest-dev:armel libgmock-dev:armel libc6-dev:armel libstdc++-12-dev:armel
)

# The sysroot is made again (from the cached packages) when the package set or
# this script changes.
stamp=$dir/stamp
made_by="${roots[*]} $(sha256sum <"$0" | cut -c1-16)"
if [ -f "$stamp" ] && [ -d "$dir/root" ] && [ "$(head -n 1 "$stamp")" = "$made_by" ]; then
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  sudo=()
  # The downloads land in the build tree, which apt's own user may not reach.
  apt_download=(apt-get -qq -o APT::Sandbox::User=root download)
else
  sudo=(sudo)
  apt_download=(apt-get -qq download)
fi

if ! dpkg --print-foreign-architectures | grep -qx armel; then
  echo "Adding the armel architecture to apt"
  "${sudo[@]}" dpkg --add-architecture armel
fi
if ! apt-cache show libc6:armel >/dev/null 2>&1; then
  "${sudo[@]}" apt-get update -qq
fi

# The dependency closure, recommends and suggests left out. apt-cache follows
# every alternative (and every provider of a virtual package); of those, only the
# first is taken here, as apt would: following every one brings in packages that
# overwrite each other's files when unpacked into one tree (the SDL 1.2 shim over
# SDL 2 beside SDL 1.2 itself). Packages of the build machine's own architecture,
# which armel packages may depend on for their programs, are left out;
# architecture-independent ones are kept (headers, the GoogleTest sources).
graph=$(apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks \
          --no-replaces --no-enhances "${roots[@]}")
# "package dependency" for the first alternative of each of a package's dependencies.
edges=$(printf '%s\n' "$graph" | awk '
  /^[^ ]/ { package = $1; prev_alt = 0; want_provider = 0; next }
  /^ [ |][A-Za-z]+: / {
    is_alt = substr($0, 2, 1) == "|"
    if (!prev_alt) chosen = 0
    want_provider = 0
    if (!chosen) {
      if ($2 ~ /^</) want_provider = 1
      else { print package, $2; chosen = 1 }
    }
    prev_alt = is_alt
    next
  }
  /^    / { if (want_provider) { print package, $1; want_provider = 0; chosen = 1 } }
')
declare -A keep=()
mapfile -t unqualified < <(printf '%s\n' "$edges" | awk '$2 !~ /:/ { print $2 }' | sort -u)
if [ ${#unqualified[@]} -gt 0 ]; then
  while read -r p; do keep[$p]=1; done < <(
    apt-cache show --no-all-versions "${unqualified[@]}" 2>/dev/null |
      awk '/^Package:/ { p = $2 } /^Architecture: all$/ { print p }' | sort -u)
fi
declare -A depends_on=()
while read -r from to; do
  case $to in
    *:armel) ;;
    *:*) continue ;;
    *) [ -n "${keep[$to]:-}" ] || continue ;;
  esac
  depends_on[$from]+=" $to"
done <<<"$edges"
declare -A seen=()
frontier=("${roots[@]}")
for p in "${roots[@]}"; do seen[$p]=1; done
while [ ${#frontier[@]} -gt 0 ]; do
  next=()
  for p in "${frontier[@]}"; do
    for q in ${depends_on[$p]:-}; do
      [ -n "${seen[$q]:-}" ] && continue
      seen[$q]=1
      next+=("$q")
    done
  done
  frontier=("${next[@]}")
done

# Every package's file, downloaded once into the cache.
mkdir -p "$dir/debs"
fetch() {
  local listing f name
  listing=$(apt-get download --print-uris -qq "${!seen[@]}") || return 1
  mapfile -t files < <(printf '%s\n' "$listing" | awk '{ print $2 }' | sort)
  local missing=()
  for f in "${files[@]}"; do
    [ -f "$dir/debs/$f" ] && continue
    name=${f%%_*}
    case $f in
      *_armel.deb) missing+=("$name:armel") ;;
      *) missing+=("$name") ;;
    esac
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Downloading ${#missing[@]} armel packages into $dir/debs"
  (cd "$dir/debs" && "${apt_download[@]}" "${missing[@]}")
}
if ! fetch; then
  # The package lists name versions the archive no longer holds: read them again.
  "${sudo[@]}" apt-get update -qq
  fetch
fi

echo "Unpacking ${#files[@]} armel packages into $dir/root"
rm -rf "$dir/root.new"
mkdir -p "$dir/root.new"
for f in "${files[@]}"; do
  dpkg -x "$dir/debs/$f" "$dir/root.new"
done
# Links that name an absolute path (libexpat.so -> /lib/...) would lead out of the
# sysroot, into the build machine's own files: make them relative.
while IFS= read -r -d '' link; do
  ln -sfnr "$dir/root.new$(readlink "$link")" "$link"
done < <(find "$dir/root.new" -type l -lname '/*' -print0)
rm -rf "$dir/root"
mv "$dir/root.new" "$dir/root"
{ echo "$made_by"; printf '%s\n' "${files[@]}"; } >"$stamp"
