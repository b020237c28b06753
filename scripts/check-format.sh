#!/usr/bin/env bash
# Checks the layout of changed C++ lines against .clang-format with clang-format
# (Debian's clang-format package); lines nobody changed keep their layout and are
# not looked at.
#
#   scripts/check-format.sh        the commits of the last day of HEAD's history
#                                  (as CI checks a fresh clone of main), from this
#                                  script's first commit on
#   scripts/check-format.sh BASE   what the working tree changed since BASE, for a
#                                  branch before it is merged: scripts/check-format.sh main
#
# Exit status 1 with the layout clang-format wants when a changed line differs;
# `git clang-format BASE` rewrites the changed lines of the working tree so.
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v git-clang-format >/dev/null || ! command -v clang-format >/dev/null; then
  echo "check-format: clang-format is missing (scripts/setup.sh installs it)" >&2
  exit 2
fi
extensions=c,h,cc,cpp,cxx,hpp

if [ $# -ge 1 ]; then
  base=$(git rev-parse --verify --quiet "$1^{commit}") || { echo "check-format: no commit $1" >&2; exit 2; }
  described="since $1"
  commits=("$base")
else
  # The newest commit of HEAD's own line that is a day older than HEAD; not
  # before this script came into that line, since older work was laid out by hand.
  head_time=$(git log -1 --format=%ct HEAD)
  cutoff=$(date -u -d "@$((head_time - 86400))" '+%Y-%m-%d %H:%M:%S +0000')
  base=$(git rev-list -1 --first-parent --before="$cutoff" HEAD)
  introduced=$(git rev-list --first-parent --reverse HEAD -- scripts/check-format.sh)
  floor=${introduced%%$'\n'*}
  if [ -z "$floor" ]; then
    floor=$(git rev-parse HEAD)
  fi
  if [ -z "$base" ] || ! git merge-base --is-ancestor "$floor" "$base"; then
    base=$floor
  fi
  described="in $(git rev-list --count "$base..HEAD") commits since $(git log -1 --format='%h (%cI)' "$base")"
  commits=("$base" HEAD)
fi

if ! output=$(git clang-format --diff --extensions "$extensions" "${commits[@]}" 2>&1); then
  echo "$output" >&2
  echo "check-format: git clang-format failed" >&2
  exit 2
fi

if grep -q '^diff --git' <<<"$output"; then
  echo "check-format: changed lines $described are not laid out as .clang-format says:"
  echo "$output"
  echo "check-format: git clang-format $(git rev-parse --short "$base") applies this to the working tree"
  exit 1
fi
echo "check-format: changed lines $described are laid out as .clang-format says"
