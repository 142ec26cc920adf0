# shellcheck shell=bash
# Sourced by the Windows tests: runs Wine (64-bit) in a prefix of the build tree, quietly.
#   wine_prepare PREFIX LOG   exports the environment and makes the prefix on first use
# Nothing may pop up unasked: no Mono or Gecko offer while the prefix is made, no debug chatter.
# The prefix's server is stopped when the calling script ends.

wine_prepare() {
    local prefix=$1 log=$2
    export WINEPREFIX=$prefix
    export WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree,mshtml="
    trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
    [ -e "$WINEPREFIX/system.reg" ] && return 0
    echo "Creating the Wine prefix $WINEPREFIX"
    local started=$SECONDS
    mkdir -p "$WINEPREFIX"
    # Without a display: the first start shows nothing and needs no X server.
    if ! DISPLAY='' WAYLAND_DISPLAY='' timeout 300 wineboot --init >"$log" 2>&1 </dev/null; then
        echo "wineboot failed or took over 300 s; its output:" >&2
        tail -n 20 "$log" >&2
        return 1
    fi
    timeout 120 wineserver -w || true
    echo "  made in $((SECONDS - started)) s"
}
