#!/usr/bin/env bash
# Installs what is needed, builds only what is installed (the program, vellumar-cli, the print module,
# icons and manual pages: no tests, no benchmarks) in release form in build-package/, and makes the Debian
# package there (build-package/vellumar_VERSION_ARCH.deb). Its install_manifest.txt lists the package's
# files under /usr as CPack staged them: an installation without a package uses a folder of its own.
#
#   scripts/package.sh [BUILD_FOLDER]      (default: build-package)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build-package}
"$top/scripts/install-deps.sh"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELLUMAR_TESTS=OFF -DVELLUMAR_BENCH=OFF \
    >/dev/null
cmake --build "$build"
(cd "$build" && cpack -G DEB)
