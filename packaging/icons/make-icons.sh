#!/usr/bin/env bash
# Renders the program icon into the hicolor sizes that the package installs
# (packaging/icons/hicolor/<N>x<N>/apps/kirjainlaari.png). The PNGs are
# committed, so building needs no renderer; run this again after the picture
# changes. Needs rsvg-convert (Debian package librsvg2-bin).
#
# kirjainlaari.svg is the window icon's drawing (resources/kirjainlaari.png, made
# by resources/pictures/draw_pictures.cpp) at 256 x 256; every size is rendered
# from it, except the window icon's own size, which is the window icon itself.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
window_icon=$root/resources/kirjainlaari.png

window_size=""
if [[ -f $window_icon ]]; then
  window_size=$(file -b "$window_icon" | sed -n 's/^PNG image data, \([0-9]*\) x \1,.*/\1/p')
fi

rm -rf "$here/hicolor"
for size in 16 32 48 64 128 256; do
  out=$here/hicolor/${size}x${size}/apps/kirjainlaari.png
  mkdir -p "$(dirname "$out")"
  if [[ $size == "$window_size" ]]; then
    cp "$window_icon" "$out"
  else
    rsvg-convert -w "$size" -h "$size" "$here/kirjainlaari.svg" -o "$out"
  fi
done
file "$here"/hicolor/*/apps/*.png
