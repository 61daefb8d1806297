#!/bin/bash
# A drive that never answers keeps the window answering: the system page asks
# the drives, and the installation page looks at the typed folders, off the
# window's thread.
#   gui-stalled-drive.sh EXE DRIVER WORKDIR
# Drive X: is a FUSE medium (tools/stalling_fs) whose every operation blocks
# while its stall flag exists. On the installation page the driver sets the
# flag, then types the server folder on X: a letter at a time while its
# second thread sends the window WM_NULL every 200 ms; the longest answer
# (printed) must be at most 250 ms. A local client folder then enables
# "Начать" while X: still does not answer; with the client cleared, the
# server folder counts as missing at its check's bound; once the flag is
# gone, the server folder on X: enables it. Last, the media control is
# registered with its file on X:: while X: stalls, the installation stage
# ends at the folder bound with that file named, the window answering.
# Then a second wizard runs the system stage while X: stalls: it ends at the
# drive bound, the window answering, the other drives listed.
set -uo pipefail
. "$(dirname "$0")/../../scripts/wine-env"
exe="$1"; driver="$2"; work="$3"
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
rm -rf "$work"; mkdir -p "$work"; cd "$work"
mkdir -p backing/Lumaro/Server medium local/Client
cp "$exe" "$driver" .
. "$here/gui-lib.sh"

# The medium outlives no test: its own lifetime bounds it, and it is stopped
# by its PID on every way out.
/usr/bin/python3 "$root/tools/stalling_fs/stalling_fs.py" backing medium --stall-flag stall --lifetime 120 \
  > medium.log 2>&1 & fs=$!
drive_link="$WINEPREFIX/dosdevices/x:"
media_key='HKEY_LOCAL_MACHINE\SOFTWARE\Classes\CLSID\{7BB5910B-3E29-4C24-A36C-265AC78590A4}'
wizard=
cleanup() {
  rm -f stall
  "$LMR_WINE" reg delete "$media_key" /f $LMR_REG_VIEW32 >/dev/null 2>&1
  [ -n "$wizard" ] && kill "$wizard" 2>/dev/null
  kill "$fs" 2>/dev/null
  for _ in $(seq 50); do kill -0 "$fs" 2>/dev/null || break; sleep 0.1; done
  grep -qs " $PWD/medium " /proc/mounts && fusermount3 -u -z "$PWD/medium"
  rm -f "$drive_link"
  "$LMR_WINESERVER" -k 2>/dev/null
}
trap cleanup EXIT
for _ in $(seq 100); do grep -q '^stalling_fs: mounted' medium.log && break; sleep 0.1; done
grep -q '^stalling_fs: mounted' medium.log || { echo "FAIL: the medium did not mount: $(cat medium.log)"; exit 1; }
ln -sfn "$PWD/medium" "$drive_link"
cat > media.reg <<'REG'
REGEDIT4

[HKEY_LOCAL_MACHINE\SOFTWARE\Classes\CLSID\{7BB5910B-3E29-4C24-A36C-265AC78590A4}\InprocServer32]
@="x:\\Lumaro\\Client\\axTavMedia.ocx"
REG
"$LMR_WINE" reg import media.reg $LMR_REG_VIEW32 >/dev/null 2>&1 || fail "registry import"

"$LMR_WINE" "./$(basename "$exe")" & wizard=$!

# A Wine program looks at every drive as it starts, so one driver, started
# while X: answers, sets the stall and lifts it.
stall="Z:${PWD//\//\\}\\stall"
client="Z:${PWD//\//\\}\\local\\Client"
typed=
text='x:\'
for letter in $(echo 'Lumaro\Server' | grep -o .); do
  text="$text$letter"
  typed+="settext 403 $text"$'\nsleep 120\n'
done
drive stalled-drive <<CMD
wait-window
click 202
click 302
visible 403 1
enabled 410 0
touch $stall
ping-start
$typed
# No answer from X: yet: the button keeps its state.
enabled 410 0
text 403 x:\\Lumaro\\Server
# A folder that answers enables it while X: still does not.
settext 406 $client
wait-enabled 410 1
ping-stop 250
ping-start
# Asked again, X: still does not answer: missing at the check's bound.
settext 406 
wait-enabled 410 0
ping-stop 250
remove $stall
settext 403 x:\\Lumaro
settext 403 x:\\Lumaro\\Server
wait-enabled 410 1
text 406 
# The stage: no server folder, a local client folder, the media control's
# file on X: while X: stalls.
settext 403 
settext 406 $client
wait-enabled 410 1
touch $stall
ping-start
click-async 410
answer-all LMRTSWizard 1
ping-stop 250
remove $stall
close
wait-gone
CMD
grep -h '^longest answer' stalled-drive.out
grep -qxF 'box: no answer from x:\Lumaro\Client\axTavMedia.ocx within 20 s' <(tr -d '\r' < stalled-drive.out) ||
  fail "the stage did not end at the folder bound naming the media control's file: $(grep '^box' stalled-drive.out)"
wait "$wizard" 2>/dev/null
wizard=

grep -qF '<?xml version="1.0" encoding="windows-1251"?>' LMRTSWizard.xml || fail "no report"

# A second wizard, started while X: answers: its system stage while X: stalls.
"$LMR_WINE" "./$(basename "$exe")" & wizard=$!
drive stalled-system <<CMD
wait-window
touch $stall
# What the kernel keeps of X: for a second is answered without the medium.
sleep 1500
ping-start
click-async 202
wait-visible 301 1
ping-stop 250
remove $stall
line 201 4 HardDrives: Complete
close
wait-gone
CMD
grep -h '^longest answer' stalled-system.out
wait "$wizard" 2>/dev/null
wizard=
# Asked while X: stalled: C: as ever; X: either left out (its type did not
# come) or listed as not read, never with figures.
grep -qF '<Name>C:&#0092;</Name>' LMRTSWizard.xml || fail "drive C: is not in the report"
if grep -qF '<Name>X:&#0092;</Name>' LMRTSWizard.xml; then
  grep -A3 -F '<Name>X:&#0092;</Name>' LMRTSWizard.xml | grep -qF '<InfoEx>Cannot get disk info</InfoEx>' ||
    fail "drive X: is listed as read while it stalled"
fi
/usr/bin/python3 - <<'PY' || fail "the findings take X: for read while it stalled"
import json, sys
findings = json.load(open("LMRTSWizard.findings.json", encoding="utf-8"))["findings"]
x = [f for f in findings if f["id"] == "system.drive.X"]
sys.exit(bool(x) and (x[0]["verdict"] != "not_checked" or "did not answer within 10 s" not in json.dumps(x[0])))
PY
[ $failed = 0 ] && echo "ok: the window answered while X: stalled; screenshots in $work"
exit $failed
