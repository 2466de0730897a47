#!/bin/sh
# Wraps one PNG image into an ICO file: a six-byte header, one sixteen-byte
# directory entry, then the PNG data unchanged (Windows reads PNG-compressed
# icon images). Usage: png_to_ico.sh IMAGE.png OUT.ico
set -eu
png=$1
out=$2

byte() { printf '%b' "\\0$(printf '%03o' "$1")"; }
le32() { byte $(($1 & 255)); byte $((($1 >> 8) & 255)); byte $((($1 >> 16) & 255)); byte $((($1 >> 24) & 255)); }
be32_at() { od -An -tu1 -j "$2" -N4 "$1" | awk '{ print (($1 * 256 + $2) * 256 + $3) * 256 + $4 }'; }

if [ "$(od -An -c -j1 -N3 "$png" | tr -d ' ')" != "PNG" ]; then
  echo "png_to_ico: $png is not a PNG image" >&2
  exit 1
fi
width=$(be32_at "$png" 16)
height=$(be32_at "$png" 20)
if [ "$width" -lt 1 ] || [ "$width" -gt 256 ] || [ "$height" -lt 1 ] || [ "$height" -gt 256 ]; then
  echo "png_to_ico: $png is ${width}x${height}; an icon is at most 256x256" >&2
  exit 1
fi
size=$(wc -c <"$png")
tmp=$out.tmp
{
  byte 0; byte 0; byte 1; byte 0; byte 1; byte 0          # reserved, type 1 (icon), one image
  byte $((width & 255)); byte $((height & 255))          # 256 is written as 0
  byte 0; byte 0                                         # no palette, reserved
  byte 1; byte 0; byte 32; byte 0                        # one plane, 32 bits per pixel
  le32 "$size"
  le32 22                                                # the image follows header and entry
  cat "$png"
} >"$tmp"
mv "$tmp" "$out"
