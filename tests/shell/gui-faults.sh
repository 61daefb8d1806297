#!/bin/bash
# What the window does when things go wrong, driven from outside by window
# messages (tools/gui_driver): a stage that raises an error which is not a
# std::exception or has no text, a crash inside a stage, on a worker thread
# or through std::terminate (all made by LMRTSWIZARD_TEST_FAULT, which only
# the test build EXE reads), and a second wizard started in the folder whose
# report the first one holds.   gui-faults.sh EXE DRIVER WORKDIR
set -uo pipefail
. "$(dirname "$0")/../../scripts/wine-env"
exe="$1"; driver="$2"; work="$3"
here="$(cd "$(dirname "$0")" && pwd)"
rm -rf "$work"; mkdir -p "$work"
cd "$work"
. "$here/gui-lib.sh"
trap '"$LMR_WINESERVER" -k 2>/dev/null' EXIT
# The report is named after the program: the test build runs under the shipped name.
name=LMRTSWizard.exe
setup() { mkdir "$1"; cd "$1"; cp "$exe" "$name"; cp "$driver" .; }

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
  setup "$fault"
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

# A crash on the window's thread, on a worker thread, and std::terminate: the
# report is closed after what was written, one box owned by the main window
# (which it disables) names what happened, and the process ends.
violation="The wizard stopped on an internal error: EXCEPTION_ACCESS_VIOLATION (0xC0000005)."
for fault in crash crash-worker terminate; do
  case $fault in
    terminate) box="The wizard stopped on an internal error: std::terminate (0x00000003)." ;;
    *) box=$violation ;;
  esac
  setup "$fault"
  LMRTSWIZARD_TEST_FAULT=$fault "$LMR_WINE" "$name" & pid=$!
  drive crash-box <<CMD
wait-window
click-async 202
wait-dialog LMRTSWizard
dlg-prefix 65535 $box
enabled-main 0
CMD
  drive crash-answered <<'CMD'
wait-window
wait-dialog LMRTSWizard
dlg-click 1
wait-gone
CMD
  wait "$pid"
  cd ..
  report_closed "$fault"
  grep -q '<SystemInfo><Time>' "$fault/LMRTSWizard.xml" || fail "$fault: the first step's value is missing"
done

# A second wizard in the folder of a running one: one box naming the file,
# then it ends; the first one's report is untouched and ends normally.
# An earlier run's report and page are kept as the previous ones, and the
# refused second wizard touches none of them.
setup second
earlier=$'<?xml version="1.0" encoding="windows-1251"?>\n\r<LMRTSWizard.xml>\n\r<SystemInfo></SystemInfo></LMRTSWizard.xml>'
printf '%s' "$earlier" > LMRTSWizard.xml
printf '<html>earlier</html>' > LMRTSWizard.html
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
[ "$(cat LMRTSWizard.previous.xml)" = "$earlier" ] || fail "the earlier report was not kept: $(ls)"
[ "$(cat LMRTSWizard.previous.html)" = "<html>earlier</html>" ] || fail "the earlier page was not kept: $(ls)"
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
