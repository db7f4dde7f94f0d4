#!/usr/bin/env bash
# Installs what is missing, builds the native and the Windows build, and runs
# every test: native, natively again with AddressSanitizer and UBSan, under
# Wine in a Chinese and a non-Chinese locale (GUI tests on a private virtual
# display), and a short fuzzing run.
set -uo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$top"
jobs=$(nproc 2>/dev/null || echo 2)

bash scripts/install-deps.sh || { echo "dependency install failed" >&2; exit 1; }

passed=0
failed=0
failures=()
twice=()

# ctest_run LABEL BUILD_DIR [ctest args...]: runs ctest, keeps its console log
# in BUILD_DIR/ctest-LABEL.log and its per-test log beside it (.tests.log),
# and sets run_log, run_total, run_failed and run_failed_names (one a line).
# False when ctest did not finish; run_total is 0 when it found no tests.
ctest_run() {
  local what=$1 dir=$2
  shift 2
  run_log="$dir/ctest-$(echo "$what" | tr ' /,' '___').log"
  echo "== $what"
  rm -f "$dir/Testing/Temporary/LastTest.log"
  (cd "$dir" && ctest --output-on-failure -j"$jobs" --timeout 600 "$@") 2>&1 | tee "$run_log"
  cp "$dir/Testing/Temporary/LastTest.log" "${run_log%.log}.tests.log" 2>/dev/null || true
  run_total=0 run_failed=0 run_failed_names=""
  local line
  line=$(grep -E '[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$run_log" | tail -n 1)
  if [ -z "$line" ]; then
    grep -q 'No tests were found' "$run_log"
    return
  fi
  run_failed=$(echo "$line" | sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/')
  run_total=$(echo "$line" | sed -E 's/.* failed out of ([0-9]+).*/\1/')
  # "The following tests FAILED:" lists them as "  12 - name (Failed)".
  run_failed_names=$(sed -n -E '/^The following tests FAILED:/,$ s/^[[:space:]]+[0-9]+ - ([^ ]+) \(.*\)$/\1/p' "$run_log")
}

# count LABEL TOTAL FAILED FAILED_NAMES: adds a run's counts to the totals.
count() {
  passed=$((passed + $2 - $3))
  failed=$((failed + $3))
  [ "$3" -eq 0 ] || failures+=("$1: $3 failed ($(paste -sd ' ' <<<"$4"))")
}

# run_ctest LABEL BUILD_DIR [ctest args...]: one run, every failure counts.
run_ctest() {
  local what=$1
  if ! ctest_run "$@"; then
    failed=$((failed + 1)); failures+=("$what: ctest did not finish"); return 0
  fi
  count "$what" "$run_total" "$run_failed" "$run_failed_names"
}

# not_started TESTS_LOG NAMES: those of the failed tests NAMES that never got
# going, by what each kind prints:
# - a GoogleTest program under Wine (run through scripts/wine-run.sh) prints
#   "[==========] Running" before its first test; without it Wine did not
#   start the program;
# - a script that only drives Wine's own tools (tests/gui/wine-gui-setup.sh
#   sends their output away) fails only when one of them does not start;
# - a test ctest did not run (a fixture it needs failed) did not start either;
# - anything else runs natively (bash, sh, cmake -P checks): its failure is
#   its own, never retried.
not_started() {
  local names=$2
  awk -v names="$names" '
    BEGIN { n = split(names, list, "\n"); for (k = 1; k <= n; ++k) wanted[list[k]] = 1 }
    /^[0-9]+\/[0-9]+ Test: / { name = $3; command = ""; running = 0; inOutput = 0; next }
    /^Command: / { command = substr($0, 10); next }
    /^Output:$/ { inOutput = 1; next }
    /^<end of output>$/ {
      inOutput = 0
      if (!(name in wanted)) next
      seen[name] = 1
      if (command == "\"\"" ||
          (command ~ /wine-run\.sh"/ && !running) ||
          (command !~ /wine-run\.sh"/ && command ~ /\/wine-[^\/"]*\.sh"/))
        print name
      next
    }
    inOutput && /^\[==========\] Running / { running = 1 }
    END { for (name in wanted) if (name != "" && !(name in seen)) print name }
  ' "$1" | LC_ALL=C sort -u
}

# passed_in TESTS_LOG NAME: whether ctest ran NAME and it passed (a test it
# did not run is logged with no command, as passed).
passed_in() {
  awk -v name="$2" '
    /^[0-9]+\/[0-9]+ Test: / { current = $3; ran = 0; next }
    current == name && /^Command: / { ran = $0 != "Command: \"\"" }
    current == name && ran && /^Test Passed\.$/ { found = 1 }
    END { exit !found }
  ' "$1"
}

# run_wine_ctest LABEL BUILD_DIR: one run; a test that did not start (see
# not_started) runs once more, its second result is the one counted, and it
# is named in the summary. A test that started and failed is not run again.
run_wine_ctest() {
  local what=$1 dir=$2
  if ! ctest_run "$what" "$dir"; then
    failed=$((failed + 1)); failures+=("$what: ctest did not finish"); return 0
  fi
  local total=$run_total f=$run_failed names=$run_failed_names again
  again=$(not_started "${run_log%.log}.tests.log" "$names")
  if [ -n "$again" ]; then
    local regex
    regex="^($(sed 's/[][\\.^$*+?(){}|]/\\&/g' <<<"$again" | paste -sd '|'))\$"
    local ok=1
    ctest_run "$what, not started, run again" "$dir" -R "$regex" || ok=0
    local name
    while IFS= read -r name; do
      if [ "$ok" -eq 1 ] && ! grep -qxF "$name" <<<"$run_failed_names" &&
         passed_in "${run_log%.log}.tests.log" "$name"; then
        f=$((f - 1))
        names=$(grep -vxF "$name" <<<"$names")
        twice+=("$what: $name did not start, passed the second time")
      else
        twice+=("$what: $name did not start, failed the second time")
      fi
    done <<<"$again"
  fi
  count "$what" "$total" "$f" "$names"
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

# The native tests again with AddressSanitizer and UBSan in the project's code
# and the tests (GoogleTest as installed stays uninstrumented, which they
# allow). Any report fails its test program. The layer checks read sources
# only and ran above.
sanitize='-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined'
sanitize_compilers=()
command -v g++ >/dev/null || sanitize_compilers=(-DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14)
if build build/asan -DCMAKE_BUILD_TYPE=RelWithDebInfo "${sanitize_compilers[@]}" \
     "-DCMAKE_C_FLAGS=$sanitize" "-DCMAKE_CXX_FLAGS=$sanitize" \
     "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined"; then
  ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1} UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1} \
    run_ctest "native asan+ubsan" build/asan -E '^layer_check'
else
  failed=$((failed + 1)); failures+=("sanitizer build failed")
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
    # output) while other programs come and go on the machine: such a program
    # runs once more (run_wine_ctest). One that ran and failed is a failure.
    LC_ALL=zh_CN.UTF-8 LANG=zh_CN.UTF-8 run_wine_ctest "wine zh_CN.UTF-8" build/win
    LC_ALL=en_US.UTF-8 LANG=en_US.UTF-8 run_wine_ctest "wine en_US.UTF-8" build/win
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
for t in "${twice[@]}"; do echo "RUN TWICE: $t"; done
for f in "${failures[@]}"; do echo "FAILED: $f"; done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
