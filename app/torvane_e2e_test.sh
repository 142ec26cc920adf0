#!/usr/bin/env bash
# End-to-end tests of the interactive program under a virtual X server.
#
#   torvane_e2e_test.sh CASE TORVANE BATCH PROBE SAMPLES ROM ARTEFACTS
#
# CASE is one of: startup_failures, default_settings, match_off, graphics_2bpp_auto, dos_viewer,
# gamut_spin, photo_fitted, workbench.
# Each case starts its own Xvfb, works in a fresh temporary folder holding a sample picture and
# the stand-in ROM, drives torvane with real X input (xdotool) and compares what it writes with
# what torvane-batch writes for the same settings. Screenshots go to ARTEFACTS.
#
# Knowing when the match has finished, from outside: while the match runs, the program's
# message loop never sleeps (it takes a step whenever the queue is empty), so the process burns
# a whole processor; once the match is done it blocks in the system until the next message and
# uses none. We watch its processor time in /proc and call it finished when it has stood still
# for two seconds in a row, and then also check that two screenshots a second apart agree.
#
# Where the controls are: torvane_layout_probe sets the main window up on the same display with
# the same picture and prints every control's rectangle; with no window manager the window's
# client area starts at the X window's origin, below the menu bar (the probe adds its height).
set -euo pipefail

case_name=$1
torvane=$2
batch=$3
probe=$4
samples=$5
rom=$6
artefacts=$7
here=$(cd "$(dirname "$0")" && pwd)

# No accessibility bus in the virtual server's session.
export NO_AT_BRIDGE=1
mkdir -p "$artefacts"
work=$(mktemp -d "${TMPDIR:-/tmp}/torvane_e2e.XXXXXX")
xvfb_pid=
program_pid=

cleanup() {
    # Only the processes this script started.
    if [ -n "$program_pid" ] && kill -0 "$program_pid" 2>/dev/null; then
        kill "$program_pid" 2>/dev/null || true
        wait "$program_pid" 2>/dev/null || true
    fi
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL ($case_name): $*" >&2
    exit 1
}

note() {
    echo "-- $*"
}

for tool in Xvfb xdotool import convert python3 xclip; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/install-deps.sh)"
done

start_x() {
    local display_file="$work/display"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$display_file" 2>"$work/xvfb.log" &
    xvfb_pid=$!
    for _ in $(seq 100); do
        [ -s "$display_file" ] && break
        sleep 0.1
    done
    [ -s "$display_file" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
    export DISPLAY=":$(head -n 1 "$display_file")"
    note "Xvfb on $DISPLAY"
}

# The picture's name in every folder; the photo_fitted case names a GIF as such.
input=pic.png

# A folder with the picture (as $input) and the ROM.
make_folder() {
    local folder=$1 picture=$2
    mkdir -p "$folder"
    cp "$picture" "$folder/$input"
    cp "$rom" "$folder/5788005.u33"
}

# Runs torvane-batch in its own folder: run_batch FOLDER PICTURE OPTIONS...
run_batch() {
    local folder=$1 picture=$2
    shift 2
    make_folder "$folder" "$picture"
    (cd "$folder" && "$batch" -q "$@" "$input") || fail "torvane-batch $* failed"
}

# Starts torvane on the picture in FOLDER (options may follow) and waits for its main window;
# sets program_pid and wid.
start_torvane() {
    local folder=$1
    shift
    (cd "$folder" && exec "$torvane" "$@" "$input" >"$work/torvane.out" 2>"$work/torvane.err") &
    program_pid=$!
    wid=
    for _ in $(seq 300); do
        wid=$(xdotool search --onlyvisible --name '^Torvane - ' 2>/dev/null | head -n 1 || true)
        [ -n "$wid" ] && break
        kill -0 "$program_pid" 2>/dev/null ||
            fail "torvane ended before showing its window: $(cat "$work/torvane.out" "$work/torvane.err")"
        sleep 0.1
    done
    [ -n "$wid" ] || fail "no window named Torvane appeared"
    # Mapped is not yet ready for input: give GTK a moment to settle the new window.
    sleep 0.5
    note "torvane window $wid"
}

# Waits for a visible window of that exact name (a dialog); prints its id.
# Retries a command until it succeeds, for at most SECONDS: eventually SECONDS COMMAND...
# Under load the program can take a while to act on a key or a dialog's answer.
eventually() {
    local seconds=$1
    shift
    local deadline=$((SECONDS + seconds))
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.2
    done
}

wait_for_window() {
    local name=$1 found=
    for _ in $(seq 100); do
        found=$(xdotool search --onlyvisible --name "^$name\$" 2>/dev/null | head -n 1 || true)
        [ -n "$found" ] && break
        sleep 0.1
    done
    [ -n "$found" ] || fail "no window named $name appeared"
    sleep 0.5
    echo "$found"
}

# Types a key chord into the main window: press_keys KEYS...
press_keys() {
    xdotool windowfocus --sync "$wid"
    xdotool key --clearmodifiers "$@"
}

# Answers a file dialog with a full path: answer_dialog TITLE PATH
answer_dialog() {
    local dialog
    dialog=$(wait_for_window "$1")
    xdotool windowfocus --sync "$dialog"
    # In a save dialog the name field has the focus with a suggestion in it: replace it. In
    # an open dialog a typed "/" opens the location field.
    xdotool key --clearmodifiers ctrl+a
    xdotool type --delay 20 "$2"
    sleep 0.3
    xdotool key Return
    sleep 1
}

# Processor time of the program in clock ticks (user + system).
cpu_ticks() {
    awk '{ print $14 + $15 }' "/proc/$program_pid/stat"
}

# The window (or a part of it, "WxH+X+Y") as raw pixels.
screenshot() {
    local file=$1 crop=${2:-}
    if [ -n "$crop" ]; then
        import -window "$wid" -crop "$crop" +repage "ppm:$file"
    else
        import -window "$wid" "ppm:$file"
    fi
}

# Waits until the match has finished (see the top of this file).
wait_until_idle() {
    local limit=${1:-600} still=0 before after
    before=$(cpu_ticks)
    for _ in $(seq "$limit"); do
        sleep 1
        kill -0 "$program_pid" 2>/dev/null || fail "torvane ended while matching"
        after=$(cpu_ticks)
        if [ $((after - before)) -le 3 ]; then
            still=$((still + 1))
        else
            still=0
        fi
        before=$after
        if [ "$still" -ge 2 ]; then
            screenshot "$work/idle1.ppm"
            sleep 1
            screenshot "$work/idle2.ppm"
            cmp -s "$work/idle1.ppm" "$work/idle2.ppm" && return 0
            still=0
        fi
    done
    fail "the match did not finish within $limit seconds"
}

# The rectangle of a control from the layout probe: "x y w h".
control() {
    awk -v name="$1" '$1 == name { print $2, $3, $4, $5 }' "$work/layout"
}

# The layout for the picture the window shows: probe_layout FOLDER [PICTURE]
probe_layout() {
    local folder=$1
    (cd "$folder" && "$probe" "${2:-pic.png}") >"$work/layout" || fail "layout probe failed"
}

# Clicks the middle of a control: click_control NAME [BUTTON]
click_control() {
    local rectangle x y w h
    rectangle=$(control "$1")
    [ -n "$rectangle" ] || fail "no control $1 in the layout"
    read -r x y w h <<<"$rectangle"
    xdotool mousemove --window "$wid" $((x + w / 2)) $((y + h / 2)) click "${2:-1}"
}

# Double-clicks the middle of a control: double_click_control NAME
double_click_control() {
    local rectangle x y w h
    rectangle=$(control "$1")
    [ -n "$rectangle" ] || fail "no control $1 in the layout"
    read -r x y w h <<<"$rectangle"
    xdotool mousemove --window "$wid" $((x + w / 2)) $((y + h / 2)) click --repeat 2 --delay 80 1
}

# The colour of a pixel of a picture file as "r,g,b": pixel_of FILE X Y
pixel_of() {
    convert "$1" -format "%[fx:int(255*p{$2,$3}.r+0.5)],%[fx:int(255*p{$2,$3}.g+0.5)],%[fx:int(255*p{$2,$3}.b+0.5)]" info:
}

# The window's width in pixels.
window_width() {
    xdotool getwindowgeometry "$wid" | awk '/Geometry:/ { split($2, size, "x"); print size[1] }'
}

# Turns the mouse wheel over a control: scroll_control NAME NOTCHES (down: next item).
scroll_control() {
    local rectangle x y w h
    rectangle=$(control "$1")
    read -r x y w h <<<"$rectangle"
    # A closed drop-down list shows only its top part; its recorded height includes the list.
    xdotool mousemove --window "$wid" $((x + w / 2)) $((y + 10))
    for _ in $(seq "$2"); do
        xdotool click 5
        sleep 0.3
    done
}

# Waits for the program to end; sets status.
wait_for_exit() {
    status=
    for _ in $(seq 300); do
        if ! kill -0 "$program_pid" 2>/dev/null; then
            set +e
            wait "$program_pid"
            status=$?
            set -e
            program_pid=
            return 0
        fi
        sleep 0.1
    done
    fail "torvane did not end"
}

type_escape() {
    xdotool windowfocus --sync "$wid"
    xdotool key --clearmodifiers Escape
}

close_window() {
    python3 "$here/e2e/close_window.py" "$wid"
}

# The output files of a folder, by name.
outputs() {
    (cd "$1" && ls pic_out.* 2>/dev/null | sort)
}

# Compares the named outputs of two folders byte for byte: same_outputs A B NAMES...
same_outputs() {
    local a=$1 b=$2 name
    shift 2
    for name in "$@"; do
        [ -f "$a/$name" ] || fail "$a/$name was not written"
        [ -f "$b/$name" ] || fail "$b/$name was not written"
        cmp -s "$a/$name" "$b/$name" || fail "$name differs from torvane-batch's"
    done
}

# Every output of the batch run exists in the interactive run and is identical.
same_output_sets() {
    local a=$1 b=$2
    [ "$(outputs "$a")" = "$(outputs "$b")" ] ||
        fail "different output files: $(outputs "$a" | tr '\n' ' ') / $(outputs "$b" | tr '\n' ' ')"
    # shellcheck disable=SC2046
    same_outputs "$a" "$b" $(outputs "$b")
}

picture=$samples/chelsea_320x200.png

case "$case_name" in
startup_failures)
    start_x
    folder=$work/run
    make_folder "$folder" "$picture"

    note "no argument: a file dialog asks for the picture; cancelled, exit 0, nothing written"
    (cd "$folder" && exec "$torvane" >"$work/syntax.out" 2>&1) &
    program_pid=$!
    wid=$(wait_for_window "Open picture")
    xdotool windowfocus --sync "$wid"
    xdotool key --clearmodifiers Escape
    wait_for_exit
    [ "$status" -eq 0 ] || fail "no argument, dialog cancelled: exit code $status"
    [ -z "$(outputs "$folder")" ] || fail "no argument wrote files"

    note "no argument and no display: the syntax line, exit 0"
    set +e
    (cd "$folder" && env -u DISPLAY -u WAYLAND_DISPLAY "$torvane") >"$work/syntax.out" 2>&1
    status=$?
    set -e
    [ "$status" -eq 0 ] || fail "no argument: exit code $status"
    grep -q "^Syntax: .*torvane <input file name.png>$" "$work/syntax.out" ||
        fail "no argument: printed '$(cat "$work/syntax.out")'"

    # A failure before any window: the "Error" box, no main window, exit 1, no outputs.
    expect_error_box() {
        local what=$1 name=$2 dir=$3 box= main
        (cd "$dir" && exec "$torvane" "$name" >"$work/box.out" 2>&1) &
        program_pid=$!
        for _ in $(seq 300); do
            box=$(xdotool search --onlyvisible --name '^Error$' 2>/dev/null | head -n 1 || true)
            [ -n "$box" ] && break
            kill -0 "$program_pid" 2>/dev/null || fail "$what: ended without an Error box"
            sleep 0.1
        done
        [ -n "$box" ] || fail "$what: no Error box"
        main=$(xdotool search --onlyvisible --name '^Torvane' 2>/dev/null || true)
        [ -z "$main" ] || fail "$what: the main window was shown before the failure"
        wid=$box
        import -window "$box" "$artefacts/error_box_$what.png"
        xdotool windowfocus --sync "$box"
        xdotool key --clearmodifiers Return
        wait_for_exit
        [ "$status" -eq 1 ] || fail "$what: exit code $status after the Error box"
        [ -z "$(outputs "$dir")" ] || fail "$what: wrote $(outputs "$dir")"
    }

    # The same without a display: the message as the last line of standard output, exit 1.
    expect_last_resort_line() {
        local what=$1 name=$2 dir=$3 pattern=$4
        set +e
        (cd "$dir" && env -u DISPLAY -u WAYLAND_DISPLAY "$torvane" "$name") >"$work/line.out" 2>/dev/null
        status=$?
        set -e
        [ "$status" -eq 1 ] || fail "$what without display: exit code $status"
        grep -q -- "$pattern" "$work/line.out" ||
            fail "$what without display: printed '$(cat "$work/line.out")'"
        [ -z "$(outputs "$dir")" ] || fail "$what without display: wrote $(outputs "$dir")"
    }

    note "missing input file"
    expect_error_box missing_file missing.png "$folder"
    expect_last_resort_line missing_file missing.png "$folder" "missing.png"

    note "a file that is not a PNG"
    echo "not a picture" >"$folder/text.png"
    expect_error_box not_png text.png "$folder"
    expect_last_resort_line not_png text.png "$folder" "text.png"

    note "no character ROM: the graphics modes need none, the window opens and matches"
    norom=$work/norom
    mkdir -p "$norom"
    cp "$picture" "$norom/pic.png"
    start_torvane "$norom"
    wait_until_idle
    type_escape
    wait_for_exit
    [ "$status" -eq 0 ] || fail "no ROM: exit code $status"
    [ -f "$norom/pic_out.dat" ] || fail "no ROM: no outputs"

    note "a good picture without a display: the display's failure, no outputs"
    expect_last_resort_line no_display pic.png "$folder" "Cannot open display"
    ;;

default_settings)
    start_x
    run_batch "$work/batch" "$picture"
    make_folder "$work/ui" "$picture"
    start_torvane "$work/ui"
    wait_until_idle
    import -window "$wid" "$artefacts/torvane_window.png"
    type_escape
    wait_for_exit
    [ "$status" -eq 0 ] || fail "exit code $status after Escape"
    same_output_sets "$work/ui" "$work/batch"
    ;;

match_off)
    start_x
    run_batch "$work/batch" "$picture" --match off
    make_folder "$work/ui" "$picture"
    probe_layout "$work/ui"
    start_torvane "$work/ui"
    click_control matchButton
    wait_until_idle
    import -window "$wid" "$artefacts/torvane_match_off.png"
    close_window
    wait_for_exit
    [ "$status" -eq 0 ] || fail "exit code $status after closing"
    # The video memory keeps what the interrupted match left.
    same_outputs "$work/ui" "$work/batch" pic_out.png pic_out.png.ntsc pic_out.rgbi
    [ -f "$work/ui/pic_out.dat" ] || fail "pic_out.dat was not written"
    ;;

graphics_2bpp_auto)
    start_x
    # The whole sample, 640x200 once normalised: the search tries 64 palette and background
    # settings on every line, and the window keeps up with it.
    batch_started=$(date +%s.%N)
    run_batch "$work/batch" "$picture" --mode 2bpp --background auto
    batch_seconds=$(awk -v a="$batch_started" -v b="$(date +%s.%N)" 'BEGIN { printf "%.2f", b - a }')
    make_folder "$work/ui" "$picture"
    probe_layout "$work/ui"
    start_torvane "$work/ui"
    scroll_control modeCombo 1       # "1bpp graphics" -> "2bpp graphics"
    started=$(date +%s.%N)
    scroll_control backgroundCombo 1 # "15" -> "Auto"
    wait_until_idle
    # For the record only: the idle check itself waits about three seconds.
    note "match in the window done within $(awk -v a="$started" -v b="$(date +%s.%N)" \
        'BEGIN { printf "%.1f", b - a }') s of choosing Auto"
    # The window's own figure for the match (its status line, also printed) against the whole
    # batch run, process start and files included; for the record, never asserted.
    window_line=$(grep "Match finished in" "$work/torvane.out" | tail -n 1)
    window_seconds=$(sed -n 's/.*Match finished in \([0-9.]*\) s.*/\1/p' <<<"$window_line")
    [ -n "$window_seconds" ] || fail "no finished status after the Auto match: $(cat "$work/torvane.out")"
    note "the window matched in $window_seconds s, torvane-batch ran in $batch_seconds s"
    import -window "$wid" "$artefacts/torvane_2bpp_auto.png"
    close_window
    wait_for_exit
    [ "$status" -eq 0 ] || fail "exit code $status after closing"
    same_output_sets "$work/ui" "$work/batch"
    [ -f "$work/ui/pic_out.palettes" ] || fail "no pic_out.palettes for a search of several options"
    ;;

dos_viewer)
    start_x
    # "DOS viewer" on: closing writes the viewer and the BSAVE image with the five files, the
    # same bytes as torvane-batch --dos.
    small=$work/small.png
    convert "$picture" -crop 160x48+80+60 +repage -define png:color-type=2 "$small"
    run_batch "$work/batch" "$small" --dos
    make_folder "$work/ui" "$small"
    probe_layout "$work/ui"
    start_torvane "$work/ui"
    click_control dosViewerButton
    wait_until_idle
    close_window
    wait_for_exit
    [ "$status" -eq 0 ] || fail "exit code $status after closing"
    same_output_sets "$work/ui" "$work/batch"
    [ -f "$work/ui/pic_out.com" ] || fail "no pic_out.com with the DOS viewer on"
    ;;

gamut_spin)
    start_x
    make_folder "$work/ui" "$picture"
    probe_layout "$work/ui"
    start_torvane "$work/ui"
    wait_until_idle
    read -r gx gy gw gh <<<"$(control gamut)"
    region="${gw}x${gh}+${gx}+${gy}"
    screenshot "$work/before.ppm" "$region"
    # Drag to the right and let go while moving: a flick.
    cx=$((gx + gw / 2 - 100))
    cy=$((gy + gh / 2))
    # Input at a human pace: GTK folds events that come faster than it looks at them.
    xdotool mousemove --window "$wid" "$cx" "$cy"
    sleep 0.2
    xdotool mousedown 1
    sleep 0.2
    for step in 1 2 3 4 5 6; do
        xdotool mousemove --window "$wid" $((cx + 25 * step)) $((cy + 5 * step))
        sleep 0.05
    done
    xdotool mouseup 1
    sleep 0.3
    screenshot "$work/spin1.ppm" "$region"
    sleep 0.5
    screenshot "$work/spin2.ppm" "$region"
    cmp -s "$work/before.ppm" "$work/spin1.ppm" && fail "the drag did not turn the gamut"
    cmp -s "$work/spin1.ppm" "$work/spin2.ppm" && fail "the gamut did not spin after the flick"
    settled=
    for _ in $(seq 120); do
        screenshot "$work/a.ppm" "$region"
        sleep 1
        screenshot "$work/b.ppm" "$region"
        if cmp -s "$work/a.ppm" "$work/b.ppm"; then
            settled=yes
            break
        fi
    done
    [ -n "$settled" ] || fail "the gamut never settled"
    import -window "$wid" "$artefacts/gamut_settled.png"
    type_escape
    wait_for_exit
    [ "$status" -eq 0 ] || fail "exit code $status after Escape"
    ;;

workbench)
    # The menu's entries as a user reaches them: keys, the menu bar, GTK's file dialogs and the
    # X clipboard.
    start_x
    make_folder "$work/ui" "$picture"
    convert "$picture" -crop 200x120+40+30 +repage -define png:color-type=2 "$work/ui/second.png"
    run_batch "$work/batch" "$work/ui/second.png"
    start_torvane "$work/ui"
    wait_until_idle

    note "open a second picture (Ctrl+O and the dialog)"
    press_keys ctrl+o
    answer_dialog "Open picture" "$work/ui/second.png"
    eventually 30 xdotool search --onlyvisible --name '^Torvane - second.png$' >/dev/null ||
        fail "the title does not name the second picture"
    wait_until_idle
    import -window "$wid" "$artefacts/torvane_workbench.png"

    note "save the outputs now (Ctrl+S): those of torvane-batch for the same picture"
    press_keys ctrl+s
    for name in second_out.png second_out.png.ntsc second_out.dat second_out.rgbi; do
        eventually 30 cmp -s "$work/ui/$name" "$work/batch/pic_out${name#second_out}" ||
            fail "saved $name differs from torvane-batch's"
    done

    note "save the outputs as (File menu, the dialog)"
    mkdir -p "$work/saved"
    xdotool mousemove --window "$wid" 18 10 click 1
    sleep 0.7
    import -window root -crop 400x300+0+0 +repage "$artefacts/torvane_file_menu.png"
    # Open picture, Open character ROM, Save outputs now, Save outputs as.
    xdotool key Down Down Down Down Return
    answer_dialog "Save outputs as" "$work/saved/my pic_out.png"
    for name in png png.ntsc dat rgbi; do
        eventually 30 test -f "$work/saved/my pic_out.$name" ||
            fail "save as did not write my pic_out.$name"
    done

    note "copy the command line (Ctrl+C) and run it: the very same outputs"
    press_keys ctrl+c
    clipboard_holds_command() { xclip -o -selection clipboard 2>/dev/null | grep -q torvane-batch; }
    eventually 30 clipboard_holds_command || fail "nothing was copied to the clipboard"
    line=$(xclip -o -selection clipboard)
    note "copied: $line"
    case "$line" in
    *"--output '$work/saved/my pic'"*) ;;
    *) fail "the command line does not carry the chosen base name: $line" ;;
    esac
    mkdir -p "$work/rerun"
    (cd "$work/rerun" && eval "$line -q --output rerun") || fail "the copied command failed"
    for name in png png.ntsc dat rgbi; do
        cmp -s "$work/saved/my pic_out.$name" "$work/rerun/rerun_out.$name" ||
            fail "the copied command's _out.$name differs"
    done

    note "the status line at the end of each match, as the program also prints it"
    finished_line() { grep -q "^$1: Match finished in .* · mean CIEDE2000 [0-9.]*, PSNR [0-9.]* dB" "$work/torvane.out"; }
    finished_line pic.png || fail "no finished status for pic.png: $(cat "$work/torvane.out")"
    finished_line second.png || fail "no finished status for second.png: $(cat "$work/torvane.out")"

    note "type an exact hue (double-click its readout), match again, save, copy and run the command"
    probe_layout "$work/ui" second.png
    double_click_control hueValue
    sleep 0.5
    xdotool type --delay 30 "12.345678901234567"
    xdotool key Return
    finished=$(grep -c "Match finished in" "$work/torvane.out")
    press_keys F5
    matched_again() { [ "$(grep -c "Match finished in" "$work/torvane.out")" -gt "$finished" ]; }
    eventually 120 matched_again || fail "F5 did not match again: $(tail -n 3 "$work/torvane.out")"
    wait_until_idle
    press_keys ctrl+s
    sleep 1
    press_keys ctrl+c
    clipboard_has_hue() { xclip -o -selection clipboard 2>/dev/null | grep -q -- '--hue 12.345678901234567 '; }
    eventually 30 clipboard_has_hue ||
        fail "the command line does not carry the typed hue: $(xclip -o -selection clipboard)"
    line=$(xclip -o -selection clipboard)
    mkdir -p "$work/typed"
    (cd "$work/typed" && eval "$line -q --output typed") || fail "the copied command failed"
    for name in png png.ntsc dat rgbi; do
        eventually 30 cmp -s "$work/saved/my pic_out.$name" "$work/typed/typed_out.$name" ||
            fail "with the typed hue, the copied command's _out.$name differs from the saved one"
    done

    note "reset the hue (double-click its name)"
    double_click_control hueLabel
    clipboard_has_zero_hue() { xclip -o -selection clipboard 2>/dev/null | grep -q -- '--hue 0 '; }
    press_keys ctrl+c
    eventually 30 clipboard_has_zero_hue ||
        fail "the hue was not reset: $(xclip -o -selection clipboard)"

    note "Escape in the box keeps the value (and the program)"
    double_click_control hueValue
    sleep 0.5
    xdotool type --delay 30 "99"
    xdotool key Escape
    sleep 0.5
    kill -0 "$program_pid" 2>/dev/null || fail "Escape in the box ended the program"
    # An empty clipboard first: what is on it afterwards is the program's new copy.
    xclip -selection clipboard -i /dev/null
    press_keys ctrl+c
    eventually 30 clipboard_has_zero_hue ||
        fail "Escape did not keep the hue: $(xclip -o -selection clipboard)"

    note "load settings (File menu, the dialog): the outputs of torvane-batch --settings"
    printf '{"hue": -20.25, "saturation": 1.5, "vertical-diffusion": 0.5}\n' >"$work/preset.json"
    run_batch "$work/preset" "$work/ui/second.png" --settings "$work/preset.json"
    xdotool mousemove --window "$wid" 18 10 click 1
    sleep 0.7
    # Open picture, Open character ROM, Save outputs now, Save outputs as, Export, Load settings.
    xdotool key Down Down Down Down Down Down Return
    answer_dialog "Load settings" "$work/preset.json"
    loaded() { grep -q "^second.png: Match finished in .* · Settings loaded from preset.json" "$work/torvane.out"; }
    eventually 120 loaded ||
        fail "no finished match after loading the settings: $(tail -n 3 "$work/torvane.out")"
    wait_until_idle
    press_keys ctrl+s
    for name in png png.ntsc dat rgbi; do
        eventually 30 cmp -s "$work/saved/my pic_out.$name" "$work/preset/pic_out.$name" ||
            fail "after Load settings, the saved _out.$name differs from torvane-batch --settings"
    done

    note "compare with the input (F6) and zoom (F7)"
    read -r ox oy _ _ <<<"$(control output)"
    press_keys F6
    # Input pixel (50, 30) of second.png is (100, 30) once its width is doubled, and stands at
    # (103, 60) and (103, 61) in the decoded picture's place.
    want=$(pixel_of "$work/ui/second.png" 50 30)
    shows_input() {
        import -window "$wid" "$work/view.png" && [ "$(pixel_of "$work/view.png" $((ox + 103)) $((oy + 61)))" = "$want" ]
    }
    eventually 30 shows_input || fail "F6 does not show the input picture (want $want)"
    import -window "$wid" "$artefacts/torvane_input_view.png"
    width1=$(window_width)
    press_keys F7
    grown() { [ "$(window_width)" -gt "$width1" ]; }
    eventually 30 grown || fail "F7 did not make the window larger than $width1"
    press_keys F7 F6
    shrunk() { [ "$(window_width)" -eq "$width1" ]; }
    eventually 30 shrunk || fail "F7 again did not bring the window back to $width1"

    note "Escape from a control that has the focus ends the program"
    click_control newCGAButton
    click_control newCGAButton
    wait_until_idle
    type_escape
    wait_for_exit
    [ "$status" -eq 0 ] || fail "exit code $status after Escape"
    ;;

photo_fitted)
    # Another format and the picture options: a GIF larger than the card scans, covered into a
    # 320 x 200 frame, ends as the same files as torvane-batch's with the same options.
    start_x
    input=pic.gif
    photo=$samples/formats/circle_800x600.gif
    run_batch "$work/batch" "$photo" --fit cover --size 320x200
    make_folder "$work/ui" "$photo"
    start_torvane "$work/ui" --fit cover --size 320x200
    wait_until_idle
    import -window "$wid" "$artefacts/photo_fitted.png"
    type_escape
    wait_for_exit
    [ "$status" -eq 0 ] || fail "exit code $status after Escape"
    same_output_sets "$work/ui" "$work/batch"
    # Without --fit the automatic fit says what it did.
    make_folder "$work/note" "$photo"
    start_torvane "$work/note"
    type_escape
    wait_for_exit
    grep -q "^pic.gif is 800 by 600 pixels, more than the card can scan: fitted into 640 by 200" \
        "$work/torvane.out" || fail "no fitting note: $(cat "$work/torvane.out")"
    ;;

*)
    fail "unknown case"
    ;;
esac

echo "PASS ($case_name)"
