#!/usr/bin/env bash
# The window's translations are in step with its code and complete: lupdate,
# run over a copy of each .ts file with the options of the build's
# sg_app_lupdate target, finds no new text and no vanished one (the copy
# comes out unchanged), and no entry is unfinished.
#   translations_check.sh LUPDATE SOURCE_DIR
# To bring the .ts files up to date: cmake --build build/default --target sg_app_lupdate
set -euo pipefail

lupdate=$1
source_dir=$2
work=$(mktemp -d /tmp/songguo-ts.XXXXXX)
trap 'rm -rf "$work"' EXIT

status=0
for ts in "$source_dir"/translations/songguo-mic_*.ts; do
  name=$(basename "$ts")
  cp "$ts" "$work/$name"
  # Without -no-obsolete: a text gone from the code stays, marked vanished.
  "$lupdate" -silent -source-language zh_CN -locations none \
    "$source_dir"/src/app/*.cpp "$source_dir"/src/app/*.h -ts "$work/$name"
  if ! diff -u "$ts" "$work/$name" >"$work/$name.diff"; then
    echo "FAIL $name is not in step with the code (lines + are new or vanished texts):"
    cat "$work/$name.diff"
    status=1
  fi
  if grep -n 'type="unfinished"\|type="vanished"\|type="obsolete"' "$ts"; then
    echo "FAIL $name has unfinished or vanished entries (above)"
    status=1
  fi
  if ((status == 0)); then
    echo "ok   $name: $(grep -c '<source>' "$ts") texts, all translated"
  fi
done
exit $status
