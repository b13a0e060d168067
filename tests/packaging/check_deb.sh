#!/usr/bin/env bash
# Builds the Debian package from the build folder and checks its contents, its control fields and
# lintian's verdict.   check_deb.sh BUILD_DIR QT_PRIVATE(0|1) QT_VERSION HARDENED(0|1)
# A build under the sanitizers is not hardened (the sanitizers replace those checks): its package is
# checked for everything but the hardening.
set -euo pipefail
build=$1
qt_private=$2
qt_version=$3
hardened=${4:-1}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 || {
    cat "$out/cpack.log"
    fail "cpack"
}
deb=$(ls "$out"/vellumar_*.deb)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
echo "== $deb"
dpkg-deb -c "$deb" | tee "$out/contents"
for f in ./usr/bin/vellumar ./usr/bin/vellumar-cli ./usr/share/applications/pl.quorim.Vellumar.desktop \
    ./usr/share/mime/packages/vellumar.xml ./usr/share/metainfo/pl.quorim.Vellumar.metainfo.xml \
    ./usr/share/icons/hicolor/scalable/apps/vellumar.svg ./usr/share/icons/hicolor/48x48/apps/vellumar.png \
    ./usr/share/icons/hicolor/scalable/mimetypes/application-x-vellumar-notebook.svg \
    ./usr/share/icons/hicolor/48x48/mimetypes/application-x-vellumar-notebook.png \
    ./usr/share/doc/vellumar/copyright ./usr/share/doc/vellumar/changelog.gz \
    ./usr/share/man/man1/vellumar.1.gz ./usr/share/man/man1/vellumar-cli.1.gz \
    ./usr/share/man/pl/man1/vellumar.1.gz ./usr/share/man/pl/man1/vellumar-cli.1.gz \
    ./usr/share/bash-completion/completions/vellumar-cli; do
    grep -q " $f\$" "$out/contents" || fail "$f is not in the package"
done
grep -q '\.qm$' "$out/contents" && fail "the package copies Qt's translations instead of depending on them"
grep -Eq ' ./usr/lib/([^/]+/)?vellumar/modules/libvellumar-print.so$' "$out/contents" || fail "the print module is not in the package"
grep -q '^-rwxr-xr-x root/root .* ./usr/bin/vellumar$' "$out/contents" || fail "program owner or mode"

[ "$(dpkg-deb -f "$deb" Package)" = vellumar ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "version is not the project's $version"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for lib in libqt6widgets6 libqt6printsupport6 libqt6core6 libpugixml1v5 libc6 libcurl4 libsodium23 libzxcvbn0 \
    qt6-translations-l10n; do
    grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib"
done
# A program built on Qt's private classes runs only with the Qt it was built against: dpkg-shlibdeps
# ties it through the private symbols it uses (Debian's Qt provides qt6-base-abi per release). A public
# build is not tied.
abi="qt6-base-abi (= $qt_version)"
if [ "$qt_private" = 1 ]; then
    grep -qF "$abi" <<<"$depends" || fail "built on Qt's private headers, but Depends lacks $abi"
else
    grep -qF "qt6-base-abi" <<<"$depends" && fail "a build without Qt's private headers is tied to one Qt: $depends"
fi
# The standard triggers refresh the MIME, desktop and icon caches: no maintainer scripts.
dpkg-deb -e "$deb" "$out/control"
for script in preinst postinst prerm postrm; do
    [ ! -e "$out/control/$script" ] || fail "unexpected maintainer script $script"
done

# The programs and the print module are built with Debian's hardening flags: bound at start with read-only
# relocations, stack protector, fortified calls (a checked form imported), programs position-independent.
dpkg-deb -x "$deb" "$out/root"
elves=()
if [ "$hardened" = 1 ]; then
    elves=(usr/bin/vellumar usr/bin/vellumar-cli $(cd "$out/root" && ls usr/lib/*/vellumar/modules/*.so usr/lib/vellumar/modules/*.so 2>/dev/null || true))
else
    echo "not a hardened build: hardening not checked"
fi
for elf in "${elves[@]}"; do
    dynamic=$(readelf -dW "$out/root/$elf")
    symbols=$(objdump -T "$out/root/$elf")
    grep -q 'BIND_NOW' <<<"$dynamic" || fail "$elf is not bound at start (-z now)"
    readelf -lW "$out/root/$elf" | grep -q GNU_RELRO || fail "$elf has no read-only relocations (-z relro)"
    grep -q '__stack_chk_fail' <<<"$symbols" || fail "$elf is built without the stack protector"
    case "$elf" in
    usr/bin/*)
        grep -q 'FLAGS_1.*PIE' <<<"$dynamic" || fail "$elf is not position-independent"
        grep -Eq '__[a-z_]+_chk' <<<"${symbols//__stack_chk_fail/}" || fail "$elf calls no fortified function"
        ;;
    esac
done
# No errors; and, pedantic and with its notes shown, nothing on hardening.
lintian --pedantic --display-info --fail-on error --tag-display-limit 0 "$deb" >"$out/lintian" || {
    cat "$out/lintian"
    fail "lintian reports errors"
}
cat "$out/lintian"
if [ "$hardened" = 1 ] && grep -q 'hardening' "$out/lintian"; then
    fail "lintian finds the build not hardened"
fi
echo "package OK"
