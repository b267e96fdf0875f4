#!/usr/bin/env bash
# Checks the layer rule over every #include of the tree:
#   scripts/check-layers.sh [ROOT]
# Folders stand in one order; a folder includes only itself and the folders
# before it. Qt headers, and headers of a gui/ folder, appear only in a
# gui/ folder or in app/. Tests follow the folder they mirror
# (tests/text/... is held to the rule of text/). Prints every fault as
# FILE:LINE: reason, and exits 1 when there is one.
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"

layers=(platform settings text commands keys syntax documents search print view app)
rank_of() {
  local i
  for i in "${!layers[@]}"; do
    if [ "${layers[$i]}" = "$1" ]; then echo "$i"; return; fi
  done
  echo -1
}

faults=0
fault() {
  echo "$1: $2"
  faults=$((faults + 1))
}

while IFS= read -r file; do
  # The layer a file belongs to: its top folder, or for tests the folder it mirrors.
  rel=${file#./}
  top=${rel%%/*}
  path_in_layer=$rel
  if [ "$top" = tests ]; then
    rest=${rel#tests/}
    top=${rest%%/*}
    path_in_layer=$rest
  fi
  own=$(rank_of "$top")
  [ "$own" -ge 0 ] || continue
  case "/$path_in_layer" in
    */gui/*) gui=1 ;;
    *) gui=0 ;;
  esac
  [ "$top" = app ] && gui=1

  while IFS=: read -r line text; do
    if [[ $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<(Q[A-Za-z0-9_/]*)(\.h)?\> ]]; then
      [ "$gui" = 1 ] || fault "$rel:$line" "Qt header <${BASH_REMATCH[1]}> outside a gui/ folder"
      continue
    fi
    [[ $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]] || continue
    target=${BASH_REMATCH[1]}
    target_top=${target%%/*}
    [ "$target" != "$target_top" ] || continue  # a file beside this one
    if [ "$target_top" = tests ]; then
      rest=${target#tests/}
      target_top=${rest%%/*}
      [ "$target_top" = support ] && continue
      target=$rest
    fi
    rank=$(rank_of "$target_top")
    if [ "$rank" -lt 0 ]; then
      fault "$rel:$line" "includes \"${BASH_REMATCH[1]}\" from no known folder"
    elif [ "$rank" -gt "$own" ]; then
      fault "$rel:$line" "$top/ includes \"${BASH_REMATCH[1]}\" from $target_top/, a later layer"
    elif [ "$gui" = 0 ] && [[ "/$target" == */gui/* ]]; then
      fault "$rel:$line" "includes the gui header \"${BASH_REMATCH[1]}\" outside a gui/ folder"
    fi
  done < <(grep -n '^[[:space:]]*#[[:space:]]*include' "$file" || true)
done < <(find . \( -path ./.git -o -path './build*' \) -prune -o -type f \( -name '*.h' -o -name '*.cpp' \) -print | sort)

if [ "$faults" -gt 0 ]; then
  echo "layer check: $faults fault(s); the order is: ${layers[*]}"
  exit 1
fi
echo "layer check: every include follows the order ${layers[*]}"
