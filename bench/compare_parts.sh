#!/usr/bin/env bash
# Compares, part by part, the office documents two builds write (bench/export_parts):
#
#   bash bench/compare_parts.sh OLD_EXPORT_PARTS NEW_EXPORT_PARTS
#
# Each program writes its files into a folder of its own; every zip file is unzipped and every
# part compared byte for byte (the zip containers themselves may differ), other files are
# compared whole. Exit status 0 when every part of every file is the same.
set -euo pipefail
old=${1:?old export_parts program}
new=${2:?new export_parts program}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$old" "$work/old" >/dev/null
"$new" "$work/new" >/dev/null
status=0
for file in "$work"/old/*; do
  name=$(basename "$file")
  if ! unzip -tq "$file" >/dev/null 2>&1; then
    if cmp -s "$file" "$work/new/$name"; then
      echo "$name: the same ($(stat -c %s "$file") bytes)"
    else
      echo "$name: differs"
      status=1
    fi
    continue
  fi
  mkdir -p "$work/parts/old/$name" "$work/parts/new/$name"
  unzip -q "$file" -d "$work/parts/old/$name"
  unzip -q "$work/new/$name" -d "$work/parts/new/$name"
  parts=$(cd "$work/parts/old/$name" && find . -type f | sort)
  if [[ $parts != "$(cd "$work/parts/new/$name" && find . -type f | sort)" ]]; then
    echo "$name: the parts differ:"
    diff <(echo "$parts") <(cd "$work/parts/new/$name" && find . -type f | sort) || true
    status=1
    continue
  fi
  same=0 differ=0 bytes=0
  while read -r part; do
    if cmp -s "$work/parts/old/$name/$part" "$work/parts/new/$name/$part"; then
      same=$((same + 1))
      bytes=$((bytes + $(stat -c %s "$work/parts/old/$name/$part")))
    else
      echo "$name: $part differs"
      differ=$((differ + 1))
    fi
  done <<<"$parts"
  echo "$name: $same parts the same ($bytes bytes), $differ different"
  ((differ == 0)) || status=1
done
exit $status
