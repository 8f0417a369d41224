#!/usr/bin/env bash
# Installs the build tree into a temporary prefix with cmake --install, then runs zarc from the
# PATH on every sample of examples/ with every command that applies, each in a folder of its
# own: every run ends normally, writes the files the command makes, leaves its input as it was
# and no work file behind.
#   install_test.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
build="$1"
src="$2"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

prefix="$tmp/prefix"
if ! cmake --install "$build" --prefix "$prefix" >"$tmp/install.txt" 2>&1; then
  cat "$tmp/install.txt"
  echo "FAILED: cmake --install"
  exit 1
fi
export PATH="$prefix/bin:$PATH"
[ "$(command -v zarc)" = "$prefix/bin/zarc" ] || fail "zarc is not the installed one: $(command -v zarc)"
[ -f "$prefix/share/man/man1/zarc.1" ] || fail "the manual page is not installed"
if command -v man >/dev/null && ! man -l "$prefix/share/man/man1/zarc.1" >/dev/null 2>&1; then
  fail "the manual page does not render"
fi
zarc --version | grep -q '^ZARC Version' || fail "zarc --version"
zarc --help | grep -q -- '--no-pause' || fail "zarc --help"

# run NAME COMMAND INPUT [FILES...]: in the folder NAME (made from the sample of the same
# name when missing), zarc COMMAND INPUT must write every one of FILES.
run() {
  local name="$1" command="$2" input="$3"
  shift 3
  local dir="$tmp/work/$name" failed_before=$failures
  local log="$dir/console-${command//\//}.txt"
  mkdir -p "$dir"
  [ -f "$dir/$input" ] || cp "$src/examples/$input" "$dir/" || { fail "no sample $input"; return; }
  local before
  before="$(cksum <"$dir/$input")"
  local status=0
  (cd "$dir" && zarc --no-pause "$command" "$input" >"$log" 2>&1) || status=$?
  local what="zarc $command $input"
  [ "$status" = 0 ] || fail "$what: exit status $status"
  [ "$(tail -n 1 "$log")" = "ZARC normally terminated." ] || fail "$what: no normal end"
  if grep -q 'disable!' "$log"; then fail "$what: a command was refused"; fi
  [ "$(cksum <"$dir/$input")" = "$before" ] || fail "$what: the input changed"
  local f
  for f in "$@"; do
    [ -s "$dir/$f" ] || fail "$what: $f not written"
  done
  if ls -A "$dir" | grep -q '^\.zarc-'; then fail "$what: work files left"; fi
  if ((failures > failed_before)); then cat "$log"; fi
}

for sample in GMAX2002 GMAX2004; do
  run "$sample" /a "$sample.MDL" "$sample.SCA" "$sample.LOG" "$sample.MDD"
  run "$sample" /b "$sample.MDL" "$sample.BGL"
  run "$sample" /x "$sample.MDL" "$sample.DXF"
  run "$sample" /g "$sample.MDL" "$sample.GLB"
  run "$sample" /v "$sample.MDL" "$sample.PNG"
  run "$sample" /t "$sample.MDL" "$sample.MDT"
  run "$sample" /r "$sample.MDL" "$sample.MDR"
  run "$sample" /s "$sample.MDL" "$sample.MDS"
  run "$sample" /z "$sample.MDL" "$sample.MDZ"
done
run GMAX2004 /f GMAX2004.MDL GMAX2004.MD8
# The scenery file of /b, with the side file /a wrote, links back into a model.
run GMAX2002 /l GMAX2002.BGL GMAX2002.MDK

run FS98 /a FS98.MDL FS98.SCA FS98.LOG
run FS98 /b FS98.MDL FS98.BGL
run FS98 /x FS98.MDL FS98.DXF
run FS98 /g FS98.MDL FS98.GLB
run FS98 /v FS98.MDL FS98.PNG
run FS98 /z FS98.MDL FS98.MDZ

run LIBRARY /a LIBRARY.BGL LIBRARY.SCA LIBRARY.LOG
run LIBRARY /b LIBRARY.BGL LIBRARY.BLL LIBRARY_001.BGL LIBRARY_002.BGL
run LIBRARY /s LIBRARY.BGL LIBRARY.MDS
# The list of /b packs the extracted objects into a library again.
run LIBRARY /p LIBRARY.BLL LIBRARY.BGK

if ((failures)); then
  echo "install test: $failures failed"
  exit 1
fi
echo "install test: every sample converted by the installed zarc"
