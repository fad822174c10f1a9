#!/usr/bin/env bash
# Renders the program icon into the hicolor sizes that the package installs
# (packaging/icons/hicolor/<N>x<N>/apps/kirjainlaari.png). The PNGs are
# committed, so building needs no renderer; run this again after the picture
# changes. Needs rsvg-convert (Debian package librsvg2-bin).
#
# The picture is the first of: resources/icon.svg, resources/icon.png (the
# program's own icon, as the window uses it), packaging/icons/kirjainlaari.svg.
# A scalable copy is installed only when the picture is an SVG.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)

source=""
for candidate in "$root/resources/icon.svg" "$root/resources/icon.png" "$here/kirjainlaari.svg"; do
  if [[ -f $candidate ]]; then
    source=$candidate
    break
  fi
done
echo "icon picture: ${source#"$root"/}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
svg=$source
if [[ $source == *.png ]]; then
  # rsvg-convert reads only SVG: wrap the bitmap in one so that it can scale it.
  read -r width height < <(file -b "$source" | sed -n 's/.*, \([0-9]*\) x \([0-9]*\),.*/\1 \2/p')
  svg=$work/icon.svg
  {
    printf '<svg xmlns="http://www.w3.org/2000/svg" width="%s" height="%s">' "$width" "$height"
    printf '<image width="%s" height="%s" href="data:image/png;base64,' "$width" "$height"
    base64 -w0 "$source"
    printf '"/></svg>\n'
  } >"$svg"
fi

rm -rf "$here/hicolor"
for size in 16 32 48 64 128 256; do
  mkdir -p "$here/hicolor/${size}x${size}/apps"
  rsvg-convert -w "$size" -h "$size" "$svg" -o "$here/hicolor/${size}x${size}/apps/kirjainlaari.png"
done
if [[ $source == *.svg ]]; then
  mkdir -p "$here/hicolor/scalable/apps"
  cp "$source" "$here/hicolor/scalable/apps/kirjainlaari.svg"
fi
find "$here/hicolor" -type f | sort
