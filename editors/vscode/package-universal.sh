#!/usr/bin/env bash
# Packages the universal .vsix, quorvel-lc3-VERSION.vsix: no target, so that
# VS Code installs it on any platform, carrying the server as WebAssembly
# (the files of a scripts/build-wasm folder, in server/wasm/), which the
# extension host's own Node runs. Checks first that the carried server
# answers initialize under Node. Run from the extension's folder or a copy
# of it; the package lands there.
#
# package-universal.sh [WASM_BUILD [OUT]]   (default ../../build-wasm)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
wasm=$(cd "${1:-$here/../../build-wasm}" && pwd)
cd "$here"
version=$(node -p 'require("./package.json").version')
out=${2:-$here/quorvel-lc3-$version.vsix}
# The file list is the extension's own, so that the package and the
# extension agree on what a whole WebAssembly server is.
mapfile -t files < <(node -p 'require("./src/wasmServer.js").WASM_FILES.join("\n")')
for name in "${files[@]}"; do
  [[ -f $wasm/$name ]] || { echo "package-universal: $wasm/$name not built (scripts/build-wasm)" >&2; exit 1; }
done

body='{"jsonrpc":"2.0","id":1,"method":"initialize","params":{}}'
answer=$(printf 'Content-Length: %d\r\n\r\n%s' ${#body} "$body" | timeout 60 node "$wasm/quorvel-cli.js" lsp || true)
if [[ $answer != *'"capabilities"'* ]]; then
  echo "package-universal: the WebAssembly server did not answer initialize" >&2
  exit 1
fi

[[ -d node_modules ]] || npm ci --no-audit --no-fund --loglevel=error
rm -rf server
trap 'rm -rf "$here/server"' EXIT
mkdir -p server/wasm
for name in "${files[@]}"; do
  cp "$wasm/$name" server/wasm/
done
npx --no @vscode/vsce package --out "$out"
