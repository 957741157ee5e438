#!/bin/sh
# Runs the Neovim client test against quorvel-cli lsp in a headless Neovim.
# Exits 77 (skipped) without nvim or with one older than 0.7.
#
# nvim-lsp.sh QUORVEL_CLI TESTS_DIR EDITORS_DIR WORK_DIR
set -eu
cli=$1 tests=$2 editors=$3 work=$4

if ! command -v nvim >/dev/null 2>&1; then
    echo "nvim not found: the Neovim client test is skipped"
    exit 77
fi

rm -rf "$work"
mkdir -p "$work"
cp "$tests/data/nvim-errors.asm" "$tests/data/nvim-pass2.asm" "$work/"
verdict=$work/verdict
# No configuration, shada or swap file; the client's log goes to the work
# folder, not the home.
XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_STATE_HOME=$work/state \
XDG_CACHE_HOME=$work/cache \
QUORVEL_CLI=$cli QUORVEL_EDITORS=$editors QUORVEL_WORK=$work QUORVEL_VERDICT=$verdict \
    nvim --headless -u NONE -i NONE -n -c "luafile $tests/nvim-lsp.lua" </dev/null || true

if [ ! -f "$verdict" ]; then
    echo "Neovim ended without a verdict"
    exit 1
fi
cat "$verdict"
case $(head -n 1 "$verdict") in
    ok) exit 0 ;;
    skip:*) exit 77 ;;
    *) exit 1 ;;
esac
