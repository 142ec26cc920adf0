#!/usr/bin/env bash
# Drives the toolkit demonstration under a private X server: clicks the toggle, drags the slider
# and the picture, picks a combo box item, checks that each handler printed its line, keeps a
# screenshot, then presses "Fail" and checks that the failure ended the loop and was reported.
#
#   toolkit_demo_test.sh DEMO_PROGRAM OUTPUT_DIRECTORY
#
# The log (demo.log), the screenshot (toolkit_demo.png) and the X server's output stay in the
# output directory.
set -uo pipefail

demo=$1
out=$2
mkdir -p "$out"
log=$out/demo.log
errors=$out/demo.err
shot=$out/toolkit_demo.png
rm -f "$log" "$errors" "$shot"

for tool in Xvfb xdotool import; do
    if ! command -v "$tool" >/dev/null; then
        echo "missing $tool (scripts/install-deps.sh installs it)" >&2
        exit 1
    fi
done

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# Xvfb picks a free display itself and writes its number to the file (no race with other
# servers starting at the same time).
rm -f "$out/display"
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$out/display" >"$out/xvfb.log" 2>&1 &
xvfb_pid=$!
demo_pid=
cleanup() {
    [ -n "$demo_pid" ] && kill "$demo_pid" 2>/dev/null
    kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
}
trap cleanup EXIT
for _ in $(seq 100); do
    [ -s "$out/display" ] && break
    sleep 0.1
done
number=$(head -1 "$out/display" 2>/dev/null)
[ -n "$number" ] || { echo "Xvfb did not start" >&2; cat "$out/xvfb.log" >&2; exit 1; }
display=:$number
export DISPLAY=$display
unset WAYLAND_DISPLAY
export GDK_BACKEND=x11
# GTK should not look for a session bus or an accessibility bus in the test.
export NO_AT_BRIDGE=1

for _ in $(seq 100); do
    xdotool getmouselocation >/dev/null 2>&1 && break
    sleep 0.1
done
xdotool getmouselocation >/dev/null 2>&1 || { echo "Xvfb did not start" >&2; exit 1; }

"$demo" >"$log" 2>"$errors" &
demo_pid=$!

# Waits until the log has a line matching the pattern (up to about 10 seconds).
wait_for() {
    for _ in $(seq 100); do
        grep -q -- "$1" "$log" && return 0
        sleep 0.1
    done
    return 1
}
count() { grep -c -- "$1" "$log"; }

wait_for '^shown$' || { fail "the window was not shown"; cat "$errors" >&2; exit 1; }

window=$(xdotool search --sync --name 'Toolkit demonstration' | head -1)
[ -n "$window" ] || { fail "no window named 'Toolkit demonstration'"; exit 1; }
eval "$(xdotool getwindowgeometry --shell "$window")"
origin_x=$X
origin_y=$Y

# place NAME x y width height, in client coordinates.
read_place() {
    local line
    line=$(grep "^place $1 " "$log") || { fail "no place for $1"; return 1; }
    read -r _ _ px py pw ph <<<"$line"
}
# Screen position of a point of a control: percentage of its width, middle of its height
# (or the given distance from its top: a combo box's height includes its opened list).
point() {
    read_place "$1" || return 1
    sx=$((origin_x + px + pw * $2 / 100))
    sy=$((origin_y + py + ${3:-$((ph / 2))}))
}

# The toggle starts on (set by the program, which reports no click).
[ "$(count '^toggle clicked')" -eq 0 ] || fail "setting the check reported a click"
point toggle 50
xdotool mousemove "$sx" "$sy" click 1
wait_for '^toggle clicked off$' || fail "toggle: no 'toggle clicked off'"
wait_for '^text "Still"' || fail "text: not refitted to 'Still'"
xdotool click 1
wait_for '^toggle clicked on$' || fail "toggle: no 'toggle clicked on'"
[ "$(count '^toggle clicked')" -eq 2 ] || fail "toggle: $(count '^toggle clicked') clicks reported for 2"

# The slider reported its value once when it was made (0 in -2..2).
[ "$(count '^slider value 0.000000$')" -eq 1 ] || fail "slider: creation value not reported once"
before=$(count '^slider value')
point slider 10
xdotool mousemove "$sx" "$sy" mousedown 1
for step in 20 35 50 65 80 90; do
    point slider "$step"
    xdotool mousemove "$sx" "$sy"
    sleep 0.1
done
xdotool mouseup 1
sleep 0.3
after=$(count '^slider value')
[ $((after - before)) -ge 3 ] || fail "slider: only $((after - before)) values reported while dragging"
last=$(grep '^slider value' "$log" | tail -1 | awk '{print $3}')
awk -v v="$last" 'BEGIN { exit !(v > 0.5 && v <= 2) }' || fail "slider: last value $last is not right of the middle"

# The combo box: open the list and pick the third item with the keyboard, giving the list
# time to open and take the keyboard.
point combo 50 10
xdotool mousemove "$sx" "$sy" click 1
sleep 0.8
xdotool key --delay 300 Down Down
sleep 0.3
xdotool key Return
wait_for '^combo changed 2$' || fail "combo box: no 'combo changed 2'"
[ "$(count '^combo changed')" -eq 1 ] || fail "combo box: $(count '^combo changed') changes reported for 1"

# The picture: a drag over it reaches its mouse handler.
point picture 30
xdotool mousemove "$sx" "$sy" mousedown 1
point picture 60
xdotool mousemove "$sx" "$sy"
sleep 0.1
xdotool mouseup 1
wait_for '^picture mouse .* buttons 1$' || fail "picture: no press reached its mouse handler"
wait_for '^picture mouse .* buttons 0$' || fail "picture: no release reached its mouse handler"

# The animation runs: frames keep coming.
wait_for '^picture frame 40$' || fail "animation: frame 40 never drawn"

sleep 0.3
import -window root "$shot" || fail "no screenshot"

# A failure in a handler ends the loop and is reported afterwards.
point fail 50
xdotool mousemove "$sx" "$sy" click 1
wait_for '^failure: The demonstration failed on purpose$' || fail "failure: not reported"
grep -q '^loop ended with 0$' "$log" || fail "failure: the loop did not end with the quit message"
for _ in $(seq 50); do
    kill -0 "$demo_pid" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$demo_pid" 2>/dev/null; then
    fail "the program did not end after the failure"
else
    wait "$demo_pid"
    status=$?
    demo_pid=
    [ "$status" -eq 1 ] || fail "exit status $status after the failure, expected 1"
fi

echo "--- demo.log"
cat "$log"
if [ -s "$errors" ]; then
    echo "--- demo.err"
    cat "$errors"
fi
echo "screenshot: $shot"
[ "$failures" -eq 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }
echo "all checks passed"
