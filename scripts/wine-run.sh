#!/usr/bin/env bash
# Runs a Windows program under Wine with the build's own prefix, set up on first use.
set -uo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export WINEPREFIX=${COBRANTH_WINEPREFIX:-$top/build/wine/prefix}
export WINEARCH=win64
export WINEDEBUG=${WINEDEBUG:--all}
# No Mono or Gecko installer dialogs: nothing here needs them.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-"mscoree,mshtml="}

if [ ! -f "$WINEPREFIX/.cobranth-ready" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 9
    if [ ! -f "$WINEPREFIX/.cobranth-ready" ]; then
      wine wineboot -i >/dev/null 2>&1
      wineserver -w
      touch "$WINEPREFIX/.cobranth-ready"
    fi
  ) 9>"$(dirname "$WINEPREFIX")/.prefix.lock"
fi

exec wine "$@"
