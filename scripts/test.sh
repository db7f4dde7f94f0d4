#!/usr/bin/env bash
# Installs what is missing, builds the native and the Windows build, and runs
# every test: native, under Wine in a Chinese and a non-Chinese locale (GUI
# tests on a private virtual display), and a short fuzzing run.
set -uo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$top"
jobs=$(nproc 2>/dev/null || echo 2)

bash scripts/install-deps.sh || { echo "dependency install failed" >&2; exit 1; }

passed=0
failed=0
failures=()

# run_ctest LABEL BUILD_DIR [ctest args...]: adds the run's counts to the totals.
run_ctest() {
  local what=$1 dir=$2
  shift 2
  local log="$dir/ctest-$(echo "$what" | tr ' /' '__').log"
  echo "== $what"
  (cd "$dir" && ctest --output-on-failure -j"$jobs" --timeout 600 "$@") 2>&1 | tee "$log"
  local line
  line=$(grep -E '[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)
  if [ -z "$line" ]; then
    if grep -q 'No tests were found' "$log"; then return 0; fi
    failed=$((failed + 1)); failures+=("$what: ctest did not finish"); return 0
  fi
  local f total
  f=$(echo "$line" | sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/')
  total=$(echo "$line" | sed -E 's/.* failed out of ([0-9]+).*/\1/')
  passed=$((passed + total - f))
  failed=$((failed + f))
  [ "$f" -eq 0 ] || failures+=("$what: $f failed")
}

build() {  # build DIR [cmake args...]
  local dir=$1
  shift
  # Warnings in the project's own code fail every build this script makes.
  cmake -S . -B "$dir" -G Ninja -DCOBRANTH_WERROR=ON "$@" >/dev/null || return 1
  cmake --build "$dir" -j"$jobs" || return 1
}

# Native build: portable core, handlers, command-line tool.
if build build -DCMAKE_BUILD_TYPE=RelWithDebInfo; then
  run_ctest "native" build
else
  failed=$((failed + 1)); failures+=("native build failed")
fi

# Windows build, run under Wine.
if build build/win -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release; then
  # A private display for the GUI tests. Xvfb picks a free number itself and
  # writes it when it accepts connections, so two runs side by side never
  # share one.
  display=""
  displayfile="$top/build/win/xvfb-display"
  rm -f "$displayfile"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$displayfile" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 1 100); do
    [ -s "$displayfile" ] && { display=":$(head -n 1 "$displayfile")"; break; }
    sleep 0.1
  done
  if [ -z "$display" ] || ! xdpyinfo -display "$display" >/dev/null 2>&1; then
    echo "Xvfb did not start a display for the GUI tests" >&2
    kill "$xvfb_pid" 2>/dev/null || true
    failed=$((failed + 1)); failures+=("wine: no display")
  else
    export DISPLAY=$display
    export COBRANTH_WINEPREFIX="$top/build/wine/prefix"
    # Now and then Wine fails to start a program at all (exit at once, no
    # output) while other programs come and go on the machine: a test program
    # that fails is run once more, and fails the run only if it fails again.
    # The same tests run natively, where nothing is retried.
    LC_ALL=zh_CN.UTF-8 LANG=zh_CN.UTF-8 run_ctest "wine zh_CN.UTF-8" build/win --repeat until-pass:2
    LC_ALL=en_US.UTF-8 LANG=en_US.UTF-8 run_ctest "wine en_US.UTF-8" build/win --repeat until-pass:2
    COBRANTH_WINEPREFIX="$top/build/wine/prefix" wineserver -k 2>/dev/null || true
    kill "$xvfb_pid" 2>/dev/null || true
  fi
else
  failed=$((failed + 1)); failures+=("Windows build failed")
fi

# A short, bounded fuzzing run with AddressSanitizer and UBSan.
if [ -f fuzz/CMakeLists.txt ]; then
  if build build/fuzz -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DCOBRANTH_FUZZ=ON -DCOBRANTH_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo; then
    run_ctest "fuzz" build/fuzz
  else
    failed=$((failed + 1)); failures+=("fuzz build failed")
  fi
fi

echo
for f in "${failures[@]}"; do echo "FAILED: $f"; done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
