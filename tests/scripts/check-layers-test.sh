#!/usr/bin/env bash
# The layer check must catch what it is there for: a copy of the tree's
# folders passes, and fails once an upward include, a Qt header outside a
# gui/ folder or a gui header in plain code is planted in it.
set -euo pipefail
root=$1
check="$root/scripts/check-layers.sh"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

copy_tree() {
  rm -rf "$scratch/tree"
  mkdir -p "$scratch/tree"
  (cd "$root" && tar cf - --exclude='./build*' --exclude=./.git .) | (cd "$scratch/tree" && tar xf -)
}

expect_fail() {
  local what=$1 file=$2 text=$3
  copy_tree
  printf '%s\n' "$text" >> "$scratch/tree/$file"
  if out=$(bash "$check" "$scratch/tree"); then
    echo "FAIL: $what was not caught"; exit 1
  fi
  grep -q "^$file:" <<<"$out" || { echo "FAIL: $what reported elsewhere:"; echo "$out"; exit 1; }
  echo "ok: $what"
}

copy_tree
bash "$check" "$scratch/tree" >/dev/null || { echo "FAIL: the unchanged tree does not pass"; exit 1; }
echo "ok: the unchanged tree passes"

expect_fail "core including app" core/TextStore.cpp '#include "app/Startup.h"'
expect_fail "platform including settings" platform/Paths.cpp '#include "settings/Settings.h"'
expect_fail "a platform test including core" tests/platform/PathsTest.cpp '#include "core/TextStore.h"'
expect_fail "a Qt header in the engine" core/Geometry.cpp '#include <QWidget>'
expect_fail "a gui header in plain view code" view/RowBuilder.cpp '#include "view/gui/EditWindow.h"'
