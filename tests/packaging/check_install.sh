#!/usr/bin/env bash
# Installs the build into a temporary prefix, checks every installed file and runs the desktop
# validators on them; then checks that the installed file type recognises notebooks.
#   check_install.sh BUILD_DIR MIMETYPE_OF HAS_CLI(0|1)
set -euo pipefail
build=$1
mimetype_of=$2
has_cli=$3
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null

[ -x "$prefix/bin/vellumar" ] || fail "bin/vellumar missing or not executable"
if [ "$has_cli" = 1 ]; then
    [ -x "$prefix/bin/vellumar-cli" ] || fail "bin/vellumar-cli missing"
fi
# Print support is a module of the program's own, loaded on the first print; the program does not link it.
libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$build/CMakeCache.txt")
module="$prefix/$libdir/vellumar/modules/libvellumar-print.so"
[ -s "$module" ] || fail "$libdir/vellumar/modules/libvellumar-print.so missing"
# (ldd's output is kept first: with pipefail, grep -q ending early would fail the pipe.)
module_libs=$(ldd "$module")
program_libs=$(ldd "$prefix/bin/vellumar")
grep -q 'not found' <<<"$program_libs" && fail "installed program misses libraries"
grep -q 'not found' <<<"$module_libs" && fail "the print module misses libraries"
grep -q libQt6PrintSupport <<<"$module_libs" || fail "the print module does not link print support"
grep -q libQt6PrintSupport <<<"$program_libs" && fail "the program links print support"
for f in share/applications/pl.quorim.Vellumar.desktop share/mime/packages/vellumar.xml \
    share/metainfo/pl.quorim.Vellumar.metainfo.xml share/icons/hicolor/scalable/apps/vellumar.svg \
    share/icons/hicolor/scalable/mimetypes/application-x-vellumar-notebook.svg share/doc/vellumar/copyright \
    share/doc/vellumar/changelog.gz share/bash-completion/completions/vellumar-cli; do
    [ -s "$prefix/$f" ] || fail "$f missing or empty"
done
# Qt's Polish texts are qt6-translations-l10n's, never a copy of ours.
[ -z "$(find "$prefix" -name '*.qm')" ] || fail "a copy of Qt's translations is installed: $(find "$prefix" -name '*.qm')"
# Every PNG size of the program's and the file type's icons is a real PNG of that size.
for size in 16 22 24 32 48 64 128 256; do
    for png in "$prefix/share/icons/hicolor/${size}x${size}/apps/vellumar.png" \
        "$prefix/share/icons/hicolor/${size}x${size}/mimetypes/application-x-vellumar-notebook.png"; do
        [ -s "$png" ] || fail "$png missing"
        dims=$(python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(24); assert d[:8]==b"\x89PNG\r\n\x1a\n"; print("%dx%d" % struct.unpack(">II", d[16:24]))' "$png")
        [ "$dims" = "${size}x${size}" ] || fail "$png is $dims"
    done
done
# The file type names the icon installed for it.
grep -q '<icon name="application-x-vellumar-notebook"/>' "$prefix/share/mime/packages/vellumar.xml" ||
    fail "the file type names another icon"
# Manual pages of both programs in English and Polish: each formats without warnings, names the other
# program and the settings files under $XDG_CONFIG_HOME.
for page in man1/vellumar man1/vellumar-cli pl/man1/vellumar pl/man1/vellumar-cli; do
    gz="$prefix/share/man/$page.1.gz"
    [ -s "$gz" ] || fail "share/man/$page.1.gz missing"
    text=$(zcat "$gz")
    warnings=$(groff -k -man -Tutf8 -ww -z <<<"$text" 2>&1)
    [ -z "$warnings" ] || fail "share/man/$page.1.gz: $warnings"
    case "$page" in
    pl/*) see_also='^\.SH ZOBACZ TAKŻE' ;;
    *) see_also='^\.SH SEE ALSO' ;;
    esac
    other=$([ "${page##*/}" = vellumar ] && echo vellumar-cli || echo vellumar)
    grep -q "$see_also" <<<"$text" || fail "share/man/$page.1.gz has no SEE ALSO"
    grep -qF ".BR $other (1)" <<<"$text" || fail "share/man/$page.1.gz does not point to $other(1)"
    grep -qF '$XDG_CONFIG_HOME/Quorim/vlm/Vellumar.ini' <<<"$text" || fail "share/man/$page.1.gz lacks the settings file"
    grep -qF '$XDG_CONFIG_HOME/Quorim/vlm/VellumarTemp.ini' <<<"$text" || fail "share/man/$page.1.gz lacks the templates file"
done

desktop="$prefix/share/applications/pl.quorim.Vellumar.desktop"
desktop-file-validate "$desktop" || fail "desktop-file-validate"
grep -qx 'Exec=vellumar %F' "$desktop" || fail "Exec line"
grep -qx 'MimeType=application/x-vellumar-notebook;' "$desktop" || fail "MimeType line"
appstreamcli validate --no-net "$prefix/share/metainfo/pl.quorim.Vellumar.metainfo.xml" || fail "appstreamcli validate"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
grep -q "<release version=\"$version\"" "$prefix/share/metainfo/pl.quorim.Vellumar.metainfo.xml" ||
    fail "metainfo does not carry version $version"

# The MIME database built from the installed package recognises notebooks by name and by content.
update-mime-database "$prefix/share/mime" 2>/dev/null || fail "update-mime-database"
samples="$prefix/samples"
mkdir -p "$samples"
utf16() { printf '\xff\xfe'; printf '%s' "$1" | iconv -f UTF-8 -t UTF-16LE; }
utf16 '<?xml version="1.0" encoding="utf-16"?><Root Name="Moje wpisy"></Root>' >"$samples/plain.vlm"
cp "$samples/plain.vlm" "$samples/plain-without-extension"
printf '\x89VLMS\r\n\x1a\x01\x01rest of a strong file' >"$samples/strong-without-extension"
printf '#uQbTR`YA[_y\\PZalcaudv' >"$samples/protected.vlm"
utf16 '<?xml version="1.0" encoding="utf-16"?><other/>' >"$samples/other-utf16-xml"
printf 'just text\n' >"$samples/text-without-extension"
types=$(XDG_DATA_DIRS="$prefix/share:/usr/share" XDG_DATA_HOME="$prefix/nothing" "$mimetype_of" \
    "$samples/plain.vlm" "$samples/plain-without-extension" "$samples/strong-without-extension" \
    "$samples/protected.vlm" "$samples/other-utf16-xml" "$samples/text-without-extension" | tr '\n' ' ')
ours=application/x-vellumar-notebook
expected="$ours $ours $ours $ours "
case "$types" in
"$expected"*) ;;
*) fail "MIME types: $types" ;;
esac
for t in $(echo "$types" | cut -d' ' -f5-); do
    [ "$t" != "$ours" ] || fail "a file that is no notebook was taken for one: $types"
done
echo "install into a prefix: files, validators and file type OK ($types)"
