#!/usr/bin/env bash
# The Debian package: builds it with CPack from the main build, unpacks it into
# a scratch root (dpkg -x: nothing is installed on this machine), checks its
# control fields, its layout and the desktop files with their validators, then
# starts the installed programs from the scratch root: the command-line tool on
# a phrase, and the window program under the offscreen platform with a probe
# preloaded that reports the status bar once the dictionary is loaded.
set -euo pipefail
root=${1:?usage: 50-package.sh REPO_ROOT}
build=$root/build

fail() {
  echo "50-package: $*" >&2
  exit 1
}

[[ -f $build/CMakeCache.txt ]] || fail "no main build in $build"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# --- Build and unpack ----------------------------------------------------------

(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) ||
  { cat "$work/cpack.log" >&2; fail "cpack failed"; }
debs=("$work"/out/*.deb)
((${#debs[@]} == 1)) || fail "expected one .deb, found: ${debs[*]}"
deb=${debs[0]}
echo "package: $(basename "$deb")"

field() { dpkg-deb --field "$deb" "$1"; }
[[ $(field Package) == kirjainlaari ]] || fail "Package is '$(field Package)'"
[[ $(field Section) == text ]] || fail "Section is '$(field Section)'"
[[ -n $(field Maintainer) ]] || fail "no Maintainer"
depends=$(field Depends)
for lib in libqt6widgets6 libstdc++6 libc6; do
  [[ $depends == *"$lib"* ]] || fail "Depends lacks $lib: $depends"
done
[[ $(field Recommends) == *xdg-utils* ]] || fail "Recommends lacks xdg-utils"

# Whether the dependencies resolve on this system, without installing anything.
if ! apt-get install --simulate --no-install-recommends -o Debug::NoLocking=1 "$deb" >"$work/apt.log" 2>&1; then
  cat "$work/apt.log" >&2
  fail "the package's dependencies do not resolve"
fi

dest=$work/root
dpkg-deb -x "$deb" "$dest"
appdir=$dest/usr/lib/kirjainlaari

# --- Layout ------------------------------------------------------------------------

# Every program of the main build is in the package, in the program folder,
# with a relative link in /usr/bin that resolves inside the scratch root.
programs=()
for program in kirjainlaari kirjainlaari-cli; do
  [[ -x $build/bin/$program ]] || continue
  programs+=("$program")
  [[ -x $appdir/$program && ! -L $appdir/$program ]] || fail "$program is not in usr/lib/kirjainlaari"
  link=$dest/usr/bin/$program
  [[ -L $link ]] || fail "usr/bin/$program is not a link"
  [[ $(readlink "$link") != /* ]] || fail "usr/bin/$program links to an absolute path"
  [[ $(readlink -f "$link") == "$(readlink -f "$appdir/$program")" ]] || fail "usr/bin/$program links elsewhere"
  # The project's libraries are static and Qt is in the system's paths.
  if readelf -d "$appdir/$program" | grep -Eq 'RPATH|RUNPATH'; then
    fail "$program carries an RPATH: $(readelf -d "$appdir/$program" | grep -E 'RPATH|RUNPATH')"
  fi
done
((${#programs[@]} > 0)) || fail "the main build has no programs in $build/bin"

for file in suomi.dic suomi.dic.freq suomi.dic.gram suomi.dic.alku ohjeet/index.html; do
  [[ -f $root/resources/$file ]] || continue
  cmp -s "$root/resources/$file" "$appdir/$file" || fail "$file is not in usr/lib/kirjainlaari"
done
[[ -f $dest/usr/share/doc/kirjainlaari/copyright ]] || fail "no copyright file"

# --- Desktop integration -----------------------------------------------------------

if [[ " ${programs[*]} " == *" kirjainlaari "* ]]; then
  desktops=("$dest"/usr/share/applications/*.desktop)
  metainfos=("$dest"/usr/share/metainfo/*.metainfo.xml)
  [[ -f ${desktops[0]} && -f ${metainfos[0]} ]] || fail "no desktop entry or metainfo"
  desktop-file-validate "${desktops[@]}" || fail "desktop-file-validate"
  appstreamcli validate --no-net "${metainfos[@]}" || fail "appstreamcli validate"
  id=$(basename "${desktops[0]}" .desktop)
  grep -qx "Icon=$id" "${desktops[0]}" || fail "the desktop entry names another icon than $id"
  for size in 16 32 48 64 128 256; do
    icon=$dest/usr/share/icons/hicolor/${size}x${size}/apps/$id.png
    file -b "$icon" | grep -q "PNG image data, $size x $size," || fail "no ${size}x${size} icon $id.png"
  done
  # The desktop's icon is drawn after the window's own; the window icon's size is
  # the window icon itself, so a changed window icon shows here.
  if [[ -f $root/resources/kirjainlaari.png ]]; then
    size=$(file -b "$root/resources/kirjainlaari.png" | sed -n 's/^PNG image data, \([0-9]*\) x .*/\1/p')
    cmp -s "$root/resources/kirjainlaari.png" "$dest/usr/share/icons/hicolor/${size}x${size}/apps/$id.png" ||
      fail "the ${size}x${size} icon is not the window icon: run packaging/icons/make-icons.sh"
  fi
fi

# --- The installed command-line tool ---------------------------------------------

if [[ " ${programs[*]} " == *" kirjainlaari-cli "* ]]; then
  # "Kirjainlaari" itself, from a folder without a dictionary: the tool must
  # find the one beside itself (through the link), give anagrams, and every
  # row must use exactly the phrase's letters.
  phrase=kirjainlaari
  out=$(cd "$work" && timeout 120 "$dest/usr/bin/kirjainlaari-cli" --max-words 2 --limit 20 "$phrase" \
    2>"$work/cli.err") || { cat "$work/cli.err" >&2; fail "kirjainlaari-cli failed"; }
  [[ -n $out ]] || { cat "$work/cli.err" >&2; fail "kirjainlaari-cli found no anagram"; }
  letters() { tr -d ' \n' <<<"$1" | fold -w1 | LC_ALL=C sort | tr -d '\n'; }
  while IFS= read -r row; do
    [[ $(letters "$row") == "$(letters "$phrase")" ]] || fail "kirjainlaari-cli row '$row' is no anagram of $phrase"
  done <<<"$out"
  echo "kirjainlaari-cli: $(wc -l <<<"$out") anagrams of $phrase, the first: $(head -n1 <<<"$out")"
fi

# --- The installed window program --------------------------------------------------

if [[ " ${programs[*]} " == *" kirjainlaari "* ]]; then
  probe=$build/tests/kl_status_probe.so
  [[ -f $probe ]] || fail "no probe library $probe (built with the tests)"
  mkdir -p "$work/home" "$work/config" "$work/runtime"
  chmod 700 "$work/runtime"
  status=0
  (cd "$work" && env HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" \
    QT_QPA_PLATFORM=offscreen LD_PRELOAD="$probe" \
    timeout 60 "$dest/usr/bin/kirjainlaari") >"$work/program.out" 2>"$work/program.err" || status=$?
  grep '^KL-PROBE' "$work/program.err" || true
  ((status == 0)) || { cat "$work/program.err" >&2; fail "the installed program ended with status $status"; }
  grep -q '^KL-PROBE window: ' "$work/program.err" || { cat "$work/program.err" >&2; fail "the probe saw no main window"; }
  if grep -q '^KL-PROBE message: ' "$work/program.err"; then
    fail "the installed program showed a message at start-up"
  fi
  grep -Eq '^KL-PROBE status 0: [1-9][0-9]* sanaa muistissa$' "$work/program.err" ||
    fail "the first status panel does not show a loaded dictionary"
  # Closing the window saved the settings into the scratch configuration.
  [[ -f $work/config/KirjainLaari/registry.reg ]] || fail "no settings saved under XDG_CONFIG_HOME"
fi

echo "50-package: ok"
