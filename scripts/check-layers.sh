#!/usr/bin/env bash
# Fails when a layer depends on one that is not below it, or when two units
# depend on each other. The layers, from the bottom:
#   text <- file <- xml <- pool <- codelist <- merge <- app, cli;  app <- app/win32
# (app and cli stand side by side and use neither the other; nor do cli and
# app/win32). A layer may use every layer below it.
# What counts as a use: an #include of a layer's file, written "dir/...",
# <dir/...> or relative to the including file ("../dir/...", "Name.h"); and a
# CMake link (target_link_libraries, or DEPS of cobranth_library) to a target
# that a layer's CMakeLists.txt defines.
# A unit is a header and the .cpp of the same name in one folder; unit A
# depends on unit B when one of A's files includes B's header.
# One line per finding, "file:line: what"; one awk pass over the files, so it
# stays fast enough for the test suite.
# Usage: check-layers.sh [ROOT]   (default: the checkout this script is in)
set -uo pipefail
root=${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
cd "$root" || exit 2

# Each layer and the one it stands on directly.
stands_on='file:text xml:file pool:xml codelist:pool merge:codelist app:merge cli:merge app/win32:app'

tops=()
for folder in text file xml pool codelist merge app cli; do
  [ -d "$folder" ] && tops+=("$folder")
done
[ "${#tops[@]}" -gt 0 ] || { echo "layers: no layer folder under $root" >&2; exit 2; }

findings=$(
  find "${tops[@]}" -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.rc' \
         -o -name 'CMakeLists.txt' -o -name '*.cmake' \) | LC_ALL=C sort |
  awk -v stands_on="$stands_on" '
    function layerOf(path,   first) {
      if (index(path, "app/win32/") == 1) return "app/win32"
      first = path
      sub(/\/.*/, "", first)
      return (first in below) && first != path ? first : ""
    }
    # Whether layer b is below layer a.
    function isBelow(b, a,   at) {
      for (at = below[a]; at != ""; at = below[at]) if (at == b) return 1
      return 0
    }
    function dirOf(path) { return path ~ /\// ? substr(path, 1, match(path, /\/[^\/]*$/) - 1) : "" }
    function unitOf(path) { sub(/\.[^.\/]*$/, "", path); return path }
    # The path with "." and ".." taken out; "" when it leaves the root.
    function normal(path,   parts, n, k, out, depth, kept) {
      n = split(path, parts, "/")
      depth = 0
      for (k = 1; k <= n; ++k) {
        if (parts[k] == "" || parts[k] == ".") continue
        if (parts[k] == "..") {
          if (depth == 0) return ""
          --depth
        } else {
          kept[++depth] = parts[k]
        }
      }
      out = ""
      for (k = 1; k <= depth; ++k) out = out (k > 1 ? "/" : "") kept[k]
      return out
    }
    function report(where, text) { print where ": " text; ++bad }

    # Where an include leads, as a path under the root; "" for a file
    # outside the layers (a system or library header).
    function resolve(file, quoted, written,   beside, fromRoot) {
      fromRoot = normal(written)
      if (!quoted) return layerOf(fromRoot) != "" ? fromRoot : ""
      beside = normal((dirOf(file) != "" ? dirOf(file) "/" : "") written)
      if (beside in present) return beside
      if (fromRoot in present || layerOf(fromRoot) != "") return fromRoot
      return written ~ /^\.\.?\// || written !~ /\// ? beside : ""
    }

    function includeLine(file, lineNo, text,   open, rest, written, target, from, to) {
      sub(/^[ \t]*#[ \t]*include[ \t]*/, "", text)
      open = substr(text, 1, 1)
      rest = substr(text, 2)
      if (open == "\"") written = substr(rest, 1, index(rest, "\"") - 1)
      else if (open == "<") written = substr(rest, 1, index(rest, ">") - 1)
      else return
      if (written == "") return
      target = resolve(file, open == "\"", written)
      if (target == "") return
      from = layerOf(file)
      to = layerOf(target)
      if (to != "" && to != from && !isBelow(to, from))
        report(file ":" lineNo, from "/ includes " to "/" \
               (open == "<" || written != target ? " (as " open written (open == "<" ? ">" : "\"") ")" : "") \
               ", which is not below it")
      if (unitOf(target) != unitOf(file) && !((unitOf(file), unitOf(target)) in uses)) {
        uses[unitOf(file), unitOf(target)] = file ":" lineNo
        useTarget[unitOf(file), unitOf(target)] = target
      }
    }

    # CMake: the commands that define targets and link them, with the line
    # each argument stands on.
    function cmakeCommand(file, name,   k, target, dep) {
      if (nargs == 0 || args[1] ~ /^\$/) return
      target = args[1]
      if (name == "add_library" || name == "add_executable" || name == "cobranth_library")
        definedIn[target] = layerOf(file)
      if (name == "target_link_libraries") k = 2
      else if (name == "cobranth_library") {
        for (k = 2; k <= nargs && args[k] != "DEPS"; ++k) {}
        ++k
      } else return
      for (; k <= nargs; ++k) {
        dep = args[k]
        if (dep ~ /^(PUBLIC|PRIVATE|INTERFACE|LINK_PUBLIC|LINK_PRIVATE|debug|optimized|general)$/ \
            || dep ~ /^\$/)
          continue
        ++links
        linkTarget[links] = target
        linkDep[links] = dep
        linkAt[links] = file ":" argLine[k]
        linkFolder[links] = layerOf(file)
      }
    }
    function cmakeLine(file, lineNo, text,   words, n, k, w) {
      sub(/#.*/, "", text)
      gsub(/\(/, " ( ", text)
      gsub(/\)/, " ) ", text)
      gsub(/"/, "", text)
      n = split(text, words, /[ \t]+/)
      for (k = 1; k <= n; ++k) {
        w = words[k]
        if (w == "") continue
        if (w == "(") {
          if (depth++ == 0) { command = tolower(lastWord); nargs = 0 }
        } else if (w == ")") {
          if (depth > 0 && --depth == 0) cmakeCommand(file, command)
        } else if (depth > 0) {
          args[++nargs] = w
          argLine[nargs] = lineNo
        } else {
          lastWord = w
        }
      }
    }

    BEGIN {
      n = split(stands_on, pairs, " ")
      for (k = 1; k <= n; ++k) {
        split(pairs[k], sides, ":")
        below[sides[1]] = sides[2]
      }
      below["text"] = ""
    }
    { files[++fileCount] = $0; present[$0] = 1 }
    END {
      for (f = 1; f <= fileCount; ++f) {
        file = files[f]
        cmake = file ~ /(^|\/)CMakeLists\.txt$/ || file ~ /\.cmake$/
        depth = 0
        lineNo = 0
        while ((getline text < file) > 0) {
          ++lineNo
          if (cmake) cmakeLine(file, lineNo, text)
          else if (text ~ /^[ \t]*#[ \t]*include/) includeLine(file, lineNo, text)
        }
        close(file)
      }
      for (k = 1; k <= links; ++k) {
        if (!(linkDep[k] in definedIn)) continue  # not a project target
        from = linkTarget[k] in definedIn ? definedIn[linkTarget[k]] : linkFolder[k]
        to = definedIn[linkDep[k]]
        if (from != "" && to != "" && to != from && !isBelow(to, from))
          report(linkAt[k], linkTarget[k] " (" from "/) links " linkDep[k] " (" to "/), which is not below it")
      }
      for (pair in uses) {
        split(pair, ends, SUBSEP)
        if (ends[1] < ends[2] && ((ends[2], ends[1]) in uses))
          report(uses[pair], "unit " ends[1] " includes " useTarget[pair] " and unit " ends[2] \
                 " includes " useTarget[ends[2], ends[1]] " back (" uses[ends[2], ends[1]] ")")
      }
      exit bad > 0
    }'
)
rc=$?
[ -n "$findings" ] && LC_ALL=C sort -t: -k1,1 -k2,2n <<<"$findings"
[ "$rc" -eq 0 ] && echo "layers: nothing depends upward or in a cycle"
exit "$rc"
