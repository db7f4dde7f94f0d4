#!/usr/bin/env bash
# Fails when a folder includes a header of a folder above it. The layers, from
# the bottom: text <- file <- xml <- pool <- codelist <- merge <- app, cli
# (app and cli stand side by side and include neither the other).
# Usage: check-layers.sh [ROOT]   (default: the checkout this script is in)
set -uo pipefail
root=${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}

declare -A rank=([text]=0 [file]=1 [xml]=2 [pool]=3 [codelist]=4 [merge]=5 [app]=6 [cli]=6)

bad=0
for folder in "${!rank[@]}"; do
  [ -d "$root/$folder" ] || continue
  while IFS= read -r hit; do
    file=${hit%%:*}
    rest=${hit#*:}
    line=${rest%%:*}
    included=$(sed -E 's/.*#[[:space:]]*include[[:space:]]*"([^/"]+)\/.*/\1/' <<<"${rest#*:}")
    [ -n "${rank[$included]+set}" ] || continue
    if [ "$included" != "$folder" ] && [ "${rank[$included]}" -ge "${rank[$folder]}" ]; then
      echo "${file#$root/}:$line: $folder/ includes $included/, which is not below it"
      bad=1
    fi
  done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^/"]+/' "$root/$folder" \
             --include='*.h' --include='*.hpp' --include='*.cpp' --include='*.rc')
done
[ "$bad" -eq 0 ] && echo "layers: nothing includes upward"
exit "$bad"
