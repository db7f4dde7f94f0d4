#!/usr/bin/env bash
# Builds the Windows program and opens its window under Wine. Without a
# display it starts a private virtual one, opens the window loading nothing,
# saves a screenshot to build/screenshot.png, closes the program and exits 0.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$top"

bash scripts/install-deps.sh
cmake -S . -B build/win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
cmake --build build/win --target Cobranth

exe=build/win/bin/Cobranth.exe
export COBRANTH_WINEPREFIX=${COBRANTH_WINEPREFIX:-$top/build/wine/prefix}

display_answers() { [ -n "${DISPLAY:-}" ] && xdpyinfo -display "$DISPLAY" >/dev/null 2>&1; }

if display_answers; then
  # Chinese labels legible in any locale (a no-op once done for the prefix).
  bash tests/gui/wine-gui-setup.sh
  exec scripts/wine-run.sh "$exe"
fi

# No display: a private one, a screenshot, done.
# Xvfb picks a free display number itself and writes it once it accepts
# connections, so this never takes a display another run is using.
displayfile=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$displayfile" >/dev/null 2>&1 &
xvfb_pid=$!
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT
for _ in $(seq 1 100); do [ -s "$displayfile" ] && break; sleep 0.1; done
[ -s "$displayfile" ] || { echo "Xvfb did not start a display" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$displayfile")"
rm -f "$displayfile"
for _ in $(seq 1 50); do display_answers && break; sleep 0.1; done

bash tests/gui/wine-gui-setup.sh
scripts/wine-run.sh "$exe" >/dev/null 2>&1 &
app_pid=$!

wid=""
for _ in $(seq 1 120); do  # up to 60 s: a fresh prefix takes a while
  wid=$(xdotool search --onlyvisible --name '^Cobranth$' 2>/dev/null | head -n 1 || true)
  [ -n "$wid" ] && break
  kill -0 "$app_pid" 2>/dev/null || { echo "Cobranth.exe ended before its window showed" >&2; exit 1; }
  sleep 0.5
done
[ -n "$wid" ] || { echo "the window did not appear" >&2; exit 1; }
sleep 2  # let it paint

shot="$top/build/screenshot.png"
import -window "$wid" "$shot"
echo "$shot"

# Close it as a user would (Esc), else end the process we started.
xdotool windowfocus --sync "$wid" key Escape 2>/dev/null || true
for _ in $(seq 1 40); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.25; done
if kill -0 "$app_pid" 2>/dev/null; then kill "$app_pid" 2>/dev/null || true; fi
wait "$app_pid" 2>/dev/null || true
app_pid=""
exit 0
