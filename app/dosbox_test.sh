#!/usr/bin/env bash
# The DOS viewer on an emulated PC: torvane-batch --dos converts a sample, DOSBox (machine=cga)
# runs the .com under a virtual X server, and DOSBox's own screenshot (CTRL-F5) is compared with
# what the conversion says the card shows.
#
#   dosbox_test.sh CASE BATCH COMPARE SAMPLES ROM ARTEFACTS
#
# CASE is one of: graphics_2bpp, graphics_2bpp_auto, text40_height8, text40_height2,
# text80_height2, graphics_1bpp_composite. The screenshot of the RGBI cases must equal
# BASE_out.rgbi in the 16 RGBI colours pixel for pixel. DOSBox shows 640x200 with the colour
# burst on in composite colour, through its own model of the monitor, so that case compares
# with the decoded preview BASE_out.png: the best horizontal shift and the mean colour
# difference there. After the picture, a key must bring back a clean text mode 3.
#
# Each case has its own Xvfb, DOSBox configuration, capture folder and HOME, fixed CPU cycles,
# and a deadline on every wait; the screenshots and DOSBox's log go to ARTEFACTS.
set -euo pipefail

case_name=$1
batch=$2
compare=$3
samples=$4
rom=$5
artefacts=$6

export NO_AT_BRIDGE=1
mkdir -p "$artefacts"
work=$(mktemp -d "${TMPDIR:-/tmp}/torvane_dosbox.XXXXXX")
xvfb_pid=
dosbox_pid=

cleanup() {
    # Only the processes this script started.
    # DOSBox may not act on SIGTERM while it starts up: KILL after two seconds.
    for pid in $dosbox_pid $xvfb_pid; do
        if kill -0 "$pid" 2>/dev/null; then
            kill "$pid" 2>/dev/null || true
            for _ in $(seq 20); do
                kill -0 "$pid" 2>/dev/null || break
                sleep 0.1
            done
            kill -KILL "$pid" 2>/dev/null || true
            wait "$pid" 2>/dev/null || true
        fi
    done
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL ($case_name): $*" >&2
    [ -f "$work/dosbox.log" ] && cp "$work/dosbox.log" "$artefacts/$case_name.dosbox.log"
    [ -f "$work/xvfb.log" ] && cp "$work/xvfb.log" "$artefacts/$case_name.xvfb.log"
    echo "DISPLAY=${DISPLAY:-}" >&2
    exit 1
}

for tool in Xvfb xdotool dosbox; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/install-deps.sh)"
done

sample=chelsea_320x200.png
case $case_name in
graphics_2bpp) options="--mode 2bpp --palette 2 --background 1" ;;
graphics_2bpp_auto) options="--mode 2bpp --background auto" ;;
text40_height8) options="--mode text40 --char-height 8" ;;
text40_height2) options="--mode text40 --char-height 2" ;;
text80_height2) options="--mode text80 --char-height 2" ;;
graphics_1bpp_composite) options="--mode 1bpp" ;;
*) fail "unknown case" ;;
esac

# The conversion. DOS wants a short name for the program.
mkdir -p "$work/c" "$work/captures" "$work/home"
cp "$samples/$sample" "$work/pic.png"
(cd "$work" && "$batch" -q --rom "$rom" --match on --dos $options pic.png) ||
    fail "torvane-batch --dos failed"
cp "$work/pic_out.com" "$work/c/PIC.COM"

cat >"$work/dosbox.conf" <<CONF
[sdl]
output=surface
fullscreen=false
[dosbox]
machine=cga
captures=$work/captures
[render]
scaler=none
aspect=false
frameskip=0
[cpu]
core=normal
cycles=fixed 3000
[mixer]
nosound=true
[speaker]
pcspeaker=false
[autoexec]
mount c $work/c
c:
PIC.COM
CONF

display_file="$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$display_file" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -s "$display_file" ] && break
    sleep 0.1
done
[ -s "$display_file" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(head -n 1 "$display_file")"

# The server answers before DOSBox is started; under load a client can still find it not
# accepting yet, so DOSBox (X11 only: SDL would otherwise fall back to drawing in the terminal)
# gets five attempts to open its window (three were seen to run out on a machine loaded far beyond
# its processors).
for _ in $(seq 100); do
    xdotool getdisplaygeometry >/dev/null 2>&1 && break
    sleep 0.1
done
window=
for attempt in 1 2 3 4 5; do
    HOME="$work/home" SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy \
        dosbox -conf "$work/dosbox.conf" >"$work/dosbox.log" 2>&1 &
    dosbox_pid=$!
    for _ in $(seq 200); do
        window=$(xdotool search --onlyvisible --class dosbox 2>/dev/null | head -n 1 || true)
        [ -n "$window" ] && break
        kill -0 "$dosbox_pid" 2>/dev/null || break
        sleep 0.1
    done
    [ -n "$window" ] && break
    kill "$dosbox_pid" 2>/dev/null || true
    wait "$dosbox_pid" 2>/dev/null || true
    echo "-- DOSBox attempt $attempt showed no window: $(tail -n 1 "$work/dosbox.log")"
    sleep 1
done
[ -n "$window" ] || fail "no DOSBox window in five attempts"
# With no window manager, the keyboard goes to the window that has the focus.
xdotool windowfocus --sync "$window" 2>/dev/null ||
    fail "DOSBox's window cannot take the keyboard focus"

# One screenshot into $shot: CTRL-F5 (again each second, as DOSBox may not be reading the
# keyboard yet), then the new file in the capture folder.
shot=
screenshot() {
    local before after
    before=$(ls "$work/captures" | wc -l)
    for attempt in $(seq 100); do
        [ $((attempt % 10)) -eq 1 ] && xdotool key --window "$window" ctrl+F5 2>/dev/null
        sleep 0.1
        after=$(ls "$work/captures" | wc -l)
        if [ "$after" -gt "$before" ]; then
            shot=$(ls -t "$work/captures"/*.png | head -n 1)
            # Complete once the PNG's last chunk, IEND, has arrived.
            for _ in $(seq 50); do
                [ "$(tail -c 8 "$shot" | head -c 4)" = IEND ] && return 0
                sleep 0.1
            done
            return 1
        fi
    done
    return 1
}

# The viewer is running once DOSBox's capture carries the program's name; before that the
# screen is the DOS prompt. Every screenshot of the picture must then agree in full.
check_picture() {
    local shot=$1
    if [ "$case_name" = graphics_1bpp_composite ]; then
        "$compare" composite "$shot" "$work/pic_out.png" 3 "$composite_limit"
    else
        "$compare" rgbi "$shot" "$work/pic_out.rgbi" 640 200
    fi
}
# DOSBox's screenshot column x is sample x; the preview's is sample x - 3 (the decoder's delay),
# so the best fit is a shift of 3. DOSBox's composite model is sharper and more saturated than
# the decoder: measured over four-sample means, the right picture differs by 13.6 on average;
# the same screenshot one scanline off (even and odd banks swapped) by 23.8, and the same
# cat in 2bpp by 21.8.
composite_limit=16

started=
for _ in $(seq 40); do
    screenshot || fail "no screenshot in the capture folder within 10 s"
    case $(basename "$shot") in
    pic_*)
        started=yes
        break
        ;;
    esac
    sleep 0.25
done
[ -n "$started" ] || fail "the viewer did not start within 10 s"
cp "$shot" "$artefacts/$case_name.png"
# Two screenshots a second apart: the picture holds from frame to frame.
check_picture "$shot" || fail "the first screenshot differs ($artefacts/$case_name.png)"
sleep 1
screenshot || fail "no second screenshot"
check_picture "$shot" || fail "the second screenshot differs"

# A key ends the viewer; DOS is back in text mode 3 with a clean screen.
xdotool key --window "$window" space 2>/dev/null
clean=
for _ in $(seq 40); do
    sleep 0.25
    screenshot || fail "no screenshot after the key"
    if "$compare" clean "$shot" >/dev/null; then
        clean=$shot
        break
    fi
done
[ -n "$clean" ] || {
    cp "$shot" "$artefacts/$case_name.after_key.png"
    fail "no clean text mode 3 after the key: $("$compare" clean "$shot")"
}
echo "-- $case_name: the picture as converted, then a clean text screen"
