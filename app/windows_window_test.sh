#!/usr/bin/env bash
# The main window of torvane.exe under Wine on a virtual X server: started without a picture, it
# must ask for one in its "Open picture" dialog, show the window "Torvane - pic.png", match to
# the end, save the outputs on Ctrl+S, copy a torvane-batch command line on Ctrl+C that the
# Windows torvane-batch.exe runs to the same outputs, end on Escape with exit status 0 and leave
# the same four outputs as the Linux torvane-batch with the default settings. A screenshot of
# the window is kept in WORK_DIR.
#
# Knowing when the match has finished: while it runs the message loop never sleeps, so the
# process burns a processor; once it is done the loop blocks until the next message. The match
# counts as finished when the process's processor time has stood still for two seconds.
#
# Usage: windows_window_test.sh WINDOWS_APP_DIR LINUX_TORVANE_BATCH ROM SAMPLES WORK_DIR PREFIX
set -euo pipefail

absolute() { case $1 in /*) echo "$1" ;; *) echo "$PWD/$1" ;; esac; }
torvane_exe=$(absolute "$1")/torvane.exe
linux_batch=$(absolute "$2")
rom=$(absolute "$3")
samples=$(absolute "$4")
work=$5
prefix=$(absolute "$6")

fail() {
    echo "FAIL: $*"
    exit 1
}
for tool in Xvfb xdotool import xclip; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/install-deps.sh)"
done
rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)

. "$(dirname "$0")/windows_wine.sh"
wine_prepare "$prefix" "$work/wineboot.log"

xvfb_pid=
program_pid=
cleanup() {
    # Only the processes this script started, then the prefix's server.
    # (Each line ends in "|| true": under set -e a failing last command of an && list, such as
    # the wait for a killed process, would end the cleanup before the server is stopped.)
    { [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null && wait "$program_pid" 2>/dev/null; } || true
    wineserver -k >/dev/null 2>&1 || true
    { [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null; } || true
    return 0
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
[ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
DISPLAY=":$(head -n 1 "$work/display")"
export DISPLAY

for side in batch ui; do
    mkdir -p "$work/$side"
    cp "$samples/chelsea_320x200.png" "$work/$side/pic.png"
    cp "$rom" "$work/$side/5788005.u33"
done
(cd "$work/batch" && "$linux_batch" -q pic.png) || fail "Linux torvane-batch failed"

started=$SECONDS
(cd "$work/ui" && exec wine "$torvane_exe" >"$work/torvane.out" 2>&1 </dev/null) &
program_pid=$!
dialog=
for _ in $(seq 600); do
    dialog=$(xdotool search --onlyvisible --name '^Open picture$' 2>/dev/null | head -n 1 || true)
    [ -n "$dialog" ] && break
    kill -0 "$program_pid" 2>/dev/null || fail "torvane.exe ended before asking for a picture"
    sleep 0.1
done
[ -n "$dialog" ] || fail "no Open picture dialog appeared"
sleep 1
xdotool windowfocus --sync "$dialog"
# The dialog opens in the current folder with the name field focused; the full name makes sure
# of the folder.
xdotool type --delay 30 "Z:${work//\//\\}\\ui\\pic.png"
xdotool key Return
echo "ok   the Open picture dialog took pic.png"
wid=
for _ in $(seq 600); do
    wid=$(xdotool search --onlyvisible --name '^Torvane - pic.png$' 2>/dev/null | head -n 1 || true)
    [ -n "$wid" ] && break
    kill -0 "$program_pid" 2>/dev/null || fail "torvane.exe ended before showing its window"
    sleep 0.1
done
[ -n "$wid" ] || fail "no window named Torvane appeared"
echo "ok   the window Torvane - pic.png appeared after $((SECONDS - started)) s"

ticks() { awk '{ print $14 + $15 }' "/proc/$program_pid/stat"; }
still=0
before=$(ticks)
for _ in $(seq 300); do
    sleep 1
    kill -0 "$program_pid" 2>/dev/null || fail "torvane.exe ended while matching"
    after=$(ticks)
    if [ "$after" = "$before" ]; then
        still=$((still + 1))
        [ $still -ge 2 ] && break
    else
        still=0
    fi
    before=$after
done
[ $still -ge 2 ] || fail "the match did not finish within 300 s"
import -window root "$work/torvane_window.png"
echo "ok   matched and idle after $((SECONDS - started)) s; screenshot $work/torvane_window.png"

# Save now: the outputs on disk at once, before the program ends. A key that Wine took before
# the window had the keyboard focus is typed again (saving twice writes the same files).
for _ in 1 2 3; do
    xdotool windowfocus --sync "$wid"
    sleep 0.5
    xdotool key --clearmodifiers ctrl+s
    # Written as one set: the last name appears with the others (the machine may be busy).
    for _ in $(seq 35); do
        [ -e "$work/ui/pic_out.rgbi" ] && break
        sleep 0.2
    done
    [ -e "$work/ui/pic_out.rgbi" ] && break
done
for suffix in png png.ntsc dat rgbi; do
    cmp -s "$work/ui/pic_out.$suffix" "$work/batch/pic_out.$suffix" ||
        fail "pic_out.$suffix saved on Ctrl+S differs from torvane-batch's"
done
echo "ok   Ctrl+S saved the four outputs of torvane-batch"

# The command line on the clipboard, run by the Windows torvane-batch.exe through cmd.
line=
for _ in 1 2 3; do
    xdotool windowfocus --sync "$wid"
    sleep 0.5
    xdotool key --clearmodifiers ctrl+c
    for _ in $(seq 25); do
        line=$(xclip -o -selection clipboard 2>/dev/null || true)
        [ -n "$line" ] && break
        sleep 0.2
    done
    [ -n "$line" ] && break
done
case "$line" in
*torvane-batch.exe*pic.png) ;;
*) fail "the clipboard holds no torvane-batch command line: '$line'" ;;
esac
mkdir -p "$work/rerun"
(cd "$work/rerun" && wine cmd /c "$line -q -o rerun" >"$work/rerun.out" 2>&1 </dev/null) ||
    fail "the copied command failed: $(cat "$work/rerun.out")"
for suffix in png png.ntsc dat rgbi; do
    cmp -s "$work/rerun/rerun_out.$suffix" "$work/batch/pic_out.$suffix" ||
        fail "rerun_out.$suffix of the copied command differs"
done
echo "ok   the copied command line gives the same outputs: $line"

xdotool windowfocus --sync "$wid"
xdotool key --clearmodifiers Escape
status=
for _ in $(seq 600); do
    if ! kill -0 "$program_pid" 2>/dev/null; then
        set +e
        wait "$program_pid"
        status=$?
        set -e
        program_pid=
        break
    fi
    sleep 0.1
done
[ -n "$status" ] || fail "torvane.exe did not end after Escape"
[ "$status" -eq 0 ] || fail "torvane.exe exited $status after Escape: $(cat "$work/torvane.out")"
echo "ok   Escape ended torvane.exe with exit status 0"

for suffix in png png.ntsc dat rgbi; do
    file=pic_out.$suffix
    [ -e "$work/ui/$file" ] || fail "$file was not written"
    cmp -s "$work/ui/$file" "$work/batch/$file" || fail "$file differs from torvane-batch's"
done
[ ! -e "$work/ui/pic_out.palettes" ] || fail "pic_out.palettes written for a single option"
echo "ok   the four outputs are those of the Linux torvane-batch"
echo "all passed"
