#!/usr/bin/env bash
# Links Wine's stock UI fonts to WenQuanYi Micro Hei, so Chinese labels are
# legible in a non-Chinese locale (Windows links its UI fonts to a CJK face
# itself). Runs once per prefix.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
prefix=${COBRANTH_WINEPREFIX:-$top/build/wine/prefix}
stamp="$prefix/.cobranth-cjk-fonts"
[ -f "$stamp" ] && exit 0

key='HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink'
for face in "Tahoma" "MS Shell Dlg" "MS Shell Dlg 2" "Microsoft Sans Serif" "Segoe UI"; do
  "$top/scripts/wine-run.sh" reg add "$key" /v "$face" /t REG_MULTI_SZ \
    /d 'wqy-microhei.ttc,WenQuanYi Micro Hei' /f >/dev/null 2>&1
done
WINEPREFIX="$prefix" wineserver -w
touch "$stamp"
