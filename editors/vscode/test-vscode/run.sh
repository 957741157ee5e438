#!/usr/bin/env bash
# Tries the linux-x64 package (or the universal one, given as VSIX, which
# runs its WebAssembly server with the editor's own Node) in a real VS Code:
# code-server, installed from this folder's lock file under ~/.cache/quorvel/
# without its install scripts (its native modules built here with node-gyp
# against the system's Node headers, ripgrep taken from Debian's package),
# in Debian's chromium, driven by playwright-core. drive.js says what it
# checks: the Problems panel against quorvel-cli's messages, hover, F12,
# the outline, completion, Assemble and F7 with their outputs and progress
# lines, a .bin file's messages, and quorvel.serverPath changed with no
# reload. Screenshots go to the work folder. The first run downloads
# code-server (about 200 MB) and takes two minutes; later runs under half a
# minute.
#
# run.sh [VSIX] [WORK_DIR]
# Exits 77 (skipped) when node, npm, chromium or ripgrep is missing, or when
# code-server is not installed and cannot be (no network).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
vsix=${1:-$(ls "$here"/../quorvel-lc3-linux-x64-*.vsix 2>/dev/null | head -n 1)}
work=${2:-$(mktemp -d)}
mkdir -p "$work"
[[ -n $vsix && -f $vsix ]] || { echo "run.sh: no package to try (editors/vscode/package-platforms.sh builds it)" >&2; exit 1; }
vsix=$(realpath "$vsix")
for program in node npm chromium rg; do
  command -v $program >/dev/null || { echo "run.sh: $program not found (Debian: nodejs, npm, chromium, ripgrep): VS Code is not tried"; exit 77; }
done
version=$(node -p 'require(process.argv[1]).devDependencies["code-server"]' "$here/package.json")
cache=${XDG_CACHE_HOME:-$HOME/.cache}/quorvel/vscode-test/$version
gyp=$(dirname "$(readlink -f "$(command -v npm)")")/../node_modules/node-gyp/bin/node-gyp.js
nodedir=$(dirname "$(dirname "$(readlink -f "$(command -v node)")")")

log=$work/install.log
# npm in a folder; a failure to reach the registry returns 2, any other 1.
npm_in() {
  local dir=$1
  shift
  (cd "$dir" && npm "$@" --ignore-scripts --no-audit --no-fund --loglevel=error >>"$log" 2>&1) && return 0
  grep -qE 'ENOTFOUND|EAI_AGAIN|ETIMEDOUT|ECONNREFUSED|ECONNRESET|ENETUNREACH|ENOTCACHED' "$log" && return 2
  return 1
}
install_code_server() {
  : >"$log"
  rm -rf "$cache"
  mkdir -p "$cache"
  cp "$here/package.json" "$here/package-lock.json" "$cache/"
  npm_in "$cache" ci || return
  # VS Code's own modules, as the shrinkwrap file it ships pins them (npm
  # ci refuses it: it lacks one module, which npm install resolves).
  local vscode=$cache/node_modules/code-server/lib/vscode
  npm_in "$vscode" install --omit=dev || return
  local module
  for module in @parcel/watcher @vscode/deviceid @vscode/spdlog native-watchdog node-pty; do
    (cd "$vscode/node_modules/$module" && node "$gyp" rebuild --nodedir="$nodedir" >>"$log" 2>&1) || return 1
  done
  (cd "$cache/node_modules/argon2" && node "$gyp" rebuild --nodedir="$nodedir" --module_name=argon2 \
     --module_path=lib/binding/napi-v3 --napi_build_version=3 >>"$log" 2>&1 &&
   mkdir -p lib/binding/napi-v3 && cp build/lib/binding/napi-v3/argon2.node lib/binding/napi-v3/) || return 1
  # What the skipped install script does: the asar stand-in, the command
  # scripts, and the ripgrep binary it would have downloaded.
  ln -sfn node_modules "$vscode/node_modules.asar"
  (cd "$vscode/bin/remote-cli" && ln -sf code-linux.sh code-server)
  (cd "$vscode/bin/helpers" && ln -sf browser-linux.sh browser.sh)
  mkdir -p "$vscode/node_modules/@vscode/ripgrep/bin"
  ln -sf "$(command -v rg)" "$vscode/node_modules/@vscode/ripgrep/bin/rg"
  touch "$cache/ready"
}
if [[ ! -f $cache/ready ]]; then
  status=0
  install_code_server || status=$?
  if [[ $status -eq 2 ]]; then
    rm -rf "$cache"
    echo "run.sh: code-server $version could not be installed from npm (no network?): VS Code is not tried"
    exit 77
  elif [[ $status -ne 0 ]]; then
    echo "run.sh: code-server $version did not install:" >&2
    tail -n 30 "$log" >&2
    rm -rf "$cache"
    exit 1
  fi
fi

server=$cache/node_modules/code-server/out/node/entry.js
rm -rf "$work/data" "$work/extensions" "$work/project" "$work/config" "$work/bin" "$work/expected"
mkdir -p "$work/data" "$work/extensions" "$work/project" "$work/config" "$work/bin"
export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/config
node "$server" --user-data-dir "$work/data" --extensions-dir "$work/extensions" --install-extension "$vsix" >/dev/null

# The server the installed package carries gives the expected messages and
# outputs; the other quorvel-cli, for quorvel.serverPath, is a script that
# notes each command it runs and then runs that server.
installed=$(ls -d "$work"/extensions/quorvel.quorvel-lc3-* | head -n 1)
if [[ -x $installed/server/linux-x64/quorvel-cli ]]; then
  carried=("$installed/server/linux-x64/quorvel-cli")
elif [[ -f $installed/server/wasm/quorvel-cli.js ]]; then
  carried=("$(command -v node)" "$installed/server/wasm/quorvel-cli.js")
else
  echo "run.sh: $vsix carries no server for this system" >&2
  exit 1
fi
export QUORVEL_EXPECT_CLI QUORVEL_OTHER_CLI=$work/bin/other-cli QUORVEL_OTHER_LOG=$work/other-cli.log
QUORVEL_EXPECT_CLI=$(node -p 'JSON.stringify(process.argv.slice(1))' "${carried[@]}")
{
  echo '#!/bin/sh'
  printf 'echo "$1" >>%q\n' "$QUORVEL_OTHER_LOG"
  printf 'exec'; printf ' %q' "${carried[@]}"; printf ' "$@"\n'
} >"$QUORVEL_OTHER_CLI"
chmod 755 "$QUORVEL_OTHER_CLI"
rm -f "$QUORVEL_OTHER_LOG"

port=$((20000 + RANDOM % 20000))
# Its own process group, so that the extension host and the servers it
# starts end with it.
set -m
node "$server" --auth none --bind-addr "127.0.0.1:$port" --disable-telemetry --disable-workspace-trust \
  --user-data-dir "$work/data" --extensions-dir "$work/extensions" "$work/project" >"$work/code-server.log" 2>&1 &
pid=$!
set +m
trap 'kill -- -$pid 2>/dev/null || true' EXIT
for _ in $(seq 150); do
  node -e 'require("http").get(process.argv[1], (r) => process.exit(r.statusCode === 200 ? 0 : 1))
             .on("error", () => process.exit(1))' "http://127.0.0.1:$port/healthz" && break
  sleep 0.2
done
NODE_PATH=$cache/node_modules node "$here/drive.js" "http://127.0.0.1:$port/?folder=$work/project" "$work" \
  "$(command -v chromium)"
