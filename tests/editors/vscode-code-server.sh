#!/bin/sh
# Packages the linux-x64 extension from the copy editors.vscode_package
# installed (with this build's quorvel-cli inside, by the same script the
# platform packages come from) and tries it in a real VS Code:
# editors/vscode/test-vscode/run.sh, which exits 77 (skipped) without
# chromium or ripgrep, or when code-server is neither cached nor
# installable. Exits 77 too when the extension was not packaged (no node).
#
# vscode-code-server.sh EXTENSION_COPY QUORVEL_CLI RUN_SH WORK_DIR
set -eu
copy=$1 cli=$2 run=$3 work=$4

if [ ! -x "$copy/package-target.sh" ] || [ ! -d "$copy/node_modules" ]; then
    echo "the extension was not packaged (editors.vscode_package): VS Code is not tried"
    exit 77
fi
rm -rf "$work"
mkdir -p "$work"
"$copy/package-target.sh" linux-x64 "$cli" quorvel-cli "$work/quorvel-lc3-linux-x64.vsix"
exec bash "$run" "$work/quorvel-lc3-linux-x64.vsix" "$work/run"
