#!/usr/bin/env bash
# Prepares the Wine prefix for the window, once per prefix:
# - links Wine's stock UI fonts to WenQuanYi Micro Hei, so Chinese labels are
#   legible in a non-Chinese locale (Windows links its UI fonts to a CJK face
#   itself);
# - lets the GUI test program's windows go unmanaged: without a window
#   manager on the virtual display Wine waits two seconds for each managed
#   window it hides. Cobranth.exe itself stays managed.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
prefix=${COBRANTH_WINEPREFIX:-$top/build/wine/prefix}
stamp="$prefix/.cobranth-gui-setup-1"
[ -f "$stamp" ] && exit 0

wine_reg() { "$top/scripts/wine-run.sh" reg add "$@" /f >/dev/null 2>&1; }

links='HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink'
for face in "Tahoma" "MS Shell Dlg" "MS Shell Dlg 2" "Microsoft Sans Serif" "Segoe UI"; do
  wine_reg "$links" /v "$face" /t REG_MULTI_SZ /d 'wqy-microhei.ttc,WenQuanYi Micro Hei'
done
wine_reg 'HKCU\Software\Wine\AppDefaults\gui_main_window.exe\X11 Driver' /v Managed /t REG_SZ /d N
touch "$stamp"
