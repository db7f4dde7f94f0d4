#!/usr/bin/env bash
# Draws Cobranth.ico: two overlapping pool sheets (source, target) with an
# arrow between them, at the sizes Windows asks for. Needs ImageMagick.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

convert -size 256x256 xc:none \
  -fill '#2f6db5' -stroke '#1b3f6b' -strokewidth 8 -draw 'roundrectangle 20,36 150,220 18,18' \
  -fill '#e8a33c' -stroke '#8a5a16' -strokewidth 8 -draw 'roundrectangle 106,36 236,220 18,18' \
  -stroke none -fill '#ffffff' \
  -draw 'rectangle 44,80 126,94' -draw 'rectangle 44,118 126,132' -draw 'rectangle 44,156 126,170' \
  -fill '#1b3f6b' -draw 'polygon 98,118 170,118 170,96 214,128 170,160 170,138 98,138' \
  -depth 8 "$tmp/icon-256.png"

for s in 16 24 32 48 64; do
  convert "$tmp/icon-256.png" -resize ${s}x${s} "$tmp/icon-$s.png"
done
convert "$tmp/icon-16.png" "$tmp/icon-24.png" "$tmp/icon-32.png" "$tmp/icon-48.png" \
  "$tmp/icon-64.png" "$tmp/icon-256.png" "$here/Cobranth.ico"
