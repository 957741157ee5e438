#!/bin/sh
# Packages the VS Code extension into a .vsix from a copy of its folder
# (installed from its lock file, so the source tree stays clean), checks the
# package's manifest and files, that its entry script starts the server
# (the one a platform package carries, or the one the setting names) and
# runs the commands, the colouring of sources against the assembler's line
# scanner and of rows against the converter's rules. Exits 77 (skipped)
# without node and npm.
#
# vscode-package.sh EXTENSION_DIR WORK_DIR SCAN_DUMP TESTS_DIR EXAMPLES_DIR QUORVEL_CLI
set -eu
source_dir=$1 work=$2 scan_dump=$3 tests=$4 examples=$5 cli=$6

if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
    echo "node or npm not found: the VS Code extension is not packaged"
    exit 77
fi

copy=$work/extension
mkdir -p "$copy"
# Everything but the installed modules is copied afresh.
find "$copy" -mindepth 1 -maxdepth 1 ! -name node_modules -exec rm -rf {} +
(cd "$source_dir" && tar --exclude=./node_modules --exclude='*.vsix' -cf - .) | (cd "$copy" && tar -xf -)

# npm ci only when the lock file changed since the last install here.
if [ ! -d "$copy/node_modules" ] || ! cmp -s "$copy/package-lock.json" "$work/installed-lock.json"; then
    rm -f "$work/installed-lock.json"
    (cd "$copy" && npm ci --prefer-offline --no-audit --no-fund --loglevel=error)
    cp "$copy/package-lock.json" "$work/installed-lock.json"
fi

vsix=$work/quorvel-lc3.vsix
rm -f "$vsix"
(cd "$copy" && npx --no @vscode/vsce package --out "$vsix")

unpacked=$work/unpacked
rm -rf "$unpacked"
mkdir -p "$unpacked"
(cd "$unpacked" && unzip -q "$vsix")
node "$tests/manifest-check.js" "$unpacked"
node "$tests/extension-check.js" "$copy" "$cli" "$work/files"
node "$tests/grammar-check.js" "$copy/syntaxes/lc3.tmLanguage.json" "$copy/node_modules" \
    "$scan_dump" "$tests/grammar-lines.txt" "$examples"
node "$tests/rows-grammar-check.js" "$copy/syntaxes" "$copy/node_modules"
