#!/bin/sh
# Runs a test program on a desktop of its own: a virtual X screen with a window manager, so its windows
# get real frames, placement and activation, as on a user's desktop. Exits 77 (skipped) when no such
# desktop can be had.
#   on_desktop.sh PROGRAM [ARGS...]
set -u
for tool in Xvfb openbox; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "on_desktop: $tool is missing (scripts/install-deps.sh installs it)" >&2
        exit 77
    fi
done
work=$(mktemp -d)
xvfb=
wm=
stop() {
    [ -n "$wm" ] && kill "$wm" 2>/dev/null
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap stop EXIT
# Xvfb picks a free display itself and writes its number, so tests running side by side never meet.
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
i=0
while [ ! -s "$work/display" ] && [ $i -lt 100 ]; do
    sleep 0.1
    i=$((i + 1))
done
if [ ! -s "$work/display" ]; then
    echo "on_desktop: the virtual screen did not start" >&2
    cat "$work/xvfb.log" >&2
    exit 77
fi
DISPLAY=":$(cat "$work/display")"
export DISPLAY
openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm=$!
sleep 1
QT_QPA_PLATFORM=xcb "$@"
rc=$?
if [ $rc -ne 0 ]; then
    echo "on_desktop: window manager log:" >&2
    cat "$work/openbox.log" >&2
fi
exit $rc
