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
printf '0011000000000000\n0101\n' >"$work/nvim-rows.bin"
printf '3000\n12G4\n' >"$work/nvim-rows.hex"
verdict=$work/verdict
# Installed as the README says, in an empty home: the configuration in
# ~/.config/nvim/plugin/, quorvel-cli on the PATH, a normal start-up (its
# filetype detection on). No shada or swap file.
home=$work/home
mkdir -p "$home/.config/nvim/plugin" "$work/bin"
cp "$editors/neovim/quorvel.lua" "$home/.config/nvim/plugin/"
ln -s "$cli" "$work/bin/quorvel-cli"
env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_STATE_HOME -u XDG_CACHE_HOME -u VIMINIT -u MYVIMRC \
    HOME="$home" PATH="$work/bin:$PATH" \
    QUORVEL_CLI=$cli QUORVEL_EDITORS=$editors QUORVEL_WORK=$work QUORVEL_VERDICT=$verdict \
    nvim --headless -i NONE -n -c "luafile $tests/nvim-lsp.lua" </dev/null || true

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
