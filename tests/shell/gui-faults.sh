#!/bin/bash
# What the window does when things go wrong, driven from outside by window
# messages (tools/gui_driver): a stage that raises an error which is not a
# std::exception or has no text, a crash inside a stage (both made by the
# test-only LMRTSWIZARD_TEST_FAULT), and a second wizard started in the
# folder whose report the first one holds.   gui-faults.sh EXE DRIVER WORKDIR
set -uo pipefail
. "$(dirname "$0")/../../scripts/wine-env"
exe="$1"; driver="$2"; work="$3"
here="$(cd "$(dirname "$0")" && pwd)"
rm -rf "$work"; mkdir -p "$work"
cd "$work"
. "$here/gui-lib.sh"
trap '"$LMR_WINESERVER" -k 2>/dev/null' EXIT
name=$(basename "$exe")

# The report ends with its section and root closed, and parses.
report_closed() {
  local tail_expected="</SystemInfo></LMRTSWizard.xml>"
  [ "$(tail -c ${#tail_expected} "$1/LMRTSWizard.xml")" = "$tail_expected" ] ||
    fail "$1: report end: $(tail -c 120 "$1/LMRTSWizard.xml" | od -c | tail -3)"
  xmllint --noout "$1/LMRTSWizard.xml" || fail "$1: report is not well-formed"
  grep -q '^<?xml version="1.0" encoding="windows-1251"?>' "$1/LMRTSWizard.xml" || fail "$1: report header"
}

# An error without a usable text: one box "Unknown error", the wizard stays
# on its page with the first step marked, and closes normally afterwards.
for fault in throw-other throw-empty; do
  mkdir "$fault"; cd "$fault"; cp "$exe" "$driver" .
  LMRTSWIZARD_TEST_FAULT=$fault "$LMR_WINE" "$name" & pid=$!
  drive stage <<'CMD'
wait-window
click-async 202
answer-all LMRTSWizard 1
line 201 0 OS Version: Complete
visible 201 1
visible 301 0
enabled 202 1
close
wait-gone
CMD
  wait "$pid"; rc=$?
  [ "$rc" = 0 ] || fail "$fault: the wizard ended with $rc"
  # The driver's output comes through Wine's console, with CR LF.
  [ "$(tr -d '\r' < stage.out | grep '^box: ')" = "box: Unknown error" ] || fail "$fault: boxes: $(cat stage.out)"
  cd ..
  report_closed "$fault"
done

# A crash: the report is closed through the writer's own bookkeeping, one
# box names the exception, and the process ends.
mkdir crash; cd crash; cp "$exe" "$driver" .
LMRTSWIZARD_TEST_FAULT=crash "$LMR_WINE" "$name" & pid=$!
drive crash-box <<'CMD'
wait-window
click-async 202
wait-dialog LMRTSWizard
dlg-prefix 65535 The wizard stopped on an internal error: EXCEPTION_ACCESS_VIOLATION (0xC0000005).
CMD
drive crash-answered <<'CMD'
wait-window
wait-dialog LMRTSWizard
dlg-click 1
wait-gone
CMD
wait "$pid"
cd ..
report_closed crash
grep -q '<SystemInfo><Time>' crash/LMRTSWizard.xml || fail "crash: the first step's value is missing"

# A second wizard in the folder of a running one: one box naming the file,
# then it ends; the first one's report is untouched and ends normally.
mkdir second; cd second; cp "$exe" "$driver" .
"$LMR_WINE" "$name" & first=$!
header=$'<?xml version="1.0" encoding="windows-1251"?>\n\r<LMRTSWizard.xml>\n\r'
drive first-shown <<'CMD'
wait-window
CMD
"$LMR_WINE" "$name" & second=$!
drive second-box <<'CMD'
wait-other-dialog LMRTSWizard
dlg-text 65535 Cannot create file LMRTSWizard.xml
CMD
drive second-answered <<'CMD'
wait-other-dialog LMRTSWizard
dlg-click 1
wait-dialog-gone
CMD
for _ in $(seq 100); do kill -0 "$second" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$second" 2>/dev/null; then
  fail "the second wizard did not end"
else
  wait "$second"; rc=$?
  [ "$rc" = 1 ] || fail "the second wizard ended with $rc"
fi
[ "$(cat LMRTSWizard.xml)" = "$header" ] || fail "the first wizard's report changed: $(od -c LMRTSWizard.xml | head)"
drive first-closed <<'CMD'
wait-window
visible 201 1
close
wait-gone
CMD
wait "$first"
cd ..
[ "$(cat second/LMRTSWizard.xml)" = "${header}</LMRTSWizard.xml>" ] || fail "the first wizard's report at its end"

[ $failed = 0 ] && echo "ok: stage errors boxed, crash closed the report, second wizard refused; screenshots in $work"
exit $failed
