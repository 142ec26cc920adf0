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
# Then the workbench: a typed hue (double-click on its readout) and the copied command line, the
# hue reset (double-click on its name), the status line at the end of a match (read from the
# window by window_texts.exe), a second picture opened, Save outputs as, Load settings, the input
# view and the zoom.
#
# Usage: windows_window_test.sh WINDOWS_APP_DIR LINUX_TORVANE_BATCH ROM SAMPLES WORK_DIR PREFIX
set -euo pipefail

absolute() { case $1 in /*) echo "$1" ;; *) echo "$PWD/$1" ;; esac; }
torvane_exe=$(absolute "$1")/torvane.exe
window_texts_exe=$(absolute "$1")/window_texts.exe
linux_batch=$(absolute "$2")
rom=$(absolute "$3")
samples=$(absolute "$4")
work=$5
prefix=$(absolute "$6")

fail() {
    echo "FAIL: $*"
    exit 1
}
for tool in Xvfb xdotool import convert xclip; do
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
# Waits until the match has finished: the processor time stands still for two seconds.
wait_until_idle() {
    local still=0 before after
    before=$(ticks)
    for _ in $(seq 300); do
        sleep 1
        kill -0 "$program_pid" 2>/dev/null || fail "torvane.exe ended while matching"
        after=$(ticks)
        if [ "$after" = "$before" ]; then
            still=$((still + 1))
            [ $still -ge 2 ] && return 0
        else
            still=0
        fi
        before=$after
    done
    fail "the match did not finish within 300 s"
}
wait_until_idle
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
# Runs a copied command line through cmd in a folder of its own, with the outputs named after
# it, and compares them with a set of outputs: run_copied LINE NAME REFERENCE_BASE
run_copied() {
    mkdir -p "$work/$2"
    (cd "$work/$2" && wine cmd /c "$1 -q -o $2" >"$work/$2.out" 2>&1 </dev/null) ||
        fail "the copied command failed: $(cat "$work/$2.out")"
    for suffix in png png.ntsc dat rgbi; do
        cmp -s "$work/$2/$2_out.$suffix" "$3.$suffix" ||
            fail "$2_out.$suffix of the copied command differs from $3.$suffix"
    done
}
run_copied "$line" rerun "$work/batch/pic_out"
echo "ok   the copied command line gives the same outputs: $line"

# The window's controls as window_texts.exe reads them: CLASS LEFT TOP WIDTH HEIGHT TEXT.
texts() { wine "$window_texts_exe" "Torvane - $1" 2>/dev/null | tr -d '\r'; }
# Retries a command for at most SECONDS: eventually SECONDS COMMAND...
eventually() {
    local limit=$1
    shift
    local until=$((SECONDS + limit))
    while ! "$@"; do
        [ $SECONDS -lt "$until" ] || return 1
        sleep 0.5
    done
}
keys() {
    xdotool windowfocus --sync "$wid"
    sleep 0.3
    xdotool key --clearmodifiers "$@"
}
# The centre of a static by its text's first word: centre_of PICTURE WORD [DX]
centre_of() {
    texts "$1" | awk -v word="$2" -v dx="${3:-0}" \
        '$1 == "Static" && $6 == word { print $2 + dx, $3 + int($5 / 2); exit }'
}
double_click() { xdotool mousemove "$1" "$2" click --repeat 2 --delay 80 1; }
clipboard_line() {
    local line=
    for _ in 1 2 3; do
        keys ctrl+c
        for _ in $(seq 25); do
            line=$(xclip -o -selection clipboard 2>/dev/null || true)
            case "$line" in *"$1"*) echo "$line"; return 0 ;; esac
            sleep 0.2
        done
    done
    echo "$line"
    return 1
}
# Answers a Wine file dialog with a full Windows path: answer_dialog TITLE PATH
answer_dialog() {
    local dialog=
    for _ in $(seq 300); do
        dialog=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1 || true)
        [ -n "$dialog" ] && break
        sleep 0.1
    done
    [ -n "$dialog" ] || fail "no $1 dialog appeared"
    sleep 1
    xdotool windowfocus --sync "$dialog"
    xdotool type --delay 30 "Z:${2//\//\\}"
    xdotool key Return
}
status_line() { texts "$1" | grep "^Static .* Match finished in .* · mean CIEDE2000 [0-9.]*, PSNR [0-9.]* dB" >/dev/null; }

eventually 30 status_line pic.png || fail "no finished status line: $(texts pic.png | tail -n 1)"
echo "ok   the status line says: $(texts pic.png | grep -o 'Match finished in .*' | head -n 1)"

# A typed hue, matched again: Ctrl+S and the copied command line give the same outputs.
read -r x y <<<"$(centre_of pic.png Hue: 60)"
[ -n "$x" ] || fail "no Hue readout among the window's controls"
double_click "$x" "$y"
eventually 10 sh -c "wine '$window_texts_exe' 'Torvane - pic.png' 2>/dev/null | grep -q '^Edit .* 0'" ||
    fail "double-clicking the hue's readout opened no box: $(texts pic.png | grep '^Edit')"
xdotool type --delay 30 "12.345678901234567"
xdotool key Return
keys F5
sleep 1
wait_until_idle
rm -f "$work/ui/pic_out."*
keys ctrl+s
eventually 30 test -e "$work/ui/pic_out.rgbi" || fail "Ctrl+S wrote nothing after the typed hue"
line=$(clipboard_line "--hue 12.345678901234567 ") ||
    fail "the command line does not carry the typed hue: '$line'"
run_copied "$line" typed "$work/ui/pic_out"
echo "ok   a typed hue of 12.345678901234567 gives the same outputs through the command line"

read -r x y <<<"$(centre_of pic.png Hue: 5)"
double_click "$x" "$y"
line=$(clipboard_line "--hue 0 ") || fail "double-clicking Hue: did not reset it: '$line'"
echo "ok   a double click on the name set the hue back to 0"
read -r x y <<<"$(centre_of pic.png Hue: 60)"
double_click "$x" "$y"
sleep 0.5
xdotool type --delay 30 "99"
xdotool key Escape
sleep 0.5
kill -0 "$program_pid" 2>/dev/null || fail "Escape in the box ended torvane.exe"
# An empty clipboard first: what is on it afterwards is the program's new copy.
xclip -selection clipboard -i /dev/null
line=$(clipboard_line "--hue 0 ") || fail "Escape in the box did not keep the hue: '$line'"
echo "ok   Escape in the box kept the hue"

# The input view (F6) shows input pixel (50, 25) of the 320 x 200 picture, doubled to 640
# across, at (103, 50) of the picture's place; F7 shows the picture twice as large.
read -r ox oy <<<"$(texts pic.png | awk '$1 == "Static" && $4 == 647 && $5 == 400 { print $2, $3; exit }')"
[ -n "$ox" ] || fail "no 647 x 400 picture among the window's controls"
want=$(convert "$work/ui/pic.png" -format '%[fx:int(255*p{50,25}.r+0.5)],%[fx:int(255*p{50,25}.g+0.5)],%[fx:int(255*p{50,25}.b+0.5)]' info:)
keys F6
shows_input() {
    import -window root "$work/view.png" &&
        [ "$(convert "$work/view.png" -format "%[fx:int(255*p{$((ox + 103)),$((oy + 50))}.r+0.5)],%[fx:int(255*p{$((ox + 103)),$((oy + 50))}.g+0.5)],%[fx:int(255*p{$((ox + 103)),$((oy + 50))}.b+0.5)]" info:)" = "$want" ]
}
eventually 30 shows_input || fail "F6 does not show the input picture (want $want)"
import -window root "$work/torvane_input_view.png"
# (The window itself stops at the screen's size, as Windows keeps windows within it.)
picture_of_size() { texts pic.png | awk -v w="$1" -v h="$2" '$1 == "Static" && $4 == w && $5 == h { found = 1 } END { exit !found }'; }
keys F7
eventually 30 picture_of_size 1294 800 || fail "F7 did not show the picture at 1294 x 800"
keys F7 F6
eventually 30 picture_of_size 647 400 || fail "F7 again did not bring the picture back to 647 x 400"
echo "ok   F6 shows the input, F7 zooms"

# A second picture (Ctrl+O), Save outputs as and Load settings from the File menu (Alt+F).
convert "$work/ui/pic.png" -crop 200x120+40+30 +repage -define png:color-type=2 "$work/ui/second.png"
printf '{"hue": -20.25, "saturation": 1.5, "vertical-diffusion": 0.5}\n' >"$work/preset.json"
for side in second preset; do
    mkdir -p "$work/$side"
    cp "$work/ui/second.png" "$work/$side/pic.png"
    cp "$rom" "$work/$side/5788005.u33"
done
(cd "$work/second" && "$linux_batch" -q pic.png) || fail "Linux torvane-batch failed"
(cd "$work/preset" && "$linux_batch" -q --settings "$work/preset.json" pic.png) ||
    fail "Linux torvane-batch --settings failed"
keys ctrl+o
answer_dialog "Open picture" "$work/ui/second.png"
eventually 60 sh -c "xdotool search --onlyvisible --name '^Torvane - second.png\$' >/dev/null" ||
    fail "the title does not name the second picture"
wid=$(xdotool search --onlyvisible --name '^Torvane - second.png$' | head -n 1)
wait_until_idle
mkdir -p "$work/saved"
# Open picture, Open character ROM, Save outputs now, Save outputs as.
keys alt+f
sleep 0.5
xdotool key Down Down Down Return
answer_dialog "Save outputs as" "$work/saved/my pic_out.png"
for suffix in png png.ntsc dat rgbi; do
    eventually 30 cmp -s "$work/saved/my pic_out.$suffix" "$work/second/pic_out.$suffix" ||
        fail "my pic_out.$suffix of the second picture, saved as, differs from torvane-batch's"
done
echo "ok   the second picture opened and saved as 'my pic' gives torvane-batch's outputs"
# ... Save outputs as, Export for DOS, Load settings.
keys alt+f
sleep 0.5
xdotool key Down Down Down Down Down Return
answer_dialog "Load settings" "$work/preset.json"
eventually 60 sh -c "wine '$window_texts_exe' 'Torvane - second.png' 2>/dev/null | grep -q 'Settings loaded from preset.json'" ||
    fail "no note of the loaded settings: $(texts second.png | tail -n 1)"
wait_until_idle
keys ctrl+s
for suffix in png png.ntsc dat rgbi; do
    eventually 30 cmp -s "$work/saved/my pic_out.$suffix" "$work/preset/pic_out.$suffix" ||
        fail "after Load settings, my pic_out.$suffix differs from torvane-batch --settings"
done
echo "ok   Load settings gives the outputs of torvane-batch --settings"
import -window root "$work/torvane_workbench.png"

# The picture the program ends with is the second one: its outputs are torvane-batch's
# with the preset (the first picture's were checked above).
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
    file="my pic_out.$suffix"
    [ -e "$work/saved/$file" ] || fail "$file was not written"
    cmp -s "$work/saved/$file" "$work/preset/pic_out.$suffix" || fail "$file differs from torvane-batch's"
done
[ ! -e "$work/saved/my pic_out.palettes" ] || fail "my pic_out.palettes written for a single option"
echo "ok   the four outputs on closing are those of the Linux torvane-batch"
echo "all passed"
