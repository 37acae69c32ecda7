#!/usr/bin/env bash
# Runs a test program with a temporary folder of its own ($TMPDIR and
# $TEST_TMPDIR); fails when the program fails or leaves anything in it.
set -u
scratch=$(mktemp -d "${TMPDIR:-/tmp}/leaves_no_files_XXXXXX") || exit 2
TMPDIR=$scratch TEST_TMPDIR=$scratch/ "$@"
status=$?
left=$(find "$scratch" -mindepth 1)
rm -rf -- "$scratch"
if [ "$status" -ne 0 ]; then exit "$status"; fi
if [ -n "$left" ]; then
  echo "left in the temporary folder:"
  echo "$left"
  exit 1
fi
