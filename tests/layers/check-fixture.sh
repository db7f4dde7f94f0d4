#!/usr/bin/env bash
# Runs the layer check on one fixture tree and compares what it prints, byte
# for byte, with the tree's expected-output.txt, and its exit status with the
# one given (1: findings, 0: none).
# Usage: check-fixture.sh CHECK_SCRIPT FIXTURE_DIR STATUS
set -uo pipefail
check=$1 fixture=$2 status=$3
actual=$(bash "$check" "$fixture" 2>&1)
rc=$?
printf '%s\n' "$actual"
if ! diff -u "$fixture/expected-output.txt" <(printf '%s\n' "$actual"); then
  echo "check-fixture: the output differs from $fixture/expected-output.txt" >&2
  exit 1
fi
if [ "$rc" -ne "$status" ]; then
  echo "check-fixture: exit status $rc, expected $status" >&2
  exit 1
fi
