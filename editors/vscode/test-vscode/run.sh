#!/usr/bin/env bash
# Tries the linux-x64 package (or the universal one, given as VSIX, which
# runs its WebAssembly server with the editor's own Node) in a real VS Code: code-server (from this
# folder's lock file, installed under ~/.cache/quorvel/ without its install
# scripts; its native modules built here with node-gyp against the system's
# Node headers, ripgrep taken from Debian's package) in Debian's chromium,
# driven by playwright-core. Opens a source with errors, reads the Problems
# panel, hovers an opcode, assembles with F7 and checks the outputs beside
# the file; screenshots go to the work folder. Not part of the test command:
# it downloads code-server (200 MB) on its first run.
#
# run.sh [VSIX] [WORK_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
vsix=${1:-$(ls "$here"/../quorvel-lc3-linux-x64-*.vsix | head -n 1)}
work=${2:-$(mktemp -d)}
for program in node npm chromium rg; do
  command -v $program >/dev/null || { echo "run.sh: $program not found (Debian: nodejs, chromium, ripgrep)" >&2; exit 1; }
done
version=$(node -p 'require(process.argv[1]).devDependencies["code-server"]' "$here/package.json")
cache=${XDG_CACHE_HOME:-$HOME/.cache}/quorvel/vscode-test/$version
gyp=$(dirname "$(readlink -f "$(command -v npm)")")/../node_modules/node-gyp/bin/node-gyp.js
nodedir=$(dirname "$(dirname "$(readlink -f "$(command -v node)")")")
if [[ ! -f $cache/ready ]]; then
  mkdir -p "$cache"
  cp "$here/package.json" "$here/package-lock.json" "$cache/"
  (cd "$cache" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)
  vscode=$cache/node_modules/code-server/lib/vscode
  (cd "$vscode" && npm install --omit=dev --ignore-scripts --no-audit --no-fund --loglevel=error)
  (cd "$vscode/extensions" && npm install --omit=dev --ignore-scripts --no-audit --no-fund --loglevel=error)
  for module in @parcel/watcher @vscode/deviceid @vscode/spdlog native-watchdog node-pty; do
    (cd "$vscode/node_modules/$module" && node "$gyp" rebuild --nodedir="$nodedir" >/dev/null 2>&1)
  done
  (cd "$cache/node_modules/argon2" && node "$gyp" rebuild --nodedir="$nodedir" --module_name=argon2 \
     --module_path=lib/binding/napi-v3 --napi_build_version=3 >/dev/null 2>&1 &&
   mkdir -p lib/binding/napi-v3 && cp build/lib/binding/napi-v3/argon2.node lib/binding/napi-v3/)
  # What the skipped install script does: the asar stand-in, the command
  # scripts, and the ripgrep binary it would have downloaded.
  ln -sfn node_modules "$vscode/node_modules.asar"
  (cd "$vscode/bin/remote-cli" && ln -sf code-linux.sh code-server)
  (cd "$vscode/bin/helpers" && ln -sf browser-linux.sh browser.sh)
  mkdir -p "$vscode/node_modules/@vscode/ripgrep/bin"
  ln -sf "$(command -v rg)" "$vscode/node_modules/@vscode/ripgrep/bin/rg"
  touch "$cache/ready"
fi
server=$cache/node_modules/code-server/out/node/entry.js
mkdir -p "$work/data" "$work/extensions" "$work/project" "$work/config"
export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/config
node "$server" --user-data-dir "$work/data" --extensions-dir "$work/extensions" --install-extension "$vsix" >/dev/null
cat >"$work/project/errors.asm" <<'ASM'
        .ORIG x3000
        ADD R1, R2, #99
        LD R1, MISSING
        HALT
        .END
ASM
port=$((20000 + RANDOM % 20000))
node "$server" --auth none --bind-addr "127.0.0.1:$port" --disable-telemetry --disable-workspace-trust \
  --user-data-dir "$work/data" --extensions-dir "$work/extensions" "$work/project" >"$work/code-server.log" 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT
for _ in $(seq 100); do
  curl -s -o /dev/null "http://127.0.0.1:$port/healthz" && break
  sleep 0.2
done
NODE_PATH=$cache/node_modules node "$here/drive.js" "http://127.0.0.1:$port/?folder=$work/project" "$work" \
  "$(command -v chromium)"
