#!/bin/sh
# Runs the Neovim client test against quorvel-cli lsp in a headless Neovim,
# the configuration installed as the README says: in ~/.config/nvim/plugin/
# of an empty home, with a normal start-up (its filetype detection on), no
# shada or swap file. Exits 77 (skipped) without nvim or with one older
# than 0.7.
#
# nvim-lsp.sh QUORVEL_CLI TESTS_DIR EDITORS_DIR WORK_DIR
set -eu
cli=$1 tests=$2 editors=$3 work=$4
. "$tests/client-home.sh"

client_require "the Neovim client test" nvim
client_setup "$work" "$cli" "$tests"
cp "$tests/data/nvim-pass2.asm" "$work/pass2.asm"
mkdir -p "$work/home/.config/nvim/plugin"
cp "$editors/neovim/quorvel.lua" "$work/home/.config/nvim/plugin/"
client_run "$work" env -u VIMINIT -u MYVIMRC \
    QUORVEL_CLI=$cli QUORVEL_EDITORS=$editors QUORVEL_WORK=$work QUORVEL_VERDICT=$work/verdict \
    nvim --headless -i NONE -n -c "luafile $tests/nvim-lsp.lua" </dev/null || true
client_verdict "$work/verdict"
