#!/usr/bin/env bash
# Builds the Debian package of a build folder, unpacks it and checks what an
# installation gets: a command line that runs, the dependencies
# dpkg-shlibdeps found, and the desktop entry, icon, man pages and help page
# where the desktop, man and the reader look for them.
#
# Usage: check-package.sh CPACK BUILD_DIR SOURCE_DIR
set -euo pipefail

cpack=$1 build=$2 source=$3

fail() { echo "FAIL: $*" >&2; exit 1; }

for tool in dpkg dpkg-deb dpkg-shlibdeps desktop-file-validate groff; do
  command -v "$tool" >/dev/null || fail "$tool is missing; scripts/setup installs it"
done

work=$(mktemp -d)
# CPack's install step writes install_manifest.txt into the build folder:
# the one there before, if any, is put back.
manifest=$build/install_manifest.txt
[[ -e $manifest ]] && cp -p "$manifest" "$work/manifest.saved"
cleanup() {
  if [[ -e $work/manifest.saved ]]; then
    cp -p "$work/manifest.saved" "$manifest"
  else
    rm -f "$manifest"
  fi
  rm -rf "$work"
}
trap cleanup EXIT

(cd "$build" && "$cpack" -G DEB -B "$work/out" --config CPackConfig.cmake) >"$work/cpack.log" 2>&1 \
  || { cat "$work/cpack.log" >&2; fail "cpack could not make the package"; }

debs=("$work"/out/*.deb)
[[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || fail "expected one .deb in the output, found: ${debs[*]}"
deb=${debs[0]}
field() { dpkg-deb -f "$deb" "$1"; }

[[ $(field Package) == quorvel ]] || fail "the package is called '$(field Package)', not quorvel"
arch=$(dpkg --print-architecture)
version=$(field Version)
expected_name="quorvel_${version}_${arch}.deb"
[[ $(basename "$deb") == "$expected_name" ]] || fail "the file is $(basename "$deb"), not $expected_name"

depends=$(field Depends)
[[ $depends =~ libqt6widgets6 ]] || fail "Depends names no Qt 6 library: $depends"
[[ $depends =~ libqscintilla2-qt6 ]] || fail "Depends names no QScintilla library: $depends"

root=$work/root
dpkg-deb -x "$deb" "$root"

cli=$root/usr/bin/quorvel-cli
[[ $("$cli" --version) == "quorvel-cli $version" ]] \
  || fail "quorvel-cli --version says '$("$cli" --version)', the package is $version"
cp "$source/examples/hello.asm" "$work/hello.asm"
status=0
(cd "$work" && "$cli" assemble hello.asm >"$work/assemble.log" 2>&1) || status=$?
[[ $status -eq 0 ]] || { cat "$work/assemble.log" >&2; fail "quorvel-cli assemble exited with $status"; }
[[ -s $work/hello.obj ]] || fail "quorvel-cli assemble wrote no hello.obj"

desktop=$root/usr/share/applications/quorvel.desktop
[[ -f $desktop ]] || fail "no desktop entry at usr/share/applications/quorvel.desktop"
validation=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate rejects the entry: $validation"
[[ ! $validation =~ (error|warning): ]] || fail "desktop-file-validate complains: $validation"
# The entry must name a program and an icon that the package installs.
exec_program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
[[ -x $root/usr/bin/$exec_program ]] || fail "Exec=$exec_program is not a program in usr/bin"
icon=$(sed -n 's/^Icon=//p' "$desktop")
[[ -s $root/usr/share/icons/hicolor/scalable/apps/$icon.svg ]] \
  || fail "Icon=$icon has no usr/share/icons/hicolor/scalable/apps/$icon.svg"

for page in quorvel.1 quorvel-cli.1; do
  path=$root/usr/share/man/man1/$page
  [[ -s $path ]] || fail "no man page at usr/share/man/man1/$page"
  warnings=$(groff -man -Tutf8 -ww -z "$path" 2>&1)
  [[ -z $warnings ]] || fail "groff warns about $page: $warnings"
done

cmp -s "$root/usr/share/doc/quorvel/index.html" "$source/shell/resources/help/index.html" \
  || fail "usr/share/doc/quorvel/index.html is missing or is not the help page"

echo "The package $(basename "$deb") checks out."
