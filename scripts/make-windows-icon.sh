#!/usr/bin/env bash
# Makes the Windows program's icon from the maker's logo: the logo drawn (rsvg-convert) across a
# rounded square of the page's ground colour, at each size Windows shows (16 to 256 pixels), packed
# into one .ico file (ImageMagick). Run by the Windows build (cmake/WindowsResources.cmake).
# Usage: make-windows-icon.sh LOGO.svg OUT.ico
set -euo pipefail
logo="$1" out="$2"
ground='#E3E5E8'
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

layers=()
for size in 16 24 32 48 256; do
  # A margin of one sixteenth on each side; the wide logo keeps its proportions.
  width=$(( size - 2 * (size / 16 > 0 ? size / 16 : 1) ))
  corner=$(( size / 6 ))
  rsvg-convert --width "$width" --keep-aspect-ratio --output "$work/logo-$size.png" "$logo"
  convert -size "${size}x${size}" xc:none -fill "$ground" \
          -draw "roundrectangle 0,0,$(( size - 1 )),$(( size - 1 )),$corner,$corner" \
          "$work/logo-$size.png" -gravity center -composite "PNG32:$work/icon-$size.png"
  layers+=("$work/icon-$size.png")
done

convert "${layers[@]}" "ICO:$out.part"
mv "$out.part" "$out"
