#!/usr/bin/env bash
# The layer check must catch what it is there for: a small tree with a file
# in each kind of place passes, and fails once an upward include, a Qt
# header outside a gui/ folder or a gui header in plain code is planted in
# it. (The LayerCheck test runs the check over the real tree.)
set -euo pipefail
root=$1
check="$root/scripts/check-layers.sh"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

put() {
  mkdir -p "$(dirname "$scratch/tree/$1")"
  printf '%s\n' "${@:2}" > "$scratch/tree/$1"
}
make_tree() {
  rm -rf "$scratch/tree"
  put platform/Paths.h '#pragma once' '#include <string>'
  put platform/Paths.cpp '#include "platform/Paths.h"' '#include "Paths.h"'
  put settings/Settings.h '#pragma once' '#include "platform/Paths.h"'
  put text/TextStore.cpp '#include "settings/Settings.h"' '#include "platform/Paths.h"'
  put text/Geometry.cpp '#include "text/TextStore.h"'
  put commands/Dispatcher.cpp '#include "text/TextStore.h"' '#include "settings/Settings.h"'
  put view/RowBuilder.cpp '#include "text/TextStore.h"' '#include "syntax/LineHighlighter.h"'
  put view/gui/EditWindow.h '#pragma once' '#include <QWidget>' '#include "view/RowBuilder.h"'
  put app/Startup.h '#pragma once' '#include "search/Matcher.h"'
  put app/gui/MainFrame.cpp '#include <QMainWindow>' '#include "view/gui/EditWindow.h"' '#include "app/Startup.h"'
  put tests/support/BufferCheck.h '#pragma once' '#include "text/TextStore.h"'
  put tests/platform/PathsTest.cpp '#include <gtest/gtest.h>' '#include "platform/Paths.h"' \
    '#include "tests/support/BufferCheck.h"'
  put tests/view/gui/EditWindowTest.cpp '#include <QTest>' '#include "view/gui/EditWindow.h"'
}

expect_fail() {
  local what=$1 file=$2 text=$3
  make_tree
  printf '%s\n' "$text" >> "$scratch/tree/$file"
  if out=$(bash "$check" "$scratch/tree"); then
    echo "FAIL: $what was not caught"; exit 1
  fi
  grep -q "^$file:" <<<"$out" || { echo "FAIL: $what reported elsewhere:"; echo "$out"; exit 1; }
  echo "ok: $what"
}

make_tree
bash "$check" "$scratch/tree" >/dev/null || { echo "FAIL: the unchanged tree does not pass"; bash "$check" "$scratch/tree"; exit 1; }
echo "ok: the unchanged tree passes"

expect_fail "text including app" text/TextStore.cpp '#include "app/Startup.h"'
expect_fail "text including commands" text/Geometry.cpp '#include "commands/Dispatcher.h"'
expect_fail "platform including settings" platform/Paths.cpp '#include "settings/Settings.h"'
expect_fail "a platform test including text" tests/platform/PathsTest.cpp '#include "text/TextStore.h"'
expect_fail "a Qt header in the engine" text/Geometry.cpp '#include <QWidget>'
expect_fail "a gui header in plain view code" view/RowBuilder.cpp '#include "view/gui/EditWindow.h"'
expect_fail "an include from no known folder" text/Geometry.cpp '#include "nowhere/Thing.h"'
