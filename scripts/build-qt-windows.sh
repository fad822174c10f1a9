#!/usr/bin/env bash
# Builds Qt for 64-bit Windows from Debian's own qt6-base source, of the same
# version as the host Qt, with the MinGW cross compilers, and installs it into
# a cache outside the source tree. Debian ships no Qt for MinGW, but its source
# package is reachable and verified like any package, and the host Qt supplies
# the build tools (moc, rcc, uic), so only the libraries are built.
#
# The cache folder is keyed by the Qt package version and a digest of the
# configuration (options, compiler, MinGW headers), so a second run with the
# same inputs finds it and returns at once; any change builds a new one. The
# build tree (about 1 GB) is deleted once the result is installed.
#
#   scripts/build-qt-windows.sh            builds or reuses; prints the Qt folder last
#   KL_QT_JOBS=N                           parallel jobs (default: 8, or fewer cores)
#   KL_QT_KEEP_BUILD=1                     keep the build tree (for debugging a failure)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

log() { echo "build-qt-windows: $*" >&2; }
die() { log "$*"; exit 1; }

sudo_cmd=()
[[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)

# What the build needs: the host Qt (its tools and its CMake files give the
# host path), the cross compilers, and dpkg-source to unpack the source.
bash "$root/scripts/install-deps.sh" qt6-base-dev qt6-base-dev-tools \
  g++-mingw-w64-x86-64-posix cmake ninja-build dpkg-dev xz-utils

version=$(dpkg-query -W -f='${Version}' qt6-base-dev)
upstream=${version%%+*}
upstream=${upstream%%-*}

toolchain="$root/cmake/mingw-w64-x86_64.cmake"
cxx=x86_64-w64-mingw32-g++-posix

# Only what the program and its tests use: Core, Gui, Widgets, PrintSupport,
# Test and the Windows platform and style plugins. Notes on the choices:
# - the dfsg source lacks src/3rdparty/wintab and MinGW has no wintab.h, so
#   tablet events are left out;
# - direct2d stays on: without it Qt6PrintSupport does not link;
# - the bundled third-party libraries, since MinGW has none of them.
configure_options=(
  -release -shared -nomake examples -nomake tests
  -no-opengl -no-dbus -no-icu -no-glib
  -qt-zlib -qt-pcre -qt-libpng -qt-libjpeg -qt-freetype -qt-harfbuzz -qt-doubleconversion
  -no-feature-sql -no-feature-network -no-feature-concurrent -no-feature-xml
  -no-feature-zstd -no-feature-vulkan -no-feature-tabletevent
  -qt-host-path /usr
)
cmake_options=(
  -DCMAKE_TOOLCHAIN_FILE="$toolchain"
  -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
)

# The key: the source's version and whatever changes the result.
recipe=$(
  printf '%s\n' "$version" "${configure_options[@]}"
  "$cxx" --version | head -n1
  dpkg-query -W -f='${Version}\n' mingw-w64-x86-64-dev
  # The toolchain's compilers and search roots (its emulator and link flags
  # for the project's programs do not change Qt).
  grep -E 'CMAKE_(SYSTEM|C_|CXX_|RC_|FIND_ROOT)' "$toolchain"
)
digest=$(printf '%s' "$recipe" | sha256sum | cut -c1-12)
cache_root="${XDG_CACHE_HOME:-$HOME/.cache}/kirjainlaari"
prefix="$cache_root/qt-$upstream-mingw-w64-x86_64-$digest"
stamp="$prefix/kirjainlaari-qt-build.txt"

if [[ -f $stamp ]]; then
  log "reusing $prefix"
  echo "$prefix"
  exit 0
fi

mkdir -p "$cache_root"
# One build at a time per cache: a second caller waits, then reuses.
exec 9>"$prefix.lock"
flock 9
if [[ -f $stamp ]]; then
  log "reusing $prefix (built meanwhile)"
  echo "$prefix"
  exit 0
fi
rm -rf "$prefix"   # a build that stopped half-way

jobs=${KL_QT_JOBS:-$(($(nproc) < 8 ? $(nproc) : 8))}
work=$(mktemp -d "${TMPDIR:-/tmp}/kl-qt-build-XXXXXX")
chmod 755 "$work"  # apt fetches as its own user
cleanup() {
  if [[ ${KL_QT_KEEP_BUILD:-0} == 1 ]]; then
    log "build tree kept in $work"
  else
    rm -rf "$work"
  fi
}
trap cleanup EXIT
start=$SECONDS

# --- The source ----------------------------------------------------------------

has_source() {
  # (grep reads it all: cut off at a first match, apt-cache would fail the pipe)
  apt-cache showsrc --only-source qt6-base 2>/dev/null | grep -x "Version: $version" >/dev/null
}

# A deb-src entry for the machine's own Debian release, on the same mirror and
# with the same keyring as its deb entry, in a file of its own. Only that
# file's index is fetched, so the other lists stay as they are.
add_source_entry() {
  local codename uri keyring list
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  [[ -n $codename ]] || die "the Debian release is not known (/etc/os-release has no VERSION_CODENAME)"
  read -r uri keyring < <(python3 - "$codename" <<'EOF'
import glob, re, sys
codename = sys.argv[1]
# deb822 files first (Debian 12's default), then one-line lists.
for path in sorted(glob.glob('/etc/apt/sources.list.d/*.sources')):
    for block in re.split(r'\n\s*\n', open(path).read()):
        fields = {}
        for line in block.splitlines():
            if ':' in line and not line.startswith(('#', ' ')):
                key, value = line.split(':', 1)
                fields[key.strip().lower()] = value.strip()
        if ('deb' in fields.get('types', '').split()
                and codename in fields.get('suites', '').split()
                and fields.get('enabled', 'yes') != 'no'):
            print(fields['uris'].split()[0],
                  fields.get('signed-by', '/usr/share/keyrings/debian-archive-keyring.gpg'))
            sys.exit(0)
for path in ['/etc/apt/sources.list'] + sorted(glob.glob('/etc/apt/sources.list.d/*.list')):
    try:
        lines = open(path).read().splitlines()
    except OSError:
        continue
    for line in lines:
        m = re.match(r'\s*deb\s+(\[[^]]*\]\s+)?(\S+)\s+(\S+)', line)
        if m and m.group(3) == codename:
            signed = re.search(r'signed-by=(\S+?)[\] ]', m.group(1) or '')
            print(m.group(2), signed.group(1) if signed else '/usr/share/keyrings/debian-archive-keyring.gpg')
            sys.exit(0)
sys.exit(1)
EOF
  ) || die "no deb entry for $codename in /etc/apt: add a deb-src entry for qt6-base by hand"
  list=/etc/apt/sources.list.d/kirjainlaari-deb-src.sources
  log "adding $list (deb-src $uri $codename main)"
  printf 'Types: deb-src\nURIs: %s\nSuites: %s\nComponents: main\nSigned-By: %s\n' \
    "$uri" "$codename" "$keyring" | "${sudo_cmd[@]}" tee "$list" >/dev/null
  "${sudo_cmd[@]}" apt-get update -qq -o Dir::Etc::sourcelist="$list" \
    -o Dir::Etc::sourceparts=- -o APT::Get::List-Cleanup=0
}

has_source || add_source_entry
has_source || die "qt6-base $version is not in the source indexes"

# apt-get verifies the files against the hashes of the signed source index
# and dpkg-source unpacks them with Debian's patches applied.
log "fetching qt6-base $version"
(cd "$work" && apt-get source -qq --only-source "qt6-base=$version" >/dev/null)
src=$(find "$work" -maxdepth 1 -type d -name "qt6-base-*" | head -n1)
[[ -n $src && -x $src/configure ]] || die "the unpacked source has no configure script"

# --- Configure, build, install ---------------------------------------------------

mkdir -p "$work/build"
cd "$work/build"
t0=$SECONDS
log "configuring for x86_64-w64-mingw32"
"$src/configure" -prefix "$prefix" "${configure_options[@]}" -- "${cmake_options[@]}" \
  >"$work/configure.log" 2>&1 || { tail -n 60 "$work/configure.log" >&2; die "configure failed"; }
t1=$SECONDS
log "building with $jobs jobs"
cmake --build . --parallel "$jobs" >"$work/build.log" 2>&1 ||
  { grep -E -B2 -A12 'error|FAILED' "$work/build.log" | head -n 80 >&2; die "build failed"; }
t2=$SECONDS
cmake --install . >"$work/install.log" 2>&1 || { tail -n 40 "$work/install.log" >&2; die "install failed"; }
t3=$SECONDS

# Qt is used under the LGPL and linked dynamically: its licence texts and
# Debian's copyright file go beside the libraries, and from there into the
# Windows package, with a note of the source that made them.
mkdir -p "$prefix/licenses"
cp "$src"/LICENSE.* "$prefix/licenses/" 2>/dev/null || true
[[ -d $src/LICENSES ]] && cp "$src"/LICENSES/* "$prefix/licenses/"
cp "$src/debian/copyright" "$prefix/licenses/copyright"
ls "$prefix"/licenses/*L*GPL* >/dev/null 2>&1 || die "the source has no LGPL licence text"
{
  echo "Qt $upstream for Windows (x86_64-w64-mingw32), built from Debian's source"
  echo "package qt6-base $version with Debian's patches, configured with:"
  echo "  ${configure_options[*]}"
  echo "The source is available from Debian's archive as that package and version."
} >"$prefix/licenses/SOURCE.txt"

size=$(du -sm "$prefix" | cut -f1)
build_size=$(du -sm "$work/build" | cut -f1)
{
  echo "qt6-base $version, configuration $digest"
  echo "configure ${configure_options[*]} -- ${cmake_options[*]}"
  echo "jobs $jobs on $(nproc) cores"
  echo "configure $((t1 - t0)) s, build $((t2 - t1)) s, install $((t3 - t2)) s"
  echo "installed ${size} MB, build tree ${build_size} MB"
} >"$prefix/kirjainlaari-qt-build.tmp"
mv "$prefix/kirjainlaari-qt-build.tmp" "$stamp"
sed 's/^/build-qt-windows: /' "$stamp" >&2
log "total $((SECONDS - start)) s"
echo "$prefix"
