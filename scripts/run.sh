#!/usr/bin/env bash
# Installs what is needed, builds the program (release) and starts it; arguments are notebook locations.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$top/build" --target vellumar
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ "${QT_QPA_PLATFORM:-}" != offscreen ]; then
    echo "run: no display on this machine; starting Vellumar under xvfb-run (a virtual screen)." >&2
    exec xvfb-run -a -s "-screen 0 1600x1000x24" "$top/build/vellumar" "$@"
fi
exec "$top/build/vellumar" "$@"
