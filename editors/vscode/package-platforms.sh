#!/usr/bin/env bash
# Packages the platform .vsix files, each with the server it starts:
#   quorvel-lc3-linux-x64-VERSION.vsix  a fully static quorvel-cli, built
#                                       here into build-static/, that runs
#                                       on any x86-64 Linux
#   quorvel-lc3-win32-x64-VERSION.vsix  build-windows/quorvel-cli.exe, from
#                                       scripts/build-windows (skipped when
#                                       that is not built)
#   quorvel-lc3-VERSION.vsix            no target: any platform, with the
#                                       server as WebAssembly, built here by
#                                       scripts/build-wasm into build-wasm/
#                                       (skipped without emscripten); see
#                                       package-universal.sh
# and checks that the Linux server starts with no shared library at all.
# Run from anywhere; the packages land in editors/vscode/.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
static=${STATIC_BUILD:-$root/build-static}

cmake -S "$root" -B "$static" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DQUORVEL_GUI=OFF -DQUORVEL_TESTS=OFF -DQUORVEL_STATIC_CLI=ON >/dev/null
cmake --build "$static" --target quorvel-cli >/dev/null
linux_cli=$static/quorvel-cli

# No interpreter, no shared library: ldd has nothing to list.
if ldd "$linux_cli" >/dev/null 2>&1; then
  echo "package-platforms: $linux_cli is dynamically linked:" >&2
  ldd "$linux_cli" >&2
  exit 1
fi
# It answers initialize in an empty environment, from an empty root where
# the system allows one (as root), else with the library path pointing
# nowhere.
body='{"jsonrpc":"2.0","id":1,"method":"initialize","params":{}}'
handshake=$(printf 'Content-Length: %d\r\n\r\n%s' ${#body} "$body")
if [[ $(id -u) -eq 0 ]] && command -v chroot >/dev/null; then
  jail=$(mktemp -d)
  trap 'rm -rf "$jail"' EXIT
  cp "$linux_cli" "$jail/quorvel-cli"
  answer=$(printf '%s' "$handshake" | env -i "$(command -v chroot)" "$jail" /quorvel-cli lsp || true)
  where="an empty root"
else
  answer=$(printf '%s' "$handshake" | env -i LD_LIBRARY_PATH=/nonexistent "$linux_cli" lsp || true)
  where="an empty environment"
fi
if [[ $answer != *'"capabilities"'* ]]; then
  echo "package-platforms: the static server did not answer initialize in $where" >&2
  exit 1
fi
echo "the static quorvel-cli answers initialize in $where"

cd "$here"
[[ -d node_modules ]] || npm ci --no-audit --no-fund --loglevel=error
version=$(node -p 'require("./package.json").version')
package() { # TARGET EXECUTABLE NAME
  "$here/package-target.sh" "$1" "$2" "$3" "$here/quorvel-lc3-$1-$version.vsix"
}
package linux-x64 "$linux_cli" quorvel-cli
windows_cli=${WINDOWS_CLI:-$root/build-windows/quorvel-cli.exe}
if [[ -f $windows_cli ]]; then
  package win32-x64 "$windows_cli" quorvel-cli.exe
else
  echo "package-platforms: $windows_cli not built (scripts/build-windows): no win32-x64 package" >&2
fi
if command -v emcc >/dev/null; then
  wasm_build=${WASM_BUILD:-$root/build-wasm}
  "$root/scripts/build-wasm" "$wasm_build" >/dev/null
  "$here/package-universal.sh" "$wasm_build"
else
  echo "package-platforms: emcc not found (Debian emscripten): no universal package" >&2
fi
ls "$here"/*.vsix
