#!/usr/bin/env bash
# The program's translations (translations/Kestrin_<code>.ts), read from the sources the same way
# every time.
#
#   scripts/translations.sh            adds the texts of src/ that a file lacks and drops the ones
#                                      the sources no longer have; new texts come in unfinished
#   scripts/translations.sh --check    changes nothing: reads the sources into a temporary copy of
#                                      every file and fails, naming them, on texts that the file
#                                      lacks or that have no finished translation (the ctest
#                                      TranslationsComplete runs this)
#
# After an update, translate the unfinished texts (Qt Linguist, or by hand: fill the translation and
# remove type="unfinished"), then run the check. The firmware uploader keeps its own translations
# (src/uploader/locale); its folder is left out here.
#
# LUPDATE may name the lupdate program; otherwise lupdate-qt5 or lupdate on the PATH is used.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"

LUPDATE=${LUPDATE:-$(command -v lupdate-qt5 || command -v lupdate || true)}
if [ -z "$LUPDATE" ]; then
  echo "translations: lupdate not found (scripts/install-deps.sh installs qttools5-dev-tools)" >&2
  exit 2
fi

# Every area of src/ but the uploader's, with src/ as the include folder so that lupdate knows each
# class from its header (the translation context of its tr() texts). No source locations are kept:
# the files then change only when a text changes, not when code moves.
SOURCES=()
for dir in src/*/; do
  [ "$dir" = "src/uploader/" ] && continue
  SOURCES+=("$dir")
done

run_lupdate() {
  # $1: the .ts file to bring up to date. Prints lupdate's warnings; fails on a text whose class
  # has no translation context of its own (no Q_OBJECT or Q_DECLARE_TR_FUNCTIONS): its tr() looks
  # it up in the base class's context at run time, so it would never be translated.
  local log
  log=$(mktemp)
  "$LUPDATE" -silent -no-obsolete -locations none -I src "${SOURCES[@]}" -ts "$1" 2>&1 | tee "$log" >&2
  if grep -q "lacks Q_OBJECT macro" "$log"; then
    rm -f "$log"
    echo "translations: a class above calls tr() without a translation context of its own" >&2
    return 1
  fi
  rm -f "$log"
}

shopt -s nullglob
FILES=(translations/Kestrin_*.ts)
if [ ${#FILES[@]} -eq 0 ]; then
  echo "translations: no translations/Kestrin_*.ts" >&2
  exit 2
fi

if [ "${1:-}" = "--check" ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  status=0
  for ts in "${FILES[@]}"; do
    copy="$work/$(basename "$ts")"
    cp "$ts" "$copy"
    run_lupdate "$copy" || status=1
    python3 "$ROOT/scripts/check-translations.py" --name "$ts" --original "$ts" "$copy" || status=1
  done
  exit $status
fi

for ts in "${FILES[@]}"; do
  run_lupdate "$ts"
  python3 "$ROOT/scripts/check-translations.py" --summary --name "$ts" "$ts" || true
done
