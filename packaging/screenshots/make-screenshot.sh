#!/usr/bin/env bash
# Takes the main window's screenshot for the AppStream metainfo: runs
# scripts/screenshot.sh (the real program under a virtual X display with a
# window manager, after a run on the bundled dictionary) and cuts the framed
# window out of the screen's
# picture. The result, packaging/screenshots/paaikkuna.png, is committed; run
# this again when the window changes. Needs imagemagick (convert).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

bash "$root/scripts/screenshot.sh" "$work" >/dev/null
# The screen is black around the framed window: trim it.
convert "$work/main.png" -trim +repage -strip "$here/paaikkuna.png"
file "$here/paaikkuna.png"
