#!/usr/bin/env bash
# Builds the Debian package of a build folder, unpacks it and checks what an
# installation gets: a command line that runs, dependencies that cover the
# libraries and the Qt plugins the programs load, and the desktop entry,
# icon, man pages and help page where the desktop, man and the reader look
# for them.
#
# Usage: check-package.sh CPACK BUILD_DIR SOURCE_DIR
set -euo pipefail

cpack=$1 build=$2 source=$3

fail() { echo "FAIL: $*" >&2; exit 1; }

for tool in dpkg dpkg-deb dpkg-shlibdeps desktop-file-validate groff xvfb-run timeout; do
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

# Qt loads plugins at run time, where dpkg-shlibdeps cannot see them: the
# window is started from the unpacked tree with Qt's plugin log on, once
# offscreen and once on a virtual X display, and each plugin it loaded must
# belong to a package that Depends names.
depends_names=$(tr ',|' '\n\n' <<<"$depends" | sed 's/(.*//; s/:.*//; s/[[:space:]]//g' | sort -u)

# Runs the window until its log has been quiet for three seconds (at most a
# minute) and prints the plugin files it loaded, one a line. The log lines
# read: qt.core.library: "/usr/lib/.../libqsvgicon.so" loaded library
loaded_plugins() {
  local name=$1; shift
  local log=$work/plugins-$name.log home=$work/home-$name
  mkdir -p "$home"
  HOME=$home XDG_CONFIG_HOME=$home/config XDG_STATE_HOME=$home/state XDG_CACHE_HOME=$home/cache \
    QT_DEBUG_PLUGINS=1 timeout -s TERM 90 "$@" "$root/usr/bin/quorvel" >"$log" 2>&1 &
  local pid=$! size=-1 quiet=0 second
  for ((second = 0; second < 60 && quiet < 3; ++second)); do
    sleep 1
    kill -0 "$pid" 2>/dev/null || break
    local now
    now=$(stat -c %s "$log")
    if [[ $now -eq $size && $now -gt 0 ]]; then quiet=$((quiet + 1)); else quiet=0; fi
    size=$now
  done
  kill -0 "$pid" 2>/dev/null || { cat "$log" >&2; fail "the window ($name) ended by itself"; }
  # timeout passes the signal on to the window (and xvfb-run to its display).
  kill -TERM "$pid"
  wait "$pid" || true
  sed -n 's/^qt\.core\.library: "\(\/[^"]*\)" loaded library$/\1/p' "$log" | sort -u
}

# The package that owns a file, also where /lib and /usr/lib are one folder.
owner() {
  local path candidates
  candidates=("$1" "$(readlink -f "$1")")
  for path in "${candidates[@]}"; do
    candidates+=("${path#/usr}" "/usr$path")
  done
  for path in "${candidates[@]}"; do
    dpkg -S "$path" 2>/dev/null | sed -n '1s/[:,].*//p' | grep . && return 0
  done
  return 1
}

for run in offscreen xcb; do
  if [[ $run == offscreen ]]; then
    plugins=$(loaded_plugins offscreen env QT_QPA_PLATFORM=offscreen)
  else
    plugins=$(loaded_plugins xcb env QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1024x768x24")
  fi
  grep -q "/platforms/" <<<"$plugins" \
    || { cat "$work/plugins-$run.log" >&2; fail "the window ($run) logged no platform plugin"; }
  grep -q "/iconengines/" <<<"$plugins" \
    || fail "the window ($run) loaded no icon engine for its SVG images: $plugins"
  while read -r plugin; do
    package=$(owner "$plugin") || fail "no Debian package owns the plugin $plugin ($run)"
    grep -qx "$package" <<<"$depends_names" \
      || fail "the window ($run) loads $plugin from $package, which Depends does not name: $depends"
  done <<<"$plugins"
done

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
# A hint too: two main categories list the program twice in the menus.
[[ ! $validation =~ (error|warning|hint): ]] || fail "desktop-file-validate complains: $validation"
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
# The licence goes with the programs, where Debian's tools look for it.
cmp -s "$root/usr/share/doc/quorvel/copyright" "$source/LICENSE" \
  || fail "usr/share/doc/quorvel/copyright is missing or is not the licence"

echo "The package $(basename "$deb") checks out."
