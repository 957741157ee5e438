#!/usr/bin/env bash
# Packages the extension for one platform with the server it starts:
#   package-target.sh TARGET EXECUTABLE NAME OUTFILE
# puts EXECUTABLE into server/TARGET/NAME for the package's time and writes
# OUTFILE (vsce package --target TARGET). Used by package-platforms.sh and by
# scripts/build-windows, whose zip and installer carry the win32-x64 package.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
target=$1 executable=$(realpath "$2") name=$3
out=$(realpath -m "$4")
cd "$here"
[[ -d node_modules ]] || npm ci --no-audit --no-fund --loglevel=error
rm -rf server
mkdir -p "server/$target"
trap 'rm -rf "$here/server"' EXIT
cp "$executable" "server/$target/$name"
chmod 755 "server/$target/$name"
npx --no @vscode/vsce package --target "$target" --out "$out" >/dev/null
